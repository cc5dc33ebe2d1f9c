/*
 * Gives panel tests a visible host window with a child page on it, under the "blue" skin template.
 * SetUp builds this and saves the shared settings; a test then puts blocks on the page with Place
 * and reads what a block draws through Paint, narrowing the result with Only or HasText. TearDown
 * closes the windows first and then puts the shared state back. The page and the context belong to
 * the fixture, so a placed block must not be used after its test.
 */
#pragma once
// What the tests of the scroll base, the bid/ask panel and the tick list share: the program's
// skin with its fonts measured, a host window with a page that records the messages its blocks
// hand it, and the settings' trading date and time put back afterwards.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "shell/pages/XContext.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace paneltest
{

// A page that keeps every message its blocks hand to its DoMessage, then handles it.
class RecordingPage : public testsupport::RecordingPage<CPage>
{
public:
    RecordingPage() { kept = testsupport::KeptMessage::HandedOn; }
};

class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        SelectTemplate("blue");
        CSystemInfo& info = CSystemInfo::GetInstance();
        // Saved before the first ASSERT: when a window cannot be created, gtest skips the test
        // body but still runs TearDown, which would otherwise write the members' zeros into the
        // settings.
        m_nOldDate = info.m_nCurDate;
        m_nOldValueDate = info.m_nValueDate;
        m_nOldTime = info.m_nCurTime;
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700,
                                    nullptr, nullptr));
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 700,
                                    m_host.GetSafeHwnd(), nullptr));
    }
    void TearDown() override
    {
        m_page.DestroyWindow();
        m_host.DestroyWindow();
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = m_nOldDate;
        info.m_nValueDate = m_nOldValueDate;
        info.m_nCurTime = m_nOldTime;
        m_skin.Restore();
        // Colours, fonts and the painter follow the selected skin, so they are refreshed after the
        // restore, as in SelectTemplate; otherwise the next test would start with this one's.
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }

    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }
    // A block of the page, made, placed and shown.
    template <class Block> Block* Place(Block* pBlock, const CRect& rc)
    {
        pBlock->m_pContext = &m_context;
        // EXPECT, because ASSERT needs a function that returns void; after a failed creation the
        // lines below still run.
        EXPECT_TRUE(pBlock->CreateBlock(&m_page, 1000));
        pBlock->SetRect(rc);
        pBlock->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        return pBlock;
    }
    static CGoods* Goods(DWORD id) { return GetGoodsTable()->GetGoods(id, TRUE); }
    static std::vector<pelvar::DrawCall> Paint(CBlockWnd* pBlock)
    {
        const HWND hWnd = pBlock->GetSafeHwnd();
        // The first take discards earlier drawing. UpdateWindow then paints at once instead of
        // through the message queue, so the second take returns this paint.
        pelvar::TakeDrawRecording(hWnd);
        pBlock->Invalidate(FALSE);
        ::UpdateWindow(hWnd);
        return pelvar::TakeDrawRecording(hWnd);
    }
    static std::vector<pelvar::DrawCall> Only(const std::vector<pelvar::DrawCall>& calls,
                                              const std::string& op)
    {
        std::vector<pelvar::DrawCall> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [&](const pelvar::DrawCall& c) { return c.op == op; });
        return out;
    }
    // Compares the whole string of one DrawText call: a drawn "12.50" does not match "12".
    static bool HasText(const std::vector<pelvar::DrawCall>& calls, const std::string& text)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const pelvar::DrawCall& c)
                           { return c.op == "DrawText" && c.text == text; });
    }

    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    int m_nOldDate = 0, m_nOldValueDate = 0, m_nOldTime = 0;
    CWnd m_host;
    RecordingPage m_page;
    CXContext m_context;
};

} // namespace paneltest
