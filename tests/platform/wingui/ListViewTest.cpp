// The list view and its header driven as a user and as the program would: columns, items and
// sub-items, clicks and keys, check boxes, owner and custom drawing, sorting, and the
// notifications the parent gets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// One WM_NOTIFY as the parent saw it.
struct Note
{
    UINT code;
    HWND from;
    // Stays -1 for codes that Record does not unpack, such as LVN_GETDISPINFO. A click beside the
    // rows carries -1 as well, so the value means something only together with the code.
    int item = -1;
    int sub = 0;
    // These three are filled from NMLISTVIEW: changed holds LVIF_ bits, the two states hold LVIS_
    // bits.
    UINT changed = 0;
    UINT oldState = 0;
    UINT newState = 0;
    int width = -1; // header notifications carrying a width
};

// The child id given to the list; the owner-draw test expects it back as CtlID.
constexpr int kListId = 300;

// A test stores MakeParent's window in parent, then calls MakeList, which attaches ctrl and
// empties notes. After that it drives the list by mouse, by messages or through ctrl, and reads
// the outcome from ctrl, from notes or from pixels. The answer and onMessage hooks are looked up
// on each message, so a test may swap them halfway.
class ListViewTest : public GuiTest
{
protected:
    // A visible parent that records the notifications of its children; answer decides the
    // result of a notification (return true to answer it with r).
    HWND MakeParent(int w = 420, int h = 300)
    {
        return Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 20, 20, w, h, nullptr,
                                      [this](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT& r)
                                      {
                                          // This hook runs before anything is recorded and sees
                                          // every message, which is how the owner-draw tests get
                                          // at WM_MEASUREITEM and WM_DRAWITEM. The test for an
                                          // empty hook is needed because calling an empty
                                          // std::function throws.
                                          if (onMessage && onMessage(m, wp, lp, r))
                                              return true;
                                          if (m == WM_NOTIFY)
                                          {
                                              // Recording comes before answering, so a
                                              // notification is counted even when its answer
                                              // refuses the change or destroys the sender.
                                              Record(reinterpret_cast<NMHDR*>(lp));
                                              // With no answer set the result is 0, which permits
                                              // a change in LVN_ITEMCHANGING and asks for default
                                              // drawing in NM_CUSTOMDRAW.
                                              r = answer ? answer(reinterpret_cast<NMHDR*>(lp)) : 0;
                                              return true;
                                          }
                                          return false;
                                      }));
    }
    // Copies the fields out, because the structure behind the pointer belongs to the sender and is
    // good only while the message is being handled.
    void Record(const NMHDR* h)
    {
        Note n{h->code, h->hwndFrom};
        switch (h->code)
        {
        // These codes share the NMLISTVIEW layout, so one cast serves them. For a column click the
        // column is in iSubItem, hence in sub.
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
        case LVN_COLUMNCLICK:
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        {
            auto* lv = reinterpret_cast<const NMLISTVIEW*>(h);
            n.item = lv->iItem;
            n.sub = lv->iSubItem;
            n.changed = lv->uChanged;
            n.oldState = lv->uOldState;
            n.newState = lv->uNewState;
            break;
        }
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK:
        {
            // Other children send the same click codes with a different structure, so only the
            // list's own are read as NMITEMACTIVATE. The break leaves the switch only: the note is
            // still stored, with item at -1.
            if (h->hwndFrom != list)
                break;
            auto* a = reinterpret_cast<const NMITEMACTIVATE*>(h);
            n.item = a->iItem;
            n.sub = a->iSubItem;
            break;
        }
        case HDN_BEGINTRACK:
        case HDN_ENDTRACK:
        case HDN_ITEMCHANGED:
        case HDN_ITEMCLICK:
        {
            auto* hd = reinterpret_cast<const NMHEADER*>(h);
            n.item = hd->iItem;
            // The item pointer may be null and cxy counts only when the mask names it; otherwise
            // width stays -1.
            if (hd->pitem && (hd->pitem->mask & HDI_WIDTH))
                n.width = hd->pitem->cxy;
            break;
        }
        }
        notes.push_back(n);
    }
    // Returns copies in order of arrival, so a result kept in a local survives a later
    // notes.clear().
    std::vector<Note> Of(UINT code) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
    // A report list with three columns and the given rows (text, then two sub-items).
    HWND MakeList(HWND parent, DWORD style, DWORD exStyle,
                  const std::vector<std::vector<const char*>>& rows, int x = 10, int y = 10,
                  int w = 300, int h = 200)
    {
        list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, x, y,
                              w, h, parent, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
        if (!list)
            return nullptr;
        // Only ties the handle to the wrapper. Tests that need virtual handlers called use
        // SubclassWindow on their own objects instead.
        ctrl.Attach(list);
        ctrl.SetExtendedStyle(exStyle);
        // The widths 80, 100 and 70 put the column edges at 80, 180 and 250. Many pixel positions
        // and rectangles in the tests are worked out from these, so a change here has to be
        // carried through to them.
        ctrl.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
        ctrl.InsertColumn(1, "名称", LVCFMT_LEFT, 100);
        ctrl.InsertColumn(2, "涨幅", LVCFMT_RIGHT, 70);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // The returned index, not i, addresses the new row in the calls that follow.
            int at = ctrl.InsertItem(static_cast<int>(i), rows[i][0]);
            for (size_t s = 1; s < rows[i].size(); ++s)
                ctrl.SetItemText(at, static_cast<int>(s), rows[i][s]);
            // Row i gets the data 100 + i, which stays with the row when it moves: the second row
            // is still 101 after a deletion or a sort.
            ctrl.SetItemData(at, 100 + i);
        }
        // Drops what the setup itself caused, so that a test can count exact numbers of
        // notifications from here on.
        notes.clear();
        return list;
    }
    void TearDown() override
    {
        // The handle is null where a test has already detached ctrl or has not attached it at all,
        // as with the subclassed wrappers. Letting go comes before the base class's teardown.
        if (ctrl.m_hWnd)
            ctrl.Detach();
        GuiTest::TearDown();
    }
    // The middle of a cell in the parent's coordinates (the list sits at 10, 10).
    POINT CellPoint(int row, int sub)
    {
        CRect rc;
        EXPECT_TRUE(ctrl.GetSubItemRect(row, sub, LVIR_BOUNDS, rc));
        // For sub-item 0 LVIR_BOUNDS gives the whole row, so the right edge is cut back to the
        // first column. With the initial widths the middle is then x = 10 + 40 = 50, and for
        // sub-item 1 it is 10 + (80 + 180) / 2 = 140.
        if (sub == 0)
            rc.right = rc.left + ctrl.GetColumnWidth(0);
        return POINT{10 + (rc.left + rc.right) / 2, 10 + (rc.top + rc.bottom) / 2};
    }
    // Takes the point in the parent's coordinates, as CellPoint returns it. For modifier keys pass
    // MK_CONTROL or MK_SHIFT in mk.
    void Click(POINT pt, UINT msgDown = WM_LBUTTONDOWN, UINT mk = 0)
    {
        pelvar::SimulateMouse(parent, msgDown, pt, mk);
        // The release has to belong to the button that went down, so the up message is picked from
        // the down message.
        pelvar::SimulateMouse(parent, msgDown == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, pt,
                              mk);
        // Pumping here means the notifications of the click are in notes when the caller looks.
        pelvar::ProcessPendingEvents();
    }
    // Walks the list's selection from the top, so the indexes come out ascending whatever order
    // they were selected in: clicking 2 and then 0 gives {0, 2}.
    std::vector<int> SelectedItems() const
    {
        std::vector<int> out;
        POSITION pos = ctrl.GetFirstSelectedItemPosition();
        while (pos)
            out.push_back(ctrl.GetNextSelectedItem(pos));
        return out;
    }

    HWND parent = nullptr;
    // Set by MakeList and also read by Record to tell the list's clicks from those of other
    // windows. It stays null in the test that creates its own list.
    HWND list = nullptr;
    CListCtrl ctrl;
    std::vector<Note> notes;
    // Called for a WM_NOTIFY after it has been recorded; its return value becomes the result of
    // the message.
    std::function<LRESULT(NMHDR*)> answer;
    // Returns true when it has dealt with the message, in which case its last argument is the
    // result and the notification is not recorded.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;
};

// The codes are deliberately not in ascending order here, so both sorts have rows to move; row
// indexes 0 to 3 carry the data 100 to 103.
const std::vector<std::vector<const char*>> kStocks = {
    {"600000", "浦发银行", "+1.25%"},
    {"000001", "平安银行", "-0.32%"},
    {"600519", "贵州茅台", "+2.10%"},
    {"300750", "宁德时代", "0.00%"},
};

TEST_F(ListViewTest, ItemsAndSubItemsRoundTrip)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, 0, kStocks), nullptr);
    EXPECT_EQ(ctrl.GetItemCount(), 4);
    EXPECT_EQ(ctrl.GetItemText(2, 1), CString("贵州茅台"));
    EXPECT_EQ(ctrl.GetItemText(3, 2), CString("0.00%"));
    EXPECT_EQ(ctrl.GetItemData(1), 101u);
    EXPECT_EQ(ctrl.GetColumnWidth(1), 100);

    // A short buffer gets a terminated prefix; a column that does not exist gives nothing.
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    // Five bytes hold four characters and the terminator, and the returned length leaves the
    // terminator out.
    EXPECT_EQ(ctrl.GetItemText(0, 0, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "6000");
    EXPECT_TRUE(ctrl.GetItemText(0, 7).IsEmpty());
    EXPECT_FALSE(ctrl.SetItemText(0, 7, "x"));
    EXPECT_FALSE(ctrl.SetItemText(9, 1, "x"));
    EXPECT_TRUE(ctrl.GetItemText(9, 0).IsEmpty());

    // Changing a text tells the parent what changed.
    EXPECT_TRUE(ctrl.SetItemText(1, 2, "+9.99%"));
    EXPECT_EQ(ctrl.GetItemText(1, 2), CString("+9.99%"));
    // MakeList emptied the notes, so a count of exactly one also shows that the two refused
    // SetItemText calls above sent nothing.
    ASSERT_EQ(Of(LVN_ITEMCHANGED).size(), 1u);
    EXPECT_EQ(Of(LVN_ITEMCHANGED)[0].changed, static_cast<UINT>(LVIF_TEXT));

    // A column put in between moves the texts to its right along.
    ctrl.InsertColumn(1, "市场", LVCFMT_CENTER, 40);
    // Existing rows get an empty cell in the new column; what was sub-item 1 is now 2, and 2 is
    // now 3.
    EXPECT_TRUE(ctrl.GetItemText(0, 1).IsEmpty());
    EXPECT_EQ(ctrl.GetItemText(0, 2), CString("浦发银行"));
    EXPECT_EQ(ctrl.GetItemText(0, 3), CString("+1.25%"));
    char title[16] = {};
    LVCOLUMN col{};
    // The mask decides which fields GetColumn fills in; for the text it also needs a buffer and
    // its size.
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    ASSERT_TRUE(ctrl.GetColumn(1, &col));
    EXPECT_STREQ(title, "市场");
    EXPECT_EQ(col.cx, 40);
    EXPECT_TRUE(ctrl.DeleteColumn(1));
    EXPECT_EQ(ctrl.GetItemText(0, 1), CString("浦发银行"));

    // Inserting at the end, past it, and deleting.
    EXPECT_EQ(ctrl.InsertItem(99, "688981"), 4);
    EXPECT_EQ(ctrl.InsertItem(0, "000002"), 0);
    EXPECT_EQ(ctrl.GetItemText(5, 0), CString("688981"));
    EXPECT_TRUE(ctrl.DeleteItem(0));
    // Six rows became five with the deletion above, so 4 is now the last valid index.
    EXPECT_FALSE(ctrl.DeleteItem(5));
    EXPECT_EQ(ctrl.GetItemText(0, 0), CString("600000"));

    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    // 102 is the data MakeList gave to row 2, which is back at that index after the insertion and
    // deletion at the top.
    find.lParam = 102;
    EXPECT_EQ(ctrl.FindItem(&find), 2);
    // The flags replace the earlier ones, so the lParam left in the structure no longer matters.
    // With LVFI_PARTIAL the beginning of a text is enough: "3007" finds "300750".
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = "3007";
    EXPECT_EQ(ctrl.FindItem(&find), 3);

    // Deleting everything: one notice, then one per row unless the parent declines them.
    notes.clear();
    // TRUE for LVN_DELETEALLITEMS is the parent's way of declining the single LVN_DELETEITEM
    // notices.
    answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_DELETEALLITEMS ? TRUE : 0; };
    EXPECT_TRUE(ctrl.DeleteAllItems());
    EXPECT_EQ(ctrl.GetItemCount(), 0);
    EXPECT_EQ(Of(LVN_DELETEALLITEMS).size(), 1u);
    EXPECT_TRUE(Of(LVN_DELETEITEM).empty());
}

TEST_F(ListViewTest, CallbackTextsAreAskedOfTheParent)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, 0, kStocks), nullptr);
    // Static because the list reads the text through this pointer after the handler has returned.
    static const char kOwn[] = "自选股";
    answer = [](NMHDR* h) -> LRESULT
    {
        if (h->code != LVN_GETDISPINFO)
            return 0;
        auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
        // Both permitted ways of answering are used: writing into the buffer the list supplies,
        // within cchTextMax, and below, pointing pszText at other storage.
        if (di->item.iSubItem == 0)
            snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "行%d-%ld",
                     di->item.iItem, static_cast<long>(di->item.lParam));
        else
            di->item.pszText = const_cast<char*>(kOwn); // a text of the parent's own
        return 0;
    };
    // From here the list keeps no text for these two cells and sends LVN_GETDISPINFO whenever it
    // needs one.
    ctrl.SetItemText(1, 0, LPSTR_TEXTCALLBACK);
    ctrl.SetItemText(2, 1, LPSTR_TEXTCALLBACK);
    EXPECT_EQ(ctrl.GetItemText(1, 0), CString("行1-101"));
    EXPECT_EQ(ctrl.GetItemText(2, 1), CString("自选股"));
    EXPECT_EQ(ctrl.GetItemText(2, 0), CString("600519"));
    // Asked again each time: a moved row gives its new index.
    ctrl.DeleteItem(0);
    // The former row 1 is now row 0, but its data is still 101, so the answer mixes the new index
    // with the old data.
    EXPECT_EQ(ctrl.GetItemText(0, 0), CString("行0-101"));
    notes.clear();
    InvalidateRect(list, nullptr, FALSE);
    pelvar::ProcessPendingEvents();
    // The callback cells are now row 0, column 0 and row 1, column 1. Both are in view, and a
    // count of two means each was asked for once in the paint.
    EXPECT_EQ(Of(LVN_GETDISPINFO).size(), 2u) << "painting asks for both texts";
}

TEST_F(ListViewTest, ClickSelectsAndTellsTheParentWhichItem)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, kStocks), nullptr);
    pelvar::ProcessPendingEvents();

    Click(CellPoint(2, 1));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SelectedItems(), std::vector<int>{2});
    // The mark is the fixed end of a later Shift selection.
    EXPECT_EQ(ctrl.GetSelectionMark(), 2);
    EXPECT_EQ(ctrl.GetNextItem(-1, LVNI_FOCUSED), 2);
    auto changed = Of(LVN_ITEMCHANGED);
    // Selection and focus arrive together in one change, not as two notifications.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].item, 2);
    EXPECT_EQ(changed[0].changed, static_cast<UINT>(LVIF_STATE));
    EXPECT_EQ(changed[0].oldState, 0u);
    EXPECT_EQ(changed[0].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    auto clicks = Of(NM_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 2);
    EXPECT_EQ(clicks[0].sub, 1);
    EXPECT_EQ(clicks[0].from, list);

    // Ctrl adds an item; a plain click selects one again.
    Click(CellPoint(0, 2), WM_LBUTTONDOWN, MK_CONTROL);
    EXPECT_EQ(SelectedItems(), (std::vector<int>{0, 2}));
    EXPECT_EQ(ctrl.GetSelectedCount(), 2u);
    // Besides selecting row 3 alone this moves the mark there, so the Shift click on row 1 below
    // covers rows 1 to 3.
    Click(CellPoint(3, 0));
    EXPECT_EQ(SelectedItems(), std::vector<int>{3});
    // Shift selects from the mark.
    Click(CellPoint(1, 0), WM_LBUTTONDOWN, MK_SHIFT);
    EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 2, 3}));

    // Double click and right click name their item.
    notes.clear();
    // Sends the double-click message on its own, without a first press and release, so an NM_CLICK
    // here could come only from the double click.
    pelvar::SimulateMouse(parent, WM_LBUTTONDBLCLK, CellPoint(0, 1));
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, CellPoint(0, 1));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(Of(NM_DBLCLK).size(), 1u);
    EXPECT_EQ(Of(NM_DBLCLK)[0].item, 0);
    EXPECT_TRUE(Of(NM_CLICK).empty());
    Click(CellPoint(3, 1), WM_RBUTTONDOWN);
    ASSERT_EQ(Of(NM_RCLICK).size(), 1u);
    EXPECT_EQ(Of(NM_RCLICK)[0].item, 3);
    // The right click also moved the selection, from row 0 to row 3; the VK_UP below starts from
    // there.
    EXPECT_EQ(SelectedItems(), std::vector<int>{3});

    // Keys move the selection; the parent may refuse a change.
    SendMessage(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SelectedItems(), std::vector<int>{2});
    // TRUE for LVN_ITEMCHANGING refuses the change. A click on row 0 needs row 2 deselected and
    // row 0 selected, and both are turned down.
    answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING ? TRUE : 0; };
    Click(CellPoint(0, 0));
    EXPECT_EQ(SelectedItems(), std::vector<int>{2}) << "the parent refused every change";
    // Has to be lifted before the next step, or clearing the selection would be refused too.
    answer = nullptr;

    // Below the rows: the selection goes, the click names no item.
    notes.clear();
    // In the list's own coordinates this is (50, 170), under the four rows but still inside its
    // height of 200.
    Click(POINT{60, 180});
    EXPECT_TRUE(SelectedItems().empty());
    ASSERT_EQ(Of(NM_CLICK).size(), 1u);
    EXPECT_EQ(Of(NM_CLICK)[0].item, -1);
}

TEST_F(ListViewTest, LabelSelectionAndSingleSelection)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, LVS_SINGLESEL, 0, kStocks), nullptr);
    pelvar::ProcessPendingEvents();
    // Without full-row selection only the first column selects.
    Click(CellPoint(1, 2));
    EXPECT_TRUE(SelectedItems().empty());
    Click(CellPoint(1, 0));
    EXPECT_EQ(SelectedItems(), std::vector<int>{1});
    // One selected item at most, whatever the program asks.
    Click(CellPoint(2, 0), WM_LBUTTONDOWN, MK_CONTROL);
    EXPECT_EQ(SelectedItems(), std::vector<int>{2});
    ctrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(SelectedItems(), std::vector<int>{0});
    LVHITTESTINFO ht{};
    // CellPoint adds the list's position in the parent, so 10 is taken off again to get the list's
    // own coordinates.
    ht.pt = POINT{CellPoint(3, 2).x - 10, CellPoint(3, 2).y - 10};
    EXPECT_EQ(ctrl.SubItemHitTest(&ht), 3);
    EXPECT_EQ(ht.iSubItem, 2);
    // The same point gives row 3 with SubItemHitTest but nothing with HitTest, because without
    // full-row selection only the first column counts as the item.
    EXPECT_EQ(ctrl.HitTest(CPoint(ht.pt)), -1);
}

TEST_F(ListViewTest, SubclassSeesClicksFirst)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, LVS_EX_FULLROWSELECT, kStocks), nullptr);
    pelvar::ProcessPendingEvents();
    // Static because the lambda must convert to a plain SUBCLASSPROC, which it can do only without
    // captures. It is reset below since its value outlives a single run of the test.
    static int downs = 0;
    downs = 0;
    auto swallow = [](HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) -> LRESULT
    {
        if (m == WM_LBUTTONDOWN)
        {
            ++downs;
            // Returning without DefSubclassProc keeps the press from the list, so no selection
            // follows.
            return 0;
        }
        return DefSubclassProc(h, m, w, l);
    };
    ASSERT_TRUE(SetWindowSubclass(list, swallow, 1, 0));
    Click(CellPoint(1, 1));
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(SelectedItems().empty());
    // The subclass is identified by the procedure together with the id, so both must match those
    // it was installed with.
    RemoveWindowSubclass(list, swallow, 1);
    Click(CellPoint(1, 1));
    EXPECT_EQ(SelectedItems(), std::vector<int>{1});
}

TEST_F(ListViewTest, ScrollsByKeysWheelAndScrollRequests)
{
    parent = MakeParent();
    std::vector<std::vector<const char*>> rows(30, {"600000", "浦发银行", "+1.25%"});
    ASSERT_NE(MakeList(parent, 0, LVS_EX_FULLROWSELECT, rows, 10, 10, 300, 150), nullptr);
    pelvar::ProcessPendingEvents();
    // Counts only rows that fit completely. The bounds checked next make sure there is something
    // to scroll and that a page is more than two rows.
    const int page = ctrl.GetCountPerPage();
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 30);

    // Requests as a scroll bar sends them; the last page is as far as it goes.
    struct Case
    {
        WPARAM request;
        int top;
    } cases[] = {
        {SB_LINEDOWN, 1},
        {SB_PAGEDOWN, 1 + page},
        {SB_LINEUP, page},
        {MAKEWPARAM(SB_THUMBPOSITION, 7), 7},
        {SB_BOTTOM, 30 - page},
        {SB_LINEDOWN, 30 - page},
        {SB_TOP, 0},
        {SB_LINEUP, 0},
    };
    // The cases form one sequence, each starting where the last one stopped. If a page were 6
    // rows, the top index would go 1, 7, 6, 7, 24, 24, 0, 0. Reordering them changes the expected
    // values.
    for (const Case& c : cases)
    {
        SendMessage(list, WM_VSCROLL, c.request, 0);
        EXPECT_EQ(ctrl.GetTopIndex(), c.top) << "request " << LOWORD(c.request);
    }

    // The wheel moves three rows a notch.
    SetFocus(list);
    // A negative delta turns the wheel towards the user, which moves down the list: from row 0 to
    // row 3.
    pelvar::SimulateWheel(parent, CellPoint(1, 1), -WHEEL_DELTA);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(ctrl.GetTopIndex(), 3);
    // A click on the bar below its thumb pages down.
    CRect client;
    GetClientRect(list, &client);
    // Four pixels in from the bottom right corner of the client area, where this list takes clicks
    // for its scroll bar.
    Click(POINT{10 + client.right - 4, 10 + client.bottom - 4});
    EXPECT_EQ(ctrl.GetTopIndex(), 3 + page);

    // Keys move the selection and keep it in sight.
    Click(CellPoint(3 + page, 1));
    SendMessage(list, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(SelectedItems(), std::vector<int>{0});
    EXPECT_EQ(ctrl.GetTopIndex(), 0);
    SendMessage(list, WM_KEYDOWN, VK_NEXT, 0);
    // Page down goes first to the last row that is fully in view, index page - 1, without
    // scrolling. Only the next VK_DOWN leaves the page and moves the top by one.
    EXPECT_EQ(SelectedItems(), std::vector<int>{page - 1});
    EXPECT_EQ(ctrl.GetTopIndex(), 0);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SelectedItems(), std::vector<int>{page});
    EXPECT_EQ(ctrl.GetTopIndex(), 1);
    SendMessage(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SelectedItems(), std::vector<int>{29});
    EXPECT_EQ(ctrl.GetTopIndex(), 30 - page);
    ASSERT_FALSE(Of(LVN_KEYDOWN).empty());

    // The program's own scrolling: by pixels, rounded to rows, and to an item.
    ctrl.EnsureVisible(2, FALSE);
    EXPECT_EQ(ctrl.GetTopIndex(), 2);
    CRect r0;
    ctrl.GetItemRect(0, &r0, LVIR_BOUNDS);
    // Scroll takes a distance in pixels, not a position: twice the row height moves the top from 2
    // to 4.
    ctrl.Scroll(CSize(0, r0.Height() * 2));
    EXPECT_EQ(ctrl.GetTopIndex(), 4);
}

TEST_F(ListViewTest, CheckBoxesToggleAndNotify)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, kStocks), nullptr);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(ctrl.GetCheck(1));

    // The box is at the left of the first column.
    CRect rc;
    ASSERT_TRUE(ctrl.GetItemRect(1, &rc, LVIR_BOUNDS));
    POINT box{10 + rc.left + 8, 10 + (rc.top + rc.bottom) / 2};
    Click(box);
    EXPECT_TRUE(ctrl.GetCheck(1));
    auto changed = Of(LVN_ITEMCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].item, 1);
    // State image 1 is the empty box and 2 the ticked one, held in the LVIS_STATEIMAGEMASK bits of
    // the state.
    EXPECT_EQ(changed[0].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changed[0].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(SelectedItems().empty()) << "the box checks, it does not select";
    // The tick is drawn in the window text colour.
    pelvar::ProcessPendingEvents();
    int dark = 0;
    // Counts exact colour matches in the first 18 pixels of the row, the strip with the box, so
    // the item's text adds little or nothing.
    for (int x = rc.left; x < rc.left + 18; ++x)
        for (int y = rc.top; y < rc.bottom; ++y)
            dark += pelvar::GetWindowPixel(list, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(dark, 6);

    // The space bar toggles the focused item; the program's SetCheck notifies too.
    Click(CellPoint(1, 1));
    notes.clear();
    SendMessage(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(ctrl.GetCheck(1));
    ctrl.SetCheck(3, TRUE);
    EXPECT_TRUE(ctrl.GetCheck(3));
    changed = Of(LVN_ITEMCHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].item, 1);
    EXPECT_EQ(changed[1].item, 3);
    // A refused toggle stays as it was.
    answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING ? TRUE : 0; };
    // Row 3 was ticked by SetCheck above, so a toggle that got through would clear it.
    ASSERT_TRUE(ctrl.GetItemRect(3, &rc, LVIR_BOUNDS));
    Click(POINT{10 + rc.left + 8, 10 + (rc.top + rc.bottom) / 2});
    EXPECT_TRUE(ctrl.GetCheck(3));
}

TEST_F(ListViewTest, OwnerDrawAsksTheParentForEachVisibleRow)
{
    std::vector<DRAWITEMSTRUCT> drawn;
    parent = MakeParent();
    // Set before MakeList because the list asks for its row height early on; the later checks
    // count on the 20 given here.
    onMessage = [&](UINT m, WPARAM, LPARAM lp, LRESULT& r)
    {
        if (m == WM_MEASUREITEM)
        {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi->CtlType == ODT_LISTVIEW)
                mi->itemHeight = 20;
            r = TRUE;
            return true;
        }
        if (m != WM_DRAWITEM)
            return false;
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        // Copies are kept for comparing their numbers afterwards; the hDC in them is usable only
        // during the message.
        drawn.push_back(*d);
        HBRUSH b =
            CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 0, 200));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        r = TRUE;
        return true;
    };
    std::vector<std::vector<const char*>> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({"600000", "浦发银行", "+1.25%"});
    ASSERT_NE(MakeList(parent, LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 0, rows, 10, 10, 300, 130),
              nullptr);
    ctrl.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Drops the draws from the setup, so that the count below belongs to one full repaint.
    drawn.clear();
    InvalidateRect(list, nullptr, FALSE);
    pelvar::ProcessPendingEvents();

    CRect head;
    ctrl.GetHeaderCtrl()->GetWindowRect(&head);
    const int top = head.Height();
    ASSERT_GT(top, 0);
    // Rounds up, while the page count below rounds down. With a header 20 high, 110 pixels are
    // left: (110 + 19) / 20 = 6 rows are drawn, the sixth only half visible, and 110 / 20 = 5 make
    // a page.
    const int rowsShown = (130 - top + 19) / 20; // the last one partly
    ASSERT_EQ(static_cast<int>(drawn.size()), rowsShown);
    EXPECT_EQ(ctrl.GetCountPerPage(), (130 - top) / 20);
    for (int i = 0; i < rowsShown; ++i)
    {
        const DRAWITEMSTRUCT& d = drawn[static_cast<size_t>(i)];
        EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTVIEW));
        EXPECT_EQ(d.CtlID, static_cast<UINT>(kListId));
        EXPECT_EQ(d.hwndItem, list);
        EXPECT_EQ(d.itemID, static_cast<UINT>(i));
        EXPECT_EQ(d.itemData, 100u + i);
        EXPECT_EQ(d.rcItem.top, top + i * 20);
        EXPECT_EQ(d.rcItem.bottom, top + (i + 1) * 20);
        EXPECT_EQ(d.rcItem.left, 0);
        EXPECT_EQ(d.rcItem.right, 250); // the columns' widths
        EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, i == 1);
    }
    // Rows are 20 high, so 30 below the header is the middle of row 1, the selected one, and 10 is
    // the middle of row 0.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 100, top + 30), RGB(200, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(list, 100, top + 10), RGB(0, 0, 200));

    // Scrolled to the last row, the drawing starts further down the items.
    ctrl.EnsureVisible(9, FALSE);
    drawn.clear();
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(drawn.empty());
    // The last row is brought fully into view at the bottom. With 5 full rows the top index
    // becomes 10 - 5 = 5.
    EXPECT_EQ(ctrl.GetTopIndex(), 10 - (130 - top) / 20);
    EXPECT_EQ(drawn.front().itemID, static_cast<UINT>(ctrl.GetTopIndex()));
    EXPECT_EQ(drawn.front().rcItem.top, top);
}

TEST_F(ListViewTest, CustomDrawColoursRowsAndMaySkipThem)
{
    parent = MakeParent();
    std::vector<DWORD> stages;
    // The answers steer how much the list asks: CDRF_NOTIFYITEMDRAW at the start gets a call for
    // each row, and CDRF_NOTIFYSUBITEMDRAW for row 1 gets further calls for its cells. Without the
    // first of these the row branches below would not be reached.
    answer = [&](NMHDR* h) -> LRESULT
    {
        if (h->code != NM_CUSTOMDRAW)
            return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        stages.push_back(cd->nmcd.dwDrawStage);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1)
        {
            // The colour set for the row carries over to its cells until one of them sets another,
            // so columns 0 and 1 come out red although only column 2 is handled below.
            cd->clrTextBk = RGB(255, 0, 0);
            return CDRF_NOTIFYSUBITEMDRAW;
        }
        if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd->iSubItem == 2)
            cd->clrTextBk = RGB(0, 255, 0);
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 2)
        {
            // The parent paints this row itself.
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(cd->nmcd.hdc, &cd->nmcd.rc, b);
            DeleteObject(b);
            // Tells the list to draw nothing over the blue fill.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    ASSERT_NE(MakeList(parent, 0, 0, kStocks), nullptr);
    InvalidateRect(list, nullptr, FALSE);
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), static_cast<DWORD>(CDDS_PREPAINT));
    CRect r1, r2;
    ctrl.GetItemRect(1, &r1, LVIR_BOUNDS);
    ctrl.GetItemRect(2, &r2, LVIR_BOUNDS);
    // Row 1: red behind its first two columns, green behind the third.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 3, r1.top + 1), RGB(255, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(list, 170, r1.top + 1), RGB(255, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(list, 185, r1.top + 1), RGB(0, 255, 0));
    // Row 2 is the parent's blue; row 0 keeps the window colour.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 120, r2.top + 1), RGB(0, 0, 255));
    EXPECT_EQ(pelvar::GetWindowPixel(list, 120, r1.top - 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListViewTest, HeaderWidthsDragAndColumnClick)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, LVS_EX_FULLROWSELECT, kStocks), nullptr);
    pelvar::ProcessPendingEvents();
    CHeaderCtrl* header = ctrl.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    CRect item;
    ASSERT_TRUE(header->GetItemRect(1, &item));
    EXPECT_EQ(item.left, 80);
    EXPECT_EQ(item.right, 180);
    const int mid = item.Height() / 2;

    // A click on a title is a column click for the list's parent.
    Click(POINT{10 + 120, 10 + mid});
    auto cols = Of(LVN_COLUMNCLICK);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].sub, 1);
    EXPECT_EQ(cols[0].from, list);
    // The header's own notification reaches the parent as well, so one click gives two notes: this
    // one from the header and LVN_COLUMNCLICK from the list.
    ASSERT_EQ(Of(HDN_ITEMCLICK).size(), 1u);
    EXPECT_EQ(Of(HDN_ITEMCLICK)[0].from, header->m_hWnd);

    // Dragging the divider after the first column widens it by the distance moved.
    notes.clear();
    // Grips the divider exactly at 80. Moving on to 110 adds 30, which makes the first column 110
    // wide.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{10 + 80, 10 + mid});
    pelvar::SimulateMouse(parent, WM_MOUSEMOVE, POINT{10 + 100, 10 + mid}, MK_LBUTTON);
    pelvar::SimulateMouse(parent, WM_MOUSEMOVE, POINT{10 + 110, 10 + mid}, MK_LBUTTON);
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{10 + 110, 10 + mid});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(ctrl.GetColumnWidth(0), 110);
    ASSERT_EQ(Of(HDN_BEGINTRACK).size(), 1u);
    // The start of the drag still reports the old width; the end reports the new one.
    EXPECT_EQ(Of(HDN_BEGINTRACK)[0].width, 80);
    ASSERT_EQ(Of(HDN_ENDTRACK).size(), 1u);
    EXPECT_EQ(Of(HDN_ENDTRACK)[0].width, 110);
    EXPECT_FALSE(Of(HDN_ITEMCHANGED).empty());
    EXPECT_TRUE(Of(LVN_COLUMNCLICK).empty());
    CRect cell;
    ctrl.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    EXPECT_EQ(cell.left, 110) << "the rows follow the header";

    // A parent that refuses the drag keeps the width.
    answer = [](NMHDR* h) -> LRESULT { return h->code == HDN_BEGINTRACK ? TRUE : 0; };
    // The divider now stands at 110. Had the drag been allowed, the column would have become 150
    // wide.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{10 + 110, 10 + mid});
    pelvar::SimulateMouse(parent, WM_MOUSEMOVE, POINT{10 + 150, 10 + mid}, MK_LBUTTON);
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{10 + 150, 10 + mid});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(ctrl.GetColumnWidth(0), 110);
    answer = nullptr;

    // A sort mark on a title: a triangle at its right, up for ascending.
    HDITEM fmt{};
    // Only the format is replaced; the title's text and width stay as they are.
    fmt.mask = HDI_FORMAT;
    fmt.fmt = HDF_STRING | HDF_SORTUP;
    ASSERT_TRUE(header->SetItem(1, &fmt));
    pelvar::ProcessPendingEvents();
    // Read again because widening the first column moved this title to 110 to 210.
    ASSERT_TRUE(header->GetItemRect(1, &item));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The pixel column through the middle of the triangle, which makes it 199 here.
    const int markX = item.right - 6 - 5;
    int markTop = -1, markBottom = -1;
    // Finds the mark's first and last line along that column. The title's bottom line is left out,
    // so an edge drawn there in the same colour is not taken for part of the mark.
    for (int y = 0; y < item.Height(); ++y)
        if (pelvar::GetWindowPixel(header->m_hWnd, markX, y) == shadow && y < item.Height() - 1)
        {
            if (markTop < 0)
                markTop = y;
            markBottom = y;
        }
    ASSERT_GE(markTop, 0);
    int topWidth = 0, bottomWidth = 0;
    // Measures the mark's width on those two lines; an upward triangle is narrower at the top.
    for (int x = markX - 6; x <= markX + 6; ++x)
    {
        topWidth += pelvar::GetWindowPixel(header->m_hWnd, x, markTop) == shadow;
        bottomWidth += pelvar::GetWindowPixel(header->m_hWnd, x, markBottom) == shadow;
    }
    EXPECT_LT(topWidth, bottomWidth) << "the point is at the top";

    // The program sets widths too, and the header answers hit tests.
    EXPECT_TRUE(ctrl.SetColumnWidth(2, 50));
    EXPECT_EQ(ctrl.GetColumnWidth(2), 50);
    HDHITTESTINFO hit{};
    // The columns now end at 110, 210 and 260, so 250 is inside the third one and 10 pixels away
    // from its divider.
    hit.pt = POINT{250, mid};
    EXPECT_EQ(header->HitTest(&hit), 2);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_ONHEADER));
}

// A header subclassed the way a skinned list does it: its own height in HDM_LAYOUT.
WNDPROC g_headerProc = nullptr;
// The original procedure runs first, because it fills in the layout that is then overridden. pwpos
// is where the header will go and prc the room left for the rows, so the height and the top must
// be given the same value.
LRESULT CALLBACK TallHeader(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT r = CallWindowProc(g_headerProc, h, m, w, l);
    if (m == HDM_LAYOUT)
    {
        auto* layout = reinterpret_cast<HDLAYOUT*>(l);
        layout->pwpos->cy = 30;
        layout->prc->top = 30;
    }
    return r;
}

TEST_F(ListViewTest, SubclassedHeaderDecidesItsHeight)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, 0, kStocks), nullptr);
    HWND header = ctrl.GetHeaderCtrl()->m_hWnd;
    // SetWindowLongPtr returns the procedure it replaces, which TallHeader needs for passing
    // messages on.
    g_headerProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TallHeader)));
    // The header had been laid out before it was subclassed. Making the list one pixel taller than
    // its 200 forces a new layout, and with it a fresh HDM_LAYOUT.
    SetWindowPos(list, nullptr, 0, 0, 300, 201, SWP_NOMOVE | SWP_NOZORDER);
    pelvar::ProcessPendingEvents();
    CRect rc;
    ASSERT_TRUE(ctrl.GetItemRect(0, &rc, LVIR_BOUNDS));
    EXPECT_EQ(rc.top, 30);
    ctrl.GetHeaderCtrl()->GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), 30);
    // Puts the header's own procedure back before the window is torn down.
    SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_headerProc));
}

// Owner-drawn rows and titles drawn by the program's own wrapper classes, reached through the
// parent's reflection as MFC does it.
class PaintedList : public CListCtrl
{
public:
    void DrawItem(LPDRAWITEMSTRUCT d) override
    {
        // Notes each row drawn, in order, so the test can see both which rows were painted and how
        // often.
        rows.push_back(static_cast<int>(d->itemID));
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
    }
    void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 24; }
    std::vector<int> rows;
};

// The counterpart for header titles: keeps a copy of each request and fills the title with a
// colour that the test looks for.
class PaintedHeader : public CHeaderCtrl
{
public:
    void DrawItem(LPDRAWITEMSTRUCT d) override
    {
        titles.push_back(*d);
        HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
    }
    std::vector<DRAWITEMSTRUCT> titles;
};

TEST_F(ListViewTest, OwnerDrawnRowsAndTitlesReachTheirWrappers)
{
    parent = MakeParent();
    int parentDraws = 0;
    // Counts the draw requests that get as far as the parent's own procedure and returns false so
    // that handling goes on. While parentWnd is subclassed, requests that a child's wrapper takes
    // end before this point.
    onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT&)
    {
        parentDraws += m == WM_DRAWITEM;
        return false;
    };
    CWnd parentWnd;
    ASSERT_TRUE(parentWnd.SubclassWindow(parent));
    // Built by hand instead of with MakeList, since that would attach ctrl, and this window has to
    // belong to painted.
    HWND h = CreateWindowEx(0, WC_LISTVIEW, "",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 10, 10, 300,
                            200, parent, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    PaintedList painted;
    ASSERT_TRUE(painted.SubclassWindow(h));
    // The row height is asked again when the font is set, once the wrapper is there to answer.
    painted.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    painted.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
    painted.InsertColumn(1, "名称", LVCFMT_LEFT, 100);
    painted.InsertItem(0, "600000");
    painted.InsertItem(1, "000001");
    PaintedHeader header;
    ASSERT_TRUE(header.SubclassWindow(painted.GetHeaderCtrl()->m_hWnd));
    // The list hands out the object that subclasses the header, not a temporary wrapper for the
    // same handle.
    EXPECT_EQ(painted.GetHeaderCtrl(), &header);
    HDITEM item{};
    item.mask = HDI_FORMAT;
    // Only the second title is marked owner-drawn, which is why one entry is expected in titles
    // further down.
    item.fmt = HDF_OWNERDRAW;
    ASSERT_TRUE(header.SetItem(1, &item));
    painted.Invalidate();
    header.Invalidate();
    pelvar::ProcessPendingEvents();

    // An exact match works because messages are pumped here for the first time, so a single paint
    // has drawn each row once.
    EXPECT_EQ(painted.rows, (std::vector<int>{0, 1}));
    CRect row;
    ASSERT_TRUE(painted.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.Height(), 24);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 50, row.top + 5), RGB(0, 0, 200));
    ASSERT_EQ(header.titles.size(), 1u);
    EXPECT_EQ(header.titles[0].CtlType, static_cast<UINT>(ODT_HEADER));
    EXPECT_EQ(header.titles[0].itemID, 1u);
    EXPECT_EQ(header.titles[0].rcItem.left, 80);
    EXPECT_EQ(header.titles[0].rcItem.right, 180);
    EXPECT_EQ(pelvar::GetWindowPixel(header.m_hWnd, 120, 5), RGB(0, 160, 0));
    // x = 40 lies in the first title, which the header still draws itself.
    EXPECT_EQ(pelvar::GetWindowPixel(header.m_hWnd, 40, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(parentDraws, 0) << "the wrappers drew everything";

    // Without wrappers the parent itself gets the title to draw.
    header.UnsubclassWindow();
    painted.UnsubclassWindow();
    parentWnd.UnsubclassWindow();
    header.titles.clear();
    InvalidateRect(h, nullptr, FALSE);
    // The header is asked for by message, since the wrapper objects have given up their handles.
    InvalidateRect(reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0)), nullptr, FALSE);
    pelvar::ProcessPendingEvents();
    EXPECT_GE(parentDraws, 3); // two rows and the title
    EXPECT_TRUE(header.titles.empty());
}

TEST_F(ListViewTest, ParentMayEmptyOrDestroyTheListInsideANotification)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, LVS_EX_FULLROWSELECT, kStocks), nullptr);
    // With two rows selected, a plain click on row 3 has several states to change. The first
    // LVN_ITEMCHANGED already empties the list while the others are still to come.
    ctrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ctrl.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    pelvar::ProcessPendingEvents();
    // Emptying the list while a click is still changing states.
    answer = [this](NMHDR* h) -> LRESULT
    {
        if (h->code == LVN_ITEMCHANGED)
            SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        return 0;
    };
    Click(CellPoint(3, 1));
    EXPECT_EQ(ctrl.GetItemCount(), 0);
    EXPECT_TRUE(SelectedItems().empty());

    // Destroying it from its own click and paint notifications.
    answer = nullptr;
    // The wrapper has to be free again before MakeList attaches it to the next list.
    ctrl.Detach();
    for (UINT code : {static_cast<UINT>(NM_CLICK), static_cast<UINT>(NM_CUSTOMDRAW)})
    {
        ASSERT_NE(MakeList(parent, 0, LVS_EX_FULLROWSELECT, kStocks), nullptr);
        // Worked out before the answer is set, since measuring a cell needs the list to be alive.
        POINT pt = CellPoint(2, 1);
        HWND doomed = list;
        // The handle is captured by value, and IsWindow keeps a further notification with the same
        // code from destroying the window twice.
        answer = [doomed, code](NMHDR* h) -> LRESULT
        {
            if (h->code == code && IsWindow(doomed))
                DestroyWindow(doomed);
            return 0;
        };
        // Makes sure a paint is due, which the NM_CUSTOMDRAW round depends on.
        InvalidateRect(list, nullptr, FALSE);
        Click(pt);
        pelvar::ProcessPendingEvents();
        EXPECT_FALSE(IsWindow(doomed));
        ctrl.Detach();
        answer = nullptr;
    }
}

int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM)
{
    // Compares instead of subtracting, since a difference of two LPARAMs may not fit the int
    // result. The smaller value sorts later, so 103 comes first and 100 last.
    return a < b ? 1 : a > b ? -1 : 0;
}

// The callback is a plain function and its one free parameter already carries the column, so the
// list's handle reaches it here. It must be set before the sort starts.
HWND g_sortList = nullptr;
int CALLBACK ByNameText(LPARAM a, LPARAM b, LPARAM column)
{
    // Indexes are those of the rows before the sort, so their texts can be read during it.
    char ta[64] = {}, tb[64] = {};
    LVITEM item{};
    item.iSubItem = static_cast<int>(column);
    item.cchTextMax = sizeof ta;
    item.pszText = ta;
    SendMessage(g_sortList, LVM_GETITEMTEXT, static_cast<WPARAM>(a),
                reinterpret_cast<LPARAM>(&item));
    item.pszText = tb;
    SendMessage(g_sortList, LVM_GETITEMTEXT, static_cast<WPARAM>(b),
                reinterpret_cast<LPARAM>(&item));
    // Compares byte by byte, which for codes of equal length made of digits is also their
    // numerical order.
    return std::strcmp(ta, tb);
}

int CALLBACK Erratic(LPARAM a, LPARAM b, LPARAM)
{
    // Gives -1, 0 or 1 for the data 0 to 49 used here, without being consistent: 2 against 0 is 14
    // % 3 - 1 = 1, and 0 against 2 is 26 % 3 - 1 = 1, so each claims to come after the other.
    return static_cast<int>((a * 7 + b * 13) % 3) - 1; // no order at all
}

TEST_F(ListViewTest, SortingWithACompareCallback)
{
    parent = MakeParent();
    ASSERT_NE(MakeList(parent, 0, 0, kStocks), nullptr);
    ctrl.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // SortItems passes the items' data to the callback. The order becomes 103, 102, 101, 100,
    // which takes the selected row from index 2 to index 1.
    ASSERT_TRUE(ctrl.SortItems(ByDataDescending, 0));
    EXPECT_EQ(ctrl.GetItemText(0, 0), CString("300750"));
    EXPECT_EQ(ctrl.GetItemText(3, 0), CString("600000"));
    EXPECT_EQ(ctrl.GetItemText(3, 2), CString("+1.25%")) << "sub-items travel with their row";
    EXPECT_EQ(SelectedItems(), std::vector<int>{1}) << "the selection travels too";
    EXPECT_EQ(ctrl.GetSelectionMark(), 1);

    g_sortList = list;
    // SortItemsEx passes row indexes instead of data, which is what ByNameText looks texts up by;
    // the 0 is the column to compare.
    ASSERT_TRUE(ctrl.SortItemsEx(ByNameText, 0));
    std::vector<std::string> codes;
    for (int i = 0; i < ctrl.GetItemCount(); ++i)
        codes.push_back(ctrl.GetItemText(i, 0).GetString());
    EXPECT_EQ(codes, (std::vector<std::string>{"000001", "300750", "600000", "600519"}));

    // A comparison without any order shuffles, but loses and doubles nothing.
    std::vector<std::vector<const char*>> many(50, {"x", "y", "z"});
    ctrl.DeleteAllItems();
    for (int i = 0; i < 50; ++i)
    {
        ctrl.InsertItem(i, "x");
        // Gives each row a different number, as the texts are all alike.
        ctrl.SetItemData(i, static_cast<DWORD_PTR>(i));
    }
    ASSERT_TRUE(ctrl.SortItems(Erratic, 0));
    std::set<DWORD_PTR> seen;
    for (int i = 0; i < ctrl.GetItemCount(); ++i)
        seen.insert(ctrl.GetItemData(i));
    // A set keeps equal values once, so 50 distinct numbers among 50 rows show that no row was
    // lost or doubled.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(ctrl.GetItemCount(), 50);
}

TEST_F(ListViewTest, ReportListLooksRight)
{
    parent = MakeParent(340, 200);
    ASSERT_NE(MakeList(parent, LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, kStocks,
                       10, 10, 320, 150),
              nullptr);
    ctrl.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    HDITEM sorted{};
    sorted.mask = HDI_FORMAT;
    // The format is replaced as a whole, so the right alignment has to be stated again along with
    // the sort mark.
    sorted.fmt = HDF_STRING | HDF_RIGHT | HDF_SORTDOWN;
    ctrl.GetHeaderCtrl()->SetItem(2, &sorted);
    // The selection is expected in the highlight colour, which a list uses while it has the focus.
    SetFocus(list);
    pelvar::ProcessPendingEvents();
    const std::string path = testsupport::ScreenshotPath("pelvar_list.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(parent, path));

    CRect r1, r3;
    ctrl.GetItemRect(1, &r1, LVIR_BOUNDS);
    ctrl.GetItemRect(3, &r3, LVIR_BOUNDS);
    // The selected row is highlighted across the columns; others keep the window colour.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 3, r1.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    // 245 is still inside the last column, which ends at 250; the list itself is 320 wide.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 245, r1.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(pelvar::GetWindowPixel(list, 3, r3.top + 2), GetSysColor(COLOR_WINDOW));
    // Grid lines under the rows and right of the columns, also below the last row.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 40, r3.bottom - 1), GetSysColor(COLOR_BTNFACE));
    // 79 is the last pixel of the first column, and five pixels below the final row the vertical
    // line has to be there still.
    EXPECT_EQ(pelvar::GetWindowPixel(list, 79, r3.bottom + 5), GetSysColor(COLOR_BTNFACE));
    // Text is drawn in the cells: dark pixels in row 3's name.
    int dark = 0;
    // Stays inside the second column, 80 to 180, and stops short of the grid line at the row's
    // bottom.
    for (int x = 86; x < 170; ++x)
        for (int y = r3.top; y < r3.bottom - 1; ++y)
            dark += pelvar::GetWindowPixel(list, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(dark, 10);
    // The header shows its titles on the button face.
    HWND header = ctrl.GetHeaderCtrl()->m_hWnd;
    EXPECT_EQ(pelvar::GetWindowPixel(header, 60, 3), GetSysColor(COLOR_BTNFACE));
}

} // namespace
