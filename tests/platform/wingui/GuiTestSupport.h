#pragma once
// Shared set-up of the window-layer tests: the application, a window class whose procedure
// forwards to a per-window function, and clean-up of the windows a test made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/WinUser.h"

namespace guitest
{

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// Registers (once) the class "PelvarTestWnd" whose procedure calls the handler given at
// creation, then DefWindowProc.
const char* TestClass();
HWND CreateTestWindow(DWORD style, int x, int y, int w, int h, HWND parent, Handler handler,
                      int id = 0, DWORD exStyle = 0);
void SetHandler(HWND hwnd, Handler handler);

// A font of the given face and height (the caller deletes it).
inline HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false,
                      bool underline = false, BYTE quality = DEFAULT_QUALITY)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfQuality = quality;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Tracks a window for destruction at the end of the test.
    HWND Track(HWND h)
    {
        m_windows.push_back(h);
        return h;
    }

private:
    std::vector<HWND> m_windows;
};

} // namespace guitest
