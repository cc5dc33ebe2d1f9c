// Resources by id: dialog templates and their unit conversion, strings, menus and pop-up
// tracking, pictures, raw resources, in-memory templates and damaged scripts.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win/mfc/Dialog.h"
#include "platform/win/user/Menu.h"
#include "platform/win/user/Resource.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Checks the user-level and MFC resource calls against fixed ids in the 95xx range, with 9599
// standing for an id that does not exist. Each test loads a resource, then reads it back through
// ordinary window, menu or device-context calls and compares exact values. Modal dialogs and menus
// would wait for a user, so those tests first install a scoped answerer that picks the result.
// Dialog notifications reach the test body through a global vector that RecordingDlgProc fills.
// The last test writes its own scripts to a temporary folder and registers them while running.
class ResourceTest : public GuiTest
{
};

HINSTANCE Module()
{
    return GetModuleHandle(nullptr);
}

// Points at a vector owned by the running test, because a plain dialog procedure has no captures
// to carry it. Null means that notifications are not recorded.
std::vector<std::pair<int, int>>* g_notes;

// Stores each WM_COMMAND as a pair of control id (low word) and notification code (high word). It
// returns FALSE even for commands it records, which leaves them to the default dialog handling.
INT_PTR CALLBACK RecordingDlgProc(HWND, UINT m, WPARAM w, LPARAM)
{
    // TRUE here lets the dialog manager give the focus to the first suitable control.
    if (m == WM_INITDIALOG)
        return TRUE;
    if (m == WM_COMMAND && g_notes)
        g_notes->push_back({LOWORD(w), HIWORD(w)});
    return FALSE;
}

// Returns a control's rectangle in the dialog's client coordinates, the space in which converted
// template positions can be compared.
RECT ChildRect(HWND dlg, int id)
{
    RECT r{};
    HWND c = GetDlgItem(dlg, id);
    GetWindowRect(c, &r);
    // A RECT has the layout of two POINTs, so a count of 2 converts both corners from screen to
    // client coordinates.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(ResourceTest, DialogFromResourceHasItsControlsAtConvertedPositions)
{
    std::vector<std::pair<int, int>> notes;
    // Set before the dialog is created, so an edit notification sent during creation would also be
    // counted and would break the total of 3 below.
    g_notes = &notes;
    HWND dlg =
        Track(CreateDialogParam(Module(), MAKEINTRESOURCE(9500), nullptr, RecordingDlgProc, 0));
    ASSERT_NE(dlg, nullptr);
    char caption[64] = {};
    GetWindowText(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "个股设置");
    // "宋体" 9 points is 12 pixels high with 6-pixel Latin characters: a dialog unit is 6/4
    // pixels across and 12/8 down, rounded as Windows rounds.
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dlg, &unit);
    EXPECT_EQ(unit.right, 6);
    EXPECT_EQ(unit.bottom, 12);
    RECT edit = ChildRect(dlg, 1001);
    EXPECT_EQ(edit.left, 60);   // 40 * 6 / 4
    EXPECT_EQ(edit.top, 9);     // 6 * 12 / 8
    EXPECT_EQ(edit.right, 180); // (40 + 80) * 6 / 4
    EXPECT_EQ(edit.bottom, 27); // 9 + 12 * 12 / 8
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 300);  // 200 * 6 / 4
    EXPECT_EQ(client.bottom, 150); // 100 * 12 / 8
    RECT ok = ChildRect(dlg, IDOK);
    // The same conversion read backwards: 135 is 90 * 6 / 4 and 120 is 80 * 12 / 8, so the button
    // sits at 90, 80 in dialog units.
    EXPECT_EQ(ok.left, 135);
    EXPECT_EQ(ok.top, 120);
    // Typing into the edit notifies the dialog; the style upper-cases.
    ShowWindow(dlg, SW_SHOW);
    SetFocus(GetDlgItem(dlg, 1001));
    // One WM_CHAR goes out per byte, and each should raise one EN_CHANGE. The cast through
    // unsigned char keeps a byte above 0x7F from being sign-extended in the WPARAM.
    for (char c : std::string("sh6"))
        SendMessage(GetDlgItem(dlg, 1001), WM_CHAR, static_cast<unsigned char>(c), 1);
    char text[32] = {};
    GetDlgItemText(dlg, 1001, text, sizeof text);
    EXPECT_STREQ(text, "SH6");
    int changes = 0;
    for (auto& n : notes)
        changes += n.first == 1001 && n.second == EN_CHANGE;
    EXPECT_EQ(changes, 3);
    // The icon static loaded its picture from the resource its text names.
    pelvar::ProcessPendingEvents();
    HWND icon = GetDlgItem(dlg, 1003);
    RECT ir;
    GetClientRect(icon, &ir);
    EXPECT_EQ(ir.right, 16); // takes the picture's size
    EXPECT_EQ(pelvar::GetWindowPixel(icon, 8, 8), RGB(255, 0, 0));
    // notes is a local vector, so the pointer is cleared before it goes out of scope; other
    // dialogs in these tests use the same procedure.
    g_notes = nullptr;
    pelvar::SaveWindowPng(dlg, testsupport::ScreenshotPath("pelvar-resource-dialog.png"));
}

TEST_F(ResourceTest, DialogResourceWithoutFontUsesTheSystemFontAndCanBeNamed)
{
    pelvar::DialogTemplate t;
    ASSERT_TRUE(pelvar::LoadDialogResource("HiddenPanel", t)); // names ignore case
    // Masking with both flags checks two things at once: WS_CHILD must be set and WS_VISIBLE must
    // be clear.
    EXPECT_EQ(t.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD));
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].style & WS_VISIBLE, 0u);
    EXPECT_EQ(t.items[0].style & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    EXPECT_FALSE(pelvar::LoadDialogResource(MAKEINTRESOURCE(9599), t));
}

TEST_F(ResourceTest, ModalDialogFromResourceIsAnsweredByTheHook)
{
    pelvar::ScopedModalAnswerer answer(
        [](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // The value placed in result becomes DoModal's return value. Returning true only for
            // dialog 9500 also proves that the request carries the template's id.
            result = IDOK;
            return r.kind == pelvar::ModalKind::Dialog && r.id == 9500;
        });
    CDialog dlg(9500);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ResourceTest, StringsLoadWholeCharactersOnly)
{
    char buf[64];
    // 18 bytes are seven Chinese characters at two bytes each (14), one comma and three dots. The
    // result counts bytes without the terminator.
    EXPECT_EQ(LoadString(Module(), 9501, buf, sizeof buf), 18);
    EXPECT_STREQ(buf, "数据更新,请稍候...");
    // Seven bytes of room: three Chinese characters, not half of the fourth.
    EXPECT_EQ(LoadString(Module(), 9501, buf, 8), 6);
    EXPECT_STREQ(buf, "数据更");
    // A missing string returns 0 and also empties the buffer, so the text from the previous call
    // does not linger.
    EXPECT_EQ(LoadString(Module(), 9599, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    const char* direct = nullptr;
    // With a size of 0, LoadString stores a pointer to the resource's own text instead of copying
    // it, so the address of the pointer is passed as the buffer. The comparison below also relies
    // on that text being zero-terminated.
    EXPECT_EQ(LoadString(Module(), 9502, reinterpret_cast<LPTSTR>(&direct), 0), 5);
    EXPECT_STREQ(direct, "Ready");
}

TEST_F(ResourceTest, MenuResourceKeepsItsItemsAndStates)
{
    HMENU bar = LoadMenu(Module(), MAKEINTRESOURCE(9510));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    HMENU pop = GetSubMenu(bar, 0);
    ASSERT_NE(pop, nullptr);
    ASSERT_EQ(GetMenuItemCount(pop), 5);
    EXPECT_EQ(GetMenuItemID(pop, 0), 9511u);
    EXPECT_EQ(GetMenuItemID(pop, 2), 0u); // separator
    // The item at position 4 opens a sub-menu and has no command id, which GetMenuItemID reports
    // as -1.
    EXPECT_EQ(GetMenuItemID(pop, 4), static_cast<UINT>(-1));
    EXPECT_TRUE(GetMenuState(pop, 9512, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(pop, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(bar, 9513, MF_BYCOMMAND) & MF_GRAYED); // found in the sub-menu
    char text[32];
    GetMenuString(pop, 9514, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "黄金分割");
    CMenu menu;
    // CMenu destroys the menu it holds in its destructor, so only the raw handle bar needs an
    // explicit DestroyMenu.
    EXPECT_TRUE(menu.LoadMenu(9510));
    CString s;
    menu.GetSubMenu(0)->GetMenuString(0, s, MF_BYPOSITION);
    EXPECT_STREQ(s.GetString(), "线段");
    EXPECT_EQ(LoadMenu(Module(), MAKEINTRESOURCE(9599)), nullptr);
    DestroyMenu(bar);
    EXPECT_FALSE(IsMenu(pop)); // destroyed with its parent
}

// Runs the same menu through four answers: a returned command, a posted command, a greyed item and
// no choice.
TEST_F(ResourceTest, TrackPopupMenuIsAnsweredByTheModalHook)
{
    HWND owner = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    std::vector<UINT> commands;
    int inits = 0;
    SetHandler(owner,
               [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&)
               {
                   if (m == WM_COMMAND)
                       commands.push_back(LOWORD(w));
                   if (m == WM_INITMENUPOPUP)
                       ++inits;
                   return false;
               });
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 10, "区间统计");
    menu.AppendMenu(MF_STRING, 20, "放大");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 30, "缩小");
    // The hook captures this by reference, so assigning a new value before each call changes which
    // item gets chosen.
    UINT answer = 20;
    std::string shown;
    pelvar::ScopedModalAnswerer hook(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Menu)
                return false;
            // The request text lists the item captions separated by line feeds, greyed items
            // included.
            shown = r.text;
            EXPECT_EQ(r.pt.x, 50);
            result = answer;
            return true;
        });
    // The command returned.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 50, 60, CWnd::FromHandle(owner)),
              20);
    EXPECT_EQ(shown, "区间统计\n放大\n缩小");
    // TPM_NONOTIFY suppresses WM_INITMENUPOPUP, so the count stays 0 here and rises to 1 with the
    // next call, which omits that flag.
    EXPECT_EQ(inits, 0);
    // The command posted to the owner.
    answer = 10;
    // Without TPM_RETURNCMD the result only tells success. The command itself is posted as
    // WM_COMMAND, so pending events must run before commands holds it.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 50, 60, CWnd::FromHandle(owner)));
    EXPECT_EQ(inits, 1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(commands, std::vector<UINT>{10});
    // A greyed item cannot be chosen; nothing is posted.
    answer = 30;
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 50, 60, owner, nullptr), 0);
    // An answer of 0 stands for a menu closed without a choice: the call returns FALSE and
    // commands keeps its single earlier entry.
    answer = 0;
    EXPECT_FALSE(menu.TrackPopupMenu(0, 50, 60, CWnd::FromHandle(owner)));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ResourceTest, MenuCallsEditItems)
{
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "一");
    AppendMenu(m, MF_STRING, 3, "三");
    // With MF_BYCOMMAND the position argument is a command id: the new item goes in front of item
    // 3, giving the order 1, 2, 3.
    InsertMenu(m, 3, MF_BYCOMMAND | MF_STRING, 2, "二");
    EXPECT_EQ(GetMenuItemID(m, 1), 2u);
    // CheckMenuItem returns the previous state, so the first call reports unchecked and the second
    // reports checked.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 2, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // Item 1 is left checked on purpose for the later steps: the state query reads the mark back
    // and the radio call must remove it.
    ModifyMenu(m, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED | MF_GRAYED, 1, "壹");
    MENUITEMINFO mii{};
    char buf[16];
    // cbSize must be filled in before the call. cch goes in as the size of the buffer that
    // dwTypeData points at.
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    mii.dwTypeData = buf;
    mii.cch = sizeof buf;
    ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &mii));
    EXPECT_EQ(mii.wID, 1u);
    // In the Windows headers MFS_GRAYED is 3 but MF_GRAYED is 1. The mask is therefore 8 | 3 = 11
    // and the expected value 8 | 1 = 9, which also requires the separate disabled bit (2) to be
    // clear.
    EXPECT_EQ(mii.fState & (MFS_CHECKED | MFS_GRAYED), static_cast<UINT>(MFS_CHECKED | MF_GRAYED));
    EXPECT_STREQ(buf, "壹");
    // Marks item 3 and clears the rest of the range 1 to 3, including the mark ModifyMenu put on
    // item 1.
    CheckMenuRadioItem(m, 1, 3, 3, MF_BYCOMMAND);
    EXPECT_FALSE(GetMenuState(m, 1, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 3, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(DeleteMenu(m, 2, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(m), 2);
    EXPECT_FALSE(RemoveMenu(m, 99, MF_BYCOMMAND));
    DestroyMenu(m);
    // The handle is dead after DestroyMenu, and a count of -1 reports that, as opposed to 0 for an
    // empty menu.
    EXPECT_EQ(GetMenuItemCount(m), -1);
}

TEST_F(ResourceTest, PicturesLoadByIdAndFromFiles)
{
    HBITMAP bmp = LoadBitmap(Module(), MAKEINTRESOURCE(9520));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Pixels from opposite corners of the 4 by 3 picture are compared, so an image loaded upside
    // down or mirrored would fail.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 255));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    EXPECT_EQ(LoadBitmap(Module(), MAKEINTRESOURCE(9599)), nullptr);
    EXPECT_NE(LoadIcon(Module(), MAKEINTRESOURCE(9530)), nullptr);
    EXPECT_NE(LoadCursor(Module(), MAKEINTRESOURCE(9531)), nullptr);
    // Without a module the system's own cursors and icons are meant.
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
    HANDLE big = LoadImage(Module(), MAKEINTRESOURCE(9530), IMAGE_ICON, 32, 32, 0);
    EXPECT_NE(big, nullptr);
    std::string path = (std::filesystem::temp_directory_path() / "pelvar-res-test.bmp").string();
    std::string bytes;
    ASSERT_TRUE(pelvar::FindResourceBytes(RT_BITMAP, MAKEINTRESOURCE(9520), bytes));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadImage opens it. The resource bytes are written unchanged and must form a loadable bitmap
    // file by themselves.
    std::ofstream(path, std::ios::binary) << bytes;
    HANDLE fromFile = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    EXPECT_NE(fromFile, nullptr);
    DeleteObject(fromFile);
    EXPECT_EQ(LoadImage(nullptr, "/nonexistent/x.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    std::filesystem::remove(path);
}

TEST_F(ResourceTest, RawResourcesByTypeAndName)
{
    HRSRC r = FindResource(Module(), MAKEINTRESOURCE(9550), "XML");
    ASSERT_NE(r, nullptr);
    const char* p = static_cast<const char*>(LockResource(LoadResource(Module(), r)));
    // The string is built from pointer and size because raw resource bytes carry no promise of a
    // terminator.
    std::string xml(p, SizeofResource(Module(), r));
    EXPECT_NE(xml.find("<dialog title="), std::string::npos);
    r = FindResource(Module(), "notice", "text");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(Module(), r), 12u);
    // The type and the id must both match: here the type exists with another id, and on the next
    // line the id exists under another type.
    EXPECT_EQ(FindResource(Module(), MAKEINTRESOURCE(9551), "XML"), nullptr);
    EXPECT_EQ(FindResource(Module(), MAKEINTRESOURCE(9550), "PNG"), nullptr);
    EXPECT_NE(FindResource(Module(), MAKEINTRESOURCE(9540), "PNG"), nullptr);
}

TEST_F(ResourceTest, DialogResourceReadsBackAsWindowsTemplateBytes)
{
    HRSRC r = FindResource(Module(), MAKEINTRESOURCE(9500), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    auto bytes = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(Module(), r)));
    EXPECT_EQ(bytes->cdit, 6);
    EXPECT_EQ(bytes->cx, 200);
    // One template is filled by parsing the binary form, the other straight from the resource.
    // Comparing them field by field shows that the conversion to bytes loses none of the checked
    // values.
    pelvar::DialogTemplate fromBytes, direct;
    ASSERT_TRUE(pelvar::ParseDialogTemplate(bytes, fromBytes));
    ASSERT_TRUE(pelvar::LoadDialogResource(MAKEINTRESOURCE(9500), direct));
    EXPECT_EQ(fromBytes.caption, direct.caption);
    EXPECT_EQ(fromBytes.fontFace, "宋体");
    EXPECT_EQ(fromBytes.pointSize, 9);
    ASSERT_EQ(fromBytes.items.size(), direct.items.size());
    for (size_t i = 0; i < direct.items.size(); ++i)
    {
        EXPECT_EQ(fromBytes.items[i].className, direct.items[i].className);
        EXPECT_EQ(fromBytes.items[i].text, direct.items[i].text);
        EXPECT_EQ(fromBytes.items[i].style, direct.items[i].style);
        EXPECT_EQ(fromBytes.items[i].id, direct.items[i].id) << i;
        EXPECT_EQ(fromBytes.items[i].x, direct.items[i].x);
        EXPECT_EQ(fromBytes.items[i].cy, direct.items[i].cy);
    }
    HWND dlg = Track(CreateDialogIndirectParam(Module(), bytes, nullptr, RecordingDlgProc, 0));
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(GetDlgItem(dlg, 1002), nullptr);
}

// A header-only template written byte by byte, as a program builds one in memory.
std::vector<BYTE> HeaderOnlyTemplate(const char16_t* face, DWORD style, short cx, short cy)
{
    std::vector<BYTE> b;
    // Appends a 16-bit value low byte first, the order a Windows template uses in memory.
    auto word = [&](WORD v)
    {
        b.push_back(static_cast<BYTE>(v & 0xFF));
        b.push_back(static_cast<BYTE>(v >> 8));
    };
    // The flag tells a reader that a point size and face name follow the caption. It must agree
    // with the block written at the end, or the reader would miss the font or read past the data.
    if (face)
        style |= DS_SETFONT;
    // The 32-bit style goes out as two words, low word first, followed by two zero words for the
    // extended style.
    word(static_cast<WORD>(style & 0xFFFF));
    word(static_cast<WORD>(style >> 16));
    word(0);
    word(0);
    word(0); // no items
    word(0);
    word(0);
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(0); // menu
    word(0); // class
    word(0); // empty caption
    if (face)
    {
        // The point size comes first, then the face name as UTF-16 units with a zero word to end
        // it.
        word(8);
        for (const char16_t* p = face; *p; ++p)
            word(static_cast<WORD>(*p));
        word(0);
    }
    return b;
}

// Records that OnInitDialog ran, which shows that creation from memory reaches the virtual
// override. Returning FALSE tells the dialog manager not to set the focus itself.
class IndirectDialog : public CDialog
{
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        inited = true;
        return FALSE;
    }
    bool inited = false;
};

TEST_F(ResourceTest, InMemoryTemplateCreatesAModelessDialog)
{
    std::vector<BYTE> bytes =
        HeaderOnlyTemplate(u"Tahoma", WS_CAPTION | WS_SYSMENU | DS_CENTER, 490, 330);
    IndirectDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr));
    bytes.assign(bytes.size(), 0xCC); // the template may go once the dialog exists
    EXPECT_TRUE(dlg.inited);
    // The style passed in lacks WS_VISIBLE, so the dialog must stay hidden after creation.
    EXPECT_FALSE(dlg.IsWindowVisible());
    RECT unit{0, 0, 4, 8};
    // The size of a dialog unit depends on the font in use, so the expected client size is
    // computed from the measured unit instead of fixed pixel numbers.
    dlg.MapDialogRect(&unit);
    CRect rc;
    dlg.GetClientRect(&rc);
    // Adding half the divisor rounds to the nearest pixel. With a unit 5 pixels wide, 490 * 5 =
    // 2450, and (2450 + 2) / 4 gives 613 for the exact 612.5.
    EXPECT_EQ(rc.Width(), (490 * unit.right + 2) / 4);
    EXPECT_EQ(rc.Height(), (330 * unit.bottom + 4) / 8);
    dlg.DestroyWindow();
    // Without a face the template ends after the caption, and the system font is used.
    std::vector<BYTE> plain = HeaderOnlyTemplate(nullptr, WS_POPUP, 100, 50);
    // Twelve words of two bytes: style 2, extended style 2, item count 1, position and size 4,
    // then menu, class and caption 1 each.
    EXPECT_EQ(plain.size(), 24u);
    pelvar::DialogTemplate t;
    ASSERT_TRUE(pelvar::ParseDialogTemplate(plain.data(), t));
    EXPECT_TRUE(t.fontFace.empty());
    EXPECT_EQ(t.cx, 100);
    // The modal form takes the same bytes.
    CDialog modal;
    ASSERT_TRUE(modal.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(plain.data())));
    pelvar::ScopedModalAnswerer answer(
        [](const pelvar::ModalRequest&, INT_PTR& r)
        {
            r = IDCANCEL;
            return true;
        });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
}

TEST_F(ResourceTest, DamagedScriptsAreRefusedWithAClearError)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "pelvar-bad-resources";
    // Clears what an interrupted earlier run may have left, so each folder holds just the two
    // scripts written below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // Each entry holds a file name, a script with one kind of mistake and a fragment the error
    // must contain. Scripts a and c also leave the root element open, yet the expected message
    // concerns the attribute.
    const Case cases[] = {
        {"a.rc.xml", "<resources><dialog id=\"9600\" cx=\"10\" cy=\"10\" style=\"WS_BOGUS\"/>",
         "unknown style"},
        {"b.rc.xml", "<resources><bitmap id=\"9601\" file=\"../../etc/passwd\"/></resources>",
         "below the script's folder"},
        {"c.rc.xml", "<resources><dialog id=\"9602\" cx=\"10\"><control class=\"Edit\"/>",
         "missing attribute"},
        {"d.rc.xml", "<menu/>", "root element"},
        {"e.rc.xml", "<resources><strings><string>x</string></strings></resources>",
         "missing attribute \"id\""},
        {"f.rc.xml", "<resources><icon file=\"x.png\"/></resources>", "needs an id or a name"},
        {"g.rc.xml", "<resources><png id=\"9606\" file=\"missing.png\"/></resources>",
         "cannot read missing.png"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Each bad script beside a good one, in a folder of their own.
        fs::path sub = dir / std::to_string(n++);
        fs::create_directories(sub);
        std::ofstream(sub / c.name) << c.text;
        // n was already raised when the folder was named, so the good strings get ids 9605 for the
        // first case up to 9611 for the seventh.
        std::ofstream(sub / "good.rc.xml") << "<resources><strings><string id=\"" << 9604 + n
                                           << "\">ok</string></strings></resources>";
        std::string error;
        // One bad script is enough to make the call return false, even though the good script in
        // the same folder is still loaded. The message must give both the reason and the file
        // name.
        EXPECT_FALSE(pelvar::AddResourceScripts(sub.string(), &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
    // The good scripts beside the bad ones still load; nothing of a bad one does.
    char buf[8];
    // Ids 9605 and 9611 come from the first and last folders, and 2 is the length of "ok".
    EXPECT_EQ(LoadString(Module(), 9605, buf, sizeof buf), 2);
    EXPECT_EQ(LoadString(Module(), 9611, buf, sizeof buf), 2);
    // 9601 is the bitmap id in the script whose path climbs out of its folder; the refused entry
    // must not be registered.
    EXPECT_EQ(FindResource(Module(), MAKEINTRESOURCE(9601), RT_BITMAP), nullptr);
    fs::remove_all(dir);
}

} // namespace
