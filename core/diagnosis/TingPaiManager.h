#pragma once
// CTingPaiManager: the suspension list. The server publishes the current and coming trading
// suspensions as a JSON document; the manager keeps the records it lists and answers for a
// goods id whether its trading is halted now, so that quote lists and panels can show "停牌".
//
// The document: {"root": [{"data": [{"S": "<goods id>", "B": "YYYYMMDDhhmm",
// "E": "YYYYMMDDhhmm" (absent or empty: open-ended), "R": "<reason>"}, ...]}]}. Texts are kept
// as the document's bytes. Used on the user-interface thread only.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

// One listed suspension.
struct CTingPaiRecord
{
    int m_nGoodsID = 0;
    DWORD m_dwBeginDate = 0; // YYYYMMDD
    DWORD m_dwBeginTime = 0; // hhmm
    DWORD m_dwEndTime = 0;   // hhmm
    DWORD m_dwEndDate = 0;   // YYYYMMDD; 0: open-ended
    CString m_strReason;
};

class CDS_DoctorData;

class CTingPaiManager
{
public:
    static CTingPaiManager& GetInstance();
    // Deletes the one manager (at exit); the next GetInstance makes a new one.
    static void DeleteInstance();

    CTingPaiManager() = default;
    // Cancels a pending request.
    virtual ~CTingPaiManager();
    CTingPaiManager(const CTingPaiManager&) = delete;
    CTingPaiManager& operator=(const CTingPaiManager&) = delete;

    // Cancels a pending request and asks again (kind 1, the stamp) on the shared data-server
    // connection, made on first use. Called after each data-server login.
    BOOL RequestData();
    // The request out, or null.
    CDS_DoctorData* GetPendingRequest() const { return m_pRequest; }

    // A whole document as it arrived; the stamp of the pending request is taken first. The records
    // are replaced only by a document that holds "root", its element 0 and that element's "data";
    // anything else keeps the old ones. Returns whether the records were replaced.
    BOOL ParseReply(LPCSTR pszText, int nLength);

    // Whether the goods is suspended at the settings object's trading date and current time.
    BOOL IsSuspended(int nGoodsID) const;
    // The same at a given date (YYYYMMDD) and time (hhmm).
    BOOL IsSuspendedAt(int nGoodsID, DWORD dwDate, DWORD dwTime) const;

    // The value the last reply carried; sent back with the next request.
    DWORD GetStamp() const { return m_dwStamp; }
    void SetStamp(DWORD dwStamp) { m_dwStamp = dwStamp; }

    // The records in the document's order.
    const std::vector<CTingPaiRecord>& GetRecords() const { return m_arrRecords; }

private:
    void CancelRequest();

    std::vector<CTingPaiRecord> m_arrRecords;
    DWORD m_dwStamp = 0;
    CDS_DoctorData* m_pRequest = nullptr;
};
