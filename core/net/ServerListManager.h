#pragma once
// CServerListManager: the load-balance servers the program knows, in two lists: the built-in
// list (kind 0), which grows with the servers a load-balance server announces, and the user's
// own list (kind 1). The speed test measures all of them and the best becomes the load-balance
// server of the settings.
//
// This is the in-memory part the connection sequence needs; the lists' files belong to the
// network settings.
#include "platform/win/String.h"
#include "platform/win/WinDef.h"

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

private:
    std::vector<ServerIPAddress*> m_builtin;
    std::vector<ServerIPAddress*> m_user;
};
