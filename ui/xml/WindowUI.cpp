/*
 * Turns an XML layout, or lists of names and attributes, into windowless controls, then passes the
 * host window's painting, placement and mouse input on to them. A load clears the old controls,
 * creates and fills the new ones, and finishes with OnSkinChanged, which resolves the resource
 * keys just read. CWindowUI owns the controls in m_controls, while m_pHot and m_pPressed merely
 * point at controls and must be cleared with them. CDialogUI adds a caption and two borders; it
 * keeps the caption outside m_controls, so its overrides serve the caption separately and leave
 * the rest to CWindowUI.
 */
#include "ui/xml/WindowUI.h"

#include "core/base/TrackMouse.h"
#include "core/text/CodePage.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/base/TextCodec.h"
#include "platform/wqframe/XmlText.h"
#include "ui/xml/ButtonUI.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Layouts are written in UTF-8 (GBK is taken as it is): the controls hold GBK text.
bool ParseLayout(TiXmlDocument& document, const char* pszText)
{
    // A true result guarantees a root element, so callers use RootElement() without testing it.
    if (pszText == nullptr)
        return false;
    std::string text(pszText);
    if (pelvar::IsValidUtf8(text))
        text = pelvar::Utf8ToGbk(text);
    // The legacy encoding makes TinyXML take the bytes as they are; by now the text is GBK, and
    // parsing it as UTF-8 would misread multi-byte characters.
    return wqframe::ParseXmlText(document, text, TIXML_ENCODING_LEGACY) &&
           document.RootElement() != nullptr;
}

// ApplyGroupRule passes true for bWithExtImage and SelectControl passes false: an extended image
// button can be reset as a member of a group but not selected by name.
bool IsButtonFamily(const CControlUI* pControl, bool bWithExtImage)
{
    switch (pControl->GetType())
    {
    case UI_KIND_BUTTON:
    case UI_KIND_PUSHBUTTON:
    case UI_KIND_CHECK:
    case UI_KIND_HITBUTTON:
        return true;
    case UI_KIND_EXTIMGBUTTON:
        return bWithExtImage;
    default:
        return false;
    }
}

} // namespace

CWindowUI::~CWindowUI()
{
    RemoveAll();
}

void CWindowUI::RemoveAll()
{
    for (CControlUI* pControl : m_controls)
        delete pControl;
    m_controls.clear();
    // Both may point at a control deleted just above, and the next mouse message would call
    // through them.
    m_pHot = nullptr;
    m_pPressed = nullptr;
}

// Takes ownership: RemoveAll deletes the control, so it must come from new and belong to no other
// owner. The caller sees to skin and position, as neither is applied here.
void CWindowUI::AddControl(CControlUI* pControl)
{
    if (pControl != nullptr)
        m_controls.push_back(pControl);
}

int CWindowUI::LoadFromFile(const char* pszPath)
{
    // The old controls go before the path is looked at, so each failing return of 0 leaves the
    // window without controls.
    RemoveAll();
    if (pszPath == nullptr)
        return 0;
    FILE* pFile = pelvar::OpenStdFile(pszPath, "rb");
    if (pFile == nullptr)
        return 0;
    std::string text;
    char buffer[4096];
    size_t nRead;
    // Reads until fread returns 0: a file of 5000 bytes arrives as 4096, then 904, then ends the
    // loop.
    while ((nRead = fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        text.append(buffer, nRead);
    fclose(pFile);
    TiXmlDocument document;
    if (!ParseLayout(document, text.c_str()))
        return 0;
    const TiXmlElement* pRoot = document.RootElement();
    const char* pszBackground = pRoot->Attribute("background");
    m_imgBack.strKey = pszBackground != nullptr ? pszBackground : "";
    for (const TiXmlElement* pElement = pRoot->FirstChildElement(); pElement != nullptr;
         pElement = pElement->NextSiblingElement())
    {
        CControlUI* pControl = CreateControl(m_pHost, pElement->Value());
        // An element that CreateControl yields nothing for is skipped, and the rest of the layout
        // still loads.
        if (pControl == nullptr)
            continue;
        pControl->LoadXml(pElement);
        m_controls.push_back(pControl);
    }
    // Has to follow the loop and the reading of the background key, because it looks up m_imgBack
    // by that key and passes the call to every control in the list.
    OnSkinChanged();
    return 1;
}

// names[i] is the kind of control i and attributes[i] holds its settings, so both lists need the
// same length. Empty or unequal lists return false with the old controls already gone; a name that
// creates nothing is skipped and the result is still true.
bool CWindowUI::BuildControls(std::vector<CString> names,
                              std::vector<std::map<CString, CString>> attributes)
{
    RemoveAll();
    if (attributes.empty() || names.size() != attributes.size())
        return false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        CControlUI* pControl = CreateControl(m_pHost, names[i]);
        if (pControl == nullptr)
            continue;
        // The map yields its keys in sorted order, not in the order they were added, so no
        // attribute may rely on another one being set first unless it sorts later.
        for (const auto& [strName, strValue] : attributes[i])
            pControl->SetAttribute(strName, strValue);
        m_controls.push_back(pControl);
    }
    OnSkinChanged();
    return true;
}

void CWindowUI::OnSkinChanged()
{
    CResourceManager::getInstance()->GetAppImage(m_imgBack);
    for (CControlUI* pControl : m_controls)
        pControl->OnSkinChanged();
}

CControlUI* CWindowUI::FindControl(const char* pszName)
{
    for (CControlUI* pControl : m_controls)
    {
        // Each control searches itself through its own FindControl, and the first match in list
        // order wins when names repeat.
        if (CControlUI* pFound = pControl->FindControl(pszName))
            return pFound;
    }
    return nullptr;
}

void CWindowUI::SetPos(const RECT& rc)
{
    m_rcItem = rc;
    for (CControlUI* pControl : m_controls)
        pControl->SetPos(pControl->PlaceIn(rc));
}

void CWindowUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    if (IsImagePresent(m_imgBack))
    {
        RECT rcClient{};
        if (m_pHost != nullptr && ::IsWindow(m_pHost->GetSafeHwnd()))
            m_pHost->GetClientRect(&rcClient);
        // With a background image but no client area, the controls are not painted either.
        if (::IsRectEmpty(&rcClient))
            return;
        DrawUIImage(pDC, m_imgBack.pImage,
                    RECT{0, 0, m_imgBack.pImage->GetWidth(), m_imgBack.pImage->GetHeight()},
                    rcClient, UI_IMAGE_FILL);
    }
    for (CControlUI* pControl : m_controls)
    {
        if (pControl->IsVisible())
            pControl->Paint(pDC);
    }
}

// Asks the visible controls in list order and the first hit wins, so of two overlapping controls
// the one added earlier gets the mouse. The result is what HitTest returns, which need not be the
// listed control itself.
CControlUI* CWindowUI::ControlFromPoint(POINT pt) const
{
    for (CControlUI* pControl : m_controls)
    {
        if (!pControl->IsVisible())
            continue;
        if (CControlUI* pHit = pControl->HitTest(pt))
            return pHit;
    }
    return nullptr;
}

// Shared by move and hover: finds the control under the point, tells the previous hot one that the
// mouse left, then calls pfnTell on the new one. Returns TRUE if a control is under the point or
// one was just left. Going from a button to empty space gives TRUE once, and FALSE for further
// moves there.
BOOL CWindowUI::TrackHot(UINT nFlags, POINT pt, bool bForgetPressed,
                         void (CControlUI::*pfnTell)(UINT, POINT))
{
    CControlUI* p = ControlFromPoint(pt);
    BOOL bResult = FALSE;
    if (m_pHot != nullptr && m_pHot != p)
    {
        m_pHot->OnMouseLeave();
        bResult = TRUE;
    }
    // Dragging off the pressed control cancels the click: after coming back, the release no longer
    // matches m_pPressed. A hover passes false and leaves the press alone.
    if (bForgetPressed && p != m_pPressed)
        m_pPressed = nullptr;
    if (p == nullptr)
    {
        m_pHot = nullptr;
        return bResult;
    }
    // A container that is already hot is not told again; other controls get every move, even while
    // they stay hot.
    if (!(p == m_pHot && p->IsContainer()))
    {
        m_pHot = p;
        (p->*pfnTell)(nFlags, pt);
    }
    return TRUE;
}

BOOL CWindowUI::OnMouseMove(UINT nFlags, int x, int y)
{
    if (m_pHost != nullptr && ::IsWindow(m_pHost->GetSafeHwnd()))
    {
        // Windows drops a tracking request once its hover or leave message is posted, so each move
        // asks anew.
        TrackMouse(TME_HOVER | TME_LEAVE, 200, m_pHost->GetSafeHwnd());
    }
    return TrackHot(nFlags, POINT{x, y}, true, &CControlUI::OnMouseMove);
}

BOOL CWindowUI::OnMouseHover(UINT nFlags, int x, int y)
{
    return TrackHot(nFlags, POINT{x, y}, false, &CControlUI::OnMouseHover);
}

void CWindowUI::OnMouseLeave()
{
    if (m_pHot != nullptr)
        m_pHot->OnMouseLeave();
    m_pHot = nullptr;
}

BOOL CWindowUI::OnLButtonDown(UINT nFlags, int x, int y)
{
    const POINT pt{x, y};
    CControlUI* p = ControlFromPoint(pt);
    // m_pPressed outlives the release, so here it can still name the control of an earlier click,
    // which loses the focus before the new one takes it.
    if (m_pPressed != nullptr && m_pPressed != p)
        m_pPressed->KillFocus();
    if (p == nullptr)
        return FALSE;
    m_pPressed = p;
    p->SetFocus();
    p->OnLButtonDown(nFlags, pt);
    return TRUE;
}

BOOL CWindowUI::OnLButtonUp(UINT nFlags, int x, int y)
{
    const POINT pt{x, y};
    CControlUI* p = ControlFromPoint(pt);
    // A click counts only if the button comes up over the control it went down on.
    if (p == nullptr || p != m_pPressed)
        return FALSE;
    // A click can run a modal loop in which the host window closes, and this goes with it.
    const HWND hHost = GetHost() != nullptr ? GetHost()->GetSafeHwnd() : nullptr;
    p->OnLButtonUp(nFlags, pt);
    // Returns before any member is touched again; hHost is a local copy for the same reason.
    if (hHost != nullptr && !::IsWindow(hHost))
        return TRUE;
    const auto* pButton = dynamic_cast<const CButtonUI*>(p);
    // A disabled button must not reset the others of its group. Controls that are no buttons pass
    // this test, and ApplyGroupRule returns early on their kind.
    if (pButton == nullptr || !pButton->IsDisabled())
        ApplyGroupRule(p);
    return TRUE;
}

BOOL CWindowUI::OnLButtonDblClk(UINT, int x, int y)
{
    return ControlFromPoint(POINT{x, y}) != nullptr;
}

// Resets the other buttons of a group after pControl was clicked or selected. Only push buttons,
// checks and hit buttons start this, and a group id of -1 means no group.
void CWindowUI::ApplyGroupRule(CControlUI* pControl)
{
    if (m_pHot != nullptr && m_pHot != pControl)
    {
        m_pHot->OnMouseLeave();
        m_pHot = nullptr;
    }
    const int nKind = pControl->GetType();
    if (nKind != UI_KIND_PUSHBUTTON && nKind != UI_KIND_CHECK && nKind != UI_KIND_HITBUTTON)
        return;
    const auto* pButton = dynamic_cast<const CButtonUI*>(pControl);
    if (pButton == nullptr || pButton->GetGroupID() == -1)
        return;
    for (CControlUI* pOther : m_controls)
    {
        if (pOther == pControl || !IsButtonFamily(pOther, true))
            continue;
        auto* pOtherButton = dynamic_cast<CButtonUI*>(pOther);
        if (pOtherButton == nullptr || pOtherButton->GetGroupID() != pButton->GetGroupID())
            continue;
        if (!pOtherButton->IsHover() && !pOtherButton->IsSelected())
            continue;
        // A check resets any hovered or selected button of its group; the other two kinds reset
        // only push buttons. With a push button clicked in group 3, a selected push button there
        // goes back to normal while a selected plain button stays.
        if (dynamic_cast<CPushButtonUI*>(pOther) != nullptr || nKind == UI_KIND_CHECK)
            pOtherButton->SetNormal();
    }
}

void CWindowUI::SelectControl(const char* pszName)
{
    CControlUI* pControl = FindControl(pszName);
    if (pControl == nullptr || !IsButtonFamily(pControl, false))
        return;
    if (auto* pButton = dynamic_cast<CButtonUI*>(pControl))
    {
        pButton->SetSelected(true);
        // Applies the same group rule as a click, but OnLButtonUp is not called on the control.
        ApplyGroupRule(pControl);
    }
}

void CWindowUI::Disable(CControlUI* pControl)
{
    // The range test relies on the order of the kind constants: a button kind outside
    // UI_KIND_BUTTON to UI_KIND_SPARE would be ignored here and in Enable.
    if (pControl == nullptr || pControl->GetType() < UI_KIND_BUTTON ||
        pControl->GetType() > UI_KIND_SPARE)
        return;
    if (auto* pButton = dynamic_cast<CButtonUI*>(pControl))
        pButton->SetDisabled(true);
}

void CWindowUI::Enable(CControlUI* pControl)
{
    if (pControl == nullptr || pControl->GetType() < UI_KIND_BUTTON ||
        pControl->GetType() > UI_KIND_SPARE)
        return;
    if (auto* pButton = dynamic_cast<CButtonUI*>(pControl))
        pButton->SetNormal();
}

// ---------------------------------------------------------------------------------------------

CDialogUI::~CDialogUI()
{
    // The caption is not in m_controls, so the base destructor does not free it.
    delete m_pCaption;
}

// Merges two layouts: borders and caption may come from either, the body only from the dialog.
// Without pszDialog the template serves as the dialog too. A dialog that fails to parse gives 0
// and leaves no controls or caption; a template that fails is simply not used.
int CDialogUI::LoadDialog(const char* pszTemplate, const char* pszDialog)
{
    if (pszDialog == nullptr)
        pszDialog = pszTemplate;
    RemoveAll();
    delete m_pCaption;
    m_pCaption = nullptr;
    TiXmlDocument dialog;
    if (!ParseLayout(dialog, pszDialog))
        return 0;
    const TiXmlElement* pDialogRoot = dialog.RootElement();
    TiXmlDocument frame;
    const TiXmlElement* pFrameRoot =
        pszTemplate != nullptr && ParseLayout(frame, pszTemplate) ? frame.RootElement() : nullptr;
    // A part of the dialog's own replaces the template's.
    auto part = [&](const char* pszName) -> const TiXmlElement*
    {
        if (const TiXmlElement* p = pDialogRoot->FirstChildElement(pszName))
            return p;
        return pFrameRoot != nullptr ? pFrameRoot->FirstChildElement(pszName) : nullptr;
    };
    auto readBorder = [&](const char* pszName, _tagColorItem& color, int& nWidth)
    {
        const TiXmlElement* pBorder = part(pszName);
        // With the border in neither layout, colour and width keep their earlier values; a missing
        // or non-numeric width likewise keeps the old one.
        if (pBorder == nullptr)
            return;
        const char* pszColor = pBorder->Attribute("color");
        color.strKey = pszColor != nullptr ? pszColor : "";
        int nValue = 0;
        if (pBorder->QueryIntAttribute("width", &nValue) == TIXML_SUCCESS)
            nWidth = nValue;
    };
    readBorder("border_inner", m_clrInner, m_nInnerWidth);
    readBorder("border_outter", m_clrOuter, m_nOuterWidth);
    if (const TiXmlElement* pCaption = part("captionbar"))
    {
        CControlUI* pControl = CreateControl(m_pHost, pCaption->Value());
        if (auto* pCaptionBar = dynamic_cast<CCaptionUI*>(pControl))
        {
            pCaptionBar->LoadXml(pCaption);
            delete m_pCaption;
            m_pCaption = pCaptionBar;
        }
        else
            delete pControl;
    }
    if (const TiXmlElement* pBody = pDialogRoot->FirstChildElement("body"))
    {
        if (CControlUI* pControl = CreateControl(m_pHost, pBody->Value()))
        {
            pControl->LoadXml(pBody);
            m_controls.push_back(pControl);
        }
    }
    OnSkinChanged();
    return 1;
}

int CDialogUI::LoadResourceDialog(UINT nResourceId)
{
    char* pszDialog = nullptr;
    char* pszFrame = nullptr;
    LoadXmlResource(nullptr, nResourceId, &pszDialog);
    LoadXmlResource(nullptr, IDR_XML_DIALOG_FRAME, &pszFrame);
    // Takes over both buffers so that they are freed on return; LoadDialog needs them only during
    // the call, as ParseLayout copies the text.
    const std::unique_ptr<char[]> dialog(pszDialog), frame(pszFrame);
    return LoadDialog(pszFrame, pszDialog);
}

void CDialogUI::OnSkinChanged()
{
    CWindowUI::OnSkinChanged();
    CResourceManager::getInstance()->GetAppColor(m_clrInner);
    CResourceManager::getInstance()->GetAppColor(m_clrOuter);
    if (m_pCaption != nullptr)
        m_pCaption->OnSkinChanged();
}

void CDialogUI::SetPos(const RECT& rc)
{
    if (m_pCaption == nullptr)
    {
        CWindowUI::SetPos(rc);
        return;
    }
    const int nCaptionHeight = m_pCaption->GetLayoutSize().cy;
    const RECT rcCaption{rc.left, rc.top, rc.right, rc.top + nCaptionHeight};
    m_pCaption->SetPos(rcCaption);
    CWindowUI::SetPos(RECT{rc.left, rcCaption.bottom, rc.right, rc.bottom});
    // The base call has set m_rcItem to the area below the caption, but Paint draws the borders
    // around the whole dialog. For a 400 by 300 dialog with a caption 30 high, the controls are
    // placed in 30 to 300 and m_rcItem returns to 0 to 300.
    m_rcItem = rc;
}

void CDialogUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    if (m_pCaption != nullptr)
        m_pCaption->Paint(pDC);
    CWindowUI::Paint(pDC);
    auto frame = [&](const RECT& rc, COLORREF clr, int nWidth)
    {
        CRgn rgn;
        rgn.CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, 5, 5);
        CBrush brush(clr);
        pDC->FrameRgn(&rgn, &brush, nWidth, nWidth);
    };
    // The borders come last so that caption and controls do not cover them. The inner one starts
    // where the outer one ends: an outer width of 2 on 0,0,400,300 puts it at 2,2,398,298.
    frame(m_rcItem, m_clrOuter.clrValue, m_nOuterWidth);
    const RECT rcInner{m_rcItem.left + m_nOuterWidth, m_rcItem.top + m_nOuterWidth,
                       m_rcItem.right - m_nOuterWidth, m_rcItem.bottom - m_nOuterWidth};
    frame(rcInner, m_clrInner.clrValue, m_nInnerWidth);
}

bool CDialogUI::InCaption(int x, int y) const
{
    if (m_pCaption == nullptr)
        return false;
    const POINT pt{x, y};
    // PtInRect leaves out the right and bottom edges, so the first row below the caption already
    // belongs to the controls.
    return ::PtInRect(&m_pCaption->GetRect(), pt) != FALSE;
}

// Hands the event to the caption if the point lies in it. True means it was consumed, and the ||
// in the callers then keeps it from the controls.
bool CDialogUI::ToCaption(UINT nFlags, int x, int y, void (CControlUI::*pfnTell)(UINT, POINT))
{
    if (!InCaption(x, y))
        return false;
    (m_pCaption->*pfnTell)(nFlags, POINT{x, y});
    return true;
}

BOOL CDialogUI::OnMouseMove(UINT nFlags, int x, int y)
{
    return ToCaption(nFlags, x, y, &CControlUI::OnMouseMove) ||
           CWindowUI::OnMouseMove(nFlags, x, y);
}

BOOL CDialogUI::OnMouseHover(UINT nFlags, int x, int y)
{
    return ToCaption(nFlags, x, y, &CControlUI::OnMouseHover) ||
           CWindowUI::OnMouseHover(nFlags, x, y);
}

void CDialogUI::OnMouseLeave()
{
    if (m_pCaption != nullptr)
        m_pCaption->OnMouseLeave();
    CWindowUI::OnMouseLeave();
}

BOOL CDialogUI::OnLButtonDblClk(UINT nFlags, int x, int y)
{
    if (m_pCaption != nullptr)
        return m_pCaption->HitTest(POINT{x, y}) != nullptr;
    return CWindowUI::OnLButtonDblClk(nFlags, x, y);
}

BOOL CDialogUI::OnLButtonDown(UINT nFlags, int x, int y)
{
    return ToCaption(nFlags, x, y, &CControlUI::OnLButtonDown) ||
           CWindowUI::OnLButtonDown(nFlags, x, y);
}

BOOL CDialogUI::OnLButtonUp(UINT nFlags, int x, int y)
{
    return ToCaption(nFlags, x, y, &CControlUI::OnLButtonUp) ||
           CWindowUI::OnLButtonUp(nFlags, x, y);
}

CControlUI* CDialogUI::FindControl(const char* pszName)
{
    if (m_pCaption != nullptr)
    {
        // The caption is searched first, so a name used in both places finds the caption's
        // control.
        if (CControlUI* pFound = m_pCaption->FindControl(pszName))
            return pFound;
    }
    return CWindowUI::FindControl(pszName);
}
