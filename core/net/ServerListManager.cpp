/*
 * Keeps the two server lists in memory and in their files. The manager owns the records: AddServer
 * creates them, and Clear and _LoadList delete them, so a pointer got from GetAllServers or
 * FindServer is good until the next Clear or Load. Hosts from the files and servers announced at
 * login both go through AddServer, which keeps a name unique across the two lists.
 */
#include "core/net/ServerListManager.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/net/LoginData.h"
#include "core/base/SignedXml.h"
#include "platform/wqframe/XmlText.h"

#include <tinyxml.h>

#include <atomic>

namespace
{

// Raised before use, so 0 is no listed server's id. A reload creates new records with new ids; an
// id kept from before Load finds nothing.
std::atomic<int> g_nLastServerId{0};

// A decimal attribute: the default when it is missing, false when it is not a number that fits.
bool ReadDecimalAttribute(const TiXmlElement* pElement, const char* pszName, long nDefault,
                          long& nValue)
{
    const char* psz = pElement->Attribute(pszName);
    if (psz == nullptr)
    {
        nValue = nDefault;
        return true;
    }
    CString str(psz);
    str.Trim();
    // Nine digits at most: 999999999 fits a 32-bit long, so the sum below cannot overflow. Signs
    // fail the digit test, so "-1" is refused; " 80 " is trimmed and gives 8, then 80.
    if (str.IsEmpty() || str.GetLength() > 9)
        return false;
    long n = 0;
    for (int i = 0; i < str.GetLength(); ++i)
    {
        if (str[i] < '0' || str[i] > '9')
            return false;
        n = n * 10 + (str[i] - '0');
    }
    nValue = n;
    return true;
}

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
    // Both lists are searched whatever nKind says, so a name in one list keeps a second record out
    // of the other.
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
    // A kind other than KIND_USER counts as built-in.
    std::vector<ServerIPAddress*>& list = nKind == KIND_USER ? m_user : m_builtin;
    // Inserting at the front turns a file's A, B, C into C, B, A in memory. Save writes them in
    // that order, and the next Load turns them round again.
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

CString CServerListManager::GetBuiltinListPath()
{
    return GetL2DataPath() + "L2Host.xdat";
}

CString CServerListManager::GetUserListPath()
{
    return GetL2DataPath() + "L2Host_user.xdat";
}

void CServerListManager::Load()
{
    // The built-in list goes first. A user host whose name is already there updates that built-in
    // record and does not enter the user list.
    _LoadList(KIND_BUILTIN, GetBuiltinListPath());
    _LoadList(KIND_USER, GetUserListPath());
}

BOOL CServerListManager::Save()
{
    // Both writes run before the results are joined, so a failure of the first does not skip the
    // second.
    const BOOL bBuiltin = _SaveList(m_builtin, GetBuiltinListPath());
    const BOOL bUser = _SaveList(m_user, GetUserListPath());
    return bBuiltin && bUser;
}

void CServerListManager::_LoadList(BYTE nKind, const CString& strPath)
{
    std::vector<ServerIPAddress*>& list = nKind == KIND_USER ? m_user : m_builtin;
    // The old records go before the file is read, which is why a missing or broken file leaves an
    // empty list rather than the former one.
    for (ServerIPAddress* p : list)
        delete p;
    list.clear();

    CDebugger& log = CDebugger::GetInstance();
    CString strText;
    if (!ReadWholeFile(strPath, strText))
    {
        log.Log(CDebugger::LEVEL_INFO, "CServerListManager::Load: no server list %s\r\n",
                static_cast<const char*>(strPath));
        return;
    }
    // The file is GBK as it stands; the signature in its declaration is not checked here.
    TiXmlDocument document;
    if (!wqframe::ParseXmlText(document, strText.View(), TIXML_ENCODING_LEGACY))
    {
        log.Log(CDebugger::LEVEL_WARN,
                "CServerListManager::Load: server list %s does not parse (%s, line %d)\r\n",
                static_cast<const char*>(strPath), document.ErrorDesc(), document.ErrorRow());
        return;
    }
    const TiXmlElement* pRoot = document.FirstChildElement();
    if (pRoot == nullptr)
        return;
    for (const TiXmlElement* pHost = pRoot->FirstChildElement("host"); pHost != nullptr;
         pHost = pHost->NextSiblingElement("host"))
    {
        const char* pszName = pHost->Attribute("name");
        const char* pszAddress = pHost->Attribute("ip");
        CString strName = pszName ? pszName : "";
        strName.Trim();
        const CString strAddress = pszAddress ? pszAddress : "";
        long nPort = 0, nProtocol = 0;
        const bool bPort = ReadDecimalAttribute(pHost, "port", 80, nPort);
        const bool bProtocol = ReadDecimalAttribute(pHost, "protocol", 0, nProtocol);
        // The range is checked on the long, before the cast to WORD, where 65536 would wrap to 0.
        // An absent "ip" is an empty address and fails here; an absent port or protocol has become
        // 80 or 0.
        if (!IsValidServerAddress(strAddress) || !bPort || nPort < 1 || nPort > 65535 || !bProtocol)
        {
            log.Log(CDebugger::LEVEL_WARN,
                    "CServerListManager::Load: host \"%s\" of %s skipped (address \"%s\", port "
                    "\"%s\", protocol \"%s\")\r\n",
                    static_cast<const char*>(strName.Left(64)), static_cast<const char*>(strPath),
                    static_cast<const char*>(strAddress.Left(64)),
                    static_cast<const char*>(CString(pHost->Attribute("port")).Left(16)),
                    static_cast<const char*>(CString(pHost->Attribute("protocol")).Left(16)));
            continue;
        }
        AddServer(nKind, strName, strAddress, static_cast<WORD>(nPort),
                  static_cast<int>(nProtocol));
    }
}

BOOL CServerListManager::_SaveList(const std::vector<ServerIPAddress*>& list,
                                   const CString& strPath) const
{
    // Counts as success, as there is nothing to write. Servers removed with Clear therefore come
    // back from the old file at the next Load.
    if (list.empty())
        return TRUE;
    TiXmlDocument document;
    // LinkEndChild hands the node to the tree, and the document on the stack frees the whole tree
    // when it goes out of scope, on either return.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
    auto* pRoot = new TiXmlElement("root");
    document.LinkEndChild(pRoot);
    for (const ServerIPAddress* p : list)
    {
        auto* pHost = new TiXmlElement("host");
        pHost->SetAttribute("name", static_cast<const char*>(p->m_strName));
        pHost->SetAttribute("ip", static_cast<const char*>(p->m_strAddress));
        pHost->SetAttribute("port", static_cast<int>(p->m_nPort));
        pHost->SetAttribute("protocol", p->m_nProtocol);
        pRoot->LinkEndChild(pHost);
    }
    if (SaveSignedXml(strPath, document))
        return TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                 "CServerListManager::Save: %s not written\r\n",
                                 static_cast<const char*>(strPath));
    return FALSE;
}
