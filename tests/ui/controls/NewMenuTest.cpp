// Skinned pop-up menus: rebuilding into owner-drawn items, accelerator texts, the item colours,
// and a real showing: the hook takes the menu windows (frame stripped, rounded), the skin
// bitmaps fill the items, and the keyboard moves, opens, closes and chooses.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/ui/SkinImages.h"
#include "ui/controls/NewMenu.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

const COLORREF kItemNormal = RGB(20, 40, 90);
const COLORREF kItemSelected = RGB(200, 120, 0);
const int kItemWidth = 160;
const int kItemHeight = 22;

enum
{
    ID_SAVE = 100,
    ID_OPEN = 101,
    ID_NEW = 102,
    ID_SUB_A = 200,
    ID_SUB_B = 201,
};

// The owner: records the pop-up being opened and rebuilds it, as the program's windows do.
class CMenuOwner : public CWnd
{
public:
    std::vector<HMENU> inits;
    // The characters the menu loop asked about with WM_MENUCHAR (none of them is answered).
    std::string menuChars;

protected:
    LRESULT OnMenuChar(WPARAM wParam, LPARAM)
    {
        menuChars += static_cast<char>(LOWORD(wParam));
        return MAKELRESULT(0, MNC_IGNORE);
    }
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM)
    {
        Default();
        const auto hMenu = reinterpret_cast<HMENU>(wParam);
        inits.push_back(hMenu);
        CNewMenu::SetMenuOpening(hMenu);
        if (auto* pMenu = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(hMenu)))
            pMenu->Rebuild();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_MESSAGE(WM_MENUCHAR, OnMenuChar)
END_MESSAGE_MAP()

// 保存 Ctrl+S, a separator, 打开, 更多 > (甲, 乙), disabled 关闭.
HMENU MakePopup()
{
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenu(hPopup, MF_STRING, ID_SAVE, "保存\tCtrl+S");
    ::AppendMenu(hPopup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(hPopup, MF_STRING, ID_OPEN, "打开");
    HMENU hSub = ::CreatePopupMenu();
    ::AppendMenu(hSub, MF_STRING, ID_SUB_A, "甲");
    ::AppendMenu(hSub, MF_STRING, ID_SUB_B, "乙");
    ::AppendMenu(hPopup, MF_POPUP, reinterpret_cast<UINT_PTR>(hSub), "更多");
    ::AppendMenu(hPopup, MF_STRING | MF_GRAYED, ID_NEW, "关闭");
    return hPopup;
}

class NewMenuTest : public ::testing::Test
{
protected:
    NewMenuTest()
    {
        m_skin.AddImage("viewcaptionbar_menuup",
                        uitest::ImageBands{kItemWidth, kItemHeight, {kItemNormal}});
        m_skin.AddImage("viewcaptionbar_menuover",
                        uitest::ImageBands{kItemWidth, kItemHeight, {kItemSelected}});
        m_skin.Activate();
        EXPECT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 50, 50,
                                     400, 300, nullptr, nullptr));
    }
    ~NewMenuTest() override
    {
        if (::IsWindow(m_owner.m_hWnd))
            m_owner.DestroyWindow();
    }

    void Skin(COLORREF clrText = 0, COLORREF clrChecked = 0)
    {
        CResourceManager* pManager = CResourceManager::getInstance();
        CNewMenu::SetMenuSkin(pManager->GetAppImage("viewcaptionbar_menuup"),
                              pManager->GetAppImage("viewcaptionbar_menuover"), clrText,
                              clrChecked);
    }

    uitest::SkinImages m_skin;
    CMenuOwner m_owner;
};

TEST_F(NewMenuTest, RebuildMakesItemsOwnerDrawnAndReusesTheDataOfUnchangedItems)
{
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MakePopup()));
    ASSERT_EQ(menu.GetItemDataCount(), 5);
    ASSERT_EQ(menu.GetSubMenuCount(), 1);
    auto ownerDrawn = [](HMENU h, UINT nPos)
    {
        MENUITEMINFO mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE;
        return ::GetMenuItemInfo(h, nPos, TRUE, &mii) && (mii.fType & MFT_OWNERDRAW);
    };
    for (UINT i = 0; i < 5; ++i)
        EXPECT_TRUE(ownerDrawn(menu, i)) << i;
    EXPECT_EQ(menu.GetItemData(0)->m_szMenuText, "保存\tCtrl+S");
    EXPECT_EQ(menu.GetItemData(0)->m_nID, static_cast<UINT_PTR>(ID_SAVE));
    EXPECT_EQ(menu.GetItemData(1)->m_nID, 0u);
    EXPECT_EQ(menu.GetItemData(3)->m_szMenuText, "更多");
    EXPECT_TRUE(menu.GetItemData(3)->m_nFlags & MF_POPUP);
    EXPECT_EQ(menu.GetItemData(3)->m_nID, reinterpret_cast<UINT_PTR>(::GetSubMenu(menu, 3)));
    auto* pSub = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(::GetSubMenu(menu, 3)));
    ASSERT_NE(pSub, nullptr);
    EXPECT_EQ(pSub->GetParent(), menu.m_hMenu);
    EXPECT_EQ(pSub->GetItemDataCount(), 2);
    EXPECT_TRUE(ownerDrawn(*pSub, 0));

    // Change the menu between two showings: one item goes, one comes, one is checked.
    CNewMenuItemData* pSave = menu.GetItemData(0);
    CNewMenuItemData* pSeparator = menu.GetItemData(1);
    CNewMenuItemData* pMore = menu.GetItemData(3);
    CNewMenuItemData* pClose = menu.GetItemData(4);
    ASSERT_TRUE(menu.DeleteMenu(ID_OPEN, MF_BYCOMMAND));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, ID_OPEN + 10, "新建"));
    menu.CheckMenuItem(ID_SAVE, MF_CHECKED);
    ASSERT_TRUE(menu.Rebuild());
    ASSERT_EQ(menu.GetItemDataCount(), 5);
    EXPECT_EQ(menu.GetItemData(0), pSave);
    EXPECT_EQ(menu.GetItemData(1), pSeparator);
    EXPECT_EQ(menu.GetItemData(2), pMore);
    EXPECT_EQ(menu.GetItemData(3), pClose);
    EXPECT_EQ(menu.GetItemData(4)->m_szMenuText, "新建");
    EXPECT_EQ(pSave->m_szMenuText, "保存\tCtrl+S"); // the owner-drawn item has no text to take
    // The check made since the last showing stays (the reused data carries the new state).
    EXPECT_TRUE(menu.GetMenuState(ID_SAVE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(ID_OPEN + 10, MF_BYCOMMAND) & MF_OWNERDRAW);
    EXPECT_TRUE(menu.GetMenuState(ID_NEW, MF_BYCOMMAND) & MF_GRAYED);

    // Two separators share id 0: each finds its own data.
    ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR));
    ASSERT_TRUE(menu.Rebuild());
    EXPECT_EQ(menu.GetItemData(0), pSeparator);
    EXPECT_NE(menu.GetItemData(2), pSeparator);
    EXPECT_EQ(menu.GetItemData(2)->m_nID, 0u);

    EXPECT_FALSE(CNewMenu().LoadMenu(static_cast<HMENU>(nullptr)));
}

TEST_F(NewMenuTest, AcceleratorTextFollowsTheTable)
{
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'S', ID_SAVE},
        {FVIRTKEY | FALT | FCONTROL | FSHIFT, VK_F5, ID_OPEN},
        {FVIRTKEY, VK_DELETE, ID_OPEN},
        {0, 'q', ID_NEW},
    };
    HACCEL hAccel = ::CreateAcceleratorTable(entries, 4);
    ASSERT_NE(hAccel, nullptr);
    struct Case
    {
        const char* text;
        UINT_PTR id;
        UINT flags;
        HACCEL accel;
        const char* shown;
    };
    const Case cases[] = {
        {"保存", ID_SAVE, 0, hAccel, "保存\tCtrl+S"},
        {"打开", ID_OPEN, 0, hAccel, "打开\tAlt+Ctrl+Shift+F5, Num Del"},
        {"关闭", ID_NEW, 0, hAccel, "关闭\tq"},
        {"其他", 999, 0, hAccel, "其他"},
        {"保存\tF2", ID_SAVE, 0, hAccel, "保存\tF2"},   // a text with its own keys keeps them
        {"保存\tF2", ID_SAVE, 0, nullptr, "保存"},      // without a table: cut at the tab
        {"更多\tx", ID_SAVE, MF_POPUP, hAccel, "更多"}, // pop-ups ignore the table
        {"保存", ID_SAVE, 0, INVALID_ACCEL, "保存"},    // no main frame: as it is
    };
    for (const Case& c : cases)
    {
        CNewMenuItemData data;
        data.SetString(c.text);
        data.m_nID = c.id;
        data.m_nFlags = c.flags;
        EXPECT_EQ(data.GetString(c.accel), c.shown) << c.text;
    }
    ::DestroyAcceleratorTable(hAccel);
}

TEST_F(NewMenuTest, DrawsTheSkinBitmapAndTheTextColourOfTheItemState)
{
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MakePopup()));
    auto draw = [&](UINT state, COLORREF& clrAt0, std::vector<COLORREF>& textColours)
    {
        CImage image;
        image.Create(kItemWidth, kItemHeight, 24);
        HDC hDC = image.GetDC();
        DRAWITEMSTRUCT dis{ODT_MENU,
                           0,
                           ID_SAVE,
                           ODA_DRAWENTIRE,
                           state,
                           reinterpret_cast<HWND>(menu.m_hMenu),
                           hDC,
                           RECT{0, 0, kItemWidth, kItemHeight},
                           reinterpret_cast<ULONG_PTR>(menu.GetItemData(2))};
        menu.DrawItem(&dis);
        clrAt0 = ::GetPixel(hDC, 2, 2);
        textColours.clear();
        for (int x = 0; x < kItemWidth; ++x)
            for (int y = 0; y < kItemHeight; ++y)
                if (::GetPixel(hDC, x, y) != clrAt0)
                    textColours.push_back(::GetPixel(hDC, x, y));
        image.ReleaseDC();
    };
    auto count = [](const std::vector<COLORREF>& v, COLORREF c)
    { return std::count(v.begin(), v.end(), c); };

    struct Case
    {
        COLORREF clrText;
        COLORREF clrChecked;
        UINT state;
        COLORREF background;
        COLORREF text;
    };
    const Case cases[] = {
        {0, 0, 0, kItemNormal, RGB(255, 240, 225)},
        {0, 0, ODS_SELECTED, kItemSelected, RGB(255, 240, 225)},
        {0, 0, ODS_CHECKED, kItemNormal, RGB(206, 206, 0)},
        {0, 0, ODS_DISABLED | ODS_GRAYED, kItemNormal, RGB(104, 36, 36)},
        {RGB(1, 200, 3), RGB(4, 5, 250), 0, kItemNormal, RGB(1, 200, 3)},
        {RGB(1, 200, 3), RGB(4, 5, 250), ODS_CHECKED, kItemNormal, RGB(4, 5, 250)},
        {RGB(1, 200, 3), RGB(4, 5, 250), ODS_DISABLED, kItemNormal, RGB(104, 36, 36)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " colour " << c.clrText);
        Skin(c.clrText, c.clrChecked);
        COLORREF clrBack = 0;
        std::vector<COLORREF> text;
        draw(c.state, clrBack, text);
        EXPECT_EQ(clrBack, c.background);
        EXPECT_GT(count(text, c.text), 10);
    }

    // The item size is the bitmap's, less the frame and the check-mark column the menu adds.
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, ID_SAVE, 0, 0, 0};
    menu.MeasureItem(&mis);
    EXPECT_EQ(static_cast<int>(mis.itemWidth), kItemWidth - 2 * ::GetSystemMetrics(SM_CXBORDER) -
                                                   ::GetSystemMetrics(SM_CXMENUCHECK) - 3);
    EXPECT_EQ(static_cast<int>(mis.itemHeight), kItemHeight);

    // The skin images stay as they were: a second menu can take them again.
    CImage* pNormal = CResourceManager::getInstance()->GetAppImage("viewcaptionbar_menuup");
    ASSERT_NE(pNormal, nullptr);
    EXPECT_FALSE(pNormal->IsNull());
}

// Every menu window ("#32768") on screen, in z-order.
std::vector<HWND> MenuWindows()
{
    std::vector<HWND> v;
    for (HWND h = ::FindWindowEx(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowEx(nullptr, h, "#32768", nullptr))
        v.push_back(h);
    return v;
}

TEST_F(NewMenuTest, ShownMenuIsSkinnedRoundedAndWorksWithTheKeyboard)
{
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MakePopup()));
    Skin();
    const HMENU hSub = ::GetSubMenu(menu, 3);
    std::vector<std::string> seen;

    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR&)
        {
            if (r.kind != pelvar::ModalKind::Menu)
                return false;
            const HWND hMenuWnd = r.hwnd;
            char szClass[16] = {};
            ::GetClassName(hMenuWnd, szClass, sizeof(szClass));
            EXPECT_STREQ(szClass, "#32768");
            EXPECT_EQ(reinterpret_cast<HMENU>(::SendMessage(hMenuWnd, MN_GETHMENU, 0, 0)),
                      menu.m_hMenu);

            // The hook took the window: frame styles gone, height less the frame, rounded.
            CNewMenuHook::CMenuHookData* pData = CNewMenuHook::GetHookData(hMenuWnd);
            EXPECT_NE(pData, nullptr);
            EXPECT_TRUE(pData && pData->m_hMenu == menu.m_hMenu);
            EXPECT_EQ(::GetWindowLong(hMenuWnd, GWL_STYLE) & WS_BORDER, 0);
            EXPECT_EQ(::GetWindowLong(hMenuWnd, GWL_EXSTYLE) &
                          (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE),
                      0);
            EXPECT_EQ(CNewMenu::GetMenuOpening(), nullptr);
            CRect rc;
            ::GetWindowRect(hMenuWnd, &rc);
            EXPECT_EQ(rc.TopLeft(), CPoint(70, 80));
            EXPECT_EQ(rc.Width(), kItemWidth);
            EXPECT_EQ(rc.Height(), 5 * kItemHeight);
            HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
            EXPECT_NE(::GetWindowRgn(hMenuWnd, hRgn), ERROR);
            EXPECT_FALSE(::PtInRegion(hRgn, 0, 0)); // the corner is cut
            EXPECT_TRUE(::PtInRegion(hRgn, kItemWidth / 2, 1));
            ::DeleteObject(hRgn);

            // Items are the bitmaps; the separator is an empty item of the same height.
            EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, kItemWidth - 3, 3), kItemNormal);
            EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, kItemWidth / 2, kItemHeight + 10),
                      kItemNormal);

            // Down selects the first item, down again skips the separator.
            ::SendMessage(hMenuWnd, WM_KEYDOWN, VK_DOWN, 0);
            pelvar::ProcessPendingEvents();
            EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, kItemWidth - 3, 3), kItemSelected);
            pelvar::SaveWindowPng(hMenuWnd, testsupport::ScreenshotPath("new_menu.png"));
            ::SendMessage(hMenuWnd, WM_KEYDOWN, VK_DOWN, 0);
            ::SendMessage(hMenuWnd, WM_KEYDOWN, VK_DOWN, 0);
            pelvar::ProcessPendingEvents();
            EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, kItemWidth - 3, 3), kItemNormal);
            EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, kItemWidth - 3, 3 * kItemHeight + 3),
                      kItemSelected);

            // Right opens the sub-menu beside it, skinned as well; Escape closes it again.
            ::SendMessage(hMenuWnd, WM_KEYDOWN, VK_RIGHT, 0);
            pelvar::ProcessPendingEvents();
            std::vector<HWND> windows = MenuWindows();
            EXPECT_EQ(windows.size(), 2u);
            HWND hSubWnd = nullptr;
            for (HWND h : windows)
                if (h != hMenuWnd)
                    hSubWnd = h;
            EXPECT_NE(hSubWnd, nullptr);
            if (hSubWnd)
            {
                EXPECT_NE(CNewMenuHook::GetHookData(hSubWnd), nullptr);
                ::GetWindowRect(hSubWnd, &rc);
                EXPECT_EQ(rc.left, 70 + kItemWidth);
                EXPECT_EQ(rc.top, 80 + 3 * kItemHeight);
                EXPECT_EQ(rc.Height(), 2 * kItemHeight);
                EXPECT_EQ(pelvar::GetWindowPixel(hSubWnd, kItemWidth - 3, 3), kItemSelected);
                pelvar::SaveWindowPng(hSubWnd, testsupport::ScreenshotPath("h19a-submenu.png"));
            }
            ::SendMessage(hMenuWnd, WM_KEYDOWN, VK_ESCAPE, 0);
            EXPECT_EQ(MenuWindows().size(), 1u);
            EXPECT_FALSE(::IsWindow(hSubWnd));

            // Up twice reaches 打开; Enter chooses it.
            ::PostMessage(hMenuWnd, WM_KEYDOWN, VK_UP, 0);
            ::PostMessage(hMenuWnd, WM_KEYDOWN, VK_RETURN, 0);
            seen.push_back("asked");
            return false;
        });
    const UINT nChosen =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 70, 80, &m_owner));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(nChosen, static_cast<UINT>(ID_OPEN));
    EXPECT_TRUE(MenuWindows().empty());
    EXPECT_EQ(m_owner.inits, (std::vector<HMENU>{menu.m_hMenu, hSub}));
}

TEST_F(NewMenuTest, EscapeDismissesAndDisabledItemsCannotBeChosen)
{
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MakePopup()));
    Skin();
    std::vector<UINT> keys;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR&)
        {
            for (UINT vk : keys)
                ::PostMessage(r.hwnd, WM_KEYDOWN, vk, 0);
            return false;
        });
    keys = {VK_END, VK_RETURN, VK_ESCAPE}; // the greyed last item: Enter does nothing
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &m_owner), 0);
    keys = {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN}; // wraps round to 保存
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &m_owner), ID_SAVE);
    // Without TPM_RETURNCMD the command is posted to the owner.
    keys = {VK_DOWN, VK_RETURN};
    EXPECT_TRUE(menu.TrackPopupMenu(0, 10, 10, &m_owner));
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, m_owner.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), ID_SAVE);
    EXPECT_TRUE(MenuWindows().empty());
}

} // namespace

namespace
{

TEST_F(NewMenuTest, MouseSelectsOpensChoosesAndDismisses)
{
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(MakePopup()));
    Skin();
    auto run = [&](const std::function<void(HWND)>& drive)
    {
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR&)
            {
                drive(r.hwnd);
                return false;
            });
        return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 30, &m_owner));
    };
    auto at = [](int x, int y) { return MAKELPARAM(x, y); };

    // Moving onto 更多 opens its sub-menu at once; a release on 乙 chooses it.
    EXPECT_EQ(run(
                  [&](HWND hMenuWnd)
                  {
                      ::SendMessage(hMenuWnd, WM_MOUSEMOVE, 0, at(20, 3 * kItemHeight + 5));
                      pelvar::ProcessPendingEvents();
                      ASSERT_EQ(MenuWindows().size(), 2u);
                      EXPECT_EQ(pelvar::GetWindowPixel(hMenuWnd, 5, 3 * kItemHeight + 5),
                                kItemSelected);
                      // The root holds the capture: points are the root's client coordinates.
                      const POINT inSub{kItemWidth + 10, 3 * kItemHeight + kItemHeight + 5};
                      ::SendMessage(hMenuWnd, WM_MOUSEMOVE, 0, at(inSub.x, inSub.y));
                      ::SendMessage(hMenuWnd, WM_LBUTTONUP, 0, at(inSub.x, inSub.y));
                  }),
              static_cast<UINT>(ID_SUB_B));

    // A release on the separator or a greyed item does nothing; a press outside dismisses.
    EXPECT_EQ(run(
                  [&](HWND hMenuWnd)
                  {
                      ::SendMessage(hMenuWnd, WM_LBUTTONUP, 0, at(20, kItemHeight + 5));
                      ::SendMessage(hMenuWnd, WM_LBUTTONUP, 0, at(20, 4 * kItemHeight + 5));
                      EXPECT_EQ(MenuWindows().size(), 1u);
                      ::SendMessage(hMenuWnd, WM_LBUTTONDOWN, 0, at(-30, 5));
                  }),
              0u);
    EXPECT_TRUE(MenuWindows().empty());
}

// A skinned Chinese menu whose items carry "&" mnemonics: typing the letter (either case)
// chooses the item, opens a sub-menu whose own letters then work, and skips greyed items; only a
// letter no item carries goes to the owner as WM_MENUCHAR.
TEST_F(NewMenuTest, TypedMnemonicChoosesTheOwnerDrawnItem)
{
    enum
    {
        ID_KLINE = 300,
        ID_MINUTE = 301,
        ID_MA = 302,
        ID_VOLUME = 303,
        ID_CLOSE = 304,
    };
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenu(hPopup, MF_STRING, ID_KLINE, "K线图(&K)\tF8");
    ::AppendMenu(hPopup, MF_STRING, ID_MINUTE, "分时图(&F)");
    ::AppendMenu(hPopup, MF_SEPARATOR, 0, nullptr);
    HMENU hSub = ::CreatePopupMenu();
    ::AppendMenu(hSub, MF_STRING, ID_MA, "均线(&M)");
    ::AppendMenu(hSub, MF_STRING, ID_VOLUME, "成交量(&V)");
    ::AppendMenu(hPopup, MF_POPUP, reinterpret_cast<UINT_PTR>(hSub), "指标(&Z)");
    ::AppendMenu(hPopup, MF_STRING | MF_GRAYED, ID_CLOSE, "关闭(&C)");
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(hPopup));
    Skin();

    struct Case
    {
        const char* typed;
        UINT chosen;
        const char* askedOwner;
    };
    const Case cases[] = {
        {"k", ID_KLINE, ""}, {"K", ID_KLINE, ""}, {"f", ID_MINUTE, ""}, {"zv", ID_VOLUME, ""},
        {"Zm", ID_MA, ""},   {"c", 0, ""}, // greyed: nothing is chosen, the menu stays until Escape
        {"q", 0, "q"},                     // no item carries it
        {"8", 0, "8"},                     // the accelerator's key is no mnemonic
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        m_owner.menuChars.clear();
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR&)
            {
                // What a keyboard delivers for each letter; Escape ends a loop in which nothing
                // is chosen (posted only then, so that none is left for the next showing).
                for (const char* p = c.typed; *p; ++p)
                {
                    const char upper = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
                    ::PostMessage(r.hwnd, WM_KEYDOWN, static_cast<WPARAM>(upper), 0);
                    ::PostMessage(r.hwnd, WM_CHAR, static_cast<WPARAM>(*p), 0);
                }
                if (c.chosen == 0)
                    ::PostMessage(r.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
                return false;
            });
        const UINT chosen =
            static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 30, 30, &m_owner));
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(m_owner.menuChars, c.askedOwner);
        EXPECT_TRUE(MenuWindows().empty());
    }
    // The items are still owner-drawn: the text rides beside the item data, not instead of it.
    MENUITEMINFO mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    ASSERT_TRUE(::GetMenuItemInfo(menu.m_hMenu, 0, TRUE, &mii));
    EXPECT_NE(mii.fType & MFT_OWNERDRAW, 0u);
    EXPECT_NE(mii.dwItemData, 0u);
}

// A Chinese label with a long accelerator and an item wider than the skin bitmap: the menu grows
// to the widest label plus the gap plus the widest accelerator, and every item is drawn whole,
// its accelerator clear of its label.
TEST_F(NewMenuTest, MenuWidthFitsTheWidestLabelAndAccelerator)
{
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenu(hPopup, MF_STRING, ID_SAVE, "K线分析(&K)\tCtrl+Shift+K");
    ::AppendMenu(hPopup, MF_STRING, ID_OPEN, "沪深京A股全部行情报价一览表(&L)");
    ::AppendMenu(hPopup, MF_STRING, ID_NEW, "分时走势(&F)\tF5");
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenu(hPopup));
    Skin();
    menu.Rebuild();
    ASSERT_EQ(menu.GetItemDataCount(), 3);

    MEASUREITEMSTRUCT mis{ODT_MENU, 0, ID_SAVE, 0, 0, 0};
    menu.MeasureItem(&mis);
    const int nWindow = static_cast<int>(mis.itemWidth) + 2 * ::GetSystemMetrics(SM_CXBORDER) +
                        ::GetSystemMetrics(SM_CXMENUCHECK) + 3;
    EXPECT_GT(nWindow, kItemWidth);
    EXPECT_EQ(static_cast<int>(mis.itemHeight), kItemHeight);

    // The columns of an item that hold text, drawn at the menu's width.
    auto textColumns = [&](int nItem)
    {
        CImage image;
        image.Create(nWindow, kItemHeight, 24);
        HDC hDC = image.GetDC();
        DRAWITEMSTRUCT dis{ODT_MENU,
                           0,
                           0,
                           ODA_DRAWENTIRE,
                           0,
                           reinterpret_cast<HWND>(menu.m_hMenu),
                           hDC,
                           RECT{0, 0, nWindow, kItemHeight},
                           reinterpret_cast<ULONG_PTR>(menu.GetItemData(nItem))};
        menu.DrawItem(&dis);
        std::vector<int> columns;
        for (int x = 0; x < nWindow; ++x)
            for (int y = 0; y < kItemHeight; ++y)
                if (::GetPixel(hDC, x, y) != kItemNormal)
                {
                    columns.push_back(x);
                    break;
                }
        // The bitmap fills the whole item, also past its own width.
        EXPECT_EQ(::GetPixel(hDC, nWindow - 2, 1), kItemNormal);
        image.ReleaseDC();
        return columns;
    };
    auto widestGap = [](const std::vector<int>& columns)
    {
        int nGap = 0;
        for (size_t i = 1; i < columns.size(); ++i)
            nGap = std::max(nGap, columns[i] - columns[i - 1] - 1);
        return nGap;
    };
    for (int nItem = 0; nItem < 3; ++nItem)
    {
        SCOPED_TRACE(nItem);
        const std::vector<int> columns = textColumns(nItem);
        ASSERT_FALSE(columns.empty());
        // Whole: nothing of the text touches the item's ends.
        EXPECT_GE(columns.front(), 6);
        EXPECT_LE(columns.back(), nWindow - 6);
        if (nItem != 1) // label and accelerator stand apart
        {
            EXPECT_GE(widestGap(columns), 12);
        }
    }

    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR&)
        {
            if (r.kind != pelvar::ModalKind::Menu)
                return false;
            CRect rc;
            ::GetWindowRect(r.hwnd, &rc);
            EXPECT_EQ(rc.Width(), nWindow);
            ::SendMessage(r.hwnd, WM_KEYDOWN, VK_DOWN, 0);
            pelvar::ProcessPendingEvents();
            EXPECT_TRUE(pelvar::SaveWindowPng(
                r.hwnd, testsupport::ScreenshotPath("new_menu_accelerators.png")));
            ::PostMessage(r.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            return false;
        });
    menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 40, 40, &m_owner);
    EXPECT_TRUE(MenuWindows().empty());
}

} // namespace
