#pragma once
// A program folder, empty goods stores and an empty indicator library for each test, and
// writers of the indicator files.
#include "chart/indicators/QNIndClass.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Buffer.h"
#include "tests/core/GoodsTestSupport.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace charttest
{

class LibraryFixture : public goodstest::GoodsFixture
{
protected:
    LibraryFixture()
    {
        std::filesystem::create_directories(m_app.path() / "Self");
        CQNIndClass::GetInstance().RemoveAll();
    }
    ~LibraryFixture() override { CQNIndClass::GetInstance().RemoveAll(); }

    static CQNIndClass& Library() { return CQNIndClass::GetInstance(); }
    // A program path below the test's folder ("Dat\\Sys2.daf").
    CString Path(const char* pszRelative) const
    {
        return CString(m_app.str().c_str()) + pszRelative;
    }
};

// An indicator record as the files hold it.
inline CQNInd MakeInd(const char* pszName, const char* pszFormula, short nGroup = 1,
                      BOOL bUser = FALSE)
{
    CQNInd ind;
    ind.m_Group = CQNIndGroup(nGroup, "组");
    ind.m_strName = pszName;
    ind.m_strExp = pszName;
    ind.m_strFormula = pszFormula;
    ind.m_strParam = "N,1,100,5";
    ind.m_strUsage = "用法";
    ind.m_bUser = bUser;
    return ind;
}

// The bytes of an indicator file (version 2 or 3) holding the records; nCount overrides the
// count field when it is not -1.
inline std::string IndFileBytes(int nVersion, int nFileID, const char* pszHeader1,
                                const char* pszHeader2, const std::vector<CQNInd>& records,
                                int nCount = -1)
{
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    buf.WriteString(nVersion == 2 ? IND_FILE_HEADER_V2 : IND_FILE_HEADER_V3);
    buf.WriteInt(nFileID);
    buf.WriteString(pszHeader1);
    buf.WriteString(pszHeader2);
    buf.WriteShort(nCount >= 0 ? nCount : static_cast<int>(records.size()));
    for (const CQNInd& ind : records)
    {
        if (nVersion == 2)
            ind.Write(buf, 1);
        else
            ind.WriteV3(buf);
    }
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

// Gives a day series n bars from 2024-01-01 on (closes wandering between 10 and 13.4, volumes
// of about a thousand) and tells its listeners, as a reply would.
inline void ServeDayBars(CNewDayData* pDay, int n)
{
    pDay->m_arrFDay.RemoveAll();
    ++pDay->m_nRebuildCount; // served anew, as a reply rebuilds them
    for (int i = 0; i < n; ++i)
    {
        CFDay bar;
        bar.m_dwTime = 20240101 + (i / 28) * 100 + i % 28;
        bar.m_dClose = 10 + 0.3 * ((i * 7) % 11) + 0.02 * i;
        bar.m_dOpen = bar.m_dClose - 0.05;
        bar.m_dHigh = bar.m_dClose + 0.2;
        bar.m_dLow = bar.m_dClose - 0.2;
        bar.m_dVolume = 1000 + 10 * (i % 13);
        bar.m_dAmount = bar.m_dVolume * bar.m_dClose;
        pDay->m_arrFDay.Add(bar);
    }
    pDay->m_nTotalCount = n;
    ++pDay->m_nUpdateCount;
    pDay->NotifyDataListeners();
    pelvar::ProcessPendingEvents();
}

// yyyymmdd of the calendar day nDays after the given one.
inline DWORD DayAfter(int nYear, unsigned nMonth, unsigned nDay, int nDays)
{
    const std::chrono::year_month_day ymd(
        std::chrono::sys_days(std::chrono::year_month_day(
            std::chrono::year(nYear), std::chrono::month(nMonth), std::chrono::day(nDay))) +
        std::chrono::days(nDays));
    return static_cast<DWORD>(static_cast<int>(ymd.year()) * 10000 +
                              static_cast<unsigned>(ymd.month()) * 100 +
                              static_cast<unsigned>(ymd.day()));
}

} // namespace charttest
