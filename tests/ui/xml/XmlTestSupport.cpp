/*
 * Builds a throwaway skin with known colours and gives a windowless layout a real pop-up, so that
 * simulated mouse input reaches it. The skin's ini text grows in m_ini while the strips are
 * written, which makes the order of calls in SetUp the order of the file. The host relays each
 * message to the layout first and then records, paints or passes it on.
 */
#include "tests/ui/xml/XmlTestSupport.h"

#include "platform/win/kernel/Path.h"

namespace xmltest
{

bool CHostDialog::Open(int cx, int cy)
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 20;
    t.cy = 20;
    if (!CreateIndirect(t, nullptr))
        return false;
    // The layout learns its host before the window takes its real size, so the size change already
    // finds it connected.
    m_pUI->SetHost(this);
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE);
    pelvar::ProcessPendingEvents();
    return true;
}

LRESULT CHostDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // Neither the return value nor lResult is used: the host goes on with the message even if the
    // layout handled it.
    RelayMessage(message, wParam, lParam, lResult, m_pUI);
    if (message >= WM_UI_NOTIFY_BASE && message < WM_UI_NOTIFY_BASE + 1000)
    {
        notified.push_back(Received{message, wParam, lParam});
        return 0;
    }
    if (message == WM_NCLBUTTONDOWN)
    {
        ncPressed.push_back(Received{message, wParam, lParam});
        // Swallowed, because the default handling of a caption press would start moving the
        // window.
        return 0;
    }
    if (message == WM_PAINT)
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, kBack);
        m_pUI->Paint(&dc);
        return 0;
    }
    // Claims the background as erased, since the paint branch fills it.
    if (message == WM_ERASEBKGND)
        return 1;
    return CDialog::WindowProc(message, wParam, lParam);
}

void XmlSkinTest::WriteStrip(const std::string& name, int cx, int cyFrame, int nFrames)
{
    CImage image;
    // The frames lie one below the other: four frames of 19 make a picture 76 high.
    ASSERT_TRUE(image.Create(cx, cyFrame * nFrames, 24));
    for (int f = 0; f < nFrames; ++f)
    {
        // Strips without exactly four frames step the red by 10, so frame 11 gets 115. Beyond
        // frame 25 the value would no longer fit a colour byte.
        const COLORREF clr = nFrames == 4 ? kFrames[f] : RGB(10 * f + 5, 50, 50);
        for (int y = 0; y < cyFrame; ++y)
            for (int x = 0; x < cx; ++x)
                image.SetPixel(x, f * cyFrame + y, clr);
    }
    const std::string path = (m_skin.path() / "blue" / "image" / (name + ".png")).string();
    std::filesystem::create_directories(m_skin.path() / "blue" / "image");
    ASSERT_EQ(image.Save(pelvar::ProgramPath(path)), S_OK);
    // Appends to whatever section is open, so it may run only before SetUp starts the next one.
    m_ini += name + "=image\\" + name + ".png\r\n";
}

void XmlSkinTest::SetUp()
{
    m_ini = "[Image]\r\n";
    WriteStrip("strip", 40, 22);
    WriteStrip("window_close", 30, 19);
    WriteStrip("window_framecaption", 40, 26, 2);
    WriteStrip("chart_bs_buttonui", 75, 22);
    WriteStrip("checkbox", 16, 16, 12);
    WriteStrip("tabitem", 60, 20);
    m_ini += "[Color]\r\n"
             "text=230 230 230\r\n"
             "hover=0 200 0\r\n"
             "back=20 30 60\r\n"
             "user_line=0 0 250\r\n"
             "user_border=250 250 0\r\n"
             "window_bk_from=40 40 40\r\n"
             "black=0 0 0\r\n"
             "[Font]\r\n"
             "normaltext=宋体,12,400\r\n"
             "normaltextb=宋体,12,700\r\n"
             "smalltext=宋体,12,400\r\n";
    testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini", m_ini);
    CResourceManager* pManager = CResourceManager::getInstance();
    // The path must be set first, as the template is looked up below it.
    pManager->SetResourcePath(pelvar::ProgramPath(m_skin.str()));
    ASSERT_TRUE(pManager->ChangeTemplate("blue"));
}

void XmlSkinTest::TearDown()
{
    CResourceManager::getInstance()->SetResourcePath("");
}

void XmlSkinTest::PressAt(HWND hwnd, POINT pt)
{
    pelvar::SimulateMouse(hwnd, WM_MOUSEMOVE, pt);
    pelvar::SimulateMouse(hwnd, WM_LBUTTONDOWN, pt);
    pelvar::ProcessPendingEvents();
}

void XmlSkinTest::ReleaseAt(HWND hwnd, POINT pt)
{
    // The move carries the held button, as it would in a real drag.
    pelvar::SimulateMouse(hwnd, WM_MOUSEMOVE, pt, MK_LBUTTON);
    pelvar::SimulateMouse(hwnd, WM_LBUTTONUP, pt);
    pelvar::ProcessPendingEvents();
}

void XmlSkinTest::Click(HWND hwnd, POINT pt)
{
    PressAt(hwnd, pt);
    ReleaseAt(hwnd, pt);
}

} // namespace xmltest
