// The program's tab strip: the [PageTab] skin rules of "theme.ini", its metrics, the frames it
// paints for normal, hot, active and disabled tabs, its parent's background, and a screenshot.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "ui/tabs/WqPageTab.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

const COLORREF kParentBack = RGB(240, 244, 250);
// The four frames of the tab image, top to bottom.
const COLORREF kTabFrames[4] = {RGB(200, 40, 40), RGB(40, 200, 40), RGB(40, 40, 200),
                                RGB(128, 128, 128)};
const COLORREF kSeparator = RGB(250, 200, 0);

// A parent that paints its plain background for its children when they ask with a rectangle.
class CBackgroundParent : public CWnd
{
protected:
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam)
    {
        CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CRect rc;
        GetClientRect(&rc);
        if (lParam != 0)
        {
            CRect rcChild(*reinterpret_cast<const RECT*>(lParam));
            ScreenToClient(&rcChild);
            rc.OffsetRect(-rcChild.left, -rcChild.top);
        }
        pDC->FillSolidRect(&rc, kParentBack);
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBackgroundParent, CWnd)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
END_MESSAGE_MAP()

void SaveSolidPng(const std::string& path, int cx,
                  const std::vector<std::pair<int, COLORREF>>& bands)
{
    int cy = 0;
    for (const auto& band : bands)
        cy += band.first;
    CImage image;
    ASSERT_TRUE(image.Create(cx, cy, 32, CImage::createAlphaChannel));
    int y = 0;
    for (const auto& band : bands)
        for (int i = 0; i < band.first; ++i, ++y)
        {
            auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
            for (int x = 0; x < cx; ++x)
            {
                row[x * 4 + 0] = GetBValue(band.second);
                row[x * 4 + 1] = GetGValue(band.second);
                row[x * 4 + 2] = GetRValue(band.second);
                row[x * 4 + 3] = 255;
            }
        }
    ASSERT_TRUE(SUCCEEDED(image.Save(path.c_str())));
}

class WqPageTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("h20-wqpagetab-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        // Frames of 25 rows each, so the row is 25 high.
        SaveSolidPng(
            (m_folder / "tab.png").string(), 20,
            {{25, kTabFrames[0]}, {25, kTabFrames[1]}, {25, kTabFrames[2]}, {25, kTabFrames[3]}});
        SaveSolidPng((m_folder / "sep.png").string(), 4, {{4, kSeparator}});
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      420, 160, nullptr, nullptr));
    }
    void TearDown() override
    {
        m_strip.reset();
        m_pages.clear();
        m_parent.DestroyWindow();
        std::filesystem::remove_all(m_folder);
    }
    CString WriteTheme(const std::string& body)
    {
        const std::filesystem::path ini = m_folder / "theme.ini";
        std::ofstream(ini) << body;
        return CString(ini.string().c_str());
    }
    CWqPageTab& MakeStrip(const CString& theme, int cx = 420, int cy = 160)
    {
        m_strip = std::make_unique<CWqPageTab>();
        m_strip->LoadSkin(theme);
        EXPECT_TRUE(m_strip->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &m_parent, 3001));
        return *m_strip;
    }
    PageTabItem* Add(const char* text)
    {
        auto page = std::make_unique<CWnd>();
        EXPECT_TRUE(page->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                                   CRect(0, 150, 4, 154), &m_parent,
                                   static_cast<UINT>(100 + m_pages.size())));
        m_pages.push_back(std::move(page));
        return m_strip->AddTab(text, m_pages.back()->m_hWnd);
    }
    void Show()
    {
        m_strip->Recalc();
        ::RedrawWindow(m_strip->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        pelvar::ProcessPendingEvents();
    }
    COLORREF Pixel(int x, int y) const { return pelvar::GetWindowPixel(m_strip->m_hWnd, x, y); }

    std::filesystem::path m_folder;
    CBackgroundParent m_parent;
    std::vector<std::unique_ptr<CWnd>> m_pages;
    std::unique_ptr<CWqPageTab> m_strip;
};

TEST_F(WqPageTabTest, ThemeImageComesFromTheIniFolderAndSetsTheMetrics)
{
    // The folder part of the value is dropped; a comma-separated colour reads as its first
    // number alone, as red.
    CWqPageTab& strip = MakeStrip(WriteTheme("[PageTab]\n"
                                             "Image=some\\other\\folder\\tab.png\n"
                                             "SepImage=/elsewhere/sep.png\n"
                                             "TabTextColor=10,20,30\n"
                                             "TabSelTextColor=200 100 50\n"));
    const PageTabStyle_Tarnel& style = strip.GetStyle();
    ASSERT_FALSE(style.m_imgTab.IsNull());
    EXPECT_EQ(style.m_imgTab.GetHeight(), 100);
    EXPECT_FALSE(style.m_imgSeparator.IsNull());
    EXPECT_EQ(style.m_clrText, RGB(10, 0, 0));
    EXPECT_EQ(style.m_clrSelText, RGB(200, 100, 50));

    PageTabItem* pShort = Add("A");
    Add("行情报价");
    Show();
    EXPECT_EQ(strip.GetRowRect(), CRect(0, 0, 420, 25));
    EXPECT_EQ(strip.GetTabAreaRect().left, 15);
    EXPECT_EQ(strip.GetTabAreaRect().right, 405);
    EXPECT_EQ(pShort->rcItem.left, 15);
    EXPECT_EQ(pShort->rcItem.right - pShort->rcItem.left, 62);
    // No border: the page fills the rest of the client area.
    CRect rcPage;
    ::GetWindowRect(pShort->hWndPage, &rcPage);
    m_parent.ScreenToClient(&rcPage);
    EXPECT_EQ(rcPage, CRect(0, 25, 420, 160));
}

TEST_F(WqPageTabTest, WithoutImageKeyTheRowIs32HighAndTextIsBlack)
{
    CWqPageTab& strip = MakeStrip(WriteTheme("[PageTab]\n"
                                             "SepImage=sep.png\n"
                                             "TabTextColor=255 0 0\n"));
    EXPECT_TRUE(strip.GetStyle().m_imgTab.IsNull());
    EXPECT_TRUE(strip.GetStyle().m_imgSeparator.IsNull());
    EXPECT_EQ(strip.GetStyle().m_clrText, RGB(0, 0, 0));
    Add("AAAA");
    Add("BBBB");
    Show();
    EXPECT_EQ(strip.GetRowRect().Height(), 32);
}

TEST_F(WqPageTabTest, FramesFollowTheTabStateAndTheParentShowsThrough)
{
    CWqPageTab& strip = MakeStrip(WriteTheme("[PageTab]\nImage=tab.png\nSepImage=sep.png\n"));
    PageTabItem* pActive = Add("AAAA");
    PageTabItem* pNormal = Add("BBBB");
    PageTabItem* pDisabled = Add("CCCC");
    pDisabled->bDisabled = 1;
    Show();
    // Frame pixels near the top-left of each tab (the text sits lower; each frame reaches 3
    // pixels into the next tab, which paints over it unless it is the active one).
    EXPECT_EQ(Pixel(pActive->rcItem.left + 5, 1), kTabFrames[2]);
    EXPECT_EQ(Pixel(pNormal->rcItem.left + 5, 1), kTabFrames[0]);
    EXPECT_EQ(Pixel(pDisabled->rcItem.left + 5, 1), kTabFrames[3]);
    // The separator fills the row beside the tabs; the parent's background shows below it.
    EXPECT_EQ(Pixel(5, 5), kSeparator);
    EXPECT_EQ(Pixel(400, 5), kSeparator);

    // Hovered: the normal tab turns hot; the active and the disabled ones keep their frames.
    for (PageTabItem* pItem : {pNormal, pActive, pDisabled})
    {
        const CPoint pt = CRect(pItem->rcItem).CenterPoint();
        pelvar::SimulateMouse(strip.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(strip.GetHotTab(), pItem);
        const COLORREF expected =
            pItem == pNormal ? kTabFrames[1] : (pItem == pActive ? kTabFrames[2] : kTabFrames[3]);
        EXPECT_EQ(Pixel(pItem->rcItem.left + 5, 1), expected);
    }
}

// An image whose height is not a multiple of four: the hot tab shows one whole frame and none
// of the rows of the active frame below it.
TEST_F(WqPageTabTest, HotFrameStopsAtTheActiveFrame)
{
    SaveSolidPng(
        (m_folder / "tab102.png").string(), 20,
        {{25, kTabFrames[0]}, {25, kTabFrames[1]}, {25, kTabFrames[2]}, {27, kTabFrames[3]}});
    CWqPageTab& strip = MakeStrip(WriteTheme("[PageTab]\nImage=tab102.png\nSepImage=sep.png\n"));
    Add("AAAA");
    PageTabItem* pNormal = Add("BBBB");
    Show();
    ASSERT_EQ(strip.GetRowRect().Height(), 25);
    pelvar::SimulateMouse(strip.m_hWnd, WM_MOUSEMOVE, CRect(pNormal->rcItem).CenterPoint());
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(strip.GetHotTab(), pNormal);
    EXPECT_EQ(Pixel(pNormal->rcItem.left + 5, 0), kTabFrames[1]);
    EXPECT_EQ(Pixel(pNormal->rcItem.left + 5, 24), kTabFrames[1]);
}

// Twelve tabs at least 62 pixels wide do not fit the 390-pixel row of a strip at its usual
// width: the strip shows its own previous and next arrows (it has no button image list), and
// with them every tab can be brought fully into the row and clicked.
TEST_F(WqPageTabTest, TwelveTabsAtTheUsualWidthAreEachReachableWithTheMouse)
{
    CWqPageTab& strip = MakeStrip(WriteTheme("[PageTab]\nImage=tab.png\nSepImage=sep.png\n"));
    std::vector<PageTabItem*> tabs;
    for (int i = 0; i < 12; ++i)
        tabs.push_back(Add(("第" + std::to_string(i + 1) + "页").c_str()));
    Show();

    const CRect rcPrev = strip.GetPrevButtonRect();
    const CRect rcNext = strip.GetNextButtonRect();
    ASSERT_FALSE(rcPrev.IsRectEmpty());
    ASSERT_FALSE(rcNext.IsRectEmpty());
    const CRect rcArea = strip.GetTabAreaRect();
    EXPECT_LE(rcArea.right, rcPrev.left);
    EXPECT_LE(rcPrev.right, rcNext.left);
    EXPECT_LE(rcNext.right, strip.GetRowRect().right);
    EXPECT_TRUE(strip.CanScrollForward());
    EXPECT_FALSE(strip.CanScrollBack());
    EXPECT_TRUE(strip.GetCloseButtonRect().IsRectEmpty());
    EXPECT_TRUE(strip.GetMenuButtonRect().IsRectEmpty());
    // Untouched, the arrow that can scroll is filled in the glyph colour; the other is only
    // outlined, so the row's separator shows at its centre.
    EXPECT_EQ(Pixel(rcNext.CenterPoint().x, rcNext.CenterPoint().y), RGB(206, 212, 221));
    EXPECT_EQ(Pixel(rcPrev.CenterPoint().x, rcPrev.CenterPoint().y), kSeparator);

    auto click = [&](CPoint pt)
    {
        pelvar::SimulateMouse(strip.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(strip.m_hWnd, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(strip.m_hWnd, WM_LBUTTONUP, pt);
        pelvar::ProcessPendingEvents();
    };
    auto inRow = [&](const PageTabItem* pItem)
    { return pItem->rcItem.left >= rcArea.left && pItem->rcItem.right <= rcArea.right; };
    // Forward through all twelve, then back to the first: each is scrolled fully into the row
    // with the arrows and activated by a click on its middle.
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i)
        order[static_cast<size_t>(i)] = i;
    order.push_back(0);
    for (int i : order)
    {
        SCOPED_TRACE("tab " + std::to_string(i + 1));
        PageTabItem* pItem = tabs[static_cast<size_t>(i)];
        for (int step = 0; step < 100 && !inRow(pItem); ++step)
            click(pItem->rcItem.left < rcArea.left ? rcPrev.CenterPoint() : rcNext.CenterPoint());
        ASSERT_TRUE(inRow(pItem)) << pItem->rcItem.left << ".." << pItem->rcItem.right << " in "
                                  << rcArea.left << ".." << rcArea.right << " offset "
                                  << strip.GetScrollOffset() << " of "
                                  << strip.GetMaxScrollOffset();
        const CPoint centre = CRect(pItem->rcItem).CenterPoint();
        click(centre);
        EXPECT_EQ(strip.GetActiveTab(), pItem);
        EXPECT_TRUE(::IsWindowVisible(pItem->hWndPage));
        EXPECT_EQ(Pixel(pItem->rcItem.left + 5, 1), kTabFrames[2]);
    }
    ASSERT_TRUE(pelvar::SaveWindowPng(m_parent.m_hWnd,
                                      testsupport::ScreenshotPath("pagetab-overflow.png")));
    // The offset never passes its end: the last tab then ends one pixel before the arrows'
    // side of the row.
    for (int step = 0; step < 100 && strip.CanScrollForward(); ++step)
        click(rcNext.CenterPoint());
    EXPECT_EQ(strip.GetScrollOffset(), strip.GetMaxScrollOffset());
    EXPECT_EQ(tabs.back()->rcItem.right, rcArea.right - 1);

    // Wide enough for all twelve, the row fits and shows no arrows.
    strip.MoveWindow(0, 0, 900, 160);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(strip.GetPrevButtonRect().IsRectEmpty());
    EXPECT_TRUE(strip.GetNextButtonRect().IsRectEmpty());
    EXPECT_EQ(tabs.front()->rcItem.left, 15);
    for (PageTabItem* pItem : tabs)
        EXPECT_LE(pItem->rcItem.right, strip.GetTabAreaRect().right);
}

TEST_F(WqPageTabTest, Screenshot)
{
    CImageList glyphs;
    {
        glyphs.Create(12, 12, ILC_COLOR32 | ILC_MASK, 7, 0);
        CClientDC screen(nullptr);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap bm;
        bm.CreateCompatibleBitmap(&screen, 12 * 7, 12);
        CBitmap* pOld = dc.SelectObject(&bm);
        dc.FillSolidRect(0, 0, 12 * 7, 12, RGB(255, 0, 255));
        for (int k = 2; k < 10; ++k)
        {
            dc.SetPixel(k, k, RGB(0, 0, 0));
            dc.SetPixel(11 - k, k, RGB(0, 0, 0));
            dc.SetPixel(k + 1, k, RGB(0, 0, 0));
            dc.SetPixel(12 - k, k, RGB(0, 0, 0));
        }
        // Drop-down glyphs: a small triangle pointing down.
        for (int g = 1; g <= 2; ++g)
            for (int row = 0; row < 4; ++row)
                for (int x = 2 + row; x < 10 - row; ++x)
                    dc.SetPixel(g * 12 + x, 4 + row, RGB(0, 0, 0));
        dc.SelectObject(pOld);
        glyphs.Add(&bm, RGB(255, 0, 255));
    }
    m_strip = std::make_unique<CWqPageTab>();
    m_strip->SetButtonImageList(&glyphs, 12, 12);
    m_strip->LoadSkin(WriteTheme("[PageTab]\nImage=tab.png\nSepImage=sep.png\n"
                                 "TabTextColor=255 255 255\nTabSelTextColor=255 255 0\n"));
    ASSERT_TRUE(m_strip->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 160), &m_parent, 3001));
    Add("行情");
    Add("资讯");
    PageTabItem* pDisabled = Add("停用");
    pDisabled->bDisabled = 1;
    Add("很长很长的一个标签名字");
    Add("设置");
    Show();
    const CPoint close = m_strip->GetCloseButtonRect().CenterPoint();
    pelvar::SimulateMouse(m_strip->m_hWnd, WM_MOUSEMOVE, close);
    pelvar::ProcessPendingEvents();
    const std::string path = testsupport::ScreenshotPath("h20-pagetab.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(m_parent.m_hWnd, path));
    // The hot close button has its highlighted frame.
    const CRect rcClose = m_strip->GetCloseButtonRect();
    EXPECT_EQ(Pixel(rcClose.left, rcClose.top), RGB(229, 195, 101));
    EXPECT_EQ(Pixel(rcClose.left + 1, rcClose.top + 1), RGB(255, 252, 244));
}

} // namespace
