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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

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
                    size_t nSize, std::string& written)
{
    std::string rest =
        pelvar::GbkToUtf8(std::string_view(strRest.GetString(), strRest.GetLength()));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    written = rest.substr(1); // below the folder, without the leading separator
    const std::filesystem::path target = std::filesystem::path(nativeFolder + rest);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    return pelvar::ReplaceFileContents(target.string(), pData, nSize, pelvar::WriteMode::Replace);
}

} // namespace

namespace
{

// The kept folders: a clean unpacking of a pack is not removed when the skin changes or the
// program ends but moved aside, whole, into "Skin\.kept\<template>", with a record
// "Skin\.kept\<template>.rec" of the pack it came from and of every file it wrote (size and
// modification time). Unpacking the same pack again moves it back instead of writing its
// files anew. A folder that no longer matches its record (a file missing, changed or added, a
// link in it) is removed as before and the pack unpacked again. A file is known by its inode,
// size and modification time: a rewrite or an edit changes one of them (an edit in place of the
// same size within the clock tick of the unpacking would pass, which nothing but a program does).
constexpr const char* kKeptFolder = ".kept";
constexpr const char* kKeptRecordHead = "pelvar kept skin folder 1";

struct KeptPackId
{
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const KeptPackId&) const = default;
};

struct KeptFileStamp
{
    unsigned long long ino = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const KeptFileStamp&) const = default;
};

struct KeptRecord
{
    KeptPackId pack;
    std::string lastRest;                       // the last entry's rest, for the result
    std::map<std::string, KeptFileStamp> files; // native path below the folder, '/' separated
};

bool KeptStatPack(const std::string& native, KeptPackId& id)
{
    struct stat st = {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    return true;
}

// The stamp of a plain file (a link is no plain file here).
bool KeptStatFile(const std::string& native, KeptFileStamp& stamp)
{
    struct stat st = {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.ino = st.st_ino;
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    return true;
}

std::string KeptRecordPath(const std::string& nativeSkinRoot, const std::string& name)
{
    return nativeSkinRoot + kKeptFolder + "/" + name + ".rec";
}

std::string KeptFolderPath(const std::string& nativeSkinRoot, const std::string& name)
{
    return nativeSkinRoot + kKeptFolder + "/" + name;
}

// A name or path the one-line record can hold.
bool KeptFitsALine(const std::string& text)
{
    return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

bool KeptWriteRecord(const std::string& path, const KeptRecord& record)
{
    std::ostringstream out;
    out << kKeptRecordHead << '\n'
        << "pack " << record.pack.dev << ' ' << record.pack.ino << ' ' << record.pack.size << ' '
        << record.pack.mtimeSec << ' ' << record.pack.mtimeNsec << ' ' << record.pack.ctimeSec
        << ' ' << record.pack.ctimeNsec << '\n'
        << "last " << record.lastRest << '\n';
    for (const auto& [rest, stamp] : record.files)
        out << "file " << stamp.ino << ' ' << stamp.size << ' ' << stamp.mtimeSec << ' '
            << stamp.mtimeNsec << ' ' << rest << '\n';
    out << "end\n";
    const std::string text = out.str();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return pelvar::ReplaceFileContents(path, text.data(), text.size(), pelvar::WriteMode::Replace);
}

// False for a missing, cut or malformed record.
bool KeptReadRecord(const std::string& path, KeptRecord& record)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kKeptRecordHead)
        return false;
    if (!std::getline(in, line))
        return false;
    {
        std::istringstream fields(line);
        std::string word;
        KeptPackId& p = record.pack;
        if (!(fields >> word >> p.dev >> p.ino >> p.size >> p.mtimeSec >> p.mtimeNsec >>
              p.ctimeSec >> p.ctimeNsec) ||
            word != "pack")
            return false;
    }
    if (!std::getline(in, line) || line.compare(0, 5, "last ") != 0)
        return false;
    record.lastRest = line.substr(5);
    while (std::getline(in, line))
    {
        if (line == "end")
            return !record.files.empty();
        std::istringstream fields(line);
        std::string word;
        KeptFileStamp stamp;
        if (!(fields >> word >> stamp.ino >> stamp.size >> stamp.mtimeSec >> stamp.mtimeNsec) ||
            word != "file" || fields.get() != ' ')
            return false;
        std::string rest;
        std::getline(fields, rest);
        if (rest.empty())
            return false;
        record.files[rest] = stamp;
    }
    return false; // no "end": cut
}

// True when the folder holds exactly the record's files, each with its recorded size and time,
// and nothing but folders besides.
bool KeptFolderMatches(const std::string& folder, const KeptRecord& record)
{
    std::error_code ec;
    size_t nMatched = 0;
    const size_t nPrefix = folder.size() + 1;
    std::filesystem::recursive_directory_iterator it(folder, ec), end;
    if (ec)
        return false;
    for (; it != end; it.increment(ec))
    {
        if (ec)
            return false;
        const std::string native = it->path().string();
        std::error_code entryError;
        const auto type = it->symlink_status(entryError).type();
        if (entryError)
            return false;
        if (type == std::filesystem::file_type::directory)
            continue;
        if (type != std::filesystem::file_type::regular || native.size() <= nPrefix)
            return false;
        const auto found = record.files.find(native.substr(nPrefix));
        KeptFileStamp stamp;
        if (found == record.files.end() || !KeptStatFile(native, stamp) ||
            !(stamp == found->second))
            return false;
        ++nMatched;
    }
    return !ec && nMatched == record.files.size();
}

bool KeptIsFolder(const std::string& native)
{
    struct stat st = {};
    return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The skin root ("…/Skin/") and the template name of a template folder's native path.
void KeptSplitFolder(const std::string& nativeFolder, std::string& skinRoot, std::string& name)
{
    std::string folder = nativeFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    skinRoot = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    name = slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// Leaves the template folder in use: moved aside when it still matches the record of its
// unpacking, else removed as before (what it holds then is not known to be the pack's).
void PutAsideOrRemove(const CString& strFolder)
{
    std::string skinRoot, name;
    KeptSplitFolder(pelvar::NativePath(strFolder), skinRoot, name);
    const std::string folder = skinRoot + name;
    if (name.empty() || !KeptIsFolder(folder))
        return;
    KeptRecord record;
    const std::string recordPath = KeptRecordPath(skinRoot, name);
    if (KeptReadRecord(recordPath, record) && KeptFolderMatches(folder, record))
    {
        const std::string kept = KeptFolderPath(skinRoot, name);
        std::error_code ec;
        std::filesystem::remove_all(kept, ec);
        if (::rename(folder.c_str(), kept.c_str()) == 0)
            return;
    }
    std::error_code ec;
    std::filesystem::remove(recordPath, ec);
    SkinPack::Remove(strFolder);
}

// Brings back the folder of an earlier unpacking of the same pack: the one in place (a run that
// ended without leaving it) or the one kept aside. False when neither is whole: the record and
// the kept folder are then gone, and the pack is to be unpacked.
bool TakeBackKept(const std::string& nativeFolder, const KeptPackId& pack, std::string& lastRest)
{
    std::string skinRoot, name;
    KeptSplitFolder(nativeFolder, skinRoot, name);
    const std::string folder = skinRoot + name;
    const std::string recordPath = KeptRecordPath(skinRoot, name);
    const std::string kept = KeptFolderPath(skinRoot, name);
    KeptRecord record;
    std::error_code ec;
    if (KeptReadRecord(recordPath, record) && record.pack == pack)
    {
        if (KeptIsFolder(folder))
        {
            if (KeptFolderMatches(folder, record))
            {
                std::filesystem::remove_all(kept, ec);
                lastRest = record.lastRest;
                return true;
            }
        }
        else if (KeptIsFolder(kept) && KeptFolderMatches(kept, record) &&
                 ::rename(kept.c_str(), folder.c_str()) == 0)
        {
            lastRest = record.lastRest;
            return true;
        }
    }
    // The record goes first: an unpacking cut short must never look whole.
    std::filesystem::remove(recordPath, ec);
    std::filesystem::remove_all(kept, ec);
    return false;
}

} // namespace

CString SkinPack::Unpack(const CString& strBasePath, const CString& strExtension)
{
    if (!g_strUnpackedFolder.IsEmpty())
        PutAsideOrRemove(g_strUnpackedFolder);
    g_strUnpackedFolder = strBasePath + "\\";

    const CString strPack = strBasePath + "." + strExtension;
    const std::string strNativeFolder = pelvar::NativePath(strBasePath);
    KeptPackId packId;
    const bool bPackStated = KeptStatPack(pelvar::NativePath(strPack), packId);
    std::string lastRestKept;
    if (bPackStated && TakeBackKept(strNativeFolder, packId, lastRestKept))
    {
        return strBasePath + CString(lastRestKept.c_str());
    }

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
    // Only an unpacking without a single complaint is recorded for reuse.
    bool bClean = bPackStated;
    KeptRecord record;
    record.pack = packId;
    const int32_t nCount = static_cast<int32_t>(ReadUint32(data.data()));
    if (nCount < 1)
    {
        Warn("SkinPack: pack %s holds %d entries\r\n", strPack.GetString(), nCount);
        bClean = false;
    }
    size_t nPos = 4;
    CString strLastTarget;
    for (int32_t i = 0; i < nCount; ++i)
    {
        if (data.size() - nPos < kEntryHead)
        {
            Warn("SkinPack: pack %s ends inside entry %d of %d\r\n", strPack.GetString(), i,
                 nCount);
            bClean = false;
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
            bClean = false;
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
            bClean = false;
            continue;
        }
        const CString strTarget = strBasePath + strRest;
        strLastTarget = strTarget;
        std::string written;
        if (!WriteWholeFile(strNativeFolder, strRest, pData, nSize, written))
        {
            Warn("SkinPack: %s cannot be written, skipped\r\n", strTarget.GetString());
            bClean = false;
        }
        else if (bClean)
        {
            KeptFileStamp stamp;
            bClean = KeptFitsALine(written) && KeptStatFile(strNativeFolder + "/" + written, stamp);
            record.files[written] = stamp;
        }
    }
    // Cut at the last separator of either kind: a stored path may use '/' as well.
    CString strResult;
    for (int i = strLastTarget.GetLength() - 1; i >= 0; --i)
        if (IsSeparator(strLastTarget[i]))
        {
            strResult = strLastTarget.Left(i);
            break;
        }
    if (bClean && !record.files.empty() && strResult.Left(strBasePath.GetLength()) == strBasePath)
    {
        record.lastRest = strResult.Mid(strBasePath.GetLength()).GetString();
        if (record.lastRest.find_first_of("\r\n") == std::string::npos)
        {
            std::string skinRoot, name;
            KeptSplitFolder(strNativeFolder, skinRoot, name);
            KeptWriteRecord(KeptRecordPath(skinRoot, name), record);
        }
    }
    return strResult;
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
    PutAsideOrRemove(g_strUnpackedFolder);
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
