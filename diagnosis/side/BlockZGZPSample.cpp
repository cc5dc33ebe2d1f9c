/*
 * Asks for the rating document of the current goods and spreads its texts over two child text
 * controls, while the block itself paints the score graph under them from the goods id. A change
 * of goods while visible, the step from hidden to visible and a new login lead to _RequestData,
 * which blanks both controls and replaces the request; the reply returns through
 * OnSockDataRefreshed to ShowDocument. m_bNotAShare, set with the goods, decides both whether the
 * controls are shown and what Draw paints. LayoutControls works out the rectangles for SetRect and
 * again from ShowDocument.
 */
#include "diagnosis/side/BlockZGZPSample.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/blocks/DoctorScoreGraph.h"
#include "platform/wqframe/ResourceManager.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockZGZPSample, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockZGZPSample, CBlockWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace blockzgzpsample
{

// One matching category bit is enough for SetGoods to take a goods as an A share.
constexpr DWORD kAShareMask = 0x12002002;
constexpr UINT kTitleFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

bool Made(const CWnd& wnd)
{
    return ::IsWindow(wnd.GetSafeHwnd()) != FALSE;
}

} // namespace blockzgzpsample

CBlockWnd* NewBlockZGZPSample(CPage* pPage, CPageItem* pItem)
{
    // Gives null instead of throwing when memory runs out, so the result has to be tested.
    return new (std::nothrow) CBlockZGZPSample(pPage, pItem);
}

CBlockZGZPSample::CBlockZGZPSample(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockZGZPSample::~CBlockZGZPSample()
{
    // The request was sent with this block as its listener, so it is cancelled before the block
    // goes.
    _DeleteSocketData();
}

int CBlockZGZPSample::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!blockzgzpsample::Made(m_hint))
        m_hint.Create(this);
    if (!blockzgzpsample::Made(m_comment) && m_comment.Create(this))
    {
        m_comment.m_bClickable = FALSE;
        m_comment.m_nLineSpacing = 4;
        m_comment.m_nMarginLeft = 10;
    }
    return 0;
}

int CBlockZGZPSample::SetGoods(DWORD dwGoodsID)
{
    // Zero is not caught by this test, so a call with no goods still works out the flag again.
    if (dwGoodsID == m_dwGoodsID && m_dwGoodsID != 0)
        return 1;
    m_dwGoodsID = dwGoodsID;
    const CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    // A goods that is not in the table counts as outside the A shares.
    m_bNotAShare = pGoods == nullptr || (pGoods->m_dwCategory & blockzgzpsample::kAShareMask) == 0;
    if (IsVisible())
        _RequestData();
    else
        _DeleteSocketData(); // asked for when shown
    return 1;
}

void CBlockZGZPSample::_RequestData()
{
    // This return cancels nothing, so SetGoods and OnAfterLogin drop an old request themselves
    // when the block is hidden.
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    ShowHint("");
    ShowComment("");
    _DeleteSocketData();
    m_request.Send(this, {{static_cast<INT32>(m_dwGoodsID), doctor::kRatingDocument}});
}

void CBlockZGZPSample::_DeleteSocketData()
{
    m_request.Cancel();
}

void CBlockZGZPSample::OnSockDataRefreshed(CNetworkData* pData)
{
    if (CDS_DoctorInfoData* pReply = m_request.ReplyOf(pData))
    {
        const CString strText = pReply->m_strText;
        ShowDocument(strText, static_cast<DWORD>(pReply->m_nGoodsID), pReply->m_nType);
    }
}

void CBlockZGZPSample::ShowDocument(const CString& strText, DWORD dwGoodsID, int nType)
{
    // Emptied before the checks, so a reply that is empty or belongs to another goods or type
    // leaves no old text in the members.
    for (CString* p :
         {&m_strSummarize, &m_strHowToDo, &m_strCon, &m_strTotalScore, &m_strIndustryType,
          &m_strTechText, &m_strTechTitle, &m_strTextureText, &m_strTextureTitle})
        p->Empty();
    if (dwGoodsID == m_dwGoodsID && nType == doctor::kRatingDocument && !strText.IsEmpty())
    {
        // A non-zero parser result ends the method with the controls untouched and without a new
        // layout or repaint.
        if (ParseDoctorRating(strText, m_strSummarize, m_strHowToDo, m_strCon, m_strTotalScore,
                              m_strIndustryType, m_strTechText, m_strTechTitle, m_strTextureText,
                              m_strTextureTitle) != 0)
            return;
        ShowComment(m_strSummarize);
        ShowHint(m_strHowToDo);
    }
    LayoutControls();
    if (::IsWindow(m_hWnd))
    {
        InvalidateRect(nullptr, TRUE);
        CBlockWnd::UpdateWindow();
    }
}

void CBlockZGZPSample::GetTextColors(COLORREF& clrTitle, COLORREF& clrBody, COLORREF& clrBack) const
{
    clrTitle = GetSkinColor("stockname");
    clrBody = GetSkinColor("text");
    // A colour key of the block's own takes precedence over the skin's background.
    clrBack = m_strColorKey.IsEmpty() ? GetSkinColor("background")
                                      : CResourceManager::getInstance()->GetAppColor(m_strColorKey);
}

void CBlockZGZPSample::ShowHint(const CString& strText)
{
    if (!blockzgzpsample::Made(m_hint))
        return;
    COLORREF clrTitle, clrBody, clrBack;
    GetTextColors(clrTitle, clrBody, clrBack);
    m_hint.SetTitle("操作提示", GetSkinFont("normaltext"), clrTitle, clrBack,
                    blockzgzpsample::kTitleFormat);
    m_hint.SetText("  " + strText, GetSkinFont("smalltext"), clrBody, clrBack, TRUE);
    m_hint.Invalidate();
}

void CBlockZGZPSample::ShowComment(const CString& strText)
{
    if (!blockzgzpsample::Made(m_comment))
        return;
    COLORREF clrTitle, clrBody, clrBack;
    GetTextColors(clrTitle, clrBody, clrBack);
    m_comment.SetTitle("综合评述", GetSkinFont("normaltext"), clrTitle, clrBack,
                       blockzgzpsample::kTitleFormat);
    m_comment.SetText("    " + strText, GetSkinFont("smalltext"), clrBody, clrBack, TRUE);
    m_comment.Invalidate();
}

void CBlockZGZPSample::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    // Starts at 0,0 wherever rc lies, because controls and graph are placed in the block's own
    // coordinates.
    m_rcClient.SetRect(0, 0, rc.Width(), rc.Height());
    m_rcHint = m_rcComment = m_rcGraph = m_rcClient;
    LayoutControls();
}

// The hint gets three text lines, and the rest is shared by comment and graph; the 12 pixels taken
// off are the four gaps of 3. With height 300 and line height 12 the hint is 36 high, avail 288,
// half and rest 126, so the graph runs from 171 to 297.
void CBlockZGZPSample::LayoutControls()
{
    const CRect& r = m_rcClient;
    int hn = 12;
    if (::IsWindow(m_hWnd))
    {
        CClientDC dc(this);
        CFont* pOld = dc.SelectObject(GetSkinFont("normalint"));
        hn = dc.GetTextExtent("a").cy;
        dc.SelectObject(pOld);
    }
    const int h3 = 3 * hn;
    const int avail = r.Height() - 12;
    const int half = (avail - h3) / 2;
    const int rest = avail - half - h3;
    m_rcHint.SetRect(r.left + 17, r.top + 3, r.right - 5, r.top + 3 + h3);
    // With height 240 rest is 96, below the minimum, so the comment takes all 192 pixels and the
    // graph rectangle collapses to top 237, bottom 237.
    const int nComment = rest < kMinGraphHeight ? avail - h3 : half;
    m_rcComment.SetRect(r.left + 17, m_rcHint.bottom + 3, r.right - 5,
                        m_rcHint.bottom + 3 + nComment);
    m_rcGraph.SetRect(r.left + 5, m_rcComment.bottom + 3, r.right - 5, r.bottom - 3);
    for (auto [pControl, pRect] :
         {std::pair{&m_hint, &m_rcHint}, std::pair{&m_comment, &m_rcComment}})
    {
        if (!blockzgzpsample::Made(*pControl))
            continue;
        pControl->MoveWindow(pRect, TRUE);
        pControl->ShowWindow(m_bNotAShare ? SW_HIDE : SW_SHOW);
    }
}

void CBlockZGZPSample::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // An empty graph rectangle is how LayoutControls tells that the graph has no room.
    if (m_bNotAShare)
        DrawNoData(pDC);
    else if (!m_rcGraph.IsRectEmpty())
        DrawScoreBars(m_rcGraph, pDC, m_dwGoodsID, doctor::kSampleStyle);
    pDC->SetBkMode(nOldMode);
}

void CBlockZGZPSample::DrawNoData(CDC* pDC)
{
    DrawNoDataText(m_hWnd, pDC, m_rcClient);
}

void CBlockZGZPSample::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    COLORREF clrTitle, clrBody, clrBack;
    GetTextColors(clrTitle, clrBody, clrBack);
    for (CBlockTextCtrl* pControl : {&m_hint, &m_comment})
    {
        if (!blockzgzpsample::Made(*pControl))
            continue;
        // The controls hold copies of the colours, so each copy is replaced before RefreshSkin.
        pControl->m_clrTitle = clrTitle;
        pControl->m_clrTitleBack = clrBack;
        pControl->m_clrText = clrBody;
        pControl->m_clrBack = clrBack;
        pControl->RefreshSkin();
    }
}

void CBlockZGZPSample::SetVisible(BOOL bVisible)
{
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // Asks only on the step from hidden to visible and with no request held, so repeated calls
    // send nothing twice.
    if (bVisible && !bWasVisible && m_request.Get() == nullptr)
        _RequestData();
}

void CBlockZGZPSample::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // Cancelled here because _RequestData returns early for a hidden block; SetVisible then finds
    // no request and asks when the block is shown.
    _DeleteSocketData();
    _RequestData();
}
