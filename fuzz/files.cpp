// The loaders of stored files. The first byte picks the loader; the rest is the file. The
// data-file form is laid out by the target (see DataFileInput) so that inputs stay small
// although the file's header is 1 MiB.
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/indicators/XGSysIndFile.h"
#include "core/groups/BlockGroups.h"
#include "core/base/DataFile.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/net/ServerListManager.h"
#include "core/base/IniFile.h"
#include "core/base/ParamFile.h"
#include "core/base/ShippedFiles.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "core/quotes/XuanGuStockData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

enum Loader
{
    kXdat,       // the file as the twin of an XML file, signature and all
    kXdatSigned, // the file signed first, so that the XML itself is read
    kIni,
    kGoods,
    kGroupIds,
    kBlockGroups,
    kDividends,
    kFundamentals,
    kParams,
    kDataFile,
    kIndicators, // the indicator library's files and the colour store
    kCombinations,
    kCommonIndicators,
    kIndColors,
    kChartLayout,     // a chart layout file, read and written back
    kXuanGuData,      // the screening distribution file, read, written and read again
    kScreeningRecord, // one screening record, written back, read again and compiled
    kTestFormulas,    // the K-line's test formula file, written back and read again
    kSettings,        // the settings file through the settings reader, as at start
    kShippedList,     // the list of the shipped files' sizes and digests
    kServerLists,     // the built-in and the user's server lists, read and written back
    kLoaderCount
};

std::string WriteRest(const fuzz::Input& in, const std::string& name)
{
    return fuzz::WriteProgramFile(name, in.Rest(), in.RestSize());
}

// Every section and key the file names, read through each profile routine.
void ReadIni(const std::string& path)
{
    std::vector<char> sections(4096);
    GetPrivateProfileSectionNames(sections.data(), static_cast<DWORD>(sections.size()),
                                  path.c_str());
    CIniFile ini(path.c_str());
    for (const char* pSection = sections.data(); *pSection; pSection += std::strlen(pSection) + 1)
    {
        std::vector<char> lines(4096);
        GetPrivateProfileSection(pSection, lines.data(), static_cast<DWORD>(lines.size()),
                                 path.c_str());
        std::vector<char> keys(4096);
        GetPrivateProfileString(pSection, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                path.c_str());
        for (const char* pKey = keys.data(); *pKey; pKey += std::strlen(pKey) + 1)
        {
            char value[16];
            GetPrivateProfileString(pSection, pKey, "d", value, sizeof(value), path.c_str());
            GetPrivateProfileInt(pSection, pKey, 7, path.c_str());
            (void)ini.GetString(pSection, pKey, "d");
            (void)pelvar::ReadProfileText(path.c_str(), pSection, pKey, "d");
        }
    }
}

// A data file from a small input: record kind, number of goods entries n (0-15), then the
// header's first 256 + 48n bytes, then the bytes of the blocks from 128 on. The header is
// padded with zeros to its 1 MiB.
void RunDataFile(fuzz::Input& in)
{
    static const int kRecordSizes[] = {100, 15, 19, 17, 16, 254};
    const int nRecordSize = kRecordSizes[in.Byte() % std::size(kRecordSizes)];
    const size_t nEntries = in.Byte() % 16;
    const size_t nHead =
        std::min(in.RestSize(), CDataFileBase::kEntryOffset + nEntries * CDataFileBase::kEntrySize);
    std::vector<uint8_t> file(CDataFileBase::kHeaderSize, 0);
    std::memcpy(file.data(), in.Rest(), nHead);
    file.insert(file.end(), in.Rest() + nHead, in.Rest() + in.RestSize());
    const std::string path = fuzz::WriteProgramFile("L2Data/Fuzz.dat", file.data(), file.size());

    // The goods the entries name, and one more.
    std::vector<DWORD> ids = {fuzz::GoodsId(0)};
    for (size_t i = 0; i < nEntries; ++i)
    {
        const size_t at = CDataFileBase::kEntryOffset + i * CDataFileBase::kEntrySize;
        if (at + 4 <= nHead)
        {
            DWORD id;
            std::memcpy(&id, file.data() + at, 4);
            ids.push_back(id);
        }
    }
    CDataFileBase data(nRecordSize);
    data.SetPath(path.c_str());
    if (!data.IsOpen())
        return;
    std::vector<BYTE> records;
    int nCount = 0;
    DWORD dwStart = 0;
    for (DWORD id : ids)
        data.ReadRecords(id, records, nCount, dwStart);
    // A write into whatever the file was taken as must read back, and leave the other goods'
    // records as they read before.
    std::vector<std::vector<BYTE>> before;
    for (DWORD id : ids)
    {
        before.emplace_back();
        if (data.ReadRecords(id, before.back(), nCount, dwStart) != 0)
            before.back().clear();
    }
    const int nWrite = static_cast<int>(in.RestSize() % 200);
    std::vector<BYTE> written(static_cast<size_t>(nWrite) * nRecordSize);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<BYTE>(i * 7 + 1);
    if (data.WriteRecords(ids.back(), written.data(), nWrite, 5) != 0)
        return;
    if (data.ReadRecords(ids.back(), records, nCount, dwStart) != 0 || records != written ||
        nCount != nWrite)
        __builtin_trap();
    for (size_t i = 0; i + 1 < ids.size(); ++i)
    {
        if (ids[i] == ids.back() || before[i].empty())
            continue;
        std::vector<BYTE> after;
        // A file made anew on the write (its damage found then) holds nothing of the others.
        if (data.ReadRecords(ids[i], after, nCount, dwStart) == 0 && after != before[i])
            __builtin_trap();
    }
}

// An indicator file, then what the library holds written back and read again: every name once.
void RunIndicatorFile(const fuzz::Input& in)
{
    CQNIndClass library;
    library.LoadIndFile(WriteRest(in, "Dat/Fuzz.daf").c_str());
    const std::string out = fuzz::ProgramFolder() + "Dat/FuzzOut.daf";
    if (!library.SaveIndFile(out.c_str(), 0, ""))
        return;
    CQNIndClass reread;
    if (reread.LoadIndFile(out.c_str()) != library.m_arrInd.GetSize())
        __builtin_trap();
}

// The colour store, written back whole and read again alike.
void RunIndColors(const fuzz::Input& in)
{
    CIndColorThickManager store;
    store.Load(WriteRest(in, "L2Data/Fuzz.ict").c_str());
    store.m_bChanged = TRUE;
    const std::string out = fuzz::ProgramFolder() + "L2Data/FuzzOut.ict";
    if (!store.Save(out.c_str()))
        return;
    CIndColorThickManager reread;
    if (reread.Load(out.c_str()) != 1 || reread.m_map.size() != store.m_map.size())
        __builtin_trap();
}

// A layout the parser takes is written again and reads back to the same record.
void RunChartLayout(const fuzz::Input& in)
{
    chartlayout::LayoutRecord record;
    if (chartlayout::Parse(in.Rest(), in.RestSize(), record) != chartlayout::ParseResult::Read)
        return;
    const std::string bytes = chartlayout::Serialize(record);
    chartlayout::LayoutRecord again;
    if (chartlayout::Parse(bytes.data(), bytes.size(), again) != chartlayout::ParseResult::Read ||
        again.panes.size() != record.panes.size() || chartlayout::Serialize(again) != bytes)
        __builtin_trap();
}

// What the distribution file gave is written and read back the same.
void RunXuanGuData(const fuzz::Input& in)
{
    const std::string path = WriteRest(in, "XuanGuData.dat");
    CXuanGuDistributionCache cache;
    cache.LoadFile(path.c_str());
    if (cache.IsChanged())
        __builtin_trap();
    cache.Merge({});
    const std::string copy = fuzz::ProgramFolder() + "XuanGuData2.dat";
    if (!cache.SaveFile(copy.c_str()))
        return;
    CXuanGuDistributionCache again;
    again.LoadFile(copy.c_str());
    if (again.GetCount() != cache.GetCount())
        __builtin_trap();
}

std::string BufferBytes(const CBuffer& buf)
{
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

// A record the stream takes writes bytes that read back to the same bytes; preparing it (its
// pattern's curve and series, its condition's statement) stays within what it holds.
void RunScreeningRecord(const fuzz::Input& in)
{
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    buf.Write(in.Rest(), static_cast<UINT>(in.RestSize()));
    CXG_Ind record;
    try
    {
        record.Read(buf);
    }
    catch (int)
    {
        return;
    }
    CBuffer first;
    first.Initialize(4096, TRUE);
    record.Write(first);
    const std::string bytes = BufferBytes(first);
    CXG_Ind again;
    try
    {
        again.Read(first);
    }
    catch (int)
    {
        __builtin_trap();
    }
    CBuffer second;
    second.Initialize(4096, TRUE);
    again.Write(second);
    if (BufferBytes(second) != bytes)
        __builtin_trap();
    again.CompileSignal(FALSE);
    again.CompileSignal(TRUE);
}

// The test formula file: what was read is written and reads back whole, as many records.
void RunTestFormulas(const fuzz::Input& in)
{
    const std::string path = WriteRest(in, "Self/L2SysInd.dat");
    CXG_SysIndFile file;
    ReadL2SysIndFile(path.c_str(), 4, 1, 0, file);
    std::vector<CXG_IndTest*> list;
    for (const auto& p : file.list)
        list.push_back(p.get());
    const std::string copy = fuzz::ProgramFolder() + "Self/L2SysInd2.dat";
    if (!WriteL2SysIndFile(copy.c_str(), file.pMain.get(), list))
        return;
    CXG_SysIndFile again;
    if (!ReadL2SysIndFile(copy.c_str(), 4, 1, 0, again) || again.list.size() != file.list.size() ||
        (again.pMain == nullptr) != (file.pMain == nullptr))
        __builtin_trap();
}

class FuzzSystemInfo : public CSystemInfo
{
};

// The settings file as the start reads it: the damaged or oversized file kept aside, every key,
// the sealed proxy password, the first run's move of the registry values and its save. The
// signing word the file may set is put back, so that the next input signs and checks with the
// built-in one.
void RunSettings(const fuzz::Input& in)
{
    const std::string path = WriteRest(in, "pelvar.config");
    {
        FuzzSystemInfo info;
        info.Load();
        info.Save();
    }
    SetXdatSigningWord(XDAT_DEFAULT_SIGNING_WORD);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".damaged");
}

// The shipped files' list over the files the fuzz folder holds (the digests of whatever the
// other loaders left there).
void RunShippedList(const fuzz::Input& in)
{
    WriteRest(in, "Dat/Shipped.md5");
    const std::vector<CString> damaged = FindDamagedShippedFiles(fuzz::ProgramFolder().c_str());
    (void)ChooseStartSkin((fuzz::ProgramFolder() + "Skin/").c_str(), "black", damaged);
    (void)FormatDamagedInstallationMessage(damaged);
}

// The server lists: the next byte says where the rest goes (bit 0 the built-in list, bit 1 the
// user's); both are read, written back signed and read again.
void RunServerLists(fuzz::Input& in)
{
    const uint8_t nWhere = in.Byte();
    const std::string builtin = pelvar::NativePath(CServerListManager::GetBuiltinListPath());
    const std::string user = pelvar::NativePath(CServerListManager::GetUserListPath());
    std::filesystem::remove(builtin);
    std::filesystem::remove(user);
    if (nWhere & 1)
        WriteRest(in, "L2Data/L2Host.xdat");
    if (nWhere & 2)
        WriteRest(in, "L2Data/L2Host_user.xdat");
    {
        CServerListManager manager;
        manager.Load();
        std::vector<ServerIPAddress*> servers;
        manager.GetAllServers(servers);
        manager.Save();
    }
    CServerListManager again;
    again.Load();
    std::filesystem::remove(builtin);
    std::filesystem::remove(user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    switch (in.Byte() % kLoaderCount)
    {
    case kXdat:
    {
        const std::string path = fuzz::ProgramFolder() + "Fuzz.xml";
        WriteRest(in, "Fuzz.xdat");
        TiXmlDocument document;
        LoadSignedXml(document, path.c_str());
        break;
    }
    case kXdatSigned:
    {
        const std::string path = fuzz::ProgramFolder() + "Fuzz.xml";
        const CString signedText = SignXdatText(CString(in.RestString().c_str()));
        fuzz::WriteProgramFile("Fuzz.xdat",
                               reinterpret_cast<const uint8_t*>(signedText.GetString()),
                               static_cast<size_t>(signedText.GetLength()));
        TiXmlDocument document;
        LoadSignedXml(document, path.c_str());
        break;
    }
    case kIni:
        ReadIni(WriteRest(in, "Fuzz.ini"));
        break;
    case kGoods:
    {
        CGoodsTable table;
        table.Load(WriteRest(in, "Dat/Fuzz.dat").c_str());
        break;
    }
    case kGroupIds:
    {
        CArray<DWORD, DWORD> ids;
        ReadGroupFileIds(WriteRest(in, "Fuzz.grp").c_str(), ids, 4096);
        break;
    }
    case kBlockGroups:
        LoadBlockGroups(WriteRest(in, "Dat/Group2.dat").c_str());
        FreeBlockGroups();
        break;
    case kDividends:
        LoadFHSPData(WriteRest(in, "Dat/Fhsp.dat").c_str());
        GetFHSPStore().Clear();
        break;
    case kFundamentals:
    {
        CGoodsJBMTable table;
        LoadGoodsJBM(table, WriteRest(in, "Dat/Jbm.dat").c_str());
        break;
    }
    case kParams:
    {
        CSortArray<CParamValue> list;
        ReadParamFile(WriteRest(in, "Fuzz.par").c_str(), list);
        break;
    }
    case kIndicators:
        RunIndicatorFile(in);
        break;
    case kCombinations:
    {
        RegisterXGIndGroupReader();
        CQNIndClass library;
        library.LoadZHIndFile(WriteRest(in, "Self/Fuzz.dat").c_str());
        break;
    }
    case kCommonIndicators:
    {
        CQNIndClass library;
        library.LoadCommonIndFile(WriteRest(in, "Self/FuzzCY.dat").c_str());
        break;
    }
    case kIndColors:
        RunIndColors(in);
        break;
    case kChartLayout:
        RunChartLayout(in);
        break;
    case kXuanGuData:
        RunXuanGuData(in);
        break;
    case kScreeningRecord:
        RunScreeningRecord(in);
        break;
    case kTestFormulas:
        RunTestFormulas(in);
        break;
    case kSettings:
        RunSettings(in);
        break;
    case kShippedList:
        RunShippedList(in);
        break;
    case kServerLists:
        RunServerLists(in);
        break;
    default:
        RunDataFile(in);
        break;
    }
    return 0;
}
