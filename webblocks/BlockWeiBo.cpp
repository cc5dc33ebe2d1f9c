/*
 * Shows a web page in a child control made together with the block's window, and paints a
 * background picture from the resources. OnCreate loads the picture, makes the control and
 * navigates to the stored address; SetUrl and Reload navigate later, and SetRect keeps the control
 * as large as the block. SetParamers and SetUrl store "about:blank" for an empty address, and with
 * that address the base erases the background instead of the picture being painted.
 */
#include "webblocks/BlockWeiBo.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockWeiBo, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockWeiBo, CBlockWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBlockWeiBo::CWeiboWebCtrl::CWeiboWebCtrl() : CHtmlCtrl(IDD)
{
    EnableAutomation();
    SetRightButtonToPage(TRUE);
    SetKeysToPage(TRUE);
}

CBlockWeiBo::CBlockWeiBo(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockWeiBo::~CBlockWeiBo()
{
    delete m_pBackground;
}

void CBlockWeiBo::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    m_strUrl = _GetParameter("url_address");
    if (m_strUrl.IsEmpty())
        m_strUrl = "about:blank";
}

// A picture 1680 wide has 900 beyond the 780. Clients up to 900 wide start at its left edge, a
// client 1000 wide starts at 390 - (1000 - 900) / 2 = 340, and one 1800 wide would give -60, which
// is raised to 0.
int CBlockWeiBo::BackgroundOffset(int nClientWidth, int nPictureWidth)
{
    if (nPictureWidth - 780 >= nClientWidth)
        return 0;
    return std::max(0, 390 - (nClientWidth - (nPictureWidth - 780)) / 2);
}

void CBlockWeiBo::LoadBackground()
{
    // The previous picture goes first, as a skin change calls this again; PaintBackground paints
    // nothing when the member is null.
    delete m_pBackground;
    m_pBackground = CResourceManager::LoadPngFromResource(IDB_BACKGROUND);
}

int CBlockWeiBo::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    LoadBackground();
    if (!m_webCtrl.Create(CWeiboWebCtrl::IDD, this))
        return -1;
    GetClientRect(&m_rcClient);
    m_webCtrl.MoveWindow(&m_rcClient, TRUE);
    m_webCtrl.Navigate(m_strUrl);
    m_webCtrl.ShowWindow(SW_SHOW);
    return 0;
}

void CBlockWeiBo::OnDestroy()
{
    if (::IsWindow(m_webCtrl.GetSafeHwnd()))
        m_webCtrl.DestroyWindow();
    CBlockWnd::OnDestroy();
}

void CBlockWeiBo::PaintBackground(CDC* pDC)
{
    if (!::IsWindow(m_webCtrl.GetSafeHwnd()) || m_pBackground == nullptr || pDC == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    const int nOffset = BackgroundOffset(rc.Width(), m_pBackground->GetWidth());
    m_pBackground->BitBlt(pDC->GetSafeHdc(), 0, 0, rc.Width(), rc.Height(), nOffset, 0, SRCCOPY);
}

BOOL CBlockWeiBo::OnEraseBkgnd(CDC* pDC)
{
    if (m_strUrl == "about:blank")
        return CBlockWnd::OnEraseBkgnd(pDC);
    PaintBackground(pDC);
    // TRUE tells Windows that the background is done, so it is not erased again with the class
    // brush.
    return TRUE;
}

void CBlockWeiBo::SetUrl(const CString& strUrl)
{
    m_strUrl = strUrl.IsEmpty() ? CString("about:blank") : strUrl;
    if (!::IsWindow(m_webCtrl.GetSafeHwnd()))
        return;
    if (::IsWindow(m_hWnd))
    {
        CClientDC dc(this);
        PaintBackground(&dc);
    }
    m_webCtrl.ShowWindow(SW_SHOW);
    m_webCtrl.Navigate(m_strUrl);
}

CString CBlockWeiBo::GetUrl() const
{
    // Once the control has counted a document its own address is given, which can differ from the
    // stored one after a link is followed.
    return ::IsWindow(m_webCtrl.GetSafeHwnd()) && m_webCtrl.GetDocumentCount() > 0
               ? m_webCtrl.GetCurrentUrl()
               : m_strUrl;
}

void CBlockWeiBo::Reload()
{
    // Goes back to the stored address, not to the one the user has reached; a hidden block is left
    // alone.
    if (::IsWindow(m_hWnd) && ::IsWindow(m_webCtrl.GetSafeHwnd()) && IsVisible())
        m_webCtrl.Navigate(m_strUrl);
}

void CBlockWeiBo::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    LoadBackground();
}

void CBlockWeiBo::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    GetClientRect(&m_rcClient);
    if (::IsWindow(m_webCtrl.GetSafeHwnd()))
        m_webCtrl.MoveWindow(&m_rcClient, TRUE);
}

CBlockWnd* NewBlockWeiBo(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockWeiBo(pPage, pItem);
}
