#include "core/net/ServerListManager.h"

#include <atomic>

namespace
{

std::atomic<int> g_nLastServerId{0};

} // namespace

CServerListManager& CServerListManager::GetInstance()
{
    static CServerListManager manager;
    return manager;
}

CServerListManager::~CServerListManager()
{
    Clear();
}

void CServerListManager::Clear()
{
    for (ServerIPAddress* p : m_user)
        delete p;
    for (ServerIPAddress* p : m_builtin)
        delete p;
    m_user.clear();
    m_builtin.clear();
}

BOOL CServerListManager::AddServer(BYTE nKind, const char* pszName, const char* pszAddress,
                                   WORD nPort, int nProtocol)
{
    if (!pszName || !pszAddress)
        return FALSE;
    std::vector<ServerIPAddress*> all;
    GetAllServers(all);
    for (ServerIPAddress* p : all)
    {
        if (p->m_strName.CompareNoCase(pszName) == 0)
        {
            p->m_strAddress = pszAddress;
            p->m_nPort = nPort;
            p->m_nProtocol = nProtocol;
            return FALSE;
        }
    }
    auto* p = new ServerIPAddress;
    p->m_nId = ++g_nLastServerId;
    p->m_strName = pszName;
    p->m_strAddress = pszAddress;
    p->m_nPort = nPort;
    p->m_nProtocol = nProtocol;
    p->m_nKind = nKind;
    std::vector<ServerIPAddress*>& list = nKind == KIND_USER ? m_user : m_builtin;
    list.insert(list.begin(), p);
    return TRUE;
}

void CServerListManager::GetAllServers(std::vector<ServerIPAddress*>& servers) const
{
    servers.clear();
    servers.insert(servers.end(), m_user.begin(), m_user.end());
    servers.insert(servers.end(), m_builtin.begin(), m_builtin.end());
}

ServerIPAddress* CServerListManager::FindServer(int nId) const
{
    std::vector<ServerIPAddress*> all;
    GetAllServers(all);
    for (ServerIPAddress* p : all)
        if (p->m_nId == nId)
            return p;
    return nullptr;
}
