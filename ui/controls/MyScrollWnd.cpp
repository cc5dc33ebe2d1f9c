/*
 * Holds controls created at run time on an inner field and scrolls that field inside a window of
 * fixed size. Setup has to run first: it creates the field, which the Add methods need as parent,
 * and names the dialog that receives the clicks and lends the font. A click travels from the
 * control to the field's OnControlClicked, which looks up the recorded value and posts the same
 * message on to the owner. Size changes go through SetFieldSize to UpdateScrollRange, while scroll
 * bar and wheel input goes to m_scroller.
 */
#include "ui/controls/MyScrollWnd.h"

#include "ui/draw/WindowClass.h"

// ---- CMyScrollField ----

IMPLEMENT_DYNAMIC(CMyScrollField, CStaticExt)

BEGIN_MESSAGE_MAP(CMyScrollField, CStaticExt)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MYSTATIC_CLICKED, OnControlClicked)
ON_MESSAGE(WM_MYBUTTON_CHECK_CLICKED, OnControlClicked)
ON_MESSAGE(WM_MYBUTTON_RADIO_CLICKED, OnControlClicked)
END_MESSAGE_MAP()

CMyScrollField::~CMyScrollField()
{
    RemoveAllControls();
}

BOOL CMyScrollField::PreCreateWindow(CREATESTRUCT& cs)
{
    UseWindowClassCopy(cs, "MyScrollField");
    return CStatic::PreCreateWindow(cs);
}

void CMyScrollField::Record(CWnd* pControl, int nKind)
{
    // A second record would make RemoveAllControls delete the control twice; the first record
    // keeps its kind and value.
    if (FindControl(pControl) != nullptr)
        return;
    m_aControls.Add(new ControlRecord{pControl, nKind, 0});
}

// Compares addresses without reading through pControl, so it can be asked about a control that is
// already gone, as happens with a click still in the queue.
const CMyScrollField::ControlRecord* CMyScrollField::FindControl(const CWnd* pControl) const
{
    for (INT_PTR i = 0; i < m_aControls.GetSize(); ++i)
    {
        const auto* pRecord = static_cast<const ControlRecord*>(m_aControls[i]);
        if (pRecord->pControl == pControl)
            return pRecord;
    }
    return nullptr;
}

void CMyScrollField::SetControlValue(CWnd* pControl, int nValue)
{
    if (auto* pRecord = const_cast<ControlRecord*>(FindControl(pControl)))
        pRecord->nValue = nValue;
}

CStatic* CMyScrollField::AddStatic(CStatic* pStatic, LPCTSTR lpszText, const RECT& rect)
{
    const int nKind = pStatic ? KIND_ADOPTED_STATIC : KIND_CREATED_STATIC;
    if (pStatic == nullptr)
        pStatic = new CStatic;
    if (!pStatic->Create(lpszText, WS_CHILD | WS_VISIBLE | WS_GROUP, rect, this, 0))
    {
        // Deletes an adopted static as well, so after a null return the caller must not use the
        // pointer it passed in.
        delete pStatic;
        return nullptr;
    }
    pStatic->ModifyStyleEx(0, WS_EX_NOPARENTNOTIFY);
    // The font is taken once, at this moment, and remains the owner window's.
    if (m_pOwnerWnd != nullptr && m_pOwnerWnd->IsWindow())
        pStatic->SetFont(m_pOwnerWnd->GetFont());
    Record(pStatic, nKind);
    return pStatic;
}

CButton* CMyScrollField::AddButton(CButton* pButton, DWORD dwStyle, LPCTSTR lpszText,
                                   const RECT& rect)
{
    // The check and radio bits override the adopted or created kind, and the check bit is tested
    // first: 0x3 (BS_AUTOCHECKBOX) gives KIND_CHECK_BUTTON. CMyButtonText::OnClicked tests the
    // same bits in the same order.
    int nKind = pButton ? KIND_ADOPTED_BUTTON : KIND_CREATED_BUTTON;
    if (dwStyle & 0x2)
        nKind = KIND_CHECK_BUTTON;
    else if (dwStyle & 0x4)
        nKind = KIND_RADIO_BUTTON;
    if (pButton == nullptr)
        pButton = new CButton;
    if (!pButton->Create(lpszText, WS_CHILD | WS_VISIBLE | WS_GROUP | dwStyle, rect, this, 0))
    {
        delete pButton;
        return nullptr;
    }
    pButton->ModifyStyleEx(0, WS_EX_NOPARENTNOTIFY);
    if (m_pOwnerWnd != nullptr && m_pOwnerWnd->IsWindow())
        pButton->SetFont(m_pOwnerWnd->GetFont());
    Record(pButton, nKind);
    return pButton;
}

void CMyScrollField::RemoveAllControls()
{
    for (INT_PTR i = 0; i < m_aControls.GetSize(); ++i)
    {
        auto* pRecord = static_cast<ControlRecord*>(m_aControls[i]);
        if (pRecord->pControl != nullptr)
        {
            // The window goes before the object, so that a derived class's handlers still run
            // while the object is whole.
            if (pRecord->pControl->IsWindow())
                pRecord->pControl->DestroyWindow();
            delete pRecord->pControl;
        }
        delete pRecord;
    }
    m_aControls.RemoveAll();
    m_aLines.clear();
}

LRESULT CMyScrollField::OnControlClicked(WPARAM wParam, LPARAM)
{
    const ControlRecord* pRecord = FindControl(reinterpret_cast<CWnd*>(wParam));
    // One handler serves three messages, so the id is read from the message being handled.
    if (m_pOwnerWnd != nullptr && m_pOwnerWnd->IsWindow())
        m_pOwnerWnd->PostMessage(AfxGetCurrentMessage()->message, wParam,
                                 pRecord ? pRecord->nValue : 0);
    return 0;
}

BOOL CMyScrollField::OnEraseBkgnd(CDC* pDC)
{
    if (m_hBackBrush != nullptr)
    {
        CRect rc;
        GetClientRect(&rc);
        ::FillRect(pDC->GetSafeHdc(), &rc, m_hBackBrush);
        return TRUE;
    }
    // The class background, not the parent's (CStaticExt's).
    return CWnd::OnEraseBkgnd(pDC);
}

void CMyScrollField::OnPaint()
{
    // Built even when there are no lines, since BeginPaint is what marks the window as painted;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_aLines.empty())
        return;
    CPen pen(PS_SOLID, 1, m_clrLine);
    CPen* pOld = dc.SelectObject(&pen);
    for (const LineSegment& line : m_aLines)
    {
        dc.MoveTo(line.x1, line.y1);
        dc.LineTo(line.x2, line.y2);
    }
    // The pen is destroyed before dc, so it has to be selected out first.
    dc.SelectObject(pOld);
}

// ---- CMyScrollWnd ----

IMPLEMENT_DYNAMIC(CMyScrollWnd, CWnd)

BEGIN_MESSAGE_MAP(CMyScrollWnd, CWnd)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CMyScrollWnd::CMyScrollWnd()
{
    // Early as well, so that a dialog template can already name the class.
    RegisterWindowClass();
}

CMyScrollWnd::~CMyScrollWnd() = default;

void CMyScrollWnd::RegisterWindowClass()
{
    RegisterPlainWindowClass("CMyScrollWnd");
}

void CMyScrollWnd::Setup(CWnd* pParentDlg)
{
    RegisterWindowClass();
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_scroller.ResetScroll(this);
    GetClientRect(&m_rcPosition);
    ClientToScreen(&m_rcPosition);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&m_rcPosition);
    // In the parent's coordinates: a client area from (10, 10) to (110, 60) is kept as (8, 8) to
    // (112, 62).
    m_rcPosition.InflateRect(2, 2);
    // Taken once here, this is the view size that UpdateScrollRange compares the field with.
    GetClientRect(&m_rcClient);
    m_nFieldWidth = m_rcClient.Width();
    m_nFieldHeight = m_rcClient.Height();
    m_cyHScroll = ::GetSystemMetrics(SM_CYHSCROLL);
    m_cxVScroll = ::GetSystemMetrics(SM_CXVSCROLL);
    m_field.SetOwnerWnd(pParentDlg);
    // Keeps the existing field, and its controls, when Setup runs again.
    if (!m_field.IsWindow())
    {
        m_field.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, m_rcClient, this, IDC_FIELD);
        m_field.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    }
    if (pParentDlg != nullptr && pParentDlg->IsWindow())
    {
        CClientDC dc(pParentDlg);
        CFont* pOld = dc.SelectObject(pParentDlg->GetFont());
        m_sizeChar = dc.GetTextExtent("啊");
        dc.SelectObject(pOld);
    }
    m_bSetup = TRUE;
}

BOOL CMyScrollWnd::SetFieldSize(int nWidth, int nHeight, BOOL bRedraw)
{
    if (nWidth == m_nFieldWidth && nHeight == m_nFieldHeight)
        return FALSE;
    m_nFieldWidth = nWidth;
    m_nFieldHeight = nHeight;
    if (m_field.IsWindow())
        m_field.SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER);
    UpdateScrollRange(bRedraw);
    return TRUE;
}

void CMyScrollWnd::UpdateScrollRange(BOOL bRedraw)
{
    m_scroller.ResetScroll(this);
    m_scroller.UpdateRange(this, m_nFieldWidth, m_nFieldHeight, m_rcClient.Width(),
                           m_rcClient.Height());
    if (bRedraw && m_field.IsWindow())
        m_field.RedrawWindow();
}

BOOL CMyScrollWnd::DoMouseWheel(int nDelta)
{
    m_scroller.OnWheel(this, nDelta);
    return TRUE;
}

void CMyScrollWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    m_scroller.OnHScroll(this, nSBCode, nPos);
    CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CMyScrollWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    m_scroller.OnVScroll(this, nSBCode, nPos);
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}
