#pragma once
// The broker list "BrokerInf.dat": the brokers whose trading programs the terminal offers, with
// their download addresses and installer switches, and its daily refresh from the broker-list
// service.
//
// The file is GBK text. Its first line is "BROKERLIST", "VER:" and a version, "KEY:" and 32
// lower-case hexadecimal digits; every following line is one broker: name, TAB, optionally a
// display text and a TAB, optionally "@" (the program is fetched from the broker's site by
// hand), the address, optionally a TAB and the installer switches. The key is a seeded MD5 over
// every byte after the first line, seeded with the version plus a fixed addend: it tells a list
// cut short or altered on the way, it proves nothing about who wrote it.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/wqc/HttpClient.h"

class CWnd;

#include <string>

struct BrokerInfo
{
    int m_bManualInstall = 0; // "@" before the address
    CString m_strInitials;    // pinyin initials of the name (GetPinyinInitials)
    CString m_strUrl;
    CString m_strName;
    CString m_strDisplay; // kept, not shown
    CString m_strInstallArgs;
};

// The installer switches of a line that names none.
extern const char* const kDefaultInstallArgs;

// Owns its records; sorted by name (case-insensitive) after a successful Reload.
class CBrokerInfoArray : public CPtrArray
{
public:
    CBrokerInfoArray() = default;
    ~CBrokerInfoArray();
    CBrokerInfoArray(const CBrokerInfoArray&) = delete;
    CBrokerInfoArray& operator=(const CBrokerInfoArray&) = delete;

    BrokerInfo* GetBroker(int i) const { return static_cast<BrokerInfo*>(GetAt(i)); }
    void RemoveAllBrokers();

    // Reads a broker list into the array (when given; it is emptied first). The path defaults
    // to "BrokerInf.dat"; one without a separator lies in the program folder. True, with the
    // header's version, when the key matches and at least one broker line parsed; else false
    // with version 0 (logged).
    static bool Reload(CBrokerInfoArray* pArray, const CString& strPath, int* pVersion);
};

// An ftp, http or https address with a host and no blank or control byte.
bool IsBrokerDownloadUrl(const CString& strUrl);

// One broker line (line end allowed); false for a line that names no broker.
bool ParseBrokerLine(const CString& strLine, BrokerInfo& info);

// One upper-case letter per character of the GBK text: ASCII letters upper-cased, GB2312
// characters by their pinyin's first letter; a 0 byte for everything else. Returns the length.
int GetPinyinInitials(const CString& strText, CString& strInitials);

// The key of a list body: 32 lower-case hexadecimal digits of the seeded MD5 over the bytes,
// seeded with the version plus the list addend (GetBrokerListAddend).
CString ComputeBrokerListKey(const std::string& body, int nVersion);
// A whole list file: the header line with the version and the body's key, then the body (GBK
// broker lines).
std::string SignBrokerList(const std::string& body, int nVersion);
// The addend of the key's seed: "ListSeedAddend" of section "Broker" in the settings file, the
// built-in value when missing (the writer of the lists must use the same).
UINT32 GetBrokerListAddend();

// "BrokerInf.dat" in the program folder.
CString GetBrokerListPath();
// The broker-list address: "BrokerListHost" of section "Web" of the settings file and the path
// "/soft/stockconfig/allbrokerlist.dat", with a time stamp against caches.
CString GetBrokerListUrl();

// The broker list's daily refresh through the HTTP client.
class CSyncBrokerListCallback : public IHttpClientCallback
{
public:
    CSyncBrokerListCallback();
    ~CSyncBrokerListCallback() override;

    // The list file exists, was written today (UTC) and loads.
    bool IsCurrent() const;
    // Starts the download; false when there is no address or nothing was started.
    bool Start(CWnd* pWnd);
    // Cancels a running download.
    void Cancel();
    bool IsRunning() const { return m_nRequestId != 0; }

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    // Takes a downloaded list: installed (by rename) when it loads and its version is not below
    // the current file's; otherwise the current file stays as it is and only its time is
    // renewed, so that it is not fetched again today. True when the list was installed.
    bool SaveList(const std::string& text);

    CString m_strFile;
    CString m_strUrl;
    DWORD m_nRequestId = 0;

protected:
    virtual void OnSyncSucceeded() {}
    virtual void OnSyncFailed(const CString& /*strMessage*/) {}
};
