#pragma once
// The diagnosis document store: one chunk file, "L2Data\DoctorInfo.dat", that keeps the newest
// document of each key (goods id, type) between runs.
//
// File: a 32-byte header {"WQ_INFO\0", u32 0, u32 block size B, u32 chunk size C, 12 zero
// bytes}, then chunks of R = C + 4 x N bytes (N = C / B): a table of N u32 values (0 free,
// 0xFFFFFFFF a following block of an entry, else the goods id of the entry starting there),
// then N blocks of B bytes. An entry takes 2^k aligned blocks and holds its 32-byte key and its
// stored bytes. Each chunk hands out its blocks as buddies (runs of 2^j blocks aligned to 2^j).
// The whole file is checked on opening: an inconsistent file is emptied, an entry whose digest
// fails is dropped (its key and bytes go to "<goods>_<type>.dat" in the current folder).
//
// Every operation holds the store's (recursive) lock for its whole duration. Results: 0 done,
// -1 failed, 100 not in the store (reads only).
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/Sync.h"

#include <vector>

// The 32-byte key of a diagnosis document.
struct CNewsIndex
{
    INT32 nGoodsID = 0;
    INT32 nType = 0;
    UINT32 nLength = 0;   // L: bytes of the stored text form
    BYTE digest[16] = {}; // MD5 of those L bytes
    UINT32 nPacked = 0;   // P: packed length, 0 when the stored bytes are the text form

    static constexpr UINT kSize = 32;

    // The number of stored bytes: P when it is not 0, else L.
    UINT32 StoredSize() const { return nPacked != 0 ? nPacked : nLength; }
    // Goods id ascending, then type descending (both unsigned): the order of the store's index
    // and of a request's keys.
    UINT64 GetSortKey() const { return MakeSortKey(nGoodsID, nType); }
    static UINT64 MakeSortKey(INT32 nGoodsID, INT32 nType)
    {
        return (static_cast<UINT64>(static_cast<UINT32>(nGoodsID)) << 32) |
               static_cast<UINT32>(~static_cast<UINT32>(nType));
    }

    // The key's file form, little-endian field by field.
    void ToBytes(BYTE out[kSize]) const;
    static CNewsIndex FromBytes(const BYTE in[kSize]);
    // Goods id, type, L, P and digest alike.
    bool SameAs(const CNewsIndex& other) const;
};

// Where one stored entry lies.
struct CNewsFileIndex
{
    CNewsIndex key;
    INT32 nChunk = 0;
    INT32 nBlock = 0;
    INT32 nBlocks = 0;      // 2^k
    ULONGLONG nDataPos = 0; // file offset of the byte after the entry's key

    UINT64 GetSortKey() const { return key.GetSortKey(); }
};

class CInfoFile;

// One chunk of the file: a copy of its block table and a free list per size class.
class CInfoFileChunk
{
public:
    CInfoFileChunk(CInfoFile* pStore, int nNumber, ULONGLONG nOffset, int nClasses);
    virtual ~CInfoFileChunk() = default;

    bool IsUsable() const;
    // Reads and checks the chunk, filling the store's index; 0 or -1 (damaged).
    int Load();
    // Places the key and bytes in a run of 2^k blocks and indexes it; 0 or -1.
    int Allocate(const BYTE* pData, int k, const CNewsIndex& key);
    // Gives the record's blocks back, merging free buddies; 0 or -1.
    int Free(const CNewsFileIndex& record);

    int GetNumber() const { return m_nNumber; }
    ULONGLONG GetOffset() const { return m_nOffset; }
    // The free runs of 2^j blocks (first block numbers, front first).
    const CDWordArray& GetFreeList(int j) const { return m_freeLists[static_cast<size_t>(j)]; }
    UINT32 GetTableValue(int nBlock) const { return m_table[static_cast<size_t>(nBlock)]; }

private:
    friend class CInfoFile;

    CInfoFile* m_pStore;
    int m_nNumber;
    ULONGLONG m_nOffset;
    int m_nClasses;
    std::vector<UINT32> m_table;
    std::vector<CDWordArray> m_freeLists;
};

class CInfoFile
{
public:
    static constexpr UINT kDefaultBlock = 1024;
    static constexpr UINT kDefaultChunk = 4194304;
    static constexpr UINT kHeaderSize = 32;
    static constexpr ULONGLONG kMaxFileLength = 4294967296ULL;

    static CInfoFile& GetInstance();
    ~CInfoFile();

    // Closes what is open, opens or creates the file and checks it; 0 or -1 (then closed).
    int Open(LPCSTR pszPath);
    // Flushes and closes the file; the store is then empty and closed.
    int Close();

    // Stores StoredSize() bytes under the key's goods id and type, replacing an older entry of
    // the same goods id and type only once the new one is written; 0 or -1. Goods ids 0 and
    // 0xFFFFFFFF cannot be keys.
    int Write(const CNewsIndex& key, const BYTE* pData);

    // The text of the goods' company document (the largest type of 10000 to 19999): 0, 100
    // when there is none, -1 when it cannot be read. The text is emptied first.
    int ReadCompanyText(INT32 nGoodsID, CString& strText);

    // For each key of arrKeys in order, appends the stored text to arrTexts (not emptied) and
    // the stored key to arrFound (emptied first). The first key not in the store ends the call
    // with 100; a record that does not fit the file ends it with the result so far; otherwise
    // 0 once one entry was read, -1 when none could be.
    int ReadStrings(CStringArray& arrTexts, CSortArray<CNewsIndex>& arrFound,
                    const CSortArray<CNewsIndex>& arrKeys);

    // What tests and the benchmark look at.
    bool IsOpen() const { return m_bOpen; }
    UINT GetBlockSize() const { return m_nBlock; }
    UINT GetChunkSize() const { return m_nChunk; }
    int GetEntryCount() const { return static_cast<int>(m_index.GetSize()); }
    const CSortArray<CNewsFileIndex>& GetIndex() const { return m_index; }
    int GetChunkCount() const { return static_cast<int>(m_chunks.GetSize()); }
    const CInfoFileChunk* GetChunk(int i) const
    {
        return static_cast<const CInfoFileChunk*>(m_chunks[i]);
    }
    // The size class of an entry of S stored bytes: max(0, ceil(log2(S + 32)) - log2 B).
    int ClassOf(UINT32 nStored) const;

private:
    friend class CInfoFileChunk;

    CInfoFile() = default;

    int SetGeometry(UINT nChunk, UINT nBlock);
    void ClearGeometry();
    int Rebuild();
    CInfoFileChunk* AddChunk();
    int Remove(int nPos);
    void DeleteChunks();
    // The index position of (goods, type), or -1.
    int FindEntry(INT32 nGoodsID, INT32 nType) const;
    // Reads and checks the entry the record names; 0 with the text (empty when packed), -1.
    int ReadEntry(const CNewsFileIndex& record, bool& bLocated, CString& strText);

    CCriticalSection m_lock;
    CFile m_file;
    bool m_bOpen = false;
    UINT m_nBlock = 0;
    int m_nBlockShift = 0;
    UINT m_nChunk = 0;
    int m_nChunkShift = 0;
    UINT m_nBlocksPerChunk = 0;
    ULONGLONG m_nRecordSize = 0;
    CSortArray<CNewsFileIndex> m_index{1};
    CPtrArray m_chunks;
    std::vector<BYTE> m_scratch; // the opening check's buffer, reused
};
