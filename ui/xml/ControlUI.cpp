/*
 * Builds a tree of windowless controls from XML, places it, paints it and passes the mouse down
 * through it. CreateControl picks the class for an element, LoadXml fills in attributes and
 * children, OnSkinChanged turns the stored skin keys into images, fonts and colours, and SetPos
 * places children inside their pane. RelayMessage hands a host's messages to its window object. A
 * pane finds the control under the mouse and remembers the hot and the pressed one, so that each
 * is told when the mouse leaves or the button goes up elsewhere. Containers own their children.
 */
#include "ui/xml/ControlUI.h"

#include "ui/xml/ButtonUI.h"
#include "ui/xml/EditUI.h"
#include "ui/xml/TabUI.h"
#include "ui/xml/WindowUI.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Callers ask this before they read an image's size. The second test covers an image object that
// holds no bitmap.
bool IsImagePresent(const _tagImageItem& item)
{
    return item.pImage != nullptr && !item.pImage->IsNull();
}

namespace
{

// One part of an image, with the image's own transparency.
void DrawImagePart(CDC* pDC, CImage* pImage, int xDest, int yDest, int cxDest, int cyDest, int xSrc,
                   int ySrc, int cxSrc, int cySrc)
{
    // The squared mode passes sizes of zero or less when the target or the source is smaller than
    // its two borders. StretchBlt would mirror on a negative size, so such parts are left out.
    if (cxDest <= 0 || cyDest <= 0 || cxSrc <= 0 || cySrc <= 0)
        return;
    HDC hdc = pDC->GetSafeHdc();
    // The transparent colour goes before alpha: an image that has both is drawn by its colour.
    if (static_cast<COLORREF>(pImage->GetTransparentColor()) != CLR_INVALID)
        pImage->TransparentBlt(hdc, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc);
    else if (pImage->HasAlphaChannel())
        pImage->AlphaBlend(hdc, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc);
    else
        pImage->StretchBlt(hdc, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc, SRCCOPY);
}

} // namespace

void DrawUIImage(CDC* pDC, CImage* pImage, const RECT& s, const RECT& d, int nMode)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || pImage == nullptr || pImage->IsNull())
        return;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    switch (nMode)
    {
    case UI_IMAGE_NORMAL:
        // Takes only the top left corner from the target and keeps the source size, so the picture
        // may end short of the target or run past it.
        DrawImagePart(pDC, pImage, d.left, d.top, sw, sh, s.left, s.top, sw, sh);
        break;
    case UI_IMAGE_FILL:
        DrawImagePart(pDC, pImage, d.left, d.top, dw, dh, s.left, s.top, sw, sh);
        break;
    case UI_IMAGE_SQUARED:
    {
        // Corners keep their size, bands stretch in one direction and the inside in both. From 20
        // by 20 to 100 by 30, the corners stay 4 by 4, the top band grows from 12 to 92 wide, and
        // the inside from 12 by 12 to 92 by 22.
        const int b = 4;
        // corners
        DrawImagePart(pDC, pImage, d.left, d.top, b, b, s.left, s.top, b, b);
        DrawImagePart(pDC, pImage, d.right - b, d.top, b, b, s.right - b, s.top, b, b);
        DrawImagePart(pDC, pImage, d.left, d.bottom - b, b, b, s.left, s.bottom - b, b, b);
        DrawImagePart(pDC, pImage, d.right - b, d.bottom - b, b, b, s.right - b, s.bottom - b, b,
                      b);
        // bands
        DrawImagePart(pDC, pImage, d.left + b, d.top, dw - 2 * b, b, s.left + b, s.top, sw - 2 * b,
                      b);
        DrawImagePart(pDC, pImage, d.left + b, d.bottom - b, dw - 2 * b, b, s.left + b,
                      s.bottom - b, sw - 2 * b, b);
        DrawImagePart(pDC, pImage, d.left, d.top + b, b, dh - 2 * b, s.left, s.top + b, b,
                      sh - 2 * b);
        DrawImagePart(pDC, pImage, d.right - b, d.top + b, b, dh - 2 * b, s.right - b, s.top + b, b,
                      sh - 2 * b);
        // inside
        DrawImagePart(pDC, pImage, d.left + b, d.top + b, dw - 2 * b, dh - 2 * b, s.left + b,
                      s.top + b, sw - 2 * b, sh - 2 * b);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------

CControlUI::CControlUI(CWnd* pHost) : m_pHost(pHost) {}

CControlUI::~CControlUI() = default;

// True means that the name is known, not that the value was well formed. Skin values are kept as
// keys and looked up in OnSkinChanged.
bool CControlUI::SetAttribute(const char* pszName, const char* pszValue)
{
    if (pszName == nullptr || pszValue == nullptr)
        return false;
    CString strName(pszName);
    strName.MakeLower();
    if (strName == "id")
    {
        // An id doubles as the name, so FindControl finds the control by it. Attributes apply in
        // their order: a later "name" replaces this text, an earlier one is lost. An id that is no
        // number gives 0.
        m_strName = pszValue;
        m_nID = atoi(pszValue);
        m_nNotifyID = m_nID;
    }
    else if (strName == "name")
        m_strName = pszValue;
    else if (strName == "pos")
        sscanf(pszValue, "%d,%d", &m_ptPos.x, &m_ptPos.y);
    else if (strName == "size")
        sscanf(pszValue, "%d,%d", &m_szSize.cx, &m_szSize.cy);
    else if (strName == "margin")
    {
        CString strValue(pszValue);
        strValue.Trim();
        // Numbers are stored from the left until one is missing: "4,2" sets left to 4 and top to
        // 2, and right and bottom keep their values.
        sscanf(strValue, "%d,%d,%d,%d", &m_rcMargin.left, &m_rcMargin.top, &m_rcMargin.right,
               &m_rcMargin.bottom);
    }
    else if (strName == "text")
        m_strText = pszValue;
    else if (strName == "data")
        m_nData = atoi(pszValue);
    else if (strName == "message")
        m_nMessage = atoi(pszValue);
    else if (strName == "visible")
        m_bVisible = strcmp(pszValue, "true") == 0 ? 1 : 0;
    else if (strName == "contaner")
        m_bContainer = atoi(pszValue) != 0 ? 1 : 0;
    else if (strName == "tooltips")
        m_strToolTips = pszValue;
    else if (strName == "text_font")
        m_fontText.strKey = pszValue;
    else if (strName == "text_mode")
    {
        // Any other word centres the text.
        if (CString(pszValue).CompareNoCase("left") == 0)
            m_nTextMode = UI_TEXT_LEFT;
        else if (CString(pszValue).CompareNoCase("right") == 0)
            m_nTextMode = UI_TEXT_RIGHT;
        else
            m_nTextMode = UI_TEXT_CENTER;
    }
    else if (strName == "text_color")
        m_clrText.strKey = pszValue;
    else if (strName == "size_mode_x")
        m_bFillX = CString(pszValue).CompareNoCase("fill") == 0 ? 1 : 0;
    else if (strName == "size_mode_y")
        m_bFillY = CString(pszValue).CompareNoCase("fill") == 0 ? 1 : 0;
    else if (strName == "background_image")
    {
        m_imgBack.strKey = pszValue;
        // Labels and buttons paint a background only when this is set, so either the image or the
        // colour attribute switches it on.
        m_bHasBackground = 1;
    }
    else if (strName == "background_color")
    {
        m_clrBack.strKey = pszValue;
        m_bHasBackground = 1;
    }
    else if (strName == "background_image_mode")
    {
        if (CString(pszValue).CompareNoCase("fill") == 0)
            m_nBackImageMode = UI_IMAGE_FILL;
        else if (CString(pszValue).CompareNoCase("squared") == 0)
            m_nBackImageMode = UI_IMAGE_SQUARED;
        else
            m_nBackImageMode = UI_IMAGE_NORMAL;
    }
    else
        return false;
    return true;
}

bool CControlUI::LoadXml(const TiXmlElement* pElement)
{
    if (pElement == nullptr)
        return false;
    // The attributes are read from the "param" children, not from the element itself, and there
    // may be several of them. SetAttribute is virtual, so names of derived classes work here;
    // unknown names are passed over.
    for (const TiXmlElement* pParam = pElement->FirstChildElement("param"); pParam != nullptr;
         pParam = pParam->NextSiblingElement("param"))
    {
        for (const TiXmlAttribute* pAttr = pParam->FirstAttribute(); pAttr != nullptr;
             pAttr = pAttr->Next())
            SetAttribute(pAttr->Name(), pAttr->Value());
    }
    return true;
}

void CControlUI::OnSkinChanged()
{
    // Until these lookups have run for the current skin, the items hold only the keys that were
    // read from the XML.
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->GetAppImage(m_imgBack);
    pManager->GetAppColor(m_clrBack);
    pManager->GetAppColor(m_clrText);
    pManager->GetAppFont(m_fontText);
    Invalidate();
}

void CControlUI::OnMouseMove(UINT, POINT) {}
void CControlUI::OnMouseHover(UINT, POINT) {}
void CControlUI::OnMouseLeave() {}
void CControlUI::OnLButtonDown(UINT, POINT) {}
void CControlUI::OnLButtonUp(UINT, POINT) {}

CControlUI* CControlUI::HitTest(POINT pt)
{
    return m_bVisible && ::PtInRect(&m_rcItem, pt) ? this : nullptr;
}

void CControlUI::SetFocus()
{
    m_bFocused = 1;
}

void CControlUI::KillFocus()
{
    m_bFocused = 0;
}

CControlUI* CControlUI::FindControl(const char* pszName)
{
    if (pszName == nullptr)
        return nullptr;
    return m_strName.CompareNoCase(pszName) == 0 ? this : nullptr;
}

void CControlUI::SetPos(const RECT& rc)
{
    m_rcItem = rc;
    Invalidate();
}

void CControlUI::SetText(const CString& strText)
{
    m_strText = strText;
    Invalidate();
}

void CControlUI::SetVisible(bool bVisible)
{
    m_bVisible = bVisible ? 1 : 0;
    Invalidate();
}

// Controls can be set up before the host has a window and used after it is gone; repaints and
// notifications are then skipped.
bool CControlUI::IsHostValid() const
{
    return m_pHost != nullptr && ::IsWindow(m_pHost->GetSafeHwnd());
}

void CControlUI::Invalidate()
{
    if (IsHostValid())
        m_pHost->InvalidateRect(&m_rcItem, FALSE);
}

void CControlUI::NotifyHost(int nMessage, WPARAM wParam, LPARAM lParam)
{
    // SendMessage returns only after the host has dealt with the notification, so the state of a
    // control may have changed by then.
    if (IsHostValid())
        ::SendMessage(m_pHost->GetSafeHwnd(), WM_UI_NOTIFY_BASE + nMessage, wParam, lParam);
}

// A negative position counts from the far edge. In a parent {0,0,200,100}, position -10,5 with
// size 50,20 gives left = 200 - 50 - 10 = 140 and right = 190, 10 pixels short of the edge. Fill
// moves only the right or bottom edge out to the parent's.
RECT CControlUI::PlaceIn(const RECT& p) const
{
    RECT rc;
    rc.left = m_ptPos.x >= 0 ? p.left + m_ptPos.x : p.right - m_szSize.cx + m_ptPos.x;
    rc.top = m_ptPos.y >= 0 ? p.top + m_ptPos.y : p.bottom - m_szSize.cy + m_ptPos.y;
    rc.right = m_bFillX ? p.right : rc.left + m_szSize.cx;
    rc.bottom = m_bFillY ? p.bottom : rc.top + m_szSize.cy;
    return rc;
}

void CControlUI::DrawBackground(CDC* pDC, const RECT& rcSrc, const RECT& rcDest)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    // The image wins over the colour. Without one, rcSrc is not read, so callers may pass an empty
    // rectangle.
    if (IsImagePresent(m_imgBack))
        DrawUIImage(pDC, m_imgBack.pImage, rcSrc, rcDest, m_nBackImageMode);
    else
    {
        // FillSolidRect borrows the background colour; the text colour is not touched.
        const COLORREF clrOld = pDC->GetBkColor();
        pDC->FillSolidRect(&rcDest, m_clrBack.clrValue);
        pDC->SetBkColor(clrOld);
    }
}

void CControlUI::DrawWholeBackground(CDC* pDC)
{
    RECT rcSrc{};
    if (IsImagePresent(m_imgBack))
        rcSrc = {0, 0, m_imgBack.pImage->GetWidth(), m_imgBack.pImage->GetHeight()};
    DrawBackground(pDC, rcSrc, m_rcItem);
}

// ---------------------------------------------------------------------------------------------

CControlContainerUI::~CControlContainerUI()
{
    // Add hands ownership to the container: children have to come from new and must not be deleted
    // elsewhere.
    for (CControlUI* pChild : m_children)
        delete pChild;
}

void CControlContainerUI::Add(CControlUI* pControl)
{
    // A control added twice would be painted twice and deleted twice.
    if (pControl != nullptr &&
        std::find(m_children.begin(), m_children.end(), pControl) == m_children.end())
        m_children.push_back(pControl);
}

void CControlContainerUI::PaintChildren(CDC* pDC)
{
    // Painted in the order of adding, so a later child covers an earlier one where they overlap.
    for (CControlUI* pChild : m_children)
        pChild->Paint(pDC);
}

void CControlContainerUI::Paint(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    PaintChildren(pDC);
}

void CControlContainerUI::OnSkinChanged()
{
    CControlUI::OnSkinChanged();
    for (CControlUI* pChild : m_children)
        pChild->OnSkinChanged();
}

CControlUI* CControlContainerUI::HitTest(POINT pt)
{
    // The first child that claims the point wins. The container does not name itself, so a point
    // on bare ground gives null, and CCaptionUI takes that as its sign to drag the window.
    for (CControlUI* pChild : m_children)
    {
        if (CControlUI* pHit = pChild->HitTest(pt))
            return pHit;
    }
    return nullptr;
}

CControlUI* CControlContainerUI::FindControl(const char* pszName)
{
    // The base version is named so that only the container's own name is compared. That name goes
    // before the children, who are then searched in depth.
    if (CControlUI::FindControl(pszName) != nullptr)
        return this;
    if (pszName == nullptr)
        return nullptr;
    for (CControlUI* pChild : m_children)
    {
        if (CControlUI* pFound = pChild->FindControl(pszName))
            return pFound;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void CPaneUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    // Painted first, since the background covers the whole pane and would hide the children.
    DrawWholeBackground(pDC);
    PaintChildren(pDC);
}

bool CPaneUI::LoadXml(const TiXmlElement* pElement)
{
    if (!CControlUI::LoadXml(pElement))
        return false;
    const TiXmlElement* pControls = pElement->FirstChildElement("controls");
    // A pane without a "controls" element is valid and simply has no children.
    if (pControls == nullptr)
        return true;
    for (const TiXmlElement* pChild = pControls->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        CControlUI* pControl = CreateControl(m_pHost, pChild->Value());
        // An unknown element is skipped and the rest of the pane still loads.
        if (pControl == nullptr)
            continue;
        // Nested panes load their own children through this virtual call. Loading the same pane
        // twice would add a second set of children.
        pControl->LoadXml(pChild);
        Add(pControl);
    }
    return true;
}

// HitTest can return a control deep inside a nested pane, so the hot one is not always a direct
// child.
void CPaneUI::TrackHot(UINT nFlags, POINT pt, void (CControlUI::*pfnTell)(UINT, POINT))
{
    CControlUI* p = HitTest(pt);
    if (m_pHot != nullptr && m_pHot != p)
        m_pHot->OnMouseLeave();
    if (p == nullptr)
        m_pHot = nullptr;
    else if (p != m_pHot)
    {
        // A child hears of the mouse only when it becomes hot.
        m_pHot = p;
        (p->*pfnTell)(nFlags, pt);
    }
}

void CPaneUI::OnMouseMove(UINT nFlags, POINT pt)
{
    TrackHot(nFlags, pt, &CControlUI::OnMouseMove);
}

void CPaneUI::OnMouseHover(UINT nFlags, POINT pt)
{
    TrackHot(nFlags, pt, &CControlUI::OnMouseHover);
}

void CPaneUI::OnMouseLeave()
{
    if (m_pHot != nullptr)
        m_pHot->OnMouseLeave();
    // Forgetting the hot control lets the same one be told again when the mouse comes back.
    m_pHot = nullptr;
}

void CPaneUI::OnLButtonDown(UINT nFlags, POINT pt)
{
    CControlUI* p = HitTest(pt);
    // m_pPressed is still set here only when the release of the last press did not reach this
    // pane. That control is given a press at (-1,-1), outside a layout that starts at 0,0.
    if (m_pPressed != nullptr && m_pPressed != p)
        m_pPressed->OnLButtonDown(nFlags, POINT{-1, -1});
    if (p != nullptr)
    {
        m_pPressed = p;
        p->OnLButtonDown(nFlags, pt);
    }
}

void CPaneUI::OnLButtonUp(UINT nFlags, POINT pt)
{
    CControlUI* p = HitTest(pt);
    // To a button, (-1,-1) is a release outside, so it goes back to normal without a click.
    if (m_pPressed != nullptr && m_pPressed != p)
        m_pPressed->OnLButtonUp(nFlags, POINT{-1, -1});
    // A release only counts on the child that got the press: a press on one button and a
    // release on another is no click of either.
    if (p != nullptr && p == m_pPressed)
        p->OnLButtonUp(nFlags, pt);
    // Written after the click has been handled, so a click handler must not delete this pane
    // directly; it has to wait until the message is done.
    m_pPressed = nullptr;
}

void CPaneUI::SetPos(const RECT& rc)
{
    // Sets m_rcItem first, because the loop places the children inside it. The virtual call then
    // carries the layout on into nested panes.
    CControlUI::SetPos(rc);
    for (CControlUI* pChild : m_children)
        pChild->SetPos(pChild->PlaceIn(m_rcItem));
}

// ---------------------------------------------------------------------------------------------

void CCaptionUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    RECT rcSrc{};
    if (IsImagePresent(m_imgBack))
        rcSrc = {0, 0, m_imgBack.pImage->GetWidth(), m_imgBack.pImage->GetHeight() / 2};
    DrawBackground(pDC, rcSrc, m_rcItem);
    if (IsHostValid())
    {
        CString strTitle;
        // The title is read from the host at each paint, so a changed window text shows with the
        // next repaint.
        m_pHost->GetWindowText(strTitle);
        CFont* pFont = CResourceManager::getInstance()->GetAppFont("normaltextb");
        CFont* pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        // In the caption's own colour: the DC's default black is unreadable on a dark caption.
        const COLORREF clrOld =
            pDC->SetTextColor(CResourceManager::getInstance()->GetAppColor("window_caption_text"));
        // The title keeps 80 pixels clear on the right. The children are painted after it and lie
        // on top.
        RECT rcTitle{m_rcItem.left + 6, m_rcItem.top + 2, m_rcItem.right - 80, m_rcItem.bottom - 2};
        pDC->DrawText(strTitle, &rcTitle, UI_TEXT_LEFT);
        pDC->SetTextColor(clrOld);
        pDC->SetBkMode(nOldMode);
        if (pOldFont != nullptr)
            pDC->SelectObject(pOldFont);
    }
    PaintChildren(pDC);
}

void CCaptionUI::OnLButtonDown(UINT nFlags, POINT pt)
{
    CPaneUI::OnLButtonDown(nFlags, pt);
    // The children get the press first; only a press on bare caption moves the window. Given
    // HTCAPTION, Windows runs its own move loop, so the call returns when the drag is over.
    // Masking x keeps a negative value from overwriting the half that holds y.
    if (HitTest(pt) == nullptr && IsHostValid())
        ::SendMessage(m_pHost->GetSafeHwnd(), WM_NCLBUTTONDOWN, HTCAPTION,
                      static_cast<LPARAM>((pt.y << 16) | (pt.x & 0xFFFF)));
}

CBodyUI::CBodyUI(CWnd* pHost) : CPaneUI(pHost)
{
    // A body fills its parent from the start; the size mode attributes can still turn that off.
    m_bFillX = 1;
    m_bFillY = 1;
    m_nID = 0;
    m_nNotifyID = 0;
}

// ---------------------------------------------------------------------------------------------

CControlUI* CreateControl(CWnd* pHost, const char* pszElement)
{
    // The caller owns the new control. Null for an unknown name is no error: CPaneUI::LoadXml
    // skips the element. A new kind of control becomes available in XML by adding its name here.
    if (pszElement == nullptr)
        return nullptr;
    const CString strName(pszElement);
    auto is = [&](const char* psz) { return strName.CompareNoCase(psz) == 0; };
    if (is("label"))
        return new CLabelUI(pHost);
    if (is("button"))
        return new CButtonUI(pHost);
    if (is("pushbutton"))
        return new CPushButtonUI(pHost);
    if (is("hitbutton"))
        return new CHitButtonUI(pHost);
    if (is("extimgbutton"))
        return new CExtImgButtonUI(pHost);
    if (is("check"))
        return new CCheckUI(pHost);
    if (is("checkbutton"))
        return new CCheckButtonUI(pHost);
    if (is("edit"))
        return new CEditUI(pHost);
    if (is("tab"))
        return new CTabUI(pHost);
    if (is("pane"))
        return new CPaneUI(pHost);
    if (is("captionbar"))
        return new CCaptionUI(pHost);
    if (is("body"))
        return new CBodyUI(pHost);
    return nullptr;
}

// The return value is always 0; the answer goes into lResult. Size, leave and unlisted messages do
// not write it when the window is valid, so the caller has to set it beforehand.
LRESULT RelayMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, CWindowUI* pWindow)
{
    if (pWindow == nullptr || pWindow->GetHost() == nullptr ||
        !::IsWindow(pWindow->GetHost()->GetSafeHwnd()))
    {
        lResult = 0;
        return 0;
    }
    // The casts keep the sign: a low word of 0xFFFF becomes -1 rather than 65535, which would
    // otherwise lie far to the right.
    const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const UINT nFlags = static_cast<UINT>(wParam);
    switch (uMsg)
    {
    case WM_SIZE:
    {
        pWindow->SetPos(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
        // The whole client area is repainted because a moved control invalidates only its new
        // rectangle, not the place it left.
        pWindow->GetHost()->InvalidateRect(nullptr, FALSE);
        break;
    }
    case WM_MOUSEMOVE:
        lResult = pWindow->OnMouseMove(nFlags, pt.x, pt.y);
        break;
    case WM_LBUTTONDOWN:
        lResult = pWindow->OnLButtonDown(nFlags, pt.x, pt.y);
        break;
    case WM_LBUTTONUP:
        lResult = pWindow->OnLButtonUp(nFlags, pt.x, pt.y);
        break;
    case WM_LBUTTONDBLCLK:
        lResult = pWindow->OnLButtonDblClk(nFlags, pt.x, pt.y);
        break;
    case WM_MOUSEHOVER:
        lResult = pWindow->OnMouseHover(nFlags, pt.x, pt.y);
        break;
    case WM_MOUSELEAVE:
        pWindow->OnMouseLeave();
        break;
    default:
        break;
    }
    return 0;
}
