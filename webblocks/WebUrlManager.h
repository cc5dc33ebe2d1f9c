#pragma once
// The user's custom web tabs (named addresses shown as tabs by the tabs block) and the
// recommended addresses the configuration dialog offers. One process-wide store; the entries it
// hands out stay valid until notice 1 or until DeleteUrl of that entry.
//
// The list's text, which is also the local file and the cloud value of CDataCustomNews:
// {"UserData":[{"name":"..","url":".."},...]} without blanks, names and addresses as JSON
// strings. A user without a list gets the one default entry, remembered in "defaultURL.dat" of
// the user's folder (missing: never needed; the default text; empty: the user deleted it).
#include "platform/win/base/String.h"
#include "platform/win/user/WinUser.h"

#include <memory>
#include <vector>

struct WebUrlItem
{
    CString name;
    CString url;
};

// Sent (not posted) to every listener when the list changes; wParam one of the codes below.
constexpr UINT WM_WEBURL_NOTIFY = 11024;
enum : WPARAM
{
    WEBURL_NOTIFY_RELOADING = 1, // the entries are about to be freed: drop every pointer
    WEBURL_NOTIFY_RELOADED = 2,  // the entries were replaced
    WEBURL_NOTIFY_ADDED = 3,     // one entry was appended
};

class CWebUrlManager
{
public:
    // The tabs block has this many tab buttons: no list is ever longer.
    static constexpr int kMaxUserUrls = 20;

    static CWebUrlManager* GetInstance();
    ~CWebUrlManager();
    CWebUrlManager(const CWebUrlManager&) = delete;
    CWebUrlManager& operator=(const CWebUrlManager&) = delete;

    // Null when the list is full. A name already listed (in any case) gets the new address,
    // silently; a new name is appended and announced (3).
    WebUrlItem* AddUserUrl(const CString& strName, const CString& strUrl);
    // Frees the entry and answers the entry to show next: the one now at its place, else the new
    // last one, else null. An entry not listed answers the first one. No notice.
    WebUrlItem* DeleteUrl(WebUrlItem* pItem);
    void GetAllUrls(std::vector<WebUrlItem*>& arrUrls) const;
    int GetUserUrlCount() const { return static_cast<int>(m_arrUser.size()); }
    BOOL ContainsName(const CString& strName) const;
    WebUrlItem* FindUrlByName(const CString& strName) const;

    // The recommended entries from the signed twin of the path (elements "url" below the root,
    // attributes "name" and "address"). A missing or wrongly signed file leaves none.
    void LoadAdviceUrls(const CString& strPath);
    const std::vector<std::unique_ptr<WebUrlItem>>& GetAdviceUrls() const { return m_arrAdvice; }
    void ClearUserUrls();
    void ClearAdviceUrls();

    // Replaces the list with the text's (a text without any "url" means the default list). The
    // text is parsed before anything changes: a damaged text keeps the list, sends nothing and
    // answers FALSE. More than kMaxUserUrls entries are cut to the first kMaxUserUrls.
    BOOL LoadJson(const CString& strText);
    // The list's text, kept as the current text too.
    void MakeJson(CString& strText);
    CString GetJson() const { return m_strJson; }

    void AddListener(HWND hWnd);
    void RemoveListener(HWND hWnd);
    // Sends the notice to each listener, last first; windows that are gone leave the list.
    void NotifyListeners(WPARAM nCode);

    // The default text, or the user's "defaultURL.dat" once it exists (FALSE when it exists but
    // does not open); the file is written when missing.
    BOOL LoadDefaultJson(CString& strText);
    void WriteDefaultJson(const CString& strText);
    void ClearDefaultFile();

    // The built-in default list: one entry named and addressed by [Web] DefaultTabName and
    // DefaultTabUrl.
    static CString GetDefaultName();
    static CString GetDefaultJsonText();
    // One entry as the list text writes it.
    static CString FormatEntry(const CString& strName, const CString& strUrl);

private:
    CWebUrlManager() = default;
    static CString GetDefaultFilePath();

    std::vector<std::unique_ptr<WebUrlItem>> m_arrUser;
    std::vector<std::unique_ptr<WebUrlItem>> m_arrAdvice;
    CString m_strJson;
    std::vector<HWND> m_arrListeners;
};
