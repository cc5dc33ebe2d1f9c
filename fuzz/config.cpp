// The program's and the user's configuration as they are read at start and at login: the
// settings file through CSystemInfo::Load (keys, the sealed proxy password, and the move of the
// old values out of the registry), the server lists, the usage statistics' ini and filter, and
// the login page's result, the quote grids' column files, a chart page's indicator tabs and the
// signature-indicator and user-center tips lists. The first byte picks the reader; the rest is the
// file or the text.
#include "chart/blocks/ChartLayoutFile.h"
#include "core/base/AppPath.h"
#include "core/quotes/GridColumn.h"
#include "core/base/SystemInfo.h"
#include "core/net/ServerListManager.h"
#include "core/net/WebAnswers.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win/kernel/Registry.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

enum Reader
{
    kSettings,      // pelvar.config read by CSystemInfo::Load
    kRegistryMove,  // no settings file yet: the registry's file is what Load moves over
    kServerList,    // L2Host.xdat, the built-in list
    kUserServers,   // L2Host_user.xdat, the user's list, beside a sound built-in one
    kUsageIni,      // ua.ini
    kUsageFilter,   // the filter document the HTTP service answers
    kLoginResult,   // the login page's HTML with its user~token~nick result
    kGridColumns,   // a column file of Config (grid_*.xml), read, written back and read again
    kIndicatorTabs, // L2Data/ChartsInd.dat (QJChartsInd.dat is the same format)
    kMLXTips,       // mlxtips.xml
    kUserHomeTips,  // Help/trigger/userhomeupdate.xdat and the published list of the same form
    kReaderCount
};

class ConfigFuzzSystemInfo : public CSystemInfo
{
};

void RemoveProgramFile(const char* name)
{
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(fuzz::ProgramFolder()) / name, ec);
}

void RunSettings(const fuzz::Input& in, bool registry)
{
    RemoveProgramFile("pelvar.config");
    const std::string registryPath = pelvar::RegistryFilePath();
    std::remove(registryPath.c_str());
    if (registry)
    {
        FILE* f = std::fopen(registryPath.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(in.Rest(), 1, in.RestSize(), f);
        std::fclose(f);
    }
    else
        fuzz::WriteProgramFile("pelvar.config", in.Rest(), in.RestSize());
    ConfigFuzzSystemInfo info;
    info.Load();
    // What Load took must be usable as it is: the server addresses and the password.
    (void)info.m_strLBAddress.GetLength();
    (void)info.m_strDSAddress.GetLength();
    (void)CSystemInfo::ProtectPassword(info.m_strProxyPassword);
    std::remove(registryPath.c_str());
}

void RunServerList(const fuzz::Input& in, bool user)
{
    static const char kSound[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<root>\n"
                                 "<host name=\"local\" ip=\"127.0.0.1\" port=\"8000\" "
                                 "protocol=\"0\" />\n</root>\n";
    RemoveProgramFile("L2Data/L2Host.xdat");
    RemoveProgramFile("L2Data/L2Host_user.xdat");
    if (user)
    {
        fuzz::WriteProgramFile("L2Data/L2Host.xdat", reinterpret_cast<const uint8_t*>(kSound),
                               sizeof kSound - 1);
        fuzz::WriteProgramFile("L2Data/L2Host_user.xdat", in.Rest(), in.RestSize());
    }
    else
        fuzz::WriteProgramFile("L2Data/L2Host.xdat", in.Rest(), in.RestSize());
    CServerListManager servers;
    servers.Load();
    std::vector<ServerIPAddress*> all;
    servers.GetAllServers(all);
    for (const ServerIPAddress* p : all)
    {
        // Only hosts that can be connected to are taken.
        if (p->m_nPort == 0)
            __builtin_trap();
        (void)servers.FindServer(p->m_nId);
    }
}

void RunLoginResult(const fuzz::Input& in)
{
    CString user, token, nick;
    if (ParseWebLoginResult(CString(in.RestString().c_str()), user, token, nick) &&
        (user.IsEmpty() || user.Find('~') >= 0 || token.Find('~') >= 0))
        __builtin_trap(); // a user name, and pieces without their separator
}

void RunGridColumns(const fuzz::Input& in)
{
    const std::string path =
        fuzz::WriteProgramFile("Config/grid_stock.xml", in.Rest(), in.RestSize());
    std::vector<CGridColumn> columns;
    if (!LoadGridColumns(path.c_str(), columns))
        return;
    for (CGridColumn& column : columns)
        column.m_nWidth += 1;
    SaveGridColumns(path.c_str(), columns);
    std::vector<CGridColumn> again;
    LoadGridColumns(path.c_str(), again);
}

void RunIndicatorTabs(const fuzz::Input& in)
{
    const std::string path =
        fuzz::WriteProgramFile("L2Data/ChartsInd.dat", in.Rest(), in.RestSize());
    std::vector<CString> tabs;
    const chartlayout::TabListResult result = chartlayout::ReadIndicatorTabs(path.c_str(), tabs);
    if (result != chartlayout::TabListResult::Read && !tabs.empty())
        __builtin_trap(); // a damaged list gives no tabs
    for (const CString& tab : tabs)
        if (tab.IsEmpty())
            __builtin_trap();
}

void RunMLXTips(const fuzz::Input& in)
{
    std::vector<CMLXTip> tips;
    if (!ParseMLXTips(reinterpret_cast<const char*>(in.Rest()), in.RestSize(), tips))
        return;
    for (const CMLXTip& tip : tips)
        if (tip.m_nWidth <= 0 || tip.m_nHeight <= 0 || tip.m_strPage.IsEmpty() ||
            (tip.m_nType != CMLXTip::TYPE_COUNT && tip.m_nType != CMLXTip::TYPE_DATE))
            __builtin_trap(); // only usable tips are kept
}

void RunUserHomeTips(const fuzz::Input& in)
{
    UserHomeTipMap tips;
    if (!ParseUserHomeTips(reinterpret_cast<const char*>(in.Rest()), in.RestSize(), tips))
        return;
    for (const auto& [nType, tip] : tips)
        if (nType != tip.nType)
            __builtin_trap(); // each tip is kept under its own type
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    switch (in.Byte() % kReaderCount)
    {
    case kSettings:
        RunSettings(in, false);
        break;
    case kRegistryMove:
        RunSettings(in, true);
        break;
    case kServerList:
        RunServerList(in, false);
        break;
    case kUserServers:
        RunServerList(in, true);
        break;
    case kUsageIni:
        fuzz::WriteProgramFile("ua.ini", in.Rest(), in.RestSize());
        (void)ReadUsageFilterUrl(GetAppPath() + "ua.ini").GetLength();
        break;
    case kUsageFilter:
    {
        std::vector<int> groups;
        BOOL all = FALSE;
        if (ParseUsageFilter(
                std::string_view(reinterpret_cast<const char*>(in.Rest()), in.RestSize()), groups,
                all))
            for (int group : groups)
                if (group <= 0 || group % 100 != 0 || (all && !groups.empty()))
                    __builtin_trap();
        break;
    }
    case kLoginResult:
        RunLoginResult(in);
        break;
    case kGridColumns:
        RunGridColumns(in);
        break;
    case kIndicatorTabs:
        RunIndicatorTabs(in);
        break;
    case kMLXTips:
        RunMLXTips(in);
        break;
    case kUserHomeTips:
        RunUserHomeTips(in);
        break;
    }
    return 0;
}
