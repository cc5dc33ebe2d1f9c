/*
 * Runs the one edit box in which a note is typed over a chart. Create attaches it to the chart
 * window, and the end of editing is reported back to that window by a posted message. While the
 * box is empty OnPaint draws a prompt itself; once there is text the standard edit control paints.
 * The frame lies outside the box, so DrawBorder paints it on a DC passed in.
 */
#include "drawing/TextToolEdit.h"

#include "platform/wqframe/ResourceManager.h"

#include <memory>

IMPLEMENT_DYNAMIC(CTextToolEdit, CEdit)

BEGIN_MESSAGE_MAP(CTextToolEdit, CEdit)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_PAINT()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CTextToolEdit* CTextToolEdit::GetInstance()
{
    // The static pointer owns the object until the program ends, so callers must not delete it.
    static std::unique_ptr<CTextToolEdit> s_pEdit(new CTextToolEdit());
    return s_pEdit.get();
}

CTextToolEdit::CTextToolEdit()
{
    m_font.CreatePointFont(90, "宋体");
}

CTextToolEdit::~CTextToolEdit() = default;

const char* CTextToolEdit::GetPromptText()
{
    return "请输入备注信息\r\n（20个字以内)";
}

COLORREF CTextToolEdit::MakeBorderColor(COLORREF clrBack)
{
    int nRed = GetRValue(clrBack);
    int nGreen = GetGValue(clrBack);
    int nBlue = GetBValue(clrBack);
    // A light background gets a darker border, any other a lighter one: (200, 200, 200) gives
    // (150, 150, 150), while (90, 200, 220) gives (140, 250, 255). From 206 up, adding 50 would
    // exceed a byte.
    if (nRed >= 96 && nGreen >= 96 && nBlue >= 96)
        return RGB(nRed - 50, nGreen - 50, nBlue - 50);
    auto lighter = [](int n) { return n >= 206 ? 255 : n + 50; };
    return RGB(lighter(nRed), lighter(nGreen), lighter(nBlue));
}

bool CTextToolEdit::Create(CWnd* pChart, const RECT& rect)
{
    if (pChart == nullptr || pChart->GetSafeHwnd() == nullptr)
        return false;
    m_pOwner = pChart;
    m_nNotice = WM_TEXT_TOOL_EDIT_ENDED;
    // Without WS_VISIBLE the box starts hidden, and DrawBorder draws nothing until it is shown.
    if (!CEdit::Create(WS_CHILD | ES_MULTILINE, rect, pChart, kControlId))
        return false;
    ApplySkin();
    SetFont(&m_font, TRUE);
    LimitText(kTextLimit);
    // The caret shows at once, as after a click into the box.
    PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessage(WM_LBUTTONUP, 0, 0);
    return true;
}

void CTextToolEdit::ApplySkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_clrText = kTextColor;
    m_clrFrame = pSkin->GetAppColor("color_ex19");
    m_clrBack = pSkin->GetAppColor("color_ex18");
    // The old brush must go before a new one is created in the same object, as the skin can be
    // applied again.
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(m_clrBack);
    m_clrBorder = MakeBorderColor(m_clrBack);
}

// Posted rather than sent, so the owner acts after the current handler has returned. 1 means
// Escape; 0 means Enter or lost focus, so a 0 can follow a 1.
void CTextToolEdit::PostNotice(WPARAM wParam)
{
    if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
        m_pOwner->PostMessage(m_nNotice, wParam, 0);
}

void CTextToolEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE)
    {
        PostNotice(1);
        return;
    }
    if (nChar == VK_RETURN)
    {
        PostNotice(0);
        return;
    }
    // The first character replaces the prompt, so the whole box must be repainted, not just the
    // character's place.
    if (GetWindowTextLength() == 0)
        Invalidate();
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CTextToolEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    PostNotice(0);
}

void CTextToolEdit::OnPaint()
{
    if (GetWindowTextLength() != 0)
    {
        if (m_bPromptShown)
        {
            // The prompt's background once more under the text.
            CClientDC dc(this);
            RECT rcClient{};
            GetClientRect(&rcClient);
            dc.FillRect(&rcClient, &m_brBack);
            m_bPromptShown = false;
        }
        // No CPaintDC in this branch: it would validate the update region and leave the edit
        // control nothing to paint.
        Default();
        return;
    }
    CPaintDC dc(this);
    const HGDIOBJ hOldFont = dc.SelectObject(m_font.GetSafeHandle());
    RECT rcClient{};
    GetClientRect(&rcClient);
    dc.FillRect(&rcClient, &m_brBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_clrBorder);
    // Centred vertically: the wrapped prompt measured first.
    RECT rcText = rcClient;
    dc.DrawText(GetPromptText(), -1, &rcText, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT);
    const int nHeight = rcText.bottom - rcText.top;
    rcText = rcClient;
    // DT_CALCRECT only measured. A box 60 high with text 24 high moves the top down by 18.
    rcText.top += (rcClient.bottom - rcClient.top - nHeight) / 2;
    dc.DrawText(GetPromptText(), -1, &rcText, DT_WORDBREAK | DT_EDITCONTROL);
    dc.SelectObject(hOldFont);
    m_bPromptShown = true;
}

// The control keeps ownership of the returned brush; the text background uses the same colour, so
// no patches show behind letters.
HBRUSH CTextToolEdit::CtlColor(CDC* pDC, UINT /*nCtlColor*/)
{
    pDC->SetTextColor(m_clrText);
    pDC->SetBkColor(m_clrBack);
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}

void CTextToolEdit::DrawBorder(CDC* pDC, CWnd* pChart)
{
    if (pDC == nullptr || m_hWnd == nullptr || !IsWindowVisible())
        return;
    RECT rc{};
    GetClientRect(&rc);
    // The three rings grow outward by one pixel each, so the rectangle must be in the chart's
    // coordinates. The outer ring swaps the inner one's colours.
    MapWindowPoints(pChart, &rc);
    ::InflateRect(&rc, 1, 1);
    pDC->Draw3dRect(&rc, m_clrFrame, m_clrBorder);
    ::InflateRect(&rc, 1, 1);
    pDC->Draw3dRect(&rc, RGB(255, 255, 255), RGB(255, 255, 255));
    ::InflateRect(&rc, 1, 1);
    pDC->Draw3dRect(&rc, m_clrBorder, m_clrFrame);
}
