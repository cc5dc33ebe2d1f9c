/*
 * Turns two news documents into two lists of lines and shows them side by side. ShowDocument
 * accepts an answer, a parser splits it into parallel arrays, BuildLines makes control items of
 * them, and ShowLines hands the items to the list's text control. The items stay in m_stockLines
 * and m_industryLines, so a skin change can give them new icons and show them again without
 * another request. The icons have to be loaded before lines are built, because a line takes over
 * the image pointer.
 */
#include "diagnosis/fundamental/BlockDoctorJBZDMessage.h"

#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD_Message, CBlockDoctorJBZD)

namespace blockdoctorjbzdmessage
{

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

bool IsMade(const CWnd& wnd)
{
    return ::IsWindow(wnd.GetSafeHwnd()) != FALSE;
}

} // namespace blockdoctorjbzdmessage

CBlockWnd* NewBlockDoctorJBZD_Message(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation gives null instead of an exception, so the caller has to test the
    // result.
    return new (std::nothrow) CBlockDoctorJBZD_Message(pPage, pItem);
}

CBlockDoctorJBZD_Message::CBlockDoctorJBZD_Message(CPage* pPage, CPageItem* pItem)
    : CBlockDoctorJBZD(pPage, pItem)
{
    m_icons[kGood].strKey = "doctor_jbzd_goodmsg";
    m_icons[kBad].strKey = "doctor_jbzd_badmsg";
    m_icons[kNeutral].strKey = "doctor_jbzd_commonmsg";
    // The lookup goes by strKey, so the three keys have to be set before this call.
    LoadIcons();
}

CBlockDoctorJBZD_Message::~CBlockDoctorJBZD_Message()
{
    // Runs here while the lists and controls of this class still exist; the base destructor starts
    // after they are gone.
    _DeleteSocketData();
}

void CBlockDoctorJBZD_Message::LoadIcons()
{
    for (_tagImageItem& icon : m_icons)
        CResourceManager::getInstance()->GetAppImage(icon);
}

std::vector<CDoctorRequest::Key> CBlockDoctorJBZD_Message::WantedDocuments() const
{
    // The two keys differ in kind: the stock news goes by the goods' ID, the industry news by the
    // industry ID derived from it. ShowDocument compares answers against the same two IDs.
    return {{static_cast<INT32>(m_dwGoodsID), doctor::kStockNewsDocument},
            {GetDoctorIndustryID(m_dwGoodsID), doctor::kIndustryNewsDocument}};
}

int CBlockDoctorJBZD_Message::HeadlineDocumentType() const
{
    return doctor::kStockNewsDocument;
}

void CBlockDoctorJBZD_Message::CreateControls()
{
    // The control is registered with the address of its rectangle, which LayoutBody fills in.
    AddControl(&m_stockNews, &m_rcStockNews, true);
    AddControl(&m_industryNews, &m_rcIndustryNews, true);
}

void CBlockDoctorJBZD_Message::LayoutBody(int cx, int cy)
{
    // The stock list has a fixed place on the left, while the industry list hangs on the right
    // edge. With cx = 820 it spans 408 to 802; from a width of 809 up it stays clear of the
    // separator, which ends at 397.
    m_rcStockNews.SetRect(40, 68, 385, cy - 4);
    m_rcVSeparators.assign(1, CRect(395, 64, 397, cy - 10));
    m_rcIndustryNews.SetRect(cx - 412, 68, cx - 18, cy - 10);
}

CBlockDoctorJBZD_Message::Effect CBlockDoctorJBZD_Message::EffectOf(int nList,
                                                                    const CString& strEffect)
{
    // A text with both words counts as good because this test returns first. "利多" in the stock
    // list does not match here and ends as neutral unless "利空" is found too.
    if (strEffect.Find(nList == kStockList ? "利好" : "利多") >= 0)
        return kGood;
    if (strEffect.Find("利空") >= 0)
        return kBad;
    return kNeutral;
}

CString CBlockDoctorJBZD_Message::EffectWord(int nList, Effect effect)
{
    // Has to stay the inverse of EffectOf: OnSkinChanged reads the effect back from this word.
    if (effect == kGood)
        return nList == kStockList ? "利好" : "利多";
    return effect == kBad ? "利空" : "一般";
}

CString CBlockDoctorJBZD_Message::DateText(const CString& strDate)
{
    // 20130705 splits into 2013, 705 / 100 = 7 and 5. A text that does not start with a number
    // gives 0 and so "0000-00-00  ".
    const int nDate = std::atoi(strDate.GetString());
    CString str;
    str.Format("%04d-%02d-%02d  ", nDate / 10000, nDate % 10000 / 100, nDate % 100);
    return str;
}

void CBlockDoctorJBZD_Message::BuildLines(int nList, const CStringArray& arrDates,
                                          const CStringArray& arrEffects,
                                          const CStringArray& arrTitles,
                                          const CStringArray& arrNewsIDs)
{
    const INT_PTR n = arrDates.GetSize();
    if (arrEffects.GetSize() != n || arrTitles.GetSize() != n)
        return;
    std::vector<CTextCtrlItem>& lines = nList == kStockList ? m_stockLines : m_industryLines;
    lines.clear();
    for (INT_PTR i = 0; i < n; ++i)
    {
        CTextCtrlItem item;
        item.m_strDate = DateText(arrDates[i]);
        item.m_strTitle = arrTitles[i];
        // The ID list may be shorter than the others; lines beyond its end keep the link key a new
        // item starts with.
        if (i < arrNewsIDs.GetSize())
            item.m_strLinkKey = arrNewsIDs[i];
        const Effect effect = EffectOf(nList, arrEffects[i]);
        item.m_strTag = EffectWord(nList, effect);
        item.m_pIcon = m_icons[effect].pImage;
        item.m_nKind = nList;
        lines.push_back(item);
    }
}

void CBlockDoctorJBZD_Message::ShowLines(int nList)
{
    CBlockTextCtrl& control = nList == kStockList ? m_stockNews : m_industryNews;
    // Without a control window the lines just stay in their member list.
    if (!blockdoctorjbzdmessage::IsMade(control))
        return;
    const COLORREF clrBack = blockdoctorjbzdmessage::AppColor("color_ex0");
    control.m_nMode = CBlockTextCtrl::MODE_ITEMS;
    control.m_nDateColumnWidth = 80;
    control.m_bClickable = TRUE;
    control.m_bItemLines = TRUE;
    control.SetTitle(nList == kStockList ? "个股消息面影响" : "行业消息面影响",
                     GetSkinFont("normaltext"), blockdoctorjbzdmessage::AppColor("color_ex44"),
                     clrBack, 0);
    control.SetTextItems(nList == kStockList ? m_stockLines : m_industryLines,
                         blockdoctorjbzdmessage::AppColor("color_ex45"), GetSkinFont("smallint"),
                         GetSkinColor("text"), clrBack, TRUE);
    control.m_bImageTips = TRUE;
    control.Invalidate(FALSE);
}

void CBlockDoctorJBZD_Message::ShowDocument(DWORD dwGoodsID, int nType, const CString& strText)
{
    if (nType == doctor::kStockNewsDocument && IsCurrentGoods(dwGoodsID))
    {
        CString strSummary;
        CStringArray arrDates, arrDescriptions, arrInfos, arrNewsIDs;
        // A failed parse leaves before the headline or the lines are touched, so the previous news
        // stays.
        if (ParseStockNews(strText, strSummary, arrDates, arrDescriptions, arrInfos, arrNewsIDs) !=
            0)
            return;
        SetHeadlineText(strSummary);
        BuildLines(kStockList, arrDates, arrDescriptions, arrInfos, arrNewsIDs);
        ShowLines(kStockList);
    }
    else if (nType == doctor::kIndustryNewsDocument &&
             static_cast<INT32>(dwGoodsID) == GetDoctorIndustryID(m_dwGoodsID))
    {
        // Here dwGoodsID carries an industry ID, so the answer fits as long as the current goods
        // belongs to that industry.
        CStringArray arrDates, arrEffects, arrTitles, arrNewsIDs;
        if (ParseIndustryNews(strText, arrDates, arrEffects, arrTitles, arrNewsIDs) != 0)
            return;
        BuildLines(kIndustryList, arrDates, arrEffects, arrTitles, arrNewsIDs);
        ShowLines(kIndustryList);
    }
    else
        return;
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockDoctorJBZD_Message::ClearDocument(int nType)
{
    if (nType == doctor::kStockNewsDocument)
    {
        m_stockLines.clear();
        ShowLines(kStockList);
    }
    else if (nType == doctor::kIndustryNewsDocument)
    {
        m_industryLines.clear();
        ShowLines(kIndustryList);
    }
}

void CBlockDoctorJBZD_Message::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockDoctorJBZD::OnSkinChanged();
    // Has to come before the loop, which copies the fresh image pointers into the existing lines.
    LoadIcons();
    for (int nList : {kStockList, kIndustryList})
    {
        std::vector<CTextCtrlItem>& lines = nList == kStockList ? m_stockLines : m_industryLines;
        for (CTextCtrlItem& item : lines)
        {
            item.m_strTag.Trim();
            // The tag is a word from EffectWord, so "利空" leads back to kBad and the line needs no
            // separate effect field.
            item.m_pIcon = m_icons[EffectOf(nList, item.m_strTag)].pImage;
        }
        ShowLines(nList);
        CBlockTextCtrl& control = nList == kStockList ? m_stockNews : m_industryNews;
        if (blockdoctorjbzdmessage::IsMade(control))
            control.RefreshSkin();
    }
}
