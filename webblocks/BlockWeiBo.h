#pragma once
// CBlockWeiBo ("blockweibo"): a microblog page whose address its owner sets at run time (the
// news pages give their microblog blocks theirs), in a web control that takes the page's right
// clicks and leaves typing keys to the page. A background picture (PNG 586) is painted behind
// the page, its middle kept centred as the block narrows.
#include "platform/wqframe/Page.h"
#include "webblocks/HtmlCtrl.h"

class CImage;

class CBlockWeiBo : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockWeiBo)
public:
    enum
    {
        IDB_BACKGROUND = 586
    };

    // The page control: both switches on; completed documents need nothing more.
    class CWeiboWebCtrl : public CHtmlCtrl
    {
    public:
        enum
        {
            IDD = 326
        };
        CWeiboWebCtrl();
    };

    CBlockWeiBo(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockWeiBo() override;

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void SetRect(const CRect& rc) override;

    // Shows an address ("about:blank" for an empty one).
    void SetUrl(const CString& strUrl);
    // The page's address when the control exists, else the one stored.
    CString GetUrl() const;
    // Loads the stored address again while the block is on view.
    virtual void Reload();

    CWeiboWebCtrl& GetWebCtrl() { return m_webCtrl; }
    const CImage* GetBackground() const { return m_pBackground; }

    // Where the picture is taken from: 0 while the picture minus 780 covers the width, else
    // 390 - (width - (picture - 780)) / 2, never below 0.
    static int BackgroundOffset(int nClientWidth, int nPictureWidth);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    void PaintBackground(CDC* pDC);
    void LoadBackground();

    CWeiboWebCtrl m_webCtrl;
    CRect m_rcClient;
    CString m_strUrl = "about:blank";
    CImage* m_pBackground = nullptr;

    DECLARE_MESSAGE_MAP()
};

CBlockWnd* NewBlockWeiBo(CPage* pPage, CPageItem* pItem);
