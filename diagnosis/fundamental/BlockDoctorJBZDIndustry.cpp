/*
 * Fills three text controls from three documents and paints a fourth text, the outlook, straight
 * onto the block. ShowDocument stores the outlook as two strings; DrawBody joins and wraps them,
 * and decides while painting whether a link is needed. The link rectangle is the state shared
 * between painting and clicking: DrawBody sets it, and LButtonUp tests it and opens the article
 * built by ArticleBody. A click can therefore only hit a link that the latest painting drew.
 */
#include "diagnosis/fundamental/BlockDoctorJBZDIndustry.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "core/base/TrackMouse.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD_Industry, CBlockDoctorJBZD)

namespace blockdoctorjbzdindustry
{

constexpr COLORREF kLinkColour = RGB(0, 160, 255);
constexpr const char* kLinkText = "查看更多";
constexpr const char* kOutlookTitle = "现状与未来";

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

} // namespace blockdoctorjbzdindustry

CBlockWnd* NewBlockDoctorJBZD_Industry(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorJBZD_Industry(pPage, pItem);
}

CBlockDoctorJBZD_Industry::CBlockDoctorJBZD_Industry(CPage* pPage, CPageItem* pItem)
    : CBlockDoctorJBZD(pPage, pItem)
{
}

CBlockDoctorJBZD_Industry::~CBlockDoctorJBZD_Industry()
{
    _DeleteSocketData();
}

std::vector<CDoctorRequest::Key> CBlockDoctorJBZD_Industry::WantedDocuments() const
{
    const INT32 nGoods = static_cast<INT32>(m_dwGoodsID);
    // The third key carries an industry ID where the other two carry the goods ID, so its reply
    // cannot be matched with IsCurrentGoods; ShowDocument compares it with GetDoctorIndustryID
    // instead.
    return {{nGoods, doctor::kCompanyDocument},
            {nGoods, doctor::kIndustryBackgroundDocument},
            {GetDoctorIndustryID(m_dwGoodsID), doctor::kIndustryNewsDocument}};
}

int CBlockDoctorJBZD_Industry::HeadlineDocumentType() const
{
    return doctor::kIndustryBackgroundDocument;
}

void CBlockDoctorJBZD_Industry::CreateControls()
{
    AddControl(&m_company, &m_rcCompany, false);
    AddControl(&m_analysis, &m_rcAnalysis, true);
    AddControl(&m_news, &m_rcNews, true);
}

void CBlockDoctorJBZD_Industry::LayoutBody(int cx, int cy)
{
    // Assigning replaces the old separator, so repeated size changes leave exactly one. With cx
    // 800 it covers 400 to 402, and the right column of text runs from 435 to 780.
    m_rcVSeparators.assign(1, CRect(cx / 2, 64, cx / 2 + 2, cy - 10));
    m_rcCompany.SetRect(40, 68, 384, 164);
    m_rcAnalysis.SetRect(40, 165, 384, 377);
    m_rcNews.SetRect(cx - 365, 68, cx - 20, 328);
    m_rcOutlook.SetRect(cx - 365, 328, cx, cy);
}

void CBlockDoctorJBZD_Industry::ClearDocument(int nType)
{
    if (nType == doctor::kCompanyDocument)
        ClearControl(m_company);
    else if (nType == doctor::kIndustryBackgroundDocument)
    {
        ClearControl(m_analysis);
        m_strPresent.Empty();
        m_strFuture.Empty();
        // The link goes together with its text; otherwise a click before the next painting would
        // still land on the old rectangle.
        m_rcLink.SetRectEmpty();
    }
    else if (nType == doctor::kIndustryNewsDocument)
        ClearControl(m_news);
}

void CBlockDoctorJBZD_Industry::ShowDocument(DWORD dwGoodsID, int nType, const CString& strText)
{
    // Each branch checks both the type and the ID, and parses into locals before showing anything,
    // so a stale or malformed document returns without changing the tab.
    if (nType == doctor::kIndustryBackgroundDocument && IsCurrentGoods(dwGoodsID))
    {
        CString strPosition, strEvaluation, strCurrent, strFuture;
        if (ParseIndustryBackground(strText, strPosition, strEvaluation, strCurrent, strFuture) !=
            0)
            return;
        SetHeadlineText(strPosition);
        SetControlText(m_analysis, "行业面分析", strEvaluation);
        m_strPresent = strCurrent;
        m_strFuture = strFuture;
    }
    else if (nType == doctor::kCompanyDocument && IsCurrentGoods(dwGoodsID))
    {
        CString strIndustry;
        if (ParseIndustryKeyword(strText, strIndustry) != 0)
            return;
        SetControlText(m_company, "", strIndustry);
    }
    else if (nType != doctor::kCompanyDocument && nType != doctor::kIndustryBackgroundDocument &&
             static_cast<INT32>(dwGoodsID) == GetDoctorIndustryID(m_dwGoodsID))
    {
        CStringArray arrTitles;
        if (ParseIndustryNewsTitles(strText, arrTitles) != 0)
            return;
        CString strBody;
        for (INT_PTR i = 0; i < arrTitles.GetSize(); ++i)
            strBody += arrTitles[i] + "\n";
        SetControlText(m_news, "行业面影响", strBody);
    }
    else
        return;
    // The outlook is no control of its own, so new text appears only once the block itself is
    // painted again.
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockDoctorJBZD_Industry::DrawBody(CDC* pDC)
{
    const CRect& area = m_rcOutlook;
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("normaltext"));
    pDC->SetTextColor(GetSkinColor("stockname"));
    CRect rcTitle(area.left, area.top, area.right, area.top + 20);
    pDC->DrawText(blockdoctorjbzdindustry::kOutlookTitle, &rcTitle,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(GetSkinColor("title"));
    // The two texts are wrapped as one run with nothing put between them; the article opened by
    // the link separates them with a line break.
    const CString strText = m_strPresent + m_strFuture;
    const CRect rcText(area.left, area.top + 20, area.right, area.bottom);
    const CSize sizeA = GetDigitFontSize("smallint");
    const int a = sizeA.cy;
    // Without the metrics no line height exists: nothing to wrap into.
    const int nLineHeight = a + a / 2;
    int nBytesUsed = 0, nLastLineBytes = 0;
    int nLines = nLineHeight > 0 ? DrawWrappedText(pDC, strText, rcText, nLineHeight, nBytesUsed,
                                                   nLastLineBytes)
                                 : 0;
    // Emptied on every painting, so when the text now fits, the link of an earlier painting can no
    // longer be clicked.
    m_rcLink.SetRectEmpty();
    if (nLines > 0)
    {
        const int nDrawn = nLines;
        // When there is room below and the last line is estimated, by digit width, to be wider
        // than the area, the link moves down one line so as not to cover the text. With 7 pixel
        // digits and a width of 365, 53 bytes count as 371 and trigger this. nDrawn keeps the
        // count from before this shift for the cut test below.
        if (nLines < rcText.Height() / nLineHeight && nLastLineBytes * sizeA.cx > rcText.Width())
            ++nLines;
        // Subtracting half a digit height removes the spacing below the last line. With 10 lines
        // of 18 and a height of 12 the bottom is 174 below the text's top, and the link takes 162
        // to 174.
        const int nTextBottom = nLines * nLineHeight - a / 2 + rcText.top;
        // The last line that fits takes the whole rest of the text behind its ellipsis: the
        // text also did not fit when that line is wider than the half it is drawn into.
        const bool bCut = nDrawn >= rcText.Height() / nLineHeight &&
                          pDC->GetTextExtent(strText.Right(nLastLineBytes)).cx > rcText.Width() / 2;
        if (nBytesUsed < strText.GetLength() || bCut)
        {
            // The link is eight digit widths wide and ends 16 pixels before the right edge; this
            // same rectangle serves drawing, underline and hit test.
            m_rcLink.SetRect(area.right - 16 - 8 * sizeA.cx, nTextBottom - a, area.right - 16,
                             nTextBottom);
            pDC->SetTextColor(blockdoctorjbzdindustry::kLinkColour);
            pDC->DrawText(blockdoctorjbzdindustry::kLinkText, &m_rcLink, DT_LEFT | DT_SINGLELINE);
            DrawSolidLine(pDC, m_rcLink.left, m_rcLink.bottom - 2, m_rcLink.right,
                          m_rcLink.bottom - 2, blockdoctorjbzdindustry::kLinkColour);
        }
    }
    pDC->SelectObject(pOldFont);
}

CString CBlockDoctorJBZD_Industry::ArticleBody(CString strPresent, CString strFuture)
{
    strPresent.Trim();
    strFuture.Trim();
    // Both parameters are copies, so trimming leaves the caller's strings alone. A text of blanks
    // only counts as empty, and one empty text is enough to give no article.
    if (strPresent.IsEmpty() || strFuture.IsEmpty())
        return CString();
    CString strFirst, strSecond;
    strFirst.Format("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;%s<br/>",
                    strPresent.GetString());
    strSecond.Format("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;%s", strFuture.GetString());
    return strFirst + strSecond;
}

void CBlockDoctorJBZD_Industry::LButtonUp(UINT nFlags, CPoint pt)
{
    // An empty rectangle contains no point, so without a link each click goes on to the base
    // class.
    if (!m_rcLink.PtInRect(pt))
    {
        CBlockDoctorJBZD::LButtonUp(nFlags, pt);
        return;
    }
    m_strPresent.Trim();
    m_strFuture.Trim();
    const CString strBody = ArticleBody(m_strPresent, m_strFuture);
    // A click on the link while one of the texts is blank opens nothing and is not passed to the
    // base class either.
    if (strBody.IsEmpty())
        return;
    CDlgNewsContent::GetInstance()->ShowArticle(blockdoctorjbzdindustry::kOutlookTitle, " ",
                                                strBody);
}

void CBlockDoctorJBZD_Industry::MouseMove(UINT nFlags, CPoint pt)
{
    TrackMouse(TME_HOVER | TME_LEAVE, 200, m_hWnd);
    CBlockDoctorJBZD::MouseMove(nFlags, pt);
}
