/*
 * Shows a ticked box for each kind of guest data on offer and turns the ticks back into flags. One
 * table of kind bits and control ids drives the layout in OnInitDialog, the label colours in
 * WindowProc and the reading of the boxes in OnOK. m_nFlags serves both ways: it holds the offered
 * kinds while the dialog is open and the chosen ones once it closes, so callers read GetFlags
 * after DoModal.
 */
#include "watchlist/DlgCustomMerge.h"

#include "core/cloud/DataInterface.h"
#include "platform/wqframe/ResourceManager.h"

#include <vector>

namespace
{
struct MergeBox
{
    int nKind;
    int nId;
};

// Row order decides which box place an offered kind gets. Each nKind must be a single bit, since
// it is tested with & and joined with |.
const MergeBox kMergeBoxes[] = {
    {USERDATA_ZIXUANGU, CDlgCustomMerge::IDC_MERGE_ZXG},
    {USERDATA_XUANGU, CDlgCustomMerge::IDC_MERGE_XUANGU},
    {USERDATA_DRAWTOOL, CDlgCustomMerge::IDC_MERGE_DRAWTOOL},
    {USERDATA_CUSTOMNEWS, CDlgCustomMerge::IDC_MERGE_CUSTOMNEWS},
    {USERDATA_TRADEPLAN, CDlgCustomMerge::IDC_MERGE_TRADEPLAN},
};
} // namespace

CDlgCustomMerge::CDlgCustomMerge(int nFlags, CWnd* pParent)
    : CDialogExt(IDD, pParent), m_nFlags(nFlags)
{
}

int CDlgCustomMerge::GetCheckBoxId(int nKind)
{
    // The whole value is compared, so joined flags such as 3 find no row.
    for (const MergeBox& box : kMergeBoxes)
        if (box.nKind == nKind)
            return box.nId;
    return 0;
}

BOOL CDlgCustomMerge::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    static const int s_statics[] = {IDC_MERGE_CHOOSE, IDC_MERGE_TITLE, IDC_MERGE_DESCRIPTION};
    for (int i = 0; i < 3; ++i)
        m_statics[i].SubclassDlgItem(s_statics[i], this);
    LoadSkin();
    // The offered kinds take the template's box places in order, so no gap shows where a kind
    // without guest data would stand.
    std::vector<CRect> places;
    for (const MergeBox& box : kMergeBoxes)
        if (CWnd* pBox = GetDlgItem(box.nId))
        {
            CRect rc;
            pBox->GetWindowRect(&rc);
            // GetWindowRect gives screen coordinates, but MoveWindow below takes client ones.
            ScreenToClient(&rc);
            places.push_back(rc);
        }
    size_t nPlace = 0;
    // With flags 0x24 the watchlist keeps the first place and custom news moves up into the
    // second, the screening box's; the other three are unticked and hidden.
    for (const MergeBox& box : kMergeBoxes)
        if (CWnd* pBox = GetDlgItem(box.nId))
        {
            const bool bOffered = (m_nFlags & box.nKind) != 0;
            pBox->SendMessage(BM_SETCHECK, bOffered ? BST_CHECKED : BST_UNCHECKED, 0);
            pBox->ShowWindow(bOffered ? SW_SHOW : SW_HIDE);
            if (bOffered && nPlace < places.size())
            {
                const CRect& rc = places[nPlace++];
                pBox->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), FALSE);
                FitCheckBox(pBox);
            }
        }
    m_pImage = CResourceManager::getInstance()->GetAppImage("merge_icon");
    CenterWindow();
    return TRUE;
}

CPoint CDlgCustomMerge::GetImageOrigin(const CRect& rcClient, int nImageWidth, int nImageHeight)
{
    const int nLeftOver = rcClient.Height() - nImageHeight;
    // A 100 x 100 image in a 400 x 300 client area goes to x 150, y 50. An image wider than the
    // area gets a negative offset and is cut equally on both sides.
    return CPoint(rcClient.left + (rcClient.Width() - nImageWidth) / 2,
                  rcClient.top + (nLeftOver > 0 ? nLeftOver / 4 : 0));
}

void CDlgCustomMerge::DrawBackground(CDC* pDC)
{
    if (m_pImage == nullptr || m_pImage->IsNull())
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    const CPoint pt = GetImageOrigin(rcClient, m_pImage->GetWidth(), m_pImage->GetHeight());
    m_pImage->Draw(pDC->GetSafeHdc(), pt.x, pt.y);
}

LRESULT CDlgCustomMerge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class goes first, so that the colour set below is the one left in the device
    // context; its result, the background brush, is passed on.
    const LRESULT lResult = CDialogExt::WindowProc(message, wParam, lParam);
    if ((message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) &&
        ::IsWindow(m_statics[0].GetSafeHwnd()))
    {
        const int nId = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        for (const MergeBox& box : kMergeBoxes)
            if (box.nId == nId)
                ::SetTextColor(reinterpret_cast<HDC>(wParam), m_statics[0].GetTextColor());
    }
    return lResult;
}

void CDlgCustomMerge::OnOK()
{
    // Only offered boxes count, so the result is a subset of m_nFlags. Offered 0x24 with news
    // unticked gives 4; with nothing ticked it gives 0, though DoModal still returns IDOK.
    int nChosen = 0;
    for (const MergeBox& box : kMergeBoxes)
        if ((m_nFlags & box.nKind) != 0)
            if (CWnd* pBox = GetDlgItem(box.nId))
                if (pBox->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
                    nChosen |= box.nKind;
    m_nFlags = nChosen;
    CDialogExt::OnOK();
}

void CDlgCustomMerge::OnCancel()
{
    m_nFlags = 0;
    CDialogExt::OnCancel();
}
