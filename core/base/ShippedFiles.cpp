/*
 * Checks installed files against a list of sizes and MD5 digests and turns the findings into a
 * message for the user and a choice of start skin. FindDamagedShippedFiles comes first; the vector
 * it returns is handed by the caller to the other functions, which keep no state of their own. Its
 * paths are relative and use backslashes, so a lookup must have the same form, such as
 * "Skin\blue.skn". A file the list does not name counts as undamaged.
 */
#include "core/base/ShippedFiles.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/win/kernel/Path.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

// A path below the program folder: relative, without "..", drive or empty component.
bool IsShippedRelativePath(const std::string& path)
{
    // The empty test comes first because back() at the end needs at least one character.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    std::string component;
    std::istringstream parts(path);
    while (std::getline(parts, component, '/'))
        if (component.empty() || component == "." || component == ".." ||
            component.find('\\') != std::string::npos)
            return false;
    // getline yields no empty component after a final slash, so "Dat/" passes the loop and is
    // refused only here.
    return path.back() != '/';
}

bool IsLowerHexDigest(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

std::vector<CString> FindDamagedShippedFiles(const CString& strProgramFolder)
{
    std::vector<CString> damaged;
    CString strList;
    if (!ReadWholeFile(strProgramFolder + SHIPPED_DIGEST_FILE, strList))
        return damaged;
    std::istringstream lines(std::string(strList.GetString(), strList.GetLength()));
    std::string line;
    while (std::getline(lines, line))
    {
        // getline cuts at "\n" alone. Without this step a blank line ending in "\r\n" would not be
        // empty and would be logged as malformed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string digest, size, path, rest;
        fields >> digest >> size >> path;
        // Twelve digits keep strtoull far from overflow, and allowing digits only refuses "-1",
        // which strtoull would accept and wrap to a huge number.
        const bool bSize = !size.empty() &&
                           size.find_first_not_of("0123456789") == std::string::npos &&
                           size.size() <= 12;
        // Reading a fourth field must fail, so a path containing a blank makes its line malformed.
        // Such a line is only warned about; it does not count as damage.
        if (!IsLowerHexDigest(digest) || !bSize || !IsShippedRelativePath(path) || (fields >> rest))
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "FindDamagedShippedFiles: line [%s] of %s skipped\r\n",
                                         line.c_str(), SHIPPED_DIGEST_FILE);
            continue;
        }
        CString strRelative(path.c_str());
        strRelative.Replace('/', '\\');
        const CString strFile = strProgramFolder + strRelative;
        CString strContent;
        const bool bRead = ReadWholeFile(strFile, strContent);
        const unsigned long long nExpected = std::strtoull(size.c_str(), nullptr, 10);
        const unsigned long long nActual =
            bRead ? static_cast<unsigned long long>(strContent.GetLength()) : 0;
        // The length is compared first, so a digest is computed only for a file of the right size.
        if (bRead && nActual == nExpected &&
            CMD5Coder::EncodeMD5(strContent.GetString(), strContent.GetLength()) ==
                CString(digest.c_str()))
            continue;
        // The existence test separates an empty file from a missing one: a missing file is
        // reported even when its listed size is 0.
        if (!bRead && nExpected == 0 && IsFileExist(strFile))
            continue; // an empty file reads as a failure
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_ERROR,
            "FindDamagedShippedFiles: %s is damaged (%I64u bytes of %I64u, "
            "or another digest): the installation is damaged\r\n",
            strFile, nActual, nExpected);
        damaged.push_back(strRelative);
    }
    return damaged;
}

bool IsShippedFileDamaged(const std::vector<CString>& damaged, const CString& strPath)
{
    for (const CString& strDamaged : damaged)
        if (strDamaged.CompareNoCase(strPath) == 0)
            return true;
    return false;
}

CString FormatDamagedInstallationMessage(const std::vector<CString>& damaged)
{
    CString strNames;
    // The line break goes before each name but the first, so the list has none at its end.
    for (const CString& strName : damaged)
        strNames += (strNames.IsEmpty() ? "" : "\n") + strName;
    CString strMessage;
    strMessage.Format(
        "程序文件已损坏，软件可能无法正常显示：\n%s\n请重新安装本软件，或者联系客服。",
        strNames.GetString());
    return strMessage;
}

StartSkin ChooseStartSkin(const CString& strSkinRoot, const CString& strTemplate,
                          const std::vector<CString>& damaged)
{
    auto packDamaged = [&](const CString& strName)
    { return IsShippedFileDamaged(damaged, "Skin\\" + strName + ".skn"); };
    if (!packDamaged(strTemplate))
        return {strTemplate, true};
    if (PathIsDirectory(strSkinRoot + strTemplate))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "ChooseStartSkin: pack of %s damaged, its folder of an "
                                     "earlier run is used\r\n",
                                     strTemplate);
        return {strTemplate, false};
    }
    // The order is the preference. If "blue" was chosen and is damaged, it is passed over here and
    // "black" is tried next. The file test is needed because an unlisted pack is not reported as
    // damaged even when it is absent.
    for (const char* pszName : {"blue", "black", "white"})
    {
        if (packDamaged(pszName) || !IsFileExist(strSkinRoot + pszName + ".skn"))
            continue;
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "ChooseStartSkin: pack of %s damaged, %s is shown\r\n",
                                     strTemplate, pszName);
        return {pszName, true};
    }
    return {strTemplate, true};
}
