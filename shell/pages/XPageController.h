#pragma once
// CXPageController: the program's page controller. It adds what happens to a pick of the
// keyboard wizard (a command code, a goods, an indicator) and to a page being shown (the
// trigger tips).
#include "platform/wqframe/PageController.h"

class CXContext;

class CXPageController : public CPageController
{
public:
    CXPageController(CPageFactory* pFactory, CXContext* pContext);
    ~CXPageController() override = default;

    void OnPageShow(const CString& strName) override;
    void OnPageShowEx(const CString& strName, int nIndex) override;
    void OnInputHotKey(const CString& strCode) override;
    void OnInputGoods(DWORD dwGoodsID) override;
    void OnInputIndicator(const CString& strCode) override;

    CXContext* GetXContext() const { return m_pXContext; }

private:
    // Sends 2050 with the page name to the main window, so the page is current on return.
    void SendGotoPage(const char* pszPage, PageParamMap* pParams);

    CXContext* m_pXContext;
};

// Posts 2050 "page_chart" with "goodsid" to the main window.
void OpenChartOfGoods(DWORD dwGoodsID);
