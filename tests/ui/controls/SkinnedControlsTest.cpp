// The small skinned controls on a real dialog: statics showing the dialog's background through
// them, the prompt edit, the colour swatch, the link button's clicks, the blinking static and
// the layered mask with its holes.
#include "core/base/AppPath.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/controls/ComboboxExt.h"
#include "ui/popups/MaskWindow.h"
#include "ui/controls/MyColorButton.h"
#include "ui/controls/StaticExt.h"
#include "ui/controls/WebButton.h"
#include "ui/controls/XEditPrompt.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The two halves use clearly different colours, so one pixel read tells which part of the dialog's
// background was copied under a control.
const COLORREF kLeftBack = RGB(0, 0, 200);
const COLORREF kRightBack = RGB(250, 150, 0);
// A pixel column in the dialog's client area: columns 0 to 99 are blue, 100 and up are orange. A
// test that wants a column of a control subtracts the control's left edge from it.
const int kSplitX = 100; // the dialog's background changes colour here

enum
{
    IDC_STATIC_EXT = 1001,
    IDC_STATIC_ONELINE = 1002,
    IDC_PROMPT = 1003,
    IDC_OTHER_EDIT = 1004,
    IDC_SWATCH = 1005,
    IDC_WEB = 1006,
    IDC_BLINK = 1007,
};

// A dialog whose background is blue on the left and orange on the right, and that paints the
// part under a control into the control's image when asked with the control's rectangle.
class CBackgroundDialog : public CDialog
{
public:
    // Runs parallel to postedWParam: entry i of both describes the same message. Nothing clears
    // them, so the sizes a test checks are totals since its own fixture was built.
    std::vector<UINT> posted;
    std::vector<WPARAM> postedWParam;

protected:
    // Serves two callers. An ordinary erase has lParam 0 and paints the dialog from its own
    // origin; a control passes the address of its screen rectangle in lParam and gets the matching
    // part painted at (0, 0) of the device context it supplies.
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam)
    {
        CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CRect rc;
        GetClientRect(&rc);
        CPoint origin(0, 0);
        if (lParam != 0)
        {
            // Works on a copy, because ScreenToClient changes the rectangle in place and the
            // original belongs to the sender.
            CRect rcControl(*reinterpret_cast<const RECT*>(lParam));
            ScreenToClient(&rcControl);
            origin = rcControl.TopLeft();
        }
        // Shifts the drawing so that the control's top left corner lands on (0, 0). For a control
        // at x = 40 the origin becomes -40, and the colour change at 100 falls on the control's
        // column 60.
        const CPoint oldOrg = pDC->SetViewportOrg(-origin.x, -origin.y);
        pDC->FillSolidRect(0, 0, kSplitX, rc.Height(), kLeftBack);
        pDC->FillSolidRect(kSplitX, 0, rc.Width() - kSplitX, rc.Height(), kRightBack);
        // The device context belongs to the caller, which would otherwise go on drawing with the
        // shifted origin.
        pDC->SetViewportOrg(oldOrg);
        return 1;
    }
    // One handler for three messages. ON_MESSAGE hands over only the parameters, so the message
    // number has to come from AfxGetCurrentMessage. wParam is kept as sent: the button's address
    // from the link button, the control id from the blinking static.
    LRESULT OnButtonMessage(WPARAM wParam, LPARAM)
    {
        posted.push_back(AfxGetCurrentMessage()->message);
        postedWParam.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// WM_ERASEBKGND goes through the general ON_MESSAGE entry because the usual ON_WM_ERASEBKGND
// handler receives only the device context and would lose the rectangle in lParam.
BEGIN_MESSAGE_MAP(CBackgroundDialog, CDialog)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_MESSAGE(WM_WEBBUTTON_CLICKED, OnButtonMessage)
ON_MESSAGE(WM_WEBBUTTON_INNER_CLICKED, OnButtonMessage)
ON_MESSAGE(WM_USER, OnButtonMessage)
END_MESSAGE_MAP()

class SkinnedControlsTest : public ::testing::Test
{
protected:
    // Builds the dialog from a template in memory, with plain window classes; each test then
    // attaches the C++ control it examines. Positions here are template units, not pixels, so
    // tests ask ItemRect for the real place. A failed creation is fatal and keeps the test body
    // from running.
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 200;
        t.cy = 120;
        auto item = [&](const char* cls, const char* text, DWORD style, int x, int y, int cx,
                        int cy, int id) { t.AddItem(cls, text, style, x, y, cx, cy, id); };
        // Placed to lie across the colour change, so that one control shows both background
        // colours.
        item("Static", "行情 Quote", SS_LEFT, 20, 4, 70, 12, IDC_STATIC_EXT);
        // Too narrow for its words but tall enough for a second line, so that wrapping, if it
        // happened, would be visible.
        item("Static", "one two three four five", SS_LEFTNOWORDWRAP, 4, 20, 30, 20,
             IDC_STATIC_ONELINE);
        item("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 4, 44, 80, 12, IDC_PROMPT);
        item("Edit", "x", WS_BORDER, 100, 44, 40, 12, IDC_OTHER_EDIT);
        item("Button", "", BS_OWNERDRAW, 4, 60, 20, 12, IDC_SWATCH);
        // Starts as an ordinary push button on purpose: the link button test checks that
        // subclassing turns it into an owner-drawn one.
        item("Button", "链接", BS_PUSHBUTTON, 40, 60, 60, 16, IDC_WEB);
        item("Static", "闪烁", SS_LEFT, 120, 60, 40, 12, IDC_BLINK);
        ASSERT_TRUE(m_dlg.CreateIndirect(t, nullptr));
        pelvar::ProcessPendingEvents();
    }
    // Runs after the test body, when the control objects local to it are already gone. That is why
    // the tests unsubclass their controls first: the windows live on until this point and must not
    // call into destroyed objects.
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }

    // The control's rectangle in the dialog's client coordinates.
    CRect ItemRect(int nID)
    {
        CRect rc;
        ::GetWindowRect(::GetDlgItem(m_dlg.m_hWnd, nID), &rc);
        m_dlg.ScreenToClient(&rc);
        return rc;
    }
    // RDW_UPDATENOW paints before RedrawWindow returns, and the pump then handles whatever
    // painting left in the queue, so pixels can be read straight afterwards.
    void Repaint(HWND h)
    {
        ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
    }

    CBackgroundDialog m_dlg;
};

TEST_F(SkinnedControlsTest, StaticShowsTheDialogsBackgroundUnderItsText)
{
    CStaticExt text;
    ASSERT_TRUE(text.SubclassDlgItem(IDC_STATIC_EXT, &m_dlg));
    EXPECT_EQ(text.GetTextColor(), RGB(0, 0, 0)); // no theme file: black
    Repaint(text.m_hWnd);
    const CRect rc = ItemRect(IDC_STATIC_EXT);
    // These two checks are fatal because the columns computed below are only inside the control if
    // it really crosses the split.
    ASSERT_LT(rc.left, kSplitX);
    ASSERT_GT(rc.right, kSplitX);
    // The bottom row holds no text: left of the split the dialog's blue, right of it orange.
    const int y = rc.Height() - 1;
    // Probes both ends and the two columns that meet at the split. With the control's left edge at
    // 30, column 69 must still be blue and column 70 already orange, so a background copied one
    // pixel off is caught.
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, 0, y), kLeftBack);
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, kSplitX - rc.left - 1, y), kLeftBack);
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, kSplitX - rc.left, y), kRightBack);
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, rc.Width() - 1, y), kRightBack);
    // The text is drawn over it in the text colour.
    int nDark = 0;
    // Counts exact black only; the blue and orange behind the text cannot match. The low threshold
    // leaves room for differences in font and glyph shape.
    for (int x = 0; x < rc.Width(); ++x)
        for (int yy = 0; yy < rc.Height(); ++yy)
            if (pelvar::GetWindowPixel(text.m_hWnd, x, yy) == RGB(0, 0, 0))
                ++nDark;
    EXPECT_GT(nDark, 10);
    pelvar::SaveWindowPng(m_dlg.m_hWnd, testsupport::ScreenshotPath("static_ext.png"));

    // A disabled static draws in the disabled colour; a new size takes a new background.
    text.EnableWindow(FALSE);
    Repaint(text.m_hWnd);
    // Moves the control wholly right of the split, to column 110. A background kept from the old
    // place would still show blue at its left edge.
    text.SetWindowPos(nullptr, kSplitX + 10, rc.top, 40, rc.Height(), SWP_NOZORDER);
    Repaint(text.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(text.m_hWnd, 0, rc.Height() - 1), kRightBack);
    text.UnsubclassWindow();
}

TEST_F(SkinnedControlsTest, StaticTakesItsColoursFromTheSkinsThemeFile)
{
    // A skin of this test's own below the program folder, removed at the end.
    CResourceManager* pManager = CResourceManager::getInstance();
    // The resource manager is shared by the whole process, so the current template name is kept to
    // be put back at the end; otherwise later tests would run with this skin.
    const CString strOldTemplate = pManager->GetTemplateName();
    ASSERT_TRUE(pManager->ChangeTemplate("uitesttheme"));
    const CString strFolder = GetSkinPath("uitesttheme");
    const CString strTheme = strFolder + "theme.ini";
    // An existing folder is as good as a new one. GetLastError is read only when CreateDirectory
    // has failed, since the right side of || is skipped otherwise.
    ASSERT_TRUE(::CreateDirectory(GetSkinRootPath(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(::CreateDirectory(strFolder, nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    // Colours are three decimal numbers, red, green and blue, parted by spaces: "200 0 100" must
    // come back as RGB(200, 0, 100).
    ASSERT_TRUE(::WritePrivateProfileString("Colours", "ButtonText", "200 0 100", strTheme));
    ASSERT_TRUE(::WritePrivateProfileString("Colours", "ButtonDisableText", "1 2 3", strTheme));

    // Constructed only after the theme file is written, because the colours are expected right
    // away, before any window is attached.
    CStaticExt text;
    EXPECT_EQ(text.GetTextColor(), RGB(200, 0, 100));
    EXPECT_EQ(text.GetDisabledTextColor(), RGB(1, 2, 3));
    ASSERT_TRUE(text.SubclassDlgItem(IDC_STATIC_EXT, &m_dlg));
    Repaint(text.m_hWnd);
    const CRect rc = ItemRect(IDC_STATIC_EXT);
    // Scans the whole control, adding 1 for each pixel that matches exactly. It reads the window
    // afresh on each call, so the same helper serves before and after the skin change.
    auto count = [&](COLORREF clr)
    {
        int n = 0;
        for (int x = 0; x < rc.Width(); ++x)
            for (int y = 0; y < rc.Height(); ++y)
                n += pelvar::GetWindowPixel(text.m_hWnd, x, y) == clr;
        return n;
    };
    EXPECT_GT(count(RGB(200, 0, 100)), 10);

    // A skin change: the dialog asks its statics to load their colours again.
    ASSERT_TRUE(::WritePrivateProfileString("Colours", "ButtonText", "0 120 0", strTheme));
    // No Repaint follows: LoadSkin itself has to cause the redraw that the pump carries out. The
    // old colour dropping to 0 also shows that the background was renewed under the new text
    // rather than drawn over.
    text.LoadSkin();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(count(RGB(200, 0, 100)), 0);
    EXPECT_GT(count(RGB(0, 120, 0)), 10);
    text.UnsubclassWindow();

    ::DeleteFile(strTheme);
    ::RemoveDirectory(strFolder);
    ::RemoveDirectory(GetSkinRootPath()); // only when nothing else is in it
    // Comes after the file and folders are removed, innermost first, as RemoveDirectory takes only
    // empty folders.
    pManager->ChangeTemplate(strOldTemplate);
}

// Works on a static that is not subclassed, since the function takes any window. The expected size
// is measured separately and compared with the client area, which leaves borders out.
TEST_F(SkinnedControlsTest, FitWindowToTextSizesTheStaticToItsText)
{
    HWND hStatic = ::GetDlgItem(m_dlg.m_hWnd, IDC_BLINK);
    CStaticExt::FitWindowToText(CWnd::FromHandle(hStatic));
    CRect rc;
    ::GetClientRect(hStatic, &rc);
    CClientDC dc(CWnd::FromHandle(hStatic));
    CFont* pFont = CWnd::FromHandle(hStatic)->GetFont();
    // A fresh device context holds the system font, so the static's own font must be selected
    // before measuring or the extents would not agree.
    HGDIOBJ hOld = pFont ? dc.SelectObject(pFont->m_hObject) : nullptr;
    const CSize size = dc.GetTextExtent("闪烁");
    if (hOld)
        dc.SelectObject(hOld);
    EXPECT_EQ(rc.Width(), size.cx);
    EXPECT_EQ(rc.Height(), size.cy);
    CStaticExt::FitWindowToText(nullptr); // no window: nothing
}

TEST_F(SkinnedControlsTest, NoWordWrapStaticKeepsItsTextOnOneLine)
{
    CStaticExt oneLine;
    ASSERT_TRUE(oneLine.SubclassDlgItem(IDC_STATIC_ONELINE, &m_dlg));
    Repaint(oneLine.m_hWnd);
    const CRect rc = ItemRect(IDC_STATIC_ONELINE);
    TEXTMETRIC tm{};
    {
        // The inner block releases the device context before pixels are read. Without a font of
        // its own the static is measured with the default GUI font.
        CClientDC dc(&oneLine);
        CFont* pFont = oneLine.GetFont();
        HGDIOBJ hOld =
            dc.SelectObject(pFont ? pFont->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
        dc.GetTextMetrics(&tm);
        dc.SelectObject(hOld);
    }
    // Guards against an empty success: in a control too low for a second line, wrapped words would
    // be cut off and the scan below would find nothing either way.
    ASSERT_GT(rc.Height(), 2 * tm.tmHeight); // room for a second line
    // Nothing below the first line: wrapping would have put "two ..." there.
    for (int y = tm.tmHeight + 1; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
            ASSERT_NE(pelvar::GetWindowPixel(oneLine.m_hWnd, x, y), RGB(0, 0, 0)) << x << "," << y;
    oneLine.UnsubclassWindow();
}

TEST_F(SkinnedControlsTest, PromptEditReadsEmptyWhilePrompting)
{
    CXEditPrompt edit;
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_PROMPT, &m_dlg));
    EXPECT_TRUE(edit.IsPrompting());
    // Filled beforehand, like the buffer below, so an empty result proves the call wrote it and
    // did not just leave it alone.
    CString strText = "junk";
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, "");
    char buffer[8] = "junk";
    // The plain API call reaches the subclassed window as a message, so code that bypasses the
    // class must also see an empty text. CallWindowProc on the original procedure, further down,
    // goes round the override and finds the prompt really stored in the control.
    EXPECT_EQ(::GetWindowText(edit.m_hWnd, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    // The control itself shows the prompt, in the prompt colour.
    EXPECT_EQ(::CallWindowProc(*edit.GetSuperWndProcAddr(), edit.m_hWnd, WM_GETTEXTLENGTH, 0, 0),
              static_cast<LRESULT>(std::strlen("<Enter text here>")));
    // A memory device context stands in for painting: the colour message is sent to the dialog by
    // hand, as an edit would send it to its parent, and the text colour left in the context is
    // read back.
    CDC memDC;
    memDC.CreateCompatibleDC(nullptr);
    m_dlg.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(memDC.GetSafeHdc()),
                      reinterpret_cast<LPARAM>(edit.m_hWnd));
    EXPECT_EQ(memDC.GetTextColor(), RGB(119, 121, 118));

    // An empty text keeps the prompt; any other ends it.
    edit.SetWindowText("");
    EXPECT_TRUE(edit.IsPrompting());
    edit.SetWindowText("600000");
    EXPECT_FALSE(edit.IsPrompting());
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, "600000");

    // Leaving it empty shows the prompt again; a click clears it for typing.
    edit.SetFocus();
    // The text is emptied while the edit has the focus, so the prompt's return is tied to the
    // focus moving to the other edit.
    edit.SetWindowText("");
    ::SetFocus(::GetDlgItem(m_dlg.m_hWnd, IDC_OTHER_EDIT));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(edit.IsPrompting());
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, "");
    edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The control must be truly empty now, not merely reporting so; the length from the original
    // procedure confirms it, as typed characters would otherwise join the prompt.
    EXPECT_FALSE(edit.IsPrompting());
    EXPECT_EQ(::CallWindowProc(*edit.GetSuperWndProcAddr(), edit.m_hWnd, WM_GETTEXTLENGTH, 0, 0),
              0);
    edit.UnsubclassWindow();
}

TEST_F(SkinnedControlsTest, ColourSwatchFramesTheColourAndContrastsTheSample)
{
    // Red gives its inverse: 255 - 255, 255 - 0, 255 - 0 is cyan. Inverting mid grey would give
    // 127, almost the same grey, so black is expected there instead.
    EXPECT_EQ(CMyColorButton::GetSampleColor(RGB(128, 128, 128)), RGB(0, 0, 0));
    EXPECT_EQ(CMyColorButton::GetSampleColor(RGB(255, 0, 0)), RGB(0, 255, 255));
    CMyColorButton swatch;
    ASSERT_TRUE(swatch.SubclassDlgItem(IDC_SWATCH, &m_dlg));
    swatch.SetColor(RGB(255, 0, 0));
    Repaint(swatch.m_hWnd);
    const CRect rc = ItemRect(IDC_SWATCH);
    // Black at both outer corners and red already at (1, 1) pin the frame to a thickness of one
    // pixel.
    EXPECT_EQ(pelvar::GetWindowPixel(swatch.m_hWnd, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(swatch.m_hWnd, rc.Width() - 1, rc.Height() - 1), RGB(0, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(swatch.m_hWnd, 1, 1), RGB(255, 0, 0));
    swatch.UnsubclassWindow();
}

TEST_F(SkinnedControlsTest, LinkButtonPostsItsClicksAndTheInnerButtonsApart)
{
    CWebButton web;
    ASSERT_TRUE(web.SubclassDlgItem(IDC_WEB, &m_dlg));
    // The button type is a number in the low style bits, not a single flag, so it is masked out
    // and compared whole.
    EXPECT_EQ(web.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    // Four inner frames of 10 x 6 and five state frames.
    CImage inner, state;
    // Heights are frames times frame height: 4 x 6 = 24 for the inner button, 5 x 10 = 50 for the
    // state strip.
    ASSERT_TRUE(inner.Create(10, 24, 32));
    ASSERT_TRUE(state.Create(20, 50, 32));
    // A negative x offset counts from the right edge. With frames 10 wide, the left edge is width
    // - 2 - 10, so a button 90 wide has its inner button at 78 to 88; y = 1 gives rows 1 to 7.
    web.SetInnerOffset(-2, 1);
    web.SetImages(&inner, &state);
    web.SetNotifyWindow(&m_dlg);
    const CRect rc = ItemRect(IDC_WEB);
    // Sent by hand with the size the button already has, because no real resize follows the
    // setting of the images.
    web.SendMessage(WM_SIZE, 0, MAKELPARAM(rc.Width(), rc.Height()));
    const CRect rcInner = web.GetInnerRect();
    EXPECT_EQ(rcInner, CRect(rc.Width() - 12, 1, rc.Width() - 2, 7));

    // A click on the inner button: 11025, the button itself stays hot.
    const LPARAM ptInner = MAKELPARAM(rcInner.left + 2, rcInner.top + 2);
    // The inner state runs beside the button's own: 1 is hovered, 2 pressed, 0 means the mouse is
    // on the button but off the inner part, and -1 that it has left altogether.
    web.SendMessage(WM_MOUSEMOVE, 0, ptInner);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_HOT);
    EXPECT_EQ(web.GetInnerState(), 1);
    web.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ptInner);
    EXPECT_EQ(web.GetInnerState(), 2);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_HOT);
    web.SendMessage(WM_LBUTTONUP, 0, ptInner);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_HOT);
    EXPECT_EQ(web.GetInnerState(), 1);
    // (The real pointer is elsewhere: pumping delivers the leave the tracking asked for.)
    pelvar::ProcessPendingEvents();
    // Clicks are posted, so they arrive only through the pump above. The count is a fatal check
    // because the entry is indexed next.
    ASSERT_EQ(m_dlg.posted.size(), 1u);
    EXPECT_EQ(m_dlg.posted[0], static_cast<UINT>(WM_WEBBUTTON_INNER_CLICKED));
    EXPECT_EQ(m_dlg.postedWParam[0], reinterpret_cast<WPARAM>(&web));

    // A click elsewhere: 12024.
    const LPARAM ptBody = MAKELPARAM(3, rc.Height() - 3);
    web.SendMessage(WM_MOUSEMOVE, 0, ptBody);
    EXPECT_EQ(web.GetInnerState(), 0);
    web.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ptBody);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_PRESSED);
    web.SendMessage(WM_LBUTTONUP, 0, ptBody);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_HOT);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_dlg.posted.size(), 2u);
    EXPECT_EQ(m_dlg.posted[1], static_cast<UINT>(WM_WEBBUTTON_CLICKED));
    web.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(web.GetState(), CWebButton::STATE_NORMAL);
    EXPECT_EQ(web.GetInnerState(), -1);

    // The text lives in the button.
    web.SetWindowText("新闻链接");
    // Room for four bytes and the terminator. These characters take two bytes each, so the copy
    // ends cleanly after two of them and returns 4, the length without the terminator.
    char buffer[5] = {};
    EXPECT_EQ(web.SendMessage(WM_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "新闻");
    CString strText;
    web.GetWindowText(strText);
    EXPECT_EQ(strText, "新闻链接");
    web.SetWindowText("");
    // The buffer still holds the previous text, so this also checks that the terminator is written
    // for an empty one.
    EXPECT_EQ(web.SendMessage(WM_GETTEXT, sizeof(buffer), reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    // The state strip's frame for the state, stretched over the button; without it the
    // dialog's background shows.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 20; ++x)
            state.SetPixel(x, y, y < 10 ? RGB(0, 200, 0) : RGB(200, 0, 200));
    // The strip was repainted after SetImages and is not passed again: the button draws from the
    // caller's image, which must therefore outlive its use. Rows 0 to 9, the normal state's frame,
    // are green; the other four frames are purple.
    Repaint(web.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(web.m_hWnd, 1, rc.Height() / 2), RGB(0, 200, 0));
    web.SetState(CWebButton::STATE_SELECTED);
    Repaint(web.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(web.m_hWnd, 1, rc.Height() / 2), RGB(200, 0, 200));
    // Also lets go of the two local images before they are destroyed.
    web.SetImages(nullptr, nullptr);
    Repaint(web.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(web.m_hWnd, 1, rc.Height() / 2), kLeftBack);

    // Messages through the button (the pumps above too) made its tooltip, tips up to 400 wide.
    MSG msg{web.m_hWnd, WM_MOUSEMOVE, 0, ptBody, 0, {3, 3}};
    EXPECT_FALSE(web.PreTranslateMessage(&msg));
    ASSERT_TRUE(::IsWindow(web.GetToolTip().GetSafeHwnd()));
    // SetMaxTipWidth returns the previous width, so setting 400 again reads the value without
    // changing it.
    EXPECT_EQ(web.GetToolTip().SetMaxTipWidth(400), 400);
    EXPECT_FALSE(::IsWindowVisible(web.GetToolTip().GetSafeHwnd()));
    web.UnsubclassWindow();
}

TEST_F(SkinnedControlsTest, BlinkingStaticTogglesOnItsTimerAndTellsItsOwner)
{
    CColorStatic blink;
    ASSERT_TRUE(blink.SubclassDlgItem(IDC_BLINK, &m_dlg));
    // The first colour belongs to phase 0, the second to phase 1.
    blink.SetBlinkBkColors(RGB(10, 10, 10), RGB(200, 0, 0));
    blink.BlinkBackground(TRUE);
    blink.SetBlinkTimerID(77);
    blink.SetNotifyWindow(&m_dlg);
    Repaint(blink.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(blink.m_hWnd, 0, 0), RGB(10, 10, 10));
    // The tick is sent directly, so the test need not wait for a real timer. Only the step to
    // phase 1 notifies the owner, with the control id in wParam.
    blink.SendMessage(WM_TIMER, 77, 0);
    EXPECT_EQ(blink.GetBkBlinkPhase(), 1);
    Repaint(blink.m_hWnd);
    EXPECT_EQ(pelvar::GetWindowPixel(blink.m_hWnd, 0, 0), RGB(200, 0, 0));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_dlg.posted.size(), 1u);
    EXPECT_EQ(m_dlg.posted[0], static_cast<UINT>(WM_USER));
    EXPECT_EQ(m_dlg.postedWParam[0], static_cast<WPARAM>(IDC_BLINK));
    blink.SendMessage(WM_TIMER, 77, 0); // back to phase 0: nothing told
    blink.SendMessage(WM_TIMER, 78, 0); // another timer: nothing toggles
    pelvar::ProcessPendingEvents();
    // Had timer 78 toggled too, the phase would be 1 and a second notice would have arrived.
    EXPECT_EQ(blink.GetBkBlinkPhase(), 0);
    EXPECT_EQ(m_dlg.posted.size(), 1u);
    blink.UnsubclassWindow();
}

TEST(MaskWindowTest, HolesStayClearWhileTheRestIsDimmed)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr));
    CMaskWindow mask;
    ASSERT_TRUE(mask.Create(&owner));
    // Shown over its owner, the mask leaves the keyboard where it was.
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
    // 122 is 0x7A, the alpha byte expected in the dimmed pixels below.
    EXPECT_EQ(mask.GetAlpha(), 122);
    EXPECT_EQ(::GetWindow(mask.m_hWnd, GW_OWNER), owner.m_hWnd);
    EXPECT_TRUE(mask.GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtr(mask.m_hWnd, GCLP_HCURSOR)),
              ::LoadCursor(nullptr, IDC_NO));

    CRect rcOwner;
    owner.GetWindowRect(&rcOwner);
    // Holes are given in screen coordinates, hence the owner's corner added to each, while the
    // probes further down are relative to the mask's window.
    const std::vector<RECT> holes = {
        {rcOwner.left + 10, rcOwner.top + 10, rcOwner.left + 50, rcOwner.top + 40},
        {rcOwner.left + 120, rcOwner.top + 50, rcOwner.left + 190, rcOwner.top + 90}};
    mask.ShowMask(holes, rcOwner.left, rcOwner.top, rcOwner.right, rcOwner.bottom);
    pelvar::ProcessPendingEvents();
    CRect rcMask;
    mask.GetWindowRect(&rcMask);
    EXPECT_EQ(rcMask, rcOwner);
    EXPECT_TRUE(mask.IsWindowVisible());
    struct Probe
    {
        int x, y;
        DWORD argb;
    };
    // Right and bottom edges are outside a hole: the first covers 10 to 49 by 10 to 39, so (49,
    // 39) is its last clear pixel and (50, 40) is dimmed again. Dimmed means black with alpha
    // 0x7A, clear means all zero.
    const Probe probes[] = {
        {20, 20, 0x00000000}, {49, 39, 0x00000000},  {150, 70, 0x00000000}, {5, 5, 0x7A000000},
        {50, 40, 0x7A000000}, {100, 20, 0x7A000000}, {199, 99, 0x7A000000},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pelvar::GetComposedWindowPixel(mask.m_hWnd, p.x, p.y), p.argb)
            << p.x << "," << p.y;
    // The mask goes first, because destroying an owner window also destroys the windows it owns.
    mask.DestroyWindow();
    owner.DestroyWindow();
}

TEST(ComboboxExtTest, ArrowImageIsDrawnOverTheDropArrow)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr));
    CComboboxExt combo;
    // The height of 190 includes the dropped list; the closed control is much lower, so its real
    // height is read from the client area later.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 110, 200),
                             &parent, 5));
    CImage arrow;
    ASSERT_TRUE(arrow.Create(9, 9, 32));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            arrow.SetPixel(x, y, RGB(0, 128, 0));
    combo.SetArrowImage(&arrow, 9, 9);
    ::RedrawWindow(combo.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    CRect rc;
    combo.GetClientRect(&rc);
    // The image is centred vertically and keeps the same gap d to the right edge. In a client area
    // 21 high, d is 6, so the image covers rows 6 to 14 and the probe at d + 4 = 10 hits its
    // middle pixel.
    const int d = (rc.Height() - 9) / 2;
    EXPECT_EQ(pelvar::GetWindowPixel(combo.m_hWnd, rc.right - d - 5, d + 4), RGB(0, 128, 0));
    combo.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
