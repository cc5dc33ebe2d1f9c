/*
 * Keeps one popup whose client area is filled by a minute chart block. GetInstance makes the
 * object, CreateIndirectDlg its window, and OnInitDialog the block, with m_context as its page
 * context; ShowGoods then points the block at a goods and a day and shows the window. The free
 * functions at the end read the stored pointer without creating the popup, so they do nothing
 * until it exists.
 */
#include "chartdialogs/DlgHisDynamic.h"

#include "chart/blocks/BlockDynamic.h"
#include "chartdialogs/DialogTemplate.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"

IMPLEMENT_DYNAMIC(CDlgHisDynamic, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgHisDynamic, CDialogExt)
ON_WM_PAINT()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

namespace dlghisdynamic
{

// Returned by reference, so that GetInstance and DestroyInstance can set the one pointer.
CDlgHisDynamic*& Instance()
{
    static CDlgHisDynamic* pInstance = nullptr;
    return pInstance;
}

} // namespace dlghisdynamic

CDlgHisDynamic::CDlgHisDynamic()
{
    m_context.m_nDataType = 2;
}

CDlgHisDynamic::~CDlgHisDynamic()
{
    if (m_pBlock)
    {
        if (m_pBlock->GetSafeHwnd())
            m_pBlock->DestroyWindow();
        delete m_pBlock;
        m_pBlock = nullptr;
    }
}

CDlgHisDynamic* CDlgHisDynamic::GetInstance()
{
    CDlgHisDynamic*& pInstance = dlghisdynamic::Instance();
    if (pInstance == nullptr)
        pInstance = new CDlgHisDynamic;
    return pInstance;
}

void CDlgHisDynamic::DestroyInstance()
{
    CDlgHisDynamic*& pInstance = dlghisdynamic::Instance();
    if (pInstance == nullptr)
        return;
    CDlgHisDynamic* pDlg = pInstance;
    // Cleared first: code that runs while the window is being destroyed finds no popup.
    pInstance = nullptr;
    if (pDlg->GetSafeHwnd())
        pDlg->DestroyWindow();
    delete pDlg;
}

BOOL CDlgHisDynamic::CreateIndirectDlg(CDlgHisDynamic* pDlg, CWnd* pParent)
{
    if (pDlg == nullptr)
        return FALSE;
    // Without WS_VISIBLE the window stays hidden until ShowGoods.
    DialogTemplate dlgTemplate("Tahoma", "", WS_CAPTION | WS_SYSMENU | DS_CENTER, kWidth, kHeight);
    const BOOL bResult = pDlg->CreateIndirect(dlgTemplate.GetTemplate(), pParent);
    // The window read the template when it was made.
    dlgTemplate.Release();
    return bResult;
}

BOOL CDlgHisDynamic::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    LoadSkin();
    ModifyStyle(0, WS_CAPTION);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    PageParamMap params;
    params["showzoombtn"] = "false";
    params["background_color"] = "bk_ground_level2_begin";
    params["charttype"] = "3";

    m_pBlock = new CBlockDynamic(nullptr, nullptr);
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!m_pBlock->CreateEx(0, lpszClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                            0, m_hWnd, nullptr))
    {
        // With m_pBlock null again, ShowGoods returns without doing anything.
        delete m_pBlock;
        m_pBlock = nullptr;
        return FALSE;
    }
    m_context.m_nDataType = 5;
    m_pBlock->SetDataType(5, 0);
    m_pBlock->SetContext(&m_context);
    m_pBlock->SetParamers(params);
    m_pBlock->OnSkinChanged();
    CRect rcClient;
    GetClientRect(&rcClient);
    // The block was created with an empty rectangle; this gives it the client area.
    m_pBlock->SetRect(rcClient);
    return FALSE;
}

void CDlgHisDynamic::LoadSkin()
{
    CDialogExt::LoadSkin();
    // The first call comes from OnInitDialog, before the block exists.
    if (m_pBlock)
        m_pBlock->OnSkinChanged();
}

void CDlgHisDynamic::OnPaint()
{
    // The chart paints itself: nothing of the dialog shows.
    ::ValidateRect(m_hWnd, nullptr);
}

void CDlgHisDynamic::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    // The block was made without WS_VISIBLE, so it is shown here. bShow needs no test: a child of
    // a hidden window is not seen.
    if (m_pBlock && m_pBlock->GetSafeHwnd())
        m_pBlock->ShowWindow(SW_SHOW);
}

void CDlgHisDynamic::ShowGoods(int nDate, DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr || m_pBlock == nullptr)
        return;
    m_context.SetCurGoodsID(dwGoodsID);
    const CString strName = pGoods->GetName();
    CString strTitle;
    // The block gets data type 2 for the value date and 5 for another day, before it is told the
    // date and the goods.
    if (nDate == CSystemInfo::GetInstance().m_nValueDate)
    {
        m_pBlock->SetDataType(2, 0);
        strTitle.Format("今日走势-%s", static_cast<const char*>(strName));
    }
    else
    {
        m_pBlock->SetDataType(5, 0);
        // The date is split by division: last four digits of 1103 give month 1103 / 100 = 11 and
        // day 1103 % 100 = 3.
        strTitle.Format("历史走势-%s-%d年%d月%d日", static_cast<const char*>(strName),
                        nDate / 10000, nDate % 10000 / 100, nDate % 100);
    }
    SetWindowText(strTitle);
    m_pBlock->SetHistoryDate(nDate);
    m_pBlock->SetGoods(dwGoodsID);
    ShowWindow(SW_SHOW);
    SendMessage(WM_NCPAINT, 0, 0);
}

void CDlgHisDynamic::AfterLogin(CXContext* pFrom)
{
    // The link is taken even while the popup is hidden, for its next use; a null pFrom keeps the
    // old one.
    if (pFrom)
        m_context.m_pNetwork = pFrom->m_pNetwork;
    if (m_pBlock && GetSafeHwnd() && IsWindowVisible())
        m_pBlock->OnAfterLogin(1);
}

// ---- The chart's entries ---------------------------------------------------------------------

void ShowHistoryChart(int nDate, DWORD dwGoodsID)
{
    CDlgHisDynamic* pDlg = dlghisdynamic::Instance();
    if (pDlg && pDlg->GetSafeHwnd())
        pDlg->ShowGoods(nDate, dwGoodsID);
}

void HideHistoryChart()
{
    CDlgHisDynamic* pDlg = dlghisdynamic::Instance();
    if (pDlg && pDlg->GetSafeHwnd())
        pDlg->ShowWindow(SW_HIDE);
}

bool IsHistoryChartVisible()
{
    CDlgHisDynamic* pDlg = dlghisdynamic::Instance();
    return pDlg && pDlg->GetSafeHwnd() && pDlg->IsWindowVisible();
}

void HistoryChartAfterLogin(CXContext* pFrom)
{
    // No window test here, unlike the functions above: AfterLogin checks for itself, and the link
    // is stored even before the window exists.
    if (CDlgHisDynamic* pDlg = dlghisdynamic::Instance())
        pDlg->AfterLogin(pFrom);
}
