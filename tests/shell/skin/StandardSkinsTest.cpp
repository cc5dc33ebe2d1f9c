// The skins of standard windows: the subclassing chain, the theme file's values, skinned
// buttons and progress bars, skinned dialog frames and their manager.
#include "core/base/ShellServices.h"
#include "platform/win/controls/Controls.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Menu.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/net/DlgDownload.h"
#include "core/net/StaticData.h"
#include "shell/connect/DlgDownloadWnd.h"
#include "shell/skin/SkinButton.h"
#include "shell/skin/SkinWin.h"
#include "shell/skin/StandardSkins.h"
#include "shell/skin/SubclassWnd.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/WindowTheme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The macro is joined to "Skin/" with nothing between them, so it must itself end in a path
// separator.
const std::string kSkinsBuilt = std::string(PELVAR_PROGRAM_DIR) + "Skin/";

// The result is a temporary string. Callers take its c_str() within the same expression, and a
// pointer kept beyond that statement would dangle.
std::string BuiltTheme(const char* pszTemplate)
{
    return kSkinsBuilt + pszTemplate + "/image/window/theme.ini";
}

// ---------------------------------------------------------------------------------------------
// The chain

constexpr UINT kProbe = WM_USER + 300;
// A number of its own for the message sent from inside a handler. RecordingLink reacts to kProbe
// alone, so sending kInner from its handler cannot start the handler's work again without end.
constexpr UINT kInner = WM_USER + 301;

// Filled by the window procedure and the links alike, so the order of the log is the order in
// which the message passed through the chain.
struct ChainRecord
{
    std::vector<std::string> log;
    // Stays false unless the window procedure itself sees the chain gone at WM_NCDESTROY. A
    // message that never arrives therefore fails the test as well.
    bool ncDestroyUnchained = false;
};
// Points at the running fixture's record from SetUp to TearDown and is null otherwise, which is
// why the procedure and the links test it before writing.
ChainRecord* g_pChainRecord = nullptr;

// Stands at the end of the chain: a probe logged here as "window 1,2" has passed every attached
// link and still carries the wParam and lParam it was sent with.
LRESULT CALLBACK ChainTestProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (g_pChainRecord != nullptr)
    {
        if (nMsg == kProbe || nMsg == kInner)
            g_pChainRecord->log.push_back(std::string(nMsg == kProbe ? "window" : "inner") + " " +
                                          std::to_string(wParam) + "," + std::to_string(lParam));
        // Judged from within WM_NCDESTROY, the last message a window gets. Both halves must hold:
        // the map has no link for the handle, and the window's procedure pointer is this function
        // again and not the subclassing one.
        if (nMsg == WM_NCDESTROY)
            g_pChainRecord->ncDestroyUnchained =
                GetSubclassWndMap().Head(hWnd) == nullptr &&
                reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC)) == &ChainTestProc;
    }
    return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
}

// A link that leaves its name in the log and then passes the message on. It never swallows a
// message, so a name or "window" entry absent from the log means the chain lost it.
class RecordingLink : public CSubclassWnd
{
public:
    RecordingLink(std::string strName, bool bReenter = false)
        : m_strName(std::move(strName)), m_bReenter(bReenter)
    {
    }
    // The parameters are unnamed because CallDefault takes none: which message goes on is
    // remembered outside this method. That memory is what a message sent from within the handler
    // could disturb.
    LRESULT HandleMessage(UINT nMsg, WPARAM, LPARAM) override
    {
        if (nMsg == kProbe && g_pChainRecord != nullptr)
        {
            g_pChainRecord->log.push_back(m_strName);
            // A message sent from inside the handler, before the outer one is passed on.
            if (m_bReenter)
                ::SendMessage(m_hWnd, kInner, 7, 8);
        }
        // With bReenter set, a complete inner message has run by now, yet this call has to pass on
        // the outer kProbe with its own wParam and lParam.
        return CallDefault();
    }

private:
    std::string m_strName;
    bool m_bReenter;
};

class SubclassChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // SetUp runs before each test, but a window class is registered once per process. A second
        // RegisterClass with the same name would fail.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &ChainTestProc;
            wc.lpszClassName = "SkinChainTestWnd";
            ::RegisterClass(&wc);
            registered = true;
        }
        // Set before the window is created, because CreateWindowEx already sends messages to
        // ChainTestProc.
        g_pChainRecord = &m_record;
        m_hWnd = ::CreateWindowEx(0, "SkinChainTestWnd", "", WS_POPUP, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
    }
    // Links are locals of the test bodies and so are gone before this runs. The window may be gone
    // too, when the test destroyed it. The record pointer is cleared last, since DestroyWindow
    // still sends messages to the procedure that writes through it.
    void TearDown() override
    {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
        g_pChainRecord = nullptr;
    }
    HWND m_hWnd = nullptr;
    ChainRecord m_record;
};

TEST_F(SubclassChainTest, NewerLinkFirstThenOlderThenWindow)
{
    RecordingLink older("older"), newer("newer");
    ASSERT_TRUE(older.Attach(m_hWnd));
    ASSERT_TRUE(newer.Attach(m_hWnd));
    // The head of the chain is the link attached last, and it sees a message first.
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), &newer);
    // Both links hold the window's own procedure, although SubclassWndProc was already installed
    // when newer attached. That lets them leave in either order: whichever goes last still has the
    // right procedure to give back.
    EXPECT_EQ(older.m_pfnPrevWndProc, &ChainTestProc);
    EXPECT_EQ(newer.m_pfnPrevWndProc, &ChainTestProc);
    ::SendMessage(m_hWnd, kProbe, 1, 2);
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"newer", "older", "window 1,2"}));

    // Without the older link the newer one still works and the window stays subclassed.
    older.Attach(nullptr);
    EXPECT_FALSE(older.IsAttached());
    m_record.log.clear();
    ::SendMessage(m_hWnd, kProbe, 3, 4);
    // Taking out the older link must join newer directly to the window. The new parameters 3,4
    // show that this is a fresh pass and not a leftover of the first.
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"newer", "window 3,4"}));
    // As long as one link remains, the subclassing procedure has to stay installed. Restoring the
    // window's own procedure when older left would have cut newer off.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)),
              &SubclassWndProc);

    // The last one out gives the window its own procedure back.
    newer.Attach(nullptr);
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), nullptr);
    // An empty chain alone is not enough: the procedure pointer must be restored too, otherwise
    // messages would still enter SubclassWndProc with no link to handle them.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)), &ChainTestProc);
    m_record.log.clear();
    ::SendMessage(m_hWnd, kProbe, 5, 6);
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"window 5,6"}));
}

TEST_F(SubclassChainTest, AttachingByTheWindowObjectTakesItsHandleAndNoneLetsGo)
{
    CWnd* pWnd = CWnd::FromHandle(m_hWnd);
    RecordingLink link("link");
    ASSERT_TRUE(link.AttachWnd(pWnd));
    EXPECT_EQ(link.m_hWnd, m_hWnd);
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), &link);
    ::SendMessage(m_hWnd, kProbe, 1, 2);
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"link", "window 1,2"}));

    // A null window object, as a window without a handle, takes the link out of its chain.
    CWnd unmade;
    // Each round attaches anew because the one before ended detached. The cast gives both list
    // elements the type CWnd*, without which the type of the braced list could not be deduced from
    // a bare nullptr.
    for (CWnd* pNone : {static_cast<CWnd*>(nullptr), &unmade})
    {
        ASSERT_TRUE(link.AttachWnd(pWnd));
        // Letting go counts as success, so the call returns true although nothing is attached
        // afterwards.
        EXPECT_TRUE(link.AttachWnd(pNone));
        EXPECT_FALSE(link.IsAttached());
        EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), nullptr);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)),
                  &ChainTestProc);
    }
}

// Covers two ways of leaving that must not harm others: a link going out of scope while attached,
// and a link that names the window but was never put in its chain.
TEST_F(SubclassChainTest, DetachingTheNewerKeepsTheOlderAndADestroyedLinkLetsGo)
{
    RecordingLink older("older");
    {
        RecordingLink newer("newer");
        older.Attach(m_hWnd);
        newer.Attach(m_hWnd);
        // newer's destruction detaches it
    }
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), &older);
    ::SendMessage(m_hWnd, kProbe, 0, 0);
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"older", "window 0,0"}));
    // A link that is not in the window's chain changes nothing when it leaves.
    RecordingLink stranger("stranger");
    // The handle is written by hand, without Attach, so the stranger claims a window whose chain
    // does not hold it. Detaching it must search the chain, find nothing and leave older as head;
    // resetting the chain for that handle would drop older.
    stranger.m_hWnd = m_hWnd;
    stranger.Attach(nullptr);
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), &older);
}

// If Attach put a link in front without first taking it out, the link would end up as its own
// successor and a message would never reach the window.
TEST_F(SubclassChainTest, AttachingAnAttachedLinkAgainMovesItWithoutALoop)
{
    RecordingLink older("older"), link("link");
    ASSERT_TRUE(older.Attach(m_hWnd));
    ASSERT_TRUE(link.Attach(m_hWnd));
    // Again on the same window: still one link each, the message passes once through both.
    ASSERT_TRUE(link.Attach(m_hWnd));
    ::SendMessage(m_hWnd, kProbe, 1, 1);
    // One "link" entry and not two: the second Attach neither doubled the link nor lost older
    // behind it.
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"link", "older", "window 1,1"}));
    // To another window: the first chain lets it go.
    HWND hOther = ::CreateWindowEx(0, "SkinChainTestWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(hOther, nullptr);
    ASSERT_TRUE(link.Attach(hOther));
    m_record.log.clear();
    ::SendMessage(m_hWnd, kProbe, 2, 2);
    // The log is without "link" because attaching to the other window removed it here first. A
    // link has one m_hWnd, so it cannot serve two chains at a time.
    EXPECT_EQ(m_record.log, (std::vector<std::string>{"older", "window 2,2"}));
    link.Attach(nullptr);
    ::DestroyWindow(hOther);
}

TEST(StandardSkinFaceTest, TheFaceBrushFollowsTheThemeColour)
{
    pelvar::EnsureGuiApplication();
    // Reads the colour back out of the GDI brush, so the comparisons concern what would be painted
    // and not which handle was returned.
    const auto colourOf = [](HBRUSH hBrush)
    {
        LOGBRUSH lb{};
        ::GetObject(hBrush, sizeof lb, &lb);
        return lb.lbColor;
    };
    // The same colour is asked for twice before it changes, so the case with nothing to rebuild is
    // covered as well as the one where the earlier brush no longer fits.
    EXPECT_EQ(colourOf(GetStandardSkinFaceBrush(RGB(10, 20, 30))), RGB(10, 20, 30));
    EXPECT_EQ(colourOf(GetStandardSkinFaceBrush(RGB(10, 20, 30))), RGB(10, 20, 30));
    // After a skin change the new face colour, not the first one.
    EXPECT_EQ(colourOf(GetStandardSkinFaceBrush(RGB(200, 100, 50))), RGB(200, 100, 50));
}

// Nobody calls Attach(nullptr) here: the destruction of the window alone has to clear all three
// links. Their objects outlive the window, so a handle left in one of them would refer to a dead
// window.
TEST_F(SubclassChainTest, DestroyingTheWindowDetachesEveryLinkBeforeItsLastMessage)
{
    RecordingLink first("first"), second("second"), third("third");
    first.Attach(m_hWnd);
    second.Attach(m_hWnd);
    third.Attach(m_hWnd);
    ::DestroyWindow(m_hWnd);
    EXPECT_TRUE(m_record.ncDestroyUnchained);
    EXPECT_FALSE(first.IsAttached());
    EXPECT_FALSE(second.IsAttached());
    EXPECT_FALSE(third.IsAttached());
    EXPECT_EQ(GetSubclassWndMap().Head(m_hWnd), nullptr);
}

// In turn: newer logs itself and sends kInner 7,8, which the links pass on without logging, so the
// window logs "inner 7,8". Then newer's CallDefault hands kProbe 1,2 to older. Had the inner
// message stayed the remembered one, "inner 7,8" would appear twice, and "older" and "window 1,2"
// not at all.
TEST_F(SubclassChainTest, MessageSentInsideAHandlerLeavesCallDefaultOnTheOuterMessage)
{
    RecordingLink older("older"), newer("newer", true);
    older.Attach(m_hWnd);
    newer.Attach(m_hWnd);
    ::SendMessage(m_hWnd, kProbe, 1, 2);
    // The inner message went all the way through, and the outer one reached the older link and
    // the window with its own parameters.
    EXPECT_EQ(m_record.log,
              (std::vector<std::string>{"newer", "inner 7,8", "older", "window 1,2"}));
    // And nothing of it stays behind once the outer message is done.
    EXPECT_EQ(AfxGetThreadState()->m_lastSentMsg.message, 0u);
}

// ---------------------------------------------------------------------------------------------
// The theme file

TEST(ThemeFileTest, ColoursAreThreeTokensCutAtEachSeparator)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.path() / "theme.ini", "[Colours]\r\n"
                                                          "Blue=0 0 255\r\n"
                                                          "Commas=0,0,255\r\n"
                                                          "TwoBlanks=0  0 255\r\n"
                                                          "Empty=\r\n"
                                                          "Letters=red green blue\r\n");
    const CString file = (dir.path() / "theme.ini").string().c_str();
    // A colour that no entry of the file yields, so falling back to the default can be told from
    // reading a bad value as black.
    const COLORREF def = RGB(9, 8, 7);
    // An empty value falls back to the default just as a missing key does. Text that is present
    // but not a number does not fall back: each such token counts as 0. In TwoBlanks the tokens
    // are "0", "" and "0", so the 255 is never reached.
    const struct
    {
        const char* key;
        COLORREF expected;
    } cases[] = {
        {"Blue", RGB(0, 0, 255)},
        {"Commas", RGB(0, 0, 0)},    // the first token is all of it, read as 0
        {"TwoBlanks", RGB(0, 0, 0)}, // an empty token between the blanks, then 0
        {"Empty", def},
        {"Missing", def},
        {"Letters", RGB(0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadThemeColor("Colours", c.key, file, def), c.expected) << c.key;
}

// An image a theme names is always beside the theme file, and a value naming no file names no
// image (never the theme's folder itself).
TEST(ThemeFileTest, ImagesAreNamedBesideTheThemeFile)
{
    const CString theme = "C:\\Skin\\blue\\image\\window\\theme.ini";
    // Only what follows the last slash or backslash is kept and joined to the theme's folder.
    // "..\..\push.png" and "/tmp/other/push.png" therefore both become push.png beside theme.ini,
    // while "other\" leaves nothing after its separator and yields an empty path.
    const struct
    {
        const char* value;
        const char* expected;
    } cases[] = {
        {"push.png", "C:\\Skin\\blue\\image\\window\\push.png"},
        {"..\\..\\push.png", "C:\\Skin\\blue\\image\\window\\push.png"},
        {"/tmp/other/push.png", "C:\\Skin\\blue\\image\\window\\push.png"},
        {"other\\", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThemeImagePath(theme, c.value), c.expected) << c.value;
}

TEST(ThemeFileTest, TokenKeepsADoubleByteCharacterWhole)
{
    // "红" is C8 EC in GBK; "\x81\x40" is a character whose second byte is "@".
    const char* pszCursor = "\xC8\xEC\x81\x40 12\t\t3";
    // The call takes the cursor by reference and moves it past the token and one separator, so the
    // sequence of calls matters. Between the two tabs lies an empty token, which is returned as
    // such and not skipped. At the end of the text further calls give empty tokens.
    EXPECT_EQ(ReadThemeToken(pszCursor), "\xC8\xEC\x81\x40");
    EXPECT_EQ(ReadThemeToken(pszCursor), "12");
    EXPECT_EQ(ReadThemeToken(pszCursor), "");
    EXPECT_EQ(ReadThemeToken(pszCursor), "3");
    EXPECT_EQ(ReadThemeToken(pszCursor), "");
    // A lead byte at the very end does not read past the text.
    const char szLone[] = {'5', ' ', '\xC8', '\0'};
    pszCursor = szLone;
    EXPECT_EQ(ReadThemeToken(pszCursor), "5");
    // The lone lead byte is returned as a token of one byte. Taking two bytes for every lead byte
    // would swallow the terminator and go on reading behind the array.
    EXPECT_EQ(ReadThemeToken(pszCursor).GetLength(), 1);
}

// ---------------------------------------------------------------------------------------------
// Buttons and progress bars

// One solid colour per frame, so a pixel tells which frame was drawn.
COLORREF FrameColour(int nFrame)
{
    // Neighbouring frames differ by 15, 12 and 9 in the three channels, well over the tolerance of
    // 2 used when comparing. Frame 0 is (20, 200, 60) and frame 11, the highest written here, is
    // (185, 68, 159). From frame 16 on, red would exceed 255 and wrap.
    return RGB(20 + 15 * nFrame, 200 - 12 * nFrame, 60 + 9 * nFrame);
}

// Stacks the frames from top to bottom, which is how the skins pick a frame by its index. The
// function returns void because the ASSERT macros need that. A failed one leaves only this
// function, and the caller carries on.
void WriteStrip(const std::filesystem::path& file, int cx, int nFrames, int cyFrame)
{
    CImage image;
    ASSERT_TRUE(image.Create(cx, nFrames * cyFrame, 32, CImage::createAlphaChannel));
    for (int y = 0; y < nFrames * cyFrame; ++y)
    {
        // The address is asked for anew for each row, so the code does not depend on the image's
        // pitch or on whether its rows are stored bottom-up.
        auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
        const COLORREF c = FrameColour(y / cyFrame);
        for (int x = 0; x < cx; ++x, row += 4)
        {
            // A 32-bit bitmap stores blue first, the reverse of a COLORREF's order. The fourth
            // byte is alpha, and 255 makes the frame opaque so its colour reaches the window
            // unblended.
            row[0] = GetBValue(c);
            row[1] = GetGValue(c);
            row[2] = GetRValue(c);
            row[3] = 255;
        }
    }
    ASSERT_EQ(image.Save(file.string().c_str()), S_OK);
}

// These three must match the [Colours] section that WriteTestTheme writes as text. Changing one
// side alone breaks the tests that compare them.
constexpr COLORREF kThemeText = RGB(1, 2, 3);
constexpr COLORREF kThemeFace = RGB(210, 220, 230);
constexpr COLORREF kThemeBorder = RGB(90, 40, 10);

// A theme with strips of solid frames; bWithPush FALSE leaves the push button without image.
std::string WriteTestTheme(const testsupport::TempDir& dir, bool bWithPush = true)
{
    const auto folder = dir.path() / "window";
    std::filesystem::create_directories(folder);
    if (bWithPush)
        WriteStrip(folder / "push.png", 20, 5, 12);
    // Twelve frames are three check states of four frames each, and the radio strip's eight are
    // two states of four. The widths differ from the push button's 20 so that a test can tell by
    // width which strip a skin has loaded.
    WriteStrip(folder / "check.png", 13, 12, 13);
    WriteStrip(folder / "radio.png", 13, 8, 13);
    // Without the push image its key is left out as well, not just the file. No images for a
    // window frame are named at all, so dialogs under this theme keep their plain frame while
    // their buttons are skinned.
    testsupport::WriteFileBytes(folder / "theme.ini",
                                std::string("[Personality]\r\n") +
                                    (bWithPush ? "PushButton=push.png\r\n" : "") +
                                    "CheckButton=check.png\r\n"
                                    "RadioButton=radio.png\r\n"
                                    "[Colours]\r\n"
                                    "ButtonText=1 2 3\r\n"
                                    "3DFace=210 220 230\r\n"
                                    "BorderOutterColor=90 40 10\r\n");
    return (folder / "theme.ini").string();
}

// Receives what the dialog's parent side hears. Several dialogs may share one log, in which case
// the counts add up over all of them.
struct DialogLog
{
    std::vector<std::pair<int, int>> commands; // control id, notification
    int skinChanged = 0;
};

// The pointer to the log comes in as the creation parameter of WM_INITDIALOG and is kept in the
// dialog's own DWLP_USER slot, so each dialog finds its log without a global.
INT_PTR CALLBACK LoggingDialogProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_INITDIALOG)
    {
        ::SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        return TRUE;
    }
    auto* pLog = reinterpret_cast<DialogLog*>(::GetWindowLongPtr(hDlg, DWLP_USER));
    // Null for messages that arrive before WM_INITDIALOG and for dialogs made without a log. Both
    // are left to the default handling.
    if (pLog == nullptr)
        return FALSE;
    if (nMsg == WM_COMMAND)
    {
        // TRUE marks the command as handled, and nothing here ends the dialog. It therefore stays
        // open after an IDCANCEL and can be examined further.
        pLog->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    if (nMsg == WM_STANDARD_SKIN_CHANGED)
        ++pLog->skinChanged;
    return FALSE;
}

// The ids start well away from IDOK and IDCANCEL, so an IDCANCEL in the log can only stem from
// closing the dialog and not from one of these controls.
enum : int
{
    kIdPush = 101,
    kIdCheck = 102,
    kIdThree = 103,
    kIdRadio1 = 104,
    kIdRadio2 = 105,
    kIdGroup = 106,
    kIdProgress = 107,
};

// Builds seven controls, of which ObjectsOfDestroyedWindowsLeaveTheList counts each as one skin
// object. Adding or removing a control here changes the number expected there. The caller's style
// decides about caption and caption buttons.
pelvar::DialogTemplate ControlsTemplate(const char* pszCaption, DWORD dwStyle)
{
    pelvar::DialogTemplate t;
    t.style = dwStyle | DS_SETFONT;
    t.caption = pszCaption;
    t.fontFace = "宋体";
    t.pointSize = 9;
    t.cx = 200;
    t.cy = 120;
    auto item = [&t](const char* pszClass, const char* pszText, DWORD dwItemStyle, int x, int y,
                     int cx, int cy, int id)
    { t.AddItem(pszClass, pszText, dwItemStyle, x, y, cx, cy, id); };
    item("Button", "选项", BS_GROUPBOX, 6, 4, 110, 70, kIdGroup);
    item("Button", "自动检查更新", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 16, 90, 12, kIdCheck);
    item("Button", "三态", BS_AUTO3STATE | WS_TABSTOP, 12, 30, 90, 12, kIdThree);
    // WS_GROUP opens the radio group. The second radio button and the progress bar lack it and so
    // belong to the group, and the push button's WS_GROUP closes it. Automatic radio buttons clear
    // one another only within such a group.
    item("Button", "深海蓝", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 44, 90, 12, kIdRadio1);
    item("Button", "经典黑", BS_AUTORADIOBUTTON, 12, 57, 90, 12, kIdRadio2);
    item("msctls_progress32", "", 0, 6, 80, 188, 8, kIdProgress);
    item("Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 136, 98, 50, 14, kIdPush);
    return t;
}

// Looks at the head of the chain alone. The result is null when the window has no link and also
// when its newest link is of another type, so comparing with nullptr checks both presence and
// kind.
template <class T> T* SkinOf(HWND hWnd)
{
    return dynamic_cast<T*>(GetSubclassWndMap().Head(hWnd));
}

class StandardSkinsTest : public ::testing::Test
{
protected:
    // Sets the resource manager's template, which is separate from the theme. Each test still has
    // to call InstallStandardSkins itself, and before it makes its dialogs, since the skins attach
    // as windows are created.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        CResourceManager* pManager = CResourceManager::getInstance();
        pManager->SetResourcePath(kSkinsBuilt.c_str());
        ASSERT_TRUE(pManager->ChangeTemplate("blue"));
    }
    // Windows go first, while their skins are still in place, so each is released in the ordinary
    // way. RemoveStandardSkins then clears what remains. Windows a test has already destroyed are
    // skipped.
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (::IsWindow(h))
                ::DestroyWindow(h);
        RemoveStandardSkins();
    }
    // The dialog is noted in m_windows for TearDown. Without a log the dialog procedure handles
    // nothing beyond WM_INITDIALOG.
    HWND MakeDialog(const pelvar::DialogTemplate& t, DialogLog* pLog = nullptr)
    {
        HWND h = pelvar::CreateDialogFromTemplate(t, nullptr, &LoggingDialogProc,
                                                  reinterpret_cast<LPARAM>(pLog));
        m_windows.push_back(h);
        return h;
    }
    static CRect WindowRect(HWND h)
    {
        CRect rc;
        ::GetWindowRect(h, &rc);
        return rc;
    }
    // Hit test of a point in window coordinates.
    static int Hit(HWND h, CPoint pt)
    {
        // WM_NCHITTEST carries screen coordinates, hence the window's origin is added to the
        // point.
        const CRect rc = WindowRect(h);
        return static_cast<int>(
            ::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(rc.left + pt.x, rc.top + pt.y)));
    }
    // The client point that lies over a point of the window's frame.
    static POINT FramePointInClient(HWND h, CPoint ptWindow)
    {
        // SimulateMouse takes client coordinates even for the frame. The caption lies above the
        // client area, so its points come out with a negative y. They hold only while the frame
        // stays as it is, and have to be worked out again after a change of size.
        const CRect rc = WindowRect(h);
        POINT pt{rc.left + ptWindow.x, rc.top + ptWindow.y};
        ::ScreenToClient(h, &pt);
        return pt;
    }
    std::vector<HWND> m_windows;
};

TEST_F(StandardSkinsTest, PushButtonFrameFollowsItsState)
{
    // The object has no window at all. GetFrameIndex works from the fields alone, so they can be
    // set by hand.
    CSkinButton skin;
    // The rows show the precedence. Disabled gives 3 whatever else is set, pressed with hover 2,
    // and either of the two alone 1. Focus matters only when neither is set and gives 4, and with
    // nothing set the frame is 0.
    const struct
    {
        BOOL enabled, pressed, hover, focus;
        int frame;
    } cases[] = {
        {FALSE, TRUE, TRUE, TRUE, 3}, {TRUE, TRUE, TRUE, TRUE, 2},   {TRUE, TRUE, FALSE, TRUE, 1},
        {TRUE, FALSE, TRUE, TRUE, 1}, {TRUE, FALSE, FALSE, TRUE, 4}, {TRUE, FALSE, FALSE, FALSE, 0},
    };
    for (const auto& c : cases)
    {
        skin.m_bEnabled = c.enabled;
        skin.m_bPressed = c.pressed;
        skin.m_bHover = c.hover;
        skin.m_bFocus = c.focus;
        EXPECT_EQ(skin.GetFrameIndex(), c.frame) << c.enabled << c.pressed << c.hover << c.focus;
    }
    // A check box shows its check state's group of four, and no focused frame.
    skin.m_nKind = CSubclassWnd::KIND_CHECKBOX;
    // The last row above left the button enabled with every other flag off. Check state 2
    // therefore starts its group at 2 * 4 = 8, and hovering adds 1 to make 9.
    skin.m_nCheck = 2;
    EXPECT_EQ(skin.GetFrameIndex(), 8);
    skin.m_bHover = TRUE;
    EXPECT_EQ(skin.GetFrameIndex(), 9);
}

TEST_F(StandardSkinsTest, PushButtonPaintsItsFrameAndClicksOnlyWhenReleasedInside)
{
    testsupport::TempDir dir;
    InstallStandardSkins(WriteTestTheme(dir).c_str());
    DialogLog log;
    HWND hDlg = MakeDialog(ControlsTemplate("按钮", WS_POPUP | WS_CAPTION | WS_SYSMENU), &log);
    ASSERT_NE(hDlg, nullptr);
    HWND hPush = ::GetDlgItem(hDlg, kIdPush);
    auto* pSkin = SkinOf<CSkinButton>(hPush);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->m_nKind, CSubclassWnd::KIND_PUSHBUTTON);
    EXPECT_EQ(pSkin->m_clrText, kThemeText);
    ::ShowWindow(hDlg, SW_SHOW);
    ::SetFocus(hDlg);
    // The first frame expected is 0, which needs the push button to be without the focus: focused
    // it would show frame 4. Handling the pending events lets the dialog paint before pixels are
    // read.
    pelvar::ProcessPendingEvents();
    CRect rc;
    ::GetClientRect(hPush, &rc);
    const POINT centre{rc.Width() / 2, rc.Height() / 2};
    // The frame drawn, told by the colour of its stretched middle.
    auto frameShown = [&]
    {
        // Sampled six pixels above the lower edge and not at the centre, where the caption's text
        // could be hit instead of the frame.
        const COLORREF c = pelvar::GetWindowPixel(hPush, centre.x, rc.bottom - 6);
        for (int i = 0; i < 5; ++i)
            if (testsupport::Near(c, FrameColour(i), 2))
                return i;
        // No frame's colour matched. As -1 equals none of the expected indices, the comparison
        // fails and prints it.
        return -1;
    };
    EXPECT_EQ(frameShown(), 0);

    pelvar::SimulateMouse(hPush, WM_MOUSEMOVE, centre);
    pelvar::SimulateMouse(hPush, WM_LBUTTONDOWN, centre);
    EXPECT_TRUE(pSkin->m_bPressed);
    // The pressed flag is there as soon as the button goes down, but the hover flag may come later
    // through the message queue. Reading the frame without waiting could find 1 in place of 2.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pSkin->m_bHover == TRUE; }));
    EXPECT_EQ(frameShown(), 2) << "pressed and hovered";
    // Out while pressed: the pressed frame without hover.
    pelvar::SimulateMouse(hPush, WM_MOUSEMOVE, POINT{rc.right + 20, centre.y}, MK_LBUTTON);
    // The moves outside the button still reach it while it is held down. Dragging out clears the
    // look of hovering but keeps the press, so coming back in can resume it.
    EXPECT_TRUE(pSkin->m_bDraggedOut);
    EXPECT_EQ(frameShown(), 1);
    // Back in: pressed and hovered again.
    pelvar::SimulateMouse(hPush, WM_MOUSEMOVE, centre, MK_LBUTTON);
    EXPECT_EQ(frameShown(), 2);
    // Out again and released there: no click.
    pelvar::SimulateMouse(hPush, WM_MOUSEMOVE, POINT{rc.right + 20, centre.y}, MK_LBUTTON);
    pelvar::SimulateMouse(hPush, WM_LBUTTONUP, POINT{rc.right + 20, centre.y});
    EXPECT_FALSE(pSkin->m_bPressed);
    EXPECT_TRUE(log.commands.empty());
    // Pressed and released inside: one click, from the skin alone.
    pelvar::SimulateMouse(hPush, WM_LBUTTONDOWN, centre);
    pelvar::SimulateMouse(hPush, WM_LBUTTONUP, centre);
    // Exactly one entry: if the control's own click handling ran beside the skin's, the parent
    // would be told twice.
    EXPECT_EQ(log.commands, (std::vector<std::pair<int, int>>{{kIdPush, BN_CLICKED}}));
    // A capture left behind would keep sending all mouse input to this button.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(StandardSkinsTest, CheckBoxesAndRadioButtonsKeepTheirStateInTheSkin)
{
    testsupport::TempDir dir;
    InstallStandardSkins(WriteTestTheme(dir).c_str());
    DialogLog log;
    HWND hDlg = MakeDialog(ControlsTemplate("选项", WS_POPUP | WS_CAPTION | WS_SYSMENU), &log);
    ::ShowWindow(hDlg, SW_SHOW);
    pelvar::ProcessPendingEvents();
    // The point (5, 5) lies inside the controls, so press and release both count as inside and
    // make a full click.
    auto click = [](HWND h)
    {
        pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{5, 5});
        pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{5, 5});
    };

    HWND hCheck = ::GetDlgItem(hDlg, kIdCheck);
    auto* pCheck = SkinOf<CSkinButton>(hCheck);
    ASSERT_NE(pCheck, nullptr);
    EXPECT_EQ(pCheck->m_nKind, CSubclassWnd::KIND_CHECKBOX);
    // A box clicked twice told its parent twice and ends unchecked; the parent reads the new
    // state while it hears of the click.
    std::vector<LRESULT> seen;
    click(hCheck);
    seen.push_back(::SendMessage(hCheck, BM_GETCHECK, 0, 0));
    // The box shows the checked group of frames (the box is centred at the left edge).
    CRect rc;
    ::GetClientRect(hCheck, &rc);
    // The box is 13 pixels wide and sits at the left edge, so x = 6 is its middle column. Checked
    // is state 1, whose frames start at 4, and 5 is the hovered one. Either is accepted, because
    // the hover flag need not have arrived yet.
    const COLORREF box = pelvar::GetWindowPixel(hCheck, 6, rc.Height() / 2);
    EXPECT_TRUE(testsupport::Near(box, FrameColour(4), 2) ||
                testsupport::Near(box, FrameColour(5), 2))
        << "checked, hovered or not yet";
    click(hCheck);
    seen.push_back(::SendMessage(hCheck, BM_GETCHECK, 0, 0));
    EXPECT_EQ(log.commands,
              (std::vector<std::pair<int, int>>{{kIdCheck, BN_CLICKED}, {kIdCheck, BN_CLICKED}}));
    EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED}));

    // A three-state box steps round without a word.
    log.commands.clear();
    HWND hThree = ::GetDlgItem(hDlg, kIdThree);
    std::vector<LRESULT> states;
    for (int i = 0; i < 3; ++i)
    {
        click(hThree);
        states.push_back(::SendMessage(hThree, BM_GETCHECK, 0, 0));
    }
    // One step per click: 1, then 2, then back to 0. The state has to be kept by the skin for
    // this, while the parent receives no WM_COMMAND.
    EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    EXPECT_TRUE(log.commands.empty());

    // The space bar clicks a check box as the mouse does.
    ::SetFocus(hCheck);
    // The key goes to the window with the focus, which is why the check box was given it first.
    // Both halves of the key stroke are needed for one click. The box was last left unchecked, so
    // it ends checked.
    pelvar::SimulateKey(VK_SPACE, true, " ");
    pelvar::SimulateKey(VK_SPACE, false);
    EXPECT_EQ(::SendMessage(hCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(log.commands, (std::vector<std::pair<int, int>>{{kIdCheck, BN_CLICKED}}));

    // Radio buttons are clicked by the control, which checks one and clears the other.
    log.commands.clear();
    HWND hRadio1 = ::GetDlgItem(hDlg, kIdRadio1), hRadio2 = ::GetDlgItem(hDlg, kIdRadio2);
    ASSERT_NE(SkinOf<CSkinButton>(hRadio2), nullptr);
    EXPECT_EQ(SkinOf<CSkinButton>(hRadio2)->m_nKind, CSubclassWnd::KIND_RADIOBUTTON);
    click(hRadio1);
    click(hRadio2);
    EXPECT_EQ(::SendMessage(hRadio1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(::SendMessage(hRadio2, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Each radio button reports its own click once. Clearing the first when the second is checked
    // adds no further notification.
    EXPECT_EQ(log.commands,
              (std::vector<std::pair<int, int>>{{kIdRadio1, BN_CLICKED}, {kIdRadio2, BN_CLICKED}}));
    // A group box has the window class Button like the others, so the class name cannot tell them
    // apart and its kind has to come from the style.
    EXPECT_EQ(SkinOf<CSkinButton>(::GetDlgItem(hDlg, kIdGroup))->m_nKind,
              CSubclassWnd::KIND_GROUPBOX);
}

TEST_F(StandardSkinsTest, ButtonWithoutItsImageShowsAFlatFace)
{
    testsupport::TempDir dir;
    InstallStandardSkins(WriteTestTheme(dir, false).c_str());
    HWND hDlg = MakeDialog(ControlsTemplate("按钮", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    HWND hPush = ::GetDlgItem(hDlg, kIdPush);
    auto* pSkin = SkinOf<CSkinButton>(hPush);
    ASSERT_NE(pSkin, nullptr);
    // A missing image is no failed load: the skin still counts as loaded and paints from the
    // theme's colours.
    EXPECT_TRUE(pSkin->m_image.IsNull());
    EXPECT_TRUE(pSkin->m_bSkinLoaded);
    ::ShowWindow(hDlg, SW_SHOW);
    pelvar::ProcessPendingEvents();
    CRect rc;
    ::GetClientRect(hPush, &rc);
    // The leftmost column is the border and (3, 3) lies inside it. Both are compared exactly,
    // without tolerance, as flat fills involve no stretching or blending.
    EXPECT_EQ(pelvar::GetWindowPixel(hPush, 0, rc.Height() / 2), kThemeBorder);
    EXPECT_EQ(pelvar::GetWindowPixel(hPush, 3, 3), kThemeFace);
}

TEST_F(StandardSkinsTest, ProgressThumbCoversItsShareOfTheWidth)
{
    // The normal case is (pos - lower) * width / (upper - lower), so 37 of 100 on 200 pixels gives
    // 74. Positions beyond the range are cut to 0 or the full width. An empty or reversed range
    // has no share to work out: a position above lower fills the bar and any other leaves it
    // empty, which also avoids dividing by zero.
    const struct
    {
        int lower, upper, pos, width, thumb;
    } cases[] = {
        {0, 100, 0, 200, 0},   {0, 100, 100, 200, 200}, {0, 100, 37, 200, 74},
        {10, 20, 15, 100, 50}, {0, 100, 150, 80, 80},   {0, 100, -5, 80, 0},
        {50, 50, 50, 90, 0},   {50, 50, 51, 90, 90},    {60, 40, 70, 90, 90},
        {60, 40, 60, 90, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSkinProgress::ThumbWidth(c.lower, c.upper, c.pos, c.width), c.thumb)
            << c.lower << " " << c.upper << " " << c.pos;

    // On the window: the thumb image at upper, the background only at lower.
    InstallStandardSkins(BuiltTheme("blue").c_str());
    HWND hDlg = MakeDialog(ControlsTemplate("进度", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    HWND hBar = ::GetDlgItem(hDlg, kIdProgress);
    ASSERT_NE(SkinOf<CSkinProgress>(hBar), nullptr);
    ::ShowWindow(hDlg, SW_SHOW);
    CRect rc;
    ::GetClientRect(hBar, &rc);
    ::SendMessage(hBar, PBM_SETPOS, 0, 0);
    ::RedrawWindow(hBar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Read at position 0, so the middle shows the background alone. The range is never set here,
    // and the control's default of 0 to 100 makes 100 the full bar.
    const COLORREF bk = pelvar::GetWindowPixel(hBar, rc.Width() / 2, rc.Height() / 2);
    ::SendMessage(hBar, PBM_SETPOS, 100, 0);
    ::RedrawWindow(hBar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const COLORREF full = pelvar::GetWindowPixel(hBar, rc.Width() / 2, rc.Height() / 2);
    EXPECT_NE(bk, full);
    // Close to the right end the colour is the same as in the middle, which shows that the thumb
    // reaches the end and did not merely pass the half.
    EXPECT_EQ(pelvar::GetWindowPixel(hBar, rc.Width() - 3, rc.Height() / 2), full);
}

// ---------------------------------------------------------------------------------------------
// Dialog frames

TEST_F(StandardSkinsTest, MessageBoxGetsTheSkinnedFrameAndAnOpenDialogDoesNot)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    // The checks inside the handler run only if a box really comes up. This flag keeps the test
    // from passing when none does.
    bool bAsked = false;
    {
        // Called while the message box is open, so its window and skin can be examined. The result
        // set here becomes the return value of MessageBox. The answerer covers this block alone.
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                bAsked = true;
                auto* pFrame = SkinOf<CSkinWin>(r.hwnd);
                EXPECT_NE(pFrame, nullptr);
                // A plain test guards the pointer, because ASSERT_NE returns without a value and
                // cannot be used in a lambda that returns bool.
                if (pFrame != nullptr)
                {
                    EXPECT_TRUE(pFrame->m_bHasCaption);
                    EXPECT_EQ(pFrame->m_nCaptionHeight, 26);
                    // The system's caption bits are gone; its own frame stands in.
                    EXPECT_EQ(::GetWindowLong(r.hwnd, GWL_STYLE) & WS_CAPTION, 0);
                    CRect rcWindow = WindowRect(r.hwnd), rcClient;
                    ::GetClientRect(r.hwnd, &rcClient);
                    // What the frame takes from the height: the caption of 26, a lower border of 2
                    // and one pixel more, 29 in all.
                    EXPECT_EQ(rcWindow.Height() - rcClient.Height(), 26 + 2 + 1);
                }
                EXPECT_NE(SkinOf<CSkinButton>(::GetDlgItem(r.hwnd, IDOK)), nullptr);
                result = IDOK;
                return true;
            });
        EXPECT_EQ(::MessageBox(nullptr, "认证失败或认证已经过期，请重新登录。", "UbPelvar", MB_OK),
                  IDOK);
    }
    EXPECT_TRUE(bAsked);

    // This template differs from those that do get a frame only in its caption, "打开" (Open). The
    // skin therefore judges by the caption text, and passes over the dialog's controls along with
    // its frame.
    HWND hOpen = MakeDialog(ControlsTemplate("打开", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(GetSubclassWndMap().Head(hOpen), nullptr);
    EXPECT_EQ(GetSubclassWndMap().Head(::GetDlgItem(hOpen, kIdPush)), nullptr);
    EXPECT_EQ(::GetWindowLong(hOpen, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    // It keeps the plain caption of the default procedure, and drags by it.
    EXPECT_EQ(Hit(hOpen, CPoint(40, 10)), HTCAPTION);
    // A dialog without caption is left alone too.
    HWND hBare = MakeDialog(ControlsTemplate("", WS_POPUP));
    EXPECT_EQ(GetSubclassWndMap().Head(hBare), nullptr);
}

TEST_F(StandardSkinsTest, CaptionButtonsAnswerTheirHitCodes)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    pelvar::DialogTemplate t = ControlsTemplate("设置", WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                            WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    t.exStyle = WS_EX_CONTEXTHELP;
    HWND hDlg = MakeDialog(t);
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    // In order from the right edge inwards. The loop relies on it: the left side of one button is
    // the expected right side of the next.
    const int codes[] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP};
    int nRight = WindowRect(hDlg).Width() - 5;
    for (int nCode : codes)
    {
        const CRect rc = pFrame->GetButtonRect(nCode);
        ASSERT_FALSE(rc.IsRectEmpty()) << nCode;
        EXPECT_EQ(rc.right, nRight) << "side by side from the right, " << nCode;
        EXPECT_EQ(rc.top, 2);
        nRight = rc.left;
        EXPECT_EQ(Hit(hDlg, rc.CenterPoint()), nCode);
        // The rectangle's bottom is exclusive, so bottom - 1 is the last row that belongs to the
        // button.
        EXPECT_EQ(Hit(hDlg, CPoint(rc.left, rc.bottom - 1)), nCode) << "its whole height";
    }
    EXPECT_EQ(Hit(hDlg, CPoint(60, 12)), HTCAPTION);
    EXPECT_EQ(Hit(hDlg, CPoint(3, 13)), HTSYSMENU);

    // Help without minimise and maximise boxes sits right beside the close button.
    pelvar::DialogTemplate help = ControlsTemplate("帮助", WS_POPUP | WS_CAPTION | WS_SYSMENU);
    help.exStyle = WS_EX_CONTEXTHELP;
    HWND hHelp = MakeDialog(help);
    auto* pHelp = SkinOf<CSkinWin>(hHelp);
    ASSERT_NE(pHelp, nullptr);
    EXPECT_EQ(pHelp->GetButtonRect(HTHELP).right, pHelp->GetButtonRect(HTCLOSE).left);
    // With neither box in the style there is no rectangle for the button, and help moves up to
    // take the place beside close.
    EXPECT_TRUE(pHelp->GetButtonRect(HTMAXBUTTON).IsRectEmpty());
}

// A damaged border width in the theme must not put the client area outside the frame: the
// frame adds the width to the window's coordinates. Widths past the sane range read as the
// default of 2; a sound one is kept.
TEST_F(StandardSkinsTest, DamagedBorderWidthKeepsTheClientInsideTheFrame)
{
    testsupport::TempDir dir;
    const std::filesystem::path built = std::filesystem::path(BuiltTheme("blue")).parent_path();
    // The whole folder is copied, since images are looked for beside the theme file. A theme.ini
    // on its own would leave the dialog without a skinned frame.
    std::filesystem::copy(built, dir.path(), std::filesystem::copy_options::recursive);
    const std::string original = testsupport::ReadFileBytes(dir.path() / "theme.ini");
    const size_t nAt = original.find("BorderWidth=");
    ASSERT_NE(nAt, std::string::npos);
    const size_t nEnd = original.find_first_of("\r\n", nAt);
    const struct
    {
        const char* value;
        int expected;
    } cases[] = {{"2147483647", 2}, {"-2147483648", 2}, {"-5", 2}, {"100000", 2}, {"4", 4}};
    for (const auto& c : cases)
    {
        // Each round is built from the original text and not from the previous round's file, so
        // nAt and nEnd stay valid although the values differ in length. The cut at nEnd keeps the
        // line end.
        testsupport::WriteFileBytes(dir.path() / "theme.ini", original.substr(0, nAt) +
                                                                  "BorderWidth=" + c.value +
                                                                  original.substr(nEnd));
        InstallStandardSkins((dir.path() / "theme.ini").string().c_str());
        HWND hDlg = MakeDialog(ControlsTemplate("边框", WS_POPUP | WS_CAPTION | WS_SYSMENU));
        auto* pFrame = SkinOf<CSkinWin>(hDlg);
        ASSERT_NE(pFrame, nullptr) << c.value;
        EXPECT_EQ(pFrame->m_nBorderWidth, c.expected) << c.value;
        const CRect rcWindow = WindowRect(hDlg);
        CRect rcClient;
        ::GetClientRect(hDlg, &rcClient);
        // Borders on both sides plus one pixel: a width of 2 takes 5 pixels and a width of 4 takes
        // 9. Had a damaged value got through, the difference would not fit.
        EXPECT_EQ(rcWindow.Width() - rcClient.Width(), 2 * c.expected + 1) << c.value;
        EXPECT_EQ(rcWindow.Height() - rcClient.Height(), pFrame->m_nCaptionHeight + c.expected + 1)
            << c.value;
        ::DestroyWindow(hDlg);
        // Destroying the dialog and removing the skins ends the round, so the next install starts
        // without objects that still hold the previous width.
        RemoveStandardSkins();
    }
}

TEST_F(StandardSkinsTest, CloseButtonClosesAndDisabledMaximiseDoesNothing)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    DialogLog log;
    HWND hDlg = MakeDialog(
        ControlsTemplate("提示", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), &log);
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    // The style has a minimise box but no maximise box. Both buttons are then shown, with maximise
    // disabled, whereas a style with neither shows none of the two.
    EXPECT_EQ(pFrame->m_nDisabledButton, 1);
    EXPECT_FALSE(pFrame->GetButtonRect(HTMAXBUTTON).IsRectEmpty()) << "shown, disabled";
    ::ShowWindow(hDlg, SW_SHOW);
    pelvar::ProcessPendingEvents();
    // The button's place is worked out on every press, because minimising and restoring in between
    // changes the window.
    auto press = [&](int nCode)
    {
        const POINT pt = FramePointInClient(hDlg, pFrame->GetButtonRect(nCode).CenterPoint());
        pelvar::SimulateMouse(hDlg, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(hDlg, WM_LBUTTONUP, pt);
        pelvar::ProcessPendingEvents();
    };
    press(HTMAXBUTTON);
    EXPECT_FALSE(::IsZoomed(hDlg));
    EXPECT_TRUE(::IsWindowVisible(hDlg));
    press(HTMINBUTTON);
    EXPECT_TRUE(::IsIconic(hDlg));
    ::ShowWindow(hDlg, SW_RESTORE);
    pelvar::ProcessPendingEvents();
    // A greyed close item of the system menu greys the button, which then does nothing.
    ::EnableMenuItem(::GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ::RedrawWindow(hDlg, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // Changing the menu item alone is not enough for this check: the forced repaint of the frame
    // comes first, and the flag is read after it. The same goes for enabling the item again.
    EXPECT_FALSE(pFrame->m_bCloseEnabled);
    press(HTCLOSE);
    EXPECT_TRUE(log.commands.empty());
    ::EnableMenuItem(::GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    ::RedrawWindow(hDlg, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(pFrame->m_bCloseEnabled);
    // A dialog's close is its Cancel.
    press(HTCLOSE);
    EXPECT_EQ(log.commands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(StandardSkinsTest, ActivatingASkinnedDialogGivesAControlTheKeyboard)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    HWND hDlg = MakeDialog(ControlsTemplate("设置", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    ASSERT_NE(SkinOf<CSkinWin>(hDlg), nullptr);
    ::ShowWindow(hDlg, SW_SHOW);
    ::SetActiveWindow(hDlg);
    pelvar::ProcessPendingEvents();
    // IsChild is false for the dialog itself, so this holds only when one of its controls has the
    // focus.
    EXPECT_TRUE(::IsChild(hDlg, ::GetFocus()));
    EXPECT_TRUE(SkinOf<CSkinWin>(hDlg)->m_bActive);
}

TEST_F(StandardSkinsTest, WithoutSystemMenuThereIsNoCloseButton)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    HWND hDlg = MakeDialog(ControlsTemplate("进度", WS_POPUP | WS_CAPTION));
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->GetButtonRect(HTCLOSE).IsRectEmpty());
    const int cx = WindowRect(hDlg).Width();
    // Tries every second pixel of the caption's height over the full width. The assertion stops at
    // the first hit, so a failure gives one message and not hundreds.
    for (int y = 0; y < pFrame->m_nCaptionHeight; y += 2)
        for (int x = 0; x < cx; x += 2)
            ASSERT_NE(Hit(hDlg, CPoint(x, y)), HTCLOSE) << x << "," << y;
}

TEST_F(StandardSkinsTest, CaptionDoubleClicksMaximiseAndRestoreAndTheCaptionDrags)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    HWND hDlg =
        MakeDialog(ControlsTemplate("大小", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    ::ShowWindow(hDlg, SW_SHOW);
    pelvar::ProcessPendingEvents();
    const CRect rcBefore = WindowRect(hDlg);
    const POINT caption = FramePointInClient(hDlg, CPoint(60, 12));
    // The sequence Windows produces for a double click: down, up, double click in place of the
    // second down, up.
    pelvar::SimulateMouse(hDlg, WM_LBUTTONDOWN, caption);
    pelvar::SimulateMouse(hDlg, WM_LBUTTONUP, caption);
    pelvar::SimulateMouse(hDlg, WM_LBUTTONDBLCLK, caption);
    pelvar::SimulateMouse(hDlg, WM_LBUTTONUP, caption);
    EXPECT_TRUE(::IsZoomed(hDlg));
    // The maximise button restores in between; the caption's toggle keeps its own count.
    const POINT again = FramePointInClient(hDlg, CPoint(60, 12));
    pelvar::SimulateMouse(hDlg, WM_LBUTTONDBLCLK, again);
    pelvar::SimulateMouse(hDlg, WM_LBUTTONUP, again);
    EXPECT_FALSE(::IsZoomed(hDlg));
    // The exact rectangle from before maximising must come back, position included.
    EXPECT_EQ(WindowRect(hDlg), rcBefore);

    // Dragging the caption moves the dialog.
    const POINT grab = FramePointInClient(hDlg, CPoint(60, 12));
    pelvar::SimulateMouse(hDlg, WM_LBUTTONDOWN, grab);
    pelvar::SimulateMouse(hDlg, WM_MOUSEMOVE, POINT{grab.x + 30, grab.y + 20}, MK_LBUTTON);
    pelvar::SimulateMouse(hDlg, WM_LBUTTONUP, POINT{grab.x + 30, grab.y + 20});
    EXPECT_EQ(WindowRect(hDlg).TopLeft(), rcBefore.TopLeft() + CSize(30, 20));
    // And the edges of a resizable one size it.
    EXPECT_EQ(Hit(hDlg, CPoint(0, 40)), HTLEFT);
    // Right and bottom are exclusive, so width - 1 and height - 1 name the last pixel inside the
    // window.
    EXPECT_EQ(Hit(hDlg, CPoint(rcBefore.Width() - 1, rcBefore.Height() - 1)), HTBOTTOMRIGHT);
}

TEST_F(StandardSkinsTest, CaptionStripComesFromTheCaptionImagesActiveOrInactiveHalf)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    CImage caption;
    ASSERT_EQ(caption.Load((kSkinsBuilt + "blue/image/window/caption.png").c_str()), S_OK);
    // The image holds two strips of equal height, the active one above the inactive one, so cyHalf
    // is both the height of a strip and the offset of the second.
    const int cyHalf = caption.GetHeight() / 2;
    HWND hDlg = MakeDialog(ControlsTemplate("提示", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    ::ShowWindow(hDlg, SW_SHOW);
    ::SetActiveWindow(hDlg);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pFrame->m_bActive == TRUE; }));
    pelvar::ProcessPendingEvents();
    // Six pixels left of the close button, on a stretch of caption that has neither a button nor
    // the short title.
    const int x = pFrame->GetButtonRect(HTCLOSE).left - 6;
    // Compares row y of the window with row nSrcTop + y of the image, which presumes the strip is
    // drawn without vertical scaling. The image's middle column is taken because the strip is
    // stretched sideways. The outermost rows are left out at both ends.
    auto stripMatches = [&](int nSrcTop)
    {
        for (int y = 3; y < cyHalf - 2; ++y)
            if (!testsupport::Near(pelvar::GetWindowFramePixel(hDlg, x, y),
                                   caption.GetPixel(caption.GetWidth() / 2, nSrcTop + y), 2))
                return false;
        return true;
    };
    EXPECT_TRUE(stripMatches(0));
    ASSERT_TRUE(
        pelvar::SaveWindowPng(hDlg, testsupport::ScreenshotPath("skin_caption_active.png")));

    // Another window takes the activation: the inactive half.
    HWND hOther = MakeDialog(ControlsTemplate("", WS_POPUP));
    ::ShowWindow(hOther, SW_SHOW);
    ::SetActiveWindow(hOther);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pFrame->m_bActive == FALSE; }));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(stripMatches(cyHalf));
    // The first half must fail to match now. Without this, an image with two equal halves would
    // pass both checks and prove nothing.
    EXPECT_FALSE(stripMatches(0));
    ASSERT_TRUE(
        pelvar::SaveWindowPng(hDlg, testsupport::ScreenshotPath("skin_caption_inactive.png")));
}

// ---------------------------------------------------------------------------------------------
// The manager

TEST_F(StandardSkinsTest, ApplySkinThemeReloadsFramesAndPushButtonsOnly)
{
    testsupport::TempDir dir;
    const std::string strFirst = WriteTestTheme(dir);
    InstallStandardSkins(strFirst.c_str());
    DialogLog log;
    HWND hDlg = MakeDialog(ControlsTemplate("设置", WS_POPUP | WS_CAPTION | WS_SYSMENU), &log);
    // The test theme has no frame images: the dialog keeps the plain frame.
    EXPECT_EQ(SkinOf<CSkinWin>(hDlg), nullptr);
    auto* pPush = SkinOf<CSkinButton>(::GetDlgItem(hDlg, kIdPush));
    auto* pCheck = SkinOf<CSkinButton>(::GetDlgItem(hDlg, kIdCheck));
    ASSERT_NE(pPush, nullptr);
    ASSERT_NE(pCheck, nullptr);
    // The widths identify the strips: 20 and 13 belong to the test theme, and the 60 expected
    // later belongs to the blue one.
    EXPECT_EQ(pPush->m_image.GetWidth(), 20);
    EXPECT_EQ(pCheck->m_image.GetWidth(), 13);

    HWND hFramed = MakeDialog(ControlsTemplate("下载", WS_POPUP | WS_CAPTION | WS_SYSMENU), &log);
    EXPECT_EQ(SkinOf<CSkinWin>(hFramed), nullptr);

    // A real theme now: push buttons and frames reload, check boxes keep theirs.
    ApplySkinTheme(BuiltTheme("blue").c_str());
    EXPECT_EQ(GetSkinThemePath(), BuiltTheme("blue").c_str());
    EXPECT_EQ(pPush->m_image.GetWidth(), 60);
    EXPECT_EQ(pCheck->m_image.GetWidth(), 13);
    // Twelve frames of 13 rows make 156, so the check box still holds the very strip of the test
    // theme.
    EXPECT_EQ(pCheck->m_image.GetHeight(), 12 * 13);

    HWND hSkinned = MakeDialog(ControlsTemplate("升级", WS_POPUP | WS_CAPTION | WS_SYSMENU), &log);
    auto* pFrame = SkinOf<CSkinWin>(hSkinned);
    ASSERT_NE(pFrame, nullptr);
    // Three dialogs write to this log, but only hSkinned has a frame. The increase by one
    // therefore shows that the message goes to framed dialogs and to no others.
    const int nBefore = log.skinChanged;
    ApplySkinTheme(BuiltTheme("black").c_str());
    EXPECT_EQ(log.skinChanged, nBefore + 1) << "one frame, one message";
    EXPECT_TRUE(pFrame->m_bSkinLoaded);

    // A reload that fails leaves the frame attached but unloaded: the window keeps its style.
    ApplySkinTheme(strFirst.c_str());
    // The first theme names no frame images, so loading the frame fails. The object stays in the
    // chain, WS_CAPTION stays removed, and the dialog is still told of the change, which brings
    // the count to two.
    EXPECT_FALSE(pFrame->m_bSkinLoaded);
    EXPECT_EQ(SkinOf<CSkinWin>(hSkinned), pFrame);
    EXPECT_EQ(::GetWindowLong(hSkinned, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(log.skinChanged, nBefore + 2);
}

TEST_F(StandardSkinsTest, ObjectsOfDestroyedWindowsLeaveTheList)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    // Taken after installing and before any window is made, so every later comparison is against a
    // list without this test's objects.
    const INT_PTR nBefore = GetSkinObjectList().GetCount();
    int nSkinnedBoxes = 0;
    {
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // The comparison adds 1 or 0. Counting the skinned boxes matters, for without
                // skins the list would stay the same length for the wrong reason.
                nSkinnedBoxes += SkinOf<CSkinWin>(r.hwnd) != nullptr;
                result = IDCANCEL;
                return true;
            });
        for (int i = 0; i < 100; ++i)
            ::MessageBox(nullptr, "要重新连接吗？", "用户中心", MB_OKCANCEL);
    }
    EXPECT_EQ(nSkinnedBoxes, 100);
    EXPECT_EQ(GetSkinObjectList().GetCount(), nBefore);

    // A dialog closed from its own caption button is released after the click's handling.
    HWND hDlg = MakeDialog(ControlsTemplate("提示", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    auto* pFrame = SkinOf<CSkinWin>(hDlg);
    ASSERT_NE(pFrame, nullptr);
    // One object for the frame and one for each of the seven controls in ControlsTemplate.
    EXPECT_EQ(GetSkinObjectList().GetCount(), nBefore + 8) << "the frame and seven controls";
    ::DestroyWindow(hDlg);
    EXPECT_EQ(GetSkinObjectList().GetCount(), nBefore);

    // Shut-down detaches what is left and gives frames their caption back.
    HWND hLeft = MakeDialog(ControlsTemplate("提示", WS_POPUP | WS_CAPTION | WS_SYSMENU));
    // Called while the dialog still exists, unlike in the cases above. The objects have to leave a
    // living window and undo their change of its style.
    RemoveStandardSkins();
    EXPECT_TRUE(GetSkinObjectList().IsEmpty());
    EXPECT_EQ(GetSubclassWndMap().Head(hLeft), nullptr);
    EXPECT_EQ(::GetWindowLong(hLeft, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    RemoveStandardSkins(); // a second call finds nothing to do
}

TEST_F(StandardSkinsTest, TemplatesScreenshots)
{
    // Nothing compares these pictures with a stored one. The test checks that each template yields
    // a skinned frame and that its image can be written.
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        ASSERT_TRUE(CResourceManager::getInstance()->ChangeTemplate(pszTemplate));
        InstallStandardSkins(BuiltTheme(pszTemplate).c_str());
        HWND hDlg = MakeDialog(
            ControlsTemplate("标准窗口皮肤", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
        ASSERT_NE(SkinOf<CSkinWin>(hDlg), nullptr);
        ::SendDlgItemMessage(hDlg, kIdCheck, BM_SETCHECK, BST_CHECKED, 0);
        ::SendDlgItemMessage(hDlg, kIdThree, BM_SETCHECK, BST_INDETERMINATE, 0);
        ::SendDlgItemMessage(hDlg, kIdRadio2, BM_SETCHECK, BST_CHECKED, 0);
        ::SendDlgItemMessage(hDlg, kIdProgress, PBM_SETPOS, 60, 0);
        ::EnableWindow(::GetDlgItem(hDlg, kIdRadio1), FALSE);
        ::ShowWindow(hDlg, SW_SHOW);
        ::SetActiveWindow(hDlg);
        pelvar::ProcessPendingEvents();
        EXPECT_TRUE(pelvar::SaveWindowPng(
            hDlg, testsupport::ScreenshotPath(
                      (std::string("skin_dialog_") + pszTemplate + ".png").c_str())));
        ::DestroyWindow(hDlg);
        // Each round removes its skins so that the next template's install starts from none.
        RemoveStandardSkins();
    }
    // The resource manager is a single shared instance, so the template chosen last would
    // otherwise outlive this test.
    ASSERT_TRUE(CResourceManager::getInstance()->ChangeTemplate("blue"));
}

// The program's own dialogs as a trader meets them: the refused login's message box and the
// download dialog, each with the skin's caption, border and buttons.
TEST_F(StandardSkinsTest, ProgramDialogsWearTheSkin)
{
    InstallStandardSkins(BuiltTheme("blue").c_str());
    bool bShown = false;
    {
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                auto* pFrame = SkinOf<CSkinWin>(r.hwnd);
                EXPECT_NE(pFrame, nullptr);
                EXPECT_NE(SkinOf<CSkinButton>(::GetDlgItem(r.hwnd, IDOK)), nullptr);
                ::ShowWindow(r.hwnd, SW_SHOW);
                ::SetActiveWindow(r.hwnd);
                pelvar::ProcessPendingEvents();
                // The picture has to be taken here, inside the handler, because the box is closed
                // as soon as it returns.
                bShown = pelvar::SaveWindowPng(
                    r.hwnd, testsupport::ScreenshotPath("skin_refused_login.png"));
                result = IDOK;
                return true;
            });
        ShowDlgTxt("", "认证失败或认证已经过期，请重新登录。", CDlgTxt::TYPE_OK);
    }
    EXPECT_TRUE(bShown);

    // Any earlier instance is dropped and the factory set before GetInstance is called, so that
    // the new instance gets its window from CDlgDownloadWnd::Make. The cast below confirms that it
    // did.
    CDlgDownload::DeleteInstance();
    SetDownloadWindowFactory(&CDlgDownloadWnd::Make);
    CDlgDownload* pDownload = CDlgDownload::GetInstance();
    auto* pWnd = dynamic_cast<CDlgDownloadWnd*>(pDownload->GetWindow());
    ASSERT_NE(pWnd, nullptr);
    EXPECT_NE(SkinOf<CSkinWin>(pWnd->GetSafeHwnd()), nullptr);
    EXPECT_NE(SkinOf<CSkinProgress>(pWnd->GetProgressCtrl().GetSafeHwnd()), nullptr);
    CDS_GoodsTableData goods;
    // The report of 40 out of 100 is what brings the window up: nothing in this test shows it
    // directly.
    pDownload->OnDownloadProgress(&goods, 40, 100);
    ASSERT_TRUE(pWnd->IsWindowVisible());
    ::SetActiveWindow(pWnd->GetSafeHwnd());
    pWnd->RedrawWindow(nullptr, nullptr,
                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(pWnd->GetSafeHwnd(),
                                      testsupport::ScreenshotPath("skin_download_dialog.png")));
    // This window is not in m_windows, so TearDown would not destroy it. Deleting the instance
    // comes first, and the factory is then reset so that later tests do not create real download
    // windows.
    CDlgDownload::DeleteInstance();
    SetDownloadWindowFactory(nullptr);
}

} // namespace
