#pragma once
// What the chart benchmarks share: a chart block that ignores data notices (the benchmarks fill
// its bars themselves) and indicators added to the library by formula.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"

#include <initializer_list>

namespace chartbench
{

class BenchChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
};

inline void AddIndicator(const char* pszName, const char* pszFormula, BOOL bMainChart)
{
    CQNInd ind;
    ind.m_Group = CQNIndGroup(1, "bench");
    ind.m_strName = pszName;
    ind.m_strExp = pszName;
    ind.m_strFormula = pszFormula;
    ind.m_bMainChart = bMainChart;
    CQNIndClass::GetInstance().m_arrInd.Add(ind);
}

// Shows the chart in a window of the host with one pane per indicator (the first the main one,
// three times the others' height), computed over its first nBars bars and laid out.
inline void ShowWithPanes(CBlockChart& chart, CWnd* pHost, std::initializer_list<const char*> names,
                          int nBars, const CRect& rc)
{
    BOOL bMain = TRUE;
    for (const char* pszName : names)
    {
        CChartPane* pPane = chart.AddPane(bMain, FALSE);
        pPane->m_nWeight = bMain ? 3 : 1;
        pPane->SetIndicator(pszName);
        if (pPane->m_pInd)
            pPane->m_pInd->Alloc(chart.GetCapacity());
        bMain = FALSE;
    }
    chart.CreateBlock(pHost, 100);
    chart.SetVisible(TRUE);
    chart.SetGoods(600000);
    chart.SetRect(rc);
    for (CChartPane* pPane : chart.GetPanes())
        pPane->CalcInd(0, nBars);
    chart.SetRect(rc);
}

} // namespace chartbench
