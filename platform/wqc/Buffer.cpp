/*
 * Keeps a queue in one vector, where m_read splits bytes already read from those still unread.
 * Writes pass the size limit in Reserve and are then appended; reads check the unread count before
 * moving m_read. Read bytes stay in place until a later call needs the room or drops them, which
 * moves the data and ends earlier pointers into it. No types are stored, so a reader must ask for
 * fields in the order and width they were written.
 */
#include "platform/wqc/Buffer.h"

#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <functional>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace
{

std::filesystem::path NativePath(LPCSTR lpszPath)
{
    return std::filesystem::path(pelvar::NativePath(lpszPath ? lpszPath : ""));
}

} // namespace

BOOL CBuffer::Initialize(UINT nSize, BOOL bGrow)
{
    m_data.clear();
    // Asks for the old block to be released first, so that a large earlier buffer need not outlive
    // its use.
    m_data.shrink_to_fit();
    m_data.reserve(nSize);
    m_read = 0;
    m_limit = bGrow ? 0 : nSize;
    return TRUE;
}

void CBuffer::ClearBuffer()
{
    // Capacity and limit are kept, so the buffer can be filled again under the same rules.
    m_data.clear();
    m_read = 0;
}

// Checks the limit only and allocates nothing. With limit 100, 90 bytes stored and 40 of them
// read, a write of 20 drops the 40 and fits at 70.
void CBuffer::Reserve(size_t extra)
{
    if (m_limit == 0)
        return;
    if (m_data.size() + extra > m_limit && m_read > 0)
    {
        // Read bytes are dead: make room by dropping them before refusing the write.
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    // Tested again after the drop; a throw here leaves the unread bytes as they were.
    if (m_data.size() + extra > m_limit)
        throw ErrPastEnd;
}

void CBuffer::ReserveUnread(UINT nCount)
{
    if (m_read > 0)
    {
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    // nCount is the total to hold, present bytes included. A count above the limit is passed over
    // without error, and the write itself will throw.
    if (m_limit == 0 || nCount <= m_limit)
        m_data.reserve(std::max<size_t>(m_data.size(), nCount));
}

BYTE* CBuffer::Extend(UINT nCount)
{
    Reserve(nCount);
    // Measured after Reserve, which may have shortened the data, and kept as an offset because
    // resize can move the storage.
    const size_t at = m_data.size();
    m_data.resize(at + nCount);
    return m_data.data() + at;
}

void CBuffer::Truncate(UINT nCount)
{
    // The read bytes count towards the vector's size: with 10 read and 50 unread, keeping 20
    // resizes to 30.
    if (nCount < GetBufferLen())
        m_data.resize(m_read + nCount);
}

void CBuffer::Write(const void* pData, UINT nCount)
{
    // Returns before pData is looked at, so it may be null for an empty write.
    if (nCount == 0)
        return;
    const BYTE* p = static_cast<const BYTE*>(pData);
    // std::less orders pointers into unrelated blocks, for which the plain operator gives no
    // dependable answer.
    const std::less<const BYTE*> before;
    if (!m_data.empty() && !before(p, m_data.data()) && before(p, m_data.data() + m_data.size()))
    {
        // Bytes of this buffer: making room or growing would move them under our feet.
        const std::vector<BYTE> copy(p, p + nCount);
        Reserve(nCount);
        m_data.insert(m_data.end(), copy.begin(), copy.end());
        return;
    }
    // Grown and copied in one piece: the records of a download are written a field at a time,
    // and an element-wise insert costs most of the work where the library is not inlined.
    Reserve(nCount);
    const size_t at = m_data.size();
    m_data.resize(at + nCount);
    std::memcpy(m_data.data() + at, p, nCount);
}

template <typename T> void CBuffer::WriteLE(T value)
{
    BYTE bytes[sizeof(T)];
    // Copies the host's bytes as they lie, so the WORD 0x1234 is stored as 34 12.
    std::memcpy(bytes, &value, sizeof(T));
    static_assert(std::endian::native == std::endian::little || sizeof(T) == 1,
                  "the byte order below assumes a little-endian host");
    Write(bytes, sizeof(T));
}

void CBuffer::WriteChar(int value)
{
    WriteLE(static_cast<BYTE>(value));
}

void CBuffer::WriteShort(int value)
{
    WriteLE(static_cast<WORD>(value));
}

void CBuffer::WriteInt(INT32 value)
{
    WriteLE(value);
}

void CBuffer::WriteInt64(INT64 value)
{
    WriteLE(value);
}

void CBuffer::WriteFloat(float value)
{
    WriteLE(value);
}

void CBuffer::WriteDouble(double value)
{
    WriteLE(value);
}

void CBuffer::WriteXInt(XInt32 value)
{
    WriteLE(value.GetRawData());
}

void CBuffer::WriteString(const CString& str)
{
    const size_t n = static_cast<size_t>(str.GetLength());
    // 0xFFFF marks the long form, so 65534 bytes is the longest text with a short count.
    if (n < 0xFFFF)
    {
        // Room for count and text is checked together; otherwise a full buffer could take the
        // count and then refuse the text.
        Reserve(2 + n);
        WriteShort(static_cast<int>(n));
    }
    else
    {
        Reserve(6 + n);
        WriteShort(0xFFFF);
        WriteLE(static_cast<DWORD>(n));
    }
    Write(str.GetString(), static_cast<UINT>(n));
}

void CBuffer::WriteStringLong(const CString& str)
{
    const size_t n = static_cast<size_t>(str.GetLength());
    Reserve(4 + n);
    WriteLE(static_cast<DWORD>(n));
    Write(str.GetString(), static_cast<UINT>(n));
}

const BYTE* CBuffer::Take(UINT nCount)
{
    // Checked before m_read moves, so a failed read can be tried again once more data has arrived.
    if (nCount > GetBufferLen())
        throw ErrPastEnd;
    const BYTE* p = m_data.data() + m_read;
    m_read += nCount;
    return p;
}

template <typename T> T CBuffer::ReadLE()
{
    T value;
    // Copied out because a field can start at any offset, aligned or not.
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return value;
}

void CBuffer::Read(void* pData, UINT nCount)
{
    if (nCount == 0)
        return;
    std::memcpy(pData, Take(nCount), nCount);
}

char CBuffer::ReadChar()
{
    return static_cast<char>(ReadLE<BYTE>());
}

BYTE CBuffer::ReadByte()
{
    return ReadLE<BYTE>();
}

short CBuffer::ReadShort()
{
    return ReadLE<short>();
}

WORD CBuffer::ReadWord()
{
    return ReadLE<WORD>();
}

INT32 CBuffer::ReadInt()
{
    return ReadLE<INT32>();
}

DWORD CBuffer::ReadDWord()
{
    return ReadLE<DWORD>();
}

INT64 CBuffer::ReadInt64()
{
    return ReadLE<INT64>();
}

float CBuffer::ReadFloat()
{
    return ReadLE<float>();
}

double CBuffer::ReadDouble()
{
    return ReadLE<double>();
}

XInt32 CBuffer::ReadXInt()
{
    XInt32 x;
    x.SetRawData(ReadLE<DWORD>());
    return x;
}

// Takes a text of nCount bytes that follows a length field of nRewind bytes already taken; a
// count beyond the unread data puts the length field back and throws ErrBadLength.
CString CBuffer::TakeText(size_t nCount, size_t nRewind)
{
    if (nCount > GetBufferLen())
    {
        // For bytes 05 00 41, the count 5 exceeds the 1 byte left, so m_read goes back 2 to the
        // start of the count.
        m_read -= nRewind;
        throw ErrBadLength;
    }
    const char* p = reinterpret_cast<const char*>(m_data.data() + m_read);
    m_read += nCount;
    return CString(p, static_cast<int>(nCount));
}

CString CBuffer::ReadString()
{
    const WORD n = ReadLE<WORD>();
    if (n != 0xFFFF)
        return TakeText(n, 2);
    // Checked here because ReadLE would throw with the two marker bytes already taken.
    if (GetBufferLen() < 4)
    {
        m_read -= 2;
        throw ErrPastEnd;
    }
    // Six bytes to put back: the marker and the long count.
    return TakeText(ReadLE<DWORD>(), 6);
}

CString CBuffer::ReadStringLong()
{
    return TakeText(ReadLE<DWORD>(), 4);
}

UINT CBuffer::Delete(UINT nCount)
{
    const UINT n = std::min(nCount, GetBufferLen());
    m_read += n;
    // With nothing left unread, clearing avoids moving bytes; otherwise the rest is shifted to the
    // front, along with dropping what was read earlier.
    if (m_read == m_data.size())
    {
        m_data.clear();
        m_read = 0;
    }
    else if (m_read > 0)
    {
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    return n;
}

BOOL CBuffer::FileRead(LPCSTR lpszPath)
{
    // Done first so that each failure below leaves the buffer empty.
    ClearBuffer();
    std::ifstream in(NativePath(lpszPath), std::ios::binary);
    if (!in)
        return FALSE;
    // Read aside, so a file that fails midway or exceeds the limit never reaches m_data.
    std::vector<BYTE> bytes;
    try
    {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    catch (const std::ios_base::failure&)
    {
        // The stream buffer throws on a read error (a folder opens but cannot be read).
        return FALSE;
    }
    if (in.bad())
        return FALSE;
    if (m_limit != 0 && bytes.size() > m_limit)
        return FALSE;
    m_data = std::move(bytes);
    return TRUE;
}

BOOL CBuffer::FileWrite(LPCSTR lpszPath, BOOL bDurable) const
{
    // Only unread bytes are stored, and the read position does not move, so the content can still
    // be read afterwards.
    return pelvar::ReplaceFileContents(
               pelvar::NativePath(lpszPath ? lpszPath : ""), GetBuffer(), GetBufferLen(),
               bDurable ? pelvar::WriteMode::Durable : pelvar::WriteMode::Replace)
               ? TRUE
               : FALSE;
}
