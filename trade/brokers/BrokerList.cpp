/*
 * Loads the broker list from disk, checks it against its own header and replaces it with a newer
 * one from the web. A list is a header line with version and key, then one broker per line; Reload
 * recomputes the key over everything after the header before ParseBrokerLine sees a line. A
 * download goes from Start through OnHttpData to SaveList, which puts the text in a temporary file
 * and lets Reload judge it before it may replace the list in use. m_nRequestId ties the callbacks
 * to the running request, and zero means none is running. SignBrokerList and Reload share
 * ComputeBrokerListKey, so a change to the key or header must suit both.
 */
#include "trade/brokers/BrokerList.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/WebSettings.h"
#include "core/text/SeededMD5.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

// Stands in when a broker's line has no argument field or an empty one.
const char* const kDefaultInstallArgs = "/S /verysilent /silent /norestart /qn /qb /q /s /v -s -q";

namespace
{

// Lines are read as the list's writer wrote them: at most this many bytes, line end included.
constexpr size_t kBrokerLineMax = 4095;

// Appends to bytes without clearing it first. On a read error it returns false, but what was read
// so far stays in bytes.
bool ReadBrokerFileBytes(const CString& strPath, std::string& bytes)
{
    FILE* f = pelvar::OpenStdFile(strPath, "rb");
    if (f == nullptr)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// The next line from pos as fgets gives it: up to and including '\n', at most kBrokerLineMax
// bytes.
std::string NextBrokerFileLine(const std::string& bytes, size_t& pos)
{
    // pos must not lie beyond the end of bytes, or substr throws. While pos is before the end,
    // each call moves it by at least one byte, so a caller's loop ends.
    const size_t end = std::min(bytes.size(), pos + kBrokerLineMax);
    size_t stop = bytes.find('\n', pos);
    // A line longer than the limit is cut there without a line end, and its remainder comes back
    // as the next line.
    stop = stop == std::string::npos || stop >= end ? end : stop + 1;
    std::string line = bytes.substr(pos, stop - pos);
    pos = stop;
    return line;
}

// Renews the file's last-write time without touching its bytes; a missing file becomes an
// empty one.
void RenewBrokerFileTime(const CString& strPath)
{
    const std::string native = pelvar::NativePath(strPath);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
    {
        // The empty file made here has today's date but fails Reload, so IsCurrent still answers
        // false for it.
        pelvar::ReplaceFileContents(native, "", 0, pelvar::WriteMode::Replace);
        return;
    }
    ::utimensat(AT_FDCWD, native.c_str(), nullptr, 0);
}

// Takes a GB2312 code as row * 100 + cell. Rows 16 to 55 are sorted by pinyin, so the last
// boundary not above the code gives the letter: bytes D6 D0 are row 54, cell 48, code 5448, which
// is past 5249 and gives 'Z'. The table must stay in ascending order. Codes outside the sorted
// rows give 0.
char PinyinInitialOf(int nCode)
{
    struct Boundary
    {
        int nFirst;
        char cLetter;
    };
    static const Boundary kBoundaries[] = {
        {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'},
        {2433, 'G'}, {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'},
        {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'},
        {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
    };
    if (nCode < 1601 || nCode > 5589)
        return 0;
    char c = 0;
    for (const Boundary& b : kBoundaries)
        if (nCode >= b.nFirst)
            c = b.cLetter;
    return c;
}

} // namespace

CBrokerInfoArray::~CBrokerInfoArray()
{
    RemoveAllBrokers();
}

// The array owns its BrokerInfo objects but stores bare pointers, so each is deleted before
// RemoveAll drops the pointers.
void CBrokerInfoArray::RemoveAllBrokers()
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetBroker(static_cast<int>(i));
    RemoveAll();
}

// With a null pArray the file is only checked and its version read, which is how IsCurrent and
// SaveList use it. Both outputs are reset first, so after a failure the array is empty and the
// version 0.
bool CBrokerInfoArray::Reload(CBrokerInfoArray* pArray, const CString& strPathIn, int* pVersion)
{
    if (pVersion)
        *pVersion = 0;
    if (pArray)
        pArray->RemoveAllBrokers();
    CString strPath = strPathIn.IsEmpty() ? CString("BrokerInf.dat") : strPathIn;
    // A bare file name is looked up in the program's folder; anything with a slash or backslash is
    // used as given.
    if (strPath.FindOneOf("\\/") < 0)
        strPath = GetAppPath() + strPath;
    CDebugger& log = CDebugger::GetInstance();
    std::string bytes;
    if (!ReadBrokerFileBytes(strPath, bytes))
    {
        log.Log(CDebugger::LEVEL_INFO, "CBrokerInfoArray::Reload: Can not open [%s] !\r\n",
                strPath.GetString());
        return false;
    }

    size_t pos = 0;
    const CString header = NextBrokerFileLine(bytes, pos).c_str();
    int nVersion = 0;
    CString strKey;
    // The three marks must come in this order, each searched for behind the one before. In
    // "BROKERLIST VER:12 KEY:ab", VER: is at 11 and KEY: at 18, so the version text is the 3
    // characters from 15, "12 ", which atoi reads as 12.
    const int nList = header.Find("BROKERLIST");
    const int nVer = nList >= 0 ? header.Find("VER:", nList + 10) : -1;
    const int nKey = nVer >= 0 ? header.Find("KEY:", nVer + 4) : -1;
    if (nKey >= 0)
    {
        nVersion = std::atoi(header.Mid(nVer + 4, nKey - nVer - 4).GetString());
        strKey = header.Mid(nKey + 4);
        strKey.Remove('\r');
        strKey.Remove('\n');
        strKey.Trim();
    }

    int nCount = 0;
    // The key covers the raw bytes after the header, line ends included, so converting line ends
    // breaks it. The comparison is case-sensitive, and the computed key is in lower case.
    if (nVersion >= 1 && !strKey.IsEmpty() &&
        ComputeBrokerListKey(bytes.substr(pos), nVersion) == strKey)
    {
        while (pos < bytes.size())
        {
            const std::string line = NextBrokerFileLine(bytes, pos);
            // Short and unparsable lines are skipped without failing the load; one good line is
            // enough.
            if (line.size() < 13)
                continue;
            BrokerInfo info;
            if (!ParseBrokerLine(CString(line.c_str()), info))
                continue;
            ++nCount;
            if (pArray)
                pArray->Add(new BrokerInfo(info));
        }
    }
    // A bad header, a wrong key and a list with no usable line all end here.
    if (nCount == 0)
    {
        log.Log(CDebugger::LEVEL_WARN, "CBrokerInfoArray::Reload: Data error ! [%s]\r\n",
                strPath.GetString());
        return false;
    }
    if (pArray)
    {
        void** first = pArray->GetData();
        // Sorted by name without regard to case; being stable, the sort leaves brokers of equal
        // name in file order.
        std::stable_sort(first, first + pArray->GetSize(),
                         [](void* a, void* b)
                         {
                             return static_cast<BrokerInfo*>(a)->m_strName.CompareNoCase(
                                        static_cast<BrokerInfo*>(b)->m_strName) < 0;
                         });
    }
    if (pVersion)
        *pVersion = nVersion;
    return true;
}

// Accepts only the three schemes, in upper or lower case, at the very start of the address.
bool IsBrokerDownloadUrl(const CString& strUrl)
{
    CString lower = strUrl;
    lower.MakeLower();
    int nHost = -1;
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (lower.Find(scheme) == 0)
            nHost = static_cast<int>(std::strlen(scheme));
    if (nHost < 0)
        return false;
    // A host must follow, and the address holds no blank or control byte.
    const CString rest = strUrl.Mid(nHost);
    if (rest.IsEmpty() || rest[0] == '/' || rest[0] == ':' || rest[0] == '?')
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // refused as blanks.
    for (int i = 0; i < strUrl.GetLength(); ++i)
        if (static_cast<unsigned char>(strUrl[i]) <= ' ')
            return false;
    return true;
}

bool ParseBrokerLine(const CString& strLineIn, BrokerInfo& info)
{
    info = BrokerInfo();
    CString strLine = strLineIn;
    const int nEnd = strLine.FindOneOf("\r\n");
    if (nEnd >= 0)
        strLine = strLine.Left(nEnd);
    if (strLine.GetLength() <= 6)
        return false;
    const int nTab = strLine.Find('\t');
    // A tab in first place would mean an empty name, so that is refused too.
    if (nTab <= 0)
        return false;
    int nUrl = strLine.Find("http", nTab + 1);
    if (nUrl < 0)
        nUrl = strLine.Find("ftp", nTab + 1);
    if (nUrl < 0)
        return false;
    // When the tab before the address is the one that ends the name, there is no display field and
    // m_strDisplay stays empty.
    if (strLine[nUrl - 1] == '\t' && nUrl - 1 > nTab)
        info.m_strDisplay = strLine.Mid(nTab + 1, nUrl - 1 - nTab - 1);
    const int nArgs = strLine.Find('\t', nUrl);
    if (nArgs >= 0)
    {
        info.m_strUrl = strLine.Mid(nUrl, nArgs - nUrl);
        info.m_strInstallArgs = strLine.Mid(nArgs + 1);
    }
    else
        info.m_strUrl = strLine.Mid(nUrl);
    if (!IsBrokerDownloadUrl(info.m_strUrl))
    {
        info = BrokerInfo();
        return false;
    }
    info.m_strName = strLine.Left(nTab);
    // An '@' directly before the address marks manual installation; it is not part of the address.
    info.m_bManualInstall = strLine[nUrl - 1] == '@' ? 1 : 0;
    if (info.m_strInstallArgs.IsEmpty())
        info.m_strInstallArgs = kDefaultInstallArgs;
    GetPinyinInitials(info.m_strName, info.m_strInitials);
    return true;
}

// Gives one entry per character, not per byte, with 0 for characters that have no known letter,
// digits included. The zeros keep the entries in step with the characters, so the result should be
// read by its length and not as a zero-terminated string.
int GetPinyinInitials(const CString& strText, CString& strInitials)
{
    strInitials.Empty();
    const int n = strText.GetLength();
    for (int i = 0; i < n; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        // Latin letters stand for themselves in upper case.
        if (c >= 'a' && c <= 'z')
            strInitials.AppendChar(static_cast<char>(c - 'a' + 'A'));
        else if (c >= 'A' && c <= 'Z')
            strInitials.AppendChar(static_cast<char>(c));
        else if (c >= 0x81 && i + 1 < n)
        {
            // A double-byte character: only GB2312's are known.
            const unsigned char d = static_cast<unsigned char>(strText[++i]);
            char letter = 0;
            if (c >= 0xA1 && d >= 0xA1)
            {
                letter = PinyinInitialOf((c - 160) * 100 + (d - 160));
                // These two characters have codes 6124 and 8646, above the pinyin-sorted rows, so
                // PinyinInitialOf gives 0 and their letters are set by hand.
                if (c == 0xDD && d == 0xB8)
                    letter = 'G';
                else if (c == 0xF6 && d == 0xCE)
                    letter = 'X';
            }
            strInitials.AppendChar(letter);
        }
        else
            strInitials.AppendChar(0);
    }
    return strInitials.GetLength();
}

// The configured value is read with base 0: "16" and "0x10" both give 16, "010" gives 8, and text
// that is no number gives 0. Only a blank or missing setting selects the built-in seed.
UINT32 GetBrokerListAddend()
{
    char sz[64] = {};
    GetPrivateProfileString("Broker", "ListSeedAddend", "", sz, sizeof sz, GetConfigFilePath());
    CString strValue = sz;
    strValue.Trim();
    if (strValue.IsEmpty())
        return SEEDED_MD5_BROKER_SEED;
    return static_cast<UINT32>(std::strtoul(strValue.GetString(), nullptr, 0));
}

// The version is part of the seed, so changing only VER in a header makes its key wrong. The sum
// wraps at 32 bits. Each digest byte becomes two lower-case hex digits, so 10 gives "0a".
CString ComputeBrokerListKey(const std::string& body, int nVersion)
{
    SEEDED_MD5_CTX ctx;
    SeededMD5Init(static_cast<UINT32>(nVersion) + GetBrokerListAddend(), &ctx);
    SeededMD5Update(&ctx, reinterpret_cast<const BYTE*>(body.data()),
                    static_cast<UINT32>(body.size()));
    SeededMD5Final(&ctx);
    CString strKey;
    for (const BYTE b : ctx.digest)
        strKey.AppendFormat("%02x", static_cast<unsigned>(b));
    return strKey;
}

// The body follows the header's line end unchanged, exactly the bytes Reload hashes again.
std::string SignBrokerList(const std::string& body, int nVersion)
{
    CString strHeader;
    strHeader.Format("BROKERLIST VER:%d KEY:%s\r\n", nVersion,
                     ComputeBrokerListKey(body, nVersion).GetString());
    return std::string(strHeader.GetString()) + body;
}

// The same file that Reload takes for an empty path.
CString GetBrokerListPath()
{
    return GetAppPath() + "BrokerInf.dat";
}

CString GetBrokerListUrl()
{
    return AddTimeStampParam(ReadWebHost("BrokerListHost", "http://www.ubpelvar.com") +
                             "/soft/stockconfig/allbrokerlist.dat");
}

CSyncBrokerListCallback::CSyncBrokerListCallback()
    : m_strFile(GetBrokerListPath()), m_strUrl(GetBrokerListUrl())
{
}

// A running request holds this object as its callback, so it is cancelled before the object goes.
CSyncBrokerListCallback::~CSyncBrokerListCallback()
{
    Cancel();
}

void CSyncBrokerListCallback::Cancel()
{
    if (m_nRequestId != 0)
        IHttpClient::CancelHttpRequest(m_nRequestId);
    // With the id at zero, both answer callbacks ignore anything that still arrives.
    m_nRequestId = 0;
}

// True when the list was last written on the present UTC day and still passes Reload. A list
// written at 23:50 UTC is therefore out of date ten minutes later. The cheap date test comes
// before the file is read and hashed.
bool CSyncBrokerListCallback::IsCurrent() const
{
    struct stat st;
    if (::stat(pelvar::NativePath(m_strFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const time_t now = std::time(nullptr);
    struct tm written, today;
    gmtime_r(&st.st_mtime, &written);
    gmtime_r(&now, &today);
    if (written.tm_year != today.tm_year || written.tm_yday != today.tm_yday)
        return false;
    return CBrokerInfoArray::Reload(nullptr, m_strFile, nullptr);
}

bool CSyncBrokerListCallback::Start(CWnd* pWnd)
{
    if (m_strUrl.IsEmpty())
        return false;
    // One object runs one request at a time; a second Start gives up the first.
    Cancel();
    // A transfer window that is already set is kept; pWnd serves only when there is none.
    if (pWnd != nullptr && IHttpClient::GetTransWnd() == nullptr)
        IHttpClient::SetTransWnd(pWnd->GetSafeHwnd());
    return IHttpClient::Get(m_strUrl, this, &m_nRequestId) != FALSE;
}

void CSyncBrokerListCallback::OnHttpData(DWORD dwRequestId, const char* pData, int nLength,
                                         LPVOID pUserData)
{
    if (dwRequestId != m_nRequestId || m_nRequestId == 0)
        return;
    if (pData == nullptr || nLength <= 0)
    {
        // m_nRequestId must still be set here and in the error page cases below, because
        // OnHttpError ignores a call whose id is not the current one.
        OnHttpError(dwRequestId, 0, "无数据返回！", pUserData);
        return;
    }
    const std::string text(pData, static_cast<size_t>(nLength));
    CString lower = CString(text.c_str());
    lower.MakeLower();
    if (lower.Find("<html>") >= 0)
    {
        // An error page in place of the list.
        const int nCode = text.find("404") != std::string::npos ? 404 : 0;
        // The title is located in the lowered copy but cut from the original text, so the message
        // keeps its case; 7 is the length of "<title>".
        const int nTitle = lower.Find("<title>");
        const int nTitleEnd = nTitle >= 0 ? lower.Find("</title>", nTitle) : -1;
        if (nTitle >= 0 && nTitleEnd > nTitle)
        {
            const CString title = CString(text.c_str()).Mid(nTitle + 7, nTitleEnd - nTitle - 7);
            OnHttpError(dwRequestId, nCode, title, pUserData);
        }
        else
            OnHttpError(dwRequestId, 404, "资源不存在！", pUserData);
        return;
    }
    m_nRequestId = 0;
    SaveList(text);
    OnSyncSucceeded();
}

void CSyncBrokerListCallback::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                                          LPVOID /*pUserData*/)
{
    if (dwRequestId != m_nRequestId || m_nRequestId == 0)
        return;
    m_nRequestId = 0;
    // Read before the formatting and logging below, which could change the last error.
    if (nCode == 0)
        nCode = static_cast<int>(::GetLastError());
    CString strMessage;
    strMessage.Format("同步失败：%s (Err:%d)", lpszMessage ? lpszMessage : "", nCode);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CSyncBrokerListCallback: %s\r\n",
                                 strMessage.GetString());
    OnSyncFailed(strMessage);
    // Empty text never passes Reload, so this installs nothing; it renews the date of the list in
    // use, and if that list is valid IsCurrent accepts it for the rest of the UTC day.
    SaveList(std::string());
}

// Returns true only when the new list took the place of the old one. The text is checked as
// written to disk, so the list in use stays untouched until its replacement has passed.
bool CSyncBrokerListCallback::SaveList(const std::string& text)
{
    CDebugger& log = CDebugger::GetInstance();
    const CString strTemp = m_strFile + ".tmp";
    const std::string nativeTemp = pelvar::NativePath(strTemp);
    if (!pelvar::ReplaceFileContents(nativeTemp, text.data(), text.size(),
                                     pelvar::WriteMode::Replace))
    {
        log.Log(CDebugger::LEVEL_WARN, "CSyncBrokerListCallback: [%s] cannot be written\r\n",
                strTemp.GetString());
        return false;
    }
    bool bInstalled = false;
    int nNew = 0;
    if (CBrokerInfoArray::Reload(nullptr, strTemp, &nNew))
    {
        int nCurrent = 0;
        CBrokerInfoArray::Reload(nullptr, m_strFile, &nCurrent);
        // An equal version is installed, a lower one refused: 8 over 8 passes, 7 over 8 does not.
        // A missing or invalid current list counts as 0, so any valid list replaces it.
        if (nNew >= nCurrent)
        {
            bInstalled = ::MoveFileEx(strTemp, m_strFile, MOVEFILE_REPLACE_EXISTING) != FALSE;
            if (!bInstalled)
                log.Log(CDebugger::LEVEL_WARN,
                        "CSyncBrokerListCallback: the list could not replace [%s]\r\n",
                        m_strFile.GetString());
        }
        else
            log.Log(CDebugger::LEVEL_WARN,
                    "CSyncBrokerListCallback: list version %d refused, %d is in use\r\n", nNew,
                    nCurrent);
    }
    else if (!text.empty())
        log.Log(CDebugger::LEVEL_WARN,
                "CSyncBrokerListCallback: a list of %d bytes refused (header or key)\r\n",
                static_cast<int>(text.size()));
    // A refused list also renews the date of the one kept; an installed list already has the time
    // of its own writing.
    if (!bInstalled)
        RenewBrokerFileTime(m_strFile);
    ::DeleteFile(strTemp);
    return bInstalled;
}
