#pragma once
// The watchlist's alarm records: at most one per goods, with up to six switches and their
// thresholds. CDataZiXuanGuAlarm keeps them sorted by goods id under a lock (the goods alarm
// manager reads copies), saves them in "ZXGAlarm.dat" (26 packed bytes a record), registers the
// alarm manager for the live values of every goods that has one, and syncs with the partner
// stock service the fields it knows. The service keeps neither the turnover nor the MACD
// setting, so the store keeps those locally and folds them back into what the service returns.
#include "core/cloud/CloudClientNoIndexVexo.h"
#include "core/cloud/DataInterface.h"
#include "core/text/SortArray.h"
#include "core/threads/MyMutex.h"

#include <set>
#include <vector>

// Message to the main window (and from there to all pages): alarm or note records changed.
constexpr UINT WM_ZXG_RECORDS_CHANGED = 3179;

class CZXGAlarm
{
public:
    CZXGAlarm() = default;
    CZXGAlarm(const CZXGAlarm&) = default;
    CZXGAlarm& operator=(const CZXGAlarm&) = default;
    virtual ~CZXGAlarm() = default;

    DWORD GetSortKey() const { return m_dwGoodsID; }
    // A record without a switch on means that the goods has no alarm.
    bool HasAnySwitch() const;
    // "%d~%.02f~%d~%.02f~%d~%.02f~0~0~%d": change, price up, price down, KDJ (the service
    // keeps no turnover and no MACD setting).
    CString FormatServiceText() const;

    DWORD m_dwGoodsID = 0;
    BYTE m_bChange = 0;
    float m_fChange = 0; // percent
    BYTE m_bPriceUp = 0;
    float m_fPriceUp = 0; // yuan
    BYTE m_bPriceDown = 0;
    float m_fPriceDown = 0; // yuan
    BYTE m_bTurnover = 0;
    float m_fTurnover = 0; // percent
    BYTE m_bMACD = 0;      // kept and shown; the alarm check raises nothing for it
    BYTE m_bKDJ = 0;       // kept, synced and shown; the alarm check raises nothing for it
};

// b is a record (goods id not 0) with a's switches and thresholds (within 0.0001).
bool IsSameAlarm(const CZXGAlarm& a, const CZXGAlarm& b);

// The service's code text of a goods: "sh%06ld" (market 0), "sz%06ld" (market 1); empty for the
// other markets, which the service does not keep.
CString GetZXGCodeText(DWORD dwGoodsID);
// The goods of a code text "sh..." or "sz..." (digits up to the end or the first non-digit);
// 0 for anything else.
DWORD ParseZXGCodeText(const CString& strCode);

// The alarm file: u32 count, then the records field by field, little-endian. Reading stops at
// the first record that is cut and keeps the ones before; false when it stopped so (or the file
// is missing).
bool ReadZXGAlarmFile(const CString& strPath, std::vector<CZXGAlarm>& arrAlarms);
bool WriteZXGAlarmFile(const CString& strPath, const CSortArray<CZXGAlarm>& arrAlarms);

class CDataZiXuanGuAlarm : public CDataInterface, public CCloudClientNoIndexVexo
{
public:
    explicit CDataZiXuanGuAlarm(const UserDataIdentity& identity);
    ~CDataZiXuanGuAlarm() override;

    // "downalarmzxg~" + code: the goods' alarm asked of the service.
    void Download(const char* pszWhat) override;
    // "updalarmzxg~" + code + "~" + alarm text: the goods' alarm sent to the service.
    void Command(const char* pszCommand) override;
    BOOL ReadLocal(const char* pszName, CString& strText) override;
    // Reads the alarm file; unless probing, the alarm manager is registered for every goods.
    BOOL ReadLocalEx(const char* pszName, CString& strText, BOOL bProbe) override;
    // Writes the alarm file (the text is not used). The result is 0 as the interface has it.
    BOOL Save(const char* pszName, const CString& strText) override;
    BOOL HasLocalData() override;
    // Adds the records of goods without an own record, uploads them, saves and registers them.
    BOOL MergeFrom(CDataInterface* pOther) override;
    void OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed) override;

    // A record with a switch on replaces the goods' record; one without removes it. The
    // service hears of both (an all-zero text for a removal) unless the goods has no code text.
    void PutAlarm(const CZXGAlarm& alarm);
    void CopyAlarms(std::vector<CZXGAlarm>& arrOut);
    // The goods' record copied out; false when it has none.
    bool FindAlarm(DWORD dwGoodsID, CZXGAlarm* pOut);
    // The download of the alarms: the records go, those of the MACD list come back; each goods
    // asked for keeps its record until a valid answer replaces it.
    void BeginAlarmBatch();
    // The turnover records of goods left without a record come back.
    void EndAlarmBatch();
    // Every record of a goods not in the ids goes.
    void PruneAlarms(const std::vector<DWORD>& arrGoodsIds);

    bool WasReadCut() const { return m_bReadCut; }

private:
    void RegisterGoods(DWORD dwGoodsID);
    void UnregisterGoods(DWORD dwGoodsID);
    // A showalert answer read into the record; false when it is no alarm text.
    static bool ParseServiceAlarm(const CString& strAnswer, CZXGAlarm& alarm);

    CMyMutex m_lock;
    CSortArray<CZXGAlarm> m_arrAlarms;
    CSortArray<CZXGAlarm> m_arrMACD;
    CSortArray<CZXGAlarm> m_arrTurnover;
    // During a download: the records as they were, for the goods whose answers are awaited.
    CSortArray<CZXGAlarm> m_arrBatchBefore;
    bool m_bInBatch = false;
    // The last read stopped at damage: the file is kept aside before the next save.
    bool m_bReadCut = false;
    // The goods this store registered with the alarm manager (the UI thread's only).
    std::set<DWORD> m_setRegistered;
};

// The global alarm operations, through the registry's watchlist. SetAlarm posts 3179 in
// every case; false when there is no watchlist.
bool SetAlarm(const CZXGAlarm& alarm);
bool GetAlarm(CZXGAlarm& alarm, BOOL bCopyOut);
void CopyAlarms(std::vector<CZXGAlarm>& arrOut);
