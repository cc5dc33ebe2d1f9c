// Painting: update regions, WM_ERASEBKGND/WM_PAINT, drawing outside WM_PAINT, scrolling.
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Checks which pixels a window is asked to repaint and when, by counting messages and reading
// pixels back. The windows mostly use a Painter, whose fill colour changes from one WM_PAINT to
// the next, so the colour of a pixel tells which paint last reached it. A test changes something,
// for example by invalidating, scrolling, resizing or locking, then either pumps until a paint
// count is reached or drains the queue to show that nothing more came. Where the update region
// itself is checked, that happens before pumping, because painting empties it.
class PaintTest : public GuiTest
{
};

// None of the four is white, so an erased or blank area cannot pass for a painted one. Paint
// number n, counted from 1, uses entry (n - 1) % 4; the colours repeat from the fifth paint, and
// no test here waits for more than three.
const COLORREF kColors[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220), RGB(90, 90, 0)};

// A window that fills what it is asked to repaint with a new colour on every WM_PAINT.
struct Painter
{
    // Goes up after EndPaint, so a test that sees paints == n finds that paint's drawing complete.
    // It also picks the next colour.
    int paints = 0;
    int erases = 0;
    // The bounding box of the last update region in client coordinates, right and bottom
    // exclusive. The region itself may be smaller than this box.
    RECT lastPaint{};
    Handler handler()
    {
        // The lambda captures this, so a window counts into the very Painter that made its
        // handler; a copy of the Painter would see no updates.
        return [this](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r)
        {
            if (m == WM_ERASEBKGND)
            {
                ++erases;
                RECT rc;
                // The clip box limits the white fill to the part being erased.
                GetClipBox(reinterpret_cast<HDC>(w), &rc);
                HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
                FillRect(reinterpret_cast<HDC>(w), &rc, b);
                DeleteObject(b);
                // A nonzero result says that the background is done. With 0, BeginPaint would
                // report the erase as still pending in fErase.
                r = 1;
                return true;
            }
            if (m != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            // BeginPaint sends WM_ERASEBKGND first if an erase is pending, so erases goes up
            // before the fill below. It also validates the region; without it WM_PAINT would keep
            // coming.
            HDC dc = BeginPaint(h, &ps);
            lastPaint = ps.rcPaint;
            HBRUSH b = CreateSolidBrush(kColors[paints % 4]);
            RECT all;
            GetClientRect(h, &all);
            FillRect(dc, &all, b); // clipped to the update region
            DeleteObject(b);
            EndPaint(h, &ps);
            ++paints;
            return true;
        };
    }
};

TEST_F(PaintTest, OnlyTheInvalidatedRectangleIsRepainted)
{
    Painter p;
    HWND h =
        Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 120, 80, nullptr, p.handler()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
    EXPECT_EQ(p.erases, 1);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 0, 0), kColors[0]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 119, 79), kColors[0]);

    // Right and bottom are exclusive: columns 20 to 59 and rows 10 to 29 are repainted. The pixel
    // checks below sit on both sides of these edges.
    RECT r{20, 10, 60, 30};
    InvalidateRect(h, &r, FALSE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 2; }));
    EXPECT_EQ(p.erases, 1); // no erase was asked for
    EXPECT_EQ(p.lastPaint.left, 20);
    EXPECT_EQ(p.lastPaint.bottom, 30);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 20, 10), kColors[1]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 59, 29), kColors[1]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 60, 29), kColors[0]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 59, 30), kColors[0]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 19, 10), kColors[0]);

    // Two invalidations before a paint are painted together, once.
    RECT a{0, 0, 5, 5}, b{100, 60, 110, 70};
    // One erase request is enough to erase for the combined region, hence a single extra erase.
    // The box around both rectangles is 0,0 to 110,70, yet pixel 50,50 keeps its first colour,
    // because the region is two separate rectangles and not their box.
    InvalidateRect(h, &a, TRUE);
    InvalidateRect(h, &b, FALSE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 3; }));
    // A second WM_PAINT left in the queue would arrive here and raise the count to 4.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(p.paints, 3);
    EXPECT_EQ(p.erases, 2);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 4, 4), kColors[2]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 105, 65), kColors[2]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 50, 50), kColors[0]);
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndValidateRectCancels)
{
    Painter p;
    HWND h =
        Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 60, 40, nullptr, p.handler()));
    // UpdateWindow sends WM_PAINT straight to the window, so the count is right without pumping.
    UpdateWindow(h);
    EXPECT_EQ(p.paints, 1);
    RECT r{0, 0, 10, 10};
    InvalidateRect(h, &r, FALSE);
    // Validating the same rectangle empties the update region again, and WM_PAINT is generated
    // only while that region is not empty.
    ValidateRect(h, &r);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(p.paints, 1);
    RECT u;
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(PaintTest, HiddenWindowsAreNotPaintedUntilShown)
{
    Painter p;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 10, 10, 60, 40, nullptr, p.handler()));
    // Gives a wrongly generated WM_PAINT the chance to arrive before the count is checked.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(p.paints, 0);
    ShowWindow(h, SW_SHOW);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
}

TEST_F(PaintTest, DrawingFromGetDcOutsideWmPaintLandsInTheImage)
{
    Painter p;
    HWND h =
        Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 60, 40, nullptr, p.handler()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
    HDC dc = GetDC(h);
    ASSERT_TRUE(dc);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    // Covers the four pixels from 5,6 to 6,7; column 7 is already outside and keeps the painted
    // colour.
    RECT r{5, 6, 7, 8};
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 5, 6), RGB(1, 2, 3));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 6, 7), RGB(1, 2, 3));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 7, 7), kColors[0]);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(p.paints, 1); // drawing does not invalidate
}

TEST_F(PaintTest, ChildrenKeepTheirOwnImagesAndParentsPaintFirst)
{
    std::vector<std::string> order;
    auto recorder = [&](const char* name, COLORREF c)
    {
        // name and c are captured by value because the parameters of recorder are gone by the time
        // messages arrive; order is shared by both windows.
        return [&order, name, c](HWND h, UINT m, WPARAM, LPARAM, LRESULT&)
        {
            if (m != WM_PAINT)
                return false;
            order.push_back(name);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &ps.rcPaint, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return true;
        };
    };
    // The parent starts hidden and the child is added before it is shown, so both become due for
    // painting together and the recorded order comes from the parent-child relation.
    HWND top = Track(
        CreateTestWindow(WS_OVERLAPPED, 0, 0, 100, 100, nullptr, recorder("top", RGB(10, 10, 10))));
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, top,
                                  recorder("child", RGB(200, 200, 0)));
    ShowWindow(top, SW_SHOW);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"top", "child"}));
    // Repainting the parent leaves the child alone.
    InvalidateRect(top, nullptr, TRUE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return order.size() == 3; }));
    // If the parent's repaint had also invalidated the child, a fourth entry would turn up here.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(pelvar::GetWindowPixel(child, 0, 0), RGB(200, 200, 0));
    std::string png = testsupport::ScreenshotPath("pelvar_children.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(top, png));
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip)
{
    Painter p;
    HWND h =
        Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 50, 50, nullptr, p.handler()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
    HDC dc = GetDC(h);
    // A marker pixel at row 20; scrolling up by 5 must carry it to row 15. In a window 50 high
    // that uncovers rows 45 to 49 over the full width.
    SetPixel(dc, 10, 20, RGB(9, 9, 9));
    ReleaseDC(h, dc);
    ScrollWindow(h, 0, -5, nullptr, nullptr);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 10, 15), RGB(9, 9, 9));
    RECT u;
    // Read before any pumping, since a paint would clear the region.
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 45);
    EXPECT_EQ(u.bottom, 50);
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, 50);
}

// LockWindowUpdate: one window at a time; it and its children are not painted while locked and
// their DCs draw nothing; unlocking paints what waited (all of it when a DC drew meanwhile).
TEST_F(PaintTest, LockWindowUpdateHoldsPaintingOfTheWindowAndItsChildren)
{
    Painter top, child, other;
    HWND hTop = Track(
        CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 120, 80, nullptr, top.handler()));
    HWND hChild = CreateTestWindow(WS_CHILD | WS_VISIBLE, 20, 20, 40, 30, hTop, child.handler());
    HWND hOther = Track(
        CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 200, 10, 50, 50, nullptr, other.handler()));
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return top.paints == 1 && child.paints == 1 && other.paints == 1; }));

    ASSERT_TRUE(LockWindowUpdate(hTop));
    EXPECT_FALSE(LockWindowUpdate(hOther)); // one window at a time
    // The lock is refused even for the window that already holds it; it has to be released with a
    // null handle first.
    EXPECT_FALSE(LockWindowUpdate(hTop));
    RECT corner{0, 0, 10, 10};
    // Invalidation is still recorded while locked; only the painting waits.
    InvalidateRect(hTop, &corner, FALSE);
    InvalidateRect(hChild, nullptr, FALSE);
    // The unlocked window is the control: its second paint shows that the message loop still
    // delivers WM_PAINT to others.
    InvalidateRect(hOther, nullptr, FALSE);
    // UpdateWindow and RDW_UPDATENOW would normally paint at once, so these two calls check that
    // the lock also holds back immediate painting.
    UpdateWindow(hTop);
    RedrawWindow(hChild, nullptr, nullptr, RDW_UPDATENOW);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return other.paints == 2; }));
    pelvar::ProcessPendingEvents();
    MSG msg;
    // The queue reports no WM_PAINT for the locked window although GetUpdateRect below still finds
    // a waiting region.
    EXPECT_FALSE(PeekMessage(&msg, hTop, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(top.paints, 1);
    EXPECT_EQ(child.paints, 1);
    RECT waiting;
    EXPECT_TRUE(GetUpdateRect(hTop, &waiting, FALSE));

    // Unlocked: the waiting regions are painted, and only they.
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return top.paints == 2 && child.paints == 2; }));
    // The box ends at 10,10, so unlocking kept the corner that was invalidated and did not widen
    // it.
    EXPECT_EQ(top.lastPaint.right, 10);
    EXPECT_EQ(top.lastPaint.bottom, 10);
    EXPECT_EQ(pelvar::GetWindowPixel(hTop, 5, 5), kColors[1]);
    EXPECT_EQ(pelvar::GetWindowPixel(hTop, 100, 70), kColors[0]);
    EXPECT_EQ(pelvar::GetWindowPixel(hChild, 39, 29), kColors[1]);

    // Drawing into a locked window's child is dropped, and unlocking repaints all of the window.
    ASSERT_TRUE(LockWindowUpdate(hTop));
    // GetDC still hands out a DC for the child, but the fill through it leaves pixel 5,5 as it
    // was.
    HDC dc = GetDC(hChild);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    RECT r{0, 0, 10, 10};
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(hChild, dc);
    EXPECT_EQ(pelvar::GetWindowPixel(hChild, 5, 5), kColors[1]);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(top.paints, 2);
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    // Nothing was invalidated during this second lock. The third paint of both windows comes from
    // the drawing attempt alone, which is why even the far pixel 100,70 changes colour.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return top.paints == 3 && child.paints == 3; }));
    EXPECT_EQ(pelvar::GetWindowPixel(hTop, 100, 70), kColors[2]);
    EXPECT_EQ(pelvar::GetWindowPixel(hChild, 5, 5), kColors[2]);

    // Unlocked, another window can be locked; a destroyed locked window gives its lock up.
    ASSERT_TRUE(LockWindowUpdate(hOther));
    DestroyWindow(hOther);
    // Succeeds only because destroying hOther released its lock; otherwise the one-window rule
    // above would refuse it.
    EXPECT_TRUE(LockWindowUpdate(hTop));
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    EXPECT_TRUE(LockWindowUpdate(nullptr)); // nothing locked: nothing to do
    // hOther was destroyed above, so its handle no longer names a window that could be locked.
    EXPECT_FALSE(LockWindowUpdate(hOther));
}

TEST_F(PaintTest, ResizingInvalidatesOnlyTheNewAreaUnlessTheClassRedrawsWhole)
{
    Painter p;
    HWND h =
        Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 40, 30, nullptr, p.handler()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
    std::vector<UINT> sizes;
    // Growing from 40 to 60 wide leaves columns 40 to 59 uncovered, and just that strip becomes
    // the update region. Column 39 therefore keeps the first colour and column 40 gets the second.
    SetWindowPos(h, nullptr, 0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 40);
    EXPECT_EQ(u.right, 60);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 2; }));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 39, 0), kColors[0]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 40, 0), kColors[1]);
}

// A child laid out several times before it is painted again keeps only the part of its picture
// that every size covered; the rest is blank until painted. Shown all along, only that rest is
// painted; hidden and shown again, all of it.
TEST_F(PaintTest, AChildResizedSeveralTimesKeepsWhatEverySizeCovered)
{
    const COLORREF white = RGB(255, 255, 255);
    for (const bool bHidden : {false, true})
    {
        SCOPED_TRACE(bHidden ? "hidden" : "shown");
        Painter top;
        Painter p;
        HWND h = Track(
            CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 150, nullptr, top.handler()));
        HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, h, p.handler());
        ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
        ASSERT_EQ(pelvar::GetWindowPixel(child, 45, 30), kColors[0]);

        if (bHidden)
            ShowWindow(child, SW_HIDE);
        const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        // The sizes 30x40, 60x20 and 60x40 have 30x20 in common, so 29,19 is the last pixel kept.
        // Pixel 45,10 is lost at the first step, 10,30 at the second, and neither comes back when
        // the child grows again.
        SetWindowPos(child, nullptr, 0, 0, 30, 40, flags);
        SetWindowPos(child, nullptr, 0, 0, 60, 20, flags);
        SetWindowPos(child, nullptr, 0, 0, 60, 40, flags);
        EXPECT_EQ(p.paints, 1);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 10, 10), kColors[0]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 29, 19), kColors[0]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 45, 10), white);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 10, 30), white);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 59, 39), white);
        // Column 60 lies just outside a child 60 wide, so there is no pixel to read.
        EXPECT_EQ(pelvar::GetWindowPixel(child, 60, 10), CLR_INVALID);

        if (bHidden)
            ShowWindow(child, SW_SHOW);
        ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 2; }));
        // While shown, the kept part stays valid and is left out of the paint. Showing a hidden
        // child invalidates all of it, so the kept part takes the new colour too.
        EXPECT_EQ(pelvar::GetWindowPixel(child, 10, 10), bHidden ? kColors[1] : kColors[0]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 45, 10), kColors[1]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 10, 30), kColors[1]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 59, 39), kColors[1]);

        // Drawn on after a size change, before any paint: the drawing lands in the picture of
        // the new size.
        SetWindowPos(child, nullptr, 0, 0, 80, 50, flags);
        HDC dc = GetDC(child);
        ASSERT_TRUE(dc);
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        // Lies wholly in the area added by growing from 60x40 to 80x50, so it would be cut off if
        // the DC still drew into the old picture.
        RECT r{70, 45, 80, 50};
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(child, dc);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 79, 49), RGB(1, 2, 3));
        EXPECT_EQ(pelvar::GetWindowPixel(child, 45, 10), kColors[1]);
        EXPECT_EQ(pelvar::GetWindowPixel(child, 65, 10), white);
        // Destroying the parent takes the child with it, so the second round starts without
        // windows from the first.
        DestroyWindow(h);
    }
}

// A top-level window placed several times while hidden (a popup made hidden, a frame made and
// then maximised) shows the same picture as one resized step by step: the part every size
// covered kept, the rest blank, and every reader of its pixels sees the last size.
TEST_F(PaintTest, AHiddenTopLevelWindowResizedSeveralTimesKeepsWhatEverySizeCovered)
{
    Painter p;
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, p.handler()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 1; }));
    ASSERT_EQ(pelvar::GetWindowPixel(h, 45, 30), kColors[0]);

    ShowWindow(h, SW_HIDE);
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // The original 60x40 and the three sizes set here share 30x20. The last size is larger than
    // the first, so its added edge must read as blank as well.
    SetWindowPos(h, nullptr, 0, 0, 30, 40, flags);
    SetWindowPos(h, nullptr, 0, 0, 60, 20, flags);
    SetWindowPos(h, nullptr, 0, 0, 70, 45, flags);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(p.paints, 1);
    const COLORREF white = RGB(255, 255, 255);
    // The composed readers answer 0xAARRGGBB.
    const auto opaque = [](COLORREF c)
    { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
    // A COLORREF keeps red in its lowest byte, so red and blue change places: RGB(200, 0, 0)
    // becomes 0xFFC80000.
    const DWORD opaqueWhite = opaque(white);
    const DWORD opaqueFirst = opaque(kColors[0]);
    // One point with its expected colour in both forms, COLORREF for the plain reader and
    // 0xAARRGGBB for the two composed ones.
    struct Seen
    {
        int x, y;
        COLORREF pixel;
        DWORD composed;
    };
    for (const Seen& c : {Seen{29, 19, kColors[0], opaqueFirst}, Seen{45, 10, white, opaqueWhite},
                          Seen{10, 30, white, opaqueWhite}, Seen{69, 44, white, opaqueWhite}})
    {
        EXPECT_EQ(pelvar::GetWindowPixel(h, c.x, c.y), c.pixel) << c.x << "," << c.y;
        EXPECT_EQ(pelvar::GetComposedWindowPixel(h, c.x, c.y), c.composed) << c.x << "," << c.y;
        EXPECT_EQ(pelvar::GetSurfaceWindowPixel(h, c.x, c.y), c.composed) << c.x << "," << c.y;
    }
    EXPECT_EQ(pelvar::GetWindowPixel(h, 70, 10), CLR_INVALID);

    // Resized again and shown: painted whole at the size it has then.
    SetWindowPos(h, nullptr, 0, 0, 90, 50, flags);
    // Showing invalidates the whole window, so even pixel 10,10, which had been kept so far, is
    // painted in the second colour.
    ShowWindow(h, SW_SHOW);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return p.paints == 2; }));
    EXPECT_EQ(pelvar::GetWindowPixel(h, 10, 10), kColors[1]);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 89, 49), kColors[1]);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 89, 49), opaque(kColors[1]));
}

} // namespace
