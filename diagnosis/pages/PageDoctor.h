#pragma once
// The stock doctor's two pages. CPageDoctorHome ("page_doctorhome") is the entry: a goods
// chosen there (3602) becomes the context's goods with its paging group, and the detail page
// opens on it. CPageDoctorDetail ("page_doctordetail") shows one goods in three tab groups:
// comprehensive rating ("zhpj", 101), technical trend ("jszs", 102) and fundamental diagnosis
// ("jbzd", 103, its sub-tabs groups 201 to 204); Page Up and Down and the wheel page through the
// context's group, F10 opens the goods' F10 page.
#include "platform/wqframe/Page.h"

// Messages of the doctor pages.
#define WM_DOCTOR_OPEN_CHART 3027   // wParam goods id
#define WM_DOCTOR_CHART_PERIOD 3063 // wParam data type, lParam period
#define WM_DOCTOR_TAB_GROUP 3599    // lParam group 101-103
#define WM_DOCTOR_SWITCH_GOODS 3600 // wParam goods id
#define WM_DOCTOR_SUB_TAB 3601      // wParam sub-tab index: group 201 + index
#define WM_DOCTOR_OPEN_DETAIL 3602  // wParam goods id

class CPageDoctorHome : public CPage
{
    DECLARE_DYNAMIC(CPageDoctorHome)
public:
    CPageDoctorHome() = default;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CPageDoctorDetail : public CPage
{
    DECLARE_DYNAMIC(CPageDoctorDetail)
public:
    static constexpr int kGroupRating = 101;
    static constexpr int kGroupTrend = 102;
    static constexpr int kGroupFundamentals = 103;
    static constexpr int kFirstSubTabGroup = 201;

    CPageDoctorDetail() = default;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    // The goods becomes the context's current one, which paging and F10 start from.
    int SetGoods(DWORD dwGoodsID) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void Draw(CDC* pDC) override;

    int GetTabGroup() const { return m_nTabGroup; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The previous (bNext false) or next goods of the context's group; the current one again
    // when the group has none. Nothing without a context.
    void PageGoods(bool bNext);
    void ActivateTabGroup(int nGroup);

    int m_nTabGroup = kGroupRating;
};

CPage* NewPageDoctorHome();
CPage* NewPageDoctorDetail();
