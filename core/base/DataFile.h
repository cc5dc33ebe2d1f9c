#pragma once
// CDataFile<T>: one local market-data cache file ("L2Data\Day.dat", "L2Data\Minute3.dat" ...):
// fixed-size records of type T stored per goods in chained 8 KiB blocks behind a 1 MiB header.
// The layout is in docs/data-files.md.
//
// The store is a cache of what the servers sent: a damaged file (wrong magic or version,
// counts or block numbers that do not fit the file, a broken chain) is logged and made anew
// empty rather than written into, so that no write can land on the header or on another
// goods' blocks.
//
// A write that keeps a goods' stored records (it only adds or drops records at the end) goes in
// place; one that changes stored records writes a new chain and leaves the old blocks behind.
// Their order keeps the file readable after a crash at any point, with the goods' old or new
// records: record blocks first (a block is linked only from the last block of its chain, which
// readers never follow), then the header's block counts, then the goods' entry; a new goods'
// entry is written before the header count that makes it visible. When the blocks left behind
// outnumber those in use (and kCompactBlocks), the file is copied without them into a new file
// that replaces it. Nothing is forced to the disk.
//
// The record type names its size with a DataFileRecord specialisation, and the typed Read and
// Write find StoreDataRecord(const T&, BYTE*) and LoadDataRecord(const BYTE*, T&) next to T;
// the byte-level ReadRecords and WriteRecords need neither.
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/kernel/File.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/WinDef.h"

#include <vector>

// Size in bytes of one stored record of T.
template <class T> struct DataFileRecord;

class CDay;
class COrder;
class CTrade;
class CBargain;
class CPartOrder;
class CMinute;

template <> struct DataFileRecord<CDay>
{
    static constexpr int kSize = 100;
};
template <> struct DataFileRecord<COrder>
{
    static constexpr int kSize = 15;
};
template <> struct DataFileRecord<CTrade>
{
    static constexpr int kSize = 19;
};
template <> struct DataFileRecord<CBargain>
{
    static constexpr int kSize = 17;
};
template <> struct DataFileRecord<CPartOrder>
{
    static constexpr int kSize = 16;
};
template <> struct DataFileRecord<CMinute>
{
    static constexpr int kSize = 254;
};

// Element of the goods index: goods id (the key) and entry number.
struct CGoodsIndex
{
    DWORD m_dwGoodsID = 0;
    WORD m_wEntry = 0;
    DWORD GetSortKey() const { return m_dwGoodsID; }
};

// One goods' entry of the header.
struct DataFileEntry
{
    DWORD dwGoodsID = 0;
    DWORD dwCount = 0;      // records stored
    DWORD dwFirst = 0;      // first block of the chain (0: none)
    DWORD dwLastRecord = 0; // block of the last record (the following one when it was filled)
    DWORD dwLast = 0;       // last block of the chain, allocated ahead
    DWORD dwStart = 0;      // index in the day of the first stored record (level-2 lists)
};

class CDataFileBase
{
public:
    static constexpr DWORD kBlockSize = 8192;
    static constexpr DWORD kHeaderSize = 1024 * 1024;
    static constexpr DWORD kHeaderBlocks = kHeaderSize / kBlockSize; // 128: the first data block
    static constexpr DWORD kGrowBlocks = 64;
    static constexpr DWORD kMaxEntries = 21840;
    static constexpr DWORD kEntryOffset = 256;
    static constexpr DWORD kEntrySize = 48;
    static constexpr DWORD kVersion = 1;
    // Blocks left behind by rewrites that a file may hold before it is compacted, at least.
    static constexpr DWORD kCompactBlocks = 1024;

    explicit CDataFileBase(int nRecordSize);
    virtual ~CDataFileBase();
    CDataFileBase(const CDataFileBase&) = delete;
    CDataFileBase& operator=(const CDataFileBase&) = delete;

    // Stores the path and opens the file there.
    void SetPath(const CString& strPath);
    const CString& GetPath() const { return m_strPath; }

    // Opens the file, making it anew (empty) when it is missing, short or damaged. 0, or -1
    // when it cannot even be created (every later call tries again).
    int Open();
    // Empties the file: a 1 MiB header without goods.
    void Reset();
    BOOL IsOpen() const { return m_bOpen; }

    // The goods' records as stored bytes (count × record size). 0, or -1 when the goods has no
    // entry, the file is not open or its chain is damaged (the file is then made anew); on
    // failure the output is empty.
    int ReadRecords(DWORD dwGoodsID, std::vector<BYTE>& data, int& nCount, DWORD& dwStart);
    // Replaces the goods' records. 0, or -1 (the stored records stay as they were, apart from a
    // write cut short by an I/O error, which may leave some blocks rewritten).
    int WriteRecords(DWORD dwGoodsID, const BYTE* pData, int nCount, DWORD dwStart);

    int GetRecordSize() const { return m_nRecordSize; }
    int GetRecordsPerBlock() const { return m_nPerBlock; }
    // What the header holds.
    DWORD GetRoom() const;
    DWORD GetBlocksInUse() const;
    DWORD GetEntryCount() const;
    BOOL GetEntry(DWORD dwGoodsID, DataFileEntry& entry) const;

private:
    struct Damaged
    {
    };
    struct State
    {
        DWORD dwRoom;
        DWORD dwInUse;
        DWORD dwEntries;
    };

    void CloseFile();
    void InitHeader();
    BOOL CreateFile();
    BOOL Validate(ULONGLONG nLength, const char*& pszWhy);
    DataFileEntry EntryAt(DWORD nEntry) const;
    void PutEntry(DWORD nEntry, const DataFileEntry& entry);
    State GetState() const;
    void PutState(const State& state);
    void Recreate(const char* pszWhy);
    // Returns 0, -1 on failure; throws Damaged.
    int DoWrite(DWORD dwGoodsID, const BYTE* pData, int nCount, DWORD dwStart);
    int DoRead(const DataFileEntry& entry, std::vector<BYTE>& data);
    DWORD ReadNext(DWORD dwBlock, const DataFileEntry& entry);
    DWORD Allocate(State& state);
    // Whether the first stored records, as many as both have, equal the new ones; throws
    // Damaged.
    BOOL KeepsStoredRecords(const DataFileEntry& entry, const BYTE* pData, int nCount);
    BOOL HasMuchGarbage() const;
    void Compact();

    int m_nRecordSize;
    int m_nPerBlock;
    std::vector<BYTE> m_header;
    CSortArray<CGoodsIndex> m_index;
    CFile m_file;
    BOOL m_bOpen = FALSE;
    ULONGLONG m_nLength = 0;
    CString m_strPath;
    mutable CCriticalSection m_lock;
};

template <class T> class CDataFile : public CDataFileBase
{
public:
    CDataFile() : CDataFileBase(DataFileRecord<T>::kSize) {}

    // The goods' records into arr (emptied first). 0 or -1 as ReadRecords.
    int Read(DWORD dwGoodsID, CArray<T, const T&>& arr, DWORD* pdwStart = nullptr)
    {
        arr.RemoveAll();
        std::vector<BYTE> data;
        int nCount = 0;
        DWORD dwStart = 0;
        if (ReadRecords(dwGoodsID, data, nCount, dwStart) != 0)
            return -1;
        arr.SetSize(nCount);
        for (int i = 0; i < nCount; ++i)
            LoadDataRecord(data.data() + static_cast<size_t>(i) * GetRecordSize(), arr[i]);
        if (pdwStart)
            *pdwStart = dwStart;
        return 0;
    }

    // Replaces the goods' records by nCount records. 0 or -1 as WriteRecords.
    int Write(DWORD dwGoodsID, const T* pRecords, int nCount, DWORD dwStart = 0)
    {
        if (nCount < 0 || (nCount > 0 && !pRecords))
            return -1;
        std::vector<BYTE> data(static_cast<size_t>(nCount) * GetRecordSize());
        for (int i = 0; i < nCount; ++i)
            StoreDataRecord(pRecords[i], data.data() + static_cast<size_t>(i) * GetRecordSize());
        return WriteRecords(dwGoodsID, data.data(), nCount, dwStart);
    }
};
