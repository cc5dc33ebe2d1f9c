/*
 * Replaces the header's painting and sets its height, while the titles and item rectangles are
 * still read from the control through header messages. A new m_nHeight takes effect at the next
 * HDM_LAYOUT, not at a repaint.
 */
#include "ui/controls/HeadCtrlExt.h"

IMPLEMENT_DYNAMIC(CHeadCtrlExt, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CHeadCtrlExt, CHeaderCtrl)
ON_WM_PAINT()
ON_MESSAGE(HDM_LAYOUT, OnLayout)
END_MESSAGE_MAP()

void CHeadCtrlExt::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    dc.FillSolidRect(&rcClient, m_clrBack);

    CFont font;
    font.CreatePointFont(90, "宋体");
    CFont* pOldFont = dc.SelectObject(&font);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF clrOld = dc.SetTextColor(m_clrText);
    const int nCount = static_cast<int>(SendMessage(HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i)
    {
        CRect rcItem;
        if (!SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&rcItem)))
            continue;
        char szText[256] = {};
        HDITEM item{};
        item.mask = HDI_TEXT;
        item.pszText = szText;
        // One byte of the zeroed buffer is held back, so a long title is cut but still terminated.
        item.cchTextMax = sizeof(szText) - 1;
        if (!SendMessage(HDM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
            continue;
        rcItem.OffsetRect(0, 2);
        dc.DrawText(szText, -1, &rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SetTextColor(clrOld);
    dc.SetBkMode(nOldMode);
    dc.SelectObject(pOldFont);

    CPen penUpper(PS_SOLID, 1, m_clrUpperLine);
    CPen* pOldPen = dc.SelectObject(&penUpper);
    // In a client area 20 high the two lines lie at y = 18 and y = 19; they are drawn after the
    // titles and so stay on top.
    dc.MoveTo(rcClient.left, rcClient.bottom - 2);
    dc.LineTo(rcClient.right, rcClient.bottom - 2);
    CPen penLower(PS_SOLID, 1, m_clrLowerLine);
    dc.SelectObject(&penLower);
    dc.MoveTo(rcClient.left, rcClient.bottom - 1);
    dc.LineTo(rcClient.right, rcClient.bottom - 1);
    dc.SelectObject(pOldPen);
}

LRESULT CHeadCtrlExt::OnLayout(WPARAM, LPARAM lParam)
{
    // The default handling comes first because it fills in both structures and would overwrite the
    // values set below. With m_nHeight at 20, the header is 20 high and the rows begin at y = 20.
    const LRESULT lResult = Default();
    HDLAYOUT* pLayout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (pLayout != nullptr && pLayout->pwpos != nullptr && pLayout->prc != nullptr)
    {
        pLayout->pwpos->cy = m_nHeight;
        pLayout->prc->top = m_nHeight;
    }
    return lResult;
}
