/*
 * Holds the program's settings and start-up state in one shared CSystemInfo object and moves them
 * between its members and the settings file. Load fills the members: on the first run in this
 * format the network and proxy values come from the old registry profile, later from the settings
 * file, and a successful Save then marks the move as done. Save and the smaller Save methods write
 * the members back through WriteInt and WriteString. The proxy password is stored sealed with the
 * system's data protection, as hexadecimal text. The date and time fields that Load sets also
 * serve FormatDateTime and IsTradingTime.
 */
#include "core/base/SystemInfo.h"

#include "core/base/AppPath.h"
#include "core/base/DamagedFile.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/DataProtection.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/Registry.h"
#include "platform/win/kernel/Time.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqc/Buffer.h"

#include <ctime>
#include <vector>

namespace
{

// Where the old program kept its profile: the current user's software branch, key
// "ubPelvar", profile "Stock", one subkey per section.
const char kRegistryProfileKey[] = "Software\\ubPelvar\\Stock";

// Loopback addresses, so a missing address setting points at this machine itself.
const char kDefaultLBAddress[] = "127.0.0.1";
const char kDefaultDSAddress[] = "127.0.0.1";
const int kDefaultPort = 16801;

// Today as a yyyymmdd number: 5 January 2024 gives 20240000 + 100 + 5 = 20240105. Such numbers
// compare in date order, and DateToLocalMidnight takes them apart again.
int TodayDate()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st.wYear * 10000 + st.wMonth * 100 + st.wDay;
}

// Local midnight at the start of a yyyymmdd date; false when the date cannot be one.
bool DateToLocalMidnight(int nDate, time_t& tResult)
{
    int nYear = nDate / 10000;
    int nMonth = nDate / 100 % 100;
    int nDay = nDate % 100;
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31)
        return false;
    // The tm fields count years from 1900 and months from 0, so 20240105 becomes 124, 0 and 5. A
    // tm_isdst of -1 lets mktime find out whether summer time applies on that date; a fixed 0
    // would shift midnight by an hour in summer.
    struct tm tmDate = {};
    tmDate.tm_year = nYear - 1900;
    tmDate.tm_mon = nMonth - 1;
    tmDate.tm_mday = nDay;
    tmDate.tm_isdst = -1;
    tResult = mktime(&tmDate);
    return tResult != static_cast<time_t>(-1);
}

// Whole seconds since the Unix epoch, the same scale as the result of DateToLocalMidnight, so Load
// can subtract one from the other.
time_t LocalNow()
{
    return static_cast<time_t>(pelvar::Clock().UnixMs() / 1000);
}

// Reads a number from a section's subkey of the old profile. A missing key or entry, another type
// than REG_DWORD or another size than four bytes gives the default, so the caller can't tell these
// cases apart.
int RegistryProfileInt(const char* pszSection, const char* pszEntry, int nDefault)
{
    CString strKey;
    strKey.Format("%s\\%s", kRegistryProfileKey, pszSection);
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return nDefault;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    // In and out: the room offered to the query, then the size of the value found, which is
    // checked below along with the type.
    DWORD cbData = sizeof(dwValue);
    LONG lResult = RegQueryValueEx(hKey, pszEntry, nullptr, &dwType,
                                   reinterpret_cast<LPBYTE>(&dwValue), &cbData);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_DWORD || cbData != sizeof(dwValue))
        return nDefault;
    return static_cast<int>(dwValue);
}

// The text counterpart of RegistryProfileInt, with two queries: the first gets the type and size,
// the second the bytes. When either fails or the entry is no REG_SZ, the default set at the start
// stays the result.
CString RegistryProfileString(const char* pszSection, const char* pszEntry, const char* pszDefault)
{
    CString strKey;
    strKey.Format("%s\\%s", kRegistryProfileKey, pszSection);
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return pszDefault;
    DWORD dwType = 0;
    DWORD cbData = 0;
    CString strResult = pszDefault;
    if (RegQueryValueEx(hKey, pszEntry, nullptr, &dwType, nullptr, &cbData) == ERROR_SUCCESS &&
        dwType == REG_SZ)
    {
        // One zero byte more than the value takes, because a REG_SZ may be stored without its
        // terminator and the text is read below up to the first zero.
        std::vector<BYTE> data(cbData + 1, 0);
        if (RegQueryValueEx(hKey, pszEntry, nullptr, &dwType, data.data(), &cbData) ==
            ERROR_SUCCESS)
            strResult = reinterpret_cast<const char*>(data.data());
    }
    RegCloseKey(hKey);
    return strResult;
}

// The least a sealed password takes: header, nonce and tag of the data protection around an
// empty text. A clear password of an older version is never that long in hex digits.
constexpr size_t kMinSealedBytes = 5 + 12 + 16;

// Two upper-case digits a byte, with a leading zero where needed (10 gives "0A"), so the text has
// an even length and FromHex can read it back in pairs.
CString ToHex(const BYTE* pData, DWORD cbData)
{
    CString strHex;
    strHex.Preallocate(static_cast<int>(cbData * 2));
    for (DWORD i = 0; i < cbData; ++i)
        strHex.AppendFormat("%02X", pData[i]);
    return strHex;
}

// Reverses ToHex and takes digits of either case: "4f" gives 4 * 16 + 15 = 79. An empty or
// odd-length text is refused before data is touched; at a wrong digit data keeps the bytes read so
// far, so its content counts only when the result is true.
bool FromHex(const CString& strHex, std::vector<BYTE>& data)
{
    const int nLength = strHex.GetLength();
    if (nLength == 0 || nLength % 2 != 0)
        return false;
    data.clear();
    data.reserve(static_cast<size_t>(nLength / 2));
    auto digit = [](char ch) -> int
    {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        return -1;
    };
    for (int i = 0; i < nLength; i += 2)
    {
        int hi = digit(strHex[i]);
        int lo = digit(strHex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        data.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

} // namespace

CSystemInfo& CSystemInfo::GetInstance()
{
    return singleton<CSystemInfo>::get_instance();
}

// Gives the members values that hold until Load runs; no file or registry is read here. The login
// date 20000101 means that no login has been recorded, and Load tests for exactly this number.
CSystemInfo::CSystemInfo()
    : m_nLoginDate(0), m_nLoginTime(0), m_nFhspDate(0), m_nFhspTime(0), m_nJbmDate(0),
      m_nJbmTime(0), m_nGroupSvrDate(0), m_nGroupSvrTime(0), m_nSpareDate(0), m_nSpareTime(0),
      m_nValueDate(0), m_nValueTime(0), m_nCurDate(0), m_nCurTime(0), m_nSID(0), m_nTID(0),
      m_nWeiboRadioIndex(0), m_bAutoStart(0), m_nCloseType(0), m_bCheckOnce(0), m_bUseProxy(0),
      m_strLBAddress(kDefaultLBAddress), m_nLBPort(kDefaultPort), m_nLBProtocol(0), m_nDSPort(0),
      m_nDSProtocol(0), m_nProxyType(0), m_nProxyPort(0), m_nVersion(0), m_nLastVersion(0),
      m_nFirstLoginDate(20000101), m_nLastLoginDate(20000101), m_nLoginTimesOneDay(0),
      m_strStartStamp("20120917103820"), m_bZXGGridDelNoWarn(0), m_bZXGNoWarn(0),
      m_nDoctorHYDate(0), m_nLastClearNewsCacheDate(0), m_nGroupDate(0), m_nGroupTime(0),
      m_nMLXStatus(1), m_bShowMine(1), m_bShowDrawLines(1), m_bShowNote(1), m_bShowTradePlan(1),
      m_bShowCQ(1), m_bShowEvent(1), m_bShowReport(1), m_nMultiRow(2), m_nMultiCol(3),
      m_bNoDelIndWarn(0), m_bShowJX(0)
{
    // Grades become ranks one step apart, from 12 for "A+" down to 1 for "D-", so that they can be
    // compared as numbers.
    static const struct
    {
        const char* pszGrade;
        int nValue;
    } kGrades[] = {{"A+", 12}, {"A", 11}, {"A-", 10}, {"B+", 9}, {"B", 8}, {"B-", 7},
                   {"C+", 6},  {"C", 5},  {"C-", 4},  {"D+", 3}, {"D", 2}, {"D-", 1}};
    for (const auto& grade : kGrades)
        m_mapGrade[grade.pszGrade] = grade.nValue;
}

CSystemInfo::~CSystemInfo() = default;

// GetPrivateProfileInt returns an unsigned number; the cast brings a negative setting back as
// negative.
int CSystemInfo::ReadInt(const char* pszSection, const char* pszKey, int nDefault) const
{
    return static_cast<int>(
        GetPrivateProfileInt(pszSection, pszKey, nDefault, GetConfigFilePath()));
}

CString CSystemInfo::ReadString(const char* pszSection, const char* pszKey,
                                const char* pszDefault) const
{
    // Room for 1023 characters and the terminator; a longer setting arrives cut to that length.
    char szValue[1024] = {0};
    GetPrivateProfileString(pszSection, pszKey, pszDefault, szValue, sizeof(szValue),
                            GetConfigFilePath());
    return szValue;
}

BOOL CSystemInfo::WriteInt(const char* pszSection, const char* pszKey, int nValue) const
{
    CString strValue;
    strValue.Format("%d", nValue);
    return WriteString(pszSection, pszKey, strValue);
}

// The one way into the settings file for the Save methods: WriteInt formats its number and comes
// through here too, so the result tells whether the single entry was written.
BOOL CSystemInfo::WriteString(const char* pszSection, const char* pszKey,
                              const CString& strValue) const
{
    return WritePrivateProfileString(pszSection, pszKey, strValue, GetConfigFilePath());
}

// Turns a proxy code of the registry into the one used in the settings file. For 0 and 1 the
// result depends on whether a proxy user name is set: 1 gives 103 with a name and 102 without.
// Codes other than 0 to 3 pass unchanged. Only ReadRegistryValues calls it in Load's path, since
// the settings file already holds converted codes.
int CSystemInfo::ConvertRegistryProxyType(int nRegistryType, const CString& strProxyName)
{
    const bool bNamed = !strProxyName.IsEmpty();
    switch (nRegistryType)
    {
    case 0:
        return bNamed ? 105 : 104;
    case 1:
        return bNamed ? 103 : 102;
    case 2:
        return 100;
    case 3:
        return 101;
    default:
        return nRegistryType;
    }
}

// Returns the sealed password as hex digits. The result is empty for an empty password but also
// when sealing fails, so a caller has to compare it with the password to notice a failure, as
// SaveProxyPassword does.
CString CSystemInfo::ProtectPassword(const CString& strPassword)
{
    if (strPassword.IsEmpty())
        return CString();
    DATA_BLOB in;
    // The blob's pointer type isn't const, though CryptProtectData only reads its input. The
    // length leaves out the terminating zero, so UnprotectPassword has to rely on the length it
    // gets back.
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(strPassword.GetString()));
    in.cbData = static_cast<DWORD>(strPassword.GetLength());
    DATA_BLOB out = {0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return CString();
    CString strHex = ToHex(out.pbData, out.cbData);
    // The system allocates the output blob and the caller has to release it with LocalFree; the
    // hex copy is made first.
    LocalFree(out.pbData);
    return strHex;
}

// An empty stored value is a valid empty password. FALSE means that the text isn't hex or that the
// system won't open it, and strPassword is then unchanged; ReadIniNetworkValues depends on this
// difference to judge what it has found.
BOOL CSystemInfo::UnprotectPassword(const CString& strStored, CString& strPassword)
{
    if (strStored.IsEmpty())
    {
        strPassword.Empty();
        return TRUE;
    }
    std::vector<BYTE> data;
    if (!FromHex(strStored, data))
        return FALSE;
    DATA_BLOB in;
    in.pbData = data.data();
    in.cbData = static_cast<DWORD>(data.size());
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return FALSE;
    strPassword = CString(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
    LocalFree(out.pbData);
    return TRUE;
}

// The proxy type is converted last because the conversion needs the proxy name. The password is
// taken as clear text here; Save, at the end of Load, stores it sealed.
void CSystemInfo::ReadRegistryValues()
{
    m_nSID = RegistryProfileInt("System", "SID", 0);
    m_nTID = RegistryProfileInt("System", "TID", 0);
    m_bUseProxy = RegistryProfileInt("Socket", "UseProxy", 0);
    int nType = RegistryProfileInt("Socket", "L2ProxyType", 0);
    m_strProxyAddress = RegistryProfileString("Socket", "ProxyAddress", "");
    m_nProxyPort = RegistryProfileInt("Socket", "ProxyPort", 0);
    m_strProxyName = RegistryProfileString("Socket", "ProxyName", "");
    m_strProxyPassword = RegistryProfileString("Socket", "ProxyPassword", "");
    m_nProxyType = ConvertRegistryProxyType(nType, m_strProxyName);
}

// Used once the settings have moved to the file. The stored password has three possible outcomes:
// it opens, it looks sealed but doesn't open, or it is taken for clear text.
void CSystemInfo::ReadIniNetworkValues()
{
    m_nSID = ReadInt("System", "SID", 0);
    m_nTID = ReadInt("System", "TID", 0);
    m_bUseProxy = ReadInt("Socket", "UseProxy", 0);
    m_nProxyType = ReadInt("Socket", "L2ProxyType", 0);
    m_strProxyAddress = ReadString("Socket", "ProxyAddress", "");
    m_nProxyPort = ReadInt("Socket", "ProxyPort", 0);
    m_strProxyName = ReadString("Socket", "ProxyName", "");
    CString strStored = ReadString("Socket", "ProxyPassword", "");
    if (UnprotectPassword(strStored, m_strProxyPassword))
        return;
    // A sealed value that does not open (a settings folder of another user or machine) is
    // kept as it stands: taken for a clear password it would be sealed over and lost for good.
    std::vector<BYTE> sealed;
    // From 33 bytes, or 66 hex digits, the value counts as sealed. A shorter one such as "abc123"
    // decodes to 3 bytes only and so goes on below as a clear password, as does any text that
    // isn't hex.
    if (FromHex(strStored, sealed) && sealed.size() >= kMinSealedBytes)
    {
        m_strProxyPassword.Empty();
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CSystemInfo: the stored proxy password cannot be opened "
                                     "here; it is left as it is\r\n");
        return;
    }
    // A value that is not protected (left by an older version) is used as it is and sealed at
    // once, so that the clear copy does not wait for the next save.
    m_strProxyPassword = strStored;
    SaveProxyPassword();
}

// An empty sealed text beside a non-empty password means that sealing failed. The entry in the
// settings file is then not touched, the user is told, and FALSE reaches Save. An empty password
// is written as an empty entry.
BOOL CSystemInfo::SaveProxyPassword()
{
    const CString strSealed = ProtectPassword(m_strProxyPassword);
    if (strSealed.IsEmpty() && !m_strProxyPassword.IsEmpty())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CSystemInfo: the proxy password could not be sealed and "
                                     "was not stored\r\n");
        ::MessageBox(nullptr,
                     "代理服务器的密码无法加密保存，本次没有保存这个密码。\n"
                     "请检查用户配置文件夹是否可以写入，然后重新设置代理。",
                     "UbPelvar", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return WriteString("Socket", "ProxyPassword", strSealed);
}

// Deletes the clear password from the registry only after reading the sealed one back and opening
// it. If storing or opening failed, the registry copy stays, as it may be the only one left.
void CSystemInfo::RemoveRegistryPassword()
{
    // Only when the sealed value in the settings file opens to the password in use.
    CString strOpened;
    if (!UnprotectPassword(ReadString("Socket", "ProxyPassword", ""), strOpened) ||
        strOpened != m_strProxyPassword)
        return;
    CString strKey;
    strKey.Format("%s\\%s", kRegistryProfileKey, "Socket");
    HKEY hKey = nullptr;
    // Deleting a value needs the right to set values; the key itself and its other entries remain.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, strKey, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteValue(hKey, "ProxyPassword");
    RegCloseKey(hKey);
}

// Resets five of the nine files that Load gives paths to; the day file and the 1, 5 and 30 minute
// files are left alone.
void CSystemInfo::ResetIntradayFiles()
{
    m_fileOrder.Reset();
    m_fileTrade.Reset();
    m_fileBargain.Reset();
    m_filePartOrder.Reset();
    m_fileMinute3.Reset();
}

// Runs in a fixed order: the settings file is checked before anything is read from it, and Save
// comes last, when the members it writes have been filled.
void CSystemInfo::Load()
{
    const CString strConfig = GetConfigFilePath();
    // A damaged or oversized settings file is kept aside; reading starts from the defaults.
    CheckSettingsFile(strConfig);

    // 1-3. The first run of this settings format takes the old values from the registry.
    const int nUseIni = static_cast<int>(GetPrivateProfileInt("Config", "UseIni", 0, strConfig));
    // Otherwise the same members are filled in step 7 by ReadIniNetworkValues.
    if (nUseIni == 0)
        ReadRegistryValues();
    PointApplicationProfileAt(strConfig);

    // 4. The local market-data files.
    const CString strL2Data = GetL2DataPath();
    // The names are appended directly, so the data path has to end with a separator.
    m_fileDay.SetPath(strL2Data + "Day.dat");
    m_fileMin1.SetPath(strL2Data + "Min1.dat");
    m_fileMin5.SetPath(strL2Data + "Min5.dat");
    m_fileMin30.SetPath(strL2Data + "Min30.dat");
    m_fileOrder.SetPath(strL2Data + "Order.dat");
    m_fileTrade.SetPath(strL2Data + "Trade.dat");
    m_fileBargain.SetPath(strL2Data + "Bargain.dat");
    m_filePartOrder.SetPath(strL2Data + "PartOrder.dat");
    m_fileMinute3.SetPath(strL2Data + "Minute3.dat");

    // 5.
    SYSTEMTIME st;
    // Date and time come from one reading of the clock, so they belong together even around
    // midnight. 09:30:05 gives the time 93005.
    GetLocalTime(&st);
    m_nCurDate = st.wYear * 10000 + st.wMonth * 100 + st.wDay;
    m_nCurTime = st.wHour * 10000 + st.wMinute * 100 + st.wSecond;

    // 6.
    m_nValueDate = ReadInt("SystemL2", "ValueDate", 20020601);
    m_nValueTime = ReadInt("SystemL2", "ValueTime", 0);
    m_nWeiboRadioIndex = ReadInt("System", "WeiboRadioIndex", 0);
    m_bAutoStart = ReadInt("System", "AutoStart", 0);
    m_bCheckOnce = ReadInt("System", "CheckOnce", 0);
    m_nCloseType = ReadInt("System", "CloseType", 0);
    m_strLBAddress = ReadString("L2LB", "Address", kDefaultLBAddress);
    m_nLBPort = ReadInt("L2LB", "Port", kDefaultPort);
    m_nLBProtocol = ReadInt("L2LB", "Protocol", 1);
    m_strDSAddress = ReadString("L2DS", "Address", kDefaultDSAddress);
    m_nDSPort = ReadInt("L2DS", "Port", kDefaultPort);
    m_nDSProtocol = ReadInt("L2DS", "Protocol", 1);

    // 7. The settings file keeps the proxy codes as they are.
    if (nUseIni != 0)
        ReadIniNetworkValues();

    // 8.
    m_nVersion = atoi(GetProgramBuildString());
    // Has to be read before Save, which stores the current version under this entry. The member
    // keeps the earlier version for the rest of the run.
    m_nLastVersion = ReadInt("Opening", "LastVersion", 0);
    m_nFirstLoginDate = ReadInt("Opening", "FirstLoginDate", 20000101);
    m_nLastLoginDate = ReadInt("Opening", "LastLoginDate", 20000101);
    m_nLoginTimesOneDay = ReadInt("Opening", "LoginTimesOneDay", 0);

    // 9. The first start ever.
    if (m_nFirstLoginDate == 20000101)
    {
        // The first login date is written here at once because Save doesn't write it.
        m_nFirstLoginDate = TodayDate();
        WriteInt("Opening", "FirstLoginDate", m_nFirstLoginDate);
        m_nLastLoginDate = m_nFirstLoginDate;
        WriteInt("Opening", "LastLoginDate", m_nLastLoginDate);
    }

    // 10. The first start of a new day counts anew.
    time_t tLast = 0;
    // Counts whole days from midnight of the last login date. With 20240105, 15:00 that day is
    // 54000 seconds, 0 days, and the count stays; 09:00 the next day is 118800 seconds, 1 day, and
    // it starts from 0. The absolute value also resets it when the clock stands a day or more
    // before that date, and an impossible date resets it too.
    if (!DateToLocalMidnight(m_nLastLoginDate, tLast) ||
        std::llabs(static_cast<long long>(LocalNow() - tLast)) / 86400 != 0)
        m_nLoginTimesOneDay = 0;

    // 11-12.
    m_bZXGGridDelNoWarn = ReadInt("System", "ZXGGridDelNoWarn", 0);
    m_bZXGNoWarn = ReadInt("System", "ZXGNoWarn", 0);
    LoadDoctorHY();

    // 13.
    m_nLastClearNewsCacheDate = ReadInt("System", "LastClearNewsCacheDate", 20000101);
    if (m_nLastClearNewsCacheDate == 20000101)
        m_nLastClearNewsCacheDate = TodayDate();

    // 14.
    m_strSkinTemplate = ReadString("System", "SkinTemplate", "blue");
    // An unknown template name becomes "blue", which the next Save then writes to the file.
    if (m_strSkinTemplate != "blue" && m_strSkinTemplate != "black" && m_strSkinTemplate != "white")
        m_strSkinTemplate = "blue";

    // 15.
    m_nGroupDate = ReadInt("Group", "Date", 0);
    m_nGroupTime = ReadInt("Group", "Time", 0);
    m_nMLXStatus = ReadInt("BlockPic", "MLXStatus", 1);
    m_bShowMine = ReadInt("chart", "showmine", 1);
    m_bShowDrawLines = ReadInt("chart", "showdrawlines", 1);
    m_bShowNote = ReadInt("chart", "shownote", 1);
    m_bShowTradePlan = ReadInt("chart", "showtradeplan", 1);
    m_bShowCQ = ReadInt("chart", "showcq", 1);
    m_bShowEvent = ReadInt("chart", "showevent", 1);
    m_bShowReport = ReadInt("chart", "showreport", 1);
    m_nMultiCol = ReadInt("multi", "col", 3);
    m_nMultiRow = ReadInt("multi", "row", 2);
    m_bShowJX = ReadInt("chicang", "showjx", 1);

    // The signing word of the ".xdat" files is a setting (read only, never written back), the
    // built-in word by default.
    SetXdatSigningWord(ReadString("Config", "XdatSigningWord", XDAT_DEFAULT_SIGNING_WORD));

    // 16. The migrated and default values go into the settings file; the registry values stay,
    // but for the password, whose clear copy goes once its sealed form is stored.
    if (nUseIni == 0)
    {
        // The mark is set only when every write succeeded; otherwise the next start reads the
        // registry again.
        if (Save())
            WriteInt("Config", "UseIni", 1);
        // Called even after an incomplete Save, since it checks the stored password for itself.
        RemoveRegistryPassword();
    }
}

// The results are joined with &=, which doesn't stop at a failure, so each entry is still tried.
// LastLoginDate gets today's date and not the member, which goes on holding the previous login
// date during the run.
BOOL CSystemInfo::Save()
{
    BOOL bOk = TRUE;
    bOk &= WriteInt("System", "SID", m_nSID);
    bOk &= WriteInt("System", "TID", m_nTID);
    bOk &= WriteInt("SystemL2", "ValueDate", m_nValueDate);
    bOk &= WriteInt("SystemL2", "ValueTime", m_nValueTime);
    bOk &= WriteInt("System", "WeiboRadioIndex", m_nWeiboRadioIndex);
    bOk &= WriteInt("System", "AutoStart", m_bAutoStart);
    bOk &= WriteInt("System", "CheckOnce", m_bCheckOnce);
    bOk &= WriteInt("System", "CloseType", m_nCloseType);
    bOk &= SaveDSServer();
    bOk &= SaveLBServer();
    bOk &= WriteInt("Socket", "L2ProxyType", m_nProxyType);
    bOk &= WriteString("Socket", "ProxyAddress", m_strProxyAddress);
    bOk &= WriteInt("Socket", "ProxyPort", m_nProxyPort);
    bOk &= WriteString("Socket", "ProxyName", m_strProxyName);
    bOk &= SaveProxyPassword();
    bOk &= WriteInt("Opening", "LoginTimesOneDay", m_nLoginTimesOneDay);
    bOk &= WriteInt("Opening", "LastLoginDate", TodayDate());
    bOk &= WriteInt("Opening", "LastVersion", m_nVersion);
    bOk &= WriteInt("System", "ZXGGridDelNoWarn", m_bZXGGridDelNoWarn);
    bOk &= WriteInt("System", "ZXGNoWarn", m_bZXGNoWarn);
    bOk &= SaveDoctorHY();
    bOk &= WriteInt("System", "LastClearNewsCacheDate", m_nLastClearNewsCacheDate);
    bOk &= WriteString("System", "SkinTemplate", m_strSkinTemplate);
    bOk &= WriteInt("Group", "Date", m_nGroupDate);
    bOk &= WriteInt("Group", "Time", m_nGroupTime);
    bOk &= WriteInt("BlockPic", "MLXStatus", m_nMLXStatus);
    bOk &= WriteInt("multi", "col", m_nMultiCol);
    bOk &= WriteInt("multi", "row", m_nMultiRow);
    bOk &= WriteInt("chicang", "showjx", m_bShowJX);
    bOk &= SaveChartFlags();
    if (!bOk)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CSystemInfo::Save: settings not all written to %s\r\n",
                                     GetConfigFilePath());
    return bOk;
}

// Also stores UseProxy; Save has no write of its own for it and relies on this call.
BOOL CSystemInfo::SaveLBServer()
{
    BOOL bOk = TRUE;
    bOk &= WriteInt("Socket", "UseProxy", m_bUseProxy);
    bOk &= WriteString("L2LB", "Address", m_strLBAddress);
    bOk &= WriteInt("L2LB", "Port", m_nLBPort);
    bOk &= WriteInt("L2LB", "Protocol", m_nLBProtocol);
    return bOk;
}

BOOL CSystemInfo::SaveDSServer()
{
    BOOL bOk = TRUE;
    bOk &= WriteString("L2DS", "Address", m_strDSAddress);
    bOk &= WriteInt("L2DS", "Port", m_nDSPort);
    bOk &= WriteInt("L2DS", "Protocol", m_nDSProtocol);
    return bOk;
}

BOOL CSystemInfo::SaveSignatureStatus()
{
    return WriteInt("BlockPic", "MLXStatus", m_nMLXStatus);
}

BOOL CSystemInfo::SaveChartFlags()
{
    BOOL bOk = TRUE;
    bOk &= WriteInt("chart", "resetEAR", 0);
    bOk &= WriteInt("chart", "showmine", m_bShowMine);
    bOk &= WriteInt("chart", "showdrawlines", m_bShowDrawLines);
    bOk &= WriteInt("chart", "shownote", m_bShowNote);
    bOk &= WriteInt("chart", "showtradeplan", m_bShowTradePlan);
    bOk &= WriteInt("chart", "showcq", m_bShowCQ);
    bOk &= WriteInt("chart", "showevent", m_bShowEvent);
    bOk &= WriteInt("chart", "showreport", m_bShowReport);
    return bOk;
}

// The format has to take six int values in the order year, month, day, hour, minute, second. With
// 20240105 and 93005, "%04d-%02d-%02d %02d:%02d:%02d" gives "2024-01-05 09:30:05".
CString CSystemInfo::FormatDateTime(const char* pszFormat) const
{
    CString strResult;
    strResult.Format(pszFormat, m_nCurDate / 10000, m_nCurDate / 100 % 100, m_nCurDate % 100,
                     m_nCurTime / 10000, m_nCurTime / 100 % 100, m_nCurTime % 100);
    return strResult;
}

// Reads the layout that SaveDoctorHY writes: a date, the number of pairs, then key and value of
// each pair. A missing or empty file leaves the date and the map as they were; a key that comes
// twice keeps its last value.
void CSystemInfo::LoadDoctorHY()
{
    CBuffer buffer;
    buffer.Initialize(4096, TRUE);
    if (!buffer.FileRead(GetAppPath() + "DoctorHY.dat") || buffer.GetBufferLen() == 0)
        return;
    try
    {
        m_nDoctorHYDate = buffer.ReadInt();
        const int nCount = buffer.ReadInt();
        for (int i = 0; i < nCount; ++i)
        {
            const int nKey = buffer.ReadInt();
            const int nValue = buffer.ReadInt();
            m_mapDoctorHY[nKey] = nValue;
        }
    }
    catch (int)
    {
        // A file cut short keeps the pairs read before its end.
    }
}

// The order of the writes has to stay in step with the reads in LoadDoctorHY, as the file carries
// no names or version.
BOOL CSystemInfo::SaveDoctorHY() const
{
    try
    {
        CBuffer buffer;
        buffer.Initialize(4096, TRUE);
        buffer.WriteInt(m_nDoctorHYDate);
        buffer.WriteInt(static_cast<INT32>(m_mapDoctorHY.size()));
        for (const auto& [nKey, nValue] : m_mapDoctorHY)
        {
            buffer.WriteInt(nKey);
            buffer.WriteInt(nValue);
        }
        return buffer.FileWrite(GetAppPath() + "DoctorHY.dat");
    }
    catch (int)
    {
        return FALSE;
    }
}

// Judges by the date and time stored in CSystemInfo, not by the clock, so the answer is only as
// current as those fields. Both sessions include their ends: 113000 is inside, 113001 is not.
bool IsTradingTime()
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    const int t = info.m_nCurTime;
    if (!((t >= 93000 && t <= 113000) || (t >= 130000 && t <= 150000)))
        return false;
    time_t tDate = 0;
    if (!DateToLocalMidnight(info.m_nCurDate, tDate))
        return false;
    struct tm tmLocal = {};
    localtime_r(&tDate, &tmLocal);
    // tm_wday runs from 0 for Sunday to 6 for Saturday, so 1 to 5 is Monday to Friday; the weekday
    // is the only test of the date.
    return tmLocal.tm_wday >= 1 && tmLocal.tm_wday <= 5;
}
