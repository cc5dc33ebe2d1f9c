#pragma once
// CBlockNewsContent ("blocknewscontent"): the body block of a news page. It holds one news web
// control over its whole area and shows the item its page sends it by message 1424 (wParam a
// registered show record, see core/news/NewsShowData.h). The block parameter
// "web_template_style" "scan" (any case) gives the scan template, anything else the normal
// one. Escape typed in the article reaches the main window as a key-up of Escape.
#include "news/NewsWebCtrl.h"
#include "platform/wqframe/Page.h"

class CBlockNewsContent : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockNewsContent)
public:
    CBlockNewsContent(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockNewsContent() override;

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void SetRect(const CRect& rc) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int GetTemplateStyle() const { return m_nTemplateStyle; }
    CNewsWebCtrl& GetWebCtrl() { return m_webCtrl; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnShowNews(WPARAM wParam, LPARAM lParam);

    CNewsWebCtrl m_webCtrl;
    CRect m_rcCtrl;
    int m_nTemplateStyle = CNewsWebCtrl::STYLE_NORMAL;

    DECLARE_MESSAGE_MAP()
};

CBlockWnd* NewBlockNewsContent(CPage* pPage, CPageItem* pItem);
