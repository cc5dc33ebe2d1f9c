#pragma once
// The stock microblog page, "weibo\index.html" of the program folder, and its first host:
// CBlockStockWeibo ("blockstockweibo"), a web block whose window.external adds five methods for
// the page (besides the web block's own):
//   getUserId()     the current user's name (a guest's contains "X_")
//   getStyleId()    the skin template when it is blue, black, gray, purple or white, else "blue"
//   getStockId()    "sh%06d" of a goods id below 1000001, else "sz%06d" of the id modulo 1000000
//   getStockName()  the goods' short name, empty for a goods the table lacks
//   sendWeibo(text) posts the text to the microblog through the relay; 1 on success, 0 when it
//                   failed or the text is empty. The page's call is answered once the post has
//                   ended (a usage record 3305 with the goods id follows every post).
// A guest's page address ends in "?guestuser=1" (the page then shows no post box). The page is
// loaded again on a goods change, a login and a skin change; while it loads the block shows
// "页面加载中 ......", after a failed load "- 暂无数据 -". Characters and navigation keys that the
// page's text area does not take go to the main window and the stock view.
#include "webblocks/BlockWeb.h"
#include "webblocks/WeiboClient.h"

namespace stockweibo
{
CString GetUserId();
CString GetStyleId(const CString& strTemplate);
CString GetStockId(DWORD dwGoodsID);
CString GetStockName(DWORD dwGoodsID);
// GetAppPath() + "weibo\index.html", with "?guestuser=1" for a guest.
CString MakePageAddress();
// Posts a text synchronously through the client; the client's success (0 for an empty text,
// which posts nothing and records no usage).
long SendWeibo(CWeiboBroadcastClient& client, const VARIANT& text, DWORD dwGoodsID);

enum class KeyRoute
{
    Base,   // the host's base handling
    Page,   // the page's text area takes it
    Posted, // posted on to the main window or the stock view: handled
};
// Where a key message goes: WM_CHAR to the main window, Escape and keys 33 to 40 to the active
// stock view, unless the page's text area has the focus; F1 to F12 to the stock view always.
// Posts the message when that is the answer.
KeyRoute RouteKey(const MSG* pMsg, BOOL bTextAreaFocused);
} // namespace stockweibo

class CBlockStockWeibo : public CBlockWeb
{
    DECLARE_DYNAMIC(CBlockStockWeibo)
public:
    CBlockStockWeibo(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockStockWeibo() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnNavigateError(const CString& strUrl, const CString& strFrame, int nStatus,
                         BOOL* pbCancel) override;
    void OnDocumentComplete(const CString& strUrl) override;

    const CString& GetStatusText() const { return m_strStatus; }
    int GetReloadCount() const { return m_nReloads; }
    CWeiboBroadcastClient& GetClient() { return m_client; }

    // window.external.
    CString getUserId();
    CString getStyleId();
    CString getStockId();
    CString getStockName();
    long sendWeibo(const VARIANT& text);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    void OnBrowserReady() override;
    void Reload();
    void Layout();

    CWeiboBroadcastClient m_client;
    CString m_strStatus;
    int m_nReloads = 0;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
};

CBlockWnd* NewBlockStockWeibo(CPage* pPage, CPageItem* pItem);
