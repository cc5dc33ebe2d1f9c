/*
 * Holds the one synced object for the user's four screening files and links the cloud, the local
 * folder and the manager of saved sets. A full download clears the received bits and requests the
 * four keys; OnValueStored collects the answers and reloads the manager once the last is in. For
 * local-only data, or any other request, Download just reloads from disk. MergeFrom adds a guest's
 * sets to the user's own before such a reload.
 */
#include "screening/DataXuanGu.h"

#include "core/base/AppPath.h"
#include "core/base/FileRoutines.h"
#include "core/cloud/CloudLog.h"
#include "core/text/JsonRoutines.h"
#include "screening/XGUserCondManager.h"

#include <json/value.h>

#include <memory>

namespace
{
std::unique_ptr<CDataXuanGu>& XuanGuSlot()
{
    static std::unique_ptr<CDataXuanGu> s_pData;
    return s_pData;
}

// The received bit of a key; 0 for a key that is none of the four.
int XuanGuKeyBit(const CString& strKey)
{
    if (strKey == "zn")
        return CDataXuanGu::RECEIVED_ZN;
    if (strKey == "zd")
        return CDataXuanGu::RECEIVED_ZD;
    if (strKey == "jd")
        return CDataXuanGu::RECEIVED_JD;
    if (strKey == "xgnew")
        return CDataXuanGu::RECEIVED_XGNEW;
    return 0;
}
} // namespace

CDataXuanGu::CDataXuanGu(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_XUANGU),
      CCloudClientNoIndex(identity.strUserId, identity.bLocalOnly, identity.strToken,
                          identity.strFolder, "XuanGu", "xg", "xgtype", "Data", "json")
{
    // Each key is paired with its local file name. HasLocalData repeats the names, and
    // XuanGuKeyBit and Download repeat the keys, so a change must reach all of them.
    AddKey("jd", "JDSelfConfig");
    AddKey("zn", "XGSelfConfig");
    AddKey("zd", "ZDXGSelfConfig");
    AddKey("xgnew", "xguser");
}

CDataXuanGu::~CDataXuanGu() = default;

CDataXuanGu* CDataXuanGu::GetInstance()
{
    return XuanGuSlot().get();
}

CDataXuanGu* CDataXuanGu::CreateInstance()
{
    auto& pData = XuanGuSlot();
    // An existing object is returned as it is, even if the current identity has changed since, so
    // DeleteInstance has to come first at a change of user.
    if (!pData)
        pData = std::make_unique<CDataXuanGu>(GetCurrentIdentity());
    return pData.get();
}

void CDataXuanGu::DeleteInstance()
{
    XuanGuSlot().reset();
}

CString CDataXuanGu::GetFolder()
{
    CString strFolder;
    if (!GetLocalFolder(strFolder))
        strFolder.Empty();
    return strFolder;
}

void CDataXuanGu::Download(const char* pszWhat)
{
    if (IsDataLocalOnly() || pszWhat == nullptr || CString(pszWhat) != "xuangu")
    {
        const CString strFolder = GetFolder();
        if (!strFolder.IsEmpty())
            CXGUserCondManager::GetInstance().Load(strFolder);
        return;
    }
    // Cleared before the first request goes out, so that bits left from an earlier download cannot
    // complete this one.
    m_nReceived = 0;
    for (const char* pszKey : {"zn", "zd", "jd", "xgnew"})
    {
        CCloudRequest request;
        SendRequest(pszKey, request);
    }
}

void CDataXuanGu::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    CCloudRequest request;
    SendRequest(pszCommand, request);
}

BOOL CDataXuanGu::ReadLocal(const char* pszName, CString& strText)
{
    strText.Empty();
    CString strPath;
    if (pszName == nullptr || *pszName == '\0' || !GetLocalPath(strPath, pszName, "json"))
        return FALSE;
    CXGCondManager& catalogue = CXGCondManager::GetInstance();
    if (catalogue.GetCount() == 0)
        catalogue.Load(GetAppPath());
    return ReadWholeFile(strPath, strText) ? TRUE : FALSE;
}

BOOL CDataXuanGu::Save(const char* pszName, const CString& strText)
{
    CString strPath;
    if (pszName == nullptr || *pszName == '\0' || strText.IsEmpty() ||
        !GetLocalPath(strPath, pszName, "json"))
        return FALSE;
    // The write below replaces the file, so failing to keep a partly read original stops the save.
    if (!KeepPartlyReadCondFile(strPath))
        return FALSE;
    ResetGuestMergeList();
    return WriteWholeFile(strPath, strText) ? TRUE : FALSE;
}

BOOL CDataXuanGu::HasLocalData()
{
    if (!HasLocalFiles(""))
        return FALSE;
    for (const char* pszName : {"JDSelfConfig", "XGSelfConfig", "ZDXGSelfConfig", "xguser"})
    {
        CString strPath, strText;
        Json::Value document;
        // A file that is absent, unreadable or not a JSON object is passed over. The object test
        // comes before the "Data" lookup because jsoncpp does not allow a lookup by name on an
        // array or plain value.
        if (!GetLocalPath(strPath, pszName, "json") || !ReadWholeFile(strPath, strText) ||
            !ParseJson(strText, document) || !document.isObject())
            continue;
        const Json::Value& data = document["Data"];
        if (data.isArray() && !data.empty())
            return TRUE;
    }
    return FALSE;
}

BOOL CDataXuanGu::MergeFrom(CDataInterface* /*pTwin*/)
{
    const CString strFolder = GetFolder();
    if (strFolder.IsEmpty())
        return TRUE;
    CString strGuestFolder;
    {
        std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_XUANGU, TRUE));
        if (auto* pGuestData = dynamic_cast<CDataXuanGu*>(pGuest.get()))
            strGuestFolder = pGuestData->GetFolder();
    }
    if (!strGuestFolder.IsEmpty() && strGuestFolder != strFolder)
    {
        std::vector<CXGCondSet> arrOwn;
        std::vector<CXGCondSet> arrGuest;
        ReadUserCondFiles(strFolder, arrOwn);
        ReadUserCondFiles(strGuestFolder, arrGuest);
        bool bAdded = false;
        for (const CXGCondSet& guest : arrGuest)
        {
            bool bKnown = false;
            // arrOwn grows as sets are added, so a name occurring twice among the guest's sets is
            // taken once. On a clash the user's own set stays.
            for (const CXGCondSet& own : arrOwn)
                if (own.m_strName == guest.m_strName)
                    bKnown = true;
            if (bKnown)
                continue;
            arrOwn.push_back(guest);
            bAdded = true;
        }
        if (bAdded)
            WriteUserSets(arrOwn, this);
    }
    CXGUserCondManager::GetInstance().Load(strFolder);
    return TRUE;
}

void CDataXuanGu::OnValueStored(const CString& strKey)
{
    // zn, zd and jd give 1 | 2 | 4 = 7, and xgnew adds 8 to reach 15. A key that comes twice only
    // sets its own bit again. The bits stay set afterwards, so a further stored value reloads and
    // reports once more.
    m_nReceived |= XuanGuKeyBit(strKey);
    if (m_nReceived != RECEIVED_ALL)
        return;
    const CString strFolder = GetFolder();
    if (!strFolder.IsEmpty())
        CXGUserCondManager::GetInstance().Load(strFolder);
    LogCloudLine("screening settings downloaded", GetUserId());
    SetLoadedAndReport();
}
