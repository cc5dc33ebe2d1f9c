/*
 * Runs test windows whose behaviour is a function chosen per window. CreateTestWindow parks the
 * handler in g_pending, the window procedure files it in the Handlers map at WM_NCCREATE, and
 * later messages look it up there by window handle before falling back to DefWindowProc. The
 * fixture destroys tracked windows after each test.
 */
#include "tests/platform/wingui/GuiTestSupport.h"

namespace guitest
{

namespace
{
std::map<HWND, Handler>& Handlers()
{
    static std::map<HWND, Handler> h;
    return h;
}

Handler g_pending;

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    auto& hs = Handlers();
    if (m == WM_NCCREATE && g_pending)
    {
        hs[h] = g_pending;
        g_pending = nullptr;
    }
    auto it = hs.find(h);
    LRESULT r = 0;
    if (it != hs.end())
    {
        // Called through a copy, as a handler that destroys its own window makes WM_NCDESTROY
        // erase the map entry while it still runs.
        Handler copy = it->second;
        if (copy && copy(h, m, w, l, r))
            return r;
    }
    r = DefWindowProc(h, m, w, l);
    if (m == WM_NCDESTROY)
        hs.erase(h);
    return r;
}
} // namespace

const char* TestClass()
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "PelvarTestWnd";
        registered = RegisterClass(&wc) != 0;
    }
    return "PelvarTestWnd";
}

HWND CreateTestWindow(DWORD style, int x, int y, int w, int h, HWND parent, Handler handler, int id,
                      DWORD exStyle)
{
    g_pending = std::move(handler);
    HWND hwnd =
        CreateWindowEx(exStyle, TestClass(), "", style, x, y, w, h, parent,
                       reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    g_pending = nullptr;
    return hwnd;
}

void SetHandler(HWND hwnd, Handler handler)
{
    Handlers()[hwnd] = std::move(handler);
}

void GuiTest::SetUp()
{
    pelvar::EnsureGuiApplication();
}

void GuiTest::TearDown()
{
    pelvar::SetModalAnswerer(nullptr);
    // Newest first; IsWindow skips those already destroyed along with a parent.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (IsWindow(*it))
            DestroyWindow(*it);
    pelvar::ProcessPendingEvents();
}

} // namespace guitest
