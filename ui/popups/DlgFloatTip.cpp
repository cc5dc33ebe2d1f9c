#include "ui/popups/DlgFloatTip.h"

#include "platform/wqframe/ResourceManager.h"
#include "ui/draw/LineBreak.h"

#include <algorithm>
#include <cstring>

const TipSkinKeys TipSkinKeys::Default = {
    "dlgtip_arrowbottom", "dlgtip_arrowleft",    "dlgtip_arrowtop",     "dlgtip_arrowright",
    "dlgtip_bottoml",     "dlgtip_bottomm",      "dlgtip_bottomr",      "dlgtip_midl",
    "dlgtip_midm",        "dlgtip_midr",         "dlgtip_topl",         "dlgtip_topm",
    "dlgtip_topr",        "drawtool_frameclose", "not_main_theme_text", "not_main_theme_text",
};

const TipSkinKeys TipSkinKeys::Study = {
    "study_tip_arrow_down",
    nullptr,
    "study_tip_arrow",
    nullptr,
    "study_tip_bottomleft",
    "study_tip_bottommid",
    "study_tip_bottomright",
    "study_tip_midleft",
    "study_tip_midmid",
    "study_tip_midright",
    "study_tip_topleft",
    "study_tip_topmid",
    "study_tip_topright",
    nullptr,
    "stockname",
    "valueexplain",
};

namespace
{

CImage* SkinImage(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppImage(pszKey != nullptr ? pszKey : "");
}

COLORREF SkinColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey != nullptr ? pszKey : "");
}

CSize ImageSize(const CImage* pImage)
{
    return pImage != nullptr ? CSize(pImage->GetWidth(), pImage->GetHeight()) : CSize(0, 0);
}

} // namespace

IMPLEMENT_DYNAMIC(CDlgFloatTip, CDlgFloat)

BEGIN_MESSAGE_MAP(CDlgFloatTip, CDlgFloat)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_FLOAT_CLOSE, OnFloatClose)
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CDlgFloatTip::CDlgFloatTip() = default;

CDlgFloatTip::~CDlgFloatTip()
{
    // The window goes while the bubble is still whole: its destruction calls back into it.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CDlgFloatTip::CreateTip(LPCTSTR lpszContent, LPCTSTR lpszTitle, int nArrowCode, BOOL bClose,
                             CWnd* pParent, const RECT* pAnchor, LPCTSTR lpszKey,
                             const TipSkinKeys* pSkin)
{
    m_strContent = lpszContent != nullptr && *lpszContent != '\0' ? lpszContent : " ";
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    m_nArrowCode = nArrowCode;
    m_nPlacedArrowCode = 0;
    m_bClose = bClose;
    if (pAnchor != nullptr)
        m_rcAnchor = *pAnchor;
    else
        m_rcAnchor.SetRectEmpty();
    m_strKey = lpszKey != nullptr ? lpszKey : "";
    m_skin = pSkin != nullptr ? *pSkin : TipSkinKeys::Default;
    return Create(pParent, 0);
}

void CDlgFloatTip::BuildItems()
{
    CImage* const pArrowBottom = SkinImage(m_skin.pszArrowBottom);
    CImage* const pArrowLeft = SkinImage(m_skin.pszArrowLeft);
    CImage* const pArrowTop = SkinImage(m_skin.pszArrowTop);
    CImage* const pArrowRight = SkinImage(m_skin.pszArrowRight);
    CImage* const pFrame[CFloatFrame::IMAGE_COUNT] = {
        SkinImage(m_skin.pszTopLeft),     SkinImage(m_skin.pszTopMid),
        SkinImage(m_skin.pszTopRight),    SkinImage(m_skin.pszMidLeft),
        SkinImage(m_skin.pszCentre),      SkinImage(m_skin.pszMidRight),
        SkinImage(m_skin.pszBottomLeft),  SkinImage(m_skin.pszBottomMid),
        SkinImage(m_skin.pszBottomRight),
    };
    CImage* const pClose = SkinImage(m_skin.pszClose);

    // Room around the texts: the frame's own, the arrow's on its side, and a share of the close
    // button that sits in the top-right corner.
    m_nSpacingX = SPACING;
    m_nSpacingY = SPACING;
    // The side the placement chose, else the one the bubble was made with.
    const int nArrowCode = m_nPlacedArrowCode != 0 ? m_nPlacedArrowCode : m_nArrowCode;
    const int nSide = CFloatFrame::IsValidArrowCode(nArrowCode) ? (nArrowCode & 0xF0) : 0;
    CImage* pArrow = nullptr;
    switch (nSide)
    {
    case CFloatFrame::ARROW_LEFT:
        pArrow = pArrowLeft;
        m_nSpacingX += ImageSize(pArrow).cx;
        break;
    case CFloatFrame::ARROW_RIGHT:
        pArrow = pArrowRight;
        m_nSpacingX += ImageSize(pArrow).cx;
        break;
    case CFloatFrame::ARROW_TOP:
        pArrow = pArrowTop;
        m_nSpacingY += ImageSize(pArrow).cy;
        break;
    case CFloatFrame::ARROW_BOTTOM:
        pArrow = pArrowBottom;
        m_nSpacingY += ImageSize(pArrow).cy;
        break;
    default:
        break;
    }
    if (m_bClose)
    {
        const CSize close = ImageSize(pClose);
        const int nThirdWidth = close.cx / 3;
        const int nThirdFrame = close.cy / 2 / 3; // the strip holds two frames
        if (nSide == CFloatFrame::ARROW_LEFT || nSide == CFloatFrame::ARROW_BOTTOM)
        {
            m_nSpacingX += nThirdWidth;
            m_nSpacingY += nThirdFrame;
        }
        else if (nSide == CFloatFrame::ARROW_RIGHT)
            m_nSpacingY += nThirdFrame;
        else if (nSide == CFloatFrame::ARROW_TOP)
            m_nSpacingX += nThirdWidth;
    }

    // The texts' sizes: the title on one line in the title font, the content wrapped.
    CSize title(0, 0);
    int nTitleBlock = 0;
    CRect rcContent(0, 0, WRAP_WIDTH, 10);
    CDC* const pDC = GetMemDC();
    if (!m_strTitle.IsEmpty())
    {
        if (pDC != nullptr)
        {
            CFont* const pOld =
                GetTitleFont() != nullptr ? pDC->SelectObject(GetTitleFont()) : nullptr;
            title = pDC->GetTextExtent(m_strTitle);
            if (pOld != nullptr)
                pDC->SelectObject(pOld);
        }
        else
            title = CSize(6 * m_strTitle.GetLength(), 12);
        nTitleBlock = m_strContent.IsEmpty() ? title.cy : title.cy + title.cy / 2;
    }
    // The content is broken here, by the rules of Chinese text, and drawn line by line as
    // broken: a word-breaking draw would start a line with "。" or cut "12月20日" in two.
    CString strShown = m_strContent;
    if (pDC != nullptr && !m_strContent.IsEmpty())
    {
        // Measured in the font the content is drawn in, whatever the DC holds now.
        CFont* const pOldFont =
            GetTextFont() != nullptr ? pDC->SelectObject(GetTextFont()) : nullptr;
        strShown.Empty();
        for (const CString& strLine : linebreak::BreakLines(pDC, m_strContent, WRAP_WIDTH, true))
            strShown += (strShown.IsEmpty() ? "" : "\r\n") + strLine;
        if (strShown.IsEmpty())
            strShown = " ";
        pDC->DrawText(strShown, &rcContent,
                      DT_WORDBREAK | DT_CALCRECT | DT_EXTERNALLEADING | DT_EDITCONTROL);
        if (pOldFont != nullptr)
            pDC->SelectObject(pOldFont);
    }
    else
        rcContent.SetRectEmpty();
    const int nBodyWidth = std::max<int>(title.cx, rcContent.Width());
    m_nWidth = m_nSpacingX + nBodyWidth;
    m_nHeight = rcContent.Height() + m_nSpacingY + nTitleBlock;

    CRect rcMargins(0, 0, 0, 0);
    if (m_bClose)
    {
        m_closeButton.SetImage(pClose, 2, CFloatButton::GROUP_PUSH);
        m_closeButton.MoveTo(m_nWidth - ImageSize(pClose).cx, 0);
        m_closeButton.m_hTarget = m_hWnd;
        m_closeButton.m_nMessage = WM_FLOAT_CLOSE;
        m_closeButton.m_wParam = 0;
        rcMargins = CRect(0, m_closeButton.m_nWidth / 3, -(m_closeButton.m_nHeight / 3), 0);
    }
    m_frame.SetFrameImages(rcMargins, CSize(m_nWidth, m_nHeight), pFrame, pArrow, nArrowCode);

    // The texts centred in the frame, the title above the content.
    const COLORREF clrTitle = SkinColour(m_skin.pszTitleColour);
    const COLORREF clrContent = SkinColour(m_skin.pszContentColour);
    const CRect& rcFrame = m_frame.m_rect;
    const int nTop = rcFrame.top + (rcFrame.Height() - rcContent.Height() - nTitleBlock) / 2;
    const int nLeft = rcFrame.left + (rcFrame.Width() - nBodyWidth) / 2;
    m_pTitle = AddText(m_pTitle, nTop, nLeft, m_strTitle, clrTitle, TRUE);
    const int nContentTop = nTop + nTitleBlock;
    m_pContent = AddTextInRect(
        m_pContent,
        CRect(nLeft, nContentTop, nLeft + rcContent.Width(), nContentTop + rcContent.Height()),
        strShown, clrContent);
}

BOOL CDlgFloatTip::SetupWindow()
{
    MoveWindow(0, 0, m_nWidth, m_nHeight);
    return TRUE;
}

void CDlgFloatTip::OnFloatDestroy()
{
    // The popup deletes its items with the window (which may go with the owner's while the
    // bubble stays in its set): a later build makes new ones.
    m_pTitle = nullptr;
    m_pContent = nullptr;
}

void CDlgFloatTip::LayoutItems(int cx, int cy)
{
    if (m_nWidth == 0 || m_nHeight == 0)
        return;
    m_frame.SetSize(cy, cx);
    if (m_bClose)
        m_closeButton.MoveTo(cx - m_closeButton.m_nWidth, 0);
}

CFont* CDlgFloatTip::CreateTextFont()
{
    auto* pFont = new CFont;
    pFont->CreatePointFont(TEXT_POINTS, "宋体");
    return pFont;
}

CFont* CDlgFloatTip::CreateTitleFont()
{
    LOGFONT lf{};
    lf.lfHeight = TITLE_HEIGHT;
    lf.lfWidth = TITLE_WIDTH;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "宋体");
    auto* pFont = new CFont;
    pFont->CreateFontIndirect(&lf);
    return pFont;
}

BOOL CDlgFloatTip::PopupFor(CWnd* pOwner, const RECT* pHitRect, LPCTSTR lpszContent,
                            LPCTSTR lpszTitle)
{
    if (pOwner == nullptr || pOwner->GetSafeHwnd() == nullptr || m_hWnd == nullptr)
        return FALSE;
    CPoint point;
    ::GetCursorPos(&point);
    pOwner->ScreenToClient(&point);
    CString strContent = lpszContent != nullptr ? lpszContent : "";
    CPoint at;
    if (CDlgFloat* pFloat = DYNAMIC_DOWNCAST(CDlgFloat, pOwner))
    {
        // A float popup's button whose caption is not shown: the caption is the tip.
        const CFloatButton* pButton = pFloat->HitTestButton(point);
        if (pButton == nullptr || pButton->m_label.m_bVisible)
            return FALSE;
        at = pButton->m_rect.CenterPoint();
        strContent = pButton->m_label.m_strText;
    }
    else
    {
        if (pHitRect == nullptr || strContent.IsEmpty())
            return FALSE;
        const CRect rcHit(*pHitRect);
        if (!rcHit.PtInRect(point))
            return FALSE;
        at = rcHit.CenterPoint();
    }
    PopupSetTexts(strContent, lpszTitle);
    PlaceAt(pOwner, at.x, at.y);
    return TRUE;
}

void CDlgFloatTip::PopupShow()
{
    if (m_hWnd == nullptr || IsWindowVisible())
        return;
    PlaceAtAnchor();
    // Shown without activation: a tip that comes up under the resting cursor must not take
    // the keyboard from the window being typed into, nor put away a bubble already on show.
    ShowWindow(SW_SHOWNOACTIVATE);
}

BOOL CDlgFloatTip::PopupSetTexts(LPCTSTR lpszContent, LPCTSTR lpszTitle)
{
    const CString strContent = lpszContent != nullptr && *lpszContent != '\0' ? lpszContent : " ";
    const CString strTitle = lpszTitle != nullptr ? lpszTitle : "";
    if (strContent == m_strContent && strTitle == m_strTitle)
        return FALSE;
    m_strContent = strContent;
    m_strTitle = strTitle;
    if (m_hWnd != nullptr)
        Rebuild();
    return TRUE;
}

void CDlgFloatTip::Rebuild()
{
    BuildItems();
    if (m_hWnd == nullptr)
        return;
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindowVisible())
    {
        // The new size moves the arrow within the bubble: a bubble on show is put back against
        // its anchor. It keeps its size when the texts measure the same: paint it anew.
        PlaceAtAnchor();
        Invalidate(FALSE);
    }
}

void CDlgFloatTip::SetAnchor(const RECT& rcAnchor)
{
    const BOOL bMoved = !::EqualRect(&m_rcAnchor, &rcAnchor);
    m_rcAnchor = rcAnchor;
    // A bubble on show follows its anchor.
    if (bMoved && m_hWnd != nullptr && IsWindowVisible())
        PlaceAtAnchor();
}

void CDlgFloatTip::PlaceAtAnchor()
{
    if (m_rcAnchor.IsRectEmpty())
        return;
    const CPoint centre = m_rcAnchor.CenterPoint();
    PlaceAt(GetOwnerWnd(), centre.x, centre.y);
}

void CDlgFloatTip::UseArrow(int nArrowCode, int nShift)
{
    const int nCode = nArrowCode == m_nArrowCode ? 0 : nArrowCode;
    if (nCode != m_nPlacedArrowCode)
    {
        m_nPlacedArrowCode = nCode;
        m_frame.m_nArrowShift = 0;
        BuildItems();
        SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_frame.SetArrowShift(nShift);
}

// The bubble is kept inside the work area of the anchor's monitor: off one end along the arrow's
// axis it goes to the other side of its anchor (when the skin has an arrow for that side); off
// an edge across it, it slides back and its arrow slides the other way, still pointing at the
// anchor.
void CDlgFloatTip::PlaceAt(CWnd* pOwner, int x, int y)
{
    if (pOwner == nullptr || pOwner->GetSafeHwnd() == nullptr || m_rcAnchor.IsRectEmpty() ||
        m_hWnd == nullptr)
        return;
    CRect rcOwner;
    pOwner->GetWindowRect(&rcOwner);
    const CPoint ptAnchor(rcOwner.left + x, rcOwner.top + y);
    CRect rcWork(0, 0, 0, 0);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfo(::MonitorFromPoint(ptAnchor, MONITOR_DEFAULTTONEAREST), &mi))
        rcWork = mi.rcWork;

    // How far a span must move to lie within the work area's span; a span longer than that
    // keeps its start inside.
    auto slide = [](int nLow, int nHigh, int nWorkLow, int nWorkHigh)
    {
        if (nHigh > nWorkHigh)
            return std::max(nWorkLow - nLow, nWorkHigh - nHigh);
        if (nLow < nWorkLow)
            return nWorkLow - nLow;
        return 0;
    };
    auto bubbleAt = [&]
    {
        const CPoint offset = m_frame.GetArrowOffset(m_rcAnchor.Width(), m_rcAnchor.Height());
        return CRect(CPoint(ptAnchor.x + offset.x, ptAnchor.y + offset.y),
                     CSize(m_nWidth, m_nHeight));
    };
    UseArrow(m_nArrowCode, 0);
    CRect rc = bubbleAt();
    if (!rcWork.IsRectEmpty() && CFloatFrame::IsValidArrowCode(m_nArrowCode))
    {
        const int nSide = m_nArrowCode & 0xF0;
        const int nAlong = m_nArrowCode & 0x0F;
        int nOther = 0;
        if (nSide == CFloatFrame::ARROW_TOP && rc.bottom > rcWork.bottom)
            nOther = CFloatFrame::ARROW_BOTTOM;
        else if (nSide == CFloatFrame::ARROW_BOTTOM && rc.top < rcWork.top)
            nOther = CFloatFrame::ARROW_TOP;
        else if (nSide == CFloatFrame::ARROW_LEFT && rc.right > rcWork.right)
            nOther = CFloatFrame::ARROW_RIGHT;
        else if (nSide == CFloatFrame::ARROW_RIGHT && rc.left < rcWork.left)
            nOther = CFloatFrame::ARROW_LEFT;
        const char* pszOther = nOther == CFloatFrame::ARROW_TOP      ? m_skin.pszArrowTop
                               : nOther == CFloatFrame::ARROW_BOTTOM ? m_skin.pszArrowBottom
                               : nOther == CFloatFrame::ARROW_LEFT   ? m_skin.pszArrowLeft
                                                                     : m_skin.pszArrowRight;
        const CImage* pOther = nOther != 0 ? SkinImage(pszOther) : nullptr;
        if (pOther != nullptr && !pOther->IsNull())
        {
            UseArrow(nOther | nAlong, 0);
            const CRect rcOther = bubbleAt();
            // The other side only when the bubble fits there better.
            auto overflow = [&rcWork](const CRect& r)
            {
                return std::max(0, rcWork.top - r.top) + std::max(0, r.bottom - rcWork.bottom) +
                       std::max(0, rcWork.left - r.left) + std::max(0, r.right - rcWork.right);
            };
            if (overflow(rcOther) < overflow(rc))
                rc = rcOther;
            else
                UseArrow(m_nArrowCode, 0);
        }

        // Across the arrow's axis: slide inside, the arrow sliding back by as much.
        const bool bHorizontalArrow = (m_frame.m_nArrowCode & 0xF0) == CFloatFrame::ARROW_TOP ||
                                      (m_frame.m_nArrowCode & 0xF0) == CFloatFrame::ARROW_BOTTOM;
        const int nSlide = bHorizontalArrow ? slide(rc.left, rc.right, rcWork.left, rcWork.right)
                                            : slide(rc.top, rc.bottom, rcWork.top, rcWork.bottom);
        if (nSlide != 0 && m_frame.m_nArrowCode != 0)
        {
            UseArrow(m_frame.m_nArrowCode, -nSlide);
            rc = bubbleAt();
        }
    }
    // Whatever is still outside (a bubble without an arrow, an arrow at its frame's end) is
    // moved in.
    if (!rcWork.IsRectEmpty())
        rc.OffsetRect(slide(rc.left, rc.right, rcWork.left, rcWork.right),
                      slide(rc.top, rc.bottom, rcWork.top, rcWork.bottom));
    SetWindowPos(nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(FALSE);
}

void CDlgFloatTip::OnLButtonDown(UINT /*nFlags*/, CPoint point)
{
    // A click on the face (not on the close button) puts the bubble away.
    if (!UpdateButtonStates(&point, CFloatButton::STATE_PRESSED, CFloatButton::STATE_NORMAL))
        ShowWindow(SW_HIDE);
}

LRESULT CDlgFloatTip::OnFloatClose(WPARAM /*wParam*/, LPARAM lParam)
{
    // The close button posts its new state; pressed closes.
    if (lParam == CFloatButton::STATE_PRESSED)
        ShowWindow(SW_HIDE);
    return 0;
}

void CDlgFloatTip::OnKillFocus(CWnd* pNewWnd)
{
    CDlgFloat::OnKillFocus(pNewWnd);
    ShowWindow(SW_HIDE);
}

void CDlgFloatTip::OnMouseMove(UINT nFlags, CPoint point)
{
    // The cursor reaching the bubble means it is in the way.
    ShowWindow(SW_HIDE);
    CDlgFloat::OnMouseMove(nFlags, point);
}
