#pragma once
// The static downloads: data that changes at most once a day (goods table, dividends and
// splits, fundamentals, block groups and block names, the diagnosis industry map) and the
// update package. Each is one request that names what the program already has (a version pair
// or a summary of the local list); the server answers with nothing (total 0) or with the data
// packed by CCompress, in chunks. The download queue (CDlgDownload) sends them one at a time;
// each completed download applies its data and asks the queue for the next one.
//
// Chunks of the goods table and of packet 21420: u8 flags (bit 0 first, bit 1 last); on the
// first chunk the u32 total (21420: and the new version pair, two i32); u16 length and bytes.
// Chunks of the update package: u8 flags (bit 1 first, bit 2 last); on the first chunk i32
// date, i32 time, i32 total and, unless the total is 0, the 16-byte MD5 of the package; i32
// length and bytes.
//
// Totals are checked before anything is allocated: a goods table or 21420 download announcing
// kMaxTotal bytes or more is refused, logged and ended at once (status 3), nothing applied and
// the queue moving on; an update package over kMaxUpdateTotal has its chunks counted but not
// stored. A goods-table or 21420 chunk whose length is not the rest of its reply, or that would
// run past the total, ends its download the same way, as does a reply cut short.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <memory>

class CCompress;
class IDownloadProgress;

class CDS_StaticData : public CNetworkData
{
public:
    // The largest total a static download may announce (exclusive).
    static constexpr DWORD kMaxTotal = 33554432;

    CDS_StaticData();
    ~CDS_StaticData() override;

    // The text the download dialog formats with the total, then the received kilobytes.
    virtual CString GetProgressText() const { return CString(); }
    // The packet id this request is sent with.
    virtual WORD GetRequestPacketID() const = 0;

    // The received data (null before the first chunk, after a refusal and for total 0).
    const BYTE* GetData() const { return m_pData.get(); }
    DWORD GetReceived() const { return m_dwReceived; }
    DWORD GetTotal() const { return m_dwTotal; }
    // The first chunk announced a total that was refused.
    BOOL IsRefused() const { return m_bRefused; }

    int m_nType = -1;

protected:
    // Tells the progress receiver of the received and total kilobytes.
    void ReportProgress();
    // Drops the data (before a new first chunk).
    void FreeData();
    // Allocates the buffer for the total; FALSE when memory ran out.
    BOOL AllocateData(DWORD dwTotal);
    // Reads one chunk of u16 length into the buffer; FALSE (nothing stored) when the chunk is
    // not the rest of the reply or would run past the total.
    BOOL ReadChunk(CBuffer& buffer);
    // The end of a download that cannot go on: status 3, the next queued download is sent.
    void Abandon(LPCSTR pszWhy, int nCode);
    // A first chunk: drops what an earlier download left and reads the announced total; FALSE
    // (logged, the download marked refused) when the total is too large to allocate.
    BOOL ReadTotal(CBuffer& buffer, LPCSTR pszName);
    // After a chunk: tells the progress, and whether the download is now whole or ended.
    BOOL ChunksEnd(BYTE cFlags, BYTE cLastChunk);

    IDownloadProgress* m_pProgress = nullptr;
    DWORD m_dwReceived = 0;
    DWORD m_dwTotal = 0;
    std::unique_ptr<BYTE[]> m_pData;
    BOOL m_bRefused = FALSE;
};

// Packet 21301: the goods table. The request carries the packed length and CRC-16 of the local
// list (12-byte entries: i32 goods id, 8-byte name, in id order); the server answers total 0
// when its list is the same, else its packed list, which names and classifies the goods.
class CDS_GoodsTableData : public CDS_StaticData
{
public:
    CDS_GoodsTableData();

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;
    CString GetProgressText() const override;
    WORD GetRequestPacketID() const override;

    // Applies an unpacked list of 12-byte entries; FALSE (nothing applied) when its length is
    // not a whole number of entries.
    static BOOL ApplyEntries(const BYTE* pData, int nLength);
    // The summary the request sends of the local goods table.
    static void SummarizeLocalTable(DWORD& dwPackedLength, WORD& wCrc);

private:
    void Complete();
};

// Whether a goods-table download completed in this run of the program (the login chain then
// skips it); tests reset it.
BOOL IsGoodsTableDownloaded();
void SetGoodsTableDownloaded(BOOL bDone);

// Packet 21420, type 1: dividends and splits. The base of the 21420 family: u8 type and the
// local version pair go out, the new pair arrives on the first chunk.
class CDS_FHSPData : public CDS_StaticData
{
public:
    CDS_FHSPData();

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;
    CString GetProgressText() const override;
    WORD GetRequestPacketID() const override;
    // Applies the completed download.
    virtual void ParseData();

    int m_nVersion1 = 0, m_nVersion2 = 0;       // sent
    int m_nNewVersion1 = 0, m_nNewVersion2 = 0; // received

protected:
    // Unpacks the completed data into the packer's output; FALSE when there is none, it is
    // incomplete or it cannot be unpacked.
    BOOL Unpack(CCompress& unpacker) const;

private:
    void Complete();
};

// Type 2: fundamentals (168-byte records).
class CDS_JBMData : public CDS_FHSPData
{
public:
    CDS_JBMData();
    CString GetProgressText() const override;
    void ParseData() override;
};

// Type 5: the concept, industry and region blocks, written as group files.
class CDS_BKGroupData : public CDS_FHSPData
{
public:
    CDS_BKGroupData();
    CString GetProgressText() const override;
    void ParseData() override;
};

// Type 12: the names of the block groups.
class CDS_BKHYInfoData : public CDS_FHSPData
{
public:
    CDS_BKHYInfoData();
    CString GetProgressText() const override;
    void ParseData() override;
};

// Type 15: the diagnosis industry map of the settings object.
class CDS_DoctorHYData : public CDS_FHSPData
{
public:
    CDS_DoctorHYData();
    CString GetProgressText() const override;
    void ParseData() override;
};

// Packet 26601: the update package, stored as the update file in the Temp folder once every
// byte arrived, its MD5 equals the one the server announced and its signature is the
// publisher's (core/net/UpdateSignature.h); the main window is then told (32875, wParam 1). A
// package that fails is dropped and logged, and the file already stored stays as it was; a
// local file that the server calls complete is checked the same way and deleted when it fails.
// The program never runs the package itself.
class CDS_UpdateData : public CDS_StaticData
{
public:
    // The largest update package accepted (exclusive).
    static constexpr DWORD kMaxUpdateTotal = 0x4000000;
    // The largest chunk length taken from a reply.
    static constexpr int kMaxChunk = 65536;

    CDS_UpdateData();

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;
    CString GetProgressText() const override;
    WORD GetRequestPacketID() const override;

    int m_nDate = 0, m_nTime = 0; // of the package (yyyymmdd, hhmmss)
    BYTE m_digest[16] = {};

private:
    void Complete(BYTE cFlags, int nLastChunk);
    BOOL StorePackage();
    BOOL LocalFileIsGood() const;
};

// The downloads after a data-server login: empties the queue, queues what the version pairs of
// the login reply ask for (goods table, dividends, fundamentals, blocks and block names,
// diagnosis industries) and sends the first one.
void StartStaticDownloads();
