#pragma once
// CPageF10Compare ("page_f10compare"): the company information of two A-shares side by side.
// The tab strip "comapref10tab" lists the sections of the left stock; a section chosen there
// (3066) shows in "left_blockf10" and, looked up by its title in the right stock's own list,
// in "right_blockf10". The heads "left_f10comparehead" and "right_f10comparehead" show the
// two stocks. The command block "compare_rightcmd" opens the second-stock picker (3059) and
// switches to the chart comparison "page_compare" (3062); a stock picked there (3460) becomes
// the right stock. Opened with 2050 and the parameters "left_goodsid" and "right_goodsid".
#include "core/news/NewsTitleData.h"
#include "platform/wqframe/Page.h"

class CBlockF10;
class CCompareWnd;

#define WM_F10COMPARE_SHOW_PICKER 3059
#define WM_F10COMPARE_OPEN_COMPARE 3062

class CPageF10Compare : public CPage, public news::IUpdateNewsTitleDataListener
{
    DECLARE_DYNAMIC(CPageF10Compare)
public:
    // The news type of the company-information sections, and how many are asked for.
    static constexpr int kNewsType = 100;
    static constexpr int kMaxSections = 100;

    CPageF10Compare() = default;
    ~CPageF10Compare() override;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    // A stock that is not accepted changes nothing; an accepted one becomes the right stock,
    // both sides' blocks get their goods and the right stock's list is asked for. Answers 0.
    int SetGoods(DWORD dwGoodsID) override;

    // Shanghai 600000-699998, Shenzhen 000001-009999 and 300000-309999.
    static bool IsAcceptedGoods(DWORD dwGoodsID);

    // The provider's list of the right stock is complete.
    void OnUpdateNewsTitle();
    // news::IUpdateNewsTitleDataListener: only the complete list is acted on.
    void OnNewsTitleUpdated() override {}
    void OnNewsTitleCompleted() override { OnUpdateNewsTitle(); }

    // The first right section of that title; an empty item when there is none.
    news::CNewsTitle FindSection(const CString& strTitle) const;

    // State, for tests.
    DWORD GetLeftGoodsID() const { return m_dwLeftGoodsID; }
    DWORD GetRightGoodsID() const { return m_dwRightGoodsID; }
    const CSortArray<news::CNewsTitle>& GetRightSections() const { return m_arRightSections; }
    const news::CNewsTitle& GetCurrentSection() const { return m_curSection; }
    news::CNewsTitleData_Socket* GetProvider() const { return m_pProvider; }
    CCompareWnd* GetPicker() const { return m_pPicker; }
    CBlockF10* GetLeftText() const;
    CBlockF10* GetRightText() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSectionChosen(news::CNewsTitle* pPosted);
    void ShowPicker();
    void SetSideGoods(const char* const* ppszBlocks, size_t nCount, DWORD dwGoodsID);
    // The right block shows the item (its goods set to the right stock).
    void ShowRight(news::CNewsTitle item);
    void DeleteProvider();
    void FreePostedSections();

    DWORD m_dwLeftGoodsID = 0;
    DWORD m_dwRightGoodsID = 0;
    news::CNewsTitleData_Socket* m_pProvider = nullptr;
    CSortArray<news::CNewsTitle> m_arRightSections{1};
    news::CNewsTitle m_curSection;
    CCompareWnd* m_pPicker = nullptr;
};

CPage* NewPageF10Compare();
