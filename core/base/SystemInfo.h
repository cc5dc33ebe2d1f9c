#pragma once
// CSystemInfo: the one settings object. It holds what the program keeps between runs in the
// settings file "pelvar.config", what the servers hand out at run time (server date and time,
// the trading date, version stamps of the static data), a few values for one run, the nine
// local market-data files and two small lookup tables of the diagnosis pages. Components read
// and write its fields directly on the user-interface thread; it takes no lock.
#include "core/base/DataFile.h"
#include "core/threads/SingletonWrapper.h"
#include "platform/win/base/String.h"

#include <map>

class CDay;
class COrder;
class CTrade;
class CBargain;
class CPartOrder;
class CMinute;

class CSystemInfo
{
public:
    static CSystemInfo& GetInstance();

    virtual ~CSystemInfo();

    // Reads the settings (migrating the old registry values on the first run of this settings
    // format), opens the nine data files and points the application profile at the settings
    // file.
    void Load();
    // Writes everything back. FALSE when a value could not be written (the failure is logged).
    BOOL Save();
    BOOL SaveLBServer();
    BOOL SaveDSServer();
    BOOL SaveChartFlags();
    // "MLXStatus" of "BlockPic" alone (the chart's signature colouring switch).
    BOOL SaveSignatureStatus();
    // Formats m_nCurDate and m_nCurTime with a format taking year, month, day, hour, minute,
    // second as six integers.
    CString FormatDateTime(const char* pszFormat) const;

    // A new trading date: empties the five intraday files (orders, trades, ticks, partial
    // orders, today's minutes); the four bar files keep their contents.
    void ResetIntradayFiles();

    // The diagnosis-industry table "DoctorHY.dat" in the program folder.
    void LoadDoctorHY();
    BOOL SaveDoctorHY() const;

    int m_nLoginDate, m_nLoginTime;
    int m_nFhspDate, m_nFhspTime;
    int m_nJbmDate, m_nJbmTime;
    int m_nGroupSvrDate, m_nGroupSvrTime;
    int m_nSpareDate, m_nSpareTime;
    int m_nValueDate, m_nValueTime;
    int m_nCurDate, m_nCurTime;
    CDataFile<CDay> m_fileDay;
    CDataFile<CDay> m_fileMin1;
    CDataFile<CDay> m_fileMin5;
    CDataFile<CDay> m_fileMin30;
    CDataFile<COrder> m_fileOrder;
    CDataFile<CTrade> m_fileTrade;
    CDataFile<CBargain> m_fileBargain;
    CDataFile<CPartOrder> m_filePartOrder;
    CDataFile<CMinute> m_fileMinute3;
    int m_nSID, m_nTID;
    int m_nWeiboRadioIndex;
    int m_bAutoStart;
    int m_nCloseType;
    int m_bCheckOnce;
    int m_bUseProxy;
    CString m_strLBAddress;
    int m_nLBPort, m_nLBProtocol;
    CString m_strDSAddress;
    int m_nDSPort, m_nDSProtocol;
    int m_nProxyType;
    CString m_strProxyAddress;
    int m_nProxyPort;
    CString m_strProxyName;
    CString m_strProxyPassword; // in clear in memory only; stored protected
    int m_nVersion;
    int m_nLastVersion;
    int m_nFirstLoginDate, m_nLastLoginDate;
    int m_nLoginTimesOneDay;
    CString m_strStartStamp;
    int m_bZXGGridDelNoWarn;
    int m_bZXGNoWarn;
    int m_nDoctorHYDate;
    std::map<int, int> m_mapDoctorHY;
    int m_nLastClearNewsCacheDate;
    CString m_strSkinTemplate;
    std::map<CString, int> m_mapGrade;
    int m_nGroupDate, m_nGroupTime;
    int m_nMLXStatus;
    int m_bShowMine, m_bShowDrawLines, m_bShowNote, m_bShowTradePlan, m_bShowCQ, m_bShowEvent,
        m_bShowReport;
    int m_nMultiRow, m_nMultiCol;
    int m_bNoDelIndWarn;
    int m_bShowJX;

    // The proxy kind as the settings file keeps it, from the 0-3 code of the old registry
    // profile (an empty user name picks the kind without user name).
    static int ConvertRegistryProxyType(int nRegistryType, const CString& strProxyName);

    // The proxy password's stored form: the protected bytes as upper-case hexadecimal text
    // (empty for an empty password). Unprotect returns FALSE for a value that is not a
    // protected password of this user, such as a plain password left by an old version.
    static CString ProtectPassword(const CString& strPassword);
    static BOOL UnprotectPassword(const CString& strStored, CString& strPassword);

protected:
    CSystemInfo();

private:
    int ReadInt(const char* pszSection, const char* pszKey, int nDefault) const;
    CString ReadString(const char* pszSection, const char* pszKey, const char* pszDefault) const;
    BOOL WriteInt(const char* pszSection, const char* pszKey, int nValue) const;
    BOOL WriteString(const char* pszSection, const char* pszKey, const CString& strValue) const;
    void ReadRegistryValues();
    void ReadIniNetworkValues();
    // Stores the proxy password sealed. A password that cannot be sealed is not stored (the
    // stored value stays as it was) and the user is told; FALSE then.
    BOOL SaveProxyPassword();
    // Once the settings file holds the sealed password, the registry's clear copy goes.
    void RemoveRegistryPassword();
};

// True during the two trading sessions (09:30:00-11:30:00, 13:00:00-15:00:00, both inclusive)
// of a weekday, by the settings object's current date and time. Holidays are not considered.
bool IsTradingTime();
