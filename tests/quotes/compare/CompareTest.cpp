// The second-stock picker and the F10 comparison page: the related stocks read from the rating
// document (store first, then the data server), the window's heights, picks by click, Enter and
// the search button, the focus rules; the comparison page's accepted stocks, its two texts
// section by section, the picker and the pages it opens; the picker under a page's compare
// button. Screenshots of the picker in each skin template.
#include "core/base/AppPath.h"
#include "core/diagnosis/DoctorData.h"
#include "core/diagnosis/InfoFile.h"
#include "core/text/CodePage.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/wqc/Buffer.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/f10/BlockF10.h"
#include "quotes/f10/BlockF10Tab.h"
#include "quotes/compare/CompareWnd.h"
#include "quotes/f10/PageF10.h"
#include "quotes/compare/PageF10Compare.h"
#include "shell/frame/BlockTab.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/RecordingWindow.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/core/diagnosis/DoctorStoreSupport.h"
#include "ui/dialogs/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace comparetest
{

// A fixed day for the made-up market, so that nothing the market derives from it changes with the
// day the tests run.
constexpr DWORD kDate = 20261216;

// Stands in as the program's application object. SetUp points its m_pMainWnd at the recording main
// window, and TearDown clears that pointer before the window is destroyed.
class TestApp : public CWinApp
{
};

// The page that owns a picker in the tests: keeps the picks.
class PickOwner : public testsupport::RecordingWindow<CWnd>
{
public:
    // Other messages to this window stay out of the record, so a test may show, move and focus the
    // picker without disturbing the count of picks.
    PickOwner() { filter = testsupport::OnlyMessages({WM_COMPARE_PICKED}); }
    std::vector<DWORD> Picks() const
    {
        // A pick carries its goods id in wParam, which may be wider than a DWORD, so each value is
        // cut back to the id's own type for comparison.
        std::vector<DWORD> v;
        for (WPARAM w : WParamsOf(WM_COMPARE_PICKED))
            v.push_back(static_cast<DWORD>(w));
        return v;
    }
};

// A rating document whose related stocks are these codes, each named "N<code>".
std::string Document(const std::vector<std::string>& codes)
{
    // The entries are joined with a comma before each one but the first: "600000" and "000001"
    // give {"Code":"600000","NAME":"N600000"},{"Code":"000001","NAME":"N000001"}. The codes go in
    // without escaping, so they must hold no quotes or backslashes. An empty list gives a
    // well-formed document with an empty data array.
    std::string data;
    for (const std::string& code : codes)
        data += (data.empty() ? "" : ",") + std::string("{\"Code\":\"") + code + "\",\"NAME\":\"N" +
                code + "\"}";
    return "{\"root\":[{\"GoodStock\":[{\"data\":[" + data + "]}]}]}";
}

// Reduces the proposals to their ids in list order, so that one comparison checks the choice, the
// order and the count together.
std::vector<DWORD> Ids(const CCompareWnd& picker)
{
    std::vector<DWORD> ids;
    for (const CCompareWnd::Proposal& p : picker.GetProposals())
        ids.push_back(p.dwGoodsID);
    return ids;
}

// Shared by the three groups of tests below through aliases. It holds a temporary program folder,
// a skin, a filled goods table, a recording main window and an owner for the picker. The server is
// there but not started until a test calls Connect, so tests that feed answers by hand run without
// any link.
class CompareFixture : public ::testing::Test
{
protected:
    // The order matters: the program folder is redirected before anything is read from it, the
    // skin is loaded before windows are made, and the main window exists before the factory that
    // is given it. If an ASSERT ends this early the test body is skipped but TearDown still runs,
    // so TearDown has to cope with a half-built fixture.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        // The override sends the program to a temporary folder, so the page's layout and that of
        // its command bar have to be copied there from the sources before a page can be built from
        // them.
        for (const char* pszFile : {"page_f10compare.xml", "f10compare_rightcmd.xml"})
            testsupport::WriteFileBytes(
                m_dir.path() / "Config" / pszFile,
                testsupport::ReadFileBytes(std::string(PELVAR_SOURCE_DIR "data/Config/") +
                                           pszFile));
        SelectTemplate("blue");
        quotestest::FillGoodsTable(m_market);
        // A copy of the global registry, taken before the two register calls change it, so that
        // TearDown can put back what other tests expect to find.
        m_savedRegistry = GetPageRegistry();
        RegisterF10Pages();
        RegisterQuotePanels();
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 640,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        // The picker's owner is a window apart from the main one, so picks made in the picker
        // tests land in its record and not in a page.
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 40, 300, 40,
                                     nullptr, nullptr));
    }
    // Takes things down in the reverse of their dependence: the picker before its owner window,
    // the page before the factory and the main window it was created in, the client's connection
    // before the server.
    void TearDown() override
    {
        // Messages still queued are handled while the windows they are meant for exist.
        pelvar::ProcessPendingEvents();
        m_pPicker.reset();
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        // The notice box is one shared instance, and the tests that pick the left stock leave it
        // open. Its window is destroyed here so that it doesn't reach into the next test; the
        // check covers tests that never opened it.
        if (CMessageBox* pBox = CMessageBox::GetInstance(); ::IsWindow(pBox->GetSafeHwnd()))
            pBox->DestroyWindow();
        m_owner.DestroyWindow();
        // Cleared first, so that the application object doesn't point at a destroyed window.
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        GetPageRegistry() = m_savedRegistry;
        // Colours, fonts and the background painter keep what they took from the last template, so
        // after the skin is restored each has to be loaded or told again.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // Switches the skin's template and then reloads what is derived from it, the painter last.
    // Windows that already exist aren't told here: a test with an open page calls its OnChangeSkin
    // afterwards.
    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }
    // Returns false rather than asserting, because a fatal assertion can't be used in a function
    // that returns a value. Callers wrap it in ASSERT_TRUE.
    bool Connect()
    {
        if (!m_server.Start())
            return false;
        return requesttest::ConnectDSNetwork(m_server.Port());
    }
    // Replaces an earlier picker and returns a pointer that the fixture keeps owning. The ids are
    // written straight into the members; a test then calls ParseAnswer or RequestRelatedGoods
    // itself to fill the proposals.
    CCompareWnd* MakePicker(DWORD dwPrimary, DWORD dwSecond = 0)
    {
        m_pPicker = std::make_unique<CCompareWnd>();
        EXPECT_TRUE(m_pPicker->Create(&m_owner));
        m_pPicker->LoadSkin();
        m_pPicker->m_dwPrimaryGoodsID = dwPrimary;
        m_pPicker->m_dwSecondGoodsID = dwSecond;
        return m_pPicker.get();
    }
    // The window's size on screen.
    static CSize SizeOf(CWnd& wnd)
    {
        CRect rc;
        wnd.GetWindowRect(&rc);
        return rc.Size();
    }
    // Pixels of the window's image in the rectangle that are near the colour (text is drawn
    // smoothed: its strokes' cores carry the colour, their edges a blend).
    static int PixelsNear(CWnd& wnd, const CRect& rc, COLORREF clr)
    {
        // Forces a repaint at once, so that the pixels read below show the picker's present state
        // and not the picture from before the last answer.
        wnd.Invalidate(FALSE);
        ::UpdateWindow(wnd.GetSafeHwnd());
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
            {
                // Closeness is the sum of the three channel differences, which must stay below 24:
                // a pixel off by 8, 8 and 7 counts with 23, one off by 8 in each channel doesn't.
                // The rectangle's right and bottom edges are left out.
                const COLORREF c = pelvar::GetWindowPixel(wnd.GetSafeHwnd(), x, y);
                if (std::abs(GetRValue(c) - GetRValue(clr)) +
                        std::abs(GetGValue(c) - GetGValue(clr)) +
                        std::abs(GetBValue(c) - GetBValue(clr)) <
                    24)
                    ++n;
            }
        return n;
    }
    // A-share stocks of the market in order, at most n.
    std::vector<DWORD> AShares(size_t n) const
    {
        // A market with fewer A shares gives a shorter list and no error, which is why tests
        // assert the size before they index it.
        std::vector<DWORD> out;
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && out.size() < n)
                out.push_back(g.id);
        return out;
    }
    // An A share of an industry with at least n A shares, after the given id.
    DWORD ShareOfIndustryWith(size_t n, DWORD dwAfter = 0) const
    {
        // Two passes, because an industry's size is known only after the whole market was counted.
        // The count includes the share that is returned, so asking for 4 promises at least three
        // others to propose. 0 means that no share fits.
        std::map<int, size_t> count;
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare)
                ++count[g.industry];
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.id > dwAfter && g.cls == testkit::GoodsClass::AShare && count[g.industry] >= n)
                return g.id;
        return 0;
    }
    // Page parameters travel as text, so ids are written in plain decimal without padding: 1000001
    // becomes "1000001".
    static CString IdText(DWORD id)
    {
        CString str;
        str.Format("%u", static_cast<unsigned>(id));
        return str;
    }
    // Opens a page the way the program does, through the factory, and returns it as the expected
    // type. One page is open at a time: the former one is deleted first. A page of another type is
    // deleted again and null returned, so callers assert on the result before using it.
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
            delete pPage;
            return nullptr;
        }
        // From here the fixture owns the page; it's deleted by the next OpenPage or by TearDown.
        m_pPage = pPage;
        // The context and the factory are attached before CreatePage builds the blocks from the
        // layout, and the parameters come last, when the blocks that show the stocks exist.
        pPage->Attach(nullptr, &m_context, m_pFactory.get(), pszName);
        EXPECT_TRUE(pPage->CreatePage(&m_main, strLayout));
        pPage->SetRect(CRect(0, 0, 1000, 640));
        pPage->ShowWindow(SW_SHOW);
        pPage->SetParams(params);
        pelvar::ProcessPendingEvents();
        return pTyped;
    }

    testsupport::TempDir m_dir;
    doctorstore::ScopedStore m_store;
    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    quotestest::GotoRecordingWindow m_main;
    PickOwner m_owner;
    CXContext m_context;
    // Members are built in the order they are declared. The market and the server must stand
    // before the news and doctor services, which are handed both, and they are destroyed after
    // them.
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::NewsService m_news{m_server, m_market};
    testkit::DoctorService m_doctor{m_server, m_market};
    PageRegistry m_savedRegistry;
    std::unique_ptr<CXPageFactory> m_pFactory;
    std::unique_ptr<CCompareWnd> m_pPicker;
    // A raw owning pointer; it's reset to null after each delete so that OpenPage and TearDown
    // can't delete the same page twice.
    CPage* m_pPage = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The picker

using PickerTest = CompareFixture;

// Feeds one picker a row of answers by hand and checks the proposals and the window's height after
// each, then the names, the cells and the drawn text.
TEST_F(PickerTest, AnswersBecomeProposalsAndTheWindowFitsThem)
{
    // These two ids are the goods that the picker must leave out of its own proposals: 600005 as
    // the primary one, 1000002 as the second one, which a document writes as "000002".
    CCompareWnd* pPicker = MakePicker(600005, 1000002);
    ASSERT_NE(pPicker->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(pPicker->IsWindowVisible());
    EXPECT_TRUE(pPicker->GetExStyle() & WS_EX_LAYERED);
    EXPECT_TRUE(pPicker->GetExStyle() & WS_EX_TOOLWINDOW);
    const CImage* pBack = CResourceManager::getInstance()->GetAppImage("compare_tip_bk");
    ASSERT_NE(pBack, nullptr);
    // Widths and the taller heights are measured from the skin's picture, so they follow it if
    // it's redrawn; the 140 used for two proposals or fewer is a plain number.
    const int bw = pBack->GetWidth(), bh = pBack->GetHeight();
    EXPECT_EQ(SizeOf(*pPicker), CSize(bw, bh));

    struct Case
    {
        const char* what;
        std::string text;
        std::vector<DWORD> ids; // the proposals after it
        int height;             // the window's height after it
    };
    // Traced: 600001 stays, 600005 is the primary goods, 000002 the second, the next 600001 a
    // repeat. 600002, 600003, 000004 as 1000004, 300005 as 1300005 and 600006 follow, which makes
    // six, so 600007 is cut off.
    const std::string ten = Document({"600001", "600005", "000002", "600001", "600002", "600003",
                                      "000004", "300005", "600006", "600007"});
    // The cases share one picker and build on each other, so their order counts. The empty text is
    // expected to keep the three proposals of the case before it, while text that can't be parsed
    // clears the list. In the last case the code 600021 is a number and not a string, and it's
    // still accepted; the entries around it have no usable code.
    const std::vector<Case> cases = {
        {"Shanghai and Shenzhen codes", Document({"600000", "000001"}), {600000, 1000001}, 140},
        {"the first six of ten that are neither goods nor repeats",
         ten,
         {600001, 600002, 600003, 1000004, 1300005, 600006},
         bh + 65},
        {"three proposals make two rows",
         Document({"600010", "600011", "600012"}),
         {600010, 600011, 600012},
         bh + 45},
        {"an empty text changes nothing", "", {600010, 600011, 600012}, bh + 45},
        {"one proposal: one row", Document({"600013"}), {600013}, 140},
        {"text that is no JSON leaves none", "<html>busy</html>", {}, 140},
        {"a level missing: nothing read",
         "{\"root\":[{\"data\":[{\"Code\":\"600020\"}]}]}",
         {},
         140},
        {"root that is no array", "{\"root\":{\"GoodStock\":1}}", {}, 140},
        {"elements that name no stock are passed over",
         "{\"root\":[{\"GoodStock\":[{\"data\":[7,{\"Code\":\"x\"},{\"NAME\":\"a\"},{\"Code\":"
         "600021,\"NAME\":\"B\"},{\"Code\":[1]}]}]}]}",
         {600021},
         140},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pPicker->ParseAnswer(c.text.c_str());
        EXPECT_EQ(Ids(*pPicker), c.ids);
        EXPECT_EQ(SizeOf(*pPicker), CSize(bw, c.height));
    }
    // A well-formed answer after the broken ones shows that the picker recovers, and gives the
    // drawing checks two named proposals.
    pPicker->ParseAnswer(Document({"600000", "000001"}).c_str());
    ASSERT_EQ(pPicker->GetProposals().size(), 2u);
    EXPECT_EQ(pPicker->GetProposals()[1].strName, CString("N000001"));
    // Cells lie two in a row, 58 wide and 19 high, with steps of 100 across and 24 down. Index 5
    // is the third row's second cell: left 57 + 100 = 157, top 108 + 2 * 24 = 156.
    EXPECT_EQ(pPicker->GetCellRect(0), CRect(57, 108, 115, 127));
    EXPECT_EQ(pPicker->GetCellRect(5), CRect(157, 156, 215, 175));
    // The names in their cells; "无相关数据" only without proposals.
    pPicker->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pPicker->ShowAt(CRect(0, 0, 0, 0));
    // The first strip ends at y 106, above the cells that begin at 108, and the second lies inside
    // cell 0, so neither text can be counted for the other. Both are measured with proposals and
    // again without, and the results must swap; a background near either colour would fail one of
    // the checks.
    const CRect rcNone(60, 100, 160, 106), rcName(62, 110, 110, 125);
    EXPECT_GT(PixelsNear(*pPicker, rcName, GetSkinColor("valueexplain")), 0);
    EXPECT_EQ(PixelsNear(*pPicker, rcNone, GetSkinColor("text")), 0);
    pPicker->ParseAnswer("not json");
    EXPECT_GT(PixelsNear(*pPicker, rcNone, GetSkinColor("text")), 0);
    EXPECT_EQ(PixelsNear(*pPicker, rcName, GetSkinColor("valueexplain")), 0);
}

// Checks that releasing the mouse over a filled cell reports its goods and closes the picker, and
// that an empty cell does neither.
TEST_F(PickerTest, ClickingAProposalReportsItAndHides)
{
    // With no second goods given, only the primary one is left out, so the three codes below fill
    // cells 0 to 2.
    CCompareWnd* pPicker = MakePicker(600005);
    pPicker->ParseAnswer(Document({"600001", "600002", "600003"}).c_str());
    pPicker->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pPicker->ShowAt(CRect(0, 0, 0, 0));
    ASSERT_TRUE(pPicker->IsWindowVisible());

    const CRect rcThird = pPicker->GetCellRect(2);
    // Points are taken three pixels inside the cell's corner, in client coordinates as the mouse
    // messages carry them.
    pPicker->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcThird.left + 3, rcThird.top + 3));
    EXPECT_EQ(pPicker->GetHoverIndex(), 2);
    // A cell without a proposal takes the mouse but picks nothing.
    const CRect rcFourth = pPicker->GetCellRect(3);
    // Index 3 is one past the last of three proposals. The release alone is sent, without a press,
    // as that is what picks.
    pPicker->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcFourth.left + 3, rcFourth.top + 3));
    EXPECT_TRUE(pPicker->IsWindowVisible());
    // Queued messages are handled before the record is read; otherwise a wrongly posted pick would
    // go unnoticed.
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_owner.Picks().empty());

    // The picker hides and forgets its hovered cell before SendMessage returns, so both are
    // checked at once; the pick is read after the queue was emptied.
    pPicker->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcThird.left + 3, rcThird.top + 3));
    EXPECT_FALSE(pPicker->IsWindowVisible());
    EXPECT_EQ(pPicker->GetHoverIndex(), -1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.Picks(), std::vector<DWORD>{600003});

    // 2072 hides as well.
    pPicker->ShowAt(CRect(0, 0, 0, 0));
    pPicker->SendMessage(WM_COMPARE_HIDE, 0, 0);
    EXPECT_FALSE(pPicker->IsWindowVisible());
}

// Types a stock's code into the picker's box twice and takes the first result once with Enter and
// once with the search button. Both ways must report the same goods.
TEST_F(PickerTest, EnterAndTheSearchButtonReportTheListsStock)
{
    // Real shares of the market are needed here, since the typed code has to be found among the
    // goods.
    const std::vector<DWORD> shares = AShares(2);
    ASSERT_EQ(shares.size(), 2u);
    CCompareWnd* pPicker = MakePicker(shares[0]);
    pPicker->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pPicker->ShowAt(CRect(0, 0, 0, 0));
    // The edit is used by reference through the whole test, so the picker must not be replaced
    // before the end.
    CInputEdit& edit = pPicker->GetCodeBox().m_edit;
    ASSERT_TRUE(::IsWindow(edit.GetSafeHwnd()));
    EXPECT_EQ(::GetFocus(), edit.GetSafeHwnd());
    EXPECT_EQ(pPicker->GetCodeBox().m_rcFrame, CRect(60, 43, 184, 66));
    const RECT& rcButton = pPicker->GetSearchButton().GetRect();
    CRect rcClient;
    pPicker->GetClientRect(&rcClient);
    EXPECT_EQ(rcButton.right, rcClient.right - 20);
    EXPECT_EQ(rcButton.top, 46);

    CString code;
    // The code is the id's last six digits with its zeros kept: 1000002 gives "000002", where
    // plain %u would give "2".
    code.Format("%06u", static_cast<unsigned>(shares[1] % 1000000));
    auto typeCode = [&]
    {
        // Characters are fed one at a time, as the keyboard would, and the result list is waited
        // for, because it may appear after the last character. Enter or a click before that would
        // find no stock to report.
        edit.SetFocus();
        for (const char* p = code.GetString(); *p; ++p)
            edit.InputChar(static_cast<BYTE>(*p));
        return wqc::PumpUntil([&] { return edit.IsResultListVisible(); });
    };
    ASSERT_TRUE(typeCode());
    const InputResult_t* pFirst = edit.GetResultList()->GetResultAt(0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->dwGoodsID, shares[1]);
    // Sent to the edit, which holds the focus, and not to the picker; the pick reaches the owner
    // some turns of the event loop later.
    edit.SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_owner.Picks().size() == 1; }));
    EXPECT_EQ(m_owner.Picks()[0], shares[1]);
    EXPECT_FALSE(pPicker->IsWindowVisible());

    // The first pick hid the picker, so it has to be shown again before the second round.
    pPicker->ShowAt(CRect(0, 0, 0, 0));
    ASSERT_TRUE(typeCode());
    const CPoint ptButton((rcButton.left + rcButton.right) / 2,
                          (rcButton.top + rcButton.bottom) / 2);
    // Unlike a proposal's cell, the button is given both the press and the release at its middle.
    pPicker->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptButton.x, ptButton.y));
    pPicker->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptButton.x, ptButton.y));
    // The record isn't cleared between the rounds, so the wait is for a second entry and the new
    // pick is at index 1.
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_owner.Picks().size() == 2; }));
    EXPECT_EQ(m_owner.Picks()[1], shares[1]);
}

// Follows one picker through the three sources of its proposals: a document in the store, the
// server's answer, and neither of them.
TEST_F(PickerTest, TheStoreComesFirstAndTheServerElse)
{
    ASSERT_TRUE(Connect());
    // Goods the store holds a document of: no request goes out.
    const DWORD dwStored = 600777;
    // The document names its own stock, 600777, as the last entry, and the picker has to drop it,
    // so two of the three codes remain.
    const std::string text = Document({"600778", "600779", "600777"});
    // The text is written into a buffer first, and the key's length and digest are taken from that
    // buffer, so they describe the very bytes handed to Write.
    CBuffer stored(256, TRUE);
    stored.WriteStringLong(CString(text.c_str()));
    CNewsIndex key;
    key.nGoodsID = static_cast<INT32>(dwStored);
    key.nType = CCompareWnd::kInfoType;
    key.nLength = stored.GetBufferLen();
    CMD5Coder::EncodeMD5Raw(stored.GetBuffer(), stored.GetBufferLen(), key.digest);
    ASSERT_EQ(CInfoFile::GetInstance().Write(key, stored.GetBuffer()), 0);
    // A second goods is set, and the document is looked up for that one and not for the primary;
    // the key checked below carries its id.
    CCompareWnd* pPicker = MakePicker(600001, dwStored);
    pPicker->RequestRelatedGoods();
    // No request object means that the store's answer was enough, although a connection is up.
    EXPECT_EQ(pPicker->GetRequest(), nullptr);
    EXPECT_EQ(Ids(*pPicker), (std::vector<DWORD>{600778, 600779}));
    ASSERT_EQ(pPicker->GetKeys().GetSize(), 1);
    EXPECT_EQ(pPicker->GetKeys()[0].nGoodsID, static_cast<INT32>(dwStored));
    EXPECT_EQ(pPicker->GetKeys()[0].nType, 40000);

    // Nothing stored: the server's document of the primary goods, the goods itself left out.
    const DWORD dwAsked = ShareOfIndustryWith(4);
    ASSERT_NE(dwAsked, 0u);
    // Without a second goods the lookup turns to the primary one. The same picker is kept, so it
    // still shows the two stored proposals when the request starts.
    pPicker->m_dwPrimaryGoodsID = dwAsked;
    pPicker->m_dwSecondGoodsID = 0;
    pPicker->RequestRelatedGoods();
    ASSERT_NE(pPicker->GetRequest(), nullptr);
    // The old proposals stay until the answer is read, so the wait is for a list that differs from
    // them, not for one that isn't empty.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] {
            return Ids(*pPicker) != std::vector<DWORD>{600778, 600779};
        }));
    // Worked out from the market independently of the picker: the first six A shares of the asked
    // stock's industry, in market order and without the stock itself.
    std::vector<DWORD> expected;
    for (const testkit::MarketGoods& g : m_market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && g.id != dwAsked &&
            g.industry == m_market.Find(dwAsked)->industry && expected.size() < 6)
            expected.push_back(g.id);
    EXPECT_EQ(Ids(*pPicker), expected);
    EXPECT_EQ(pPicker->GetProposals()[0].strName,
              CString(m_market.Find(expected[0])->name.c_str()));
    // The answer went into the store: the next opening needs no request.
    CStringArray texts;
    CSortArray<CNewsIndex> found;
    // Reads the store with the picker's own keys. 0 reports success, and the one key found shows
    // that the server's document was kept.
    EXPECT_EQ(CInfoFile::GetInstance().ReadStrings(texts, found, pPicker->GetKeys()), 0);
    EXPECT_EQ(found.GetSize(), 1);

    // Without a link and nothing stored the proposals stay.
    INetwork::ReleaseNetwork(GetDSNetworkSlot());
    // An id for which nothing was stored, so with the link gone neither source can answer.
    pPicker->m_dwPrimaryGoodsID = 600999;
    pPicker->RequestRelatedGoods();
    EXPECT_EQ(Ids(*pPicker), expected);
}

// The picker decides by the mouse's position when its code box loses the focus, so the test sets
// the real cursor before it moves the focus to another window.
TEST_F(PickerTest, LosingTheFocusHidesUnlessTheMouseIsOnTheButton)
{
    CCompareWnd* pPicker = MakePicker(600005);
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 500, 400, 100, 40,
                               nullptr, nullptr));
    pPicker->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const HWND hEdit = pPicker->GetCodeBox().m_edit.GetSafeHwnd();

    // The mouse over the opening button: the code box gets the focus back.
    const CRect rcAnchor(40, 40, 90, 70);
    ::SetCursorPos(60, 50);
    // The anchor is the opening button's rectangle on screen. The cursor at 60, 50 lies inside
    // 40..90 by 40..70.
    pPicker->ShowAt(rcAnchor);
    EXPECT_EQ(pPicker->GetAnchorRect(), rcAnchor);
    ASSERT_EQ(::GetFocus(), hEdit);
    other.SetFocus();
    // The focus comes back through the event loop and not within SetFocus, hence the wait; the
    // events after it give a wrong hide the chance to show.
    ASSERT_TRUE(wqc::PumpUntil([&] { return ::GetFocus() == hEdit; }));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pPicker->IsWindowVisible());

    // Elsewhere: the picker goes.
    ::SetCursorPos(700, 500);
    other.SetFocus();
    ASSERT_TRUE(wqc::PumpUntil([&] { return !pPicker->IsWindowVisible(); }));
    other.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// The F10 comparison page

using F10CompareTest = CompareFixture;

// Needs no fixture, as IsAcceptedGoods is static and judges by the number alone.
TEST(F10CompareAcceptTest, AShareCodesOnly)
{
    struct Case
    {
        DWORD id;
        bool accepted;
    };
    // The ids sit on both sides of the edges: 699998 is in and 699999 out, 1000000 out and 1000001
    // in, 1009999 in and 1010000 out. 1309999 is still accepted while 1399001 isn't.
    const Case cases[] = {
        {600000, true},   {699998, true},   {699999, false},  {1000000, false}, {1000001, true},
        {1009999, true},  {1010000, false}, {1300000, true},  {1309999, true},  {1399001, false},
        {1200000, false}, {500001, false},  {2001005, false}, {0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CPageF10Compare::IsAcceptedGoods(c.id), c.accepted);
    }
}

// Walks the page through a section that both stocks have, one that the right stock lacks, and a
// change of the right stock while a section is chosen.
TEST_F(F10CompareTest, SectionsSideBySideAndARightStockThatLacksOne)
{
    const std::vector<DWORD> shares = AShares(3);
    ASSERT_EQ(shares.size(), 3u);
    const DWORD left = shares[0], right = shares[1], other = shares[2];
    const std::vector<testkit::NewsSection> leftSections = m_news.Sections(left);
    // The third section is the one that the right stock will lack, so the left one needs at least
    // three.
    ASSERT_GE(leftSections.size(), 3u);
    // The right stock has the first two sections of the left one's titles, under bodies of
    // its own.
    m_news.SetSections(right, {{leftSections[0].title, "右侧第一节\r\n正文"},
                               {leftSections[1].title, "右侧第二节\r\n正文"}});
    ASSERT_TRUE(Connect());
    CPageF10Compare* pPage = OpenPage<CPageF10Compare>(
        "page_f10compare", {{"left_goodsid", IdText(left)}, {"right_goodsid", IdText(right)}});
    ASSERT_NE(pPage, nullptr);
    CBlockF10* pLeft = pPage->GetLeftText();
    CBlockF10* pRight = pPage->GetRightText();
    ASSERT_NE(pLeft, nullptr);
    ASSERT_NE(pRight, nullptr);
    auto shows = [](CBlockF10* p, DWORD id, const std::string& title, const char* pszFirst)
    {
        // The owner, the title and the first line are all compared, because a side can already
        // carry the new title while its text is still the placeholder.
        return p->GetNewsTitle().m_nOwnerId == static_cast<int>(id) &&
               p->GetNewsTitle().m_strTitle == CString(title.c_str()) &&
               p->GetLines().GetSize() > 0 && p->GetLines()[0] == CString(pszFirst);
    };
    // The page splits a body into lines at "\r\n", so the expected first line is cut there. A body
    // without a break is taken whole, as find then returns npos.
    const std::string leftFirst = leftSections[0].body.substr(0, leftSections[0].body.find("\r\n"));
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            return shows(pLeft, left, leftSections[0].title, leftFirst.c_str()) &&
                   shows(pRight, right, leftSections[0].title, "右侧第一节");
        }));
    EXPECT_EQ(pPage->GetLeftGoodsID(), left);
    EXPECT_EQ(pPage->GetRightGoodsID(), right);
    EXPECT_EQ(pPage->GetRightSections().GetSize(), 2);
    // Sections are matched by title, and the locator found is the one the news service gives its
    // second section. An unknown title gives back an empty item.
    EXPECT_EQ(pPage->FindSection(CString(leftSections[1].title.c_str())).m_nBodyPos,
              testkit::NewsService::BodyLocator(1));
    EXPECT_TRUE(pPage->FindSection("无此标签").m_strTitle.IsEmpty());

    // The third section: the right stock has none.
    auto* pTab = dynamic_cast<CBlockF10Tab*>(pPage->GetBlockByName("comapref10tab"));
    ASSERT_NE(pTab, nullptr);
    // TRUE makes the page load the chosen section; further down FALSE only moves the selection,
    // and the test sends the message itself.
    pTab->SelectTab(2, TRUE);
    // More than one line means that the left body itself has come, as the placeholder is a single
    // line.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            return pLeft->GetNewsTitle().m_strTitle == CString(leftSections[2].title.c_str()) &&
                   pLeft->GetLines().GetSize() > 1;
        }));
    // The right side takes over the title even without such a section and shows the placeholder as
    // its one line.
    EXPECT_EQ(pRight->GetNewsTitle().m_strTitle, CString(leftSections[2].title.c_str()));
    ASSERT_EQ(pRight->GetLines().GetSize(), 1);
    EXPECT_EQ(pRight->GetLines()[0], CString(F10_NO_CONTENT_TEXT));

    // A refused right stock changes nothing; an accepted one has its list come after the
    // section was chosen, and its section fills in by itself.
    for (DWORD refused : {1399001u, 1200000u, 699999u})
    {
        // SendMessage returns after the page has dealt with the pick, so the right stock can be
        // checked without waiting.
        pPage->SendMessage(WM_COMPARE_PICKED, refused, 0);
        EXPECT_EQ(pPage->GetRightGoodsID(), right);
    }
    m_news.SetSections(other, {{leftSections[1].title, "另一只股票\r\n正文"}});
    // The second section is selected because it's the one title that the new right stock shares
    // with the left.
    pTab->SelectTab(1, FALSE);
    pPage->SendMessage(WM_COMPARE_PICKED, other, 0);
    // No events were handled since the pick, so the old stock's list is already gone and the new
    // one can't have arrived yet.
    EXPECT_EQ(pPage->GetRightSections().GetSize(), 0);
    // The message carries a heap copy of the tab's title, which the test hands over and doesn't
    // touch again.
    pPage->SendMessage(WM_F10_SECTION_CHOSEN,
                       reinterpret_cast<WPARAM>(new news::CNewsTitle(pTab->GetItems()[1])), 0);
    EXPECT_EQ(pRight->GetLines()[0], CString(F10_NO_CONTENT_TEXT));
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return shows(pRight, other, leftSections[1].title, "另一只股票"); }));
    EXPECT_EQ(pPage->GetRightGoodsID(), other);
    EXPECT_EQ(pLeft->m_dwGoodsID, left);

    // The left stock picked: the notice, and both sides stay.
    pPage->SendMessage(WM_COMPARE_PICKED, left, 0);
    EXPECT_EQ(CMessageBox::GetInstance()->GetText(), CString("与现有股票相同"));
    EXPECT_EQ(pPage->GetRightGoodsID(), other);
    EXPECT_EQ(pRight->m_dwGoodsID, other);
}

// Runs without a connection, so it checks which stock each block was given and not the texts.
TEST_F(F10CompareTest, OpeningWithoutARightStockStillShowsTheLeftOne)
{
    const std::vector<DWORD> shares = AShares(3);
    ASSERT_EQ(shares.size(), 3u);
    CPageF10Compare* pPage = OpenPage<CPageF10Compare>(
        "page_f10compare", {{"left_goodsid", IdText(shares[0])}, {"right_goodsid", "0"}});
    ASSERT_NE(pPage, nullptr);
    auto* pTab = dynamic_cast<CBlockF10Tab*>(pPage->GetBlockByName("comapref10tab"));
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(pPage->GetLeftText()->m_dwGoodsID, shares[0]);
    EXPECT_EQ(pTab->m_dwGoodsID, shares[0]);
    EXPECT_EQ(pPage->GetRightText()->m_dwGoodsID, 0u);

    // Opened again for another pair, then for a left stock alone: the right side is emptied
    // rather than left with the earlier stock.
    pPage->SetParams({{"left_goodsid", IdText(shares[1])}, {"right_goodsid", IdText(shares[2])}});
    EXPECT_EQ(pPage->GetRightText()->m_dwGoodsID, shares[2]);
    // 1399001 is refused as a right stock and counts as none, so the right side goes from
    // shares[2] to 0.
    pPage->SetParams({{"left_goodsid", IdText(shares[2])}, {"right_goodsid", "1399001"}});
    EXPECT_EQ(pPage->GetLeftText()->m_dwGoodsID, shares[2]);
    EXPECT_EQ(pTab->m_dwGoodsID, shares[2]);
    EXPECT_EQ(pPage->GetRightText()->m_dwGoodsID, 0u);
    EXPECT_EQ(pPage->GetRightGoodsID(), 0u);
    // An empty map changes nothing.
    pPage->SetParams({});
    EXPECT_EQ(pPage->GetLeftGoodsID(), shares[2]);
}

// Goes through the command bar as a user would: opens the picker by its button, picks a proposal,
// then checks the two commands that lead to other pages.
TEST_F(F10CompareTest, CommandsOpenThePickerAndThePages)
{
    const DWORD left = ShareOfIndustryWith(3);
    ASSERT_NE(left, 0u);
    // The market's first A share, or the second if the first is already the left one, so the two
    // sides always differ.
    const DWORD right = AShares(1)[0] == left ? AShares(2)[1] : AShares(1)[0];
    ASSERT_TRUE(Connect());
    CPageF10Compare* pPage = OpenPage<CPageF10Compare>(
        "page_f10compare", {{"left_goodsid", IdText(left)}, {"right_goodsid", IdText(right)}});
    ASSERT_NE(pPage, nullptr);
    CCompareWnd* pPicker = pPage->GetPicker();
    ASSERT_NE(pPicker, nullptr);
    CBlockWnd* pCmd = pPage->GetBlockByName("compare_rightcmd");
    ASSERT_NE(pCmd, nullptr);

    // The compare button of the command bar posts 3059.
    auto* pBar = dynamic_cast<CBlockWidgets*>(pCmd);
    ASSERT_NE(pBar, nullptr);
    CControlUI* pButton = pBar->GetWindowUI().FindControl("btncompare");
    ASSERT_NE(pButton, nullptr);
    const RECT rcButton = pButton->GetRect();
    const POINT ptButton{(rcButton.left + rcButton.right) / 2,
                         (rcButton.top + rcButton.bottom) / 2};
    // The mouse goes to the command bar's window at the control's middle, and the click travels
    // through the message queue before the picker opens.
    pelvar::SimulateMouse(pCmd->GetSafeHwnd(), WM_LBUTTONDOWN, ptButton);
    pelvar::SimulateMouse(pCmd->GetSafeHwnd(), WM_LBUTTONUP, ptButton);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pPicker->IsWindowVisible() == TRUE; }));
    CRect rcCmd, rcPicker;
    pCmd->GetWindowRect(&rcCmd);
    pPicker->GetWindowRect(&rcPicker);
    // The picker hangs 46 pixels in from the bar's left edge and 2 below it. Its anchor is a 50
    // wide strip of the bar, from 60 to 110, in screen coordinates as the cursor is.
    EXPECT_EQ(rcPicker.TopLeft(), CPoint(rcCmd.left + 46, rcCmd.bottom + 2));
    EXPECT_EQ(pPicker->GetAnchorRect(),
              CRect(rcCmd.left + 60, rcCmd.top + 2, rcCmd.left + 110, rcCmd.bottom));
    EXPECT_EQ(pPicker->m_dwPrimaryGoodsID, left);
    EXPECT_EQ(pPicker->m_dwSecondGoodsID, right);
    // The related stocks are those of the right stock, both stocks left out.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !pPicker->GetProposals().empty(); }));
    for (DWORD id : Ids(*pPicker))
    {
        EXPECT_NE(id, left);
        EXPECT_NE(id, right);
        EXPECT_EQ(m_market.Find(id)->industry, m_market.Find(right)->industry);
    }

    // A proposal picked becomes the right stock.
    const DWORD picked = pPicker->GetProposals()[0].dwGoodsID;
    const CRect rcCell = pPicker->GetCellRect(0);
    pPicker->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcCell.left + 2, rcCell.top + 2));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pPage->GetRightGoodsID() == picked; }));
    EXPECT_FALSE(pPicker->IsWindowVisible());

    // 3062 opens the chart comparison, 3027 a chart.
    m_main.gotos.clear();
    pPage->SendMessage(WM_F10COMPARE_OPEN_COMPARE, 0, 0);
    pPage->SendMessage(WM_F10_OPEN_CHART, left, 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 2u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_compare"));
    EXPECT_EQ(m_main.gotos[0].params.at("left_goodsid"), IdText(left));
    // The chart comparison gets the page's present pair, so the right id is the stock just picked
    // and not the one the page was opened with.
    EXPECT_EQ(m_main.gotos[0].params.at("right_goodsid"), IdText(picked));
    EXPECT_EQ(m_main.gotos[1].page, CString("page_chart"));
    EXPECT_EQ(m_main.gotos[1].params.at("goodsid"), IdText(left));
}

// ---------------------------------------------------------------------------------------------
// The picker under a page's compare button

using PickerButtonTest = CompareFixture;

// Opens the picker by the page's button in each of three skin templates and saves a picture of
// each, then checks how the page takes its own stock and another one.
TEST_F(PickerButtonTest, TheCompareButtonOpensThePickerInEachTemplate)
{
    // Four shares in the industry leave at least three to propose once the stock itself is
    // dropped, which the wait in the loop relies on.
    const DWORD id = ShareOfIndustryWith(4);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Connect());
    m_context.SetCurGoodsID(id);
    CPageF10Compare* pPage = OpenPage<CPageF10Compare>(
        "page_f10compare", {{"left_goodsid", IdText(id)}, {"right_goodsid", "0"}});
    ASSERT_NE(pPage, nullptr);
    CCompareWnd* pPicker = pPage->GetPicker();
    ASSERT_NE(pPicker, nullptr);
    auto* pBar = dynamic_cast<CBlockWidgets*>(pPage->GetBlockByName("compare_rightcmd"));
    ASSERT_NE(pBar, nullptr);
    CControlUI* pButton = pBar->GetWindowUI().FindControl("btncompare");
    ASSERT_NE(pButton, nullptr);
    CRect rcButton(pButton->GetRect());
    const POINT ptButton{rcButton.CenterPoint().x, rcButton.CenterPoint().y};

    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        // The global colours and fonts change first; OnChangeSkin then lets the open page take
        // them up.
        SelectTemplate(pszTemplate);
        pPage->OnChangeSkin();
        pelvar::SimulateMouse(pBar->GetSafeHwnd(), WM_LBUTTONDOWN, ptButton);
        pelvar::SimulateMouse(pBar->GetSafeHwnd(), WM_LBUTTONUP, ptButton);
        ASSERT_TRUE(wqc::PumpUntil(
            [&] { return pPicker->IsWindowVisible() && pPicker->GetProposals().size() >= 3; }));
        CRect rcPicker, rcBar;
        pBar->GetWindowRect(&rcBar);
        pPicker->GetWindowRect(&rcPicker);
        EXPECT_EQ(rcPicker.TopLeft(), CPoint(rcBar.left + 46, rcBar.bottom + 2));
        EXPECT_EQ(pPicker->m_dwPrimaryGoodsID, id);
        EXPECT_EQ(pPicker->m_dwSecondGoodsID, 0u);
        // The corners are keyed out, the middle is the picture.
        EXPECT_EQ(pelvar::GetComposedWindowPixel(pPicker->GetSafeHwnd(), 0, 0) >> 24, 0u);
        EXPECT_NE(pelvar::GetComposedWindowPixel(pPicker->GetSafeHwnd(), 30, 80) >> 24, 0u);
        const CRect rcCell = pPicker->GetCellRect(1);
        // Puts the hover on the second cell, so that the saved picture shows that state too.
        pPicker->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcCell.left + 2, rcCell.top + 2));
        ::UpdateWindow(pPicker->GetSafeHwnd());
        EXPECT_TRUE(pelvar::SaveWindowPng(
            pPicker->GetSafeHwnd(),
            testsupport::ScreenshotPath(
                (std::string("compare_picker_") + pszTemplate + ".png").c_str())));
        // Hidden before the next template; otherwise the wait for a visible picker would be met
        // before the next click had any effect.
        pPicker->SendMessage(WM_COMPARE_HIDE, 0, 0);
    }

    // The page's own stock is refused with the notice; another becomes the right stock.
    pPage->SendMessage(WM_COMPARE_PICKED, id, 0);
    EXPECT_EQ(CMessageBox::GetInstance()->GetText(), CString("与现有股票相同"));
    EXPECT_EQ(pPage->GetRightGoodsID(), 0u);
    // The proposals outlive the hiding, so one can still be read here and sent as a pick without
    // opening the picker again.
    const DWORD other = pPicker->GetProposals()[0].dwGoodsID;
    pPage->SendMessage(WM_COMPARE_PICKED, other, 0);
    EXPECT_EQ(pPage->GetRightGoodsID(), other);
}

} // namespace comparetest
