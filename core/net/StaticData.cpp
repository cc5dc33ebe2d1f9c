/*
 * Brings the static tables up to date after login, one request at a time. StartStaticDownloads
 * compares local versions with those of the login reply and queues requests in CDlgDownload; a
 * finished, refused or damaged download then sends the next one. A reply comes in chunks: the
 * first carries the total, m_pData collects the bytes, and Complete unpacks or checks them and
 * stores the result. The packet 21420 types share the request and reply code of CDS_FHSPData and
 * differ in type number and ParseData. Where a version is kept, it is taken after its data was
 * read.
 */
#include "core/net/StaticData.h"

#include "core/base/AppPath.h"
#include "core/groups/BlockGroups.h"
#include "core/text/Checksum.h"
#include "core/text/Compress.h"
#include "core/base/Debugger.h"
#include "core/net/DlgDownload.h"
#include "core/diagnosis/DoctorData.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/wire/PacketIds.h"
#include "core/net/UpdateSignature.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

namespace
{

// Lasts for the run, so a later login skips the goods table. Complete sets it; a reply of total 0
// ends in ReadReply without doing so.
BOOL g_bGoodsTableDownloaded = FALSE;

constexpr BYTE kFirstChunk = 0x01;
constexpr BYTE kLastChunk = 0x02;
// The update packet has its own bits: 0x02 marks the first chunk here but the last one in the
// other replies, so the two sets must not be mixed.
constexpr BYTE kUpdateFirstChunk = 0x02;
constexpr BYTE kUpdateLastChunk = 0x04;
// An empty last chunk with this flags byte: the local update file is already complete.
constexpr BYTE kUpdateLocalComplete = 0x05;

// A 4-byte id and the name: CGoods::m_szName must fill the remaining 8 bytes, as
// SummarizeLocalTable and ApplyEntries copy it by its sizeof.
constexpr int kGoodsEntrySize = 12;
constexpr int kFHSPRecordSize = 56;
constexpr int kJBMRecordSize = 168;

void Log(int nLevel, const char* pszText, DWORD dwValue)
{
    CDebugger::GetInstance().Log(nLevel, "%s (%u)\r\n", pszText, dwValue);
}

void SendNextDownload()
{
    CDlgDownload::GetInstance()->SendNextRequest();
}

} // namespace

BOOL IsGoodsTableDownloaded()
{
    return g_bGoodsTableDownloaded;
}

void SetGoodsTableDownloaded(BOOL bDone)
{
    g_bGoodsTableDownloaded = bDone;
}

// ---------------------------------------------------------------------------------------------
// The base

CDS_StaticData::CDS_StaticData() : m_pProgress(CDlgDownload::GetInstance()) {}

CDS_StaticData::~CDS_StaticData() = default;

void CDS_StaticData::ReportProgress()
{
    if (m_pProgress != nullptr)
        m_pProgress->OnDownloadProgress(this, static_cast<int>(m_dwReceived >> 10),
                                        static_cast<int>(m_dwTotal >> 10));
}

void CDS_StaticData::FreeData()
{
    m_pData.reset();
}

BOOL CDS_StaticData::AllocateData(DWORD dwTotal)
{
    // The nothrow form gives null when memory is short. A bad_alloc would pass the catch (int) of
    // the ReadReply methods.
    m_pData.reset(new (std::nothrow) BYTE[dwTotal]);
    return m_pData != nullptr;
}

BOOL CDS_StaticData::ReadChunk(CBuffer& buffer)
{
    // The length is compared with the total before the subtraction, which could otherwise wrap
    // below zero. With a total of 100 and 60 received, a chunk of 40 fits (60 > 60 is false) and
    // one of 50 does not (60 > 50).
    const WORD wLength = buffer.ReadWord();
    // A chunk is the rest of its reply and stays within the total: anything else is a damaged
    // reply, after which no further chunk can be trusted to end the download.
    if (wLength != buffer.GetBufferLen() || wLength > m_dwTotal ||
        m_dwReceived > m_dwTotal - wLength)
        return FALSE;
    // Without memory the bytes are dropped but still counted, so the download reaches its end and
    // the queue goes on.
    if (m_pData)
        buffer.Read(m_pData.get() + m_dwReceived, wLength);
    m_dwReceived += wLength;
    return TRUE;
}

BOOL CDS_StaticData::ReadTotal(CBuffer& buffer, LPCSTR pszName)
{
    FreeData();
    m_bRefused = FALSE;
    m_dwReceived = 0;
    m_dwTotal = buffer.ReadDWord();
    // The limit itself is already refused. m_bRefused stays set until the next first chunk, so
    // that Complete ignores chunks that still follow.
    if (m_dwTotal < kMaxTotal)
        return TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "%s: total refused (%u)\r\n", pszName,
                                 m_dwTotal);
    m_bRefused = TRUE;
    return FALSE;
}

// Two ends are accepted: the total reached, or the last-chunk flag. The flag can come with bytes
// missing, so users of the data compare m_dwReceived with m_dwTotal themselves.
BOOL CDS_StaticData::ChunksEnd(BYTE cFlags, BYTE cLastChunk)
{
    ReportProgress();
    return m_dwReceived == m_dwTotal || (cFlags & cLastChunk) != 0;
}

// Ends a download that cannot go on. The status is set before the next request is sent; without
// that last step the requests waiting behind this one would not go out.
void CDS_StaticData::Abandon(LPCSTR pszWhy, int nCode)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CDS_StaticData(%d): %s (%d)\r\n", m_nType,
                                 pszWhy, nCode);
    FreeData();
    SetStatus(3);
    SendNextDownload();
}

// ---------------------------------------------------------------------------------------------
// Goods table

CDS_GoodsTableData::CDS_GoodsTableData()
{
    m_nType = 0;
}

CString CDS_GoodsTableData::GetProgressText() const
{
    // The total comes first in the text, while OnDownloadProgress gets the received amount first.
    return "正在下载股票代码：共 %dK 字节, 已下载 %dK 字节...";
}

WORD CDS_GoodsTableData::GetRequestPacketID() const
{
    return PACKET_GOODSTABLE;
}

// Packs the local goods in the form the server sends them, so the request can say which table is
// already here. The CRC is over the packed bytes, so the order of the goods and the compressor's
// output count too, not just ids and names. Both results stay 0 when there are no goods or the
// packing fails.
void CDS_GoodsTableData::SummarizeLocalTable(DWORD& dwPackedLength, WORD& wCrc)
{
    dwPackedLength = 0;
    wCrc = 0;
    CArray<CGoods*, CGoods*> arrGoods;
    GetGoodsTable()->GetAllGoods(arrGoods);
    if (arrGoods.GetSize() == 0)
        return;
    CBuffer entries(static_cast<UINT>(arrGoods.GetSize() * kGoodsEntrySize), TRUE);
    for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
    {
        entries.WriteInt(static_cast<INT32>(arrGoods[i]->GetID()));
        entries.Write(arrGoods[i]->m_szName, sizeof(arrGoods[i]->m_szName));
    }
    CCompress packer;
    packer.SetInput(entries.GetBuffer(), static_cast<int>(entries.GetBufferLen()));
    if (!packer.Compress() || packer.GetOutputLength() <= 0)
        return;
    dwPackedLength = static_cast<DWORD>(packer.GetOutputLength());
    wCrc = CRC16(packer.GetOutput(), packer.GetOutputLength());
}

BOOL CDS_GoodsTableData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    DWORD dwLength = 0;
    WORD wCrc = 0;
    SummarizeLocalTable(dwLength, wCrc);
    buffer.WriteInt(static_cast<INT32>(dwLength));
    buffer.WriteShort(wCrc);
    SendHead(buffer, PACKET_GOODSTABLE);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_GoodsTableData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    BYTE cFlags = 0;
    try
    {
        cFlags = buffer.ReadByte();
        if (cFlags & kFirstChunk)
        {
            if (!ReadTotal(buffer, "CDS_GoodsTableData"))
            {
                // Nothing of it is taken; the queue goes on and the next login asks again.
                Abandon("goods table refused", 0);
                return GetStatus();
            }
            if (m_dwTotal == 0)
            {
                // The local table is current.
                SetStatus(5);
                SendNextDownload();
                return GetStatus();
            }
            AllocateData(m_dwTotal);
        }
        if (!ReadChunk(buffer))
        {
            Abandon("goods table chunk damaged", static_cast<int>(m_dwReceived));
            return GetStatus();
        }
    }
    catch (int nCode)
    {
        Abandon("goods table reply cut short", nCode);
        return GetStatus();
    }
    if (ChunksEnd(cFlags, kLastChunk))
        Complete();
    return GetStatus();
}

void CDS_GoodsTableData::Complete()
{
    SetStatus(4);
    // Sent before the unpacking, so the next download does not have to wait for this work.
    SendNextDownload();
    if (m_bRefused)
        return;
    SetGoodsTableDownloaded(TRUE);
    if (!m_pData)
        return;
    if (m_dwReceived == m_dwTotal)
    {
        CCompress unpacker;
        unpacker.SetInput(m_pData.get(), static_cast<int>(m_dwTotal));
        if (unpacker.Decompress() && unpacker.GetOutputLength() > 0)
            ApplyEntries(unpacker.GetOutput(), unpacker.GetOutputLength());
        else
            Log(CDebugger::LEVEL_WARN, "CDS_GoodsTableData: cannot unpack", m_dwTotal);
    }
    if (m_dwTotal != 0)
        PostToMainFrame(WM_GOODS_TABLE_READY, 0, 0);

    INetwork* pNetwork = *GetDSNetworkSlot();
    if (pNetwork != nullptr && pNetwork->GetState() == WQC_STATE_CONNECTED)
        pNetwork->Send(new CDS_DoctorScoresData);
}

BOOL CDS_GoodsTableData::ApplyEntries(const BYTE* pData, int nLength)
{
    if (pData == nullptr || nLength <= 0 || nLength % kGoodsEntrySize != 0)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_GoodsTableData: not a whole number of entries",
            static_cast<DWORD>(nLength));
        return FALSE;
    }
    CGoodsTable* pTable = GetGoodsTable();
    for (int nOffset = 0; nOffset < nLength; nOffset += kGoodsEntrySize)
    {
        const BYTE* p = pData + nOffset;
        // Lowest byte first, whatever the alignment or the machine: 39 30 00 00 (hex) gives
        // 0x3039, or 12345.
        const DWORD dwGoodsID = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                                (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
        CGoods* pGoods = pTable->GetGoods(dwGoodsID, TRUE);
        if (pGoods == nullptr)
            break;
        // Held for one goods at a time and over all the steps below, so a reader that takes the
        // lock does not see a new name with half-updated data.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        pGoods->m_dwSave = 1;
        memcpy(pGoods->m_szName, p + 4, sizeof(pGoods->m_szName));
        pGoods->Classify();
        pGoods->BuildInitials();
        LookupJBM(dwGoodsID, pGoods->m_jbm);
        if (pGoods->m_cMarket == MARKET_SH || pGoods->m_cMarket == MARKET_SZ)
            pGoods->UpdateShares();
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Packet 21420

CDS_FHSPData::CDS_FHSPData()
{
    m_nType = 1;
}

CString CDS_FHSPData::GetProgressText() const
{
    return "正在下载分红送配：共 %dK 字节, 已下载 %dK 字节...";
}

WORD CDS_FHSPData::GetRequestPacketID() const
{
    return PACKET_FHSP;
}

BOOL CDS_FHSPData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    // The type byte tells the tables that share this packet apart; the pair after it is the local
    // version.
    buffer.WriteChar(m_nType);
    buffer.WriteInt(m_nVersion1);
    buffer.WriteInt(m_nVersion2);
    SendHead(buffer, PACKET_FHSP);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_FHSPData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    BYTE cFlags = 0;
    try
    {
        cFlags = buffer.ReadByte();
        if (cFlags & kFirstChunk)
        {
            if (!ReadTotal(buffer, "CDS_FHSPData"))
            {
                // Nothing of it is taken and the version pair stays: the queue goes on and the
                // next login asks again.
                Abandon("21420 reply refused", 0);
                return GetStatus();
            }
            // Out of memory, the total becomes 0, so ReadChunk refuses a chunk of, say, 4000 bytes
            // and the download ends through Abandon. A reply whose own total is 0 must bring an
            // empty chunk; it ends normally, with nothing to unpack.
            if (m_dwTotal != 0 && !AllocateData(m_dwTotal))
                m_dwTotal = 0;
            m_nNewVersion1 = buffer.ReadInt();
            m_nNewVersion2 = buffer.ReadInt();
        }
        if (!ReadChunk(buffer))
        {
            Abandon("21420 chunk damaged", static_cast<int>(m_dwReceived));
            return GetStatus();
        }
    }
    catch (int nCode)
    {
        Abandon("21420 reply cut short", nCode);
        return GetStatus();
    }
    if (ChunksEnd(cFlags, kLastChunk))
        Complete();
    return GetStatus();
}

void CDS_FHSPData::Complete()
{
    SetStatus(4);
    SendNextDownload();
    if (m_bRefused)
        return;
    ParseData();
    // ParseData returns nothing, so the message tells of a finished download, not of stored
    // records. A total of 0 sends none.
    if (m_dwTotal != 0)
        PostToMainFrame(WM_STATIC_DOWNLOAD_DONE, 0, 0);
}

// The gate the ParseData methods share: a missing, empty or short download yields FALSE. The
// caller owns the unpacker because the output is read from it afterwards.
BOOL CDS_FHSPData::Unpack(CCompress& unpacker) const
{
    if (!m_pData || m_dwTotal == 0 || m_dwReceived != m_dwTotal)
        return FALSE;
    unpacker.SetInput(m_pData.get(), static_cast<int>(m_dwTotal));
    if (!unpacker.Decompress() || unpacker.GetOutputLength() <= 0)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_FHSPData: cannot unpack", static_cast<DWORD>(m_nType));
        return FALSE;
    }
    return TRUE;
}

void CDS_FHSPData::ParseData()
{
    CCompress unpacker;
    if (!Unpack(unpacker))
        return;
    const int nLength = unpacker.GetOutputLength();
    // 560 bytes are ten records; 570 are refused whole, and the old version stays, so the table is
    // asked for again.
    if (nLength % kFHSPRecordSize != 0)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_FHSPData: not a whole number of records",
            static_cast<DWORD>(nLength));
        return;
    }
    CBuffer records(static_cast<UINT>(nLength), TRUE);
    records.Write(unpacker.GetOutput(), static_cast<UINT>(nLength));
    for (int i = 0; i < nLength / kFHSPRecordSize; ++i)
    {
        CFHSP fhsp;
        fhsp.ReadDownloadRecord(records);
        AddFHSP(fhsp);
    }
    CFHSPStore& store = GetFHSPStore();
    // Written after the records and before the save. StartStaticDownloads skips the table once
    // this pair equals the server's, so taking it earlier could mark missing records as current.
    store.m_dwVersion1 = static_cast<DWORD>(m_nNewVersion1);
    store.m_dwVersion2 = static_cast<DWORD>(m_nNewVersion2);
    SaveFHSPData();
}

CDS_JBMData::CDS_JBMData()
{
    m_nType = 2;
}

CString CDS_JBMData::GetProgressText() const
{
    return "正在下载基本面：共 %dK 字节, 已下载 %dK 字节...";
}

void CDS_JBMData::ParseData()
{
    CCompress unpacker;
    if (!Unpack(unpacker))
        return;
    const int nLength = unpacker.GetOutputLength();
    if (nLength % kJBMRecordSize != 0)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_JBMData: not a whole number of records",
            static_cast<DWORD>(nLength));
        return;
    }
    CBuffer records(static_cast<UINT>(nLength), TRUE);
    records.Write(unpacker.GetOutput(), static_cast<UINT>(nLength));
    CGoodsJBMTable& table = GetGoodsJBMTable();
    CGoodsTable* pGoodsTable = GetGoodsTable();
    for (int i = 0; i < nLength / kJBMRecordSize; ++i)
    {
        CGoodsJBM jbm = {};
        jbm.Read(records);
        table.m_arrJBM.SetOrAdd(jbm);
        // Goods not in the table yet are passed over here; ApplyEntries looks the record up when
        // they arrive.
        if (CGoods* pGoods = pGoodsTable->GetGoods(jbm.m_dwGoodsID, FALSE))
        {
            CSingleLock lock(&pGoods->m_lock, TRUE);
            pGoods->SetJBM(jbm);
        }
    }
    table.m_dwVersion1 = static_cast<DWORD>(m_nNewVersion1);
    table.m_dwVersion2 = static_cast<DWORD>(m_nNewVersion2);
    SaveGoodsJBM(table);
}

CDS_BKGroupData::CDS_BKGroupData()
{
    m_nType = 5;
}

CString CDS_BKGroupData::GetProgressText() const
{
    return "正在下载板块数据：共 %dK 字节, 已下载 %dK 字节...";
}

void CDS_BKGroupData::ParseData()
{
    CCompress unpacker;
    if (!Unpack(unpacker))
        return;
    CBuffer content(static_cast<UINT>(unpacker.GetOutputLength()), TRUE);
    content.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
    // The content is one section per category, holding a block count and then blocks of name,
    // member count and 4-byte ids. The category is not named in the data, so the order of this
    // array is part of the format.
    static const char* const kCategories[] = {GROUP_CATEGORY_CONCEPT, GROUP_CATEGORY_INDUSTRY,
                                              GROUP_CATEGORY_REGION};
    try
    {
        for (const char* pszCategory : kCategories)
        {
            const WORD wBlocks = content.ReadWord();
            for (WORD i = 0; i < wBlocks; ++i)
            {
                const CString strName = content.ReadString();
                const WORD wMembers = content.ReadWord();
                // Tested before the array is sized: 100 members need 400 bytes, and with 399 left,
                // 399 / 4 = 99 is too few. The thrown code goes to the catch below, like that of a
                // read that runs short.
                if (content.GetBufferLen() / 4 < wMembers)
                    throw CBuffer::ErrBadLength;
                CArray<DWORD, DWORD> arrIDs;
                arrIDs.SetSize(wMembers);
                for (WORD j = 0; j < wMembers; ++j)
                    arrIDs[j] = content.ReadDWord();
                if (!SaveGroupIds(pszCategory, strName, arrIDs))
                    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                                 "CDS_BKGroupData: block not written: %s\\%s\r\n",
                                                 pszCategory, strName.GetString());
            }
        }
    }
    catch (int nCode)
    {
        // What was written stays; the pair is not taken, so the next login asks again.
        Log(CDebugger::LEVEL_WARN, "CDS_BKGroupData: content cut short", static_cast<DWORD>(nCode));
        return;
    }
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nGroupDate = m_nNewVersion1;
    info.m_nGroupTime = m_nNewVersion2;
}

CDS_BKHYInfoData::CDS_BKHYInfoData()
{
    m_nType = 12;
}

CString CDS_BKHYInfoData::GetProgressText() const
{
    return "正在下载板块行业信息：共 %dK 字节, 已下载 %dK 字节...";
}

void CDS_BKHYInfoData::ParseData()
{
    CCompress unpacker;
    if (!Unpack(unpacker))
        return;
    CBuffer content(static_cast<UINT>(unpacker.GetOutputLength()), TRUE);
    content.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
    try
    {
        const WORD wCount = content.ReadWord();
        for (WORD i = 0; i < wCount; ++i)
        {
            const DWORD dwCode = content.ReadDWord();
            const CString strName = content.ReadString();
            if (CGroup* pGroup = FindOrCreateBlockGroup(dwCode))
                pGroup->m_strName = strName;
        }
    }
    catch (int nCode)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_BKHYInfoData: content cut short",
            static_cast<DWORD>(nCode));
    }
    // Posted after a cut too, since the names read up to there are already in the groups. This
    // type stores no version pair; StartStaticDownloads queues it together with the block data.
    PostToMainFrame(WM_BLOCK_DOWNLOAD, 2, 0);
}

CDS_DoctorHYData::CDS_DoctorHYData()
{
    m_nType = 15;
}

CString CDS_DoctorHYData::GetProgressText() const
{
    return "正在下载诊股行业信息：共 %dK 字节, 已下载 %dK 字节...";
}

void CDS_DoctorHYData::ParseData()
{
    CCompress unpacker;
    if (!Unpack(unpacker))
        return;
    CBuffer content(static_cast<UINT>(unpacker.GetOutputLength()), TRUE);
    content.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
    CSystemInfo& info = CSystemInfo::GetInstance();
    try
    {
        const int nVersion = content.ReadInt();
        const WORD wCount = content.ReadWord();
        for (WORD i = 0; i < wCount; ++i)
        {
            // Read in its own statement, so that the key is certain to leave the buffer before its
            // value. Known keys are overwritten; keys missing from the new table stay.
            const int nKey = content.ReadInt();
            info.m_mapDoctorHY[nKey] = content.ReadInt();
        }
        // Taken last: a table cut short keeps the old version, so the next login asks again.
        info.m_nDoctorHYDate = nVersion;
    }
    catch (int nCode)
    {
        Log(CDebugger::LEVEL_WARN, "CDS_DoctorHYData: content cut short",
            static_cast<DWORD>(nCode));
    }
}

// ---------------------------------------------------------------------------------------------
// Update package

CDS_UpdateData::CDS_UpdateData()
{
    m_nType = 4;
}

CString CDS_UpdateData::GetProgressText() const
{
    return "正在下载升级包：共 %dK 字节, 已下载 %dK 字节...";
}

WORD CDS_UpdateData::GetRequestPacketID() const
{
    return PACKET_UPDATE;
}

BOOL CDS_UpdateData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    CBuffer local;
    // Describes the update file already on disk, so that the server can answer that it is
    // complete. The size is tested before memory is taken for the copy; the file is left out when
    // it is unreadable, empty or too large.
    if (local.FileRead(GetUpdaterPath()) && local.GetBufferLen() > 0 &&
        local.GetBufferLen() < kMaxUpdateTotal && AllocateData(local.GetBufferLen()))
    {
        memcpy(m_pData.get(), local.GetBuffer(), local.GetBufferLen());
        // Equal values say the copy is whole. They and m_digest must last until the reply: one
        // with flags 0x05 has no first-chunk bit (5 & 2 = 0), so it leaves them as they are for
        // LocalFileIsGood.
        m_dwReceived = m_dwTotal = local.GetBufferLen();
        CMD5Coder::EncodeMD5Raw(m_pData.get(), m_dwTotal, m_digest);
    }
    buffer.WriteInt(1);
    buffer.WriteInt(static_cast<INT32>(m_dwTotal));
    buffer.WriteInt(static_cast<INT32>(m_dwReceived));
    buffer.Write(m_digest, sizeof(m_digest));
    SendHead(buffer, PACKET_UPDATE);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_UpdateData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    BYTE cFlags = 0;
    int nLength = 0;
    try
    {
        cFlags = buffer.ReadByte();
        if (cFlags & kUpdateFirstChunk)
        {
            FreeData();
            m_bRefused = FALSE;
            m_nDate = buffer.ReadInt();
            m_nTime = buffer.ReadInt();
            m_dwReceived = 0;
            const INT32 nTotal = buffer.ReadInt();
            if (nTotal == 0)
            {
                m_dwTotal = 0;
                SetStatus(5);
                SendNextDownload();
                return GetStatus();
            }
            m_dwTotal = static_cast<DWORD>(nTotal);
            if (nTotal < 0 || m_dwTotal >= kMaxUpdateTotal || !AllocateData(m_dwTotal))
            {
                Log(CDebugger::LEVEL_WARN, "CDS_UpdateData: total refused", m_dwTotal);
                m_bRefused = TRUE;
                // When the refused reply is also the last, no later chunk will end the request, so
                // it ends here. Otherwise the following chunks are skipped up to the last.
                if (cFlags & kUpdateLastChunk)
                    Complete(cFlags, 0);
                return GetStatus();
            }
            buffer.Read(m_digest, sizeof(m_digest));
        }
        nLength = buffer.ReadInt();
        if (nLength > kMaxChunk)
            nLength = kMaxChunk;
        // Takes a chunk that fits. With a total of 1000 and 900 received, 200 bytes exceed the 100
        // left and are not copied, so Complete finds 900 instead of 1000 and discards the package.
        // The sign is tested before the cast to DWORD, and std::min keeps the subtraction from
        // wrapping.
        if (nLength > 0 && m_pData && !m_bRefused &&
            static_cast<DWORD>(nLength) <= m_dwTotal - std::min(m_dwReceived, m_dwTotal) &&
            m_dwReceived <= m_dwTotal)
        {
            buffer.Read(m_pData.get() + m_dwReceived, static_cast<UINT>(nLength));
            m_dwReceived += static_cast<DWORD>(nLength);
        }
    }
    catch (int nCode)
    {
        Abandon("update reply cut short", nCode);
        return GetStatus();
    }
    if (ChunksEnd(cFlags, kUpdateLastChunk))
        Complete(cFlags, nLength);
    return GetStatus();
}

// Two endings meet here. A last chunk with data means a downloaded package, which has to pass
// length, digest and signature, in that order, before it is written to disk. An empty one with
// flags 0x05 means that the local file is the package, which is then checked again.
// WM_UPDATE_CHECK is posted after either has passed.
void CDS_UpdateData::Complete(BYTE cFlags, int nLastChunk)
{
    SetStatus(4);
    SendNextDownload();
    if (m_bRefused)
        return;
    if (nLastChunk > 0)
    {
        if (!m_pData || m_dwReceived != m_dwTotal)
        {
            Log(CDebugger::LEVEL_WARN, "CDS_UpdateData: package incomplete", m_dwReceived);
            FreeData();
            return;
        }
        BYTE digest[16];
        CMD5Coder::EncodeMD5Raw(m_pData.get(), m_dwReceived, digest);
        if (memcmp(digest, m_digest, sizeof(digest)) != 0)
        {
            Log(CDebugger::LEVEL_WARN, "CDS_UpdateData: digest mismatch, package discarded",
                m_dwReceived);
            FreeData();
            return;
        }
        // The digest came with the package: only the signature says who made it.
        const UpdateSignature signature = VerifyUpdatePackage(m_pData.get(), m_dwReceived);
        if (signature != UpdateSignature::Good)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CDS_UpdateData: %s, package discarded (%u)\r\n",
                                         DescribeUpdateSignature(signature), m_dwReceived);
            FreeData();
            return;
        }
        if (StorePackage())
            PostToMainFrame(WM_UPDATE_CHECK, 1, 0);
        return;
    }
    if (m_dwReceived == m_dwTotal && cFlags == kUpdateLocalComplete && LocalFileIsGood())
        PostToMainFrame(WM_UPDATE_CHECK, 1, 0);
}

BOOL CDS_UpdateData::StorePackage()
{
    const CString strPath = GetUpdaterPath();
    MakeSureDirectoryPathExists(strPath);
    CBuffer out(m_dwReceived, FALSE);
    out.Write(m_pData.get(), m_dwReceived);
    if (!out.FileWrite(strPath))
    {
        Log(CDebugger::LEVEL_ERROR, "CDS_UpdateData: cannot write the update file", m_dwReceived);
        return FALSE;
    }
    // The file carries the package's own date and time when they are valid.
    if (m_nDate >= 19700101 && m_nDate <= 99991231 && m_nTime >= 0 && m_nTime <= 235959)
    {
        struct tm t = {};
        // Splits the digits: 19700101 gives year 70 (counted from 1900), month 0 (counted from 0)
        // and day 1; the time 235959 gives 23, 59 and 59.
        t.tm_year = m_nDate / 10000 - 1900;
        t.tm_mon = m_nDate / 100 % 100 - 1;
        t.tm_mday = m_nDate % 100;
        t.tm_hour = m_nTime / 10000;
        t.tm_min = m_nTime / 100 % 100;
        t.tm_sec = m_nTime % 100;
        // Lets mktime work out daylight saving for that local time; 0 would shift summer times by
        // an hour.
        t.tm_isdst = -1;
        const time_t when = mktime(&t);
        if (t.tm_mon >= 0 && t.tm_mon < 12 && t.tm_mday >= 1 && when != static_cast<time_t>(-1))
        {
            // The overload with an error code does not throw. Its result is not looked at, as the
            // package is stored even if its time cannot be set.
            std::error_code error;
            std::filesystem::last_write_time(
                pelvar::NativePath(strPath),
                std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)),
                error);
        }
    }
    return TRUE;
}

// Reads the file again instead of using the copy made for the request, so the check is on what is
// on disk now. A different length or digest leaves the file alone; a failed signature check
// deletes it, although the method is const.
BOOL CDS_UpdateData::LocalFileIsGood() const
{
    const CString strPath = GetUpdaterPath();
    CBuffer local;
    if (!local.FileRead(strPath) || local.GetBufferLen() != m_dwTotal)
        return FALSE;
    BYTE digest[16];
    CMD5Coder::EncodeMD5Raw(local.GetBuffer(), local.GetBufferLen(), digest);
    if (memcmp(digest, m_digest, sizeof(digest)) != 0)
        return FALSE;
    // A file that is not the publisher's is no update, now or later: it goes.
    const UpdateSignature signature = VerifyUpdatePackage(local.GetBuffer(), local.GetBufferLen());
    if (signature == UpdateSignature::Good)
        return TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CDS_UpdateData: %s, local update file deleted (%u)\r\n",
                                 DescribeUpdateSignature(signature), local.GetBufferLen());
    if (!DeleteFile(strPath))
        Log(CDebugger::LEVEL_ERROR, "CDS_UpdateData: cannot delete the local update file",
            local.GetBufferLen());
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// The chain after login

void StartStaticDownloads()
{
    // Runs after CDS_LoginData::ReadReply has stored the server's versions, which the comparisons
    // below need. Requests left from an earlier login are removed first, so the chain starts
    // empty.
    CDlgDownload* pDialog = CDlgDownload::GetInstance();
    pDialog->RemoveAllRequest();
    pDialog->BeginChain();
    const CSystemInfo& info = CSystemInfo::GetInstance();

    // Where nothing has to be fetched, the message that the end of the download would post is
    // posted here, so the main window goes on the same way. The check of the 21420 pair below does
    // the same.
    if (!IsGoodsTableDownloaded())
        pDialog->AddRequest(new CDS_GoodsTableData);
    else
        PostToMainFrame(WM_GOODS_TABLE_READY, 0, 0);

    const CFHSPStore& fhsp = GetFHSPStore();
    if (fhsp.m_dwVersion1 == static_cast<DWORD>(info.m_nFhspDate) &&
        fhsp.m_dwVersion2 == static_cast<DWORD>(info.m_nFhspTime))
        PostToMainFrame(WM_STATIC_DOWNLOAD_DONE, 0, 0);
    else
    {
        auto* pRequest = new CDS_FHSPData;
        pRequest->m_nVersion1 = static_cast<int>(fhsp.m_dwVersion1);
        pRequest->m_nVersion2 = static_cast<int>(fhsp.m_dwVersion2);
        pDialog->AddRequest(pRequest);
    }

    const CGoodsJBMTable& jbm = GetGoodsJBMTable();
    if (jbm.m_dwVersion1 != static_cast<DWORD>(info.m_nJbmDate) ||
        jbm.m_dwVersion2 != static_cast<DWORD>(info.m_nJbmTime))
    {
        auto* pRequest = new CDS_JBMData;
        pRequest->m_nVersion1 = static_cast<int>(jbm.m_dwVersion1);
        pRequest->m_nVersion2 = static_cast<int>(jbm.m_dwVersion2);
        pDialog->AddRequest(pRequest);
    }

    // Either half differing is enough. The names of the block groups have no version of their own
    // and are fetched along with the block lists.
    if (info.m_nGroupDate != info.m_nGroupSvrDate || info.m_nGroupTime != info.m_nGroupSvrTime)
    {
        auto* pGroups = new CDS_BKGroupData;
        pGroups->m_nVersion1 = info.m_nGroupDate;
        pGroups->m_nVersion2 = info.m_nGroupTime;
        pDialog->AddRequest(pGroups);
        pDialog->AddRequest(new CDS_BKHYInfoData);
    }

    // Queued without a comparison, unlike the tables above; its own date goes out as the version,
    // and the second half is 0.
    auto* pIndustries = new CDS_DoctorHYData;
    pIndustries->m_nVersion1 = info.m_nDoctorHYDate;
    pIndustries->m_nVersion2 = 0;
    pDialog->AddRequest(pIndustries);

    // Sends the first request; the others follow as downloads end and call SendNextDownload.
    pDialog->SendNextRequest();
}
