/*
 * Shows an XML layout of controls inside a block window. SetParamers loads the layout, Draw paints
 * a background and then the controls, and WindowProc offers each message to RouteLayoutMessage
 * before the block's own procedure. Both block classes share the loading and routing through
 * static methods of CBlockTab; they differ in their background and in the controls they steer. The
 * controls live in m_window and are looked up by name, so a layout may lack one.
 */
#include "shell/frame/BlockTab.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/TabUI.h"

IMPLEMENT_DYNAMIC(CBlockTab, CBlockWnd)
IMPLEMENT_DYNAMIC(CBlockWidgets, CBlockWnd)

namespace blocktab
{
// The controls' notifications (3049 plus their message number) and everything else above the
// system's own messages go to the page.
constexpr UINT kFirstPageMessage = 1024;

void PaintControls(CBlockWnd* pBlock, CWindowUI& window, CDC* pDC)
{
    if (!::IsWindow(pBlock->GetSafeHwnd()))
        return;
    // The controls' text must not fill its own background. The old mode is put back because the
    // device context belongs to the caller.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    window.Paint(pDC);
    pDC->SetBkMode(nOldMode);
}
} // namespace blocktab

void CBlockTab::LoadLayout(CBlockWnd* pBlock, CWindowUI& window)
{
    const CString strFile = pBlock->_GetParameter("window");
    window.SetHost(pBlock);
    if (strFile.IsEmpty() || !window.LoadFromFile(GetConfigPath() + strFile))
    {
        // The controls of an earlier layout went with the attempt: the block shows none.
        window.RemoveAll();
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "%s: layout \"%s\" not loaded, the block stays empty\r\n",
                                     pBlock->GetName().GetString(), strFile.GetString());
    }
    // Without a window yet there is no client area to lay the controls out in; the layout is then
    // only loaded.
    if (::IsWindow(pBlock->GetSafeHwnd()))
    {
        CRect rc;
        pBlock->GetClientRect(&rc);
        window.SetPos(rc);
        pBlock->Invalidate(FALSE);
    }
}

BOOL CBlockTab::RouteLayoutMessage(CBlockWnd* pBlock, CWindowUI& window, UINT message,
                                   WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    lResult = 0;
    // lResult also serves as the sign that a control took the message: it starts at 0, and any
    // other value after the relay means handled.
    RelayMessage(message, wParam, lParam, lResult, &window);
    if (lResult != 0)
    {
        if (message == WM_MOUSEHOVER)
        {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            CControlUI* pControl = window.ControlFromPoint(pt);
            if (pControl != nullptr && !pControl->GetToolTips().IsEmpty())
                pBlock->ShowSystemTips(pControl->GetToolTips(), CRect(pControl->GetRect()));
        }
        return TRUE;
    }
    // 1024 is WM_USER. A notification such as 3049 is posted to the page, while WM_PAINT (15)
    // falls through to FALSE and so to the block's own procedure.
    if (message >= blocktab::kFirstPageMessage)
    {
        // Posted, so the page acts after the control has finished its own handling. The message
        // counts as handled even when there is no page window to get it.
        if (pBlock->m_pPage != nullptr && ::IsWindow(pBlock->m_pPage->GetSafeHwnd()))
            pBlock->m_pPage->PostMessage(message, wParam, lParam);
        lResult = 0;
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// CBlockTab

void CBlockTab::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    LoadLayout(this, m_window);
}

void CBlockTab::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_window.OnSkinChanged();
    UpdateWindow();
}

void CBlockTab::Draw(CDC* pDC)
{
    // The block has a picture of its own: the page's background shows under the tabs.
    CRect rc;
    GetClientRect(&rc);
    CViewBackgroundPainter::getInstance()->Fill(pDC, rc);
    blocktab::PaintControls(this, m_window, pDC);
}

void CBlockTab::SelectTabItem(const char* pszTab, const char* pszItem, BOOL bNotify)
{
    if (pszTab == nullptr || pszItem == nullptr)
        return;
    // The cast gives null both for a name the layout lacks and for a control that is no tab.
    if (auto* pTab = dynamic_cast<CTabUI*>(m_window.FindControl(pszTab)))
        pTab->SelectTab(pszItem, bNotify != FALSE);
}

LRESULT CBlockTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (RouteLayoutMessage(this, m_window, message, wParam, lParam, lResult))
        return lResult;
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CBlockWidgets

void CBlockWidgets::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    const CString strBack = _GetParameter("background_image");
    if (!strBack.IsEmpty())
    {
        // The key stays in m_imgBack, so that OnSkinChanged can fetch the picture again under the
        // same name.
        m_imgBack.strKey = strBack;
        CResourceManager::getInstance()->GetAppImage(m_imgBack);
    }
    CBlockTab::LoadLayout(this, m_window);
}

void CBlockWidgets::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_window.OnSkinChanged();
    if (!m_imgBack.strKey.IsEmpty())
        CResourceManager::getInstance()->GetAppImage(m_imgBack);
}

void CBlockWidgets::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    const CString strColor = _GetParameter("background_color");
    // A picture that is not there falls through to the colour, and an empty colour name to the
    // page's background.
    if (IsImagePresent(m_imgBack))
        DrawUIImage(pDC, m_imgBack.pImage,
                    RECT{0, 0, m_imgBack.pImage->GetWidth(), m_imgBack.pImage->GetHeight()}, rc,
                    UI_IMAGE_FILL);
    else if (!strColor.IsEmpty())
        pDC->FillSolidRect(&rc, CResourceManager::getInstance()->GetAppColor(strColor));
    else
        CViewBackgroundPainter::getInstance()->Fill(pDC, rc);
    blocktab::PaintControls(this, m_window, pDC);
}

void CBlockWidgets::SetControlState(const char* pszName, int nValue)
{
    CControlUI* pControl = pszName ? m_window.FindControl(pszName) : nullptr;
    if (pControl == nullptr)
        return;
    // Any value but 0 shows the control.
    pControl->SetVisible(nValue != 0);
    pControl->Invalidate();
}

void CBlockWidgets::SetControlText(const char* pszName, const CString& strText)
{
    CControlUI* pControl = pszName ? m_window.FindControl(pszName) : nullptr;
    if (pControl == nullptr)
        return;
    pControl->SetAttribute("text", strText);
    pControl->Invalidate();
}

void CBlockWidgets::PressCompareButton()
{
    // The strip's pressed frame is the one a selected button shows.
    if (auto* pButton = dynamic_cast<CButtonUI*>(m_window.FindControl("btncompare")))
    {
        pButton->SetSelected(true);
        pButton->Invalidate();
    }
}

void CBlockWidgets::ReleaseCompareButton()
{
    if (auto* pButton = dynamic_cast<CButtonUI*>(m_window.FindControl("btncompare")))
    {
        // Hover goes too, else the button could come back in its hover look instead of the normal
        // one.
        pButton->SetHover(false);
        pButton->SetSelected(false);
        pButton->Invalidate();
    }
}

LRESULT CBlockWidgets::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (CBlockTab::RouteLayoutMessage(this, m_window, message, wParam, lParam, lResult))
        return lResult;
    return CBlockWnd::WindowProc(message, wParam, lParam);
}
