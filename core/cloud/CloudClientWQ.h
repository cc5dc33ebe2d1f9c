#pragma once
// CCloudClientWQ: the client of the key-value portal, where every synced user-data object
// keeps its values as (user, data type, key) -> text. It adds the user's identity, the URLs of
// the portal's read and write, the reading of its JSON answer, a local folder per user and
// data kind that mirrors what is stored, and a bounded retry (three sends per request).
//
// Request kinds: 1 and 2 are reads, every other non-zero kind a write; 0 is never sent.
//
// Only an answer with "RtState" 0 counts: a non-zero state, an HTTP error or an answer that is
// not JSON is a failed request, retried, and in the end given up without touching local files
// (a portal fault must never read as "the value is empty", which would delete the user's data).
//
// Writes of one cloud value take turns: while one is on its way, a later write of the same value
// waits until the first has ended (answered or given up), so the answers' order can never let
// an older value overwrite a newer one. A waiting write of a whole value is replaced by a newer
// one (only the newest is worth sending); writes that change a value step by step queue up.
#include "core/cloud/CloudClientBase.h"

#include <deque>
#include <map>

class CCloudClientWQ : public CCloudClientBase
{
public:
    // User id, root folder and data type must not be empty; a client made without them asserts
    // in a debug build and otherwise never sends anything.
    CCloudClientWQ(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                   const CString& strRootFolder, const CString& strSubFolder,
                   const CString& strDataType);
    ~CCloudClientWQ() override = default;

    void OnSuccess(const char* pszAnswer, int nLength, CCloudRequest& request) override;
    void OnFailure(int nCode, const char* pszText, CCloudRequest& request) override;
    bool BuildUrl(CString& strUrl, const CString& strName, CCloudRequest& request) override;
    int SendRequest(const CString& strName, CCloudRequest& request) override;

    virtual bool BuildGetUrl(CString& strUrl, const CString& strKey);
    virtual bool BuildSetUrl(CString& strUrl, const CString& strKey, const CString& strValue);
    // The local file of a name: the local folder, the name and ".ext" when the extension is
    // not empty. False for a name that is not a plain file name (see IsSafeCloudFileName).
    virtual bool GetLocalPath(CString& strPath, const CString& strName, const CString& strExt);
    virtual void OnGetDone(const CString& strValue, CCloudRequest& request) = 0;
    virtual void OnGetFailed(CCloudRequest& request);
    virtual void OnSetDone(CCloudRequest& request) = 0;
    virtual void OnSetFailed(CCloudRequest& request);
    virtual int Retry(CCloudRequest& request);
    virtual int FinishRequest(CCloudRequest& request);
    virtual int OnRequestFinished(CCloudRequest& request);

    // The root folder and the sub-folder, created when missing; false when it cannot be.
    bool GetLocalFolder(CString& strFolder);
    // Whether the local folder or one of its direct sub-folders holds a file that matches:
    // "" any file, "*.ext" as it is, ".ext" with '*' before it, "ext" with "*." before it.
    bool HasLocalFiles(const CString& strPattern);

    // The answer's value: with the envelope, "Data" of an answer whose "RtState" is 0
    // (unescaped once more, as the portal stores it); without, the whole text. False for a
    // failed answer. pValue null: only the state is checked.
    bool ParseReply(CString* pValue, const CString& strAnswer) const;

    BOOL IsLocalOnly() const { return m_bLocalOnly; }
    int GetRetryCount() const { return m_nRetryCount; }
    const CString& GetUserId() const { return m_strUserId; }
    const CString& GetToken() const { return m_strToken; }

protected:
    // The host the URLs start with (the portal's, from the settings).
    virtual CString GetHost() const;
    // The cloud value a request writes, empty when it writes none (reads, or writes that keep
    // their own order); bWhole is set when the write replaces the whole value.
    virtual CString GetWrittenValue(const CCloudRequest& request, bool& bWhole) const;

    BOOL m_bLocalOnly;
    CString m_strUserId;
    CString m_strToken;
    CString m_strRootFolder;
    CString m_strSubFolder;
    CString m_strDataType;
    int m_nRetryCount = 0;
    BOOL m_bAnswerEnvelope = TRUE;
    // False when made with missing arguments: nothing is ever sent.
    bool m_bUsable = true;

private:
    struct CWriteTurns
    {
        DWORD dwTurn = 0; // the write on its way
        std::deque<CCloudRequest> arrWaiting;
    };
    // Sends a write whose turn came; on a send that did not start it ends at once.
    int SendInTurn(CCloudRequest& request);
    // The request's turn ended: the next write of its value goes.
    void EndTurn(const CCloudRequest& request);

    std::map<CString, CWriteTurns> m_mapTurns;
    DWORD m_dwLastTurn = 0;
};

// A record or key name that may become a file name: not empty, no "..", no separator, drive
// colon, wildcard, quote, angle bracket, bar, control character, nor any of "&?=#".
bool IsSafeCloudFileName(const CString& strName);
