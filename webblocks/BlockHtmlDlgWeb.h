#pragma once
// The stock microblog page's second host: CBlockHtmlDlgWeb ("blockhtmldlgweb"), a plain block
// holding the web dialog CHtmlDlgWeb (template 336, a borderless child), whose own
// window.external has the five methods of the page (webblocks/BlockStockWeibo.h). The dialog is
// hidden from each navigation until its document completes; the goods id navigates only when
// it changes. Keys go as in CBlockStockWeibo, the dialog's base taking what stays in the page.
#include "platform/web/DHtmlDialog.h"
#include "platform/wqframe/Page.h"
#include "webblocks/WeiboClient.h"

class CHtmlDlgWeb : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CHtmlDlgWeb)
public:
    enum
    {
        IDD = 336
    };

    CHtmlDlgWeb();
    ~CHtmlDlgWeb() override;

    // Made as a hidden child of the parent; FALSE when it cannot be.
    virtual BOOL Create(CWnd* pParent);
    using CDHtmlDialog::Create;
    // A different id is stored and the page loaded again; TRUE.
    virtual BOOL SetGoodsId(DWORD dwGoodsID);
    virtual void Reload();
    // Stores the address and, when it is not empty, hides the window and loads it (with
    // "?guestuser=1" for a guest).
    void SetUrl(const CString& strUrl);

    const CString& GetUrl() const { return m_strUrl; }
    DWORD GetGoodsId() const { return m_dwGoodsID; }
    int GetNavigateCount() const { return m_nNavigations; }
    CWeiboBroadcastClient& GetClient() { return m_client; }
    // Whether the point (screen) lies in the window: the page then takes the wheel.
    BOOL HitTestWheel(CPoint pt) const;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;

    // window.external.
    CString getUserId();
    CString getStyleId();
    CString getStockId();
    CString getStockName();
    long sendWeibo(const VARIANT& text);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD m_dwGoodsID = 0;
    CString m_strUrl;
    CWeiboBroadcastClient m_client;
    int m_nNavigations = 0;

    DECLARE_DISPATCH_MAP()
};

class CBlockHtmlDlgWeb : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockHtmlDlgWeb)
public:
    CBlockHtmlDlgWeb(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockHtmlDlgWeb() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    void SetRect(const CRect& rc) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CHtmlDlgWeb& GetDialog() { return m_dlg; }
    const CString& GetPageAddress() const { return m_strUrl; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();

    CHtmlDlgWeb m_dlg;
    CString m_strUrl;

    DECLARE_MESSAGE_MAP()
};

CBlockWnd* NewBlockHtmlDlgWeb(CPage* pPage, CPageItem* pItem);
