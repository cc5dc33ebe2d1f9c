#pragma once
// CCloudClientWithIndex: many named records of one data kind in the portal, one key per record
// plus an index record that names every record with the MD5 of its data. Records and index are
// mirrored in local JSON files. A download fetches the index, then only the records whose
// digest differs from the local copy; a changed record is written locally, entered in the
// local index and uploaded, and the index is uploaded only after its records arrived, so
// another machine never reads an index that names missing data. Two clients of one kind (the
// user's and a guest's) merge record by record and, inside a record, item by item.
//
// Request kinds: 1 = read the index; 2 = read the records of the download list one after the
// other; 3 = empty the records of the clear list; 4 = write one record; 5 = write the index.
//
// Index text:  {"<index member>":[\r\n{"<name member>":"<name>","m5":"<digest>"},\r\n...\r\n]}\r\n
// Record text: {"<name member>":"<name>","m5":"<digest>","dat":[\r\n<item>,\r\n...\r\n]}\r\n
// (an empty index is no file at all; a record without items has "dat":null and no digest).
#include "core/cloud/CloudClientWQ.h"
#include "core/text/JsonModel.h"

#include <json/value.h>

#include <deque>
#include <vector>

class CCloudClientWithIndex : public CCloudClientWQ
{
public:
    // Index member, name member, index key and number format must not be empty (a debug
    // assert; else a silent client). The item key may be empty.
    CCloudClientWithIndex(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                          const CString& strRootFolder, const CString& strSubFolder,
                          const CString& strDataType, const CString& strIndexMember,
                          const CString& strNameMember, const CString& strIndexKey,
                          const CString& strNumberFormat, const CString& strItemKey);

    // An empty text starts a download; a record text (from StoreRecord) starts its upload.
    int SendRequest(const CString& strText, CCloudRequest& request) override;
    void OnGetDone(const CString& strValue, CCloudRequest& request) override;
    void OnSetDone(CCloudRequest& request) override;
    int Retry(CCloudRequest& request) override;

    virtual bool GetIndexPath(CString& strPath);
    virtual bool GetRecordPath(CString& strPath, const CString& strName);
    // The end of a download, also of one that failed (the local index then stays).
    virtual void OnDownloadFinished(const CString& strName);
    virtual bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg);
    virtual bool OnLocalRecord(const CString& strName, const Json::Value& data, INT_PTR nArg);
    // The text of item i of the caller's items; false and an empty text by default.
    virtual bool GetItemText(const void* pItems, int nIndex, CString& strText);
    // Without an item key: 1 keep the other's item, 2 the own, 3 both (other's first), 4 both
    // (own first), 0 no match. Either item may be missing (null).
    virtual int DecideMerge(const json::UnknownElement* pOther, const CString& strOther, int nOther,
                            int nOtherCount, const json::UnknownElement* pOwn,
                            const CString& strOwn, int nOwn, int nOwnCount, INT_PTR nArg);

    // Builds the record of the items (GetItemText 0 .. count - 1), hands its text back and
    // stores it; items whose texts are all empty delete the record.
    bool PutRecord(const void* pItems, int nCount, const CString& strName, CString& strText);
    // Writes (or, without a digest, removes) the record file, then enters it in the local index
    // and uploads it unless local only.
    bool StoreRecord(const CString& strDigest, const CString& strText, const CString& strName);
    bool ForEachRecordItem(const CString& strName, INT_PTR nArg);
    bool ForEachLocalRecord(INT_PTR nArg);
    bool MergeRecordsFrom(CCloudClientWithIndex* pOther, INT_PTR nArg);
    // The leading decimal number of a goods-id record name; 0 for none or 10,000,000 and more.
    static int ParseIndexNumber(const char* pszText);

    // The local index entry: true and the new index saved when the record's digest changed.
    bool UpdateLocalIndex(const CString& strName, const CString& strDigest);
    bool SaveLocalIndex(const CString& strText);
    // The record text of the item texts, with its data's digest (empty without items).
    void BuildRecordLine(const std::vector<CString>& arrItems, const CString& strName,
                         CString& strDigest, CString& strText) const;

    const CString& GetCloudIndex() const { return m_strCloudIndex; }
    const CString& GetLocalIndexText() const { return m_strLocalIndex; }
    // Records whose upload has not yet succeeded, oldest first.
    const std::deque<CString>& GetUploadQueue() const { return m_arrUploadQueue; }

protected:
    bool GetRecordName(const Json::Value& entry, CString& strName) const;
    bool ParseIndexText(const CString& strText, Json::Value& index,
                        const Json::Value*& pEntries) const;
    // The local index; one that exists but does not parse is kept aside and rebuilt from the
    // record files beside it.
    bool LoadLocalIndex(Json::Value& index, const Json::Value*& pEntries);
    void RebuildLocalIndex();
    enum RecordState
    {
        RECORD_MISSING,
        RECORD_SOUND,
        RECORD_DAMAGED
    };
    // A record file: sound when it parses as a record with a digest and items.
    RecordState ReadRecordFile(const CString& strName, CString& strText, Json::Value& record);
    // ReadRecordFile, with a damaged file kept aside (it then reads as missing).
    RecordState CheckRecordFile(const CString& strName, CString& strText, Json::Value& record);
    bool LoadRecordItems(const CString& strName, Json::Value& record, const Json::Value*& pItems);
    bool LoadRecordModel(const CString& strName, json::Array& items);
    CString FormatIndexEntry(const CString& strName, const CString& strDigest) const;
    void RemoveRecordFile(const CString& strName);
    // What the cloud index asks for; false when the download ends here.
    enum PlanResult
    {
        PLAN_FETCH,
        PLAN_DONE,
        PLAN_FAILED
    };
    PlanResult PlanDownloads();
    void ApplyDownloadedRecord(const CString& strName, const CString& strValue);
    void EndDownload(CCloudRequest& request, bool bSaveIndex);
    int SendNextDownload(CCloudRequest& request);
    int SendNextUpload(CCloudRequest& request);
    void MergeRecord(const json::Array& otherItems, const json::Array& ownItems,
                     const CString& strName, INT_PTR nArg);

    CString m_strIndexMember;
    CString m_strNameMember;
    CString m_strIndexKey;
    CString m_strNumberFormat;
    CString m_strItemKey;
    CString m_strCloudIndex;
    CString m_strLocalIndex;
    std::deque<CString> m_arrDownload;
    std::deque<CString> m_arrClear;
    CString m_strUploadValue;
    // The upload in progress and what waits for it.
    std::deque<CString> m_arrUploadQueue;
    CString m_strUploadName;
    CString m_strUploadIndex;
    bool m_bUploading = false;
    bool m_bIndexPending = false;
};
