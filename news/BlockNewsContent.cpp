/*
 * Hosts a news web control as a child window filling one page block. Page parameters choose the
 * control's style, which creation then uses, so they must be set before the window is created.
 * Later resizes and skin changes pass to the control once its window exists. News arrives as a
 * posted or sent message whose pointer is claimed from a shared queue, shown as a one-title list
 * and freed here.
 */
#include "news/BlockNewsContent.h"

#include "core/base/ShellServices.h"
#include "core/news/NewsShowData.h"
#include "shell/frame/MainFrame.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockNewsContent, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockNewsContent, CBlockWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_NEWS_SHOW_IN_BLOCK, OnShowNews)
END_MESSAGE_MAP()

CBlockNewsContent::CBlockNewsContent(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockNewsContent::~CBlockNewsContent() = default;

void CBlockNewsContent::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    // The comparison ignores case, so "Scan" selects the scan style; any other value gives the
    // normal one.
    m_nTemplateStyle = _GetParameter("web_template_style").CompareNoCase("scan") == 0
                           ? CNewsWebCtrl::STYLE_SCAN
                           : CNewsWebCtrl::STYLE_NORMAL;
}

int CBlockNewsContent::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Returning -1 from here makes Windows abandon the window's creation.
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_webCtrl.SetStyle(m_nTemplateStyle);
    if (!m_webCtrl.CreateCtrl(this))
        return -1;
    // The normal page shows itself once its template is on view.
    m_webCtrl.ShowWindow(m_nTemplateStyle == CNewsWebCtrl::STYLE_SCAN ? SW_SHOW : SW_HIDE);
    return 0;
}

void CBlockNewsContent::OnDestroy()
{
    if (::IsWindow(m_webCtrl.GetSafeHwnd()))
        m_webCtrl.DestroyWindow();
    CBlockWnd::OnDestroy();
}

BOOL CBlockNewsContent::OnEraseBkgnd(CDC*)
{
    // TRUE tells Windows the background is dealt with, which avoids flicker beneath the control.
    return TRUE;
}

void CBlockNewsContent::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    // A rectangle may come before the control exists; the base class has already taken it by then.
    if (!::IsWindow(m_webCtrl.GetSafeHwnd()))
        return;
    GetClientRect(&m_rcCtrl);
    m_webCtrl.MoveWindow(&m_rcCtrl, TRUE);
}

void CBlockNewsContent::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    if (::IsWindow(m_webCtrl.GetSafeHwnd()))
        m_webCtrl.ReloadTemplate();
}

BOOL CBlockNewsContent::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        // The web control posts each Escape typed in it on to this block as well: the copy
        // goes on, the original stops here, or the main window would take one key twice.
        if (pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd))
            return TRUE;
        // Escape goes on as a key-up, and only if the handle maps to a CMainFrame; otherwise the
        // base class gets the key.
        const HWND hMain = GetMainFrameHwnd();
        if (dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(hMain)) != nullptr)
        {
            ::PostMessage(hMain, WM_KEYUP, VK_ESCAPE, 0);
            return TRUE;
        }
    }
    return CBlockWnd::PreTranslateMessage(pMsg);
}

LRESULT CBlockNewsContent::OnShowNews(WPARAM wParam, LPARAM)
{
    // wParam is only a key until the queue hands the entry over; from then on this method must
    // delete it, even with no control to show it.
    _news_content_show_data* pData =
        GetNewsShowDataQueue().Take(reinterpret_cast<_news_content_show_data*>(wParam));
    if (pData == nullptr)
        return -1;
    if (::IsWindow(m_webCtrl.GetSafeHwnd()))
    {
        CSortArray<news::CNewsTitle> arOne(1);
        arOne.Add(pData->item);
        m_webCtrl.SetTitles(arOne, pData->hNotifyWnd, 0);
    }
    delete pData;
    return 0;
}

CBlockWnd* NewBlockNewsContent(CPage* pPage, CPageItem* pItem)
{
    // When memory runs out this returns null instead of throwing.
    return new (std::nothrow) CBlockNewsContent(pPage, pItem);
}
