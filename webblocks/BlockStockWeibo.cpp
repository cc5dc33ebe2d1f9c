/*
 * Shows the microblog page for the block's current goods and answers the calls its script makes.
 * The page address does not depend on the goods: the page learns the goods by calling back through
 * window.external, so a change of goods, login or skin just loads it again through Reload. Reload
 * sets the loading text, the browser's events clear or replace it, and Layout and Draw follow it.
 * The functions in stockweibo keep no state of a block: they take the goods id and the client as
 * arguments.
 */
#include "webblocks/BlockStockWeibo.h"
#include "webblocks/WebStatus.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/ViewStock.h"

#include <new>

namespace
{
constexpr int kStockWeiboPostAction = 3305;
// OnDocumentComplete compares the status with this text to tell a load under way from a failed
// one, so the two texts must differ.
const char* const kStockWeiboLoading = "页面加载中 ......";
const char* const kStockWeiboNoData = "- 暂无数据 -";

CMainFrame* StockWeiboMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CViewStock* StockWeiboActiveView()
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return pFrame ? dynamic_cast<CViewStock*>(pFrame->GetActiveView()) : nullptr;
}
} // namespace

namespace stockweibo
{
CString GetUserId()
{
    return CUser::GetInstance().GetUserName();
}

// The comparison is exact, case included: "black" comes back as it is, while "Black" or an empty
// name gives "blue".
CString GetStyleId(const CString& strTemplate)
{
    for (const char* pszStyle : {"blue", "black", "gray", "purple", "white"})
        if (strTemplate == pszStyle)
            return strTemplate;
    return "blue";
}

// 600000 gives "sh600000"; 1000001 leaves 1 after the modulo and gives "sz000001", the zeros
// coming from the width of six.
CString GetStockId(DWORD dwGoodsID)
{
    CString strId;
    if (dwGoodsID < 1000001)
        strId.Format("sh%06u", static_cast<unsigned>(dwGoodsID));
    else
        strId.Format("sz%06u", static_cast<unsigned>(dwGoodsID % 1000000));
    return strId;
}

CString GetStockName(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pGoods = pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
    return pGoods ? pGoods->GetName() : CString();
}

// Built anew for each load, since a login can change the user name. The marker counts wherever it
// stands in the name: Find answers its position, and -1 when it is absent.
CString MakePageAddress()
{
    CString strUrl = GetAppPath() + "weibo\\index.html";
    if (GetUserId().Find("X_") >= 0)
        strUrl += "?guestuser=1";
    return strUrl;
}

long SendWeibo(CWeiboBroadcastClient& client, const VARIANT& text, DWORD dwGoodsID)
{
    CString strText;
    if (!pelvar::afx::VariantToGbk(text, strText) || strText.IsEmpty())
        return 0;
    // The page waits for its answer: the post runs to its end inside this call.
    client.SetSynchronous(TRUE);
    client.Post(strText);
    CountUserAction(kStockWeiboPostAction, static_cast<int>(dwGoodsID));
    return client.IsSuccess();
}

// Decides by message, then by key, then by focus. The left arrow (37) goes to the stock view, or
// to the page while its text area has the focus; F5 goes to the view in both cases. The WM_KEYDOWN
// of a letter is Base, and it is the WM_CHAR made from it that reaches the main window. Without a
// living window to post to, the answer is Base as well.
KeyRoute RouteKey(const MSG* pMsg, BOOL bTextAreaFocused)
{
    if (pMsg->message == WM_CHAR)
    {
        if (bTextAreaFocused)
            return KeyRoute::Page;
        CWnd* pMain = AfxGetMainWnd();
        if (pMain == nullptr || !::IsWindow(pMain->GetSafeHwnd()))
            return KeyRoute::Base;
        pMain->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        return KeyRoute::Posted;
    }
    if (pMsg->message != WM_KEYDOWN)
        return KeyRoute::Base;
    const WPARAM nKey = pMsg->wParam;
    const bool bNavigation = nKey == VK_ESCAPE || (nKey >= 33 && nKey <= 40);
    const bool bFunction = nKey >= VK_F1 && nKey <= VK_F12;
    if (!bNavigation && !bFunction)
        return KeyRoute::Base;
    if (bNavigation && bTextAreaFocused)
        return KeyRoute::Page;
    CViewStock* pView = StockWeiboActiveView();
    if (pView == nullptr || !::IsWindow(pView->GetSafeHwnd()))
        return KeyRoute::Base;
    pView->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    return KeyRoute::Posted;
}
} // namespace stockweibo

IMPLEMENT_DYNAMIC(CBlockStockWeibo, CBlockWeb)

BEGIN_MESSAGE_MAP(CBlockStockWeibo, CBlockWeb)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CBlockStockWeibo, CBlockWeb)
DISP_FUNCTION(CBlockStockWeibo, "getUserId", getUserId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CBlockStockWeibo, "getStyleId", getStyleId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CBlockStockWeibo, "getStockId", getStockId, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CBlockStockWeibo, "getStockName", getStockName, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CBlockStockWeibo, "sendWeibo", sendWeibo, VT_I4, VTS_VARIANT)
END_DISPATCH_MAP()

CBlockStockWeibo::CBlockStockWeibo(CPage* pPage, CPageItem* pItem) : CBlockWeb(pPage, pItem) {}

CBlockStockWeibo::~CBlockStockWeibo() = default;

int CBlockStockWeibo::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWeb::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The page scrolls itself under the mouse.
    if (CMainFrame* pMain = StockWeiboMainFrame())
        pMain->RegisterWheelWindow(this);
    Reload();
    return 0;
}

void CBlockStockWeibo::OnDestroy()
{
    CBlockWeb::OnDestroy();
    // The main window was given this block's pointer in OnCreate, so it is withdrawn here while
    // the block still exists.
    if (CMainFrame* pMain = StockWeiboMainFrame())
        pMain->UnregisterWheelWindow(this);
}

// Replaces the base's plain Navigate, so that the first load also sets the status text and the
// layout.
void CBlockStockWeibo::OnBrowserReady()
{
    Reload();
}

int CBlockStockWeibo::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID != m_dwGoodsID)
    {
        // Stored before the reload, because the loaded page reads the id through getStockId and
        // getStockName.
        m_dwGoodsID = dwGoodsID;
        Reload();
    }
    return TRUE;
}

void CBlockStockWeibo::OnAfterLogin(int nFlag)
{
    CBlockWeb::OnAfterLogin(nFlag);
    if (nFlag)
        Reload();
}

void CBlockStockWeibo::OnSkinChanged()
{
    CBlockWeb::OnSkinChanged();
    if (::IsWindow(m_hWnd))
        Reload();
}

void CBlockStockWeibo::Reload()
{
    m_strUrl = stockweibo::MakePageAddress();
    if (GetBrowser() == nullptr)
        return; // the page loads once the block first shows
    ++m_nReloads;
    // Status and layout come before Navigate, so that an event of the new load finds the loading
    // text in place and is not overwritten by it.
    m_strStatus = kStockWeiboLoading;
    Layout();
    Navigate(m_strUrl);
}

void CBlockStockWeibo::OnNavigateError(const CString& strUrl, const CString&, int, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
    if (strUrl.IsEmpty())
        return;
    m_strStatus = kStockWeiboNoData;
    Layout();
}

void CBlockStockWeibo::OnDocumentComplete(const CString& strUrl)
{
    if (strUrl.IsEmpty())
        return;
    // Only the loading text is cleared: after a failed load the no-data text stays, even when a
    // document completes afterwards.
    if (m_strStatus == kStockWeiboLoading)
        m_strStatus.Empty();
    Layout();
}

void CBlockStockWeibo::SetRect(const CRect& rc)
{
    CBlockWeb::SetRect(rc);
    // The base has just stretched the browser over the whole client area; Layout puts the margins
    // back.
    Layout();
}

void CBlockStockWeibo::Layout()
{
    CDHtmlDialog* pBrowser = GetBrowser();
    if (!::IsWindow(m_hWnd) || pBrowser == nullptr || !::IsWindow(pBrowser->GetSafeHwnd()))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rc = rcClient;
    // One pixel stays free at the left and right and two at the bottom: a client area of 400 by
    // 300 gives the page 398 by 298.
    rc.DeflateRect(1, 0, 1, 2);
    webstatus::PlacePage(pBrowser, rc, rcClient, !m_strStatus.IsEmpty());
    Invalidate();
}

void CBlockStockWeibo::Draw(CDC* pDC)
{
    CBlockWeb::Draw(pDC);
    CRect rc;
    GetClientRect(&rc);
    webstatus::DrawStatus(pDC, rc, m_strStatus, "normaltext");
}

BOOL CBlockStockWeibo::HandleMouseWheel(UINT, short, CPoint pt)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    return rcWindow.PtInRect(pt);
}

BOOL CBlockStockWeibo::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_CHAR || pMsg->message == WM_KEYDOWN)
    {
        CDHtmlDialog* pBrowser = GetBrowser();
        // The focused element is asked for only on these two messages; without a browser the text
        // area counts as not focused.
        const BOOL bTextArea =
            pBrowser && pBrowser->GetActiveElementTag().CompareNoCase("textarea") == 0;
        switch (stockweibo::RouteKey(pMsg, bTextArea))
        {
        case stockweibo::KeyRoute::Posted:
            return TRUE;
        case stockweibo::KeyRoute::Page:
            // FALSE passes over the base handling, so the key goes on to the page.
            return FALSE;
        case stockweibo::KeyRoute::Base:
            break;
        }
    }
    return CBlockWeb::PreTranslateMessage(pMsg);
}

CString CBlockStockWeibo::getUserId()
{
    return stockweibo::GetUserId();
}

CString CBlockStockWeibo::getStyleId()
{
    return stockweibo::GetStyleId(CResourceManager::getInstance()->GetTemplateName());
}

CString CBlockStockWeibo::getStockId()
{
    return stockweibo::GetStockId(m_dwGoodsID);
}

CString CBlockStockWeibo::getStockName()
{
    return stockweibo::GetStockName(m_dwGoodsID);
}

long CBlockStockWeibo::sendWeibo(const VARIANT& text)
{
    return stockweibo::SendWeibo(m_client, text, m_dwGoodsID);
}

CBlockWnd* NewBlockStockWeibo(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockStockWeibo(pPage, pItem);
}
