/*
 * Keeps the user's custom web tabs in step between the local "url.dat", the cloud and the list
 * loaded in CWebUrlManager. Downloaded data arrives in OnValueStored, which reads the local file
 * into the manager before it reports loaded; Save goes the other way, uploading a text and then
 * writing it locally. MergeFrom adds a guest's tabs through the manager and stores the outcome
 * with Save. A local-only list neither sends requests nor takes a merge.
 */
#include "webblocks/DataCustomNews.h"

#include "core/base/FileRoutines.h"
#include "core/cloud/CloudLog.h"
#include "core/text/JsonRoutines.h"
#include "webblocks/WebUrlManager.h"

#include <json/value.h>

#include <memory>

namespace
{
// The slot owns the object. Pointers from GetInstance and CreateInstance dangle after
// DeleteInstance, so fetch them anew instead of keeping them.
std::unique_ptr<CDataCustomNews>& CustomNewsSlot()
{
    static std::unique_ptr<CDataCustomNews> s_pList;
    return s_pList;
}

// The "UserData" array of a list text; null for a text that does not parse or has none.
const Json::Value* CustomNewsTabs(const CString& strText, Json::Value& document)
{
    // The result points into the caller's document, which must outlive it.
    const Json::Value* pTabs = nullptr;
    if (strText.IsEmpty() || !ParseJson(strText, document) || !document.isObject() ||
        !GetJsonArray("UserData", pTabs, document))
        return nullptr;
    return pTabs;
}
} // namespace

CDataCustomNews::CDataCustomNews(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_CUSTOMNEWS),
      CCloudClientNoIndex(identity.strUserId, identity.bLocalOnly, identity.strToken,
                          identity.strFolder, "CustomNews", "zxurl", "url_list", "UserData", "dat")
{
    AddKey("url_list", "url");
}

CDataCustomNews::~CDataCustomNews() = default;

CDataCustomNews* CDataCustomNews::GetInstance()
{
    return CustomNewsSlot().get();
}

CDataCustomNews* CDataCustomNews::CreateInstance()
{
    auto& pList = CustomNewsSlot();
    if (!pList)
        pList = std::make_unique<CDataCustomNews>(GetCurrentIdentity());
    return pList.get();
}

void CDataCustomNews::DeleteInstance()
{
    CustomNewsSlot().reset();
}

void CDataCustomNews::Download(const char* pszWhat)
{
    // The CString makes this a comparison of text; == on two char pointers would compare
    // addresses.
    if (IsDataLocalOnly() || pszWhat == nullptr || CString(pszWhat) != "downurl")
        return;
    CCloudRequest request;
    SendRequest("url_list", request);
}

void CDataCustomNews::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    CCloudRequest request;
    SendRequest(pszCommand, request);
}

BOOL CDataCustomNews::ReadLocal(const char* pszName, CString& strText)
{
    // Emptied before the first exit, so a refused name does not leave the caller with an older
    // text.
    strText.Empty();
    CString strPath;
    if (pszName == nullptr || *pszName == '\0' || !GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    return ReadWholeFile(strPath, strText) && !strText.IsEmpty() ? TRUE : FALSE;
}

BOOL CDataCustomNews::Save(const char* pszName, const CString& strText)
{
    CString strPath;
    if (pszName == nullptr || *pszName == '\0' || strText.IsEmpty())
        return FALSE;
    // The upload comes first and does not wait for the local path; the result tells only whether
    // the local file was written.
    Command(strText);
    ResetGuestMergeList();
    if (!GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    return WriteWholeFile(strPath, strText) ? TRUE : FALSE;
}

BOOL CDataCustomNews::HasLocalData()
{
    if (!HasLocalFiles(""))
        return FALSE;
    CString strText;
    Json::Value document;
    const Json::Value* pTabs =
        ReadLocal("url", strText) ? CustomNewsTabs(strText, document) : nullptr;
    // A well-formed list with an empty array counts as no data.
    return pTabs != nullptr && !pTabs->empty() ? TRUE : FALSE;
}

BOOL CDataCustomNews::MergeFrom(CDataInterface* /*pTwin*/)
{
    if (IsDataLocalOnly())
        return FALSE;
    CString strGuest;
    {
        std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_CUSTOMNEWS, TRUE));
        if (pGuest == nullptr)
            return FALSE;
        pGuest->ReadLocal("url", strGuest);
    }
    // A guest without a list is a success with nothing to do; a text that does not parse fails
    // below, before the loaded list is touched.
    if (strGuest.IsEmpty())
        return TRUE;
    Json::Value guestDocument;
    const Json::Value* pGuestTabs = CustomNewsTabs(strGuest, guestDocument);
    if (pGuestTabs == nullptr)
        return FALSE;
    // Into the loaded list, so that the tabs on view follow (each addition is announced).
    CWebUrlManager* pManager = CWebUrlManager::GetInstance();
    for (const Json::Value& tab : *pGuestTabs)
    {
        if (!tab.isObject() || !tab["name"].isString() || !tab["url"].isString())
            continue;
        const CString strName = tab["name"].asCString();
        // Asked again for each tab, so the check sees the list with the earlier additions in it.
        if (!pManager->ContainsName(strName))
            pManager->AddUserUrl(strName, tab["url"].asCString());
    }
    CString strText;
    pManager->MakeJson(strText);
    return Save("url", strText);
}

void CDataCustomNews::OnValueStored(const CString& /*strKey*/)
{
    CString strText;
    // A failed read is not an exit here: the manager is still given the text and loaded is still
    // reported, in that order, so listeners find the new list.
    ReadLocal("url", strText);
    CWebUrlManager::GetInstance()->LoadJson(strText);
    SetLoadedAndReport();
}
