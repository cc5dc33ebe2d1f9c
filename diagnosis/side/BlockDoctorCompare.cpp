/*
 * Shows one stock's diagnosis summary in three stacked sections and turns clicks into a message to
 * the page. A change of goods, a first showing or a login leads to _RequestData, which clears the
 * old figures, sends a document request and a quote request, and registers for value changes.
 * Document replies go through ShowDocument and quote replies through RefreshNetBuy; both store
 * their results in members and invalidate the window, and Draw later reads those members. Drawing
 * also writes the hit rectangles that the mouse handlers test, so clicks follow what was last
 * painted. SetRect must have laid out the sections before a draw can place anything.
 */
#include "diagnosis/side/BlockDoctorCompare.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "diagnosis/blocks/DoctorScoreGraph.h"
#include "platform/win/gdi/Image.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorCompare, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorCompare, CBlockWnd)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace blockdoctorcompare
{

// Tested with a bitwise AND against a goods' category, so one matching bit is enough.
constexpr DWORD kAShareMask = 0x12002002;
constexpr int kRowHeight = 18;
constexpr UINT kHandCursor = 344;

bool Loaded(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

} // namespace blockdoctorcompare

CBlockWnd* NewBlockDoctorCompare(CPage* pPage, CPageItem* pItem)
{
    // The nothrow form gives null when memory runs out, so the caller has to be ready for a null
    // block.
    return new (std::nothrow) CBlockDoctorCompare(pPage, pItem);
}

CBlockDoctorCompare::CBlockDoctorCompare(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    m_ratingImage.strKey = "doctor_testgoods_rating";
    m_titleImage.strKey = "doctor_compare_title";
    LoadImages();
}

CBlockDoctorCompare::~CBlockDoctorCompare()
{
    // The request objects and the value manager were given this pointer, so both ties are cut
    // before the object goes away.
    _DeleteSocketData();
}

void CBlockDoctorCompare::LoadImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->GetAppImage(m_ratingImage);
    pSkin->GetAppImage(m_titleImage);
    // SetRect takes the title height from here; zero means the sections start at the very top.
    m_nTitleHeight =
        blockdoctorcompare::Loaded(m_titleImage.pImage) ? m_titleImage.pImage->GetHeight() : 0;
}

void CBlockDoctorCompare::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    // Each key is paired with the flag it sets. A missing or empty parameter leaves the flag as it
    // was, TRUE by default; text that does not start with a number becomes 0 through atoi and
    // switches the option off.
    for (auto [pszKey, pValue] : {std::pair<const char*, BOOL*>{"has_title", &m_bHasTitle},
                                  std::pair<const char*, BOOL*>{"show_no_data", &m_bShowNoData}})
    {
        auto it = params.find(pszKey);
        if (it != params.end() && !it->second.IsEmpty())
            *pValue = std::atoi(it->second.GetString());
    }
}

bool CBlockDoctorCompare::IsDiagnosedGoods(DWORD dwGoodsID)
{
    const CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    // Goods that the table does not hold count as not diagnosed, so Draw takes its no-data branch
    // for them, and for goods id 0 if the table has no such entry.
    return pGoods != nullptr && (pGoods->m_dwCategory & blockdoctorcompare::kAShareMask) != 0;
}

CString CBlockDoctorCompare::ScoreText(INT64 nScore)
{
    CString str;
    // Integer arithmetic cuts the second decimal instead of rounding it: 8567 gives 85 and 67 / 10
    // = 6, so the text reads 85.6.
    str.Format("%d.%d分", static_cast<int>(nScore / 100), static_cast<int>(nScore % 100 / 10));
    return str;
}

void CBlockDoctorCompare::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    m_rcClient.SetRect(0, 0, rc.Width(), rc.Height());
    const CRect& r = m_rcClient;
    const int th = m_bHasTitle ? m_nTitleHeight : 0;
    const int H = r.Height() - th;
    m_rcTitle.SetRect(r.left, r.top, r.right, r.top + th);
    // The first two sections have minimum heights and the third takes what is left. With H = 300
    // they get 100, 60 and 140 pixels; with H = 150 the minimums apply and they get 56, 50 and 44.
    // Below 106 the third section turns upside down, which NetBuyRows answers with zero rows.
    const int h1 = std::max(H / 3, 56);
    const int h2 = std::max(H / 5, 50);
    m_rcSection[0].SetRect(r.left, r.top + th, r.right, r.top + th + h1);
    m_rcSection[1].SetRect(r.left, m_rcSection[0].bottom, r.right, m_rcSection[0].bottom + h2);
    m_rcSection[2].SetRect(r.left, m_rcSection[1].bottom, r.right, r.bottom);
}

int CBlockDoctorCompare::SetGoods(DWORD dwGoodsID)
{
    // Setting the same goods again must not clear the figures or repeat the requests.
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    // A hidden block still drops the requests and the callback of the previous goods, so no answer
    // for them is awaited. SetVisible then relies on m_documents.Get() being null to know that it
    // has to ask.
    if (IsVisible())
        _RequestData();
    else
        _DeleteSocketData(); // asked for when shown
    return 1;
}

void CBlockDoctorCompare::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    LoadImages();
}

void CBlockDoctorCompare::_RequestData()
{
    // These two conditions let callers invoke this freely: a hidden block or one without goods
    // sends nothing and keeps its state.
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    ClearData();
    // Cancelling before sending keeps one set of requests and one registration per block, even
    // when this runs twice for the same goods.
    _DeleteSocketData();
    const INT32 nGoods = static_cast<INT32>(m_dwGoodsID);
    // When the documents cannot be sent, the quote request and the callback are skipped too, and
    // m_bCallback stays false.
    if (!m_documents.Send(this,
                          {{nGoods, doctor::kRatingDocument}, {nGoods, doctor::kCompanyDocument}}))
        return;
    m_quotes.Send(this, {m_dwGoodsID});
    CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
    // Remembers the registration so that _DeleteSocketData removes it once and can be called
    // repeatedly without harm.
    m_bCallback = true;
}

void CBlockDoctorCompare::_DeleteSocketData()
{
    m_documents.Cancel();
    m_quotes.Cancel();
    if (m_bCallback)
    {
        // The manager may not exist, for instance during shutdown; then there is nothing to
        // unregister from and the flag is simply reset.
        if (CValueDataManager* pValues = CValueDataManager::GetExisting())
            pValues->RemoveCallback(this);
        m_bCallback = false;
    }
}

void CBlockDoctorCompare::OnSockDataRefreshed(CNetworkData* pData)
{
    // ReplyOf tells whose answer this is: null means that the data does not belong to the document
    // request, and the quote request is tried next.
    if (CDS_DoctorInfoData* pReply = m_documents.ReplyOf(pData))
    {
        // An empty document is ignored, so the texts already held stay as they are.
        if (pReply->m_strText.GetLength() > 0)
        {
            const CString strText = pReply->m_strText;
            ShowDocument(static_cast<DWORD>(pReply->m_nGoodsID), strText, pReply->m_nType);
        }
        return;
    }
    // The reply's own content is not read here. It serves as a signal that the goods table can be
    // read again.
    if (m_quotes.ReplyOf(pData) != nullptr)
        RefreshNetBuy();
}

void CBlockDoctorCompare::OnValueDataChanged(DWORD dwGoodsID)
{
    if (dwGoodsID != 0 && dwGoodsID == m_dwGoodsID)
        RefreshNetBuy();
}

void CBlockDoctorCompare::InvalidateAll()
{
    // MFC's InvalidateRect asserts on a missing window, and data can arrive while the block has
    // none.
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
}

void CBlockDoctorCompare::ShowDocument(DWORD dwGoodsID, const CString& strText, int nType)
{
    // A document for other goods changes no text, since it may answer a question asked before the
    // goods changed. The repaint below still happens in that case.
    if (dwGoodsID == m_dwGoodsID && dwGoodsID != 0)
    {
        if (nType == doctor::kRatingDocument)
        {
            // The parser fills nine texts, but this block keeps just the two titles, which go
            // straight into members. The seven locals are discarded.
            CString strSummarize, strHowToDo, strCon, strTotal, strIndustry, strTechText,
                strTextureText;
            if (ParseDoctorRating(strText, strSummarize, strHowToDo, strCon, strTotal, strIndustry,
                                  strTechText, m_strTrendTitle, strTextureText,
                                  m_strQualityTitle) == -1)
                return;
        }
        else if (nType == doctor::kCompanyDocument)
        {
            CString strLess, strMore, strNew, strQuit;
            const int nResult = ParseIndustryCompare(strText, strLess, strMore, strNew, strQuit);
            m_strReduced = "减持 " + strLess;
            m_strAdded = "增持 " + strMore;
            m_strNew = "新进 " + strNew;
            m_strLeft = "退出 " + strQuit;
            if (nResult == -1)
                return;
        }
    }
    InvalidateAll();
    if (::IsWindow(m_hWnd))
        CBlockWnd::UpdateWindow();
}

void CBlockDoctorCompare::RefreshNetBuy()
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return;
    {
        // The lock covers all the reads, so the four amounts come from one state of the goods. The
        // inner scope releases it before the repaint is requested.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        const INT64 nToday = pGoods->GetValue(FIELD_MAINNET);
        // The order is today, 5, 10 and 20 days and must match the labels in DrawNetBuySection.
        // The 5-day figure is used as it stands, while today's amount is added to the stored 10
        // and 20-day sums: a stored -10 with 3 today shows -7.
        m_netBuy = {nToday, pGoods->GetValue(FIELD_MAINNET5),
                    nToday + pGoods->m_pxDoctorNetBuy[0].GetValue(),
                    nToday + pGoods->m_pxDoctorNetBuy[1].GetValue()};
    }
    InvalidateAll();
}

void CBlockDoctorCompare::ClearData()
{
    m_strTrendTitle.Empty();
    m_strQualityTitle.Empty();
    m_strReduced.Empty();
    m_strAdded.Empty();
    m_strNew.Empty();
    m_strLeft.Empty();
    // Gives the vector its four entries. Before the first _RequestData or RefreshNetBuy it is
    // empty, and NetBuyRows then returns zero.
    m_netBuy.assign(4, 0);
    if (::IsWindow(m_hWnd))
    {
        CRect rc;
        // UnionRect yields the smallest rectangle around both title places, so one call erases the
        // two old titles. The other figures are repainted by the InvalidateAll that follows an
        // answer.
        rc.UnionRect(&m_rcHit[kHitTrend], &m_rcHit[kHitQuality]);
        InvalidateRect(&rc, TRUE);
    }
}

bool CBlockDoctorCompare::IsOutsideClient(int nLeft, int nTop, int nRight, int nBottom) const
{
    const CRect& r = m_rcClient;
    // Edges that touch the client's edges still count as inside. An inverted rectangle counts as
    // outside, which lets callers use one test for both lack of room and a negative height.
    return nLeft < r.left || nTop < r.top || nRight > r.right || nBottom > r.bottom ||
           nLeft > nRight || nTop > nBottom;
}

int CBlockDoctorCompare::NetBuyRows() const
{
    const CRect& s = m_rcSection[2];
    const int h3 = s.Height();
    // A margin of 4 pixels above and below is taken from a height of 9 upwards, where at least one
    // pixel remains. DrawNetBuySection uses the same rule, and the two must stay in step.
    const int e = h3 >= 9 ? 4 : 0;
    if (IsOutsideClient(s.left, s.top + e, s.right, s.bottom - e))
        return 0;
    // Counts whole rows: a height of 44 gives (44 - 8) / 18 = 2, and a height of 140 gives 7,
    // which is cut to the four amounts held.
    const int nRows = (h3 - 2 * e) / blockdoctorcompare::kRowHeight;
    return std::clamp(nRows, 0, static_cast<int>(m_netBuy.size()));
}

void CBlockDoctorCompare::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    // The background first: the block repaints parts on their own and old texts would show.
    CBlockWnd::Draw(pDC);
    // Mode, font and colour are saved here and put back at the end, because the device context
    // belongs to the caller.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltextb"));
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("x_title"));
    constexpr UINT kCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (m_bHasTitle)
    {
        if (blockdoctorcompare::Loaded(m_titleImage.pImage))
            m_titleImage.pImage->Draw(
                pDC->GetSafeHdc(), m_rcTitle,
                CRect(0, 0, m_titleImage.pImage->GetWidth(), m_titleImage.pImage->GetHeight()));
        CRect rc = m_rcTitle;
        pDC->DrawText("诊股评级", &rc, kCentre);
    }
    if (!IsDiagnosedGoods(m_dwGoodsID))
    {
        // Section 1 is not drawn: its old click places must not open the doctor page.
        for (CRect& rc : m_rcHit)
            rc.SetRectEmpty();
        if (m_bShowNoData)
        {
            CRect rc = m_rcClient;
            pDC->DrawText("诊股功能只针对A股个股", &rc, kCentre);
        }
    }
    else
    {
        // Each section saves the font and colour it finds and puts them back, so the original font
        // is selected first and the restoring lines below hold for both branches.
        pDC->SelectObject(pOldFont);
        DrawRatingSection(pDC);
        DrawInOutSection(pDC);
        DrawNetBuySection(pDC);
    }
    pDC->SelectObject(pOldFont);
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
}

void CBlockDoctorCompare::DrawRatingSection(CDC* pDC)
{
    const CRect& s = m_rcSection[0];
    const int W = s.Width();
    CImage* pImage = m_ratingImage.pImage;
    const bool bPicture = blockdoctorcompare::Loaded(pImage);
    // The rating frames are stacked vertically in one picture, so a frame is the full width and a
    // fraction of the height. Without a picture, 104 by 50 pixels are reserved and the layout
    // beside it still works.
    const int fh = bPicture ? pImage->GetHeight() / doctor::kRatingFrames : 50;
    const int fw = bPicture ? pImage->GetWidth() : 104;
    // Centres the frame in the section: 100 pixels of height and a 50-pixel frame leave 25 above.
    // A frame as tall as the section or taller starts at its top.
    const int off = s.Height() - fh < 1 ? 0 : (s.Height() - fh) / 2;
    m_rcHit[kHitPicture].SetRect(s.left + 5, s.top + off, s.left + 5 + fw, s.top + off + fh);
    const CRect& rcPicture = m_rcHit[kHitPicture];
    // Scores start at 2/5 of the width and titles at 4/5, each line being half a frame high. For W
    // = 300 the scores span 120 to 206 and the titles 240 to 290; for W = 240 the titles end at
    // 232, because 8 pixels stay free on the right.
    CRect a(s.left + W * 2 / 5, rcPicture.top, 0, rcPicture.top + fh / 2);
    a.right = a.left + 86;
    CRect b(a.left + W * 2 / 5, a.top, 0, a.bottom);
    b.right = std::min<int>(b.left + 50, s.right - 8);
    // Must be stored before the loop below, which moves the rectangle down line by line.
    m_rcScore = a;
    if (bPicture)
    {
        // The clamp keeps the source rectangle inside the picture, whatever frame number comes
        // back.
        const int k = std::clamp(GetRatingFrame(m_dwGoodsID), 0, doctor::kRatingFrames - 1);
        // Goods without a rating get no frame, yet their picture place stays clickable.
        if (IsRatedGoods(m_dwGoodsID))
            pImage->Draw(pDC->GetSafeHdc(), rcPicture, CRect(0, k * fh, fw, k * fh + fh));
        DrawBorderLine(pDC, CRect(s.left + 8, s.top, s.right - 8, s.bottom),
                       GetSkinColor("border_line_light"), GetSkinColor("border_line_dark"), 1);
    }
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    const COLORREF clrScore = CResourceManager::getInstance()->GetAppColor("color_ex21");
    CFont* pOldFont = pDC->GetCurrentFont();
    const COLORREF clrOld = pDC->GetTextColor();
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    constexpr UINT kRight = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    const std::pair<const char*, int> rows[] = {{"走势:", FIELD_SCORE_TREND},
                                                {"质地:", FIELD_SCORE_QUALITY}};
    for (const auto& [pszWord, nField] : rows)
    {
        pDC->SelectObject(GetSkinFont("normaltext"));
        pDC->SetTextColor(GetSkinColor("x_title"));
        pDC->DrawText(pszWord, &a, kLeft);
        pDC->SelectObject(GetSkinFont("normaltextb"));
        pDC->SetTextColor(clrScore);
        // Word and number share one rectangle, the word aligned left and the number right. Missing
        // goods give a score of 0, shown as 0.0.
        pDC->DrawText(ScoreText(pGoods ? pGoods->GetValue(nField) : 0), &a, kRight);
        a.OffsetRect(0, a.Height());
    }
    pDC->SelectObject(GetSkinFont("normaltextb"));
    pDC->SetTextColor(clrScore);
    constexpr UINT kCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The title places are recorded even when the titles are still empty, so they react to the
    // mouse before the document arrives.
    m_rcHit[kHitTrend] = b;
    pDC->DrawText(m_strTrendTitle, &b, kCentre);
    b.OffsetRect(0, b.Height());
    m_rcHit[kHitQuality] = b;
    pDC->DrawText(m_strQualityTitle, &b, kCentre);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CBlockDoctorCompare::DrawInOutSection(CDC* pDC)
{
    const CRect& s = m_rcSection[1];
    const int W = s.Width();
    // Heading and counts take 28 + 22 = 50 pixels, centred when there is more room: a section 60
    // high starts them 5 pixels down.
    const int y0 = s.Height() > 50 ? s.top + (s.Height() - 50) / 2 : s.top;
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("normaltext"));
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("stockname"));
    CRect rcHead(s.left + 8, y0, s.right, y0 + 28);
    pDC->DrawText("机构进出", &rcHead, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(GetSkinColor("text"));
    if (!IsOutsideClient(s.left + 8, y0 + 28, s.right, y0 + 50))
    {
        // The array order is the column order from left to right, each column being a quarter of
        // the section's width.
        const CString* texts[] = {&m_strLeft, &m_strNew, &m_strAdded, &m_strReduced};
        for (int i = 0; i < 4; ++i)
        {
            CRect rc(s.left + 8 + i * (W / 4), y0 + 28, s.left + 8 + (i + 1) * (W / 4), y0 + 50);
            pDC->DrawText(*texts[i], &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    DrawBorderLine(pDC, CRect(s.left + 8, s.top, s.right - 8, s.bottom),
                   GetSkinColor("border_line_light"), GetSkinColor("border_line_dark"), 1);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CBlockDoctorCompare::DrawNetBuySection(CDC* pDC)
{
    const int nRows = NetBuyRows();
    if (nRows <= 0)
        return;
    const CRect& s = m_rcSection[2];
    const int e = s.Height() >= 9 ? 4 : 0;
    // Names and amounts share a row that ends at three quarters of the width: a section 308 wide
    // gives 8 to 233.
    CRect row(s.left + 8, s.top + e, s.left + 8 + (s.Width() - 8) * 3 / 4,
              s.top + e + blockdoctorcompare::kRowHeight);
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    const COLORREF clrOld = pDC->GetTextColor();
    const char* const labels[] = {"机构当日净买", "机构5日净买", "机构10日净买", "机构20日净买"};
    // The second condition protects the label array, should the vector ever hold more than four
    // amounts.
    for (int i = 0; i < nRows && i < 4; ++i)
    {
        pDC->SetTextColor(GetSkinColor("text"));
        pDC->DrawText(labels[i], &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        const INT64 v = m_netBuy[i];
        CString strNumber, strUnit, strAmount;
        FormatVolume(v, strNumber, strUnit);
        strAmount.Format("%s%s元", strNumber.GetString(), strUnit.GetString());
        // The colour follows the raw amount's sign, so a small loss that is formatted down still
        // shows as a fall.
        pDC->SetTextColor(GetSkinColor(v < 0 ? "fall" : (v > 0 ? "rise" : "equal")));
        pDC->DrawText(strAmount, &row, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        row.OffsetRect(0, blockdoctorcompare::kRowHeight);
    }
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CBlockDoctorCompare::MouseMove(UINT nFlags, CPoint pt)
{
    CBlockWnd::MouseMove(nFlags, pt);
    // PtInRect is false for an empty rectangle, which is how the rectangles emptied in Draw stop
    // reacting to tips, cursor and clicks.
    for (const CRect& rc : m_rcHit)
        if (rc.PtInRect(pt))
        {
            ShowSystemTips("点击可查看更多", rc);
            ::SetCursor(GetSkinCursor(blockdoctorcompare::kHandCursor));
            return;
        }
    ::SetCursor(GetSkinCursorSlot(0));
}

void CBlockDoctorCompare::LButtonDown(UINT nFlags, CPoint pt)
{
    CBlockWnd::LButtonDown(nFlags, pt);
    for (const CRect& rc : m_rcHit)
        if (rc.PtInRect(pt))
        {
            // With the mouse captured, the release reaches this block even if the pointer has left
            // it, so LButtonUp can end the click.
            SetCapture();
            return;
        }
}

void CBlockDoctorCompare::LButtonUp(UINT nFlags, CPoint pt)
{
    CBlockWnd::LButtonUp(nFlags, pt);
    // Holding the capture shows that the press began on one of the hit places; a release without
    // it is no click here.
    if (!::IsWindow(m_hWnd) || ::GetCapture() != m_hWnd)
        return;
    ::ReleaseCapture();
    // Indexed like the Hit enumeration, so a new hit place needs its code at the same position.
    // The place under the release decides what opens, not the place pressed.
    const int codes[kHitCount] = {kOpenRating, kOpenTrend, kOpenQuality};
    for (int i = 0; i < kHitCount; ++i)
        if (m_rcHit[i].PtInRect(pt))
        {
            if (m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
                m_pPage->PostMessage(WM_DOCTOR_COMPARE_OPEN_DETAIL, m_dwGoodsID, codes[i]);
            return;
        }
}

void CBlockDoctorCompare::OnKillFocus(CWnd* pNewWnd)
{
    CBlockWnd::OnKillFocus(pNewWnd);
    // Ends a click that was under way: without the capture, a later release opens nothing.
    if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CBlockDoctorCompare::SetVisible(BOOL bVisible)
{
    // Has to be read before the base call, which may change the answer; the request belongs to the
    // change from hidden to shown.
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    if (bVisible && !bWasVisible && m_documents.Get() == nullptr)
        _RequestData();
}

void CBlockDoctorCompare::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // _RequestData cancels as well, but it returns early for a hidden block. Cancelling here drops
    // the old requests in that case too, and the next SetVisible asks afresh.
    _DeleteSocketData();
    _RequestData();
}
