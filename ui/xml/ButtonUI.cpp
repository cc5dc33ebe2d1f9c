/*
 * Draws the windowless label and buttons and turns mouse input into clicks. Mouse handlers change
 * the selected, hover and pressed flags and ask for a repaint; painting then derives an image
 * frame, a font and a colour from those flags. SetAttribute stores skin keys as text and
 * OnSkinChanged resolves them, so attributes have to be set before it runs. Clicks leave through
 * ReportClick, to a bound handler or as a message to the host. The derived buttons differ mainly
 * in when they select themselves and when they report.
 */
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{

bool IsTrueNoCase(const char* pszValue)
{
    return CString(pszValue).CompareNoCase("true") == 0;
}

// A state font counts only when the skin named it and its GDI object exists; otherwise
// GetStateFont goes on to its next choice.
bool IsFontUsable(const _tagFontItem& item)
{
    return !item.strKey.IsEmpty() && item.pFont != nullptr &&
           item.pFont->GetSafeHandle() != nullptr;
}

// The margin holds four insets, not a rectangle: {10,10,110,40} with margin {5,2,5,2} gives
// {15,12,105,38}.
RECT Shrink(const RECT& rc, const RECT& margin)
{
    return RECT{rc.left + margin.left, rc.top + margin.top, rc.right - margin.right,
                rc.bottom - margin.bottom};
}

// Selects a font and a text colour for the life of the object, transparently.
class CTextState
{
public:
    CTextState(CDC* pDC, CFont* pFont, COLORREF clr) : m_pDC(pDC)
    {
        // With a null font the DC keeps its own, and the null m_pOldFont tells the destructor to
        // restore none.
        m_pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
        m_clrOld = pDC->SetTextColor(clr);
        m_nOldMode = pDC->SetBkMode(TRANSPARENT);
    }
    ~CTextState()
    {
        // The DC and the selected font both have to live until here, since the font stays in the
        // DC up to this point.
        m_pDC->SetBkMode(m_nOldMode);
        m_pDC->SetTextColor(m_clrOld);
        if (m_pOldFont != nullptr)
            m_pDC->SelectObject(m_pOldFont);
    }
    // A copy would restore the DC a second time, so copying is off.
    CTextState(const CTextState&) = delete;
    CTextState& operator=(const CTextState&) = delete;

private:
    CDC* m_pDC;
    CFont* m_pOldFont;
    COLORREF m_clrOld;
    int m_nOldMode;
};

bool CanPaint(CDC* pDC)
{
    return pDC != nullptr && pDC->GetSafeHdc() != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

CLabelUI::CLabelUI(CWnd* pHost) : CControlUI(pHost)
{
    m_nType = UI_KIND_LABEL;
}

// "Hi <c #FF0000 red/> x" gives three runs: plain "Hi ", red "red" and plain " x". Coloured text
// is trimmed, plain text keeps its blanks, so spacing between runs has to stand outside the
// markers.
std::vector<CLabelUI::TextRun> CLabelUI::SplitRuns(const CString& strText)
{
    std::vector<TextRun> runs;
    const int nLength = strText.GetLength();
    const char* psz = strText;
    auto addPlain = [&](int nFrom, int nTo)
    {
        if (nTo > nFrom)
            runs.push_back(TextRun{strText.Mid(nFrom, nTo - nFrom), 0, true});
    };
    int nPos = 0;
    while (nPos < nLength)
    {
        const int nMarker = strText.Find("<c", nPos);
        if (nMarker < 0)
            break;
        addPlain(nPos, nMarker);
        // "<c" and the one character after it (a blank in the usual form) open the run.
        const int nStart = std::min(nMarker + 3, nLength);
        const int nClose = strText.Find("/>", nStart);
        const int nEnd = nClose < 0 ? nLength : nClose;
        // The position moves past the run before any test can skip it; otherwise the continue
        // below would find the same marker for ever.
        nPos = nClose < 0 ? nLength : nClose + 2;
        if (nStart >= nEnd || psz[nStart] != '#')
            continue; // a run without a colour is not drawn
        int nDigits = 0;
        unsigned rgb = 0;
        // Stops at six digits, at the end of the run or at the first character that is not hex.
        // "#F0 x" yields 0xF0, which is red 0, green 0, blue 240.
        while (nDigits < 6 && nStart + 1 + nDigits < nEnd &&
               isxdigit(static_cast<unsigned char>(psz[nStart + 1 + nDigits])))
        {
            const char ch = psz[nStart + 1 + nDigits];
            rgb = rgb * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(ch))
                                                       ? ch - '0'
                                                       : (tolower(ch) - 'a' + 10));
            ++nDigits;
        }
        const int nTextStart = nStart + 1 + nDigits;
        CString strRun = strText.Mid(nTextStart, nEnd - nTextStart);
        strRun.Trim();
        // A run with a colour but no text is dropped. RGB is needed below because a COLORREF keeps
        // red in its low byte, while the parsed number has red on top.
        if (!strRun.IsEmpty())
            runs.push_back(
                TextRun{strRun, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), false});
    }
    addPlain(nPos, nLength);
    return runs;
}

// Text without markers follows m_nTextMode. Text with markers is laid out from the left edge, one
// run after another, and ignores that mode.
void CLabelUI::DrawLabelText(CDC* pDC, const RECT& rcText)
{
    if (m_strText.Find("<c") < 0)
    {
        RECT rc = rcText;
        pDC->DrawText(m_strText, &rc, m_nTextMode);
        return;
    }
    const COLORREF clrText = pDC->GetTextColor();
    int x = rcText.left;
    for (const TextRun& run : SplitRuns(m_strText))
    {
        // DT_CALCRECT draws nothing and rewrites the rectangle to fit the text, so measuring gets
        // its own copy and drawing keeps the full height and right edge.
        RECT rcMeasure{x, rcText.top, rcText.right, rcText.bottom};
        pDC->DrawText(run.strText, &rcMeasure, UI_TEXT_LEFT | DT_CALCRECT);
        RECT rcRun{x, rcText.top, rcText.right, rcText.bottom};
        pDC->SetTextColor(run.bDefault ? clrText : run.clr);
        pDC->DrawText(run.strText, &rcRun, UI_TEXT_LEFT);
        x += rcMeasure.right - rcMeasure.left;
    }
    pDC->SetTextColor(clrText);
}

void CLabelUI::Paint(CDC* pDC)
{
    if (!CanPaint(pDC))
        return;
    if (m_bHasBackground)
        DrawWholeBackground(pDC);
    if (m_strText.IsEmpty())
        return;
    // The colour has to be in the DC before the call below, because DrawLabelText reads it back as
    // the colour of the plain runs.
    CTextState state(pDC, m_fontText.pFont, m_clrText.clrValue);
    DrawLabelText(pDC, Shrink(m_rcItem, m_rcMargin));
}

// ---------------------------------------------------------------------------------------------

CButtonUI::CButtonUI(CWnd* pHost) : CLabelUI(pHost)
{
    m_nType = UI_KIND_BUTTON;
}

// The base sees each name first, so a name it knows does not reach the list here. False tells a
// derived class that the name is still free for it.
bool CButtonUI::SetAttribute(const char* pszName, const char* pszValue)
{
    if (CControlUI::SetAttribute(pszName, pszValue))
        return true;
    // The base also returns false for null arguments, so they are stopped here before CString and
    // atoi read them.
    if (pszName == nullptr || pszValue == nullptr)
        return false;
    CString strName(pszName);
    strName.MakeLower();
    if (strName == "groupid")
        m_nGroupID = atoi(pszValue);
    else if (strName == "selected")
        m_bSelected = IsTrueNoCase(pszValue) ? 1 : 0;
    else if (strName == "sizetocontent")
        m_bSizeToContent = IsTrueNoCase(pszValue) ? 1 : 0;
    else if (strName == "enable_disable")
        m_bEnableDisable = IsTrueNoCase(pszValue) ? 1 : 0;
    else if (strName == "text_font_hover")
        m_fontHover.strKey = pszValue;
    else if (strName == "text_font_selected")
        m_fontSelected.strKey = pszValue;
    else if (strName == "text_font_disable")
        m_fontDisabled.strKey = pszValue;
    else if (strName == "text_color_hover")
        m_clrHover.strKey = pszValue;
    else if (strName == "text_color_selected")
        m_clrSelected.strKey = pszValue;
    else if (strName == "text_color_disable")
        m_clrDisabled.strKey = pszValue;
    else
        return false;
    return true;
}

void CButtonUI::OnSkinChanged()
{
    CControlUI::OnSkinChanged();
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->GetAppFont(m_fontHover);
    pManager->GetAppFont(m_fontSelected);
    pManager->GetAppFont(m_fontDisabled);
    pManager->GetAppColor(m_clrHover);
    pManager->GetAppColor(m_clrSelected);
    pManager->GetAppColor(m_clrDisabled);
    // Comes last because the measuring uses the text font and the background image that the base
    // call has just refreshed.
    if (m_bSizeToContent)
        SizeToContent();
}

// The order is the priority: a button both selected and hovered takes frame 2, and a disabled one
// takes frame 3 whatever else is set.
int CButtonUI::GetStateIndex() const
{
    if (m_bDisabled)
        return 3;
    if (m_bSelected)
        return 2;
    return m_bHover ? 1 : 0;
}

// Same priority as GetStateIndex, but a state without a usable font falls through: a disabled and
// selected button lacking a disabled font takes the selected one. GetStateColor falls through in
// the same way.
CFont* CButtonUI::GetStateFont() const
{
    if (m_bDisabled && IsFontUsable(m_fontDisabled))
        return m_fontDisabled.pFont;
    if (m_bSelected && IsFontUsable(m_fontSelected))
        return m_fontSelected.pFont;
    if (m_bHover && IsFontUsable(m_fontHover))
        return m_fontHover.pFont;
    return m_fontText.pFont;
}

COLORREF CButtonUI::GetStateColor() const
{
    // A state colour still magenta is not set: the text colour stands in.
    if (m_bDisabled && m_clrDisabled.clrValue != SKIN_COLOR_UNSET)
        return m_clrDisabled.clrValue;
    if (m_bSelected && m_clrSelected.clrValue != SKIN_COLOR_UNSET)
        return m_clrSelected.clrValue;
    if (m_bHover && m_clrHover.clrValue != SKIN_COLOR_UNSET)
        return m_clrHover.clrValue;
    return m_clrText.clrValue;
}

void CButtonUI::SizeToContent()
{
    if (!m_bSizeToContent)
        return;
    // A memory DC is enough for measuring, so this works before the host has a window. If it
    // cannot be made, the rectangle stays as it was.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return;
    CFont* pOld = m_fontText.pFont != nullptr ? dc.SelectObject(m_fontText.pFont) : nullptr;
    const CSize szText = dc.GetTextExtent(m_strText);
    // The font has to leave the DC before the DC is destroyed at the end of the method.
    if (pOld != nullptr)
        dc.SelectObject(pOld);
    int cx = szText.cx + m_rcMargin.left + m_rcMargin.right;
    int cy = szText.cy + m_rcMargin.top + m_rcMargin.bottom;
    if (IsImagePresent(m_imgBack))
    {
        // The frames are stacked from top to bottom, so the width of the strip is the width of one
        // frame.
        cx = std::max(cx, m_imgBack.pImage->GetWidth());
        // Compared with the whole strip, not with one frame.
        if (m_imgBack.pImage->GetHeight() > cy)
            cy = m_imgBack.pImage->GetHeight() / 4;
    }
    // The left and top edges stay, so the button grows or shrinks at its right and bottom.
    m_rcItem.right = m_rcItem.left + cx;
    m_rcItem.bottom = m_rcItem.top + cy;
    Invalidate();
}

void CButtonUI::DrawStateText(CDC* pDC, const RECT& rcText)
{
    if (m_strText.IsEmpty())
        return;
    CTextState state(pDC, GetStateFont(), GetStateColor());
    RECT rc = rcText;
    pDC->DrawText(m_strText, &rc, m_nTextMode);
}

void CButtonUI::PaintButton(CDC* pDC)
{
    if (m_bHasBackground)
    {
        // Stays empty without an image; DrawBackground then fills with the background colour and
        // does not read it.
        RECT rcSrc{};
        if (IsImagePresent(m_imgBack))
        {
            const int w = m_imgBack.pImage->GetWidth(), h = m_imgBack.pImage->GetHeight();
            const int i = GetStateIndex();
            // Multiplying before dividing spreads the remainder over the strip. With h = 82 and
            // frame 3 the top is 82 * 3 / 4 = 61 and the bottom 61 + 20 = 81.
            rcSrc = {0, h * i / 4, w, h * i / 4 + h / 4};
        }
        DrawBackground(pDC, rcSrc, m_rcItem);
    }
    DrawStateText(pDC, Shrink(m_rcItem, m_rcMargin));
}

void CButtonUI::Paint(CDC* pDC)
{
    if (!CanPaint(pDC) || !m_bVisible)
        return;
    PaintButton(pDC);
}

void CButtonUI::SetSelected(bool bSelected)
{
    if ((m_bSelected != 0) == bSelected)
        return;
    m_bSelected = bSelected ? 1 : 0;
    Invalidate();
}

// Mouse moves call this again and again; returning when nothing changes saves a repaint for each
// of them.
void CButtonUI::SetHover(bool bHover)
{
    if ((m_bHover != 0) == bHover)
        return;
    m_bHover = bHover ? 1 : 0;
    Invalidate();
}

void CButtonUI::SetDisabled(bool bDisabled)
{
    if ((m_bDisabled != 0) == bDisabled)
        return;
    m_bDisabled = bDisabled ? 1 : 0;
    Invalidate();
}

// Clears the disabled flag too, which is why the button-up handlers test m_bDisabled before they
// call it. m_bPressed is not touched; callers clear it themselves.
void CButtonUI::SetNormal()
{
    m_bDisabled = 0;
    m_bHover = 0;
    m_bSelected = 0;
    Invalidate();
}

// A bound handler takes the click and no message goes out, even with bAlways. Otherwise the host
// gets m_nNotifyID as wParam and m_nData as lParam.
void CButtonUI::ReportClick(bool bAlways)
{
    if (m_fnClick)
    {
        // The handler may rebind or destroy other controls: call a copy.
        auto fn = m_fnClick;
        fn(this);
        return;
    }
    if (m_nMessage != 0 || bAlways)
        NotifyHost(m_nMessage, static_cast<WPARAM>(m_nNotifyID), static_cast<LPARAM>(m_nData));
}

void CButtonUI::OnMouseMove(UINT nFlags, POINT pt)
{
    if (!m_bVisible)
        return;
    if (!Inside(pt) || m_bDisabled)
    {
        // Dragging off gives up the press but leaves the button selected. A plain button that gets
        // its mouse messages directly therefore still clicks when the mouse comes back and is
        // released inside.
        if (nFlags == MK_LBUTTON)
            m_bPressed = 0;
        SetHover(false);
    }
    else
        SetHover(true);
}

void CButtonUI::OnMouseHover(UINT, POINT pt)
{
    SetHover(Inside(pt) && !m_bDisabled);
}

void CButtonUI::OnMouseLeave()
{
    SetHover(false);
    // Only a press in progress is undone. A push button that stays selected after its click has
    // m_bPressed at 0 and keeps its look.
    if (m_bPressed)
    {
        m_bPressed = 0;
        SetNormal();
    }
}

void CButtonUI::OnLButtonDown(UINT, POINT pt)
{
    if (Inside(pt) && m_bVisible && !m_bDisabled)
    {
        m_bPressed = 1;
        // The selected flag also records that the press began on this button; OnLButtonUp looks
        // for it before it reports a click.
        SetSelected(true);
    }
}

void CButtonUI::OnLButtonUp(UINT, POINT pt)
{
    if (!m_bVisible)
        return;
    const bool bInside = Inside(pt);
    // Works without a press as well: RouteMouseToButtons sends a release to all its buttons, so
    // one outside also clears the hover and selection of a plain button.
    if (!bInside && !m_bDisabled)
        SetNormal();
    m_bPressed = 0;
    if (bInside && m_bSelected && !m_bDisabled)
    {
        m_bHover = 1;
        m_bSelected = 0;
        Invalidate();
        // Reported last, with the flags already settled, so the handler finds the button in its
        // final state and may change it.
        ReportClick(false);
    }
}

// More than a query: asking about a point outside a pressed button cancels the press and sets the
// button normal. Panes use this when the mouse is dragged off a child.
CControlUI* CButtonUI::HitTest(POINT pt)
{
    if (!m_bVisible)
        return nullptr;
    const bool bInside = Inside(pt);
    if (m_bPressed && !bInside)
    {
        m_bPressed = 0;
        SetNormal();
        return nullptr;
    }
    return bInside ? this : nullptr;
}

// ---------------------------------------------------------------------------------------------

CPushButtonUI::CPushButtonUI(CWnd* pHost) : CButtonUI(pHost)
{
    m_nType = UI_KIND_PUSHBUTTON;
}

// The flags are set before the report, so a handler that resets the other buttons of a group
// already finds this one selected.
void CPushButtonUI::ReportPushed()
{
    m_bSelected = 1;
    m_bHover = 0;
    Invalidate();
    ReportClick(false);
}

void CPushButtonUI::NormalUnlessPushed()
{
    if (m_bHover && !m_bSelected && !m_bDisabled)
        SetNormal();
}

// Unlike the plain button, the press does not select; the selection waits for the release.
void CPushButtonUI::OnLButtonDown(UINT, POINT pt)
{
    // A disabled button takes no press, so that a drag out of it cannot set it normal.
    if (Inside(pt) && m_bVisible && !m_bDisabled)
        m_bPressed = 1;
}

void CPushButtonUI::OnLButtonUp(UINT, POINT pt)
{
    const bool bInside = Inside(pt);
    if (!bInside && !m_bDisabled && m_bPressed)
        SetNormal();
    m_bPressed = 0;
    if (bInside)
    {
        // Hover shows that the mouse came over the button while it was enabled; without it the
        // release does nothing.
        if (!m_bHover)
            return;
        // A button already selected reports no second click. It falls through to
        // NormalUnlessPushed, which leaves a selected button alone.
        if (!m_bSelected && m_bVisible)
        {
            ReportPushed();
            return;
        }
    }
    NormalUnlessPushed();
}

// ---------------------------------------------------------------------------------------------

CHitButtonUI::CHitButtonUI(CWnd* pHost) : CPushButtonUI(pHost)
{
    m_nType = UI_KIND_HITBUTTON;
}

// Selects at once and leaves m_bPressed at 0, so neither HitTest nor OnMouseLeave takes the
// selection back when the mouse moves off.
void CHitButtonUI::OnLButtonDown(UINT, POINT pt)
{
    if (Inside(pt) && m_bVisible && !m_bDisabled)
        SetSelected(true);
}

void CHitButtonUI::OnLButtonUp(UINT, POINT pt)
{
    m_bPressed = 0;
    // Neither hover nor the selected flag is asked for, so a button that is already selected
    // reports again, which the push button does not do.
    if (Inside(pt) && !m_bDisabled && m_bVisible)
    {
        ReportPushed();
        return;
    }
    NormalUnlessPushed();
}

// ---------------------------------------------------------------------------------------------

CExtImgButtonUI::CExtImgButtonUI(CWnd* pHost) : CPushButtonUI(pHost)
{
    m_nType = UI_KIND_EXTIMGBUTTON;
}

bool CExtImgButtonUI::SetAttribute(const char* pszName, const char* pszValue)
{
    if (CButtonUI::SetAttribute(pszName, pszValue))
        return true;
    // CompareNoCase gives 0 for a match, so a non-zero result means some other name.
    if (pszName == nullptr || pszValue == nullptr || CString(pszName).CompareNoCase("ext_image"))
        return false;
    m_imgExt.strKey = pszValue;
    m_nExtImageMode = UI_IMAGE_NORMAL;
    return true;
}

void CExtImgButtonUI::OnSkinChanged()
{
    CButtonUI::OnSkinChanged();
    CResourceManager::getInstance()->GetAppImage(m_imgExt);
}

void CExtImgButtonUI::Paint(CDC* pDC)
{
    if (!CanPaint(pDC) || !m_bVisible)
        return;
    // The face and the text go first, so that the extra image lies on top of them.
    PaintButton(pDC);
    if (!IsImagePresent(m_imgExt))
        return;
    const int w = m_imgExt.pImage->GetWidth(), h = m_imgExt.pImage->GetHeight();
    const int i = GetStateIndex();
    // Centres one frame: a button 100 wide and 30 high with an image of 40 by 80 gets x = left +
    // 30 and y = top + (30 - 20) / 2 = top + 5. An image larger than the button sticks out evenly
    // on both sides.
    const int x = m_rcItem.left + (m_rcItem.right - m_rcItem.left - w) / 2;
    const int y = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top - h / 4) / 2;
    DrawUIImage(pDC, m_imgExt.pImage, RECT{0, h * i / 4, w, h * i / 4 + h / 4},
                RECT{x, y, x + w, y + h / 4}, m_nExtImageMode);
}

// ---------------------------------------------------------------------------------------------

CCheckUI::CCheckUI(CWnd* pHost) : CButtonUI(pHost)
{
    m_nType = UI_KIND_CHECK;
}

// Unchecked uses frames 0 and 1, checked 4 and 5, the second of each pair for hover. Disabled uses
// 8 or, when checked, 10, and ignores hover.
int CCheckUI::GetCheckFrame() const
{
    if (m_bDisabled)
        return m_bSelected ? 10 : 8;
    if (!m_bSelected)
        return m_bHover ? 1 : 0;
    return m_bHover ? 5 : 4;
}

void CCheckUI::Paint(CDC* pDC)
{
    if (!CanPaint(pDC) || !m_bVisible)
        return;
    int nTextLeft = m_rcItem.left + m_rcMargin.left;
    if (IsImagePresent(m_imgBack))
    {
        const int w = m_imgBack.pImage->GetWidth(), h = m_imgBack.pImage->GetHeight();
        // With a strip 192 high a frame has 16 rows: frame 5 starts at 192 * 5 / 12 = 80, and in
        // an item 20 high it is drawn 2 pixels below the top.
        const int f = GetCheckFrame();
        const int top = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top - h / 12) / 2;
        DrawUIImage(pDC, m_imgBack.pImage, RECT{0, h * f / 12, w, h * f / 12 + h / 12},
                    RECT{m_rcItem.left, top, m_rcItem.left + w, top + h / 12}, UI_IMAGE_NORMAL);
        // The text starts after the box, and the left margin becomes the gap between the two.
        nTextLeft = m_rcItem.left + w + m_rcMargin.left;
    }
    else
        DrawBackground(pDC, RECT{}, m_rcItem);
    DrawStateText(pDC,
                  RECT{nTextLeft, m_rcItem.top + m_rcMargin.top, m_rcItem.right - m_rcMargin.right,
                       m_rcItem.bottom - m_rcMargin.bottom});
}

// Only switches hover on. A move outside does not switch it off; OnMouseLeave does that.
void CCheckUI::OnMouseMove(UINT, POINT pt)
{
    if (m_bVisible && Inside(pt) && !m_bSelected && !m_bDisabled)
        SetHover(true);
}

void CCheckUI::OnMouseHover(UINT, POINT pt)
{
    if (m_bVisible && Inside(pt))
        SetHover(true);
}

void CCheckUI::OnLButtonDown(UINT, POINT pt)
{
    if (!m_bVisible || !Inside(pt) || m_bDisabled)
        return;
    // Marks only a press that checks the box: if the mouse is then dragged off, OnMouseLeave or
    // HitTest clears the check again. A press that unchecks leaves the flag at 0 and is not undone
    // that way.
    if (!m_bSelected)
        m_bPressed = 1;
    m_bSelected = m_bSelected ? 0 : 1;
    Invalidate();
}

void CCheckUI::OnLButtonUp(UINT, POINT pt)
{
    if (!m_bVisible)
        return;
    const bool bInside = Inside(pt);
    if (!bInside && !m_bDisabled)
        SetNormal();
    m_bPressed = 0;
    // True makes the box notify the host even when its message number is 0.
    if (bInside)
        ReportClick(true);
}

// ---------------------------------------------------------------------------------------------

CCheckButtonUI::CCheckButtonUI(CWnd* pHost) : CCheckUI(pHost) {}

// Goes round the check box painting: the face comes from a four-frame strip, with selected as the
// pressed look.
void CCheckButtonUI::Paint(CDC* pDC)
{
    CButtonUI::Paint(pDC);
}

void CCheckButtonUI::OnLButtonDown(UINT, POINT pt)
{
    if (!Inside(pt) || m_bDisabled)
        return;
    // The whole click happens on the press. m_bPressed stays 0, so a later leave or release does
    // not take the toggle back.
    m_bSelected = m_bSelected ? 0 : 1;
    Invalidate();
    ReportClick(true);
}

void CCheckButtonUI::OnLButtonUp(UINT, POINT pt)
{
    if (!Inside(pt) && m_bPressed && !m_bDisabled)
        SetNormal();
    m_bPressed = 0;
}

BOOL RouteMouseToButtons(HWND hWnd, BOOL& bTracking, UINT message, WPARAM wParam, LPARAM lParam,
                         std::span<const std::unique_ptr<CButtonUI>> buttons)
{
    if (message == WM_MOUSELEAVE)
    {
        // Windows ends the tracking when it sends the leave, so the next move has to ask for it
        // again.
        bTracking = FALSE;
        for (const auto& pButton : buttons)
            pButton->OnMouseLeave();
        return TRUE;
    }
    if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP)
        return FALSE;
    // The signed macros keep negative coordinates, which occur when the window has captured the
    // mouse and the pointer is left of or above it.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (message == WM_MOUSEMOVE && !bTracking)
    {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hWnd, 0};
        // A failed request leaves bTracking FALSE, so the next move tries again.
        bTracking = ::TrackMouseEvent(&tme);
    }
    const UINT nFlags = static_cast<UINT>(wParam);
    // Each button tests the point against its own rectangle. Click handlers run inside this loop,
    // so they must not destroy or rearrange the buttons of the span.
    for (const auto& pButton : buttons)
    {
        if (message == WM_LBUTTONDOWN)
            pButton->OnLButtonDown(nFlags, pt);
        else if (message == WM_LBUTTONUP)
            pButton->OnLButtonUp(nFlags, pt);
        else
            pButton->OnMouseMove(nFlags, pt);
    }
    return TRUE;
}
