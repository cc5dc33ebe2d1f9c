// The program's and the user's configuration as they are read at start and at login: the
// settings file through CSystemInfo::Load (keys, the sealed proxy password, and the move of the
// old values out of the registry), the server lists, the usage statistics' ini and filter, and
// the login page's result, the quote grids' column files, a chart page's indicator tabs, the
// signature-indicator and user-center tips lists, the index commentary's answers and a chart's
// layout. The first byte picks the reader; the rest is the file or the text.
#include "chart/blocks/ChartLayoutFile.h"
#include "core/base/AppPath.h"
#include "core/base/DamagedFile.h"
#include "core/quotes/GridColumn.h"
#include "core/base/SystemInfo.h"
#include "core/net/IndexCommentary.h"
#include "core/net/ServerListManager.h"
#include "core/net/WebAnswers.h"
#include "fuzz/FuzzSupport.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/kernel/Registry.h"

#include <algorithm>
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
    kCommentary,    // the index commentary service's answer (two of them make a cycle)
    kChartLayout,   // L2Data/Charts.dat (QJCharts.dat, DSCharts.dat), as a K-line chart reads it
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

// The input is one answer, or two split at its first zero byte (the morning and the closing
// commentary of one cycle), read as the overview block reads them.
void RunCommentary(const fuzz::Input& in)
{
    const std::string text = in.RestString();
    const size_t nZero = text.find('\0');
    const CString strMorning(text.substr(0, nZero).c_str());
    const CString strClosing(nZero == std::string::npos ? "" : text.substr(nZero + 1).c_str());
    const bool bMorning =
        indexcommentary::ChoosesMorning(strMorning, indexcommentary::ReadAnswerDate(strMorning),
                                        strClosing, indexcommentary::ReadAnswerDate(strClosing));
    indexcommentary::Commentary commentary;
    if (!indexcommentary::ReadCommentary(bMorning ? strMorning : strClosing, 2026, commentary))
        return;
    // Nothing of the markup's angle brackets reaches the reader's HTML unescaped: byte by byte,
    // every bracket is one of the paragraphs' own.
    const CString strHtml = indexcommentary::ArticleHtml(commentary.strBody);
    const std::string html(strHtml.GetString(), static_cast<size_t>(strHtml.GetLength()));
    for (size_t i = 0; i < html.size(); ++i)
    {
        if (html.compare(i, 3, "<p>") == 0)
            i += 2;
        else if (html.compare(i, 4, "</p>") == 0)
            i += 3;
        else if (html[i] == '<' || html[i] == '>')
            __builtin_trap();
    }
    // Cleaning what is clean changes nothing but blanks and line breaks already folded.
    if (indexcommentary::CleanHtml(commentary.strBody).GetLength() > commentary.strBody.GetLength())
        __builtin_trap();
}

bool SameRecord(const chartlayout::LayoutRecord& a, const chartlayout::LayoutRecord& b)
{
    if (a.nScaleType != b.nScaleType || a.byShowMA != b.byShowMA || a.nKLineType != b.nKLineType ||
        a.byShowMine != b.byShowMine || a.byShowMaxMin != b.byShowMaxMin ||
        a.panes.size() != b.panes.size())
        return false;
    for (size_t i = 0; i < a.panes.size(); ++i)
        if (a.panes[i].nWeight != b.panes[i].nWeight || a.panes[i].strName != b.panes[i].strName ||
            a.panes[i].lines != b.panes[i].lines)
            return false;
    return true;
}

// As the chart reads its layout: a file that does not read is kept aside before the default
// layout replaces it; a read one gives each pane its weight and its lines' colours and widths,
// which the chart writes back as it read them.
void RunChartLayout(const fuzz::Input& in)
{
    const std::string path = fuzz::WriteProgramFile("L2Data/Charts.dat", in.Rest(), in.RestSize());
    std::string bytes;
    if (!chartlayout::ReadFileBytes(path.c_str(), bytes))
        return;
    chartlayout::LayoutRecord record;
    if (chartlayout::Parse(bytes.data(), bytes.size(), record) != chartlayout::ParseResult::Read)
    {
        if (!bytes.empty() && !KeepDamagedFile(path.c_str(), "fuzz", false))
            __builtin_trap(); // the file is there to be kept
        return;
    }
    if (record.panes.size() > static_cast<size_t>(chartlayout::kMaxPanes))
        __builtin_trap();
    for (const chartlayout::PaneRecord& pane : record.panes)
        if (pane.nWeight < 1 || pane.nWeight > 999 ||
            pane.strName.GetLength() > chartlayout::kMaxNameLength ||
            pane.lines.size() > static_cast<size_t>(chartlayout::kMaxLines))
            __builtin_trap(); // out of the bounds the reader promises
    chartlayout::LayoutRecord again;
    const std::string written = chartlayout::Serialize(record);
    if (chartlayout::Parse(written.data(), written.size(), again) !=
            chartlayout::ParseResult::Read ||
        !SameRecord(record, again))
        __builtin_trap(); // what was read is written back as it was
    // Each pane's lines go onto an indicator with drawn and undrawn lines, as the pane's
    // indicator takes them; taken back from it they are what the chart saves next.
    static const short kDrawTypes[] = {1, 0, 2, 3, -1, 1, 10};
    constexpr size_t kDrawn = 4;
    for (const chartlayout::PaneRecord& pane : record.panes)
    {
        CQNIndBase ind;
        for (short nType : kDrawTypes)
        {
            CQNExp line;
            line.m_nDrawType = nType;
            ind.m_aExp.Add(line);
        }
        CIndColorThick lines;
        lines.m_arrEntry = pane.lines;
        lines.ApplyTo(ind);
        CIndColorThick taken;
        const bool bTaken = CIndColorThick::FromIndicator(ind, taken);
        if (!bTaken || taken.m_arrEntry.size() != kDrawn)
            __builtin_trap();
        for (size_t k = 0; k < std::min(kDrawn, pane.lines.size()); ++k)
            if (taken.m_arrEntry[k].m_crColor != pane.lines[k].m_crColor ||
                taken.m_arrEntry[k].m_nThick != pane.lines[k].m_nThick ||
                (taken.m_arrEntry[k].m_bColor != 0) != (pane.lines[k].m_bColor != 0))
                __builtin_trap();
    }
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
    case kCommentary:
        RunCommentary(in);
        break;
    case kChartLayout:
        RunChartLayout(in);
        break;
    }
    return 0;
}
