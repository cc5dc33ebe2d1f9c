#pragma once
// CComboboxExt: a combo box that paints an image over its drop arrow when one is set.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

class CComboboxExt : public CComboBox
{
    DECLARE_DYNAMIC(CComboboxExt)
public:
    CComboboxExt() = default;

    // The image is not owned; null removes it.
    void SetArrowImage(CImage* pImage, int nWidth, int nHeight)
    {
        m_pArrowImage = pImage;
        m_nArrowWidth = nWidth;
        m_nArrowHeight = nHeight;
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }

protected:
    afx_msg void OnPaint();

    CImage* m_pArrowImage = nullptr;
    int m_nArrowWidth = 0;
    int m_nArrowHeight = 0;

    DECLARE_MESSAGE_MAP()
};
