// The screening page over the shipped layout and catalogue: conditions chosen on a tab go to the
// test kit's quote server as the screening query, and the grid and the count strip show what
// the kit's own rules find; the page's selection rules, the local diagnosis screening and the
// pages it opens.
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "quotes/grid/BlockGrid.h"
#include "screening/DataXuanGu.h"
#include "screening/ScreeningSeam.h"
#include "screening/XGUserCondManager.h"
#include "screening/blocks/BlockUserXGCondition.h"
#include "screening/blocks/BlockXGCondition.h"
#include "screening/dialogs/DlgInputCondName.h"
#include "screening/grid/BlockXuanguGrid.h"
#include "screening/grid/XuanguLocalScreen.h"
#include "screening/pages/PageXuangu.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/QuoteListService.h"
#include "testkit/ScreeningRules.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/screening/ScreeningUiSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace pagexuangutest
{

constexpr DWORD kDate = 20261216;

// Builds a condition the way a catalogue click would deliver it. The second argument of SetAll
// follows from the condition type: type 2, a range with both values filled, passes 1, and the
// other types pass 0. So the price item "10-30元" with type 2 passes 1, and the rating "A+" with
// type 0 passes 0.
CXGCondItem Item(BYTE cSelMode, const char* pszCate, const char* pszUnit, const char* pszV1,
                 const char* pszV2, BYTE cCondType, int nID)
{
    CXGCondItem item;
    item.SetAll(cSelMode, cCondType == 2 ? 1 : 0, pszCate, pszUnit, pszV1, 0, pszV2, 0, cCondType,
                nID);
    return item;
}

// Runs a real CPageXuangu in a visible popup against a quote server in the same process. Each test
// gets its own market, server, main window and page. What outlives a test, namely the page
// registry, the goods table, CDataXuanGu and the saved-set store, is put back or emptied in
// TearDown.
class PageXuanguTest : public screeningui::ScreeningUiTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the steps below already use its m_app folder.
        screeningui::ScreeningUiTest::SetUp();
        wqc::EnsureEventLoop();
        // Called without options, copy takes only the files directly inside Config, not its
        // subfolders, and throws if a file is already there. Each test therefore needs a fresh
        // program folder.
        std::filesystem::copy(PELVAR_SOURCE_DIR "data/Config", m_app.path() / "Config");
        LoadSkinCursors();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        quotestest::FillGoodsTable(m_market);
        // A copy, taken before the two Register calls add to the registry. TearDown assigns it
        // back, so later tests do not see these blocks.
        m_savedRegistry = GetPageRegistry();
        RegisterQuoteBlocks();
        RegisterScreeningLibrary();
        quotestest::ConnectToServer(m_server, m_pNet);
        // The context copies the pointer's value, so the server has to be connected before this
        // line; a null m_pNet would otherwise be handed on to the page.
        m_context.m_pNetwork = m_pNet;
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs. This is why m_pPage starts as null and why TearDown copes with a page that was
        // never made.
        ASSERT_TRUE(m_goto.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700,
                                    nullptr, nullptr));
        m_winApp.m_pMainWnd = &m_goto;
        m_pFactory = std::make_unique<CXPageFactory>(&m_goto);
        CString strLayout;
        CPage* pPage = m_pFactory->CreatePage("page_xuangu", strLayout);
        // The factory returns the base type. If the name were registered for another class, the
        // cast would give null and the next line would stop the set-up before the page is used.
        m_pPage = dynamic_cast<CPageXuangu*>(pPage);
        ASSERT_NE(m_pPage, nullptr);
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_xuangu");
        ASSERT_TRUE(m_pPage->CreatePage(&m_goto, strLayout));
        m_pPage->SetRect(CRect(0, 0, 1100, 700));
        m_pPage->ShowWindow(SW_SHOW);
        // Lets the page work off what it posted to itself while it was created and sized, so a
        // test starts from a settled page.
        pelvar::ProcessPendingEvents();
    }
    // Undoes SetUp roughly backwards. Pending messages are handled while the page still lives,
    // since they may carry heap objects that only the page takes over. The page goes before its
    // factory and its parent window, and the goods table goes after the page, whose grids hold
    // pointers into it.
    void TearDown() override
    {
        pelvar::ProcessPendingEvents();
        CDataXuanGu::DeleteInstance();
        // The store is a singleton. Loading it from the "none" folder drops the sets that this
        // test put there, which would otherwise show up in the next one.
        CXGUserCondManager::GetInstance().Load(CString(m_app.str().c_str()) + "none\\");
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        m_winApp.m_pMainWnd = nullptr;
        m_goto.DestroyWindow();
        quotestest::DisconnectFromServer(m_server, m_pNet);
        GetPageRegistry() = m_savedRegistry;
        DestroyGoodsTable();
        screeningui::ScreeningUiTest::TearDown();
    }

    // Calls the page's tab handler directly instead of clicking. The ASSERT leaves only this
    // helper, so after a failed switch the calling test carries on with the failure recorded.
    void Tab(int nGroup)
    {
        m_pPage->OnGroupChanged(0, nGroup);
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(m_pPage->GetCurrentGroup(), nGroup);
    }
    // Posts a heap copy that nobody here deletes: ownership goes to the page with the message.
    // Once the pending events are handled the page has applied its selection rules, but an answer
    // from the server may still be on its way, hence WaitForCount.
    void Choose(const CXGCondItem& item)
    {
        m_pPage->PostMessage(WM_XG_CONDITION_CHOSEN, 0,
                             reinterpret_cast<LPARAM>(new CXGCondItem(item)));
        pelvar::ProcessPendingEvents();
    }
    // Waits for the count strip of the tab to show a number.
    int WaitForCount()
    {
        CBlockXuanguResult* pResult = m_pPage->GetResultBlock();
        EXPECT_NE(pResult, nullptr);
        // -2 can be mistaken neither for a count nor for -1, the value of a blank strip.
        if (!pResult)
            return -2;
        // Zero is a count too, so only -1 keeps the wait going. A strip that still shows an
        // earlier number ends it immediately. On a timeout the EXPECT records the failure and the
        // caller gets -1.
        EXPECT_TRUE(wqc::PumpUntil([&] { return pResult->GetCount() >= 0; }));
        return pResult->GetCount();
    }
    // Collects the goods in the grid of the tab shown. Null rows are skipped, so the result can be
    // empty while m_arrRows already has entries. Being a set, it loses the row order; tests of the
    // order read m_arrRows. The grid must exist.
    std::set<DWORD> RowIds() const
    {
        std::set<DWORD> ids;
        for (CGoods* pGoods : m_pPage->GetResultGrid()->m_arrRows)
            if (pGoods)
                ids.insert(pGoods->GetID());
        return ids;
    }

    // Makes the page anew over the same program folder, as a restart of the program would.
    void Restart()
    {
        // Messages still queued belong to the old page and have to reach it before it is deleted.
        pelvar::ProcessPendingEvents();
        delete m_pPage;
        // Cleared at once, so that TearDown does not delete the page twice if an ASSERT below
        // leaves early.
        m_pPage = nullptr;
        // Empties the store in memory. Sets that show on the remade page must therefore have been
        // read from disk again and are not left over from before.
        CXGUserCondManager::GetInstance().Load(CString(m_app.str().c_str()) + "none\\");
        CString strLayout;
        m_pPage = dynamic_cast<CPageXuangu*>(m_pFactory->CreatePage("page_xuangu", strLayout));
        ASSERT_NE(m_pPage, nullptr);
        // Network, context, factory and main window are kept; just the page and the saved sets
        // start over.
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_xuangu");
        ASSERT_TRUE(m_pPage->CreatePage(&m_goto, strLayout));
        m_pPage->SetRect(CRect(0, 0, 1100, 700));
        m_pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
    }
    // Gives null when the layout has no such block or it is of another type. The block belongs to
    // the page, so a pointer fetched before Restart must be fetched again afterwards.
    CBlockUserXGCondition* UserBlock() const
    {
        return dynamic_cast<CBlockUserXGCondition*>(
            m_pPage->GetBlockByName("blockuserxgcondition_mycond"));
    }
    // The save button's request answered with the name typed into the naming dialog.
    void SaveAs(const char* pszName)
    {
        // The answerer works only while it is in scope, and the dialog opens inside the
        // ProcessPendingEvents call at the end of this method, so both have to stay in the same
        // block.
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                // Another dialog is left alone. Answering it here would hide that the save request
                // opened something unexpected.
                if (request.id != IDD_XG_INPUT_COND_NAME)
                    return false;
                ::SetDlgItemText(request.hwnd, IDC_XG_COND_NAME_EDIT, pszName);
                ::SendMessage(request.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                              reinterpret_cast<LPARAM>(::GetDlgItem(request.hwnd, IDOK)));
                result = 99; // no button: the dialog keeps the end its OK gave it
                return true;
            });
        m_pPage->PostMessage(WM_XG_SAVE_SELECTION, 0, 0);
        pelvar::ProcessPendingEvents();
    }

    testkit::Market m_market{7, kDate};
    testkit::QuoteServer m_server;
    // Holds on to the server and the market, so it is declared after them: members are destroyed
    // in reverse order, and it goes first.
    testkit::QuoteListService m_lists{m_server, m_market};
    INetwork* m_pNet = nullptr;
    CXContext m_context;
    testsupport::GotoRecordingWindow m_goto;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture through a raw pointer; TearDown and Restart delete it.
    CPageXuangu* m_pPage = nullptr;
    PageRegistry m_savedRegistry;
};

TEST_F(PageXuanguTest, SmartQueryListsTheKitsMatchesWithTheirCount)
{
    Tab(CPageXuangu::kGroupSmart);
    // Prices are given in thousandths of a yuan: the unit "10-30元" goes with the values 10000 and
    // 30000.
    Choose(Item(0, "股价", "10-30元", "10000", "30000", 2, 15));
    testkit::SmartScreening query;
    // The same condition written straight for the kit: id 15, operator 2 and the two bounds. The
    // expected matches thus come from the kit's rules without passing through the page's code.
    query.filters.push_back({15, 2, 10000, 30000});
    const std::vector<uint32_t> expected = testkit::SmartScreeningMatches(m_market, query);
    // Without a match in the market the comparisons below would prove nothing.
    ASSERT_GT(expected.size(), 0u);
    EXPECT_EQ(WaitForCount(), static_cast<int>(expected.size()));
    CBlockXuanguGrid* pGrid = m_pPage->GetResultGrid();
    ASSERT_NE(pGrid, nullptr);
    // The count can be there before the rows have their goods, so the rows are waited for
    // separately.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !RowIds().empty(); }));
    // Every row shown is one of the kit's matches, in the server's order by change.
    for (DWORD id : RowIds())
        EXPECT_NE(std::find(expected.begin(), expected.end(), id), expected.end()) << id;
    // The direction is read from the grid, so the expectation follows the grid's own sort setting.
    // Just the first row is compared with the sorted list.
    const std::vector<uint32_t> sorted =
        m_lists.Sorted(expected, -140, static_cast<uint8_t>(pGrid->m_group.m_cDirection));
    ASSERT_NE(pGrid->m_arrRows[0], nullptr);
    EXPECT_EQ(pGrid->m_arrRows[0]->GetID(), sorted[0]);
    // The array's size includes rows whose goods are still null, so it has to equal the full
    // number of matches even when RowIds returns fewer.
    EXPECT_EQ(pGrid->m_arrRows.size(), expected.size());
    CString strTitle = pGrid->GetTitleText();
    CString strTotal;
    // For 12 matches the title has to contain "/12/>只股票". What stands before the first slash is
    // left open.
    strTotal.Format("/%d/>只股票", static_cast<int>(expected.size()));
    EXPECT_NE(strTitle.Find(strTotal), -1) << strTitle.GetString();
    EXPECT_TRUE(m_pPage->GetResultBlock()->GetButton().IsDisabled() == false);
    m_pPage->Invalidate(FALSE);
    ::UpdateWindow(m_pPage->GetSafeHwnd());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_goto.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("xuangu-smart-blue.png")));

    // The condition taken away again: the strip says nothing and the grid gives its hint.
    m_pPage->PostMessage(
        WM_XG_REMOVE_CONDITION, 0,
        reinterpret_cast<LPARAM>(new CXGCondItem(Item(0, "股价", "10-30元", "", "", 0, 0))));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 0);
    // The strip is cleared by way of messages, so the test waits for -1 instead of reading it
    // once.
    EXPECT_TRUE(wqc::PumpUntil([&] { return m_pPage->GetResultBlock()->GetCount() == -1; }));
    EXPECT_TRUE(m_pPage->GetResultBlock()->GetButton().IsDisabled());
}

TEST_F(PageXuanguTest, ASavedSetShowsUnderMyConditionsAfterARestartAndRunsFromThere)
{
    // The guest's local user data: the saved sets go to its "XuanGu" folder.
    CDataXuanGu::DeleteInstance();
    // Made after DeleteInstance, so its folder belongs to this test's program folder and not to an
    // instance created earlier.
    ASSERT_NE(CDataXuanGu::CreateInstance(), nullptr);
    CXGUserCondManager::GetInstance().Load(CDataXuanGu::GetInstance()->GetFolder());
    // SetUp built its page before this data instance existed; the page is made anew so that it
    // works over it.
    Restart();
    Tab(CPageXuangu::kGroupSmart);
    Choose(Item(0, "股价", "10-30元", "10000", "30000", 2, 15));
    SaveAs("十到三十元");
    // The notice of where the set went goes by itself, untouched: its hiding timer runs.
    CDlgFlyTip& tip = m_pPage->GetFlyTip();
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_TRUE(tip.m_bAutoHide);
    // Sends the timer message itself, so the test need not wait for the real delay.
    tip.SendMessage(WM_TIMER, CDlgFlyTip::kHideTimer, 0);
    EXPECT_FALSE(tip.IsWindowVisible());
    CXGCondSet saved;
    ASSERT_TRUE(CXGUserCondManager::GetInstance().FindSet("十到三十元", saved));
    // Type 2 is the smart kind, the same number that the smart catalogue reports. It is kept with
    // the set because the saved-sets tab has to know which sort of query runs it.
    EXPECT_EQ(saved.m_cType, 2);
    // Under 我的条件 at once; its grid asks nothing and lists nothing before a set is run.
    WaitForCount();
    // The predicate is never true, so this pumps events for the whole 300. Traffic still coming
    // from the smart tab is finished before the packets are counted.
    wqc::PumpUntil([] { return false; }, 300);
    // Marks the end of the packets so far; the loop below looks only at those that arrive after
    // the switch to the saved sets.
    const size_t nSent = m_server.Received().size();
    Tab(CPageXuangu::kGroupMine);
    wqc::PumpUntil([] { return false; }, 300);
    const std::vector<testkit::QuotePacket> received = m_server.Received();
    for (size_t i = nSent; i < received.size(); ++i)
        EXPECT_NE(received[i].packetId, 23239);
    EXPECT_TRUE(m_pPage->GetResultGrid()->m_arrRows.empty());
    CBlockUserXGCondition* pBlock = UserBlock();
    ASSERT_NE(pBlock, nullptr);
    ASSERT_EQ(pBlock->GetRows().size(), 1u);
    EXPECT_EQ(pBlock->GetRows()[0]->name, CString("十到三十元"));
    // A second save while the tab is shown appends its row below.
    Tab(CPageXuangu::kGroupSmart);
    Choose(Item(0, "股价", "30-50元", "30000", "50000", 2, 15));
    Tab(CPageXuangu::kGroupMine);
    // GetSet returns a reference, so the assignment replaces the saved-sets tab's set directly,
    // without a condition message and without running a query. SaveAs then saves the set of the
    // tab shown.
    m_pPage->GetSet(CPageXuangu::kGroupMine) = m_pPage->GetSet(CPageXuangu::kGroupSmart);
    SaveAs("三十到五十元");
    ASSERT_EQ(pBlock->GetRows().size(), 2u);
    EXPECT_EQ(pBlock->GetRows()[1]->name, CString("三十到五十元"));
    // The rows are stacked without a gap: the second header starts where the first one ends.
    EXPECT_EQ(pBlock->GetRows()[1]->header.top, pBlock->GetRows()[0]->header.bottom);
    // Taken out of the store again, so that exactly one set is left to be found after the restart.
    ASSERT_TRUE(CXGUserCondManager::GetInstance().RemoveSet("三十到五十元"));

    Restart();
    Tab(CPageXuangu::kGroupMine);
    pBlock = UserBlock();
    ASSERT_NE(pBlock, nullptr);
    ASSERT_TRUE(pBlock->IsVisible());
    ASSERT_EQ(pBlock->GetRows().size(), 1u);
    EXPECT_EQ(pBlock->GetRows()[0]->name, CString("十到三十元"));
    // A click on the row runs the saved smart query on the tab's grid.
    const RECT& rcRow = pBlock->GetRows()[0]->header;
    // The point is worked out before the click, because the click unfolds the row and changes the
    // block's layout.
    const LPARAM lPoint = MAKELPARAM(rcRow.left + 60, (rcRow.top + rcRow.bottom) / 2);
    ::SendMessage(pBlock->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    ::SendMessage(pBlock->GetSafeHwnd(), WM_LBUTTONUP, 0, lPoint);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pBlock->GetSelected(), 0);
    // An unfolded row has one item more than the set has conditions: one condition gives 2 here,
    // and the two ratings of the next test give 3.
    EXPECT_EQ(pBlock->GetRows()[0]->items.size(), 2u);
    EXPECT_TRUE(m_pPage->GetCurrentCondSet()->HasItem("股价", "10-30元"));
    testkit::SmartScreening query;
    query.filters.push_back({15, 2, 10000, 30000});
    const size_t nExpected = testkit::SmartScreeningMatches(m_market, query).size();
    ASSERT_GT(nExpected, 0u);
    EXPECT_EQ(WaitForCount(), static_cast<int>(nExpected));
    m_pPage->Invalidate(FALSE);
    ::UpdateWindow(m_pPage->GetSafeHwnd());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_goto.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("xuangu-mycond-blue.png")));

    // Deleted from the block: the tab's set empties and its grid clears.
    {
        // Answers every dialog with OK while this scope lasts, so a question before the deletion
        // cannot block the test.
        pelvar::ScopedModalAnswerer answer(
            [](const pelvar::ModalRequest&, INT_PTR& result)
            {
                result = IDOK;
                return true;
            });
        // The zone is computed from the row's present position, so it has to be read after the row
        // was unfolded and before the click removes it.
        const CPoint pt = pBlock->DeleteZone(*pBlock->GetRows()[0]).CenterPoint();
        ::SendMessage(pBlock->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::SendMessage(pBlock->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        pelvar::ProcessPendingEvents();
    }
    EXPECT_TRUE(pBlock->GetRows().empty());
    EXPECT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 0);
    EXPECT_EQ(m_pPage->GetResultBlock()->GetCount(), -1);
    // A second restart shows that the deletion reached the disk and not only the store in memory.
    Restart();
    ASSERT_NE(UserBlock(), nullptr);
    EXPECT_TRUE(UserBlock()->GetRows().empty());
}

TEST_F(PageXuanguTest, OnMyConditionsTheOnlyUnitOfACategoryStaysAndChangesShowInTheBlock)
{
    CXGUserCondManager& store = CXGUserCondManager::GetInstance();
    store.Load(CString(m_app.str().c_str()) + "none\\");
    CXGCondSet set;
    set.m_strName = "评级";
    // Type 3 is the diagnosis kind, which goes with the rating condition added next.
    set.m_cType = 3;
    set.AddItem(Item(1, "综合评级", "A+", "12", "", 0, 37));
    ASSERT_TRUE(store.AddSet(set));
    Tab(CPageXuangu::kGroupMine);
    // The user data reloaded: the block lists the store's sets anew.
    m_pPage->DoMessage(3178, 0, 0);
    ASSERT_NE(UserBlock(), nullptr);
    ASSERT_EQ(UserBlock()->GetRows().size(), 1u);
    // The message carries the set's name as a heap string that the page takes over. Afterwards the
    // tab's current set holds the conditions of the stored set.
    m_pPage->PostMessage(WM_XG_SAVED_SET_SOURCE, 0, reinterpret_cast<LPARAM>(new CString("评级")));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 1);
    // On the diagnosis tab this second click would take the value away. Here "A+" is the only unit
    // of its category in a saved set, so it stays and the count remains 1.
    Choose(Item(1, "综合评级", "A+", "12", "", 0, 37));
    EXPECT_TRUE(m_pPage->GetCurrentCondSet()->HasItem("综合评级", "A+"));
    EXPECT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 1);

    // A second rating is saved into the set and shown unfolded in its row.
    Choose(Item(1, "综合评级", "B", "8", "", 0, 37));
    // Read back from the store, not from the page: on this tab a change goes into the saved set
    // right away, without a save request.
    CXGCondSet stored;
    ASSERT_TRUE(store.FindSet("评级", stored));
    EXPECT_TRUE(stored.HasItem("综合评级", "B"));
    CBlockUserXGCondition* pBlock = UserBlock();
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(pBlock->GetSelected(), 0);
    EXPECT_EQ(pBlock->GetRows()[0]->items.size(), 3u);
    // Now the first value may go.
    Choose(Item(1, "综合评级", "A+", "12", "", 0, 37));
    // With "B" still in the category, removing "A+" no longer leaves the category empty, so the
    // usual second click works again.
    EXPECT_FALSE(m_pPage->GetCurrentCondSet()->HasItem("综合评级", "A+"));
}

TEST_F(PageXuanguTest, ACountGoesToTheStripOfItsOwnTab)
{
    Tab(CPageXuangu::kGroupMine);
    // GetResultGrid and GetResultBlock give the blocks of the tab shown, so those of the simple
    // tab are looked up by name. The message identifies its sender by this grid pointer.
    auto* pSimpleGrid =
        dynamic_cast<CBlockXuanguGrid*>(m_pPage->GetBlockByName("blockxuangugrid_jiandan"));
    auto* pSimpleCount =
        dynamic_cast<CBlockXuanguResult*>(m_pPage->GetBlockByName("blockxuanguresult_jiandan"));
    ASSERT_NE(pSimpleGrid, nullptr);
    ASSERT_NE(pSimpleCount, nullptr);
    // A late answer of the simple tab's grid while the saved-sets tab is shown.
    m_pPage->PostMessage(WM_XG_RESULT_COUNT, 5, reinterpret_cast<LPARAM>(pSimpleGrid));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pSimpleCount->GetCount(), 5);
    EXPECT_EQ(m_pPage->GetResultBlock()->GetCount(), -1);
    // A sender that is none of the page's grids changes no strip; no sender: the tab shown.
    m_pPage->PostMessage(WM_XG_RESULT_COUNT, 7, reinterpret_cast<LPARAM>(&m_goto));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pSimpleCount->GetCount(), 5);
    EXPECT_EQ(m_pPage->GetResultBlock()->GetCount(), -1);
    m_pPage->GetCurrentCondSet()->AddItem(Item(0, "股价", "x", "1", "2", 2, 15));
    m_pPage->PostMessage(WM_XG_RESULT_COUNT, 9, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pPage->GetResultBlock()->GetCount(), 9);
    EXPECT_EQ(pSimpleCount->GetCount(), 5);
}

TEST_F(PageXuanguTest, EachTabShowsTheCatalogueOfItsKind)
{
    for (int nGroup :
         {CPageXuangu::kGroupSimple, CPageXuangu::kGroupSmart, CPageXuangu::kGroupDiagnosis})
    {
        Tab(nGroup);
        CBlockXGCondition* pCatalogue = m_pPage->GetConditionBlock();
        ASSERT_NE(pCatalogue, nullptr) << nGroup;
        // Tab numbers and catalogue types both run in steps of one: simple gives 1, smart 2 and
        // diagnosis 3. Putting a tab between them would break this sum and the page's mapping with
        // it.
        EXPECT_EQ(pCatalogue->GetXGType(), nGroup - CPageXuangu::kGroupSimple + 1);
        EXPECT_FALSE(pCatalogue->GetGroups().empty()) << nGroup;
        EXPECT_TRUE(pCatalogue->IsVisible());
    }
}

TEST_F(PageXuanguTest, ANinthConditionIsRefusedAndTheSetKeepsEight)
{
    Tab(CPageXuangu::kGroupSmart);
    std::vector<std::string> boxes;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            if (request.hwnd)
            {
                char sz[256] = {};
                ::GetWindowText(request.hwnd, sz, sizeof(sz));
            }
            // Every box is recorded and answered with OK. The number of boxes at the end shows
            // that the first eight conditions raised none.
            boxes.push_back(request.text);
            result = IDOK;
            return true;
        });
    const char* const cates[] = {"总股本", "流通股本",     "总市值",   "流通市值", "市盈率",
                                 "市净率", "净资产收益率", "每股收益", "股价"};
    // Nine different categories, so none of them replaces an earlier one. The ids run from 7 to
    // 15, which makes the refused ninth condition the price, id 15.
    for (int i = 0; i < 9; ++i)
        Choose(Item(0, cates[i], "x", "0", "100", 2, 7 + i));
    EXPECT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 8);
    EXPECT_FALSE(m_pPage->GetCurrentCondSet()->HasItem("股价", "x"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PageXuanguTest, ASecondClickTakesAMultipleChoiceValueAwayASliderValueIsReplaced)
{
    Tab(CPageXuangu::kGroupDiagnosis);
    // Selection mode 1 is multiple choice, where a value toggles. The sliders below use mode 0,
    // where a new value takes the old one's place.
    const CXGCondItem rating = Item(1, "综合评级", "A+", "12", "", 0, 37);
    Choose(rating);
    EXPECT_TRUE(m_pPage->GetCurrentCondSet()->HasItem("综合评级", "A+"));
    Choose(rating);
    EXPECT_FALSE(m_pPage->GetCurrentCondSet()->HasItem("综合评级", "A+"));
    Choose(rating);
    EXPECT_TRUE(m_pPage->GetCurrentCondSet()->HasItem("综合评级", "A+"));

    // Both ranges carry the same unit "自定义", so the second cannot be told from the first by
    // category and unit. It must replace it and not count as a second click that removes it.
    Choose(Item(0, "公司运营", "自定义", "2.0", "6.0", 2, 1));
    Choose(Item(0, "公司运营", "自定义", "5.0", "9.0", 2, 1));
    CXGCondItem kept;
    ASSERT_TRUE(m_pPage->GetCurrentCondSet()->FindItem("公司运营", "自定义", kept));
    EXPECT_EQ(kept.m_strValue1, CString("5.0"));
    // One rating and one slider range; a range that had been added instead of replaced would make
    // it 3.
    EXPECT_EQ(m_pPage->GetCurrentCondSet()->GetCount(), 2);
}

TEST_F(PageXuanguTest, ADoubleClickedRowOpensItsChartPage)
{
    m_context.m_nDataType = 4;
    m_context.m_nPeriod = 1;
    // WPARAM carries the goods id. The main window of the fixture records the page change, so no
    // chart page is built, and data type and period are taken from the context at that moment.
    m_pPage->PostMessage(3091, 600000, 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_goto.gotos.size(), 1u);
    EXPECT_EQ(m_goto.gotos[0].page, CString("page_chart"));
    EXPECT_EQ(m_goto.gotos[0].params,
              (PageParamMap{{"goodsid", "600000"}, {"datatype", "4"}, {"period", "1"}}));
}

TEST_F(PageXuanguTest, TheCountStripIsBlankForAnEmptySetAndAfterAClear)
{
    Tab(CPageXuangu::kGroupSmart);
    CBlockXuanguResult* pResult = m_pPage->GetResultBlock();
    ASSERT_NE(pResult, nullptr);
    // Zero matches for no conditions says nothing, so the strip turns it into -1.
    pResult->SetCount(0);
    EXPECT_EQ(pResult->GetCount(), -1);
    // Added to the set directly, which sends no query; the counts below are those the test sets.
    // Now 0 is a real answer and is kept, but there is nothing to open, so the button stays
    // disabled until the count is 12.
    m_pPage->GetCurrentCondSet()->AddItem(Item(0, "股价", "x", "1", "2", 2, 15));
    pResult->SetCount(0);
    EXPECT_EQ(pResult->GetCount(), 0);
    EXPECT_TRUE(pResult->GetButton().IsDisabled());
    pResult->SetCount(12);
    EXPECT_FALSE(pResult->GetButton().IsDisabled());
    m_pPage->GetResultGrid()->Clear();
    pelvar::ProcessPendingEvents();
    // The strip goes blank although the set still has its condition: it follows the grid's
    // clearing here, not the set.
    EXPECT_EQ(pResult->GetCount(), -1);
}

TEST(PageXuanguTipText, ANameOver16BytesIsCutWithoutSplittingACharacter)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };
    // The cut falls after 15 bytes, or after 16 if byte 15 would split a character. "a" and seven
    // characters are 1 + 14 = 15 bytes and fit exactly. "ab" and six characters are 14, so the
    // seventh crosses the cut and is kept, which gives 16.
    const Case cases[] = {
        {"abcdefghijklmnop", "abcdefghijklmnop"},    // 16 bytes: whole
        {"abcdefghijklmnopq", "abcdefghijklmno..."}, // 17: 15 bytes
        // A double-byte character across the cut is kept whole: 15 or 16 bytes.
        {"a低价蓝筹放量突破选股", "a低价蓝筹放量突..."},
        {"ab低价蓝筹放量突破", "ab低价蓝筹放量突..."},
    };
    for (const Case& c : cases)
    {
        CString strExpected;
        strExpected.Format("您的选股条件“%s”已经保存在这里", c.shown);
        EXPECT_EQ(CPageXuangu::SavedTipText(c.name), strExpected) << c.name;
    }
}

TEST(XuanguSmartConditions, MarketsBlocksAndFiltersGoWhereTheQueryCarriesThem)
{
    CXGCondSet set;
    set.AddItem(Item(1, "行业", "银行", "2015", "", 0, 19));
    // The share range is given in units of ten thousand: 1亿 is 10000 and 5亿 is 50000.
    set.AddItem(Item(0, "总股本", "1亿-5亿", "10000", "50000", 2, 7));
    CXGZNCond cond;
    FillSmartConditions(set, cond);
    EXPECT_EQ(cond.m_nMarketMask, XG_DEFAULT_MARKET_MASK);
    // The item's text value "2015" arrives as a number in the industry list and adds no range.
    EXPECT_EQ(cond.m_arrIndustry, (std::vector<WORD>{2015}));
    ASSERT_EQ(cond.m_arrRange.size(), 1u);
    EXPECT_EQ(cond.m_arrRange[0].m_nCondID, 7);
    EXPECT_EQ(cond.m_arrRange[0].m_cOperator, 2);
    EXPECT_EQ(cond.m_arrRange[0].m_nValue1, 10000);
    EXPECT_EQ(cond.m_arrRange[0].m_nValue2, 50000);
    set.AddItem(Item(1, "市场", "沪市A股", "2", "", 0, 0));
    FillSmartConditions(set, cond);
    // The same cond is filled again: the chosen market replaces the default mask and is not added
    // to it.
    EXPECT_EQ(cond.m_nMarketMask, 2);
}

// Tests the local screening alone, without page or server, over five goods with known ratings and
// scores. The goods belong to the global table, which is destroyed after each test.
class XuanguLocalScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Picked so that each goods fails or passes for one reason: 7.5 and 4.0 lie on the bounds
        // used later, one goods has neither rating nor score, and id 1 has good figures but
        // belongs to another market.
        const struct
        {
            DWORD id;
            const char* rating;
            double company;
        } goods[] = {{600000, "A+", 7.5},
                     {600004, "A", 4.0},
                     {600006, "B", 9.0},
                     {600007, "", 0},
                     {1, "A+", 8.0}};
        for (const auto& g : goods)
        {
            CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
            p->Classify();
            // The rating is copied without its terminator, so the field is zeroed first. Each text
            // has to be shorter than the field; the empty one leaves it all zero.
            std::memset(p->m_szRating, 0, sizeof(p->m_szRating));
            std::memcpy(p->m_szRating, g.rating, std::strlen(g.rating));
            p->m_pdScore[0] = g.company;
            m_goods.Add(p);
        }
    }
    void TearDown() override { DestroyGoodsTable(); }

    // Returns the ids in the order of the group, so a comparison with a vector checks the order of
    // the result as well.
    std::vector<DWORD> Found(const CXGCondSet& set)
    {
        CGroup group;
        ScreenGoodsLocally(set, m_goods, group);
        std::vector<DWORD> ids;
        for (int i = 0; i < group.GetGoodsCount(); ++i)
            ids.push_back(group.GetGoodsAt(i)->GetID());
        return ids;
    }

    // Borrowed pointers: they dangle once the table is destroyed, so nothing may read them after
    // TearDown.
    CArray<CGoods*, CGoods*> m_goods;
};

TEST_F(XuanguLocalScreenTest, RatingsMatchExactlyAndScoresLieInClosedRanges)
{
    CXGCondSet set;
    // No conditions find nothing, not everything.
    EXPECT_TRUE(Found(set).empty());
    set.AddItem(Item(1, "综合评级", "A+", "12", "", 0, 37));
    set.AddItem(Item(1, "综合评级", "A", "11", "", 0, 37));
    // The index is outside the default market mask; the goods without figures is left out.
    EXPECT_EQ(Found(set), (std::vector<DWORD>{600000, 600004}));
    // Conditions of different categories must all hold, while the two ratings above are
    // alternatives. The bounds 4.0 and 7.5 are exactly the scores of 600004 and 600000, and both
    // still pass.
    set.AddItem(Item(0, "公司运营", "自定义", "4.0", "7.5", 2, 1));
    EXPECT_EQ(Found(set), (std::vector<DWORD>{600000, 600004}));
    // The range was added last, so back() is that item. Raising its lower bound to 5.0 drops
    // 600004 with its 4.0.
    set.m_arrItems.back().m_strValue1 = "5.0";
    EXPECT_EQ(Found(set), (std::vector<DWORD>{600000}));
    // A range of a category without a score compares -1.
    CXGCondSet other;
    other.AddItem(Item(0, "换手率", "自定义", "0", "10", 2, 17));
    EXPECT_TRUE(Found(other).empty());
}

// Each dimension screens by its own score: the dimensions' order differs from the scores'.
TEST_F(XuanguLocalScreenTest, EachDimensionReadsItsOwnScore)
{
    const struct
    {
        const char* cate;
        int nScore;
    } cases[] = {{"公司运营", 0}, {"消息评测", 1}, {"行业背景", 2},
                 {"机构动向", 3}, {"个股走势", 6}, {"板块走势", 7}};
    CGoods* pGoods = m_goods[0]; // 600000, rated A+
    for (const auto& c : cases)
    {
        // All scores start at 1.0, below the range 9 to 10, so a condition that reads the wrong
        // score cannot pass.
        std::fill(std::begin(pGoods->m_pdScore), std::end(pGoods->m_pdScore), 1.0);
        pGoods->m_pdScore[c.nScore] = 9.5;
        CXGCondSet set;
        set.AddItem(Item(0, c.cate, "自定义", "9", "10", 2, 1));
        // Captures by reference and screens anew on each call, so the second call sees the lowered
        // score. It looks for 600000 alone because 600006 has a first score of 9.0 and rightly
        // passes the "公司运营" case too.
        const auto has600000 = [&]
        {
            const std::vector<DWORD> found = Found(set);
            return std::find(found.begin(), found.end(), 600000u) != found.end();
        };
        EXPECT_TRUE(has600000()) << c.cate;
        // The other scores do not count: only this one was high.
        pGoods->m_pdScore[c.nScore] = 1.0;
        EXPECT_FALSE(has600000()) << c.cate;
    }
}

} // namespace pagexuangutest
