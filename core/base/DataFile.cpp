/*
 * Stores lists of fixed-size records per goods as chains of numbered blocks in one file, working
 * from a full copy of the header in memory. Opening loads and checks that header and builds the
 * index that leads from a goods id to its entry. A write works on local copies of the block counts
 * and the entry, puts the record blocks out first and the header parts last. A broken chain is
 * thrown as Damaged up to ReadRecords or WriteRecords, which make the file anew. The private
 * helpers take no lock themselves, and Open locks again inside calls that already hold the lock,
 * so the lock must be recursive.
 */
#include "core/base/DataFile.h"

#include "core/base/Debugger.h"
#include "platform/win/base/Exception.h"
#include "platform/win/kernel/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{

// Eleven characters and the closing zero, all twelve of which Validate compares.
const char kMagic[12] = "WQ_DataFile";

constexpr DWORD kVersionOffset = 32;
constexpr DWORD kRoomOffset = 36;
constexpr DWORD kInUseOffset = 40;
constexpr DWORD kEntriesOffset = 44;
// What a write changes of the header besides the entries.
constexpr DWORD kHeadPart = 256;

// Puts the number together from single bytes, lowest first, so the file format depends neither on
// the processor's byte order nor on the alignment of p: the bytes 80 00 00 00 (hex) give 128.
DWORD GetU32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

void PutU32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

void Log(const char* pszPath, const char* pszWhat)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR, "CDataFile %s: %s\r\n", pszPath, pszWhat);
}

} // namespace

// The first 4 bytes of a block hold the number of the next block and whole records fill the rest:
// with 100-byte records, 8188 / 100 gives 81 per block and 88 bytes stay unused. The record size
// must be from 1 to 8188, or the division fails or a block holds no record.
CDataFileBase::CDataFileBase(int nRecordSize)
    : m_nRecordSize(nRecordSize), m_nPerBlock(static_cast<int>(kBlockSize - 4) / nRecordSize),
      m_header(kHeaderSize, 0)
{
}

CDataFileBase::~CDataFileBase()
{
    CloseFile();
}

// The result of Open is not passed on; a later read or write that finds the file closed tries to
// open it again.
void CDataFileBase::SetPath(const CString& strPath)
{
    CSingleLock lock(&m_lock, TRUE);
    m_strPath = strPath;
    Open();
}

// Abort closes without throwing, which matters because the destructor and the error paths come
// through here. The header and index in memory are left alone, so callers renew them.
void CDataFileBase::CloseFile()
{
    if (m_bOpen)
        m_file.Abort();
    m_bOpen = FALSE;
    m_nLength = 0;
}

// Changes memory only. The 128 header blocks count as room and as in use from the start, so the
// first block Allocate hands out is 128 and records cannot land on the header.
void CDataFileBase::InitHeader()
{
    std::fill(m_header.begin(), m_header.end(), 0);
    std::memcpy(m_header.data(), kMagic, sizeof kMagic);
    PutU32(&m_header[kVersionOffset], kVersion);
    PutU32(&m_header[kRoomOffset], kHeaderBlocks);
    PutU32(&m_header[kInUseOffset], kHeaderBlocks);
}

// Makes the file anew with an empty header and leaves it open.
BOOL CDataFileBase::CreateFile()
{
    // The file is held exclusively, so the old handle has to go before the same path is opened
    // again. Index and header are reset before anything can fail, so that memory describes an
    // empty store even without a file.
    CloseFile();
    m_index.RemoveAll();
    InitHeader();
    if (m_strPath.IsEmpty())
        return FALSE;
    // The slash is kept at the end of the directory, because MakeSureDirectoryPathExists takes a
    // last part without one for a file name and would not create it.
    const int nSlash = std::max(m_strPath.ReverseFind('\\'), m_strPath.ReverseFind('/'));
    if (nSlash > 0)
        MakeSureDirectoryPathExists(m_strPath.Left(nSlash + 1));
    if (!m_file.Open(m_strPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive))
        return FALSE;
    m_bOpen = TRUE;
    try
    {
        m_file.Write(m_header.data(), kHeaderSize);
        m_nLength = kHeaderSize;
        return TRUE;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    CloseFile();
    return FALSE;
}

// Leaves either a checked file, with header and index loaded, or a new empty one. All state is
// cleared first, so that a failed open leaves no goods of an earlier path behind.
int CDataFileBase::Open()
{
    CSingleLock lock(&m_lock, TRUE);
    CloseFile();
    m_index.RemoveAll();
    std::fill(m_header.begin(), m_header.end(), 0);
    if (m_strPath.IsEmpty())
        return -1;

    // Stays null when the file cannot be opened at all, so a missing file is replaced without a
    // log line; a reason is set once an existing file turns out unusable.
    const char* pszWhy = nullptr;
    if (m_file.Open(m_strPath, CFile::modeReadWrite | CFile::shareExclusive))
    {
        m_bOpen = TRUE;
        try
        {
            m_nLength = m_file.GetLength();
            if (m_nLength >= kHeaderSize &&
                m_file.Read(m_header.data(), kHeaderSize) == kHeaderSize)
            {
                if (Validate(m_nLength, pszWhy))
                    return 0;
            }
            else
                pszWhy = "shorter than its header";
        }
        catch (CException* e)
        {
            e->Delete();
            pszWhy = "cannot be read";
        }
        CloseFile();
    }
    if (pszWhy)
        Log(m_strPath, pszWhy);
    // Missing, short or damaged: an empty file takes its place.
    if (!CreateFile())
    {
        Log(m_strPath, "cannot be created");
        return -1;
    }
    return 0;
}

// Checks the header against itself and the file length, and builds the goods index.
BOOL CDataFileBase::Validate(ULONGLONG nLength, const char*& pszWhy)
{
    // Needs the header already read into m_header. Each refusal sets the reason and returns FALSE
    // through the comma operator; the index may be half filled by then, and CreateFile empties it
    // when Open goes on to it.
    m_index.RemoveAll();
    if (std::memcmp(m_header.data(), kMagic, sizeof kMagic) != 0)
        return pszWhy = "not a data file", FALSE;
    if (GetU32(&m_header[kVersionOffset]) != kVersion)
        return pszWhy = "unknown version", FALSE;
    const State s = GetState();
    // The file may be longer than its room says, because Allocate lengthens it before the header
    // records the new room. A shorter file would have counted blocks that do not exist.
    if (s.dwInUse < kHeaderBlocks || s.dwRoom < s.dwInUse ||
        static_cast<ULONGLONG>(s.dwRoom) * kBlockSize > nLength)
        return pszWhy = "block counts do not fit the file", FALSE;
    // 256 bytes plus 21840 entries of 48 bytes fill the 1048576 header bytes exactly, so a higher
    // count would make EntryAt read past the buffer. The limit also keeps entry numbers within the
    // index's WORD.
    if (s.dwEntries > kMaxEntries)
        return pszWhy = "too many goods entries", FALSE;

    std::vector<DWORD> firsts;
    firsts.reserve(s.dwEntries);
    for (DWORD i = 0; i < s.dwEntries; ++i)
    {
        const DataFileEntry e = EntryAt(i);
        if (e.dwFirst == 0)
        {
            if (e.dwCount != 0 || e.dwLast != 0 || e.dwLastRecord != 0)
                return pszWhy = "goods entry without blocks", FALSE;
        }
        else
        {
            // Blocks of a chain are handed out in rising order, so a chain runs from its first
            // to its last block and holds at most that many blocks.
            if (e.dwFirst < kHeaderBlocks || e.dwLast < e.dwFirst || e.dwLast >= s.dwInUse)
                return pszWhy = "goods entry names blocks outside the file", FALSE;
            if (e.dwLastRecord != 0 && (e.dwLastRecord < e.dwFirst || e.dwLastRecord > e.dwLast))
                return pszWhy = "goods entry names blocks outside its chain", FALSE;
            // With 81 records per block, a chain from block 128 to 130 can hold at most 3 * 81 =
            // 243 records. This bounds the buffer that DoRead allocates from the count.
            const ULONGLONG nCapacity =
                static_cast<ULONGLONG>(e.dwLast - e.dwFirst + 1) * static_cast<DWORD>(m_nPerBlock);
            if (e.dwCount > nCapacity)
                return pszWhy = "goods entry holds more records than its chain", FALSE;
            firsts.push_back(e.dwFirst);
        }
        CGoodsIndex gi;
        gi.m_dwGoodsID = e.dwGoodsID;
        gi.m_wEntry = static_cast<WORD>(i);
        if (m_index.Add(gi) < 0)
            return pszWhy = "goods entered twice", FALSE;
    }
    // Sorting brings equal first blocks next to each other. Two goods starting at the same block
    // would overwrite each other's records.
    std::sort(firsts.begin(), firsts.end());
    if (std::adjacent_find(firsts.begin(), firsts.end()) != firsts.end())
        return pszWhy = "two goods share a chain", FALSE;
    return TRUE;
}

// When the file is closed, Open is tried first. The header and index in memory are emptied even if
// that fails, so lookups find no goods from then on.
void CDataFileBase::Reset()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bOpen)
        Open();
    m_index.RemoveAll();
    InitHeader();
    if (!m_bOpen)
        return;
    try
    {
        // m_nLength follows each step, since the later bounds checks compare block numbers with it
        // and not with the file itself.
        m_file.SetLength(0);
        m_nLength = 0;
        m_file.SeekToBegin();
        m_file.Write(m_header.data(), kHeaderSize);
        m_nLength = kHeaderSize;
    }
    catch (CException* e)
    {
        e->Delete();
        // A short file is made anew by the next open.
        Log(m_strPath, "cannot be emptied");
        CloseFile();
    }
}

// Returns nothing: callers that go on afterwards look at m_bOpen to learn whether there is a file.
// All goods in the file are lost, not just the one with the broken chain.
void CDataFileBase::Recreate(const char* pszWhy)
{
    Log(m_strPath, pszWhy);
    if (!CreateFile())
        Log(m_strPath, "cannot be created");
}

// The caller keeps nEntry below kMaxEntries, as there is no check here. Of the 48 bytes of an
// entry the first 24 are used.
DataFileEntry CDataFileBase::EntryAt(DWORD nEntry) const
{
    const BYTE* p = &m_header[kEntryOffset + nEntry * kEntrySize];
    DataFileEntry e;
    e.dwGoodsID = GetU32(p);
    e.dwCount = GetU32(p + 4);
    e.dwFirst = GetU32(p + 8);
    e.dwLastRecord = GetU32(p + 12);
    e.dwLast = GetU32(p + 16);
    e.dwStart = GetU32(p + 20);
    return e;
}

// Changes the header in memory only; DoWrite puts the entry into the file. The unused 24 bytes are
// cleared.
void CDataFileBase::PutEntry(DWORD nEntry, const DataFileEntry& e)
{
    BYTE* p = &m_header[kEntryOffset + nEntry * kEntrySize];
    std::memset(p, 0, kEntrySize);
    PutU32(p, e.dwGoodsID);
    PutU32(p + 4, e.dwCount);
    PutU32(p + 8, e.dwFirst);
    PutU32(p + 12, e.dwLastRecord);
    PutU32(p + 16, e.dwLast);
    PutU32(p + 20, e.dwStart);
}

CDataFileBase::State CDataFileBase::GetState() const
{
    return {GetU32(&m_header[kRoomOffset]), GetU32(&m_header[kInUseOffset]),
            GetU32(&m_header[kEntriesOffset])};
}

void CDataFileBase::PutState(const State& s)
{
    PutU32(&m_header[kRoomOffset], s.dwRoom);
    PutU32(&m_header[kInUseOffset], s.dwInUse);
    PutU32(&m_header[kEntriesOffset], s.dwEntries);
}

DWORD CDataFileBase::GetRoom() const
{
    CSingleLock lock(&m_lock, TRUE);
    return GetState().dwRoom;
}

DWORD CDataFileBase::GetBlocksInUse() const
{
    CSingleLock lock(&m_lock, TRUE);
    return GetState().dwInUse;
}

DWORD CDataFileBase::GetEntryCount() const
{
    CSingleLock lock(&m_lock, TRUE);
    return GetState().dwEntries;
}

BOOL CDataFileBase::GetEntry(DWORD dwGoodsID, DataFileEntry& entry) const
{
    CSingleLock lock(&m_lock, TRUE);
    // Find gives a position in the index, which is not the entry's number in the header; that is
    // m_wEntry.
    const int i = m_index.Find(dwGoodsID);
    if (i < 0)
        return FALSE;
    entry = EntryAt(m_index[i].m_wEntry);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Reading

int CDataFileBase::ReadRecords(DWORD dwGoodsID, std::vector<BYTE>& data, int& nCount,
                               DWORD& dwStart)
{
    CSingleLock lock(&m_lock, TRUE);
    data.clear();
    nCount = 0;
    dwStart = 0;
    if (!m_bOpen && Open() != 0)
        return -1;
    const int i = m_index.Find(dwGoodsID);
    if (i < 0)
        return -1;
    const DataFileEntry entry = EntryAt(m_index[i].m_wEntry);
    try
    {
        if (DoRead(entry, data) != 0)
        {
            data.clear();
            return -1;
        }
    }
    catch (Damaged&)
    {
        // DoRead may have filled part of the buffer before it threw, so it is emptied on each
        // failure. A broken chain costs the whole file, while an I/O error below leaves the file
        // alone, as its content may be sound.
        data.clear();
        Recreate("broken chain: the file is made anew");
        return -1;
    }
    catch (CException* e)
    {
        e->Delete();
        data.clear();
        return -1;
    }
    nCount = static_cast<int>(entry.dwCount);
    dwStart = entry.dwStart;
    return 0;
}

// The next-block number of a block before the chain's last one; it must lie further on in the
// same chain.
DWORD CDataFileBase::ReadNext(DWORD dwBlock, const DataFileEntry& entry)
{
    // Because each link must point to a higher block, a walk along the chain cannot loop and has
    // to end at dwLast or before.
    BYTE b[4];
    m_file.Seek(static_cast<LONGLONG>(dwBlock) * kBlockSize, CFile::begin);
    if (m_file.Read(b, 4) != 4)
        throw Damaged{};
    const DWORD dwNext = GetU32(b);
    if (dwNext <= dwBlock || dwNext > entry.dwLast)
        throw Damaged{};
    return dwNext;
}

int CDataFileBase::DoRead(const DataFileEntry& entry, std::vector<BYTE>& data)
{
    // The count was checked against the chain's length when the header was read.
    data.resize(static_cast<size_t>(entry.dwCount) * m_nRecordSize);
    std::vector<BYTE> block(kBlockSize);
    DWORD dwRemaining = entry.dwCount;
    size_t nAt = 0;
    DWORD c = entry.dwFirst;
    while (dwRemaining > 0)
    {
        // Checked before the seek, so that a file shorter than the chain is reported as damage.
        // The sum is widened before multiplying, as block numbers times 8192 can exceed 32 bits.
        if (c == 0 || static_cast<ULONGLONG>(c + 1) * kBlockSize > m_nLength)
            throw Damaged{};
        // Reads only the bytes in use: 100 records of 100 bytes take 4 + 8100 bytes from the first
        // block and 4 + 1900 from the second.
        const DWORD k = std::min(dwRemaining, static_cast<DWORD>(m_nPerBlock));
        const UINT nBytes = 4 + k * static_cast<UINT>(m_nRecordSize);
        m_file.Seek(static_cast<LONGLONG>(c) * kBlockSize, CFile::begin);
        if (m_file.Read(block.data(), nBytes) != nBytes)
            throw Damaged{};
        std::memcpy(data.data() + nAt, block.data() + 4, nBytes - 4);
        nAt += nBytes - 4;
        dwRemaining -= k;
        if (dwRemaining == 0)
            break;
        // The last block's own link is never followed: it may point at nothing yet.
        if (c >= entry.dwLast)
            throw Damaged{};
        const DWORD dwNext = GetU32(block.data());
        if (dwNext <= c || dwNext > entry.dwLast)
            throw Damaged{};
        c = dwNext;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

DWORD CDataFileBase::Allocate(State& s)
{
    // Works on the caller's copy of the counts, so a block is really taken only when the caller
    // stores that copy. In a new file room and use are both 128: the file grows to 192 blocks
    // (1572864 bytes) and block 128 is returned.
    if (s.dwInUse >= s.dwRoom)
    {
        const ULONGLONG nNew = static_cast<ULONGLONG>(s.dwRoom + kGrowBlocks) * kBlockSize;
        // An earlier write may have lengthened the file and failed before its counts were stored;
        // that space is then used as it is.
        if (m_nLength < nNew)
        {
            m_file.SetLength(nNew);
            m_nLength = nNew;
        }
        s.dwRoom += kGrowBlocks;
    }
    return s.dwInUse++;
}

int CDataFileBase::WriteRecords(DWORD dwGoodsID, const BYTE* pData, int nCount, DWORD dwStart)
{
    CSingleLock lock(&m_lock, TRUE);
    // A count of 0 is valid, even with a null pointer, and leaves the goods with an empty list.
    if (nCount < 0 || (nCount > 0 && !pData))
        return -1;
    if (!m_bOpen && Open() != 0)
        return -1;
    // A broken chain met on the way empties the file, and the second round then writes these
    // records as a new goods. Other failures are not repeated.
    for (int nTry = 0; nTry < 2; ++nTry)
    {
        try
        {
            return DoWrite(dwGoodsID, pData, nCount, dwStart);
        }
        catch (Damaged&)
        {
            Recreate("broken chain: the file is made anew");
            if (!m_bOpen)
                return -1;
        }
        catch (CException* e)
        {
            e->Delete();
            Log(m_strPath, "write failed");
            return -1;
        }
    }
    return -1;
}

// The header in memory changes only once the records are out, so a write that fails half-way
// gives its new blocks back.
int CDataFileBase::DoWrite(DWORD dwGoodsID, const BYTE* pData, int nCount, DWORD dwStart)
{
    // Both s and e are local copies; returning or throwing before they are stored leaves the
    // header in memory unchanged.
    State s = GetState();
    const int nIndex = m_index.Find(dwGoodsID);
    const BOOL bNew = nIndex < 0;
    DWORD nEntry;
    DataFileEntry e;
    if (bNew)
    {
        if (s.dwEntries >= kMaxEntries)
            return -1;
        // The slot just behind the counted entries. If the write fails, the count stays and the
        // next new goods uses the same slot.
        nEntry = s.dwEntries;
        e.dwGoodsID = dwGoodsID;
    }
    else
    {
        nEntry = m_index[nIndex].m_wEntry;
        e = EntryAt(nEntry);
    }

    // A rewrite that changes records already stored goes to a new chain: the entry names it
    // only once it is whole, so a crash on the way leaves the old records as they were. A write
    // that keeps the stored records and only adds or drops some at the end goes in place.
    const BOOL bCopy = !bNew && e.dwFirst != 0 && !KeepsStoredRecords(e, pData, nCount);
    // Clearing the chain in the local copy makes the code below allocate a fresh first block; the
    // old blocks remain in the file, named by the stored entry until the new one replaces it.
    if (bCopy)
        e.dwFirst = e.dwLastRecord = e.dwLast = 0;

    BOOL bHeaderChanged = FALSE;
    // In the loop c is the block being filled and dwNext its successor, with 0 meaning that none
    // exists yet.
    DWORD c = e.dwFirst;
    DWORD dwNext = 0;
    if (c == 0)
    {
        c = Allocate(s);
        e.dwFirst = e.dwLast = c;
        bHeaderChanged = TRUE;
    }
    else if (c < e.dwLast)
        dwNext = ReadNext(c, e);

    std::vector<BYTE> block(kBlockSize);
    DWORD dwRemaining = static_cast<DWORD>(nCount);
    const BYTE* p = pData;
    // Writing 100 records at 81 per block into a new file: block 128 takes 81 and links to 129,
    // block 129 takes 19 and links to 130, which stays empty. The entry then has first 128, last
    // record 129 and last 130, and 131 blocks are in use.
    while (dwRemaining > 0)
    {
        if (static_cast<ULONGLONG>(c + 1) * kBlockSize > m_nLength)
            return -1; // a file cut short under us: nothing committed
        BOOL bAllocated = FALSE;
        if (dwNext == 0)
        {
            // Every block that takes records gets its successor ahead of time.
            dwNext = Allocate(s);
            e.dwLast = dwNext;
            bHeaderChanged = TRUE;
            bAllocated = TRUE;
        }
        e.dwLastRecord = c;
        const DWORD k = std::min(dwRemaining, static_cast<DWORD>(m_nPerBlock));
        const UINT nBytes = k * static_cast<UINT>(m_nRecordSize);
        // Only the link and the records are written, not the rest of the block. When an in-place
        // write drops records, the dropped bytes stay behind, so the old entry still reads
        // correctly until the new one is stored.
        PutU32(block.data(), dwNext);
        std::memcpy(block.data() + 4, p, nBytes);
        m_file.Seek(static_cast<LONGLONG>(c) * kBlockSize, CFile::begin);
        m_file.Write(block.data(), 4 + nBytes);
        p += nBytes;
        dwRemaining -= k;
        // A block filled to the end moves this on to the empty successor: 81 records in block 128
        // give 129, the block where the next record would go.
        if (dwRemaining == 0 && k == static_cast<DWORD>(m_nPerBlock))
            e.dwLastRecord = dwNext;
        c = dwNext;
        // A block allocated just now has no link written yet, so its first bytes must not be read;
        // 0 makes the next round allocate its successor.
        dwNext = (bAllocated || c >= e.dwLast) ? 0 : ReadNext(c, e);
    }

    e.dwCount = static_cast<DWORD>(nCount);
    e.dwStart = dwStart;
    if (bNew)
    {
        // The entry is out of sight until the header counts it.
        ++s.dwEntries;
        // The 256 bytes written afterwards end where the entries begin, so the entry needs this
        // write of its own, and it comes first.
        PutEntry(nEntry, e);
        m_file.Seek(kEntryOffset + nEntry * kEntrySize, CFile::begin);
        m_file.Write(&m_header[kEntryOffset + nEntry * kEntrySize], kEntrySize);
        const State old = GetState();
        PutState(s);
        try
        {
            m_file.SeekToBegin();
            m_file.Write(m_header.data(), kHeadPart);
        }
        catch (...)
        {
            // Memory goes back to the old counts so that it does not show a goods whose header
            // write failed. The index is extended only after this point for the same reason.
            PutState(old);
            throw;
        }
        CGoodsIndex gi;
        gi.m_dwGoodsID = dwGoodsID;
        gi.m_wEntry = static_cast<WORD>(nEntry);
        m_index.Add(gi);
        return 0;
    }
    // The header's block count covers the new blocks before the entry names them.
    if (bHeaderChanged)
    {
        // If the program stops after this write but before the entry's, the new blocks count as
        // used although no entry names them; the old chain is still the valid one.
        const State old = GetState();
        PutState(s);
        try
        {
            m_file.SeekToBegin();
            m_file.Write(m_header.data(), kHeadPart);
        }
        catch (...)
        {
            PutState(old);
            throw;
        }
    }
    // Kept so that a failed write leaves the goods with its old chain in memory. The block counts
    // are not taken back here, since they have already been written.
    const DataFileEntry old = EntryAt(nEntry);
    PutEntry(nEntry, e);
    try
    {
        m_file.Seek(kEntryOffset + nEntry * kEntrySize, CFile::begin);
        m_file.Write(&m_header[kEntryOffset + nEntry * kEntrySize], kEntrySize);
    }
    catch (...)
    {
        PutEntry(nEntry, old);
        throw;
    }
    // Only a move to a new chain abandons blocks, so only then is the check worth its pass over
    // all entries. The records are already stored, and the result is 0 whether or not compacting
    // succeeds.
    if (bCopy && HasMuchGarbage())
        Compact();
    return 0;
}

BOOL CDataFileBase::KeepsStoredRecords(const DataFileEntry& entry, const BYTE* pData, int nCount)
{
    // With 100 records stored and 120 given, the first 100 are compared; with 60 given, the first
    // 60. An empty list on either side has nothing to lose and counts as kept.
    const DWORD n = std::min(entry.dwCount, static_cast<DWORD>(nCount));
    if (n == 0)
        return TRUE;
    DataFileEntry head = entry;
    head.dwCount = n;
    std::vector<BYTE> stored;
    DoRead(head, stored);
    return std::memcmp(stored.data(), pData, stored.size()) == 0;
}

BOOL CDataFileBase::HasMuchGarbage() const
{
    const State s = GetState();
    ULONGLONG nLive = 0;
    // Estimates the blocks each goods needs from its count: 100 records at 81 per block give 1 + 2
    // = 3, two with records and the one ahead. Spare blocks in a chain that has shrunk therefore
    // count as garbage.
    for (DWORD n = 0; n < s.dwEntries; ++n)
    {
        const DataFileEntry e = EntryAt(n);
        if (e.dwFirst != 0)
            nLive += e.dwCount / static_cast<DWORD>(m_nPerBlock) + 2;
    }
    const ULONGLONG nUsed = s.dwInUse - kHeaderBlocks;
    // The estimate is one block too high for counts that fill their blocks exactly, so it can
    // exceed the blocks used; without the test the unsigned difference would wrap to a huge
    // number.
    const ULONGLONG nGarbage = nUsed > nLive ? nUsed - nLive : 0;
    // With 300 live blocks more than 1024 must be garbage, with 2000 more than 2000, so small
    // files are not copied again and again.
    return nGarbage > std::max<ULONGLONG>(nLive, kCompactBlocks);
}

// Copies every goods' records, in entry order, into a new file beside this one that then takes
// its place: the blocks left behind by rewrites go. A crash on the way leaves this file whole.
void CDataFileBase::Compact()
{
    const CString strTemp = m_strPath + ".compact";
    BOOL bDone = FALSE;
    {
        // The block around this object ends before the move below, so the destructor has closed
        // the temporary file by then.
        CDataFileBase copy(m_nRecordSize);
        copy.SetPath(strTemp);
        // A temporary file left by an interrupted run may open as valid with goods in it; emptying
        // it keeps those out of the result.
        copy.Reset();
        bDone = copy.IsOpen();
        const State s = GetState();
        std::vector<BYTE> data;
        try
        {
            for (DWORD n = 0; n < s.dwEntries && bDone; ++n)
            {
                const DataFileEntry e = EntryAt(n);
                DoRead(e, data);
                // Each goods id occurs once, so every write here adds a new goods, which never
                // reaches the compaction step in the copy.
                bDone = copy.WriteRecords(e.dwGoodsID, data.data(), static_cast<int>(e.dwCount),
                                          e.dwStart) == 0;
            }
        }
        catch (Damaged&)
        {
            bDone = FALSE; // the next read or write of that goods makes the file anew
        }
        catch (CException* e)
        {
            e->Delete();
            bDone = FALSE;
        }
        bDone = bDone && copy.IsOpen();
    }
    if (!bDone || !::MoveFileEx(strTemp, m_strPath, MOVEFILE_REPLACE_EXISTING))
    {
        ::DeleteFile(strTemp);
        Log(m_strPath, "cannot be compacted");
        return;
    }
    // Header, index and length in memory still describe the old block numbers; they have to be
    // loaded from the new file before the next read or write.
    Open();
}
