#pragma once
// CServerListManager: the load-balance servers the program knows, in two lists: the built-in
// list (kind 0), which grows with the servers a load-balance server announces, and the user's
// own list (kind 1). The speed test measures all of them and the best becomes the load-balance
// server of the settings.
//
// Each list lives in its own signed XML file in "L2Data": "L2Host.xdat" (built-in) and
// "L2Host_user.xdat" (user). The signature only marks a damaged file to the signing tool; the
// program reads the lists with the plain parser, so a hand-edited list still loads.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

struct ServerIPAddress
{
    int m_nId = 0; // from one process-wide counter: the first server is 1; valid for this run
    CString m_strName;
    CString m_strAddress; // IP address or host name
    WORD m_nPort = 80;
    int m_nProtocol = 0; // 0 TCP, 1 HTTP
    BYTE m_nKind = 0;    // 0 built-in, 1 user
};

class CServerListManager
{
public:
    enum : BYTE
    {
        KIND_BUILTIN = 0,
        KIND_USER = 1,
    };

    static CServerListManager& GetInstance();

    CServerListManager() = default;
    ~CServerListManager();
    CServerListManager(const CServerListManager&) = delete;
    CServerListManager& operator=(const CServerListManager&) = delete;

    // Adds a server at the front of the list of its kind, or, when a server of that name
    // (letter case ignored) exists in either list, replaces its address, port and protocol
    // (its list, kind and id stay). TRUE only when a server was added; a null name or address
    // changes nothing.
    BOOL AddServer(BYTE nKind, const char* pszName, const char* pszAddress, WORD nPort,
                   int nProtocol);
    // The user list followed by the built-in list; the records stay the manager's.
    void GetAllServers(std::vector<ServerIPAddress*>& servers) const;
    // The server with that id, or null.
    ServerIPAddress* FindServer(int nId) const;
    // Deletes every server of both lists.
    void Clear();

    // Reads "L2Data\L2Host.xdat" into the built-in list, then "L2Data\L2Host_user.xdat" into
    // the user list. A file that is missing or does not parse leaves its list empty; a host
    // whose address is not a server address or whose port is outside 1-65535 is skipped. Both
    // go to the log.
    void Load();
    // Writes each non-empty list to its file, signed; an empty list leaves its file as it is.
    // FALSE when a list could not be written.
    BOOL Save();

    // The two files of the program folder.
    static CString GetBuiltinListPath();
    static CString GetUserListPath();

private:
    void _LoadList(BYTE nKind, const CString& strPath);
    BOOL _SaveList(const std::vector<ServerIPAddress*>& list, const CString& strPath) const;

    std::vector<ServerIPAddress*> m_builtin;
    std::vector<ServerIPAddress*> m_user;
};
