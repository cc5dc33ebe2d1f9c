#pragma once
// CWqPageTab: the program's tab strip. It paints with PageTabStyle_Tarnel, shows the part of
// its parent's background it covers, and reads its skin from the [PageTab] section of the
// current skin's "theme.ini".
#include "platform/win/gdi/Image.h"
#include "ui/tabs/PageTab.h"
#include "ui/tabs/PageTabStyle.h"

class CWqPageTab : public CPageTab
{
public:
    CWqPageTab();
    ~CWqPageTab() override;

    // Reads "Image", "SepImage", "TabTextColor" and "TabSelTextColor" of [PageTab] from the
    // "theme.ini" at the path; image files are taken from the folder of that file. Neither lays
    // out nor repaints.
    void LoadSkin(const CString& strThemeIni);

    PageTabStyle_Tarnel& GetStyle() { return m_style; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnEraseBackground(HDC hDC, const RECT* pScreenRect);

    PageTabStyle_Tarnel m_style;
    CImage m_imgBackground;
};
