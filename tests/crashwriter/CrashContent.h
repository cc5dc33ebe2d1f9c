#pragma once
// What the crash writer stores in each generation g, and the check that a set of files holds
// whole generations: the settings file, the goods file, a group file and a local market-data
// file. The content of every file is a function of g, and g can be read back from it, so a file
// cut or mixed by a crash shows.
#include "core/base/DataFile.h"
#include "core/series/DayRecord.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "platform/win/kernel/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace crashcontent
{

constexpr DWORD kSeriesGoods = 1600000;
// A second goods whose records only grow or shrink at the end (the in-place writes).
constexpr DWORD kGrowingGoods = 1600001;
constexpr int kGoodsCount = 40;

inline std::string IniPath(const std::string& folder)
{
    return folder + "/Crash.ini";
}
inline std::string GoodsPath(const std::string& folder)
{
    return folder + "/Goods5.dat";
}
inline std::string DayPath(const std::string& folder)
{
    return folder + "/Day.dat";
}

inline std::string Pad(DWORD g)
{
    return std::string(100 + g % 700, static_cast<char>('a' + g % 26));
}

inline std::string Name(DWORD g)
{
    char name[16];
    std::snprintf(name, sizeof name, "G%07u", static_cast<unsigned>(g % 10000000));
    return name;
}

inline std::vector<DWORD> GroupIds(DWORD g)
{
    std::vector<DWORD> ids(5 + g % 60);
    ids[0] = 1000000 + g;
    for (size_t k = 1; k < ids.size(); ++k)
        ids[k] = 1600000 + static_cast<DWORD>(k);
    return ids;
}

inline std::vector<CDay> SeriesBars(DWORD g)
{
    std::vector<CDay> bars(50 + g % 200);
    for (size_t k = 0; k < bars.size(); ++k)
    {
        bars[k].m_dwTime = g;
        bars[k].m_dwOpen = static_cast<DWORD>(k);
        bars[k].m_dwClose = g * 10 + static_cast<DWORD>(k);
    }
    return bars;
}

inline std::vector<CDay> GrowingBars(DWORD g)
{
    std::vector<CDay> bars(1 + (g * 37) % 300);
    for (size_t k = 0; k < bars.size(); ++k)
        bars[k].m_dwTime = bars[k].m_dwClose = static_cast<DWORD>(k) + 1;
    return bars;
}

// The four files of generation g; after each one (whether it succeeded) the callback runs.
template <class AfterEach>
void WriteGeneration(const std::string& folder, DWORD g, CDataFile<CDay>& day, AfterEach afterEach)
{
    const std::string section = "Gen=" + std::to_string(g) + '\0' + "Pad=" + Pad(g) + '\0' + '\0';
    WritePrivateProfileSection("Crash", section.c_str(), IniPath(folder).c_str());
    afterEach();

    CGoodsTable* table = GetGoodsTable();
    const std::string name = Name(g);
    for (int k = 0; k < kGoodsCount; ++k)
    {
        CGoods* goods = table->GetGoods(1600000 + static_cast<DWORD>(k), TRUE);
        std::memcpy(goods->m_szName, name.data(), sizeof goods->m_szName);
    }
    table->Save(GoodsPath(folder).c_str());
    afterEach();

    const std::vector<DWORD> ids = GroupIds(g);
    CArray<DWORD, DWORD> arr;
    for (DWORD id : ids)
        arr.Add(id);
    SaveGroupIds("Crash", "Gen", arr);
    afterEach();

    const std::vector<CDay> series = SeriesBars(g);
    day.Write(kSeriesGoods, series.data(), static_cast<int>(series.size()));
    const std::vector<CDay> growing = GrowingBars(g);
    day.Write(kGrowingGoods, growing.data(), static_cast<int>(growing.size()));
    afterEach();
}

// What a check found: the generation of each file (-1: missing or not a whole generation).
struct Found
{
    long long ini = -1, goods = -1, group = -1, series = -1;
    bool growingWhole = false;
};

// Reads the files as the program does (the program folder must be set to the folder).
inline Found Check(const std::string& folder)
{
    Found f;
    char gen[32] = {};
    char pad[1024] = {};
    GetPrivateProfileString("Crash", "Gen", "", gen, sizeof gen, IniPath(folder).c_str());
    GetPrivateProfileString("Crash", "Pad", "", pad, sizeof pad, IniPath(folder).c_str());
    char* end = nullptr;
    const unsigned long g = std::strtoul(gen, &end, 10);
    if (gen[0] && *end == '\0' && Pad(static_cast<DWORD>(g)) == pad)
        f.ini = static_cast<long long>(g);

    DestroyGoodsTable();
    CGoodsTable* table = GetGoodsTable();
    if (table->Load(GoodsPath(folder).c_str()) && table->GetCount() == kGoodsCount)
    {
        CArray<CGoods*, CGoods*> all;
        table->GetAllGoods(all);
        const std::string first(all[0]->m_szName, sizeof all[0]->m_szName);
        bool same = first[0] == 'G';
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            same = same && std::string(all[i]->m_szName, sizeof all[i]->m_szName) == first;
        if (same)
            f.goods = std::strtoll(first.c_str() + 1, nullptr, 10);
    }
    DestroyGoodsTable();

    CArray<DWORD, DWORD> ids;
    if (ReadGroupFileIds(GetGroupFilePathOf("Crash", "Gen"), ids, -1) && ids.GetSize() > 0 &&
        ids[0] >= 1000000)
    {
        const DWORD g = ids[0] - 1000000;
        const std::vector<DWORD> want = GroupIds(g);
        bool same = static_cast<size_t>(ids.GetSize()) == want.size();
        for (INT_PTR i = 0; same && i < ids.GetSize(); ++i)
            same = ids[i] == want[static_cast<size_t>(i)];
        if (same)
            f.group = g;
    }

    CDataFile<CDay> day;
    day.SetPath(DayPath(folder).c_str());
    CArray<CDay, const CDay&> bars;
    if (day.Read(kSeriesGoods, bars) == 0 && bars.GetSize() > 0)
    {
        const DWORD g = bars[0].m_dwTime;
        const std::vector<CDay> want = SeriesBars(g);
        bool same = static_cast<size_t>(bars.GetSize()) == want.size();
        for (INT_PTR i = 0; same && i < bars.GetSize(); ++i)
            same = bars[i].m_dwTime == g && bars[i].m_dwOpen == want[i].m_dwOpen &&
                   bars[i].m_dwClose == want[i].m_dwClose;
        if (same)
            f.series = g;
    }
    if (day.Read(kGrowingGoods, bars) == 0 && bars.GetSize() > 0)
    {
        f.growingWhole = true;
        for (INT_PTR i = 0; i < bars.GetSize(); ++i)
            f.growingWhole = f.growingWhole && bars[i].m_dwTime == static_cast<DWORD>(i) + 1;
    }
    return f;
}

} // namespace crashcontent
