#pragma once
// The windowless-control tests: a skin with known colours, fonts and image strips, and a host
// dialog that relays its messages to a CWindowUI, paints it and records what the controls send.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/WindowUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmltest
{

const COLORREF kBack = RGB(20, 30, 60);
const COLORREF kText = RGB(230, 230, 230);
const COLORREF kHoverText = RGB(0, 200, 0);
const COLORREF kLine = RGB(0, 0, 250);
const COLORREF kBorder = RGB(250, 250, 0);
const COLORREF kBodyBack = RGB(40, 40, 40);
// The frames of the image strips: normal, hover, selected, disabled.
const COLORREF kFrames[4] = {RGB(100, 0, 0), RGB(0, 100, 0), RGB(0, 0, 100), RGB(90, 90, 90)};

using Received = testsupport::Message;

// A plain pop-up that hosts a CWindowUI (or a CDialogUI) the way the program's hosts do.
class CHostDialog : public CDialog
{
public:
    explicit CHostDialog(CWindowUI* pUI) : m_pUI(pUI) {}
    bool Open(int cx, int cy);
    // The 3049+ notifications and the system commands and caption presses seen.
    std::vector<Received> notified;
    std::vector<Received> ncPressed;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CWindowUI* m_pUI;
};

class XmlSkinTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a four-frame strip (frame i in kFrames[i]) and returns nothing; the key names it.
    void WriteStrip(const std::string& name, int cx, int cyFrame, int nFrames = 4);
    // Move, press and release at a point of a host (client coordinates).
    static void Click(HWND hwnd, POINT pt);
    static void PressAt(HWND hwnd, POINT pt);
    static void ReleaseAt(HWND hwnd, POINT pt);

    testsupport::TempDir m_skin;
    std::string m_ini;
};

} // namespace xmltest
