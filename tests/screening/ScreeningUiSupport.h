#pragma once
// The screening controls over the shipped condition catalogue and the program's skin: a main
// window, a page window keeping the messages the controls post it, and the distribution cache
// filled for the categories a test names.
#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "screening/XGCondItem.h"
#include "screening/XGCondManager.h"
#include "screening/controls/XGMessages.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace screeningui
{

class TestApp : public CWinApp
{
};

// A page keeping every screening message posted to it; the heap records they carry are freed
// by the test (Taken) or at the end.
class RecordingPage : public testsupport::RecordingWindow<CPage>
{
public:
    RecordingPage() { filter = testsupport::MessagesIn(WM_XG_CONDITION_CHOSEN, 3559); }
    ~RecordingPage() override { FreeAll(); }

    // The conditions posted with 3549 (or another message carrying items), copied out.
    std::vector<CXGCondItem> Items(UINT nMsg = WM_XG_CONDITION_CHOSEN) const
    {
        std::vector<CXGCondItem> out;
        for (const testsupport::Message& m : Of(nMsg))
            out.push_back(*reinterpret_cast<const CXGCondItem*>(m.lParam));
        return out;
    }
    void FreeAll()
    {
        for (const testsupport::Message& m : messages)
        {
            if (m.msg == WM_XG_CONDITION_CHOSEN || m.msg == WM_XG_REMOVE_CONDITION)
                delete reinterpret_cast<CXGCondItem*>(m.lParam);
            else if (m.msg == WM_XG_SAVED_SET_SOURCE)
                delete reinterpret_cast<CString*>(m.lParam);
        }
        messages.clear();
    }
};

class ScreeningUiTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        const std::string text = testsupport::ReadFileBytes(PELVAR_XUANGU_CONFIG);
        ASSERT_FALSE(text.empty());
        testsupport::WriteFileBytes(m_app.path() / "XuanguXML" / "XuanguConfig.xdat",
                                    SignXdatText(CString(text.c_str())).GetString());
        CXGCondManager::GetInstance().Load(CString(m_app.str().c_str()));
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700,
                                    nullptr, nullptr));
        m_winApp.m_pMainWnd = &m_main;
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "page", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 700,
                                    m_main.GetSafeHwnd(), nullptr));
    }
    void TearDown() override
    {
        pelvar::ProcessPendingEvents();
        m_page.FreeAll();
        m_page.DestroyWindow();
        m_winApp.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    // A distribution for a category: range and counts.
    static void SetDistribution(const char* pszCaption, int nLow, int nHigh,
                                const std::vector<WORD>& counts)
    {
        CXuanGuStockData record;
        record.m_nID = static_cast<short>(GetXGCategoryId(pszCaption));
        record.m_nLow = nLow;
        record.m_nHigh = nHigh;
        int nLargest = 0;
        for (WORD c : counts)
        {
            record.m_arrCounts.Add(c);
            nLargest = std::max<int>(nLargest, c);
        }
        record.m_nMaximum = nLargest;
        CXGCondManager::GetInstance().GetCache().Merge({record});
    }

    TestApp m_winApp;
    CWnd m_main;
    RecordingPage m_page;
    testsupport::ProgramSkin m_skin;
};

} // namespace screeningui
