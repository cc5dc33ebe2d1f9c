/*
 * Finds the trading programs installed on the machine, merges them with the saved list, and lets
 * the user choose, save and start one. The search filters shortcuts by three keyword tables and
 * resolves them to programs. BuildProgramList lays these finds over the saved entries, and
 * RefreshProgramLists splits the result into shown and removed programs with the chosen one in
 * front. ChooseProgram feeds a pick into that refresh and saves it, while LaunchTradingProgram
 * starts the entries marked as default. The starter and the file chooser are replaceable hooks
 * that share one lock.
 */
#include "trade/brokers/BrokerPrograms.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellRoutines.h"
#include "core/base/ShellServices.h"
#include "core/text/TextRoutines.h"
#include "platform/win/controls/FileDialog.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/ShellFolder.h"
#include "platform/win/mfc/AfxWin.h"
#include "trade/brokers/BrokerDialogs.h"

#include <algorithm>
#include <mutex>

namespace
{

// The words are stored lower-cased, so a table holds "microsoft" where its source says
// "Microsoft".
CStringArray MakeBrokerKeywordTable(std::initializer_list<const char*> words)
{
    CStringArray arr;
    for (const char* w : words)
    {
        CString s = w;
        s.MakeLower();
        arr.Add(s);
    }
    return arr;
}

// Guards both hook slots below. As function-local statics they are built on first use, so a setter
// also works during the start-up of other static objects.
std::mutex& BrokerHookLock()
{
    static std::mutex lock;
    return lock;
}
// An empty slot means that the built-in StartBrokerArgv is used.
BrokerProgramStarter& BrokerStarterSlot()
{
    static BrokerProgramStarter starter;
    return starter;
}
BrokerFileChooser& BrokerChooserSlot()
{
    static BrokerFileChooser chooser;
    return chooser;
}

// Returns as soon as the process exists and does not wait for it. Both handles are closed here
// because the caller owns them after a start; closing them does not end the program.
bool StartBrokerArgv(const std::vector<std::string>& argv)
{
    // Only a program file is started: a document or a folder would go to the desktop's opener.
    if (argv.empty() || !pelvar::IsExecutableFile(argv[0].c_str()))
        return false;
    const CString strFolder = ExtractFolderPath(CString(argv[0].c_str()));
    PROCESS_INFORMATION pi{};
    if (!pelvar::StartProcess(argv, strFolder.IsEmpty() ? nullptr : strFolder.GetString(), &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

// The default chooser: the platform's file-open dialog.
bool ChooseBrokerProgramFile(CWnd* pParent, CString& strPath)
{
    // Zeroed because the dialog reads this buffer as the initial file name before it writes the
    // choice into it.
    char szFile[MAX_PATH] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = pParent ? pParent->GetSafeHwnd() : GetMainFrameHwnd();
    // Programs here carry no extension: the list shows every file and the choice is checked.
    ofn.lpstrFilter = "可执行文件\0*\0所有文件 (*.*)\0*\0";
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = sizeof szFile;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!::GetOpenFileName(&ofn))
        return false;
    strPath = szFile;
    return !strPath.IsEmpty();
}

bool IsDefaultCandidate(const RelateInfo& info)
{
    return !(info.m_nFlags & (RELATE_DEFAULT | RELATE_REMOVED));
}

} // namespace

// Built on the first call and kept for the life of the process, so the reference and pointers to
// it stay valid.
const CStringArray& GetBrokerNameKeywords()
{
    static const CStringArray table = MakeBrokerKeywordTable({
        "爱建",     "国元",   "海通",     "天风",     "航空", "天源",     "航天",   "万和",
        "财达",     "和兴",   "万联",     "财富",     "恒泰", "五矿",     "财通",   "红塔",
        "西部",     "长城",   "宏源",     "长江",     "华安", "西南",     "诚浩",   "华宝",
        "厦门",     "川财",   "华创",     "湘财",     "大通", "华林",     "大同",   "华龙",
        "信达",     "德邦",   "华融",     "兴业",     "华泰", "银河",     "东北",   "华西",
        "银泰",     "东方",   "华鑫",     "英大",     "东海", "江海",     "招商",   "东莞",
        "金元",     "浙商",   "东吴",     "开源",     "中航", "联讯",     "方正",   "民生",
        "中山",     "光大",   "民族",     "中天",     "南京", "广发",     "平安",   "广州",
        "齐鲁",     "国都",   "日信",     "国海",     "中信", "国金",     "渤海",   "上海",
        "中邮",     "国盛",   "中原",     "世纪",     "首创", "山西",     "金典通", "太平洋",
        "新时代",   "金贝壳", "广发华福", "广发",     "华福", "西藏同信", "西藏",   "同信",
        "中信建投", "中信",   "建投",     "中信金通", "金通", "中信万通", "万通",   "国泰君安",
        "富易",     "国泰",   "君安",     "中银国际", "中银", "华泰联合", "联合",   "恒泰长财",
        "恒泰",     "长财",   "第一创业", "第一",     "创业", "网上",
    });
    return table;
}

const CStringArray& GetTradingKeywords()
{
    static const CStringArray table =
        MakeBrokerKeywordTable({"委托", "交易", "下单", "证券", "独立", "理财", "中银国际",
                                "华泰联合", "恒泰长财", "第一创业", "大智慧"});
    return table;
}

const CStringArray& GetExcludedKeywords()
{
    static const CStringArray table = MakeBrokerKeywordTable({
        "Microsoft", "Windows", "Browser", "Office", "Studio",   "Tools", "Nokia",
        "SAMSUNG",   "Edit",    "HTML",    "Player", "DataBase", "Virus", "Uninstall",
        "Document",  "Update",  "EXCEL",   "DAEMON", "Adobe",    "SQL",   "SDK",
        "PDF",       "微软",    "诺基亚",  "浏览器", "卸载",     "附件",  "网银",
        "下载",      "上传",    "主页",    "网站",   "网址",     "阅读",  "单词",
        "词典",      "辞典",    "词霸",    "计算器", "编辑",     "画图",  "防火墙",
        "360安全",   "帮助",    "说明",    "播放",   "检查",     "升级",  "杀毒",
        "病毒",      "修改",    "视频",    "影视",   "音乐",     "影音",  "手册",
        "隔离",      "文档",    "输入",    "输出",   "数据库",   "压缩",  "刻录",
        "编程",      "开发",    "游戏",    "网游",   "医生",     "行情",  "看盘",
        "咨询",      "资讯",    "消息",    "全能版", "融资融券",
    });
    return table;
}

// Fills the array with shortcut paths ordered by title and returns their number. The array is
// emptied before the setting is read, so a disabled search yields 0 and no stale paths.
int SearchBrokerPrograms(CStringArray& arrPaths)
{
    arrPaths.RemoveAll();
    if (GetPrivateProfileInt("System", "DisableAutoSearchBroker", 0, GetConfigFilePath()) != 0)
        return 0;
    FindProgramShortcuts(arrPaths, &GetBrokerNameKeywords(), &GetTradingKeywords(),
                         &GetExcludedKeywords());
    FilterExeShortcuts(arrPaths);
    std::vector<std::pair<CString, CString>> sorted; // title, path
    for (int i = 0; i < arrPaths.GetSize(); ++i)
    {
        CString strTitle;
        GetFileNameFromPath(arrPaths[i], strTitle, false);
        sorted.emplace_back(strTitle, arrPaths[i]);
    }
    // Sorts by title, not by folder: "/z/Abc.desktop" comes before "/a/Bcd.desktop". Equal titles
    // fall back to the path, so the order does not depend on the order of the search.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b)
                     {
                         const int n = a.first.CompareNoCase(b.first);
                         return n != 0 ? n < 0 : a.second.Compare(b.second) < 0;
                     });
    arrPaths.RemoveAll();
    for (const auto& entry : sorted)
        arrPaths.Add(entry.second);
    return static_cast<int>(arrPaths.GetSize());
}

void SearchInstalledPrograms(CRelateInfoArray& arr)
{
    arr.clear();
    CStringArray arrPaths;
    SearchBrokerPrograms(arrPaths);
    for (int i = 0; i < arrPaths.GetSize(); ++i)
    {
        RelateInfo info;
        if (!ResolveShortcut(arrPaths[i], info.m_strPath))
            continue;
        // The name is taken from the shortcut, not from the resolved target, whose file name may
        // say little to the user.
        GetFileNameFromPath(arrPaths[i], info.m_strName, false);
        ShortenText(info.m_strName);
        arr.push_back(info);
    }
}

// Saved entries come first and keep their flags, so a default or removed mark survives a new
// search; name and path are refreshed from the matching find. Finds without a saved entry are
// added behind them.
void BuildProgramList(CRelateInfoArray& arr, bool bResetDefaults)
{
    CRelateInfoArray found;
    SearchInstalledPrograms(found);
    LoadRelateInf(arr);
    if (bResetDefaults)
        ResetDefaults(arr);
    for (RelateInfo& linked : arr)
    {
        const int i = FindRelate(linked, found);
        if (i < 0)
            continue;
        const RelateInfo& same = found[static_cast<size_t>(i)];
        linked.m_strName = same.m_strName;
        linked.m_strPath = same.m_strPath;
        linked.m_strArgs = same.m_strArgs;
        // Erase only after the copies: "same" refers into this vector and is invalid from here on.
        // Erasing also keeps a matched find from being added a second time below.
        found.erase(found.begin() + i);
    }
    MoveAll(arr, found);
    EnsureDefault(arr);
}

// Marks a default only when there is none and exactly one program qualifies. One candidate beside
// two removed entries becomes the default and the list is saved; with two candidates nothing
// changes and the choice is left to the user.
void EnsureDefault(CRelateInfoArray& arr)
{
    if (FindDefault(arr) != nullptr)
        return;
    const auto n = std::count_if(arr.begin(), arr.end(), IsDefaultCandidate);
    if (n != 1)
        return;
    std::find_if(arr.begin(), arr.end(), IsDefaultCandidate)->m_nFlags |= RELATE_DEFAULT;
    SaveRelateInf(&arr, nullptr);
}

// A program with a path is chosen as given, one with only a name is looked up in the list, and
// without either the list's present default is taken. A name that matches nothing chooses nothing,
// and the list keeps the default it has.
void RefreshProgramLists(const RelateInfo* pProgram, CRelateInfoArray& arrShown,
                         CRelateInfoArray& arrRemoved, bool bResetDefaults)
{
    CRelateInfoArray list;
    BuildProgramList(list, bResetDefaults);
    arrShown.clear();

    RelateInfo chosen;
    bool bChosen = false;
    if (pProgram != nullptr && !pProgram->m_strPath.IsEmpty())
    {
        const int i = FindRelate(*pProgram, list);
        chosen = i >= 0 ? list[static_cast<size_t>(i)] : *pProgram;
        // A program the list does not know is marked as added by hand, which makes SaveProgramList
        // keep it even after another one becomes the default.
        if (i < 0)
            chosen.m_nFlags |= RELATE_BY_HAND;
        bChosen = true;
    }
    else if (pProgram != nullptr && !pProgram->m_strName.IsEmpty())
    {
        int i = FindRelate(*pProgram, list);
        if (i < 0)
        {
            CString strCut = pProgram->m_strName;
            // The name is cut before this word so that it matches more loosely: "华泰证券" becomes
            // "华泰", which is also found in "华泰联合". A name that begins with the word stays whole.
            // The first match in list order wins.
            const int nWord = strCut.Find("证券");
            if (nWord > 0)
                strCut = strCut.Left(nWord);
            for (size_t k = 0; k < list.size() && i < 0; ++k)
                if (list[k].m_strName.Find(strCut) >= 0)
                    i = static_cast<int>(k);
        }
        if (i >= 0)
        {
            chosen = list[static_cast<size_t>(i)];
            bChosen = true;
        }
    }
    else if (const RelateInfo* pDefault = FindDefault(list))
    {
        chosen = *pDefault;
        bChosen = true;
    }

    if (bChosen && !chosen.m_strName.IsEmpty() && !chosen.m_strPath.IsEmpty())
    {
        // Taken out of the list first so that it appears once, at the front. The default flag is
        // then cleared from the others, leaving the chosen program as the only default.
        RemoveRelate(chosen, list);
        for (RelateInfo& info : list)
            info.m_nFlags &= ~RELATE_DEFAULT;
        // Choosing a removed program brings it back; with the flag left on, the loop below would
        // move it to arrRemoved.
        chosen.m_nFlags = (chosen.m_nFlags | RELATE_DEFAULT) & ~RELATE_REMOVED;
        arrShown.push_back(chosen);
    }
    MoveAll(arrShown, list);
    arrRemoved.clear();
    for (auto it = arrShown.begin(); it != arrShown.end();)
    {
        if (it->m_nFlags & RELATE_REMOVED)
        {
            arrRemoved.push_back(*it);
            it = arrShown.erase(it);
        }
        else
            ++it;
    }
}

// Programs that were merely found are not saved, as the next search finds them again. Removed ones
// must be saved, or that search would show them once more.
bool SaveProgramList(const CRelateInfoArray& arrShown, const CRelateInfoArray& arrRemoved)
{
    CRelateInfoArray kept;
    for (const RelateInfo& info : arrShown)
        if (info.m_nFlags & (RELATE_DEFAULT | RELATE_BY_HAND))
            kept.push_back(info);
    kept.insert(kept.end(), arrRemoved.begin(), arrRemoved.end());
    return SaveRelateInf(&kept, nullptr);
}

// An online choice that ends without an installed broker returns false, unless the dialog asked
// for a manual link; then it goes on to the file dialog like the other modes.
bool ChooseProgram(CRelateInfoArray& arrShown, CRelateInfoArray& arrRemoved, int nMode,
                   CWnd* pParent)
{
    if (nMode == CHOOSE_ONLINE)
    {
        int bManualLink = 0;
        CString strName;
        if (SelectAndInstallBroker(pParent, bManualLink, strName))
        {
            // Only the name is set, so RefreshProgramLists looks the program up by name among the
            // shortcuts found now.
            RelateInfo named;
            named.m_strName = strName;
            RefreshProgramLists(&named, arrShown, arrRemoved, false);
            SaveProgramList(arrShown, arrRemoved);
            return true;
        }
        if (!bManualLink)
            return false;
    }
    RelateInfo program;
    if (!BrowseForProgram(program, pParent))
        return false;
    RefreshProgramLists(&program, arrShown, arrRemoved, true);
    SaveProgramList(arrShown, arrRemoved);
    return true;
}

bool BrowseForProgram(RelateInfo& program, CWnd* pParent)
{
    program = RelateInfo();
    BrokerFileChooser chooser;
    {
        // The hook is copied under the lock and called outside it. A dialog can stay open for
        // long, and a chooser that sets a hook itself would otherwise deadlock on the
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(BrokerHookLock());
        chooser = BrokerChooserSlot();
    }
    CString strPath;
    if (!(chooser ? chooser(pParent, strPath) : ChooseBrokerProgramFile(pParent, strPath)))
        return false;
    CString strTarget;
    // 8 is the length of ".desktop". If the shortcut cannot be resolved, the path stays as chosen
    // and the program test below decides.
    if (strPath.GetLength() > 8 && strPath.Right(8).CompareNoCase(".desktop") == 0 &&
        ResolveShortcut(strPath, strTarget))
        strPath = strTarget;
    // Only a program can be linked: the list keeps nothing else.
    if (!pelvar::IsExecutableFile(strPath))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "BrowseForProgram: [%s] is no program to start\r\n",
                                     strPath.GetString());
        return false;
    }
    GetFileNameFromPath(strPath, program.m_strName, false);
    program.m_strPath = strPath;
    return !program.m_strName.IsEmpty();
}

// With bStart false nothing is started and no dialog opens: the result tells whether a default
// with a command line exists. Even then BuildProgramList may mark and save a sole candidate as
// default.
bool LaunchTradingProgram(bool bStart)
{
    CRelateInfoArray programs;
    BuildProgramList(programs, false);
    int nStarted = 0;
    int nLeft = 0;
    for (const RelateInfo& info : programs)
    {
        if (info.m_nFlags & RELATE_REMOVED)
            continue;
        ++nLeft;
        if (!(info.m_nFlags & RELATE_DEFAULT) || GetCommandLine(info).IsEmpty())
            continue;
        // Counted before the start, so a program that fails to start is logged and the result is
        // still true.
        ++nStarted;
        if (bStart && !StartBrokerProgram(info))
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "LaunchTradingProgram: [%s] did not start\r\n",
                                         info.m_strPath.GetString());
    }
    if (nStarted > 0)
        return true;
    // The broker dialog opens only when no program is left at all. If some are listed but none is
    // a startable default, false is returned.
    if (nLeft > 0 || !bStart)
        return false;
    CRelateInfoArray shown, removed;
    if (ChooseProgram(shown, removed, CHOOSE_ONLINE, CWnd::FromHandle(GetMainFrameHwnd())))
        if (const RelateInfo* pDefault = FindDefault(shown))
            StartBrokerProgram(*pDefault);
    return true;
}

// Setting an empty function restores the built-in starter.
void SetBrokerProgramStarter(BrokerProgramStarter starter)
{
    std::lock_guard<std::mutex> lock(BrokerHookLock());
    BrokerStarterSlot() = std::move(starter);
}

void SetBrokerFileChooser(BrokerFileChooser chooser)
{
    std::lock_guard<std::mutex> lock(BrokerHookLock());
    BrokerChooserSlot() = std::move(chooser);
}

bool StartBrokerProgram(const RelateInfo& program)
{
    const CString strLine = GetCommandLine(program);
    if (strLine.IsEmpty())
        return false;
    const std::vector<std::string> argv = pelvar::SplitCommandLineArgs(strLine.GetString());
    BrokerProgramStarter starter;
    {
        std::lock_guard<std::mutex> lock(BrokerHookLock());
        starter = BrokerStarterSlot();
    }
    return starter ? starter(argv) : StartBrokerArgv(argv);
}
