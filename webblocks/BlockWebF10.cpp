/*
 * Loads a page address with the current goods id put into it, anew on each change of goods.
 * SetGoods and OnBrowserReady both lead to Reload, which navigates only when the goods is in the
 * table and the browser exists. The browser's events then clear the loading text or replace it by
 * the no-data text, and Layout and Draw follow it.
 */
#include "webblocks/BlockWebF10.h"
#include "webblocks/WebStatus.h"

#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"

#include <new>

const char* const CBlockWebF10::kLoadingText = "页面加载中 ......";
const char* const CBlockWebF10::kNoDataText = "- 暂无数据 -";

IMPLEMENT_DYNAMIC(CBlockWebF10, CBlockWeb)

CBlockWebF10::CBlockWebF10(CPage* pPage, CPageItem* pItem) : CBlockWeb(pPage, pItem) {}

CBlockWebF10::~CBlockWebF10() = default;

void CBlockWebF10::SetParamers(const PageParamMap& params)
{
    CBlockWeb::SetParamers(params);
    m_strStockKey = _GetParameter("stock_key");
}

// With the key "KEY" and the id 1000001, the template "f10?id=KEY" becomes "f10?id=1000001".
CString CBlockWebF10::MakeAddress(const CString& strTemplate, const CString& strKey,
                                  DWORD dwGoodsID)
{
    CString strUrl = strTemplate;
    if (!strKey.IsEmpty())
    {
        CString strId;
        strId.Format("%d", static_cast<int>(dwGoodsID));
        strUrl.Replace(strKey, strId);
    }
    return strUrl;
}

int CBlockWebF10::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID != m_dwGoodsID)
    {
        m_dwGoodsID = dwGoodsID;
        Reload();
    }
    return TRUE;
}

void CBlockWebF10::OnBrowserReady()
{
    Reload();
}

void CBlockWebF10::Reload()
{
    // With id 0 nothing is loaded, and the status text stays as it was.
    if (m_dwGoodsID == 0)
        return;
    CGoodsTable* pTable = GetGoodsTable();
    if (pTable == nullptr || pTable->GetGoods(m_dwGoodsID, FALSE) == nullptr)
        return; // a goods nobody knows keeps the page it had
    if (GetBrowser() == nullptr)
        return; // the page loads once the block first shows
    // Set before Navigate, so that the events of the new load find the loading text to clear or
    // replace.
    m_strStatus = kLoadingText;
    Layout();
    Navigate(MakeAddress(m_strUrl, m_strStockKey, m_dwGoodsID));
}

void CBlockWebF10::OnNavigateError(const CString& strUrl, const CString&, int, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
    if (strUrl.IsEmpty())
        return;
    m_strStatus = kNoDataText;
    Layout();
}

void CBlockWebF10::OnDocumentComplete(const CString& strUrl)
{
    if (strUrl.IsEmpty())
        return;
    // A no-data text set by a failed load survives a later completion.
    if (m_strStatus == kLoadingText)
        m_strStatus.Empty();
    Layout();
}

void CBlockWebF10::SetRect(const CRect& rc)
{
    CBlockWeb::SetRect(rc);
    // Runs after the base, which has just stretched the browser over the block, so that a status
    // text on show is allowed for again.
    Layout();
}

void CBlockWebF10::Layout()
{
    CDHtmlDialog* pBrowser = GetBrowser();
    if (!::IsWindow(m_hWnd) || pBrowser == nullptr || !::IsWindow(pBrowser->GetSafeHwnd()))
        return;
    CRect rc;
    GetClientRect(&rc);
    webstatus::PlacePage(pBrowser, rc, rc, !m_strStatus.IsEmpty());
    Invalidate();
}

void CBlockWebF10::Draw(CDC* pDC)
{
    CBlockWeb::Draw(pDC);
    CRect rc;
    GetClientRect(&rc);
    webstatus::DrawStatus(pDC, rc, m_strStatus, "largetext");
}

CBlockWnd* NewBlockWebF10(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockWebF10(pPage, pItem);
}
