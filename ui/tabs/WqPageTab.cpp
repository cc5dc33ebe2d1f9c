/*
 * Joins the page tab to its skin and paints its background. The constructor hands the base class
 * the draw and recalc interfaces of the style member, so that member has to outlive the window.
 * WindowProc keeps only WM_ERASEBKGND for itself, and the erase works from one stored picture of
 * the parent's background.
 */
#include "ui/tabs/WqPageTab.h"

#include "core/base/ShellServices.h"
#include "platform/win/kernel/Profile.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/draw/ParentBackground.h"

namespace
{

// Reads an image key of the section; the file is looked for beside "theme.ini", whatever folder
// the value names. Returns false when the key is empty.
bool LoadThemeImage(const CString& strThemeIni, const char* pszKey, CImage& image)
{
    char szValue[1001] = {};
    ::GetPrivateProfileString("PageTab", pszKey, "", szValue, 1000, strThemeIni);
    if (szValue[0] == '\0')
        return false;
    LoadImageFile(image, ExtractFolderPath(strThemeIni) + ExtractFileName(szValue));
    return true;
}

} // namespace

CWqPageTab::CWqPageTab()
{
    SetDrawInterface(m_style.GetDraw());
    SetRecalcInterface(m_style.GetRecalc());
}

CWqPageTab::~CWqPageTab()
{
    // The window goes while the style it paints with still exists.
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_imgBackground.Destroy();
}

void CWqPageTab::LoadSkin(const CString& strThemeIni)
{
    // A missing key ends the load: without "Image" the separator and both colours keep their old
    // values, without "SepImage" the colours do.
    if (!LoadThemeImage(strThemeIni, "Image", m_style.m_imgTab))
        return;
    if (!LoadThemeImage(strThemeIni, "SepImage", m_style.m_imgSeparator))
        return;
    m_style.m_clrText = ReadThemeColor("PageTab", "TabTextColor", strThemeIni, RGB(0, 0, 0));
    m_style.m_clrSelText = ReadThemeColor("PageTab", "TabSelTextColor", strThemeIni, RGB(0, 0, 0));
}

LRESULT CWqPageTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return OnEraseBackground(reinterpret_cast<HDC>(wParam),
                                 reinterpret_cast<const RECT*>(lParam));
    return CPageTab::WindowProc(message, wParam, lParam);
}

LRESULT CWqPageTab::OnEraseBackground(HDC hDC, const RECT* pScreenRect)
{
    // No rectangle means a full erase, which captures the parent afresh. A rectangle, in screen
    // coordinates, is served from the last capture, and before the first capture nothing is drawn.
    if (pScreenRect == nullptr)
    {
        if (CaptureParentBackground(this, m_imgBackground))
            m_imgBackground.BitBlt(hDC, 0, 0);
        return 1;
    }
    if (m_imgBackground.IsNull())
        return 1;
    CRect rc(*pScreenRect);
    ScreenToClient(&rc);
    m_imgBackground.BitBlt(hDC, 0, 0, rc.Width(), rc.Height(), rc.left, rc.top);
    return 1;
}
