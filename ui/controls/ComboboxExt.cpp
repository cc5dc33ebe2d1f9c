#include "ui/controls/ComboboxExt.h"

IMPLEMENT_DYNAMIC(CComboboxExt, CComboBox)

BEGIN_MESSAGE_MAP(CComboboxExt, CComboBox)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CComboboxExt::OnPaint()
{
    Default();
    if (m_pArrowImage == nullptr || m_pArrowImage->IsNull())
        return;
    CRect rc;
    GetClientRect(&rc);
    const int d = (rc.Height() - m_pArrowImage->GetHeight()) / 2;
    // The list style's image has a one-pixel edge at its top and right that is left out.
    const bool bDropList = (GetStyle() & 0x3) == CBS_DROPDOWNLIST;
    const int nSrcTop = bDropList ? 1 : 0;
    const int nSrcWidth = m_nArrowWidth - (bDropList ? 1 : 0);
    CClientDC dc(this);
    m_pArrowImage->Draw(dc.GetSafeHdc(), rc.right - d - m_nArrowWidth, rc.top + d, m_nArrowWidth,
                        m_nArrowHeight, 0, nSrcTop, nSrcWidth, m_nArrowHeight);
}
