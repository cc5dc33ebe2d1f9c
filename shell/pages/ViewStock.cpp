#include "shell/pages/ViewStock.h"

#include "core/base/Debugger.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageController.h"
#include "shell/pages/XPageFactory.h"

namespace
{

// WqFrame's warnings (a missing layout file, a page without creator) go to the program's log.
void LogPageWarning(const char* pszLine)
{
    // The line's own end is the log's; what is left is outside text, escaped by the logger.
    CString strLine(pszLine);
    strLine.TrimRight("\r\n");
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "%s\r\n", strLine);
}

} // namespace

IMPLEMENT_DYNCREATE(CViewStock, CView)

BEGIN_MESSAGE_MAP(CViewStock, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_MOUSEWHEEL()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewStock::CViewStock()
{
    wqframe::SetLogSink(&LogPageWarning);
    // The creator tables are filled here, before the first page is asked for.
    m_pPageFactory = new CXPageFactory(this);
    m_pContext = new CXContext;
    m_pPageController = new CXPageController(m_pPageFactory, m_pContext);
}

CViewStock::~CViewStock()
{
    // A view destroyed without its window still frees what it owns.
    delete m_pPageController;
    delete m_pContext;
    delete m_pPageFactory;
}

BOOL CViewStock::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CView::PreCreateWindow(cs))
        return FALSE;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                       ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return TRUE;
}

int CViewStock::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (const auto& create = GetShellSeams().chartDialogs.createHistoryChart)
        create(this);
    if (m_pPageController)
    {
        m_pPageController->GotoPage("page_zxg", PageParamMap());
        if (CPage* pPage = m_pPageController->GetCurrentPage())
            pPage->OnChangeSkin();
    }
    return 0;
}

void CViewStock::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    CViewBackgroundPainter::getInstance()->Resize(cx, cy, this);
    if (m_pPageController)
        m_pPageController->CalcRelayout(0, 0, cx, cy);
}

BOOL CViewStock::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

BOOL CViewStock::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    return CView::OnMouseWheel(nFlags, zDelta, pt);
}

void CViewStock::OnPaint()
{
    // The pages cover the view; what shows between them is the background painter's.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CViewBackgroundPainter::getInstance()->Fill(&dc, rc);
}

void CViewStock::OnChangeSkin()
{
    CViewBackgroundPainter::getInstance()->OnSkinChanged();
    if (m_pPageController)
        m_pPageController->ChangeSkin(CResourceManager::getInstance()->GetTemplateName());
    Invalidate(FALSE);
}

void CViewStock::SetNetwork(INetwork* pNetwork)
{
    m_pNetwork = pNetwork;
    if (m_pContext)
        m_pContext->m_pNetwork = pNetwork;
}

void CViewStock::OnDestroy()
{
    delete m_pPageController;
    m_pPageController = nullptr;
    delete m_pContext;
    m_pContext = nullptr;
    delete m_pPageFactory;
    m_pPageFactory = nullptr;
    if (const auto& destroy = GetShellSeams().chartDialogs.destroyHistoryChart)
        destroy();
    CView::OnDestroy();
}
