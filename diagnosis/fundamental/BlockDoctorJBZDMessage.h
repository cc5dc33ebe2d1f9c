#pragma once
// CBlockDoctorJBZD_Message ("blockdoctorjbzd_message"): the news evaluation tab of the
// fundamental diagnosis. The stock news document (20000) gives the headline verdict and the
// lines of news about the stock; the industry news document (60000, keyed by the diagnosis
// industry) the lines of news about its industry. Each line carries its date, an effect word
// and its icon (good, bad, neutral); a click opens the article in the news reader.
#include "diagnosis/fundamental/BlockDoctorJBZD.h"
#include "platform/wqframe/ResourceManager.h"

#include <vector>

class CBlockDoctorJBZD_Message : public CBlockDoctorJBZD
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD_Message)
public:
    // Which list a line belongs to; also the kind its opened news carries.
    enum List
    {
        kStockList = 0,
        kIndustryList = 1,
    };
    enum Effect
    {
        kGood = 0,
        kBad,
        kNeutral,
    };

    CBlockDoctorJBZD_Message(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD_Message() override;

    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) override;
    void OnSkinChanged() override;

    // The effect of a line's effect text in a list: the list's positive word first ("利好" for
    // the stock, "利多" for the industry), then "利空"; its tag word is that word or "一般".
    static Effect EffectOf(int nList, const CString& strEffect);
    static CString EffectWord(int nList, Effect effect);
    // "2013-07-05  " of 20130705.
    static CString DateText(const CString& strDate);

    CBlockTextCtrl& GetStockNews() { return m_stockNews; }
    CBlockTextCtrl& GetIndustryNews() { return m_industryNews; }
    const std::vector<CTextCtrlItem>& GetLines(int nList) const
    {
        return nList == kStockList ? m_stockLines : m_industryLines;
    }
    CImage* GetIcon(Effect effect) const { return m_icons[effect].pImage; }

protected:
    std::vector<CDoctorRequest::Key> WantedDocuments() const override;
    int HeadlineDocumentType() const override;
    void ClearDocument(int nType) override;
    void LayoutBody(int cx, int cy) override;
    void CreateControls() override;

private:
    // Builds the lines of a list when the three lists have one length; else the old lines stay.
    void BuildLines(int nList, const CStringArray& arrDates, const CStringArray& arrEffects,
                    const CStringArray& arrTitles, const CStringArray& arrNewsIDs);
    // Hands a list's lines to its control with its title.
    void ShowLines(int nList);
    void LoadIcons();

    CBlockTextCtrl m_stockNews;
    CBlockTextCtrl m_industryNews;
    std::vector<CTextCtrlItem> m_stockLines;
    std::vector<CTextCtrlItem> m_industryLines;
    _tagImageItem m_icons[3];
    CRect m_rcStockNews;
    CRect m_rcIndustryNews;
};

CBlockWnd* NewBlockDoctorJBZD_Message(CPage* pPage, CPageItem* pItem);
