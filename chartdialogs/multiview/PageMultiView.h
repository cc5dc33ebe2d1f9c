#pragma once
// CPageMultiView ("page_multiview"): the multi-chart page. Its layout holds the head bar
// "mutilview_tab1" and the widget bar "mutilview_tab2" (widget blocks whose layout files the
// sender page names) over the grid "blockmultiview". The watchlist, quote list and screening
// pages open it and say which of them they are ("sender" 1, 2, 3); a head tab sends the user
// back to that page with the chosen group, a sub-tab shows another group here. The period and
// grid popups live as long as the page window; the last period and grid size chosen are applied
// again whenever the page gets new parameters.
#include "platform/wqframe/Page.h"

class CBlockMultiView;
class CBlockWidgets;
class CDlgMultiPicRadioGroup;
class CDlgMultiPicSetting;

// Messages of the bars' controls (3049 plus their message numbers) and of the popups.
#define WM_MULTIVIEW_HEADTAB 3059 // tab control, data value of the chosen tab
#define WM_MULTIVIEW_SUBTAB 3249  // tab control, data value of the chosen sub-tab
#define WM_MULTIVIEW_BACK 3062    // back to the page that opened this one
#define WM_MULTIVIEW_SHOW_GRID 3083
#define WM_MULTIVIEW_SHOW_PERIOD 3084

// The group a sub-tab's data value names (tens part: table 201-204, last digit: row from 1);
// false for a value that names none.
bool GetMultiViewSubTabGroup(int nValue, CString& strCategory, CString& strName);
// The text of the period button for a data type and period; empty for any other pair.
CString GetMultiViewPeriodText(short nDataType, short nPeriod);

class CPageMultiView : public CPage
{
    DECLARE_DYNAMIC(CPageMultiView)
public:
    CPageMultiView();
    ~CPageMultiView() override;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    void OnChangeSkin() override;

    CBlockMultiView* GetGridBlock() const;
    CBlockWidgets* GetHeadBar() const;
    CBlockWidgets* GetWidgetBar() const;
    CDlgMultiPicRadioGroup* GetPeriodPopup() const { return m_pPeriodPopup; }
    CDlgMultiPicSetting* GetGridPopup() const { return m_pGridPopup; }

    int m_nSender = 0;
    short m_nDataType = 0;
    short m_nPeriod = 0;
    int m_nRows = 0;
    int m_nCols = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPeriod(short nDataType, short nPeriod);
    void OnGrid(int nRows, int nCols);
    void OnHeadTab(WPARAM wParam, int nValue);
    void OnSubTab(WPARAM wParam, int nValue);
    void ShowPopup(CWnd* pPopup, BOOL bGrid);
    void DestroyPopups();

    CDlgMultiPicRadioGroup* m_pPeriodPopup = nullptr;
    CDlgMultiPicSetting* m_pGridPopup = nullptr;
};

CPage* NewPageMultiView();
struct PageRegistry;
// The page and its grid block in the shell's factory tables.
void RegisterMultiView(PageRegistry& registry);
