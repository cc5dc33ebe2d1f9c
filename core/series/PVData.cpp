/*
 * Requests a goods' price-volume table by its id and merges each reply into the sorted rows. A
 * reply is first matched against the goods, then decoded whole into a local list; only then are
 * the rows merged, the update counted and the listeners told.
 */
#include "core/series/PVData.h"

#include "core/wire/BitStream.h"
#include "core/goods/Goods.h"
#include "core/goods/QuoteFieldCodec.h"
#include "platform/wqc/Buffer.h"

#include <vector>

namespace
{

constexpr WORD kPVPacket = 22329;

} // namespace

CPVData::CPVData()
{
    m_wPacketID = kPVPacket;
}

CPVData::~CPVData() = default;

BOOL CPVData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    return TRUE;
}

int CPVData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 5;
    if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
        return 5;
    CBitStream stream(&buffer);
    DWORD dwCount = 0;
    try
    {
        dwCount = ReadCount(stream);
    }
    catch (int)
    {
        return 2; // nothing readable: nothing changes
    }
    if (dwCount == 0)
        return 2;
    std::vector<CTradePV> rows;
    // The count is capped at the largest int before the cast, so it cannot turn negative. A failed
    // decode drops the local rows and leaves the table alone.
    if (DecodePVRows(stream, m_pGoods, static_cast<int>(std::min<DWORD>(dwCount, 0x7FFFFFFF)),
                     rows) != 0)
        return 2;
    for (const CTradePV& row : rows)
        m_arrPV.SetOrAdd(row);
    ++m_nUpdateCount;
    m_bModified = 1;
    NotifyDataListeners();
    return 2;
}
