#include "core/base/SkinPack.h"

#include "core/base/Debugger.h"
#include "platform/win/base/Exception.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/base/Printf.h"
#include "platform/win/base/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

constexpr size_t kPathField = 260;
constexpr size_t kEntryHead = kPathField + 4;

// UI thread only, as start-up and the skin switch are.
CString g_strUnpackedFolder;

std::mutex g_sinkLock;
std::function<void(const char*)> g_sink;

template <class... Args> void Warn(CLogFormat format, const Args&... args)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, format, args...);
    std::lock_guard<std::mutex> lock(g_sinkLock);
    if (g_sink)
        g_sink(pelvar::StringPrintf(format.GetString(), args...).c_str());
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

uint32_t ReadUint32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The rest of a stored path after the template name stays inside the template folder: it is a
// separator and a relative file path with no "..", no second root and no drive.
bool IsInsideRest(const CString& strRest)
{
    const int nLength = strRest.GetLength();
    if (nLength < 2 || !IsSeparator(strRest[0]) || IsSeparator(strRest[1]) ||
        IsSeparator(strRest[nLength - 1]) || strRest.Find(':') >= 0)
        return false;
    int nStart = 1;
    while (nStart < nLength)
    {
        int nEnd = nStart;
        while (nEnd < nLength && !IsSeparator(strRest[nEnd]))
            ++nEnd;
        if (strRest.Mid(nStart, nEnd - nStart) == "..")
            return false;
        nStart = nEnd + 1;
    }
    return true;
}

bool ReadWholeFile(const CString& strPath, std::vector<char>& data)
{
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    try
    {
        const ULONGLONG nLength = file.GetLength();
        if (nLength > 0x7FFFFFFF)
            return false;
        data.resize(static_cast<size_t>(nLength));
        size_t nDone = 0;
        while (nDone < data.size())
        {
            const UINT nRead = file.Read(data.data() + nDone, UINT(data.size() - nDone));
            if (nRead == 0)
                break;
            nDone += nRead;
        }
        data.resize(nDone);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

// Writes a file below the template folder. The folder was removed before, so every name below
// it is the pack's own spelling: the path goes to the system as it stands, without the
// case-insensitive lookup of each component that program paths get. The unpacked files are a
// cache of the pack: replaced whole, without forcing them to the disk.
bool WriteWholeFile(const std::string& nativeFolder, const CString& strRest, const char* pData,
                    size_t nSize)
{
    std::string rest =
        pelvar::GbkToUtf8(std::string_view(strRest.GetString(), strRest.GetLength()));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const std::filesystem::path target = std::filesystem::path(nativeFolder + rest);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    return pelvar::ReplaceFileContents(target.string(), pData, nSize, pelvar::WriteMode::Replace);
}

} // namespace

CString SkinPack::Unpack(const CString& strBasePath, const CString& strExtension)
{
    if (!g_strUnpackedFolder.IsEmpty())
        Remove(g_strUnpackedFolder);
    g_strUnpackedFolder = strBasePath + "\\";

    const CString strPack = strBasePath + "." + strExtension;
    std::vector<char> data;
    if (!ReadWholeFile(strPack, data))
        return kMissingPack;

    // The template folder is the pack's path without its extension; its last component is the
    // template name that every stored path holds.
    CString strTemplate = strBasePath;
    for (int i = strTemplate.GetLength() - 1; i >= 0; --i)
    {
        if (IsSeparator(strTemplate[i]))
        {
            strTemplate = strTemplate.Mid(i + 1);
            break;
        }
    }
    if (data.size() < 4)
    {
        Warn("SkinPack: pack %s ends before its entry count\r\n", strPack.GetString());
        return CString();
    }
    const std::string strNativeFolder = pelvar::NativePath(strBasePath);
    const int32_t nCount = static_cast<int32_t>(ReadUint32(data.data()));
    if (nCount < 1)
        Warn("SkinPack: pack %s holds %d entries\r\n", strPack.GetString(), nCount);
    size_t nPos = 4;
    CString strLastTarget;
    for (int32_t i = 0; i < nCount; ++i)
    {
        if (data.size() - nPos < kEntryHead)
        {
            Warn("SkinPack: pack %s ends inside entry %d of %d\r\n", strPack.GetString(), i,
                 nCount);
            break;
        }
        const char* pHead = data.data() + nPos;
        const CString strStored(pHead, static_cast<int>(strnlen(pHead, kPathField)));
        const uint32_t nSize = ReadUint32(pHead + kPathField);
        nPos += kEntryHead;
        if (nSize > data.size() - nPos)
        {
            Warn("SkinPack: entry %s of pack %s claims %u bytes, %u remain\r\n",
                 strStored.GetString(), strPack.GetString(), nSize,
                 static_cast<unsigned>(data.size() - nPos));
            break;
        }
        const char* pData = data.data() + nPos;
        nPos += nSize;

        const int nName = strTemplate.IsEmpty() ? -1 : strStored.Find(strTemplate);
        const CString strRest =
            nName < 0 ? CString() : strStored.Mid(nName + strTemplate.GetLength());
        if (nName < 0 || !IsInsideRest(strRest))
        {
            Warn("SkinPack: entry %s of pack %s lies outside the template folder, skipped\r\n",
                 strStored.GetString(), strPack.GetString());
            continue;
        }
        const CString strTarget = strBasePath + strRest;
        strLastTarget = strTarget;
        if (!WriteWholeFile(strNativeFolder, strRest, pData, nSize))
            Warn("SkinPack: %s cannot be written, skipped\r\n", strTarget.GetString());
    }
    // Cut at the last separator of either kind: a stored path may use '/' as well.
    for (int i = strLastTarget.GetLength() - 1; i >= 0; --i)
        if (IsSeparator(strLastTarget[i]))
            return strLastTarget.Left(i);
    return CString();
}

namespace
{

// Removes what lies below the native folder but packs (any path holding ".skn"), then the folder
// when nothing is left in it. The names below the folder are the system's own: no
// case-insensitive look-up per file. A link is removed, never followed.
void RemoveUnpackedNative(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
    {
        const std::filesystem::path& path = it->path();
        std::error_code entryError;
        if (it->symlink_status(entryError).type() == std::filesystem::file_type::directory)
            RemoveUnpackedNative(path);
        else if (path.native().find(".skn") == std::string::npos)
            std::filesystem::remove(path, entryError);
    }
    // Only when empty: a pack below it keeps it.
    std::filesystem::remove(folder, ec);
}

} // namespace

void SkinPack::Remove(const CString& strFolder)
{
    std::string native = pelvar::NativePath(strFolder);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (!native.empty())
        RemoveUnpackedNative(std::filesystem::path(native));
}

CString SkinPack::GetUnpackedFolder()
{
    return g_strUnpackedFolder;
}

void SkinPack::RemoveUnpacked()
{
    if (g_strUnpackedFolder.IsEmpty())
        return;
    Remove(g_strUnpackedFolder);
    g_strUnpackedFolder.Empty();
}

CString SkinPack::ChooseTemplate(const CString& strSetting)
{
    if (strSetting.IsEmpty() || strSetting == "." || strSetting == ".." ||
        strSetting.FindOneOf("\\/:*?\"<>|") >= 0)
        return "blue";
    return strSetting;
}

void SkinPack::SetWarningSink(std::function<void(const char*)> sink)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}
