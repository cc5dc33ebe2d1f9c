/*
 * Builds the program's paths by appending fixed relative parts to the folder that GetAppPath
 * returns. That folder is the override while one is set, else the running program's own folder,
 * which is worked out once and kept. The override is looked up on each call, so a change reaches
 * later calls but not strings already handed out. The user data path is the exception: it comes
 * from CUser.
 */
#include "core/base/AppPath.h"

#include "core/base/User.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <mutex>

namespace
{

CString ModuleFolder()
{
    // Linux paths may be longer than the 256 characters a Windows build fetched; take it whole.
    std::string buffer(4096, '\0');
    // One byte less than the buffer is offered, and n is the length fetched. If the call fails, n
    // is 0 and the folder becomes an empty text.
    DWORD n = GetModuleFileName(nullptr, buffer.data(), static_cast<DWORD>(buffer.size() - 1));
    return pelvar::FolderOfProgramFile(CString(buffer.data(), static_cast<int>(n)));
}

// Guards g_strOverride, which one thread may replace while another copies it.
std::mutex g_overrideLock;
CString g_strOverride;

// The local static is set up on first use, so another static initialiser may call this before
// g_initAppPath is reached and still get the finished folder.
const CString& ModuleFolderOnce()
{
    static const CString s_strFolder = ModuleFolder();
    return s_strFolder;
}

// Computed during static initialisation, before any thread starts.
[[maybe_unused]] const CString& g_initAppPath = ModuleFolderOnce();

} // namespace

namespace pelvar
{
CString FolderOfProgramFile(const CString& strProgramFile)
{
    // ReverseFind gives -1 when the character is absent, so the maximum is the last separator of
    // either kind. For "/opt/app/prog" that is index 8, and Left(9) gives "/opt/app/"; with no
    // separator Left(0) gives an empty text.
    int nSep = std::max(strProgramFile.ReverseFind('\\'), strProgramFile.ReverseFind('/'));
    return strProgramFile.Left(nSep + 1);
}

void SetAppPathOverride(const CString& strFolder)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_strOverride = strFolder;
    // An empty text means no override and must stay empty; it also has no last character to look
    // at.
    if (!g_strOverride.IsEmpty())
    {
        char chLast = g_strOverride[g_strOverride.GetLength() - 1];
        // "D:\data" gains a backslash, while a folder that already ends in either separator stays
        // as it is.
        if (chLast != '\\' && chLast != '/')
            g_strOverride += "\\";
    }
}
} // namespace pelvar

// Returns a copy, made while the lock is still held, so a later change of the override cannot
// touch the caller's text.
CString GetAppPath()
{
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        if (!g_strOverride.IsEmpty())
            return g_strOverride;
    }
    return ModuleFolderOnce();
}

CString GetSkinRootPath()
{
    return GetAppPath() + "Skin\\";
}

CString GetSkinPath(const CString& strTemplate)
{
    CString s;
    // Format takes plain character pointers for %s, hence GetString; the temporary from GetAppPath
    // lives until the call ends.
    s.Format("%sSkin\\%s\\", GetAppPath().GetString(), strTemplate.GetString());
    return s;
}

CString GetSkinWindowImagePath(const CString& strTemplate)
{
    CString s;
    s.Format("%sSkin\\%s\\image\\window\\", GetAppPath().GetString(), strTemplate.GetString());
    return s;
}

CString GetConfigPath()
{
    return GetAppPath() + "Config\\";
}

CString GetBlockFilePath(const CString& strCategory, const CString& strGroup)
{
    CString s;
    // Both names go in unchanged: category "A" and group "B" end in "Group\A\B.BLK".
    s.Format("%sGroup\\%s\\%s.BLK", GetAppPath().GetString(), strCategory.GetString(),
             strGroup.GetString());
    return s;
}

CString GetGoodsFilePath()
{
    return GetAppPath() + "Dat\\Goods5.dat";
}

CString GetGroupFilePath()
{
    return GetAppPath() + "Dat\\Group2.dat";
}

CString GetHZFilePath()
{
    return GetAppPath() + "Dat\\HZ.dat";
}

CString GetDYZFilePath()
{
    return GetAppPath() + "Dat\\DYZ.dat";
}

CString GetNewsCachePath()
{
    return GetAppPath() + "NewsContentCache\\";
}

CString GetChartsFilePath(int nFlag)
{
    // Any nonzero flag picks the "Ind" file.
    return GetAppPath() + (nFlag != 0 ? "L2Data\\ChartsInd.dat" : "L2Data\\Charts.dat");
}

CString GetQJChartsFilePath(int nFlag)
{
    return GetAppPath() + (nFlag != 0 ? "L2Data\\QJChartsInd.dat" : "L2Data\\QJCharts.dat");
}

CString GetDSChartsFilePath()
{
    return GetAppPath() + "L2Data\\DSCharts.dat";
}

CString GetL2DataPath()
{
    return GetAppPath() + "L2Data\\";
}

CString GetJbmFilePath()
{
    return GetAppPath() + "L2Data\\jbmL2.dat";
}

CString GetDoctorInfoFilePath()
{
    return GetAppPath() + "L2Data\\DoctorInfo.dat";
}

CString GetTriggerHelpPath()
{
    return GetAppPath() + "Help\\trigger\\";
}

CString GetUserHomeUpdatePath()
{
    return GetAppPath() + "Help\\trigger\\userhomeupdate.xdat";
}

CString GetAppExePath()
{
    // The main program file has no extension on this system.
    CString s;
    s.Format("%sUbPelvar", GetAppPath().GetString());
    return s;
}

CString GetUpdaterPath()
{
    CString s;
    s.Format("%sTemp\\ubL2Update.exe", GetAppPath().GetString());
    return s;
}

CString GetUpdateKeyPath()
{
    return GetAppPath() + "UpdateKey.pem";
}

CString GetConfigFilePath()
{
    return GetAppPath() + "pelvar.config";
}

CString GetCurrentUserDataPath()
{
    return CUser::GetInstance().GetUserDataPath();
}
