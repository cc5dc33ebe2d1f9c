#pragma once
// CBlockWebF10 ("blockwebf10"): a company-information page for the current stock. Its address
// ("url_address") holds a placeholder ("stock_key") that each goods change replaces by the goods
// id in decimal (market * 1000000 + code: 1000001 for sz000001). While the page loads the block
// shows "页面加载中 ......" over it, and after a failed load "- 暂无数据 -" instead of it.
#include "webblocks/BlockWeb.h"

class CBlockWebF10 : public CBlockWeb
{
    DECLARE_DYNAMIC(CBlockWebF10)
public:
    CBlockWebF10(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockWebF10() override;

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;

    void OnNavigateError(const CString& strUrl, const CString& strFrame, int nStatus,
                         BOOL* pbCancel) override;
    void OnDocumentComplete(const CString& strUrl) override;

    const CString& GetStatusText() const { return m_strStatus; }
    const CString& GetStockKey() const { return m_strStockKey; }
    // The page address for a goods id: every placeholder replaced (none when the key is empty).
    static CString MakeAddress(const CString& strTemplate, const CString& strKey, DWORD dwGoodsID);

    static const char* const kLoadingText;
    static const char* const kNoDataText;

protected:
    void OnBrowserReady() override;
    void Reload();
    void Layout();

    CString m_strStockKey;
    CString m_strStatus;
};

CBlockWnd* NewBlockWebF10(CPage* pPage, CPageItem* pItem);
