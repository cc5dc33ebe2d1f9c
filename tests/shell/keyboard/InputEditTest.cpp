// The keyboard wizard's code box and its list: typing, the cue, the byte cap and Chinese
// characters, keys and clicks that pick, where picks go and who frees them, and the list on
// screen over the synthetic market's goods.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputEdit.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XPageController.h"
#include "testkit/Market.h"
#include "tools/skingen/SkinPainter.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A window that takes picks (freeing each record, as every receiver does) and notes Esc and
// focus notices.
class PickReceiver : public CWnd
{
public:
    std::vector<InputResult_t> picks;
    int escapes = 0;
    int killFocus = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PELVAR_KEYBOARDPICK)
        {
            auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
            if (pPick != nullptr)
                picks.push_back(*pPick);
            delete pPick;
            return 0;
        }
        if (message == WM_PELVAR_INPUTESCAPE)
            ++escapes;
        if (message == WM_KILLFOCUS && wParam == 0)
            ++killFocus;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void AddWizardGoods(DWORD dwGoodsID, const char* pszName, const char* pszInitials)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, TRUE);
    std::fill(std::begin(pGoods->m_szName), std::end(pGoods->m_szName), '\0');
    std::copy_n(pszName, std::min<size_t>(std::strlen(pszName), sizeof(pGoods->m_szName)),
                pGoods->m_szName);
    pGoods->m_arrInitials.RemoveAll();
    pGoods->m_arrInitials.Add(pszInitials);
}

class InputEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        DestroyGoodsTable();
        AddWizardGoods(600000, "浦发银行", "PFYH");
        AddWizardGoods(600036, "招商银行", "ZSYH");
        AddWizardGoods(601398, "工商银行", "GSYH");
        AddWizardGoods(1000006, "深振业Ａ", "SZYA");
        ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 100,
                                    100, 400, 260, nullptr, nullptr));
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 10, 10,
                                     nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_box.SetMargins(6, 4, 6, 4);
        m_box.SetRect(CRect(20, 20, 180, 44));
    }
    void TearDown() override
    {
        m_app.m_pMainWnd = nullptr;
        if (m_pBox != nullptr && ::IsWindow(m_pBox->m_edit.GetSafeHwnd()))
            m_pBox->m_edit.DestroyWindow();
        m_main.DestroyWindow();
        m_owner.DestroyWindow();
        DestroyGoodsTable();
    }
    // The box inside the main window, its picks going to the owner window or (null) the main
    // window.
    void CreateBox(CKeyBoardData* pData, CWnd* pNotify)
    {
        ASSERT_TRUE(m_box.Create(&m_main, pData, pNotify));
        m_pBox = &m_box;
    }
    CInputEdit& Edit() { return m_box.m_edit; }
    CInputResultListDlg* List() { return m_box.m_edit.GetResultList(); }
    CString Text()
    {
        CString str;
        Edit().GetWindowText(str);
        return str;
    }
    void Type(const char* psz)
    {
        for (const char* p = psz; *p; ++p)
            Edit().InputChar(static_cast<BYTE>(*p));
    }
    void SendChar(UINT nChar) { Edit().SendMessage(WM_CHAR, nChar, 1); }
    static bool Settle(const std::function<bool()>& done) { return pelvar::PumpUntil(done, 3000); }

    CWinApp m_app;
    PickReceiver m_main;
    PickReceiver m_owner;
    CKeyBoardData m_data;
    CInputEditBox m_box;
    CInputEditBox* m_pBox = nullptr;
};

TEST_F(InputEditTest, TheFirstCharacterReplacesTheCueAndTheListOpensUnderTheBox)
{
    CreateBox(&m_data, &m_owner);
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_EQ(Text(), "股票代码/拼音");
    EXPECT_EQ(Edit().GetDlgCtrlID(), 101);
    CRect rcEdit;
    Edit().GetWindowRect(&rcEdit);
    m_main.ScreenToClient(&rcEdit);
    EXPECT_EQ(rcEdit, CRect(26, 24, 174, 40));
    ASSERT_NE(List(), nullptr);
    EXPECT_FALSE(List()->IsWindowVisible());
    EXPECT_FALSE(g_InputBoxActive);

    Type("6");
    EXPECT_EQ(Text(), "6");
    EXPECT_FALSE(Edit().IsCueShown());
    EXPECT_TRUE(g_InputBoxActive);
    EXPECT_EQ(g_hActiveInputEdit, Edit().GetSafeHwnd());
    ASSERT_TRUE(List()->IsWindowVisible());
    Edit().GetWindowRect(&rcEdit);
    CRect rcList;
    List()->GetWindowRect(&rcList);
    EXPECT_EQ(rcList.left, rcEdit.left - 5);
    EXPECT_EQ(rcList.top, rcEdit.bottom + 2);
    EXPECT_EQ(rcList.Width(), rcEdit.Width() + 30);
    EXPECT_EQ(rcList.Height(), 184);
    EXPECT_EQ(List()->m_Grid.m_nRowCount, List()->GetResultCount());
    EXPECT_EQ(List()->m_Grid.GetCurSel(), 0);

    // "0" narrows what "6" found: "61" goes, the order stays.
    Type("0");
    EXPECT_EQ(Text(), "60");
    for (int i = 0; i < List()->GetResultCount(); ++i)
        EXPECT_GE(List()->GetResultAt(i)->strShow.Find("60"), 0) << i;
    EXPECT_EQ(List()->GetResultAt(0)->strCode, "60");

    // Backspace to "6" runs in full; Backspace on an empty text goes back to the cue.
    Edit().DeleteChar();
    EXPECT_EQ(Text(), "6");
    CKeyBoardData fresh;
    fresh.Match("6");
    EXPECT_EQ(List()->GetResultCount(), static_cast<int>(fresh.m_arrResult.GetSize()));
    Edit().DeleteChar();
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(List()->IsWindowVisible());
    Edit().DeleteChar();
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_FALSE(g_InputBoxActive);
    EXPECT_EQ(::GetFocus(), m_main.GetSafeHwnd());
}

TEST_F(InputEditTest, TextSetByItsOwnerKeepsOrEndsTheCue)
{
    CreateBox(&m_data, &m_owner);
    const CString strCue = Text();
    ASSERT_TRUE(Edit().IsCueShown());
    // One step after another, from the cue shown.
    struct Step
    {
        const char* pszSet;
        const char* pszText; // null: the cue text
        bool bCue;
    };
    const Step steps[] = {
        {"", nullptr, true},              // an empty text leaves the cue
        {"股票代码/拼音", nullptr, true}, // the cue's own text keeps it
        {"600000 甲乙科技", "600000 甲乙科技", false},
        {"股票代码/拼音", nullptr, false}, // once ended, the cue's text is a text like any
        {"", "", false},                   // an empty text without the cue empties the box
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszSet);
        Edit().SetInputText(step.pszSet);
        EXPECT_EQ(Text(), step.pszText ? CString(step.pszText) : strCue);
        EXPECT_EQ(Edit().IsCueShown(), step.bCue ? TRUE : FALSE);
        // A shown text is not typing: the list stays hidden and keys stay where they go.
        EXPECT_FALSE(Edit().IsResultListVisible());
        EXPECT_NE(g_hActiveInputEdit, Edit().GetSafeHwnd());
    }
}

TEST_F(InputEditTest, OnlyLettersDigitsSlashAndChineseAreTypedUpToTwelveBytes)
{
    CreateBox(&m_data, &m_owner);
    for (const char* psz : {"&", "(", "-", " ", "."})
    {
        Edit().InputChar(static_cast<BYTE>(*psz));
        SendChar(static_cast<BYTE>(*psz));
        EXPECT_TRUE(Edit().IsCueShown()) << psz;
    }
    Type("a");
    SendChar('b');
    SendChar('/');
    SendChar('&');
    EXPECT_EQ(Text(), "AB/");
    Edit().InputChar(0x1236); // not a byte
    EXPECT_EQ(Text(), "AB/");

    // A lead byte shows nothing until its trail byte.
    Edit().InputChar(0xD6);
    EXPECT_EQ(Text(), "AB/");
    EXPECT_EQ(Edit().GetPendingLeadByte(), 0xD6);
    SendChar(0xD0);
    EXPECT_EQ(Text(), "AB/中");
    EXPECT_EQ(Edit().GetPendingLeadByte(), 0);
    // A trail byte that looks like a letter stays a trail byte, not upper-cased.
    Type("\x81"
         "a");
    EXPECT_EQ(Text(), "AB/中\x81"
                      "a");
    // Backspace takes the whole character.
    Edit().DeleteChar();
    EXPECT_EQ(Text(), "AB/中");

    Type("1234567");
    EXPECT_EQ(Text().GetLength(), 12);
    Type("8");
    SendChar('9');
    EXPECT_EQ(Text(), "AB/中1234567");

    // At eleven bytes a Chinese character does not fit whole.
    Edit().DeleteChar();
    ASSERT_EQ(Text().GetLength(), 11);
    Type("中");
    EXPECT_EQ(Text(), "AB/中123456");
    EXPECT_EQ(Edit().GetPendingLeadByte(), 0);
    Type("7");
    EXPECT_EQ(Text(), "AB/中1234567");

    // Six Chinese characters fill the box.
    Edit().ResetInput();
    Type("中国平安银行");
    EXPECT_EQ(Text(), "中国平安银行");
    Type("A");
    EXPECT_EQ(Text(), "中国平安银行");
}

TEST_F(InputEditTest, EscPostsTwiceAndArrowsMoveTheHighlightWithoutPicking)
{
    CreateBox(&m_data, &m_owner);
    Type("6");
    ASSERT_GE(List()->GetResultCount(), 3);
    Edit().SetFocus();
    pelvar::SimulateKey(VK_DOWN, true);
    pelvar::SimulateKey(VK_DOWN, false);
    pelvar::SimulateKey(VK_DOWN, true);
    pelvar::SimulateKey(VK_DOWN, false);
    pelvar::SimulateKey(VK_UP, true);
    pelvar::SimulateKey(VK_UP, false);
    ASSERT_TRUE(Settle([&] { return List()->m_Grid.GetCurSel() == 1; }));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_owner.picks.empty());
    EXPECT_TRUE(m_main.picks.empty());
    EXPECT_TRUE(List()->IsWindowVisible());

    // Enter picks the highlighted row; the box shows its cue and the main window the focus.
    const InputResult_t expected = *List()->GetResultAt(1);
    pelvar::SimulateKey(VK_RETURN, true, "\r");
    pelvar::SimulateKey(VK_RETURN, false);
    ASSERT_TRUE(Settle([&] { return !m_owner.picks.empty(); }));
    EXPECT_EQ(m_owner.picks[0].strShow, expected.strShow);
    EXPECT_EQ(m_owner.picks[0].strCode, expected.strCode);
    EXPECT_EQ(List()->m_CurResult.strShow, expected.strShow);
    EXPECT_TRUE(m_main.picks.empty());
    ASSERT_TRUE(Settle([&] { return ::GetFocus() == m_main.GetSafeHwnd(); }));
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_FALSE(List()->IsWindowVisible());
    EXPECT_FALSE(g_InputBoxActive);

    // Esc: 2071 to the parent on key down and on key up, both consumed; the box resets.
    Type("60");
    auto translate = [&](UINT nMsg)
    {
        MSG msg{};
        msg.hwnd = Edit().GetSafeHwnd();
        msg.message = nMsg;
        msg.wParam = VK_ESCAPE;
        return Edit().PreTranslateMessage(&msg);
    };
    EXPECT_TRUE(translate(WM_KEYDOWN));
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_FALSE(List()->IsWindowVisible());
    EXPECT_EQ(::GetFocus(), m_main.GetSafeHwnd());
    EXPECT_TRUE(translate(WM_KEYUP));
    ASSERT_TRUE(Settle([&] { return m_main.escapes == 2; }));

    // Pressed for real: the key down resets the box and moves the focus to the main window,
    // which then takes the key up.
    Type("60");
    Edit().SetFocus();
    pelvar::SimulateKey(VK_ESCAPE, true);
    pelvar::SimulateKey(VK_ESCAPE, false);
    ASSERT_TRUE(Settle([&] { return m_main.escapes == 3; }));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_main.escapes, 3);
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_EQ(::GetFocus(), m_main.GetSafeHwnd());
    EXPECT_EQ(m_owner.escapes, 0);
}

TEST_F(InputEditTest, AClickOnARowPicksItAtOnceForTheMainWindowWithoutOwner)
{
    CreateBox(&m_data, nullptr);
    Type("6");
    ASSERT_GE(List()->GetResultCount(), 3);
    const InputResult_t expected = *List()->GetResultAt(2);
    const RECT rcRow = List()->m_Grid.GetRowRect(2);
    pelvar::SimulateMouse(List()->GetSafeHwnd(), WM_LBUTTONDOWN,
                          POINT{rcRow.left + 10, (rcRow.top + rcRow.bottom) / 2});
    pelvar::SimulateMouse(List()->GetSafeHwnd(), WM_LBUTTONUP,
                          POINT{rcRow.left + 10, (rcRow.top + rcRow.bottom) / 2});
    ASSERT_TRUE(Settle([&] { return !m_main.picks.empty(); }));
    EXPECT_EQ(m_main.picks[0].strShow, expected.strShow);
    EXPECT_EQ(m_main.picks[0].dwGoodsID, expected.dwGoodsID);
    EXPECT_TRUE(m_owner.picks.empty());
    ASSERT_TRUE(Settle([&] { return Edit().IsCueShown() && !List()->IsWindowVisible(); }));
    ASSERT_TRUE(Settle([&] { return ::GetFocus() == m_main.GetSafeHwnd(); }));
    EXPECT_EQ(List()->m_Grid.GetCurSel(), -1);
}

TEST_F(InputEditTest, NoDataNoRowsAndPicksThatCannotBeDelivered)
{
    CreateBox(nullptr, &m_owner);
    Type("6");
    EXPECT_TRUE(List()->IsWindowVisible());
    EXPECT_EQ(List()->m_Grid.m_nRowCount, 0);
    List()->PickCurrent();
    List()->PickItem(0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_owner.picks.empty());

    // With data: a row past the results does nothing and leaves a new record.
    List()->m_pKeyBoardData = &m_data;
    Edit().ResetInput();
    Type("60");
    const int nCount = List()->GetResultCount();
    ASSERT_GT(nCount, 0);
    List()->PickItem(0);
    ASSERT_TRUE(Settle([&] { return m_owner.picks.size() == 1; }));
    List()->PickItem(nCount);
    List()->PickItem(-1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.picks.size(), 1u);
    EXPECT_TRUE(List()->m_CurResult.strShow.IsEmpty());

    // Neither an owner nor a main window: the record is freed at once (the leak check sees it).
    m_owner.DestroyWindow();
    m_app.m_pMainWnd = nullptr;
    List()->PickItem(0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.picks.empty());
}

// Text that matches nothing shows "无匹配" in the list's first row instead of an empty list.
TEST_F(InputEditTest, TextWithoutAMatchSaysSo)
{
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    LoadSkinColors();
    LoadSkinFonts();
    CreateBox(&m_data, &m_owner);
    // Black text pixels in the list's first row, as the screen shows it.
    auto inkInFirstRow = [&]
    {
        List()->Invalidate();
        List()->UpdateWindow();
        const std::string path = testsupport::ScreenshotPath("wizard-list-nomatch.png");
        EXPECT_TRUE(pelvar::SaveWindowPng(List()->GetSafeHwnd(), path));
        CImage shot;
        EXPECT_TRUE(SUCCEEDED(shot.Load(path.c_str())));
        int n = 0;
        for (int y = 2; y < CInputResultListDlg::kRowHeight && y < shot.GetHeight(); ++y)
            for (int x = 2; x < shot.GetWidth() - 2; ++x)
                n += shot.GetPixel(x, y) == RGB(0, 0, 0);
        return n;
    };
    Type("999999");
    ASSERT_TRUE(List()->IsWindowVisible());
    ASSERT_EQ(List()->GetResultCount(), 0);
    EXPECT_GT(inkInFirstRow(), 10);
    // Enter ends the typing as ever: nothing is picked.
    SendChar(VK_RETURN);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_owner.picks.empty());
    EXPECT_FALSE(List()->IsWindowVisible());

    m_box.m_edit.DestroyWindow();
    m_pBox = nullptr;
    skin.Restore();
    LoadSkinColors();
    LoadSkinFonts();
}

TEST_F(InputEditTest, ColoursBrushAndTheListFollowingTheBox)
{
    CreateBox(&m_data, &m_owner);
    Edit().UpdateWindow();
    EXPECT_EQ(pelvar::GetWindowPixel(Edit().GetSafeHwnd(), 1, 1), RGB(219, 220, 220));
    CImage back;
    ASSERT_TRUE(back.Create(9, 9, 32));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            back.SetPixel(x, y, x == 4 && y == 4 ? RGB(10, 120, 200) : RGB(0, 0, 0));
    m_box.m_pBackImage = &back;
    m_box.UpdateBackBrush();
    Edit().UpdateWindow();
    EXPECT_EQ(pelvar::GetWindowPixel(Edit().GetSafeHwnd(), 1, 1), RGB(10, 120, 200));

    // A moved box takes its list along, to the edit's left and bottom.
    m_box.SetRect(CRect(40, 60, 200, 84));
    CRect rcEdit;
    Edit().GetWindowRect(&rcEdit);
    CRect rcList;
    List()->GetWindowRect(&rcList);
    EXPECT_EQ(rcList.TopLeft(), CPoint(rcEdit.left, rcEdit.bottom));
    m_box.m_pBackImage = nullptr;
}

// Typed codes must be readable on the box's ground: the skins give the boxes a dark ground,
// the box without a skin image keeps its light one.
TEST_F(InputEditTest, TypedTextStandsOutFromTheGround)
{
    CreateBox(&m_data, &m_owner);
    struct Ground
    {
        const char* pszName;
        COLORREF clr; // the back image's centre pixel; CLR_INVALID: no image
    };
    for (const Ground& ground :
         {Ground{"default", CLR_INVALID}, Ground{"navy", RGB(16, 28, 52)},
          Ground{"slate", RGB(70, 80, 96)}, Ground{"pale", RGB(236, 240, 246)}})
    {
        SCOPED_TRACE(ground.pszName);
        CImage back;
        if (ground.clr != CLR_INVALID)
        {
            ASSERT_TRUE(back.Create(9, 9, 32));
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    back.SetPixel(x, y, ground.clr);
            m_box.m_pBackImage = &back;
            m_box.UpdateBackBrush();
        }
        Edit().SetInputText("600000");
        ASSERT_FALSE(Edit().IsCueShown());
        Edit().Invalidate();
        Edit().UpdateWindow();
        CRect rc;
        Edit().GetClientRect(&rc);
        const COLORREF clrGround = pelvar::GetWindowPixel(Edit().GetSafeHwnd(), rc.right - 2, 1);
        const auto rgb = [](COLORREF c) {
            return skingen::Rgb{GetRValue(c), GetGValue(c), GetBValue(c), 255};
        };
        // The text's strongest pixel against the ground (its edges are blended into it).
        double dBest = 1.0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                dBest = std::max(dBest, skingen::ContrastRatio(
                                            rgb(pelvar::GetWindowPixel(Edit().GetSafeHwnd(), x, y)),
                                            rgb(clrGround)));
        EXPECT_GE(dBest, 7.0);
        m_box.m_pBackImage = nullptr;
    }
}

TEST_F(InputEditTest, FocusAndMouseRules)
{
    CreateBox(&m_data, &m_owner);
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 200, 100, 50,
                               50, m_main.GetSafeHwnd(), nullptr));

    // The focus going elsewhere resets the box, hides the list and tells the parent.
    Type("60");
    ASSERT_TRUE(List()->IsWindowVisible());
    other.SetFocus();
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_FALSE(List()->IsWindowVisible());
    EXPECT_FALSE(g_InputBoxActive);
    ASSERT_TRUE(Settle([&] { return m_main.killFocus > 0; }));

    // A right click never opens a menu and ends the cue; so does gaining the focus.
    Edit().SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(Edit().IsCueShown());
    EXPECT_EQ(Text(), "");
    Edit().ResetInput();
    Edit().SetFocus();
    EXPECT_FALSE(Edit().IsCueShown());
    EXPECT_EQ(g_hActiveInputEdit, Edit().GetSafeHwnd());

    // A read-only box keeps its cue and takes no characters, clicks or keys.
    Edit().ResetInput();
    Edit().SetReadOnly(TRUE);
    SendChar('6');
    Edit().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Edit().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Edit().SendMessage(WM_KEYDOWN, 'A', 1);
    Edit().SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(Edit().IsCueShown());
    EXPECT_EQ(Text(), "股票代码/拼音");
    other.DestroyWindow();
}

// The road of a pick through the program's main window: 2069 types into its own box, 2070 goes
// to the page controller by kind, and every record is freed.
class RecordingWizardPage : public CPage
{
public:
    int OnInputHotKey(const CString& strCode) override
    {
        codes.push_back(strCode);
        return 1;
    }
    int OnInputIndicator(const CString& strCode) override
    {
        indicators.push_back(strCode);
        return 1;
    }
    int SetGoods(DWORD dwGoodsID) override
    {
        goods.push_back(dwGoodsID);
        return 1;
    }
    std::vector<CString> codes;
    std::vector<CString> indicators;
    std::vector<DWORD> goods;
};

CPage* NewRecordingWizardPage()
{
    return new RecordingWizardPage;
}

TEST(MainFrameInputBoxTest, CharactersReachTheRegisteredBoxAndPicksTheController)
{
    pelvar::EnsureGuiApplication();
    testsupport::TempDir dir;
    pelvar::SetAppPathOverride(dir.str().c_str());
    DestroyGoodsTable();
    AddWizardGoods(600000, "浦发银行", "PFYH");
    testsupport::WriteFileBytes(dir.path() / "Config" / "page_zxg.xml",
                                "<page><item name=\"body\" class=\"blocknone\"/></page>");
    GetPageRegistry().pageCreators["page_zxg"] = &NewRecordingWizardPage;
    CWinApp app;
    auto* pFrame = new CMainFrame;
    app.m_pMainWnd = pFrame;
    ASSERT_TRUE(pFrame->LoadFrame(128, 13598720));
    pFrame->ShowWindow(SW_SHOWNORMAL);
    pFrame->SendMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_zxg"), 0);
    auto* pPage = dynamic_cast<RecordingWizardPage*>(pFrame->GetPageController()->GetCurrentPage());
    ASSERT_NE(pPage, nullptr);

    CKeyBoardData data;
    auto box = std::make_unique<CInputEditBox>();
    box->SetRect(CRect(200, 10, 360, 34));
    ASSERT_TRUE(box->Create(pFrame, &data, nullptr));
    pFrame->RegisterInputBox(&box->m_edit);
    for (UINT nChar : {UINT('6'), UINT('&'), UINT('0'), UINT(8), UINT('0'), UINT('0')})
        pFrame->PostMessage(WM_PELVAR_INPUTCHAR, nChar, 0);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&]
        {
            CString str;
            box->m_edit.GetWindowText(str);
            return str == "600";
        }));

    // Enter picks the first row (the goods) for the main window, which hands it on.
    CInputResultListDlg* pList = box->m_edit.GetResultList();
    ASSERT_EQ(pList->GetResultAt(0)->dwGoodsID, 600000u);
    box->m_edit.SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !pPage->goods.empty(); }));
    EXPECT_EQ(pPage->goods[0], 600000u);
    EXPECT_TRUE(box->m_edit.IsCueShown());

    // A command and an indicator by their kind; a null record and an unknown kind do nothing.
    auto post = [&](int nType, const char* pszCode)
    {
        auto* pPick = new InputResult_t;
        pPick->nType = nType;
        pPick->strCode = pszCode;
        ASSERT_TRUE(
            pFrame->PostMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0));
    };
    post(1, "60");
    post(2, "MACD");
    post(7, "zz");
    pFrame->PostMessage(WM_PELVAR_KEYBOARDPICK, 0, 0);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !pPage->indicators.empty(); }));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pPage->codes, (std::vector<CString>{"60"}));
    EXPECT_EQ(pPage->indicators, (std::vector<CString>{"MACD"}));

    // Without a registered box 2069 does nothing.
    pFrame->RegisterInputBox(nullptr);
    pFrame->SendMessage(WM_PELVAR_INPUTCHAR, '9', 0);
    EXPECT_TRUE(box->m_edit.IsCueShown());

    app.m_pMainWnd = nullptr; // no quit left for the next test
    pFrame->DestroyWindow();  // deletes the frame
    box.reset();
    GetPageRegistry().pageCreators.clear();
    DestroyGoodsTable();
    pelvar::SetAppPathOverride("");
}

// The synthetic market's goods in the table, with their pinyin initials.
void LoadMarketGoods()
{
    DestroyGoodsTable();
    const testkit::Market market(7, 20251110);
    for (const testkit::MarketGoods& g : market.Goods())
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
        std::fill(std::begin(pGoods->m_szName), std::end(pGoods->m_szName), '\0');
        std::copy_n(g.name.begin(), std::min(g.name.size(), sizeof(pGoods->m_szName)),
                    pGoods->m_szName);
        pGoods->BuildInitials();
    }
}

TEST_F(InputEditTest, TheListOverTheSyntheticMarketOnScreen)
{
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    CResourceManager* pSkin = CResourceManager::getInstance();
    LoadSkinColors();
    LoadSkinFonts();
    LoadMarketGoods();

    CreateBox(&m_data, &m_owner);
    Type("6");
    Type("0");
    ASSERT_TRUE(List()->IsWindowVisible());
    // The commands first, then the goods whose code begins "60", each in the list's order.
    ASSERT_GE(List()->GetResultCount(), 10);
    EXPECT_EQ(List()->GetResultAt(0)->strShow, "60      Ａ股涨幅排名");
    for (int i = 1; i < List()->GetResultCount(); ++i)
    {
        const InputResult_t* pPrev = List()->GetResultAt(i - 1);
        const InputResult_t* pRow = List()->GetResultAt(i);
        EXPECT_LT(InputResult_t::CompareInputResults(*pPrev, *pRow), 0) << i;
        EXPECT_GE(pRow->strShow.Find("60"), 0);
    }
    List()->UpdateWindow();
    const std::string path = testsupport::ScreenshotPath("wizard-list-60.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(List()->GetSafeHwnd(), path));
    CImage shot;
    ASSERT_TRUE(SUCCEEDED(shot.Load(path.c_str())));
    CRect rcClient;
    List()->GetClientRect(&rcClient);
    // The selected first row in blue, the border in the skin's grid border colour, the rows
    // below on the grid line colour.
    const RECT rcRow0 = List()->m_Grid.GetRowRect(0);
    CPoint ptOrigin(0, 0);
    List()->ClientToScreen(&ptOrigin);
    CRect rcWindow;
    List()->GetWindowRect(&rcWindow);
    const int dx = ptOrigin.x - rcWindow.left;
    const int dy = ptOrigin.y - rcWindow.top;
    EXPECT_EQ(shot.GetPixel(dx + rcRow0.right - 3, dy + rcRow0.top + 1), RGB(32, 64, 196));
    const COLORREF clrBorder = pSkin->GetAppColor("testspeed_gridborder");
    const COLORREF clrLine = pSkin->GetAppColor("testspeed_gridline");
    ASSERT_NE(clrBorder, SKIN_COLOR_UNSET);
    ASSERT_NE(clrLine, SKIN_COLOR_UNSET);
    EXPECT_EQ(shot.GetPixel(dx, dy + 60), clrBorder);
    const RECT rcRow3 = List()->m_Grid.GetRowRect(3);
    EXPECT_EQ(shot.GetPixel(dx + rcRow3.right - 3, dy + rcRow3.top + 1), clrLine);

    // The wheel over the box scrolls the list while it shows.
    MSG wheel{};
    wheel.hwnd = Edit().GetSafeHwnd();
    wheel.message = WM_MOUSEWHEEL;
    wheel.wParam = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));
    EXPECT_TRUE(Edit().PreTranslateMessage(&wheel));
    const int nFirst = std::min(4, List()->GetResultCount() - List()->m_Grid.GetRowsPerPage());
    ASSERT_GT(nFirst, 0);
    EXPECT_TRUE(Settle([&] { return List()->m_Grid.GetFirstRow() == nFirst; }));

    m_box.m_edit.DestroyWindow();
    m_pBox = nullptr;

    // The rows are written in black on the grid line colour: readable in every template.
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        ASSERT_TRUE(pSkin->ChangeTemplate(pszTemplate));
        const COLORREF clr = pSkin->GetAppColor("testspeed_gridline");
        EXPECT_GE(skingen::ContrastRatio(
                      skingen::Rgb{0, 0, 0, 255},
                      skingen::Rgb{GetRValue(clr), GetGValue(clr), GetBValue(clr), 255}),
                  7.0)
            << pszTemplate;
    }
    skin.Restore();
    LoadSkinColors();
    LoadSkinFonts();
}

} // namespace
