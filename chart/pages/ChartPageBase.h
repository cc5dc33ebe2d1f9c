#pragma once
// What the chart page and the panorama page share: their context, the goods they show, walking
// the context's group, and the picker of a second goods for a comparison.
#include "platform/wqframe/Page.h"

#include <initializer_list>
#include <utility>

class CCompareWnd;
class CXContext;

// Asks the main window for a page (2050): the main window frees the map, or this does when the
// post fails.
void PostChartGotoPage(const char* pszPage, PageParamMap* pParams);
// The same with a map of these keys and values.
void PostChartGotoPage(const char* pszPage,
                       std::initializer_list<std::pair<const char*, CString>> params);
// A number as a page parameter's text.
CString ChartPageParam(long long n);

class CChartPageBase : public CPage
{
public:
    ~CChartPageBase() override;

    CCompareWnd* GetPicker() const { return m_pPicker; }

protected:
    CXContext* XContext() const;
    DWORD CurrentGoods() const;
    // The picker is made once, after the page's window.
    void MakePicker();
    // The previous or next goods of the context's group, through the page's SetGoods.
    void StepGoods(bool bNext);
    // The picker for the goods shown, its top nTop pixels below the page's.
    void ShowPicker(int nTop);
    // A goods to compare with: not 0 and not the goods shown (which the user is told).
    bool IsOtherGoods(DWORD dwGoodsID) const;

    CCompareWnd* m_pPicker = nullptr;
};
