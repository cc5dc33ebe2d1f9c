/*
 * Lays out the usage text, the parameter page and the line page as child dialogs at fixed
 * rectangles, around a background it paints itself. Pane and mode must be set before DoModal,
 * because OnInitDialog decides from them which pages to create. Folding changes just the dialog's
 * height and which of two buttons shows; the pages live on. Those buttons have no window of their
 * own, so OnPaint draws them and WindowProc passes them the mouse.
 */
#include "chartdialogs/DlgSetIndUI.h"

#include "chart/blocks/BlockChart.h"
#include "chart/pane/ChartPane.h"
#include "chartdialogs/DlgIndExtention.h"
#include "core/base/ShellServices.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgSetIndUI, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgSetIndUI, CDialogExt)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace dlgsetindui
{

const char kExpandImage[] = "chart_indset_expand";
const char kFoldImage[] = "chart_indset_shrink";

// The size of one of the four state slices stacked in a button's image.
CSize ButtonSliceSize(const char* pszImage)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszImage);
    // A missing image still gives the button an area that can be clicked.
    if (pImage == nullptr || pImage->IsNull())
        return CSize(16, 16);
    return CSize(pImage->GetWidth(), pImage->GetHeight() / 4);
}

} // namespace dlgsetindui

CDlgSetIndUI::CDlgSetIndUI(CWnd* pParent)
    : CDialogExt(IDD, pParent), m_pExpand(std::make_unique<CButtonUI>(this)),
      m_pFold(std::make_unique<CButtonUI>(this))
{
}

CDlgSetIndUI::~CDlgSetIndUI() = default;

BOOL CDlgSetIndUI::OnInitDialog()
{
    using namespace dlgsetindui;
    CDialogExt::OnInitDialog();
    m_clrBackFrom = SkinDialogColor("window_bk_from");
    m_clrBorder = SkinDialogColor("user_border");
    m_pSepImage = CResourceManager::getInstance()->GetAppImage("chart_set_ind_sep");
    const bool bDescriptionOnly = m_nMode == kDescriptionOnly;
    // In the full mode the text ends at 145 and the pages start at 190; the fold button sits
    // between them, at y = 155. Without pages the text takes 25 pixels more.
    m_rcText.SetRect(10, 10, 490, bDescriptionOnly ? 170 : 145);
    m_rcParam.SetRect(10, 190, 247, 330);
    m_rcColor.SetRect(253, 190, 490, 330);

    CWnd* pOK = GetDlgItem(IDOK);
    CQNIndBase* pInd = m_pPane ? m_pPane->m_pInd : nullptr;
    // No pages are created on this path, which is why OnOK tests the parameter page's window
    // before asking it anything.
    if (pInd == nullptr)
    {
        CenterWindow();
        return TRUE;
    }
    ResizeTo(bDescriptionOnly ? kFoldedHeight : kHeight);
    CString strTitle;
    strTitle.Format(bDescriptionOnly ? "%s说明" : "%s 指标用法及设置",
                    static_cast<const char*>(pInd->m_strName));
    SetWindowText(strTitle);

    // The viewer reads these members in its own OnInitDialog, which runs inside Create, so they
    // are filled in first.
    m_dlgUsage.m_strText = pInd->m_strUsage;
    m_dlgUsage.m_strTitle = strTitle;
    m_dlgUsage.m_bReadOnly = TRUE;
    m_dlgUsage.m_pPane = m_pPane;
    if (m_dlgUsage.Create(CDlgMultiEdit::IDD, this))
    {
        CRect rcView = m_rcText;
        // One pixel on each side stays free for the outline that DrawBackground draws.
        rcView.DeflateRect(1, 1);
        m_dlgUsage.MoveWindow(&rcView);
        m_dlgUsage.ShowWindow(SW_SHOW);
    }

    // Both buttons get the same corner below the text, as only one of them is shown at a time.
    for (auto [pButton, pszImage] :
         {std::pair{m_pExpand.get(), kExpandImage}, std::pair{m_pFold.get(), kFoldImage}})
    {
        pButton->SetAttribute("background_image", pszImage);
        pButton->OnSkinChanged();
        const CSize size = ButtonSliceSize(pszImage);
        const int x = m_rcText.left;
        const int y = m_rcText.bottom + 10;
        pButton->SetPos(RECT{x, y, x + size.cx, y + size.cy});
    }
    m_pExpand->SetClickHandler([this](CButtonUI*) { Expand(); });
    m_pFold->SetClickHandler([this](CButtonUI*) { Fold(); });

    if (!bDescriptionOnly)
    {
        // The page builds its rows during Create and needs the pane by then; the same holds for
        // the line page below.
        m_dlgParam.SetPane(m_pPane);
        if (m_dlgParam.Create(CDlgSetParam::IDD, this))
        {
            m_dlgParam.MoveWindow(CRect(m_rcParam.left + 2, m_rcParam.top + 1, m_rcParam.right - 2,
                                        m_rcParam.bottom));
            m_dlgParam.ShowWindow(SW_SHOW);
        }
        m_dlgColor.SetPane(m_pPane);
        if (m_dlgColor.Create(CDlgSetExpColor::IDD, this))
        {
            m_dlgColor.MoveWindow(CRect(m_rcColor.left + 2, m_rcColor.top + 1, m_rcColor.right - 4,
                                        m_rcColor.bottom));
            m_dlgColor.ShowWindow(SW_SHOW);
        }
        if (pOK)
        {
            CRect rcOK;
            pOK->GetWindowRect(&rcOK);
            // Aligns the button's right edge to x = 480 and puts it 10 pixels below the pages, at
            // y = 340. A button 75 wide starts at x = 405.
            pOK->MoveWindow(480 - rcOK.Width(), m_rcColor.bottom + 10, rcOK.Width(), rcOK.Height());
        }
    }
    else
        m_pFold->SetVisible(false);
    CenterWindow();
    // The dialog opens unfolded, so there is nothing to expand yet. In the explanation-only mode
    // both buttons end up hidden.
    m_pExpand->SetVisible(false);
    // FALSE leaves the focus where it is; the usage viewer has put it into its text.
    return FALSE;
}

void CDlgSetIndUI::ResizeTo(int nHeight)
{
    SetWindowPos(nullptr, 0, 0, kWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The pages are not destroyed, so a parameter changed before folding is still applied by OnOK.
void CDlgSetIndUI::Fold()
{
    ResizeTo(kFoldedHeight);
    m_pFold->SetVisible(false);
    m_pExpand->SetVisible(true);
    Invalidate(FALSE);
}

void CDlgSetIndUI::Expand()
{
    ResizeTo(kHeight);
    m_pExpand->SetNormal();
    m_pExpand->SetVisible(false);
    m_pFold->SetVisible(true);
    Invalidate(FALSE);
}

void CDlgSetIndUI::DrawBackground(CDC* pDC)
{
    // The rectangle is empty until OnInitDialog has set it, so an earlier call draws nothing.
    if (m_rcText.IsRectEmpty())
        return;
    DrawRectOutline(m_rcText.left, pDC, m_rcText.top, m_rcText.right - 1, m_rcText.bottom - 1,
                    m_clrBorder);
    // The same cases in which OnInitDialog creates no pages, so no empty frames are drawn for
    // them.
    if (m_nMode == kDescriptionOnly || m_pPane == nullptr || m_pPane->m_pInd == nullptr)
        return;
    const COLORREF clrPage = SkinDialogColor("edit_background");
    for (const CRect& rc : {m_rcParam, m_rcColor})
    {
        pDC->FillSolidRect(&rc, clrPage);
        DrawRectOutline(rc.left, pDC, rc.top, rc.right - 1, rc.bottom, m_clrBorder);
    }
    // The separator is stretched over the gap between the pages: with edges at 247 and 253 it
    // starts at 248 and is 4 wide.
    if (m_pSepImage && !m_pSepImage->IsNull())
        m_pSepImage->Draw(pDC->GetSafeHdc(), m_rcParam.right + 1, m_rcParam.top,
                          m_rcColor.left - m_rcParam.right - 2, m_rcParam.Height() + 1);
}

void CDlgSetIndUI::OnPaint()
{
    // The paint DC comes before the early return because creating it validates the window; without
    // that, Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!EnsureTopLevelBackground())
        return;
    m_imgBack.BitBlt(dc.GetSafeHdc(), 0, 0);
    // The buttons are painted over the finished background on each paint, so a change of their
    // look does not need a new background image.
    for (CButtonUI* pButton : {m_pExpand.get(), m_pFold.get()})
        if (pButton->IsVisible())
            pButton->Paint(&dc);
}

// Hands mouse messages to the shown buttons and then lets the base class have every message as
// well.
LRESULT CDlgSetIndUI::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Windows reports the mouse leaving once per request. The flag avoids asking on each move,
        // and WM_MOUSELEAVE clears it so that the next move asks again.
        if (message == WM_MOUSEMOVE && !m_bTracking)
        {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        const UINT nFlags = static_cast<UINT>(wParam);
        // A click may fold or expand, which shows the other button: each button gets the
        // message only while it is shown.
        for (CButtonUI* pButton : {m_pExpand.get(), m_pFold.get()})
        {
            if (!pButton->IsVisible())
                continue;
            if (message == WM_LBUTTONDOWN)
                pButton->OnLButtonDown(nFlags, pt);
            else if (message == WM_LBUTTONUP)
            {
                pButton->OnLButtonUp(nFlags, pt);
                // One release goes to one button. Expanding shows the fold button at the same
                // spot, and without the break the loop would give it the same release and might
                // fold the dialog again.
                break;
            }
            else
                pButton->OnMouseMove(nFlags, pt);
        }
        break;
    }
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_pExpand->OnMouseLeave();
        m_pFold->OnMouseLeave();
        break;
    default:
        break;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

// The pane already has the changed values. OK additionally stores them for all goods, but only if
// a row was changed.
void CDlgSetIndUI::OnOK()
{
    if (m_dlgParam.IsWindow() && m_dlgParam.IsChanged())
        m_dlgParam.ApplyToAllGoods();
    CDialogExt::OnOK();
}

// ---- The chart's entry --------------------------------------------------------------------

void ShowIndicatorSettings(CBlockChart* pChart, CChartPane* pPane, bool bDescriptionOnly)
{
    // The dialog lives on the stack for the length of the modal loop, and the pane must outlive
    // that loop because the pages act on it directly.
    CDlgSetIndUI dlg(pChart);
    dlg.SetPane(pPane);
    if (bDescriptionOnly)
        dlg.SetMode(CDlgSetIndUI::kDescriptionOnly);
    dlg.DoModal();
}
