/*
 * Writes the diagnosis requests and reads their replies into the request object, the goods table
 * or the suspension-list manager. Each WriteRequest puts head and body into the buffer, calls
 * SendHead with its packet id, sets status 2 and clears m_dwPending. Each ReadReply takes the
 * fields in wire order and returns the status. The document readers keep text in the object,
 * CDS_DoctorData gathering it over several replies, while the scores and quote readers write into
 * the goods under each goods' own lock.
 */
#include "core/diagnosis/DoctorData.h"

#include "core/diagnosis/CompressedDocument.h"
#include "core/base/Debugger.h"
#include "core/goods/GoodsTable.h"
#include "core/wire/PacketIds.h"
#include "core/base/SystemInfo.h"
#include "core/diagnosis/TingPaiManager.h"
#include "platform/wqc/Buffer.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// A real number truncated toward zero into the range of T (NaN gives 0).
template <class T> T Truncate(double d)
{
    // NaN fails every comparison below and would reach the cast, which is undefined for it.
    if (std::isnan(d))
        return 0;
    // The test is >= because the largest INT64 becomes 2^63 as a double, one more than the type
    // holds; a value of exactly 2^63 must not reach the cast.
    if (d >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (d <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(d);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// 31901

BOOL CDS_DoctorInfoData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    // The count field has 16 bits: 65536 keys would be announced as 0. The loop uses the same
    // capped count, so the count and the keys that follow agree.
    const INT_PTR nCount = m_arrKeys.GetSize() < 0xFFFF ? m_arrKeys.GetSize() : 0xFFFF;
    buffer.WriteShort(static_cast<int>(nCount));
    for (INT_PTR i = 0; i < nCount; ++i)
    {
        const CNewsIndex& key = m_arrKeys[i];
        buffer.WriteInt(key.nGoodsID);
        buffer.WriteInt(key.nType);
        buffer.WriteInt(static_cast<INT32>(key.nLength));
        buffer.Write(key.digest, sizeof(key.digest));
    }
    SendHead(buffer, PACKET_DOCTORINFO);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_DoctorInfoData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    // Cleared before reading, so a buffer error thrown midway leaves "no document" rather than the
    // previous one. The new values go to locals first, because the ids can be read although the
    // text then fails to unpack.
    m_nGoodsID = 0;
    m_nType = 0;
    m_strText.Empty();
    int nResult = 0, nGoodsID = 0, nType = 0;
    CString strText;
    ReadCompressedDocument(buffer, nResult, nGoodsID, nType, strText, kMaxDocument);
    // A document that could not be unpacked counts as none.
    if (nResult == 0 && !strText.IsEmpty())
    {
        m_nGoodsID = nGoodsID;
        m_nType = nType;
        m_strText = strText;
    }
    return GetStatus();
}

// ---------------------------------------------------------------------------------------------
// 35001

BOOL CDS_DoctorData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteShort(m_wKind);
    buffer.WriteInt(m_nVersion);
    SendHead(buffer, PACKET_DOCTOR);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_DoctorData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    SetStatus(2);
    // Any other leading value means no chunk follows; the version and the text gathered so far
    // stay as they are.
    if (buffer.ReadShort() != 1)
        return GetStatus();
    m_nVersion = buffer.ReadInt();
    const int nTotal = buffer.ReadInt();
    const int nFlag = buffer.ReadInt();
    const int nLength = buffer.ReadInt();
    // Checked before any use: the length must fit the bytes left in the buffer, and with neither
    // number negative the subtraction further down cannot overflow.
    if (nTotal < 0 || nTotal > kMaxDocument || nLength < 0 ||
        static_cast<UINT>(nLength) > buffer.GetBufferLen())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_DoctorData: chunk refused (total %d, length %d)\r\n",
                                     nTotal, nLength);
        m_strText.Empty();
        m_nTotal = 0;
        return GetStatus();
    }
    if (nFlag == 0)
    {
        // A first chunk starts the document afresh, with room for all of it.
        m_strText.Empty();
        // At most 1 MiB is reserved ahead, whatever total the reply claims; a longer text grows as
        // its chunks are appended.
        m_strText.Preallocate(nTotal < (1 << 20) ? nTotal : (1 << 20));
    }
    m_nTotal = nTotal;
    // With a total of 1000, 800 bytes held and a chunk of 300, 800 exceeds 700 and the text is
    // dropped. A chunk longer than the total gives a negative right side and is dropped too.
    if (m_strText.GetLength() > nTotal - nLength)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_DoctorData: chunk beyond the total %d, text dropped\r\n",
                                     nTotal);
        m_strText.Empty();
        return GetStatus();
    }
    m_strText.Append(reinterpret_cast<const char*>(buffer.GetBuffer()), nLength);
    buffer.SkipData(static_cast<UINT>(nLength));
    if (nTotal > 0 && m_strText.GetLength() == nTotal)
    {
        // The text is moved to a local and the member emptied before parsing, so the object is
        // ready for the next document whatever the parser does.
        const CString strText = m_strText;
        m_strText.Empty();
        CTingPaiManager::GetInstance().ParseReply(strText.GetString(), strText.GetLength());
    }
    return GetStatus();
}

// ---------------------------------------------------------------------------------------------
// 31801

BOOL CDS_DoctorScoresData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    SendHead(buffer, PACKET_DOCTORSCORES);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_DoctorScoresData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    const std::map<CString, int>& mapGrade = CSystemInfo::GetInstance().m_mapGrade;
    CGoodsTable* pTable = GetGoodsTable();
    // The count is signed here, so zero or a negative value reads no records.
    const short nCount = buffer.ReadShort();
    for (short i = 0; i < nCount; ++i)
    {
        // A record is 72 bytes: id 4, scores 64, grade 4. All of it is read before the goods
        // lookup, so skipping an unknown goods leaves the buffer at the next record.
        const DWORD dwGoodsID = buffer.ReadDWord();
        double pdScore[8];
        for (double& d : pdScore)
            d = buffer.ReadDouble();
        char szGrade[4];
        buffer.Read(szGrade, sizeof(szGrade));
        // The text ends at its first zero byte, or after its four bytes.
        const CString strGrade(szGrade, static_cast<int>(strnlen(szGrade, sizeof(szGrade))));

        CGoods* pGoods = pTable->GetGoods(dwGoodsID, FALSE);
        if (pGoods == nullptr)
            continue;
        const auto it = mapGrade.find(strGrade);
        // Held until the end of this pass, so scores, rating and grade change together for others
        // that take the lock. The reading and the grade lookup are done before it.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        memcpy(pGoods->m_pdScore, pdScore, sizeof(pdScore));
        // Zeroed first, so that a shorter grade leaves no tail of a longer earlier one.
        memset(pGoods->m_szRating, 0, sizeof(pGoods->m_szRating));
        memcpy(pGoods->m_szRating, strGrade.GetString(), static_cast<size_t>(strGrade.GetLength()));
        // A grade text missing from the map is stored as text but gets grade number 0.
        pGoods->m_nGrade = it == mapGrade.end() ? 0 : it->second;
    }
    return GetStatus();
}

// ---------------------------------------------------------------------------------------------
// 33001

int CDS_DoctorHQData::GetAmountFactor(DWORD dwGoodsID)
{
    // The market is tested first, so an index future gets 1 whatever range its id lies in. Of the
    // others, 1399001 gets 1 and 600000 gets 100.
    if (GetGoodsMarket(dwGoodsID) == MARKET_IF)
        return 1;
    if (dwGoodsID < 300000 || (dwGoodsID >= 1100000 && dwGoodsID <= 1139999) ||
        (dwGoodsID >= 1390000 && dwGoodsID <= 1399999) ||
        (dwGoodsID >= 5500000 && dwGoodsID <= 5500999))
        return 1;
    return 100;
}

BOOL CDS_DoctorHQData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    // Capped to the 16-bit count field, with the loop bound by the same number.
    const INT_PTR nCount = m_arrIDs.GetSize() < 0xFFFF ? m_arrIDs.GetSize() : 0xFFFF;
    buffer.WriteShort(static_cast<int>(nCount));
    for (INT_PTR i = 0; i < nCount; ++i)
        buffer.WriteInt(static_cast<INT32>(m_arrIDs[i]));
    SendHead(buffer, PACKET_DOCTORHQ);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_DoctorHQData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    CGoodsTable* pTable = GetGoodsTable();
    const WORD wCount = buffer.ReadWord();
    for (WORD i = 0; i < wCount; ++i)
    {
        // All 60 bytes of a record (id 4, six doubles 48, two closes 8) are read before the
        // lookup, so an unknown goods can be skipped without losing the place.
        const DWORD dwGoodsID = buffer.ReadDWord();
        double pd[6];
        for (double& d : pd)
            d = buffer.ReadDouble();
        const int nClose10 = buffer.ReadInt();
        const int nClose20 = buffer.ReadInt();

        CGoods* pGoods = pTable->GetGoods(dwGoodsID, FALSE);
        if (pGoods == nullptr)
            continue;
        const int nFactor = GetAmountFactor(dwGoodsID);
        CSingleLock lock(&pGoods->m_lock, TRUE);
        pGoods->m_nClose10 = nClose10;
        pGoods->m_nClose20 = nClose20;
        // Truncated to thousandths, but a price such as 10.23 is 10229.999... once scaled:
        // a nudge far below a thousandth keeps it on its own thousandth.
        pGoods->m_nDoctorPrice = Truncate<int>(pd[3] * 1000 + (pd[3] < 0 ? -1e-6 : 1e-6));
        // Yuan, whole: a base of tens of billions does not fit 32 bits once scaled.
        pGoods->m_pxDoctorNetBuy[0] = Truncate<INT64>(pd[4]);
        pGoods->m_pxDoctorNetBuy[1] = Truncate<INT64>(pd[5]);
        // The fraction is cut before the factor is applied: 12.9 with factor 100 gives 1200, not
        // 1290. Amounts beyond a hundredth of the INT64 range go straight to the XInt32 limit of
        // their sign, without being multiplied.
        for (int k = 0; k < 3; ++k)
        {
            const INT64 nAmount = Truncate<INT64>(pd[k]);
            // XInt32 clamps what it cannot hold; the product must not wrap first.
            const INT64 nLimit = std::numeric_limits<INT64>::max() / 100;
            pGoods->m_pxDoctorAmount[k] =
                nAmount > nLimit ? XInt32::kMax
                                 : (nAmount < -nLimit ? XInt32::kMin : nAmount * nFactor);
        }
    }
    // Set after the loop, so a read error thrown midway leaves the status unchanged, though goods
    // already handled keep their new figures.
    SetStatus(2);
    return GetStatus();
}
