/*
 * Gives a drawing test a window with a known skin and lets it check the result by recorded call or
 * by pixel. SetUp writes a skin folder, loads its colours and fonts into the program and opens a
 * popup window whose DC calls are recorded. A test draws through m_dc and reads the outcome with
 * Take or Pixel. TearDown puts things back, because the resource path, colours and fonts belong to
 * the whole process and would otherwise reach later tests.
 */
#pragma once
// Drawing tests: a skin whose colours all differ and whose fonts tell apart by their widths, and
// a plain window whose DC calls are recorded.
#include "core/base/ShellServices.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drawtest
{

// These must agree with the [Color] lines SetUp writes: the drawing code gets its colour from the
// skin and a test compares with the constant, so rise=255 0 0 and RGB(255, 0, 0) change together.
const COLORREF kRise = RGB(255, 0, 0);
const COLORREF kFall = RGB(0, 255, 0);
const COLORREF kEqual = RGB(200, 200, 200);
const COLORREF kVolume = RGB(1, 1, 1);
const COLORREF kCurVolume = RGB(2, 2, 2);
const COLORREF kAmount = RGB(3, 3, 3);
const COLORREF kText = RGB(10, 20, 30);
const COLORREF kLittleBorder = RGB(40, 50, 60);
const COLORREF kTipsBackground = RGB(250, 240, 230);

// "宋体" fonts are monospaced: Latin characters half and Chinese characters full the height
// wide. Numbers 12 pixels high (6 a digit), unit words 10 (10 a Chinese character), decimals
// 8 (4 a digit).
class SkinnedDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini",
                                    "[Color]\r\n"
                                    "rise=255 0 0\r\n"
                                    "fall=0 255 0\r\n"
                                    "equal=200 200 200\r\n"
                                    "volume=1 1 1\r\n"
                                    "cur_volume=2 2 2\r\n"
                                    "amount=3 3 3\r\n"
                                    "stockcode=4 4 4\r\n"
                                    "stockname=5 5 5\r\n"
                                    "valueexplain=6 6 6\r\n"
                                    "date_time=7 7 7\r\n"
                                    "title=8 8 8\r\n"
                                    "text=10 20 30\r\n"
                                    "little_border=40 50 60\r\n"
                                    "tips_background=250 240 230\r\n"
                                    "[Font]\r\n"
                                    "normaltext=宋体,12,400\r\n"
                                    "normalint=宋体,12,400\r\n"
                                    "smallint=宋体,10,400\r\n"
                                    "normaldot=宋体,8,400\r\n");
        CResourceManager* manager = CResourceManager::getInstance();
        manager->SetResourcePath(m_skin.str().c_str());
        ASSERT_TRUE(manager->ChangeTemplate("blue"));
        // Colours and fonts come from the chosen template, so they are loaded after
        // ChangeTemplate.
        LoadSkinColors();
        LoadSkinFonts();

        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = "PelvarDrawTest";
        ::RegisterClass(&wc);
        // A popup has no caption or border, so the client area is the full 300 by 100 pixels.
        m_hWnd = ::CreateWindowEx(0, "PelvarDrawTest", "", WS_POPUP, 0, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        pelvar::StartDrawRecording(m_hWnd);
        m_dc.Attach(::GetDC(m_hWnd));
    }
    void TearDown() override
    {
        ::ReleaseDC(m_hWnd, m_dc.Detach());
        pelvar::StopDrawRecording(m_hWnd);
        ::DestroyWindow(m_hWnd);
        CResourceManager::getInstance()->SetResourcePath("");
        // Reloaded after the path has changed, so that later tests don't go on with this skin's
        // values.
        LoadSkinColors();
        LoadSkinFonts();
    }

    std::vector<pelvar::DrawCall> Take() { return pelvar::TakeDrawRecording(m_hWnd); }
    // The recorded calls of one kind.
    std::vector<pelvar::DrawCall> Take(const std::string& op)
    {
        // Calls of other kinds are not handed back, so a test that compares several kinds should
        // take the whole recording once and sort it itself.
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : Take())
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    COLORREF Pixel(int x, int y) { return m_dc.GetPixel(x, y); }

    testsupport::TempDir m_skin;
    HWND m_hWnd = nullptr;
    CDC m_dc;
};

} // namespace drawtest
