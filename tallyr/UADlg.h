#pragma once
// CUADlg: Tallyr's hidden window. UbPelvar sends it every usage record as WM_COPYDATA
// (dwData 0, the record's bytes); it keeps at most 20 and uploads them in batches, on a periodic
// timer and 100 ms after the buffer filled, and once more when it is destroyed. Consecutive
// records of one user (the same text up to and including "&value=") become one request:
//   <Url>?uid=..&token=..&value=V1#V2#V3&timestamp=T3
// with the timestamp of the group's last record; '#' travels as %23.
#include "platform/win/mfc/Dialog.h"
#include "platform/wqc/HttpClient.h"

#include <map>
#include <vector>

class CUADlg : public CDialog, public IHttpClientCallback
{
public:
    enum
    {
        IDD = 129
    };
    // The periodic upload, the upload soon after the buffer filled, and the look at the owner.
    static constexpr UINT_PTR kUploadTimer = 2000;
    static constexpr UINT_PTR kFullTimer = 2001;
    static constexpr UINT_PTR kOwnerTimer = 2002;
    static constexpr UINT kFullDelay = 100;
    static constexpr UINT kOwnerPeriod = 250;
    static constexpr int kMaxRecords = 20;
    // Ten minutes is the shortest upload interval.
    static constexpr DWORD kMinInterval = 600000;
    // WM_COPYDATA's dwData of a usage record.
    static constexpr ULONG_PTR kRecordData = 0;

    // strIniFile: the "ua.ini" whose [UA] keys "Second", "Minute" and "Url" are read.
    explicit CUADlg(const CString& strIniFile, CWnd* pParent = nullptr);
    ~CUADlg() override;

    // Makes the window from template 129 as a hidden top-level window: the owner it is placed
    // under afterwards lives in another process.
    BOOL CreateHidden();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Buffers a record under its key; dropped when the buffer is full or the text is empty.
    void AddRecord(UINT nKey, const CString& strText);
    // Uploads the buffered records in batches and empties the buffer; the records of a batch
    // whose upload failed are buffered again for the next time, as far as the buffer holds.
    void FlushRecords(BOOL bSync, BOOL bPost);
    // One upload; FALSE when it could not be started or, synchronous, came back as an error.
    BOOL SendUploadRequest(const CString& strUrl, DWORD dwFlags, BOOL bPost);

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    // The upload interval in ms from the two texts (empty counts as 0), at least kMinInterval.
    static DWORD ComputeInterval(const CString& strSecond, const CString& strMinute);
    // The text as a log line may show it: the value of every "token" field left out.
    static CString MaskToken(const CString& strText);

    int GetRecordCount() const { return m_nCount; }
    DWORD GetInterval() const { return m_dwInterval; }
    const std::vector<DWORD>& GetPendingRequests() const { return m_arrPending; }

protected:
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Record
    {
        UINT nKey = 0;
        CString strText;
    };
    // One request and the records whose values it carries.
    struct Batch
    {
        CString strUrl;
        CString strTail;
        std::vector<CString> arrTexts;
    };

    CString ReadSetting(LPCTSTR lpszKey) const;
    std::vector<Batch> MakeBatches(const CString& strBase) const;

    CString m_strIniFile;
    UINT_PTR m_nTimerId = 0;
    DWORD m_dwInterval = 0;
    int m_nCount = 0;
    std::map<UINT, Record> m_mapRecords;
    std::vector<DWORD> m_arrPending;
    // Whether the synchronous request under way came back as an error.
    BOOL m_bSyncFailed = FALSE;
    BOOL m_bInSyncSend = FALSE;
};
