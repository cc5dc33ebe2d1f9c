/*
 * Shows a local web page inside a block and gives its scripts the user, style and stock through an
 * automation interface. The block owns the dialog that hosts the page, creates it along with its
 * own window and passes on size, stock, login and skin changes. Loads go through SetUrl, which
 * hides the dialog until OnDocumentComplete shows it again. Stock and style are not part of the
 * address: the page calls back for them, so a change is made visible by loading the page again.
 */
#include "webblocks/BlockHtmlDlgWeb.h"

#include "core/base/AppPath.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "webblocks/BlockStockWeibo.h"

#include <new>

namespace
{
// Null when there is no main window or it is of another class, so callers test the result before
// using it.
CMainFrame* HtmlDlgWebMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
} // namespace

IMPLEMENT_DYNAMIC(CHtmlDlgWeb, CDHtmlDialog)

BEGIN_DISPATCH_MAP(CHtmlDlgWeb, CAutomationTarget)
DISP_FUNCTION(CHtmlDlgWeb, "getUserId", getUserId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CHtmlDlgWeb, "getStyleId", getStyleId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CHtmlDlgWeb, "getStockId", getStockId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CHtmlDlgWeb, "getStockName", getStockName, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CHtmlDlgWeb, "sendWeibo", sendWeibo, VT_I4, VTS_VARIANT)
END_DISPATCH_MAP()

CHtmlDlgWeb::CHtmlDlgWeb() : CDHtmlDialog(IDD)
{
    EnableAutomation();
}

CHtmlDlgWeb::~CHtmlDlgWeb()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CHtmlDlgWeb::Create(CWnd* pParent)
{
    if (!CDHtmlDialog::Create(IDD, pParent))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CHtmlDlgWeb::OnInitDialog()
{
    // The dialog is itself the object that page scripts call. FALSE takes the interface without
    // adding a reference, so the dialog does not hold itself.
    SetExternalDispatch(GetIDispatch(FALSE));
    CDHtmlDialog::OnInitDialog();
    return TRUE;
}

// The id is stored before the reload because the page reads it back through getStockId and
// getStockName. The same id again causes no reload, and the result is TRUE either way.
BOOL CHtmlDlgWeb::SetGoodsId(DWORD dwGoodsID)
{
    if (dwGoodsID != m_dwGoodsID)
    {
        m_dwGoodsID = dwGoodsID;
        Reload();
    }
    return TRUE;
}

void CHtmlDlgWeb::Reload()
{
    SetUrl(m_strUrl);
}

void CHtmlDlgWeb::SetUrl(const CString& strUrl)
{
    m_strUrl = strUrl;
    // The address is kept even when there is no window yet, so a later Reload can use it.
    if (m_strUrl.IsEmpty() || !::IsWindow(m_hWnd))
        return;
    // Hidden until the document completes.
    ShowWindow(SW_HIDE);
    // The guest mark goes on a copy, so m_strUrl stays plain and each load decides afresh from the
    // current user id. With "X_" anywhere in the id, "index.html" is loaded as
    // "index.html?guestuser=1".
    CString strAddress = m_strUrl;
    if (stockweibo::GetUserId().Find("X_") >= 0 && strAddress.Find("guestuser=") < 0)
        strAddress += "?guestuser=1";
    ++m_nNavigations;
    Navigate(strAddress);
}

void CHtmlDlgWeb::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (!m_strUrl.IsEmpty())
        ShowWindow(SW_SHOW);
}

BOOL CHtmlDlgWeb::HitTestWheel(CPoint pt) const
{
    // The point is in screen coordinates, like the window rectangle. Points on the right and
    // bottom edges count as outside.
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CRect rc;
    GetWindowRect(&rc);
    return rc.PtInRect(pt);
}

LRESULT CHtmlDlgWeb::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        // The base class handles creation first; the styles are then added to the existing window.
        const LRESULT nResult = CDHtmlDialog::WindowProc(message, wParam, lParam);
        ModifyStyle(0, WS_CLIPCHILDREN);
        ModifyStyleEx(0, WS_EX_COMPOSITED);
        return nResult;
    }
    case WM_MOUSEWHEEL:
        // The signed macros keep coordinates right on monitors left of or above the primary one,
        // where they are negative.
        if (HitTestWheel(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))
            return TRUE;
        break;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        // The page paints itself.
        ValidateRect(nullptr);
        return 0;
    default:
        break;
    }
    return CDHtmlDialog::WindowProc(message, wParam, lParam);
}

BOOL CHtmlDlgWeb::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_CHAR || pMsg->message == WM_KEYDOWN)
    {
        // The router is told whether the focus is in a text area; a key it reports as Posted stops
        // here, others take the normal path.
        const BOOL bTextArea = GetActiveElementTag().CompareNoCase("textarea") == 0;
        if (stockweibo::RouteKey(pMsg, bTextArea) == stockweibo::KeyRoute::Posted)
            return TRUE;
    }
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

CString CHtmlDlgWeb::getUserId()
{
    return stockweibo::GetUserId();
}

CString CHtmlDlgWeb::getStyleId()
{
    return stockweibo::GetStyleId(CResourceManager::getInstance()->GetTemplateName());
}

CString CHtmlDlgWeb::getStockId()
{
    return stockweibo::GetStockId(m_dwGoodsID);
}

CString CHtmlDlgWeb::getStockName()
{
    return stockweibo::GetStockName(m_dwGoodsID);
}

long CHtmlDlgWeb::sendWeibo(const VARIANT& text)
{
    return stockweibo::SendWeibo(m_client, text, m_dwGoodsID);
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBlockHtmlDlgWeb, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockHtmlDlgWeb, CBlockWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBlockHtmlDlgWeb::CBlockHtmlDlgWeb(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockHtmlDlgWeb::~CBlockHtmlDlgWeb()
{
    if (::IsWindow(m_dlg.GetSafeHwnd()))
        m_dlg.ShowWindow(SW_HIDE);
}

int CBlockHtmlDlgWeb::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyle(0, WS_CLIPCHILDREN);
    // Without a web view the dialog gets no window; SetUrl then only records the address.
    if (!::IsWindow(m_dlg.GetSafeHwnd()) && CDHtmlDialog::CanStartWebView())
        m_dlg.Create(this);
    if (CMainFrame* pMain = HtmlDlgWebMainFrame())
        pMain->RegisterWheelWindow(this);
    // The page's first load: the skin change loads it again later.
    m_strUrl = GetAppPath() + "weibo\\index.html";
    m_dlg.SetUrl(m_strUrl);
    return 0;
}

void CBlockHtmlDlgWeb::OnDestroy()
{
    if (::IsWindow(m_dlg.GetSafeHwnd()))
        m_dlg.ShowWindow(SW_HIDE);
    CBlockWnd::OnDestroy();
    if (CMainFrame* pMain = HtmlDlgWebMainFrame())
        pMain->UnregisterWheelWindow(this);
}

void CBlockHtmlDlgWeb::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // The address does not change, but loading it again lets the page ask getStyleId for the new
    // style.
    m_strUrl = GetAppPath() + "weibo\\index.html";
    if (::IsWindow(m_dlg.GetSafeHwnd()))
        m_dlg.SetUrl(m_strUrl);
}

int CBlockHtmlDlgWeb::SetGoods(DWORD dwGoodsID)
{
    CBlockWnd::SetGoods(dwGoodsID);
    return m_dlg.SetGoodsId(dwGoodsID);
}

void CBlockHtmlDlgWeb::OnAfterLogin(int nFlag)
{
    // Loading again also re-evaluates the guest mark for the user now logged in.
    if (nFlag)
        m_dlg.Reload();
}

BOOL CBlockHtmlDlgWeb::HandleMouseWheel(UINT, short, CPoint pt)
{
    m_dlg.HitTestWheel(pt);
    return TRUE;
}

BOOL CBlockHtmlDlgWeb::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_ERASEBKGND)
        return TRUE;
    return CBlockWnd::PreTranslateMessage(pMsg);
}

void CBlockHtmlDlgWeb::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_dlg.GetSafeHwnd()))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // Leaves one pixel free left and right and two at the bottom: a 300 by 200 client area gives a
    // page of 298 by 198.
    rcClient.DeflateRect(1, 0, 1, 2);
    m_dlg.MoveWindow(&rcClient, TRUE);
}

CBlockWnd* NewBlockHtmlDlgWeb(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) CBlockHtmlDlgWeb(pPage, pItem);
}
