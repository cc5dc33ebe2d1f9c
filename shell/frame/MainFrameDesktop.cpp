// The main window's desktop state kept between starts: the last page and the window's place.
#include "core/base/AppPath.h"
#include "platform/wqframe/Page.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/XPageController.h"

#include <cstdio>

namespace
{
constexpr const char* kDesktopSection = "Desktop";

// The pages of the caption's buttons: they need no goods to open. The name goes out in a
// posted message, so it is one of these texts, never a copy.
const char* DesktopStartPage(const CString& strPage)
{
    for (const char* psz :
         {"page_zxg", "page_hangqing", "page_news", "page_xuangu", "page_doctorhome", "page_dashi"})
        if (strPage == psz)
            return psz;
    return "page_zxg";
}
} // namespace

void CMainFrame::SaveDesktopState()
{
    const CString strFile = GetConfigFilePath();
    if (CXPageController* pController = GetPageController())
        if (CPage* pPage = pController->GetCurrentPage())
            ::WritePrivateProfileString(kDesktopSection, "LastPage", pPage->GetPageName(), strFile);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!::GetWindowPlacement(m_hWnd, &wp))
        return;
    const RECT& rc = wp.rcNormalPosition;
    char szPlace[96];
    std::snprintf(szPlace, sizeof(szPlace), "%ld,%ld,%ld,%ld", static_cast<long>(rc.left),
                  static_cast<long>(rc.top), static_cast<long>(rc.right),
                  static_cast<long>(rc.bottom));
    ::WritePrivateProfileString(kDesktopSection, "WindowPlace", szPlace, strFile);
}

void CMainFrame::RestoreWindowPlace()
{
    char szPlace[96] = {};
    ::GetPrivateProfileString(kDesktopSection, "WindowPlace", "", szPlace, sizeof(szPlace),
                              GetConfigFilePath());
    long l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(szPlace, "%ld,%ld,%ld,%ld", &l, &t, &r, &b) != 4)
        return;
    // A place the screen no longer holds (another monitor, a smaller screen) is not taken: the
    // window stays where it was put.
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const CRect rcPlace(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                        static_cast<int>(b));
    CRect rcSeen;
    if (rcPlace.Width() < 200 || rcPlace.Height() < 150 || !rcSeen.IntersectRect(&rcPlace, &work) ||
        rcSeen.Width() < 100 || rcSeen.Height() < 50)
        return;
    SetWindowPos(nullptr, rcPlace.left, rcPlace.top, rcPlace.Width(), rcPlace.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

const char* CMainFrame::TakeStartPage()
{
    if (m_bStartPageTaken)
        return "page_zxg";
    m_bStartPageTaken = TRUE;
    char szPage[64] = {};
    ::GetPrivateProfileString(kDesktopSection, "LastPage", "", szPage, sizeof(szPage),
                              GetConfigFilePath());
    return DesktopStartPage(szPage);
}
