#pragma once
// What the chart benchmarks share: a chart block that ignores data notices (the benchmarks fill
// its bars themselves) and indicators added to the library by formula.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"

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

} // namespace chartbench
