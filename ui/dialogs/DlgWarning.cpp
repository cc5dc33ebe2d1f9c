/*
 * Runs a warning whose text is painted by the dialog itself. OnInitDialog passes m_nCheck to the
 * check box, turns the static control's place into the text area and centres the window; OnPaint
 * then draws the message there. OnOK copies the box's state back, so the caller fills the fields
 * before the dialog runs and reads m_nCheck after it.
 */
#include "ui/dialogs/DlgWarning.h"

IMPLEMENT_DYNCREATE(CDlgWarning, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgWarning, CDialogExt)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgWarning::CDlgWarning(CWnd* pParentWnd) : CDialogExt(IDD_DLG_WARNING, pParentWnd) {}

CDlgWarning::~CDlgWarning() = default;

void CDlgWarning::DoDataExchange(CDataExchange* pDX)
{
    CDialogExt::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WARNING_TEXT, m_staticText);
}

BOOL CDlgWarning::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    LoadSkin();

    if (CWnd* pCheck = GetDlgItem(IDC_WARNING_CHECK))
    {
        // Must come before the silenced case below: OnOK reads the box back, and an unset box
        // would turn m_nCheck from 1 into 0.
        pCheck->SendMessage(BM_SETCHECK, m_nCheck, 0);
        pCheck->ShowWindow(m_bShowCheck ? SW_SHOW : SW_HIDE);
        // The template's box is too short for "不再提醒" with its box and focus frame.
        FitCheckBox(pCheck);
    }
    if (::IsWindow(m_staticText.GetSafeHwnd()))
    {
        // The control only marks a place; OnPaint needs its rectangle in client coordinates.
        m_staticText.ShowWindow(SW_HIDE);
        CRect rc;
        m_staticText.GetWindowRect(&rc);
        ScreenToClient(&rc);
        m_rcText = rc;
    }
    // The user chose not to see this warning again.
    if (m_nCheck)
    {
        OnOK();
        return TRUE;
    }
    if (!::IsRectEmpty(&m_rcCenter))
    {
        CRect rcDialog;
        GetWindowRect(&rcDialog);
        // With a target from 100 to 500 and a dialog 300 wide, x is 100 + (400 - 300) / 2 = 150.
        const int x = m_rcCenter.left + (m_rcCenter.right - m_rcCenter.left - rcDialog.Width()) / 2;
        const int y = m_rcCenter.top + (m_rcCenter.bottom - m_rcCenter.top - rcDialog.Height()) / 2;
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return TRUE;
}

void CDlgWarning::OnOK()
{
    if (CWnd* pCheck = GetDlgItem(IDC_WARNING_CHECK))
        m_nCheck = static_cast<int>(pCheck->SendMessage(BM_GETCHECK, 0, 0));
    CDialogExt::OnOK();
}

void CDlgWarning::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    CFont* pOldFont =
        dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    RECT rc = m_rcText;
    dc.DrawText(m_strMessage, &rc,
                DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_EDITCONTROL);
    dc.SelectObject(pOldFont);
}
