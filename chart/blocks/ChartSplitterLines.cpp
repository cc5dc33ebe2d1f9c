/*
 * Draws the chart pages' two splitter lines and lets a click on the picture line hide or show the
 * panel it controls. In the picture line, OnSkinChanged fetches the pictures, SetRect places the
 * button from the current one, Draw reads the panel's state afresh, and the mouse handlers move
 * m_nState, which picks the picture row to paint. A release on the button goes to SetPanelHidden,
 * which changes the panel's size and has the page laid out again. The title line takes its text
 * and margins from SetParamers and paints them over a picture or a plain fill.
 */
#include "chart/blocks/ChartSplitterLines.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <new>

// ---------------------------------------------------------------------------------------------
// CSplitterLinePic

CSplitterLinePic::CSplitterLinePic(CPage* pPage, CPageItem* pItem) : CSplitterLine(pPage, pItem)
{
    // Inside a constructor this call runs this class's own override, so the pictures are there
    // before the first skin change.
    OnSkinChanged();
}

void CSplitterLinePic::OnSkinChanged()
{
    CSplitterLine::OnSkinChanged();
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pHideImage = pSkin->GetAppImage("chart_side_hide");
    m_pShowImage = pSkin->GetAppImage("chart_side_show");
    // The new pictures may have another size, so the button is placed again over the unchanged
    // line rectangle.
    SetRect(m_rect);
}

void CSplitterLinePic::SetRect(const CRect& rc)
{
    CSplitterLine::SetRect(rc);
    CImage* pImage = GetCurrentImage();
    if (pImage == nullptr || pImage->IsNull())
        return;
    const int w = pImage->GetWidth();
    const int h = pImage->GetHeight();
    // The picture stacks four rows, so the button is h / 4 high and starts h / 8 above the line's
    // middle. A line from 100 to 300 with a picture 80 high gives 200 - 10 = 190 for the top and
    // 210 for the bottom.
    const int nTop = (m_rect.top + m_rect.bottom) / 2 - h / 8;
    m_rcButton = CRect(m_rect.left, nTop, m_rect.left + w, nTop + h / 4);
}

void CSplitterLinePic::Draw(CDC* pDC)
{
    CSplitterLine::Draw(pDC);
    if (!pDC || !m_bVisible)
        return;
    // Without an entry to hide there is nothing for the button to do: none is drawn.
    CPageItem* pControl = GetControlItem();
    if (pControl == nullptr)
        return;
    // Read at each draw because the panel can change without this line's doing; an empty rectangle
    // counts as hidden too. It must come before GetCurrentImage, which chooses the picture by
    // m_bHidden.
    m_bHidden = !pControl->IsVisible() || pControl->GetRect().IsRectEmpty();
    CImage* pImage = GetCurrentImage();
    if (pImage == nullptr || pImage->IsNull() || m_rcButton.IsRectEmpty())
        return;
    const int w = pImage->GetWidth();
    const int nRow = pImage->GetHeight() / 4;
    // With a picture 80 high a row is 20, so state 2 (pressed) takes the rows 40 to 60.
    pImage->Draw(pDC->GetSafeHdc(), RECT(m_rcButton),
                 RECT{0, m_nState * nRow, w, (m_nState + 1) * nRow});
}

BOOL CSplitterLinePic::MouseMove(CPoint pt)
{
    const int nState = m_rcButton.PtInRect(pt) ? 1 : 0;
    // Only a change of state repaints, not every move. A pressed button also leaves state 2 here,
    // since a move yields just 0 or 1.
    if (nState != m_nState)
    {
        m_nState = nState;
        Redraw();
    }
    return TRUE;
}

BOOL CSplitterLinePic::LButtonDown(CPoint pt)
{
    if (!m_rcButton.PtInRect(pt))
        return FALSE;
    m_nState = 2;
    Redraw();
    return TRUE;
}

BOOL CSplitterLinePic::LButtonUp(CPoint pt)
{
    // The panel is switched by the release, not the press: letting go outside the button leaves
    // the panel as it was.
    if (m_rcButton.PtInRect(pt))
    {
        if (CPageItem* pControl = GetControlItem())
            SetPanelHidden(pControl, !m_bHidden);
        m_nState = 0;
        Redraw();
    }
    return TRUE;
}

void CSplitterLinePic::ShowPanel()
{
    // m_bHidden is the state as the last Draw or SetPanelHidden left it; a panel that already
    // shows is not laid out again.
    CPageItem* pControl = GetControlItem();
    if (pControl != nullptr && m_bHidden)
        SetPanelHidden(pControl, FALSE);
}

CPageItem* CSplitterLinePic::GetControlItem() const
{
    const CString strName = _GetParameter("controlitem");
    if (strName.IsEmpty() || m_pPage == nullptr)
        return nullptr;
    return m_pPage->GetPageItemByName(strName);
}

void CSplitterLinePic::SetPanelHidden(CPageItem* pControl, BOOL bHide)
{
    // Both sizes are read before SetFixedSize(0), or showing the panel would bring back 0. A saved
    // weight above 0 wins over the fixed size: weight 0 and 220 pixels come back as 220 pixels,
    // weight 30 comes back as weight 30.
    if (bHide)
    {
        // The layout knows no hidden entry: a size of 0 gives its room to the others.
        m_nSavedFixed = pControl->GetFixedSize();
        m_nSavedWeight = pControl->GetWeight();
        pControl->HideAnyway();
        pControl->SetFixedSize(0);
    }
    else if (m_nSavedWeight > 0)
        pControl->SetWeight(m_nSavedWeight);
    else
        pControl->SetFixedSize(m_nSavedFixed);
    // Set before the layout runs, because SetRect measures the button from the picture this flag
    // selects.
    m_bHidden = bHide;
    if (m_pPage)
        m_pPage->ReSize();
    // The layout shows every entry of its sets again; a hidden panel's windows stay hidden.
    if (bHide)
        pControl->SetVisible(FALSE);
}

// ---------------------------------------------------------------------------------------------
// CTitleSplitterLine

CTitleSplitterLine::CTitleSplitterLine(CPage* pPage, CPageItem* pItem) : CSplitterLine(pPage, pItem)
{
    OnSkinChanged();
}

void CTitleSplitterLine::SetParamers(const PageParamMap& params)
{
    CSplitterLine::SetParamers(params);
    // An absent key and an empty value both give false and leave strValue alone, so each member is
    // assigned only from a real value.
    auto Value = [&params](const char* pszKey, CString& strValue)
    {
        auto it = params.find(pszKey);
        if (it == params.end() || it->second.IsEmpty())
            return false;
        strValue = it->second;
        return true;
    };
    CString strValue;
    if (Value("text", strValue))
        m_strText = strValue;
    if (Value("text_format", strValue))
    {
        // Text that is no number gives 0 and so right alignment. Without the key the default 36
        // stays, which is DT_SINGLELINE (32) plus DT_VCENTER (4), thus left.
        const int nFormat = atoi(strValue);
        m_nTextFormat = nFormat == 1   ? DT_SINGLELINE | DT_VCENTER | DT_LEFT
                        : nFormat == 2 ? DT_SINGLELINE | DT_VCENTER | DT_CENTER
                                       : DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    }
    if (Value("disable_back_image", strValue))
        m_bBackImageOff = atoi(strValue) != 0;
    if (Value("frame_space_left", strValue))
        m_nSpaceLeft = atoi(strValue);
    if (Value("frame_space_right", strValue))
        m_nSpaceRight = atoi(strValue);
}

void CTitleSplitterLine::OnSkinChanged()
{
    CSplitterLine::OnSkinChanged();
    m_pBackImage = CResourceManager::getInstance()->GetAppImage("chart_info_titlesplitterbk");
}

void CTitleSplitterLine::Draw(CDC* pDC)
{
    // The base class's Draw is not called: the picture or the fill below covers the whole line.
    if (!pDC || !m_bVisible || m_rect.IsRectEmpty())
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    if (!m_bBackImageOff && m_pBackImage && !m_pBackImage->IsNull())
        m_pBackImage->Draw(pDC->GetSafeHdc(), RECT(m_rect),
                           RECT{0, 0, m_pBackImage->GetWidth(), m_pBackImage->GetHeight()});
    else
        pDC->FillSolidRect(&m_rect, pSkin->GetAppColor("chart_background"));
    if (m_strText.IsEmpty())
        return;
    // The DC is the caller's, so the mode, colour and font changed here are put back at the end.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(pSkin->GetAppColor("title"));
    CFont* pOldFont = pDC->SelectObject(pSkin->GetAppFont("normaltext"));
    CRect rcText(m_rect.left + m_nSpaceLeft, m_rect.top, m_rect.right - m_nSpaceRight,
                 m_rect.bottom);
    // DT_NOPREFIX keeps an ampersand in the text as a character instead of underlining the next
    // one.
    pDC->DrawText(m_strText, &rcText, m_nTextFormat | DT_NOPREFIX);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
}

CSplitterLine* NewSplitterLinePic(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation gives null instead of an exception, so the caller has to check the
    // result.
    return new (std::nothrow) CSplitterLinePic(pPage, pItem);
}

CSplitterLine* NewTitleSplitterLine(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CTitleSplitterLine(pPage, pItem);
}
