#pragma once
// CDlgFlyTip: the balloon that tells where a saved condition set went. Layered with the colour
// key 0x67595A, drawn from "zxg_tip_bk", at most five lines of text; with auto-hide on it goes
// 1500 ms after it was shown.
#include "platform/win/mfc/AfxWin.h"

#include <vector>

class CImage;

#define IDD_XG_FLY_TIP 690

class CDlgFlyTip : public CDialog
{
    DECLARE_DYNAMIC(CDlgFlyTip)
public:
    static constexpr COLORREF kKeyColor = 0x67595A;
    static constexpr UINT kHideTimer = 1000;
    static constexpr UINT kHideAfterMs = 1500;

    CDlgFlyTip();
    ~CDlgFlyTip() override;

    // The window (hidden), owned by the page.
    BOOL Create(CWnd* pOwnerPage);
    void SetText(const CString& strText) { m_strText = strText; }
    // Left edge at x - 106, top at y (screen), sized to the background.
    void ShowAt(int x, int y);
    // The lines drawn for the current text in the DC's font.
    std::vector<CString> SplitLines(CDC* pDC) const;

    BOOL m_bAutoHide = FALSE;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(CDC* pDC);
    CImage* Background();

    CString m_strText;
    CImage* m_pBack = nullptr;
    CWnd* m_pOwnerPage = nullptr;
};
