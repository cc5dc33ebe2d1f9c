#pragma once
// CCloudClientNoIndexVexo: the client of the partner stock service, where the watchlist, its
// alarms and its notes live. Every request is one action sent as a GET with the user's id and
// login token; the answer goes unparsed to the data class through OnReply.
//
// Request kinds: 2 = an action (the normal case), 4 = a write action. A request sent as kind
// 2 keeps its value, which the data class may use to tell its requests apart.
//
// Changes of one value of the service (the list, a goods' alarm, a goods' notes) take turns, so
// the service ends with the newest (see CCloudClientWQ).
#include "core/cloud/CloudClientNoIndex.h"

class CCloudClientNoIndexVexo : public CCloudClientNoIndex
{
public:
    CCloudClientNoIndexVexo(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                            const CString& strRootFolder);

    int SendRequest(const CString& strAction, CCloudRequest& request) override;
    bool BuildGetUrl(CString& strUrl, const CString& strAction) override;
    bool BuildSetUrl(CString& strUrl, const CString& strAction, const CString& strValue) override;
    void OnGetDone(const CString& strAnswer, CCloudRequest& request) override;
    void OnGetFailed(CCloudRequest& request) override;
    void OnSetDone(CCloudRequest& request) override;
    void OnSetFailed(CCloudRequest& request) override;
    void OnValueStored(const CString& strKey) override;
    // The answer to one send of an action: bFailed set (and an empty answer) when the send
    // failed, so the data class can tell a failure from an empty answer.
    virtual void OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed) = 0;

protected:
    CString GetHost() const override;
    // The service's values the actions write: the list (add, del and order, which queue up in
    // their order), one goods' alarm and one goods' notes (each replaced whole).
    CString GetWrittenValue(const CCloudRequest& request, bool& bWhole) const override;
};
