/*
 * Keeps documents in one file cut into equal chunks, with an in-memory index sorted by goods id
 * and type that tells where each entry lies. Opening takes the geometry from the header and lets
 * each chunk check its own area, which fills the shared index and that chunk's free lists; a file
 * that fails is rebuilt empty. A write takes the smallest free run that fits, adds a chunk when
 * there is none, and gives back the older entry's blocks last. Reads go through the index and
 * check the entry in the file again. Chunks work directly on the store's file, index and geometry,
 * so their methods rely on the caller holding the store's lock.
 */
#include "core/diagnosis/InfoFile.h"

#include "core/base/Debugger.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/wqc/Buffer.h"

#include <cstring>

namespace infofile
{

const BYTE kMagic[8] = {'W', 'Q', '_', 'I', 'N', 'F', 'O', 0};
// Shares the table's value space with goods ids, so an entry with goods id -1 could not be told
// from a continuation block.
constexpr UINT32 kFollowing = 0xFFFFFFFF;

// Writes byte by byte, lowest first, so the file form does not depend on the host's byte order or
// alignment: 1024 becomes 00 04 00 00.
void PutU32(BYTE* p, UINT32 v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

UINT32 GetU32(const BYTE* p)
{
    // Each byte is widened to UINT32 before the shift; as a plain int, a top byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
           (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}

bool IsPowerOfTwo(ULONGLONG v)
{
    // Clearing the lowest set bit leaves nothing when only one was set: 16 & 15 is 0, but 12 & 11
    // is 8. Zero is excluded separately because it would pass that test.
    return v != 0 && (v & (v - 1)) == 0;
}

// Rounds down and gives 0 for both 0 and 1. Callers pass powers of two, where the result is exact:
// 1024 gives 10.
int Log2(ULONGLONG v)
{
    int n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

// Ends a CFileException thrown by the file; the store answers -1 instead.
void Discard(CFileException* e)
{
    if (e != nullptr)
        e->Delete();
}

// The text of a stored text form; false when the bytes hold none.
bool TextOfStoredForm(const BYTE* pData, UINT nSize, CString& strText)
{
    try
    {
        // The buffer gets at least 4096 bytes, also for short or empty texts. Only exceptions of
        // type int are turned into false below; others pass to the caller.
        CBuffer buffer(nSize < 4096 ? 4096 : nSize, TRUE);
        buffer.Write(pData, nSize);
        strText = buffer.ReadStringLong();
        return true;
    }
    catch (int)
    {
        strText.Empty();
        return false;
    }
}

// Hashes nLength bytes, so pData must hold that many. This suits unpacked entries only: a packed
// one stores nPacked bytes, which are fewer.
bool DigestMatches(const CNewsIndex& key, const BYTE* pData)
{
    BYTE digest[16];
    CMD5Coder::EncodeMD5Raw(pData, key.nLength, digest);
    return std::memcmp(digest, key.digest, sizeof(digest)) == 0;
}

} // namespace infofile

// ---------------------------------------------------------------------------------------------
// CNewsIndex

void CNewsIndex::ToBytes(BYTE out[kSize]) const
{
    // Fixed offsets: three 4-byte fields at 0, 4 and 8, the 16-byte digest at 12 to 27, then
    // nPacked at 28, which makes 32 bytes. FromBytes must mirror any change here, and existing
    // files depend on it.
    infofile::PutU32(out, static_cast<UINT32>(nGoodsID));
    infofile::PutU32(out + 4, static_cast<UINT32>(nType));
    infofile::PutU32(out + 8, nLength);
    std::memcpy(out + 12, digest, sizeof(digest));
    infofile::PutU32(out + 28, nPacked);
}

CNewsIndex CNewsIndex::FromBytes(const BYTE in[kSize])
{
    CNewsIndex key;
    key.nGoodsID = static_cast<INT32>(infofile::GetU32(in));
    key.nType = static_cast<INT32>(infofile::GetU32(in + 4));
    key.nLength = infofile::GetU32(in + 8);
    std::memcpy(key.digest, in + 12, sizeof(key.digest));
    key.nPacked = infofile::GetU32(in + 28);
    return key;
}

// Stricter than the sort key, which covers goods id and type only; ReadEntry uses it to notice
// that the file holds another version than the index says.
bool CNewsIndex::SameAs(const CNewsIndex& other) const
{
    return nGoodsID == other.nGoodsID && nType == other.nType && nLength == other.nLength &&
           nPacked == other.nPacked && std::memcmp(digest, other.digest, sizeof(digest)) == 0;
}

// ---------------------------------------------------------------------------------------------
// CInfoFileChunk

CInfoFileChunk::CInfoFileChunk(CInfoFile* pStore, int nNumber, ULONGLONG nOffset, int nClasses)
    : m_pStore(pStore), m_nNumber(nNumber), m_nOffset(nOffset), m_nClasses(nClasses)
{
    if (pStore != nullptr && nClasses >= 1)
    {
        // A zero table means every block is free, but the free lists start empty. Either Load or
        // AddChunk has to fill them before Allocate can find a run.
        m_table.assign(pStore->m_nBlocksPerChunk, 0);
        m_freeLists.resize(static_cast<size_t>(nClasses));
        for (CDWordArray& list : m_freeLists)
            list.SetSize(0, 16);
    }
}

bool CInfoFileChunk::IsUsable() const
{
    // Offset 0 cannot belong to a chunk because the file header lies there. The table is empty
    // when the constructor was given no store or no classes.
    return m_pStore != nullptr && m_nOffset != 0 && m_nClasses >= 1 && !m_table.empty() &&
           m_freeLists.size() == static_cast<size_t>(m_nClasses);
}

// Walks the block table once from left to right, turning zero stretches into free runs and the
// others into index records. Returning -1 may leave records already added to the store's index;
// Open then rebuilds the store, which clears them.
int CInfoFileChunk::Load()
{
    CInfoFile& store = *m_pStore;
    const UINT n = store.m_nBlocksPerChunk;
    std::vector<CNewsFileIndex> release;
    try
    {
        // The table and the whole data area must lie within the file before block positions are
        // computed from them.
        if (store.m_file.GetLength() < m_nOffset + store.m_nRecordSize)
            return -1;
        std::vector<BYTE> raw(static_cast<size_t>(n) * 4);
        store.m_file.Seek(static_cast<LONGLONG>(m_nOffset), CFile::begin);
        if (store.m_file.Read(raw.data(), static_cast<UINT>(raw.size())) != raw.size())
            return -1;
        for (UINT b = 0; b < n; ++b)
            m_table[b] = infofile::GetU32(raw.data() + 4 * b);

        const ULONGLONG dataArea = m_nOffset + 4ULL * n;
        UINT b = 0;
        while (b < n)
        {
            const UINT32 value = m_table[b];
            if (value == 0)
            {
                UINT e = b + 1;
                while (e < n && m_table[e] == 0)
                    ++e;
                // Aligned power-of-two runs from the left.
                UINT at = b;
                while (at < e)
                {
                    // Takes the largest run that is aligned at this block and still ends within
                    // the stretch. For free blocks 3 to 7 this gives one block at 3, then four at
                    // 4, the same split that merging buddies would reach.
                    int j = m_nClasses - 1;
                    while (j > 0 && ((at & ((1u << j) - 1)) != 0 || at + (1u << j) > e))
                        --j;
                    m_freeLists[static_cast<size_t>(j)].Add(at);
                    at += 1u << j;
                }
                b = e;
                continue;
            }
            // A continuation value here has no entry start before it, so the table is damaged.
            if (value == infofile::kFollowing)
                return -1;
            // The run ends at the next free block or the next goods id, so two entries side by
            // side stay separate.
            UINT e = b + 1;
            while (e < n && m_table[e] == infofile::kFollowing)
                ++e;
            const UINT count = e - b;
            // Free finds a buddy by flipping one bit of the block number, which only works for
            // runs of 2^k blocks starting at a multiple of their length.
            if (!infofile::IsPowerOfTwo(count) || b % count != 0)
                return -1;
            const ULONGLONG entryPos = dataArea + static_cast<ULONGLONG>(b) * store.m_nBlock;
            BYTE rawKey[CNewsIndex::kSize];
            store.m_file.Seek(static_cast<LONGLONG>(entryPos), CFile::begin);
            if (store.m_file.Read(rawKey, sizeof(rawKey)) != sizeof(rawKey))
                return -1;
            const CNewsIndex key = CNewsIndex::FromBytes(rawKey);
            // The goods id is held both in the table and in the entry's key; a mismatch means that
            // one of them was not written with the other.
            if (static_cast<UINT32>(key.nGoodsID) != value)
                return -1;
            // A packed form has to be shorter than the text; 0 means not packed and is let
            // through.
            if (key.nPacked >= key.nLength && key.nPacked != 0)
                return -1;
            // The entry must fit its run, and one larger than a block must need more than half of
            // it. With 1024-byte blocks, a run of four accepts 2049 to 4096 bytes including the
            // key. This also bounds the size read below.
            const ULONGLONG need = static_cast<ULONGLONG>(key.StoredSize()) + CNewsIndex::kSize;
            const ULONGLONG runBytes = static_cast<ULONGLONG>(count) * store.m_nBlock;
            if (need > runBytes || (need > store.m_nBlock && need <= runBytes / 2))
                return -1;

            CNewsFileIndex record;
            record.key = key;
            record.nChunk = m_nNumber;
            record.nBlock = static_cast<INT32>(b);
            record.nBlocks = static_cast<INT32>(count);
            record.nDataPos = entryPos + CNewsIndex::kSize;
            bool bDrop = false;
            // The digest covers the text form, so a packed entry is indexed without a digest
            // check.
            if (key.nPacked == 0)
            {
                const UINT size = key.nLength;
                // Grows in steps of 4096 bytes, so 5000 bytes give a buffer of 8192, and the
                // buffer is kept for later entries and chunks.
                if (store.m_scratch.size() < size)
                    store.m_scratch.resize((size + 4095) / 4096 * 4096);
                if (store.m_file.Read(store.m_scratch.data(), size) != size)
                    return -1;
                if (!infofile::DigestMatches(key, store.m_scratch.data()))
                {
                    CDebugger::GetInstance().Log(
                        CDebugger::LEVEL_WARN,
                        "CInfoFile: entry %d/%d fails its digest, dropped\r\n", key.nGoodsID,
                        key.nType);
                    CString strDump;
                    strDump.Format("%d_%d.dat", key.nGoodsID, key.nType);
                    try
                    {
                        CFile dump(strDump, CFile::modeCreate | CFile::modeWrite);
                        dump.Write(rawKey, sizeof(rawKey));
                        dump.Write(store.m_scratch.data(), size);
                        dump.Close();
                    }
                    catch (CFileException* e)
                    {
                        // The dump only serves inspection.
                        infofile::Discard(e);
                    }
                    bDrop = true;
                }
            }
            // The entry met first, in chunk and then block order, keeps its place in the index; a
            // later one with the same goods id and type gives up its blocks.
            if (!bDrop && store.FindEntry(key.nGoodsID, key.nType) >= 0)
            {
                CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                             "CInfoFile: second entry of %d/%d, dropped\r\n",
                                             key.nGoodsID, key.nType);
                bDrop = true;
            }
            if (bDrop)
                release.push_back(record);
            else
                store.m_index.Add(record);
            b = e;
        }
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        return -1;
    }
    // Dropped entries are freed only after the scan, because Free merges with buddies found in the
    // free lists, and these are complete only now.
    for (const CNewsFileIndex& record : release)
        if (Free(record) != 0)
            return -1;
    return 0;
}

int CInfoFileChunk::Allocate(const BYTE* pData, int k, const CNewsIndex& key)
{
    CInfoFile& store = *m_pStore;
    // A key that is still indexed is refused, so Write takes the older record out of the index
    // before it calls this.
    if (k < 0 || k >= m_nClasses || (pData == nullptr && key.StoredSize() != 0) ||
        store.FindEntry(key.nGoodsID, key.nType) >= 0)
        return -1;
    // Looks for the smallest class from k upwards that has a free run; a larger run is split
    // below.
    int j = k;
    while (j < m_nClasses && m_freeLists[static_cast<size_t>(j)].GetSize() == 0)
        ++j;
    if (j >= m_nClasses)
        return -1;
    const UINT b = m_freeLists[static_cast<size_t>(j)][0];
    m_freeLists[static_cast<size_t>(j)].RemoveAt(0);
    while (j > k)
    {
        --j;
        // Each step keeps the lower half and frees the upper one. To get one block from a run of
        // four at block 8, block 10 goes to class 1, block 9 to class 0, and block 8 is used.
        const UINT upper = b + (1u << j);
        if (upper >= store.m_nBlocksPerChunk || m_table[upper] != 0)
            return -1;
        m_freeLists[static_cast<size_t>(j)].InsertAt(0, upper);
    }
    const UINT count = 1u << k;
    // The goods id marks the first block and the continuation value the rest. Load relies on this
    // to find where the entry ends.
    m_table[b] = static_cast<UINT32>(key.nGoodsID);
    for (UINT i = 1; i < count; ++i)
        m_table[b + i] = infofile::kFollowing;

    const ULONGLONG entryPos =
        m_nOffset + 4ULL * store.m_nBlocksPerChunk + static_cast<ULONGLONG>(b) * store.m_nBlock;
    try
    {
        BYTE rawKey[CNewsIndex::kSize];
        key.ToBytes(rawKey);
        // Key and data are written before the table. If writing them throws, the table in the file
        // still shows these blocks as free, so the next opening does not take a half-written entry
        // for a real one.
        store.m_file.Seek(static_cast<LONGLONG>(entryPos), CFile::begin);
        store.m_file.Write(rawKey, sizeof(rawKey));
        if (key.StoredSize() != 0)
            store.m_file.Write(pData, key.StoredSize());
        std::vector<BYTE> raw(static_cast<size_t>(count) * 4);
        for (UINT i = 0; i < count; ++i)
            infofile::PutU32(raw.data() + 4 * i, m_table[b + i]);
        // Only the changed part of the table is written, at 4 bytes per block from the start of
        // the chunk.
        store.m_file.Seek(static_cast<LONGLONG>(m_nOffset + 4ULL * b), CFile::begin);
        store.m_file.Write(raw.data(), static_cast<UINT>(raw.size()));
    }
    catch (CFileException* e)
    {
        // The blocks stay taken in memory until the next opening.
        infofile::Discard(e);
        return -1;
    }
    CNewsFileIndex record;
    record.key = key;
    record.nChunk = m_nNumber;
    record.nBlock = static_cast<INT32>(b);
    record.nBlocks = static_cast<INT32>(count);
    record.nDataPos = entryPos + CNewsIndex::kSize;
    store.m_index.Add(record);
    return 0;
}

// Leaves the store's index alone; the caller removes the record or has never added it. The free
// lists and the table in memory change only after the file's table was cleared, so a failed write
// leaves them as they were.
int CInfoFileChunk::Free(const CNewsFileIndex& record)
{
    CInfoFile& store = *m_pStore;
    const UINT n = static_cast<UINT>(record.nBlocks);
    const UINT b0 = static_cast<UINT>(record.nBlock);
    if (record.nChunk != m_nNumber || record.nBlocks <= 0 || record.nBlock < 0 ||
        !infofile::IsPowerOfTwo(n) || b0 % n != 0 ||
        static_cast<ULONGLONG>(b0) + n > store.m_nBlocksPerChunk || !store.m_bOpen)
        return -1;
    // The table must still show exactly this entry; a stale record would otherwise free blocks
    // that now belong to another one.
    if (m_table[b0] != static_cast<UINT32>(record.key.nGoodsID))
        return -1;
    for (UINT i = 1; i < n; ++i)
        if (m_table[b0 + i] != infofile::kFollowing)
            return -1;
    try
    {
        std::vector<BYTE> zeros(static_cast<size_t>(n) * 4, 0);
        store.m_file.Seek(static_cast<LONGLONG>(m_nOffset + 4ULL * b0), CFile::begin);
        store.m_file.Write(zeros.data(), static_cast<UINT>(zeros.size()));
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        return -1;
    }
    UINT b = b0;
    int j = infofile::Log2(n);
    while (j < m_nClasses - 1)
    {
        // The buddy is the neighbouring run of the same size with which this one forms an aligned
        // run of twice the size: for single block 9 it is 8, for the pair at 8 it is 10.
        const UINT buddy = b ^ (1u << j);
        if (buddy >= store.m_nBlocksPerChunk || m_table[buddy] != 0)
            break;
        CDWordArray& list = m_freeLists[static_cast<size_t>(j)];
        // A zero in the table shows only that the buddy's first block is free. Merging also needs
        // the buddy as a whole run in this class's list; it may be split into smaller runs with
        // some blocks taken.
        INT_PTR at = list.GetSize() - 1;
        while (at >= 0 && list[at] != buddy)
            --at;
        if (at < 0)
            break;
        list.RemoveAt(at);
        // The merged run starts at the lower of the two, and the next round tries it one class
        // higher.
        b = b < buddy ? b : buddy;
        ++j;
    }
    // Allocate takes runs from the front, so the run freed last is reused first.
    m_freeLists[static_cast<size_t>(j)].InsertAt(0, b);
    for (UINT i = 0; i < n; ++i)
        m_table[b0 + i] = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CInfoFile

CInfoFile& CInfoFile::GetInstance()
{
    static CInfoFile store;
    return store;
}

CInfoFile::~CInfoFile()
{
    Close();
}

int CInfoFile::SetGeometry(UINT nChunk, UINT nBlock)
{
    // Limits are 256 bytes to 1 MiB for a block and 64 KiB to 256 MiB for a chunk. Since both are
    // powers of two, a chunk holds a whole number of blocks, itself a power of two.
    if (!infofile::IsPowerOfTwo(nBlock) || nBlock < 256 || nBlock > 1048576 ||
        !infofile::IsPowerOfTwo(nChunk) || nChunk < 65536 || nChunk > 268435456 || nChunk < nBlock)
    {
        // Cleared values tell Rebuild to fall back to the defaults.
        ClearGeometry();
        return -1;
    }
    m_nBlock = nBlock;
    m_nBlockShift = infofile::Log2(nBlock);
    m_nChunk = nChunk;
    m_nChunkShift = infofile::Log2(nChunk);
    // With the default sizes, 4194304 / 1024 gives 4096 blocks, and a chunk takes 4194304 + 16384
    // = 4210688 bytes in the file, table included.
    m_nBlocksPerChunk = nChunk / nBlock;
    m_nRecordSize = static_cast<ULONGLONG>(nChunk) + 4ULL * m_nBlocksPerChunk;
    return 0;
}

void CInfoFile::ClearGeometry()
{
    m_nBlock = 0;
    m_nBlockShift = 0;
    m_nChunk = 0;
    m_nChunkShift = 0;
    m_nBlocksPerChunk = 0;
    m_nRecordSize = 0;
}

// The 32-byte key counts towards the size. With 1024-byte blocks, 992 stored bytes fill one block
// exactly (class 0), 993 need two (class 1), and 3000 need 3032 bytes and get four (class 2).
int CInfoFile::ClassOf(UINT32 nStored) const
{
    const ULONGLONG need = static_cast<ULONGLONG>(nStored) + CNewsIndex::kSize;
    int c = 0;
    while ((1ULL << c) < need)
        ++c;
    return c > m_nBlockShift ? c - m_nBlockShift : 0;
}

// The pointer array does not own its chunks, so they are deleted here. Index records name chunks
// by number, so callers empty the index along with them.
void CInfoFile::DeleteChunks()
{
    for (INT_PTR i = 0; i < m_chunks.GetSize(); ++i)
        delete static_cast<CInfoFileChunk*>(m_chunks[i]);
    m_chunks.RemoveAll();
}

int CInfoFile::Close()
{
    CSingleLock guard(&m_lock, TRUE);
    if (m_bOpen)
    {
        try
        {
            m_file.Flush();
            m_file.Close();
        }
        catch (CFileException* e)
        {
            infofile::Discard(e);
            // Abort lets go of the file without throwing when flushing or closing failed, so the
            // object can be opened again.
            m_file.Abort();
        }
        m_bOpen = false;
    }
    m_index.RemoveAll();
    ClearGeometry();
    DeleteChunks();
    return 0;
}

int CInfoFile::Open(LPCSTR pszPath)
{
    CSingleLock guard(&m_lock, TRUE);
    Close();
    if (pszPath == nullptr || *pszPath == '\0')
        return -1;
    CFileException error;
    // modeNoTruncate keeps the content of an existing file, while modeCreate makes a missing one.
    // Others may read the file meanwhile but not write to it.
    if (!m_file.Open(pszPath,
                     CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                         CFile::shareDenyWrite | CFile::typeBinary,
                     &error))
        return -1;
    // Set before loading because Free, which Load calls for dropped entries, and Rebuild both
    // refuse to work on a closed store.
    m_bOpen = true;
    bool bLoaded = false;
    try
    {
        const ULONGLONG length = m_file.GetLength();
        // A newly created file is empty, so it skips the checks and gets its header from Rebuild,
        // just like a damaged one.
        if (length >= kHeaderSize)
        {
            BYTE header[kHeaderSize];
            m_file.SeekToBegin();
            // The header holds the block size at 12 and the chunk size at 16, while SetGeometry
            // takes the chunk size first.
            if (m_file.Read(header, kHeaderSize) == kHeaderSize &&
                std::memcmp(header, infofile::kMagic, sizeof(infofile::kMagic)) == 0 &&
                SetGeometry(infofile::GetU32(header + 16), infofile::GetU32(header + 12)) == 0)
            {
                // A header without chunks is a valid empty store; otherwise the rest must be a
                // whole number of chunk records.
                if (length == kHeaderSize)
                    bLoaded = true;
                else if ((length - kHeaderSize) % m_nRecordSize == 0)
                {
                    const ULONGLONG count = (length - kHeaderSize) / m_nRecordSize;
                    const int classes = m_nChunkShift - m_nBlockShift + 1;
                    bLoaded = true;
                    for (ULONGLONG i = 0; i < count && bLoaded; ++i)
                    {
                        // The chunk's number equals its position in m_chunks. Write and Remove
                        // look chunks up by the number in a record, so this order must be kept.
                        auto* pChunk = new CInfoFileChunk(this, static_cast<int>(i),
                                                          kHeaderSize + i * m_nRecordSize, classes);
                        if (!pChunk->IsUsable() || pChunk->Load() != 0)
                        {
                            delete pChunk;
                            bLoaded = false;
                        }
                        else
                            m_chunks.Add(pChunk);
                    }
                }
            }
        }
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        bLoaded = false;
    }
    int nResult = 0;
    if (!bLoaded)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CInfoFile::Open: %s unusable, emptied\r\n", pszPath);
        nResult = Rebuild();
    }
    if (nResult != 0)
    {
        Close();
        return -1;
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CInfoFile::Open: %d entries in %d chunks\r\n", GetEntryCount(),
                                 GetChunkCount());
    return 0;
}

int CInfoFile::Rebuild()
{
    CSingleLock guard(&m_lock, TRUE);
    if (!m_bOpen)
        return -1;
    // A file with a valid header but damaged chunks keeps its own sizes; the defaults apply only
    // when no usable geometry was read.
    if (m_nBlock == 0 && SetGeometry(kDefaultChunk, kDefaultBlock) != 0)
        return -1;
    m_index.RemoveAll();
    DeleteChunks();
    try
    {
        m_file.SetLength(0);
        BYTE header[kHeaderSize] = {};
        std::memcpy(header, infofile::kMagic, sizeof(infofile::kMagic));
        infofile::PutU32(header + 12, m_nBlock);
        infofile::PutU32(header + 16, m_nChunk);
        m_file.SeekToBegin();
        m_file.Write(header, kHeaderSize);
        m_file.Flush();
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        return -1;
    }
    return 0;
}

CInfoFileChunk* CInfoFile::AddChunk()
{
    if (!m_bOpen || m_nRecordSize == 0)
        return nullptr;
    const int classes = m_nChunkShift - m_nBlockShift + 1;
    ULONGLONG length = 0;
    try
    {
        length = m_file.GetLength();
        // With the default sizes, this limit allows 1020 chunks.
        if (length + m_nRecordSize > kMaxFileLength)
            return nullptr;
        // The zero table; the data area follows as the length grows.
        std::vector<BYTE> zeros(static_cast<size_t>(m_nBlocksPerChunk) * 4, 0);
        // The table must be written as zeros because Load reads all of it. The data area needs no
        // filling, since free blocks are never read.
        m_file.Seek(static_cast<LONGLONG>(length), CFile::begin);
        m_file.Write(zeros.data(), static_cast<UINT>(zeros.size()));
        m_file.SetLength(length + m_nRecordSize);
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        try
        {
            // Cuts off the partial chunk. Left in place, it would make the length no whole number
            // of records, and the next opening would empty the store.
            m_file.SetLength(length);
        }
        catch (CFileException* e2)
        {
            infofile::Discard(e2);
        }
        return nullptr;
    }
    // The number is the position the chunk gets in m_chunks below.
    auto* pChunk = new CInfoFileChunk(this, GetChunkCount(), length, classes);
    if (!pChunk->IsUsable())
    {
        delete pChunk;
        return nullptr;
    }
    // The new chunk is one free run of the highest class, starting at block 0; Allocate splits it
    // as needed.
    pChunk->m_freeLists[static_cast<size_t>(classes - 1)].Add(0);
    m_chunks.Add(pChunk);
    return pChunk;
}

// Length and digest play no part, so any version of a document is found under its goods id and
// type.
int CInfoFile::FindEntry(INT32 nGoodsID, INT32 nType) const
{
    return m_index.Find(CNewsIndex::MakeSortKey(nGoodsID, nType));
}

int CInfoFile::Remove(int nPos)
{
    CSingleLock guard(&m_lock, TRUE);
    if (nPos < 0 || nPos >= GetEntryCount())
        return -1;
    const CNewsFileIndex record = m_index[nPos];
    if (record.nChunk < 0 || record.nChunk >= GetChunkCount())
        return -1;
    auto* pChunk = static_cast<CInfoFileChunk*>(m_chunks[record.nChunk]);
    // The record leaves the index only once its blocks are free, so a failure leaves the entry
    // findable.
    if (pChunk->Free(record) != 0)
        return -1;
    m_index.RemoveAt(nPos);
    return 0;
}

int CInfoFile::Write(const CNewsIndex& key, const BYTE* pData)
{
    CSingleLock guard(&m_lock, TRUE);
    if (!m_bOpen || m_nRecordSize == 0)
        return -1;
    if (key.nGoodsID == 0 || static_cast<UINT32>(key.nGoodsID) == infofile::kFollowing)
    {
        // The block table cannot tell such an entry from free or following blocks.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CInfoFile::Write: goods id %d of type %d cannot be a "
                                     "key, not stored\r\n",
                                     key.nGoodsID, key.nType);
        return -1;
    }
    if (pData == nullptr && key.StoredSize() != 0)
        return -1;
    if (key.nPacked != 0 && key.nPacked >= key.nLength)
        return -1;
    // One entry cannot span chunks. With the default chunk size, at most 4194272 bytes fit beside
    // the key, and the class computed below is then within the chunk's classes.
    if (static_cast<ULONGLONG>(key.StoredSize()) + CNewsIndex::kSize > m_nChunk)
        return -1;
    const int k = ClassOf(key.StoredSize());
    const int classes = m_nChunkShift - m_nBlockShift + 1;

    // The older entry leaves the index for the time of the write but keeps its blocks, so
    // that a write that fails leaves it readable.
    const int oldPos = FindEntry(key.nGoodsID, key.nType);
    CNewsFileIndex old;
    if (oldPos >= 0)
    {
        // The copy is needed after the removal, either to restore the record or to free its
        // blocks.
        old = m_index[oldPos];
        m_index.RemoveAt(oldPos);
    }

    CInfoFileChunk* pTarget = nullptr;
    // Classes form the outer loop, so an exact fit in a later chunk is preferred to splitting a
    // larger run in an earlier one.
    for (int j = k; j < classes && pTarget == nullptr; ++j)
        for (INT_PTR i = 0; i < m_chunks.GetSize(); ++i)
        {
            auto* pChunk = static_cast<CInfoFileChunk*>(m_chunks[i]);
            if (pChunk->IsUsable() && pChunk->GetFreeList(j).GetSize() > 0)
            {
                pTarget = pChunk;
                break;
            }
        }
    if (pTarget == nullptr)
        pTarget = AddChunk();
    const int nResult = pTarget != nullptr ? pTarget->Allocate(pData, k, key) : -1;
    if (oldPos < 0)
        return nResult;
    if (nResult != 0)
    {
        m_index.Add(old);
        return -1;
    }
    // The new entry is already stored and indexed, so a failure here is only logged and the result
    // stays 0.
    if (old.nChunk < 0 || old.nChunk >= GetChunkCount() ||
        static_cast<CInfoFileChunk*>(m_chunks[old.nChunk])->Free(old) != 0)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CInfoFile::Write: older blocks of %d/%d not given back\r\n",
                                     key.nGoodsID, key.nType);
    return 0;
}

int CInfoFile::ReadEntry(const CNewsFileIndex& record, bool& bLocated, CString& strText)
{
    bLocated = false;
    strText.Empty();
    const UINT32 size = record.key.StoredSize();
    try
    {
        if (record.nChunk < 0 || record.nChunk >= GetChunkCount() || record.nBlock < 0 ||
            static_cast<UINT>(record.nBlock) >= m_nBlocksPerChunk ||
            record.nDataPos <= CNewsIndex::kSize || record.nDataPos + size > m_file.GetLength())
            return -1;
        // From here on a failure concerns this entry's content, not its place. ReadStrings skips
        // such an entry but stops at one that was not located.
        bLocated = true;
        BYTE rawKey[CNewsIndex::kSize];
        m_file.Seek(static_cast<LONGLONG>(record.nDataPos - CNewsIndex::kSize), CFile::begin);
        if (m_file.Read(rawKey, sizeof(rawKey)) != sizeof(rawKey))
            return -1;
        // The key in the file must equal the indexed one in every field before the bytes after it
        // are used.
        if (!CNewsIndex::FromBytes(rawKey).SameAs(record.key))
            return -1;
        std::vector<BYTE> bytes(size);
        if (size != 0 && m_file.Read(bytes.data(), size) != size)
            return -1;
        // Packed bytes are not unpacked here: the call succeeds with an empty text and without a
        // digest check.
        if (record.key.nPacked != 0)
            return 0;
        if (!infofile::DigestMatches(record.key, bytes.data()))
            return -1;
        return infofile::TextOfStoredForm(bytes.data(), size, strText) ? 0 : -1;
    }
    catch (CFileException* e)
    {
        infofile::Discard(e);
        strText.Empty();
        return -1;
    }
}

int CInfoFile::ReadCompanyText(INT32 nGoodsID, CString& strText)
{
    strText.Empty();
    CSingleLock guard(&m_lock, TRUE);
    if (!m_bOpen)
        return -1;
    // Within one goods larger types come first: the first record at or after (goods, 19999)
    // is the largest company type when it is one.
    const UINT64 from = CNewsIndex::MakeSortKey(nGoodsID, 19999);
    // Finds the first record not below the wanted key. For a goods with types 25000, 15000, 10000
    // and 300 it stops at 15000.
    int low = 0;
    int high = GetEntryCount();
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (m_index[mid].GetSortKey() < from)
            low = mid + 1;
        else
            high = mid;
    }
    if (low >= GetEntryCount())
        return 100;
    const CNewsFileIndex& record = m_index[low];
    // The search may land on another goods or on a type below 10000; the division accepts exactly
    // 10000 to 19999.
    if (record.key.nGoodsID != nGoodsID || record.key.nType / 10000 != 1)
        return 100;
    bool bLocated = false;
    return ReadEntry(record, bLocated, strText);
}

int CInfoFile::ReadStrings(CStringArray& arrTexts, CSortArray<CNewsIndex>& arrFound,
                           const CSortArray<CNewsIndex>& arrKeys)
{
    CSingleLock guard(&m_lock, TRUE);
    arrFound.RemoveAll();
    int nResult = -1;
    for (INT_PTR i = 0; i < arrKeys.GetSize(); ++i)
    {
        const int pos = FindEntry(arrKeys[i].nGoodsID, arrKeys[i].nType);
        // Ends with 100 even when earlier keys were read; their texts stay in arrTexts.
        if (pos < 0)
            return 100;
        const CNewsFileIndex record = m_index[pos];
        CNewsIndex found = record.key;
        // The caller gets the key as for the text form, with the length and digest unchanged.
        found.nPacked = 0;
        // Added before the read, so arrFound can hold keys for which arrTexts got no text; the two
        // cannot be matched by position.
        arrFound.Add(found);
        bool bLocated = false;
        CString strText;
        const int nRead = ReadEntry(record, bLocated, strText);
        if (!bLocated)
            return nResult;
        if (nRead != 0)
            continue;
        // A packed entry adds no text but still counts as read, so the result becomes 0.
        if (record.key.nPacked == 0)
            arrTexts.Add(strText);
        nResult = 0;
    }
    return nResult;
}
