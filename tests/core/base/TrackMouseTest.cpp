/*
 * Checks that TrackMouse refuses a null window and hands its flags, hover time and window on to
 * the window layer, using a real popup window.
 */
#include "core/base/TrackMouse.h"
#include "platform/win/user/GuiApplication.h"

#include <gtest/gtest.h>

TEST(TrackMouseTest, AsksTheWindowLayerToTrackTheWindow)
{
    pelvar::EnsureGuiApplication();
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PelvarTrackMouseTest";
    ::RegisterClass(&wc);
    HWND hwnd = ::CreateWindowEx(0, "PelvarTrackMouseTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);

    EXPECT_FALSE(TrackMouse(TME_LEAVE, HOVER_DEFAULT, nullptr));
    EXPECT_TRUE(TrackMouse(TME_HOVER | TME_LEAVE, 250, hwnd));
    // With TME_QUERY the call starts nothing and fills the structure with the current tracking
    // state.
    TRACKMOUSEEVENT query = {};
    query.cbSize = sizeof(query);
    query.dwFlags = TME_QUERY;
    ASSERT_TRUE(::TrackMouseEvent(&query));
    if (query.hwndTrack != nullptr) // tracking starts at once only when the mouse is over it
    {
        EXPECT_EQ(hwnd, query.hwndTrack);
        EXPECT_EQ(250u, query.dwHoverTime);
    }
    // Cancelling needs the same flags that were requested, and the window must still exist.
    EXPECT_TRUE(TrackMouse(TME_CANCEL | TME_HOVER | TME_LEAVE, 0, hwnd));
    ::DestroyWindow(hwnd);
}
