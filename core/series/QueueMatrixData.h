#pragma once
// CQueueMatrixData (type 22, packet 22429): the order-queue series of a goods. It starts from
// the queue matrix of the goods record, keeps it current from the server's updates (each a
// difference from the state held, pushed while the request stands) and leaves its last state
// in the goods record when it is released.
#include "core/goods/Data.h"
#include "core/goods/QueueMatrix.h"

class CQueueMatrixData : public CData
{
public:
    CQueueMatrixData();
    ~CQueueMatrixData() override;

    // Goods id (u32) and a u8 that asks for the whole state (1 while no reply was counted).
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    // Goods id (u32) and one update. An update that cannot be applied leaves the matrix as it
    // was, and the whole state is asked for again: the updates that follow it would be
    // differences from a state the series does not hold.
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The goods record's matrix.
    void Load() override;
    // The queue back into the goods record; the order-flow blocks and summary tables there
    // are the goods record's own and stay.
    void Save() override;
    virtual void Clear() {}

    CQueueMatrix m_matrix;
    int m_nReplyCount = 0; // stays 0: every request asks for the whole state

private:
    // Set when a failed update made the series ask again; a failure of the answer to that does
    // not ask once more, so that a server that keeps sending what cannot be applied is not
    // flooded with requests.
    bool m_bResyncing = false;
};
