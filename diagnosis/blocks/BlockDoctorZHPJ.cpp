/*
 * Turns a change of goods into one request, and the reply into painted text. SetGoods, a return to
 * view and a new login lead to _RequestData, which shows the loading message and then sends one
 * key. OnSockDataRefreshed hands the reply to ShowStatus when its text is empty, else to
 * ShowDocument. The text controls draw their own texts, while Draw paints the headings from
 * m_record and takes the score bars from the goods table. The controls have windows only after
 * OnCreate, so setting their text and moving them is guarded by IsWindowMade.
 */
#include "diagnosis/blocks/BlockDoctorZHPJ.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Sync.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorZHPJ, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorZHPJ, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctorzhpj
{

// The category bits of the Shanghai and Shenzhen A shares.
constexpr DWORD kAShareMask = 0x12002002;
constexpr UINT kTitleFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

// OnCreate sets this text once; ShowStatus and ShowDocument leave it alone. Inside the class the
// plain name kTip means the control's index, so the text needs its namespace in front.
const char* const kTip = "使用小贴士：通过股票六大维度参数，将股票分为：A+至D-，4等12级，"
                         "用户可结合综合评述及建议进行操作。";

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// The goods' rating level, or -1 when the goods table does not know it.
int LevelOf(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return -1;
    CSingleLock lock(&pGoods->m_lock, TRUE);
    return pGoods->m_nGrade;
}

bool IsAShare(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    // One bit shared with the mask is enough. A goods missing from the table counts as no A share,
    // so ShowStatus gives it the A-share notice too.
    return pGoods != nullptr && (pGoods->m_dwCategory & kAShareMask) != 0;
}

// The one word over the standing: a warning for the D grades, encouragement for the C and the
// lower B grades, congratulations otherwise; nothing for a goods the table does not know.
CString VerdictOf(int nLevel)
{
    if (nLevel < 0)
        return CString();
    if (nLevel >= 1 && nLevel <= 3)
        return "注意！";
    // With levels running from D- at 1 to A+ at 12, 4 to 8 are C-, C, C+, B- and B; B+ is 9 and
    // falls through to the last line.
    if (nLevel >= 4 && nLevel <= 8)
        return "加油！";
    return "恭喜！";
}

bool IsWindowMade(const CWnd& wnd)
{
    return ::IsWindow(wnd.GetSafeHwnd()) != FALSE;
}

} // namespace blockdoctorzhpj

CBlockWnd* NewBlockDoctorZHPJ(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorZHPJ(pPage, pItem);
}

void CBlockDoctorZHPJ::CDoctorZGZPData::Clear()
{
    m_strHowToDo.Empty();
    m_strSummarize.Empty();
    m_strTechTitle.Empty();
    m_strTechText.Empty();
    m_strTextureTitle.Empty();
    m_strTextureText.Empty();
}

CBlockDoctorZHPJ::CBlockDoctorZHPJ(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    LoadImages();
}

CBlockDoctorZHPJ::~CBlockDoctorZHPJ()
{
    // The pending request is cancelled first, since it names this object as its listener. The
    // window is destroyed in the body because m_controls, the objects of its child windows, still
    // exist here.
    _DeleteSocketData();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CBlockDoctorZHPJ::LoadImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pRatingImage = pSkin->GetAppImage(m_strRatingKey);
    m_pDotImage = pSkin->GetAppImage(m_strDotKey);
}

int CBlockDoctorZHPJ::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The controls become children of this window, which exists by the time WM_CREATE arrives; the
    // constructor would be too early.
    for (CBlockTextCtrl& control : m_controls)
        control.Create(this);
    CBlockTextCtrl& comment = m_controls[kComment];
    comment.m_nLineSpacing = 4;
    comment.m_nMarginLeft = 10;
    comment.m_bClickable = FALSE;
    CBlockTextCtrl& tip = m_controls[kTip];
    if (blockdoctorzhpj::IsWindowMade(tip))
        tip.SetText(blockdoctorzhpj::kTip, GetSkinFont("smalltext"),
                    blockdoctorzhpj::AppColor("color_ex46"), blockdoctorzhpj::AppColor("color_ex0"),
                    TRUE);
    return 0;
}

void CBlockDoctorZHPJ::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    LayoutControls(cx, cy);
}

void CBlockDoctorZHPJ::LayoutControls(int cx, int cy)
{
    // The rectangles build on one another, so their order matters. A client 900 wide puts R1 at
    // 138, 12 to 470, 62 and R2 at 488 to 885; R5 then starts at 495, 86 and ends at 111, where R6
    // begins. R7 follows at 213 to 238, R8 begins at 238, and the tip R9 stands at 345 to 395.
    m_rc[R0].SetRect(0, 0, cx, cy);
    const int L = m_rc[R0].left, T = m_rc[R0].top, R = m_rc[R0].right;
    CRect& r1 = m_rc[R1];
    r1.SetRect(L + 138, T + 12, (L + R) / 2 + 20, T + 62);
    m_rc[R2].SetRect(r1.right + 18, r1.top, R - 15, r1.bottom);
    m_rc[R3].SetRect(L + 10, r1.bottom + 1, R - 10, r1.bottom + 2);
    m_rc[R4].SetRect(L + 28, r1.bottom + 20, r1.right, r1.bottom + 152);
    const CRect& r2 = m_rc[R2];
    m_rc[R5].SetRect(r2.left + 7, r2.bottom + 24, r2.left + 107, r2.bottom + 49);
    // The line counts are those of the texts shown when the size changes.
    const int nTrendLines = 22 * m_controls[kTrendLines].GetLineCount();
    // A line counts as 22 pixels and the minimum of 88 is four lines: three lines give 66 and are
    // raised to 88, five give 110.
    const int h6 = nTrendLines >= 88 ? nTrendLines : 88;
    const CRect& r5 = m_rc[R5];
    m_rc[R6].SetRect(r2.left + 7, r5.bottom, r2.left + 387, r5.bottom + h6);
    m_rc[R7].SetRect(r5.left, r5.bottom + 102, r5.left + 100, r5.bottom + 127);
    const int nQualityLines = 22 * m_controls[kQualityLines].GetLineCount();
    const int h8 = nQualityLines >= 80 ? nQualityLines : 80;
    const CRect& r7 = m_rc[R7];
    // Five quality lines would end at 238 + 110 = 348; the cap of T + 335 keeps 10 pixels free
    // above the tip at T + 345.
    m_rc[R8].SetRect(r7.left, r7.bottom, r7.left + 380, std::min<int>(r7.bottom + h8, T + 335));
    m_rc[R9].SetRect(r7.left, T + 345, m_rc[R8].right + 10, T + 395);
    const CRect& r4 = m_rc[R4];
    m_rc[R10].SetRect(r4.left, r4.bottom + 20, r4.right - 25, r4.bottom + 190);

    // Listed in the order of enum Control, as the loop uses i for both arrays; a new control needs
    // its area at the same position.
    const Area kAreaOf[kControlCount] = {R1, R2, R4, R6, R8, R9};
    for (int i = 0; i < kControlCount; ++i)
    {
        CBlockTextCtrl& control = m_controls[i];
        if (!blockdoctorzhpj::IsWindowMade(control))
            continue;
        const CRect& rc = m_rc[kAreaOf[i]];
        control.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
        control.ShowWindow(SW_SHOW);
    }
}

int CBlockDoctorZHPJ::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID != 0 && dwGoodsID != m_dwGoodsID)
    {
        // The ID is stored before the request because _RequestData and ShowStatus read
        // m_dwGoodsID, and the old request is cancelled before a new one is sent. A hidden block
        // sends nothing here; SetVisible makes up for it. The frame is kept for Draw and is set
        // nowhere else.
        m_dwGoodsID = dwGoodsID;
        _DeleteSocketData();
        _RequestData();
        m_nRatingFrame = GetRatingFrame(dwGoodsID);
    }
    return 1;
}

void CBlockDoctorZHPJ::SetVisible(BOOL bVisible)
{
    // Read before the base class call, which changes the state; afterwards the step from hidden to
    // shown could not be seen.
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // A goods set while another tab showed has not been asked for yet.
    if (bVisible && !bWasVisible && m_request.Get() == nullptr)
        _RequestData();
}

void CBlockDoctorZHPJ::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection knows nothing of the old request.
    _RequestData();
}

void CBlockDoctorZHPJ::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    // Clearing comes before sending, so the texts of the previous goods are gone while the new
    // ones are awaited.
    ShowStatus(FALSE);
    // Without a connected link the loading message stays until the next request.
    m_request.Send(this, {{static_cast<INT32>(m_dwGoodsID), doctor::kRatingDocument}});
}

void CBlockDoctorZHPJ::_DeleteSocketData()
{
    m_request.Cancel();
}

void CBlockDoctorZHPJ::OnSockDataRefreshed(CNetworkData* pData)
{
    CDS_DoctorInfoData* pReply = m_request.ReplyOf(pData);
    if (pReply == nullptr)
        return;
    if (pReply->m_strText.IsEmpty())
    {
        // Only an answer for the current goods may say that it has no document.
        if (static_cast<DWORD>(pReply->m_nGoodsID) == m_dwGoodsID || pReply->m_nGoodsID == 0)
            ShowStatus(TRUE);
        return;
    }
    const CString strText = pReply->m_strText;
    ShowDocument(static_cast<DWORD>(pReply->m_nGoodsID), pReply->m_nType, strText);
}

void CBlockDoctorZHPJ::ShowStatus(BOOL bNoData)
{
    m_record.Clear();
    CString strMessage = bNoData ? "该股票暂无诊股数据" : "诊股数据正在加载...";
    // Tested last, so that for a goods outside the A shares this notice replaces both the loading
    // and the no-data message.
    if (!blockdoctorzhpj::IsAShare(m_dwGoodsID))
        strMessage = "该功能只针对A股个股！";
    const COLORREF clrBack = blockdoctorzhpj::AppColor("color_ex0");
    CBlockTextCtrl& verdict = m_controls[kVerdict];
    if (blockdoctorzhpj::IsWindowMade(verdict))
    {
        verdict.SetTitle("", GetSkinFont("normaltextb"), GetSkinColor("stockname"), clrBack,
                         blockdoctorzhpj::kTitleFormat);
        verdict.SetText(strMessage, GetSkinFont("normaltextb"),
                        blockdoctorzhpj::AppColor("color_ex44"), clrBack, TRUE);
    }
    // These controls lose their text but keep their titles and text colour; the tip is not in the
    // list because its text is fixed.
    for (Control n : {kHint, kComment, kTrendLines, kQualityLines})
    {
        CBlockTextCtrl& control = m_controls[n];
        if (blockdoctorzhpj::IsWindowMade(control))
            control.SetText("", GetSkinFont("smalltext"), control.m_clrText, clrBack, TRUE);
    }
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockDoctorZHPJ::ShowDocument(DWORD dwGoodsID, int nType, const CString& strText)
{
    // A reply can arrive after the user has moved on to another goods; it is dropped here, before
    // m_record is touched.
    if (dwGoodsID != m_dwGoodsID || nType != doctor::kRatingDocument)
        return;
    m_record.Clear();
    CString strSummarize, strHowToDo, strCon, strTotalScore, strIndustryType, strTechText,
        strTechTitle, strTextureText, strTextureTitle;
    // A result of 0 means success. The nine outputs are all CString, so two swapped arguments
    // would still compile; the text stands before the title in both pairs. The total score and the
    // industry type are read but not shown.
    if (ParseDoctorRating(strText, strSummarize, strHowToDo, strCon, strTotalScore, strIndustryType,
                          strTechText, strTechTitle, strTextureText, strTextureTitle) != 0)
        return;
    m_record.m_strHowToDo = strHowToDo;
    m_record.m_strSummarize = strSummarize;
    m_record.m_strTechTitle = strTechTitle;
    m_record.m_strTechText = strTechText;
    m_record.m_strTextureTitle = strTextureTitle;
    m_record.m_strTextureText = strTextureText;

    const CString strVerdict = blockdoctorzhpj::VerdictOf(blockdoctorzhpj::LevelOf(dwGoodsID));
    CString strStanding;
    strStanding.Format("评级高于%s的股票", strCon.GetString());

    const COLORREF clrName = GetSkinColor("stockname");
    const COLORREF clrBack = blockdoctorzhpj::AppColor("color_ex0");
    const COLORREF clrText = blockdoctorzhpj::AppColor("color_ex45");
    CFont* pBold = GetSkinFont("normaltextb");
    CFont* pNormal = GetSkinFont("normaltext");
    CFont* pSmall = GetSkinFont("smalltext");
    const UINT nFormat = blockdoctorzhpj::kTitleFormat;
    if (CBlockTextCtrl& c = m_controls[kVerdict]; blockdoctorzhpj::IsWindowMade(c))
    {
        c.SetTitle(strVerdict, pBold, clrName, clrBack, nFormat);
        c.SetText(strStanding, pBold, clrName, clrBack, TRUE);
    }
    if (CBlockTextCtrl& c = m_controls[kHint]; blockdoctorzhpj::IsWindowMade(c))
    {
        c.SetTitle("操作提示", pNormal, clrName, clrBack, nFormat);
        c.SetText("  " + strHowToDo, pSmall, clrText, clrBack, TRUE);
    }
    if (CBlockTextCtrl& c = m_controls[kComment]; blockdoctorzhpj::IsWindowMade(c))
    {
        c.SetTitle("综合评述", pNormal, clrName, clrBack, nFormat);
        c.SetText("    " + strSummarize, pSmall, clrText, clrBack, TRUE);
    }
    // The trend and quality controls get no title of their own: DrawHeading paints it from
    // m_record, beside the dot.
    if (CBlockTextCtrl& c = m_controls[kTrendLines]; blockdoctorzhpj::IsWindowMade(c))
        c.SetText(strTechText, pSmall, clrText, clrBack, TRUE);
    if (CBlockTextCtrl& c = m_controls[kQualityLines]; blockdoctorzhpj::IsWindowMade(c))
        c.SetText(strTextureText, pSmall, clrText, clrBack, TRUE);
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockDoctorZHPJ::DrawHeading(CDC* pDC, const CRect& rc, const char* pszWord,
                                   const CString& strTitle)
{
    const bool bDot = m_pDotImage != nullptr && !m_pDotImage->IsNull();
    int x = rc.right;
    int y = rc.top;
    if (bDot)
    {
        // With a dot 12 pixels wide and rc.left at 495, x becomes 507, the word starts at 513 and
        // the title at 557, which leaves 44 pixels for the word. The text colour stays changed on
        // return; Draw puts the old one back.
        m_pDotImage->Draw(pDC->GetSafeHdc(), rc.left, rc.top + 6);
        x = rc.left + m_pDotImage->GetWidth();
        y = rc.top + 6;
    }
    pDC->SetTextColor(blockdoctorzhpj::AppColor("title"));
    pDC->TextOut(x + 6, y, pszWord, static_cast<int>(strlen(pszWord)));
    pDC->SetTextColor(GetSkinColor("stockname"));
    pDC->TextOut(x + 50, y, strTitle, strTitle.GetLength());
}

void CBlockDoctorZHPJ::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->FillSolidRect(&m_rc[R0], blockdoctorzhpj::AppColor("color_ex0"));
    const CRect& r3 = m_rc[R3];
    DrawBorderLine(pDC, CRect(r3.left, r3.top, r3.right, r3.top + 2),
                   GetSkinColor("no_main_them_border_line_1"),
                   GetSkinColor("no_main_them_border_line_2"), 0);
    DrawScoreBars(m_rc[R10], pDC, m_dwGoodsID, doctor::kRatingStyle);

    CFont* pFont = GetSkinFont("normaltextb");
    CFont* pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->GetTextColor();
    DrawHeading(pDC, m_rc[R5], "走势", m_record.m_strTechTitle);
    DrawHeading(pDC, m_rc[R7], "质地", m_record.m_strTextureTitle);
    pDC->SetTextColor(clrOld);

    if (m_pRatingImage != nullptr && !m_pRatingImage->IsNull() && IsRatedGoods(m_dwGoodsID))
    {
        const int nWidth = m_pRatingImage->GetWidth();
        // The strip is cut into 12 frames of equal height: a picture 600 high gives fh = 50, and
        // frame 3 is the source from 150 to 200. It is drawn at its own width but fitted to the
        // height of R1, which is 50 pixels.
        const int fh = m_pRatingImage->GetHeight() / doctor::kRatingFrames;
        const int k = std::clamp(m_nRatingFrame, 0, doctor::kRatingFrames - 1);
        const CRect rcSrc(0, k * fh, nWidth, k * fh + fh);
        const CRect& r1 = m_rc[R1];
        const CRect rcDest(m_rc[R0].left + 10, r1.top, m_rc[R0].left + 10 + nWidth, r1.bottom);
        m_pRatingImage->Draw(pDC->GetSafeHdc(), rcDest, rcSrc);
    }
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

void CBlockDoctorZHPJ::ApplyControlColours()
{
    const COLORREF clrName = GetSkinColor("stockname");
    const COLORREF clrBack = blockdoctorzhpj::AppColor("color_ex0");
    const COLORREF clrText = blockdoctorzhpj::AppColor("color_ex45");
    for (Control n : {kVerdict, kHint, kComment})
    {
        m_controls[n].m_clrTitle = clrName;
        m_controls[n].m_clrTitleBack = clrBack;
        m_controls[n].m_clrText = clrText;
        m_controls[n].m_clrBack = clrBack;
    }
    for (Control n : {kTrendLines, kQualityLines})
    {
        m_controls[n].m_clrText = clrText;
        m_controls[n].m_clrBack = clrBack;
    }
    m_controls[kTip].m_clrText = blockdoctorzhpj::AppColor("color_ex46");
    m_controls[kTip].m_clrBack = clrBack;
}

void CBlockDoctorZHPJ::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // The pictures are fetched again by key for the new skin, and the new colours have to be in
    // the controls before RefreshSkin runs on them.
    LoadImages();
    ApplyControlColours();
    for (CBlockTextCtrl& control : m_controls)
        if (blockdoctorzhpj::IsWindowMade(control))
            control.RefreshSkin();
}

BOOL CBlockDoctorZHPJ::HandleMouseWheel(UINT /*nFlags*/, short zDelta, CPoint pt)
{
    const struct
    {
        Area area;
        Control control;
    } kScrollers[] = {{R4, kComment}, {R6, kTrendLines}, {R8, kQualityLines}};
    // pt is compared with the block's own areas, so it has to be in client coordinates. The wheel
    // goes to the control under it if that one shows a scroll bar; otherwise FALSE tells the
    // caller that the wheel was not used.
    for (const auto& s : kScrollers)
    {
        CBlockTextCtrl& control = m_controls[s.control];
        if (m_rc[s.area].PtInRect(pt) && control.m_bScrollBarShown &&
            blockdoctorzhpj::IsWindowMade(control))
            return control.ScrollByWheel(zDelta);
    }
    return FALSE;
}
