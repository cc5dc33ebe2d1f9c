#include "ui/dialogs/DlgTxt.h"

#include <deque>

namespace
{

// A message that came while the box was open, shown when it closes.
struct QueuedText
{
    CString strTitle;
    CString strText;
};

std::deque<QueuedText>& QueuedTexts()
{
    static std::deque<QueuedText> queue;
    return queue;
}

// Places a button of unchanged size with its bottom edge at nBottom and its left edge at nLeft.
void PlaceButton(CWnd& button, int nLeft, int nBottom)
{
    CRect rc;
    button.GetWindowRect(&rc);
    button.SetWindowPos(nullptr, nLeft, nBottom - rc.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    button.ShowWindow(SW_SHOW);
}

} // namespace

CString GetProductName()
{
    char szName[128] = {};
    if (::LoadString(AfxGetInstanceHandle(), 128, szName, sizeof(szName)) > 0)
        return szName;
    return "UbPelvar";
}

IMPLEMENT_DYNAMIC(CDlgTxt, CDialogExt)

CDlgTxt::CDlgTxt(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CDlgTxt::~CDlgTxt() = default;

BOOL CDlgTxt::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_chkNoRemind.SubclassDlgItem(IDC_NO_REMIND, this);
    m_stText.SubclassDlgItem(IDC_TEXT, this);
    SetWindowText(m_strTitle);
    const CString strShown = "  " + m_strText;
    FitTextHeight(strShown);

    CRect rcClient;
    GetClientRect(&rcClient);
    const int nBottom = rcClient.bottom - 10;
    const int nCenter = rcClient.Width() / 2;
    CRect rcOK;
    m_btnOK.GetWindowRect(&rcOK);
    if (m_nType == TYPE_OK)
    {
        PlaceButton(m_btnOK, nCenter - rcOK.Width() / 2, nBottom);
        m_btnCancel.ShowWindow(SW_HIDE);
    }
    else
    {
        PlaceButton(m_btnOK, nCenter - 20 - rcOK.Width(), nBottom);
        PlaceButton(m_btnCancel, nCenter + 20, nBottom);
    }
    m_chkNoRemind.ShowWindow(m_nType == TYPE_OK_CANCEL_CHECK ? SW_SHOW : SW_HIDE);
    FitCheckBox(&m_chkNoRemind);
    m_stText.SetWindowText(strShown);
    return FALSE;
}

void CDlgTxt::FitTextHeight(const CString& strShown)
{
    if (!m_stText.IsWindow())
        return;
    CRect rcText;
    m_stText.GetWindowRect(&rcText);
    ScreenToClient(&rcText);
    CClientDC dc(&m_stText);
    CFont* pFont = m_stText.GetFont();
    CFont* pOld = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
    CRect rcNeeded(0, 0, rcText.Width(), 0);
    dc.DrawText(strShown, &rcNeeded, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (pOld != nullptr)
        dc.SelectObject(pOld);
    // A message longer than the template's lines makes the box taller, not cut: its last lines
    // would lie under the buttons.
    const int nMore = rcNeeded.Height() - rcText.Height();
    if (nMore <= 0)
        return;
    m_stText.SetWindowPos(nullptr, 0, 0, rcText.Width(), rcText.Height() + nMore,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_chkNoRemind.IsWindow())
    {
        CRect rcCheck;
        m_chkNoRemind.GetWindowRect(&rcCheck);
        ScreenToClient(&rcCheck);
        m_chkNoRemind.SetWindowPos(nullptr, rcCheck.left, rcCheck.top + nMore, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Only the size: the box is placed (centred) after its initialisation as any other.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    SetWindowPos(nullptr, 0, 0, rcWindow.Width(), rcWindow.Height() + nMore,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgTxt::OnOK()
{
    if (m_nType == TYPE_OK_CANCEL_CHECK && m_chkNoRemind.IsWindow() &&
        (m_chkNoRemind.GetStyle() & WS_VISIBLE) != 0 && m_pCheck != nullptr)
        *m_pCheck = m_chkNoRemind.GetCheck() == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
}

void CDlgTxt::OnCancel()
{
    EndDialog(IDCANCEL);
}

int ShowDlgTxt(LPCTSTR lpszTitle, LPCTSTR lpszText, int nType, int* pCheck)
{
    static CDlgTxt box;
    const CString strTitle =
        lpszTitle != nullptr && *lpszTitle != '\0' ? CString(lpszTitle) : GetProductName();
    const CString strText = lpszText != nullptr ? lpszText : "";
    if (box.IsWindow())
    {
        // The caller gets 0 as before, but the message (often an error) is kept for later; a
        // repeat of one already waiting is not queued twice.
        for (const QueuedText& queued : QueuedTexts())
            if (queued.strTitle == strTitle && queued.strText == strText)
                return 0;
        QueuedTexts().push_back({strTitle, strText});
        return 0;
    }
    box.m_strTitle = strTitle;
    box.m_strText = strText;
    box.m_pCheck = pCheck;
    box.m_nType = nType;
    const int nResult = static_cast<int>(box.DoModal());
    // What came in meanwhile, in order. Nobody waits for these answers, and a check pointer
    // given then may be gone, so each is a plain notice with OK only.
    while (!QueuedTexts().empty())
    {
        const QueuedText queued = QueuedTexts().front();
        QueuedTexts().pop_front();
        box.m_strTitle = queued.strTitle;
        box.m_strText = queued.strText;
        box.m_pCheck = nullptr;
        box.m_nType = CDlgTxt::TYPE_OK;
        box.DoModal();
    }
    return nResult;
}
