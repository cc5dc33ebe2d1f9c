/*
 * Runs the common frame of a diagnosis block: a headline control, separators, and further text
 * controls registered through AddControl. SetGoods, a return to view and a new login ask for the
 * documents of WantedDocuments; m_unanswered keeps the keys still open, so that an empty reply can
 * be matched to a document. Layout, painting, skin changes and replies do their common part here
 * and hand the rest to LayoutBody, DrawBody, LoadBodySkin and ShowDocument. CreateControls runs
 * within OnCreate, since the controls need the block's window as their parent.
 */
#include "diagnosis/fundamental/BlockDoctorJBZD.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorJBZD, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctorjbzd
{

// The category bits of the Shanghai and Shenzhen A shares.
constexpr DWORD kAShareMask = 0x12002002;

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

bool IsAShare(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    return pGoods != nullptr && (pGoods->m_dwCategory & kAShareMask) != 0;
}

bool IsMade(const CWnd& wnd)
{
    return ::IsWindow(wnd.GetSafeHwnd()) != FALSE;
}

} // namespace blockdoctorjbzd

CBlockDoctorJBZD::CBlockDoctorJBZD(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    m_pArrow = CResourceManager::getInstance()->GetAppImage(m_strArrowKey);
}

CBlockDoctorJBZD::~CBlockDoctorJBZD()
{
    _DeleteSocketData();
}

int CBlockDoctorJBZD::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_headline.Create(this);
    m_headline.m_bClickable = FALSE;
    m_headline.m_bImageTips = FALSE;
    m_headline.m_nMode = CBlockTextCtrl::MODE_PLAIN;
    m_headline.m_nDateColumnWidth = 80;
    ApplyHeadlineStyle();
    CreateControls();
    // AddControl fills m_controls while CreateControls runs, so this loop has to follow it. The
    // headline is created apart from the list and gets its flags above.
    for (const ControlSlot& slot : m_controls)
    {
        slot.pControl->m_bClickable = FALSE;
        slot.pControl->m_bImageTips = FALSE;
    }
    return 0;
}

void CBlockDoctorJBZD::ApplyHeadlineStyle()
{
    const COLORREF clrBack = blockdoctorjbzd::AppColor("color_ex0");
    m_headline.m_strTitle.Empty();
    m_headline.m_pTitleFont = GetSkinFont("normaltext");
    m_headline.m_clrTitle = blockdoctorjbzd::AppColor("color_ex44");
    m_headline.m_clrTitleBack = clrBack;
    m_headline.m_nTitleFormat = 0;
    m_headline.m_clrBack = clrBack;
    m_headline.m_clrText = blockdoctorjbzd::AppColor("color_ex45");
    m_headline.SetIcon(m_pArrow != nullptr && !m_pArrow->IsNull() ? m_pArrow : nullptr);
}

void CBlockDoctorJBZD::AddControl(CBlockTextCtrl* pControl, const CRect* pRect, bool bTitled)
{
    pControl->Create(this);
    // Pointers are kept, not copies, so control and rectangle have to live as long as the list is
    // used. LayoutAll reads the rectangle anew at each size change, so updating it in place is
    // enough to move the control; bTitled picks the title colour in OnSkinChanged.
    m_controls.push_back({pControl, pRect, bTitled});
}

void CBlockDoctorJBZD::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    LayoutAll(cx, cy);
}

void CBlockDoctorJBZD::LayoutAll(int cx, int cy)
{
    m_rcClient.SetRect(0, 0, cx, cy);
    const CRect& c = m_rcClient;
    // A client 800 wide puts the headline at 40, 15 to 798, 61 and the first separator at y 62,
    // from x 0 to 790.
    m_rcHeadline.SetRect(c.left + 40, c.top + 15, c.right - 2, c.top + 61);
    m_rcHSeparators.assign(
        1, CRect(c.left, m_rcHeadline.bottom + 1, c.right - 10, m_rcHeadline.bottom + 2));
    m_rcVSeparators.clear();
    // Both separator lists are reset before this call, so lines added during it do not pile up
    // from one size change to the next. The controls are placed after it, so that they get
    // rectangles it has updated.
    LayoutBody(cx, cy);
    auto place = [](CBlockTextCtrl& control, const CRect& rc)
    {
        if (!blockdoctorjbzd::IsMade(control))
            return;
        control.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
        control.ShowWindow(SW_SHOW);
    };
    place(m_headline, m_rcHeadline);
    for (const ControlSlot& slot : m_controls)
        place(*slot.pControl, *slot.pRect);
}

int CBlockDoctorJBZD::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == 0 || dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    // The cancel empties m_unanswered as well, so an empty reply for the new goods cannot be
    // charged to an open key of the old one.
    _DeleteSocketData();
    _RequestData();
    return 1;
}

void CBlockDoctorJBZD::SetVisible(BOOL bVisible)
{
    // Read before the base class call changes it, because only the step from hidden to shown may
    // start a request here.
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // A goods set while another tab showed has not been asked for yet.
    if (bVisible && !bWasVisible && m_request.Get() == nullptr)
        _RequestData();
}

void CBlockDoctorJBZD::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection knows nothing of the old request.
    _RequestData();
}

void CBlockDoctorJBZD::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    ShowStatus(FALSE);
    // Without a connected link the loading message stays until the next request.
    m_unanswered.clear();
    if (!m_request.Send(this, WantedDocuments()))
        return;
    // The keys are copied from the request itself, in its own order, because OnSockDataRefreshed
    // relies on that order for empty replies. If Send fails the list stays empty.
    const CSortArray<CNewsIndex>& keys = m_request.Get()->m_arrKeys;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        m_unanswered.emplace_back(keys[i].nGoodsID, keys[i].nType);
}

void CBlockDoctorJBZD::_DeleteSocketData()
{
    m_request.Cancel();
    m_unanswered.clear();
}

void CBlockDoctorJBZD::OnSockDataRefreshed(CNetworkData* pData)
{
    CDS_DoctorInfoData* pReply = m_request.ReplyOf(pData);
    if (pReply == nullptr)
        return;
    if (pReply->m_strText.IsEmpty())
    {
        if (m_unanswered.empty())
            return;
        // An empty reply is taken for the first open key, without a look at its own goods or type.
        // With keys A, B and C, a text for B removes B; two empty replies after it then clear A
        // and C. This rests on empty replies coming in key order.
        const int nType = m_unanswered.front().second;
        m_unanswered.erase(m_unanswered.begin());
        if (nType == HeadlineDocumentType())
            SetHeadlineStatus(TRUE);
        ClearDocument(nType);
        if (::IsWindow(m_hWnd))
            InvalidateRect(nullptr, FALSE);
        return;
    }
    const CDoctorRequest::Key key(pReply->m_nGoodsID, pReply->m_nType);
    // A text whose key is not in the list is still passed on; the search just keeps the list of
    // open keys right.
    auto it = std::find(m_unanswered.begin(), m_unanswered.end(), key);
    if (it != m_unanswered.end())
        m_unanswered.erase(it);
    const CString strText = pReply->m_strText;
    ShowDocument(static_cast<DWORD>(pReply->m_nGoodsID), pReply->m_nType, strText);
}

void CBlockDoctorJBZD::SetHeadlineStatus(BOOL bNoData)
{
    CString strMessage = bNoData ? kNoDataText : kLoadingText;
    // Replaces both the loading and the no-data message, also for a goods the table does not know.
    if (!blockdoctorjbzd::IsAShare(m_dwGoodsID))
        strMessage = kNotAShareText;
    if (!blockdoctorjbzd::IsMade(m_headline))
        return;
    const COLORREF clrText =
        bNoData ? GetSkinColor("text") : blockdoctorjbzd::AppColor("color_ex45");
    m_headline.SetText(strMessage, GetSkinFont("smalltext"), clrText,
                       blockdoctorjbzd::AppColor("color_ex0"), FALSE);
}

void CBlockDoctorJBZD::ShowStatus(BOOL bNoData)
{
    SetHeadlineStatus(bNoData);
    // The keys come from WantedDocuments and not from m_unanswered, so documents already answered
    // are cleared as well.
    for (const CDoctorRequest::Key& key : WantedDocuments())
        ClearDocument(key.second);
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockDoctorJBZD::SetHeadlineText(const CString& strText)
{
    if (!blockdoctorjbzd::IsMade(m_headline))
        return;
    m_headline.SetText(strText, GetSkinFont("smalltext"), blockdoctorjbzd::AppColor("color_ex45"),
                       blockdoctorjbzd::AppColor("color_ex0"), FALSE);
}

void CBlockDoctorJBZD::SetControlText(CBlockTextCtrl& control, const CString& strTitle,
                                      const CString& strBody)
{
    if (!blockdoctorjbzd::IsMade(control))
        return;
    const COLORREF clrBack = blockdoctorjbzd::AppColor("color_ex0");
    control.SetTitle(strTitle, GetSkinFont("normaltext"), blockdoctorjbzd::AppColor("color_ex44"),
                     clrBack, 0);
    control.SetText(strBody, GetSkinFont("smalltext"), blockdoctorjbzd::AppColor("color_ex45"),
                    clrBack, TRUE);
}

void CBlockDoctorJBZD::ClearControl(CBlockTextCtrl& control)
{
    if (!blockdoctorjbzd::IsMade(control))
        return;
    // Just the body is emptied; a title given by SetControlText stays in place.
    control.SetText("", GetSkinFont("smalltext"), blockdoctorjbzd::AppColor("color_ex45"),
                    blockdoctorjbzd::AppColor("color_ex0"), TRUE);
}

void CBlockDoctorJBZD::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_pArrow = CResourceManager::getInstance()->GetAppImage(m_strArrowKey);
    const COLORREF clrBack = blockdoctorjbzd::AppColor("color_ex0");
    const COLORREF clrText = blockdoctorjbzd::AppColor("color_ex45");
    const COLORREF clrTitle = blockdoctorjbzd::AppColor("color_ex44");
    auto recolour = [&](CBlockTextCtrl& control, bool bTitled)
    {
        if (!blockdoctorjbzd::IsMade(control))
            return;
        // The colour fields are written before RefreshSkin, so that it works with the new ones.
        control.m_clrTitle = bTitled ? clrTitle : clrText;
        control.m_clrTitleBack = clrBack;
        control.m_clrBack = clrBack;
        control.m_clrText = clrText;
        control.RefreshSkin();
    };
    recolour(m_headline, false);
    for (const ControlSlot& slot : m_controls)
        recolour(*slot.pControl, slot.bTitled);
    // Until this call the headline holds the arrow of the old skin. The layout is worked out again
    // after it, since the new arrow may have another size.
    m_headline.SetIcon(m_pArrow != nullptr && !m_pArrow->IsNull() ? m_pArrow : nullptr);
    if (blockdoctorjbzd::IsMade(m_headline))
        m_headline.RecalcLayout();
    LoadBodySkin();
}

void CBlockDoctorJBZD::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->FillSolidRect(&m_rcClient, blockdoctorjbzd::AppColor("color_ex0"));
    const COLORREF clrLine1 = GetSkinColor("no_main_them_border_line_1");
    const COLORREF clrLine2 = GetSkinColor("no_main_them_border_line_2");
    // Separators are drawn 2 pixels thick whatever their rectangles say: 2 high for the horizontal
    // ones, 2 wide for the vertical ones, whose two colours go in swapped. DrawBody comes after
    // them and so paints on top.
    for (const CRect& rc : m_rcHSeparators)
        DrawBorderLine(pDC, CRect(rc.left, rc.top, rc.right, rc.top + 2), clrLine1, clrLine2, 0);
    for (const CRect& rc : m_rcVSeparators)
        DrawBorderLine(pDC, CRect(rc.left, rc.top, rc.left + 2, rc.bottom), clrLine2, clrLine1, 2);
    DrawBody(pDC);
    pDC->SetBkMode(nOldMode);
}
