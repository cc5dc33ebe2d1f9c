/*
 * Builds a working slice of the program around one main window so that a test can open real pages
 * and blocks on it. SetUp points the program at a temporary folder, fills the shared tables,
 * registers the pages and creates the window and the page factory; TearDown undoes this in an
 * order that takes users away before the things they use. Skin, goods table, page registry and
 * seams are global state, so the old registry and seams are saved first and put back at the end. A
 * test that needs server data calls Connect before it opens a page or block, and OpenPage keeps
 * one page at a time for Block and Shoot to work on.
 */
#pragma once
// The stock doctor's pages of the program over the test market on a main window: the skin of a
// program folder, the market in the goods table, the program's page registry, and a quote server
// with the diagnosis and quote-list services when a test connects it.
#include "app/Registration.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace doctortest
{

class DoctorTestApp : public CWinApp
{
};

// The diagnosis industry of every A share of the market, as the program reads it from the
// static data (industry block 2000 + n); returns the map it replaced.
inline std::map<int, int> FillDoctorIndustryMap(const testkit::Market& market)
{
    // Entries are added over whatever the map holds, without clearing it, and the copy taken first
    // is what the caller must put back. A share of industry 7 gets 2007; a share of industry 0
    // gets no entry.
    std::map<int, int>& industries = CSystemInfo::GetInstance().m_mapDoctorHY;
    std::map<int, int> saved = industries;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && g.industry != 0)
            industries[static_cast<int>(g.id)] = 2000 + g.industry;
    return saved;
}

class DoctorPagesFixture : public ::testing::Test
{
protected:
    static constexpr DWORD kMarketDate = 20261216;

    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, which
    // therefore has to cope with members that were not set yet.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        // Without the recursive option, std::filesystem::copy takes the files directly in Config
        // and leaves out its subfolders. The tests thus work on their own copy and cannot change
        // the source tree.
        std::filesystem::copy(PELVAR_SOURCE_DIR "data/Config", m_dir.path() / "Config");
        SelectSkin("blue");
        quotestest::FillGoodsTable(m_market);
        // The three copies must be taken before RegisterProgram, since TearDown writes them back
        // as the state from before the test.
        m_savedRegistry = GetPageRegistry();
        m_savedShell = GetShellSeams();
        m_savedGrid = GetGridSeams();
        RegisterProgram();
        // The sink captures this fixture, so TearDown has to remove it before the object dies.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 640,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        // Collects the ids of all A shares in market order and the first index as a goods of
        // another kind; m_dwOther stays 0 if the market has no index.
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare)
                m_shares.push_back(g.id);
            else if (m_dwOther == 0 && g.cls == testkit::GoodsClass::Index)
                m_dwOther = g.id;
    }
    void TearDown() override
    {
        // Events still queued may refer to the page, so they are handled while it and the main
        // window exist.
        pelvar::ProcessPendingEvents();
        delete m_pPage;
        m_pPage = nullptr;
        // The client side of the connection goes first, then the server it talks to. Tests that
        // never called Connect have no server to stop.
        requesttest::ReleaseDSNetwork();
        if (m_pServer)
            m_pServer->Stop();
        m_pFactory.reset();
        // Cleared before the window is destroyed, so the application object does not keep a
        // pointer to a dead main window.
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        SetUsageRecordSinkForTest(nullptr);
        GetPageRegistry() = m_savedRegistry;
        GetShellSeams() = m_savedShell;
        GetGridSeams() = m_savedGrid;
        m_skin.Restore();
        // Restoring the skin selection does not refresh what was loaded from it, so colours, fonts
        // and the background painter are brought up to date here.
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }

    // Switches the shared skin data and tells the background painter. Pages and blocks that
    // already exist are not told; the test calls their own skin-change method afterwards.
    void SelectSkin(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }

    // The test server with the diagnosis and quote-list services, the program's shared
    // connection to it.
    void Connect()
    {
        // Both services are built on the server and exist before it starts, so the first
        // connection already finds them.
        m_pServer = std::make_unique<testkit::QuoteServer>();
        m_pDoctor = std::make_unique<testkit::DoctorService>(*m_pServer, m_market);
        m_pLists = std::make_unique<testkit::QuoteListService>(*m_pServer, m_market);
        ASSERT_TRUE(m_pServer->Start());
        // An ASSERT leaves just this function, not the test that called it; the failure is still
        // recorded.
        ASSERT_TRUE(requesttest::ConnectDSNetwork(m_pServer->Port()));
    }

    // Creates the named page through the factory, attaches, lays out and shows it, and sends the
    // parameters last, when its blocks exist. Any page opened earlier is deleted, so pointers to
    // it or its blocks become invalid. The fixture owns the result, which is null if the page is
    // not a PageT.
    template <class PageT> PageT* OpenPage(const char* pszName, const PageParamMap& params)
    {
        delete m_pPage;
        m_pPage = nullptr;
        CString strLayout;
        CPage* pPage = m_pFactory->CreatePage(pszName, strLayout);
        auto* pTyped = dynamic_cast<PageT*>(pPage);
        EXPECT_NE(pTyped, nullptr);
        if (pTyped == nullptr)
        {
            // A page of the wrong type has not been stored in m_pPage yet, so TearDown would not
            // delete it.
            delete pPage;
            return nullptr;
        }
        m_pPage = pPage;
        pPage->Attach(nullptr, &m_context, m_pFactory.get(), pszName);
        EXPECT_TRUE(pPage->CreatePage(&m_main, strLayout));
        pPage->SetRect(CRect(0, 0, 1000, 640));
        pPage->ShowWindow(SW_SHOW);
        pPage->SetParams(params);
        pelvar::ProcessPendingEvents();
        return pTyped;
    }

    // Finds a block of the open page by name. With no page open, an unknown name or another type,
    // it records a failure and returns null, so callers check the result before use.
    template <class BlockT> BlockT* Block(const char* pszName)
    {
        auto* pBlock = m_pPage ? dynamic_cast<BlockT*>(m_pPage->GetBlockByName(pszName)) : nullptr;
        EXPECT_NE(pBlock, nullptr) << pszName;
        return pBlock;
    }

    static CString IdText(DWORD id)
    {
        CString str;
        str.Format("%u", static_cast<unsigned>(id));
        return str;
    }

    // Repaints the given window with its children at once, but saves the whole main window, so the
    // picture shows everything on it.
    void Shoot(CWnd* pWnd, const std::string& name)
    {
        pWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pelvar::ProcessPendingEvents();
        EXPECT_TRUE(
            pelvar::SaveWindowPng(m_main.GetSafeHwnd(), testsupport::ScreenshotPath(name.c_str())));
    }

    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    DoctorTestApp m_app;
    testsupport::GotoRecordingWindow m_main;
    CXContext m_context;
    // Declared before the server and its services, so it is destroyed after the services that were
    // built on it.
    testkit::Market m_market{5, kMarketDate};
    // The services below refer to this server; members are destroyed in reverse order, so they go
    // first.
    std::unique_ptr<testkit::QuoteServer> m_pServer;
    std::unique_ptr<testkit::DoctorService> m_pDoctor;
    std::unique_ptr<testkit::QuoteListService> m_pLists;
    PageRegistry m_savedRegistry;
    ShellSeams m_savedShell;
    GridSeams m_savedGrid;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture and deleted by OpenPage or TearDown.
    CPage* m_pPage = nullptr;
    std::vector<std::pair<int, int>> m_usage;
    std::vector<DWORD> m_shares;
    DWORD m_dwOther = 0;
};

} // namespace doctortest
