#pragma once
// The document request every diagnosis block makes: on the shared data-server connection, one
// CDS_DoctorInfoData per block, cancelled before the next one goes out and when the block goes.
#include "core/diagnosis/DoctorData.h"
#include "platform/wqc/NetworkData.h"

#include <utility>
#include <vector>

class CDoctorRequest
{
public:
    // A wanted document: goods id (or diagnosis industry id), type.
    using Key = std::pair<INT32, INT32>;

    CDoctorRequest() = default;
    ~CDoctorRequest() { Cancel(); }
    CDoctorRequest(const CDoctorRequest&) = delete;
    CDoctorRequest& operator=(const CDoctorRequest&) = delete;

    // Nothing unless the shared connection is connected; else the previous request is
    // cancelled and a new one with one key per wanted document (each goods id and type once)
    // is sent with the listener. True when it went out.
    bool Send(ISockDataListener* pListener, const std::vector<Key>& keys);
    // Drops the request: its listener hears nothing more.
    void Cancel();
    // The request when the reply is this one's, else null.
    CDS_DoctorInfoData* ReplyOf(CNetworkData* pData) const
    {
        return pData != nullptr && pData == m_pRequest ? m_pRequest : nullptr;
    }
    CDS_DoctorInfoData* Get() const { return m_pRequest; }

private:
    CDS_DoctorInfoData* m_pRequest = nullptr;
    ISockDataListener* m_pListener = nullptr;
};

// The diagnosis quote request (33001) of a block: the figures land in the goods of the table
// before the listener hears of the reply.
class CDoctorQuoteRequest
{
public:
    CDoctorQuoteRequest() = default;
    ~CDoctorQuoteRequest() { Cancel(); }
    CDoctorQuoteRequest(const CDoctorQuoteRequest&) = delete;
    CDoctorQuoteRequest& operator=(const CDoctorQuoteRequest&) = delete;

    // As CDoctorRequest::Send, for the goods given (each once, ascending).
    bool Send(ISockDataListener* pListener, const std::vector<DWORD>& ids);
    void Cancel();
    CDS_DoctorHQData* ReplyOf(CNetworkData* pData) const
    {
        return pData != nullptr && pData == m_pRequest ? m_pRequest : nullptr;
    }
    CDS_DoctorHQData* Get() const { return m_pRequest; }

private:
    CDS_DoctorHQData* m_pRequest = nullptr;
    ISockDataListener* m_pListener = nullptr;
};

// The diagnosis industry of a goods (the key of its 60000 and 70000 documents); 0 for a goods
// the industry map lacks.
INT32 GetDoctorIndustryID(DWORD dwGoodsID);
