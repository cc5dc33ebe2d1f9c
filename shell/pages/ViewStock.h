#pragma once
// CViewStock: the page host view, the middle row of the main window. It owns the page factory,
// the page controller and the page context of the whole program.
#include "platform/win/mfc/AfxWin.h"

class CXContext;
class CXPageController;
class CXPageFactory;
class INetwork;

class CViewStock : public CView
{
    DECLARE_DYNCREATE(CViewStock)
public:
    CViewStock();
    ~CViewStock() override;

    void OnDraw(CDC*) override {}
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // After a skin change of the main window.
    void OnChangeSkin();
    // The shared data-server connection after a successful login; the context gets it too.
    void SetNetwork(INetwork* pNetwork);

    CXPageController* GetPageController() const { return m_pPageController; }
    CXPageFactory* GetPageFactory() const { return m_pPageFactory; }
    CXContext* GetContext() const { return m_pContext; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CXPageController* m_pPageController = nullptr;
    CXPageFactory* m_pPageFactory = nullptr;
    CXContext* m_pContext = nullptr;
    INetwork* m_pNetwork = nullptr;
};
