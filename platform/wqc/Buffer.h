#pragma once
// CBuffer: a growing byte queue for packets and binary files. Writes append at the end, reads
// take from the front; GetBuffer/GetBufferLen show the unread bytes. Numbers are little-endian
// and written field by field. Encodings of strings and XInt32 are in docs/protocol.md.
//
// A read that cannot be satisfied throws an int and leaves the read position where it was:
//   CBuffer::ErrPastEnd   (-1)  fewer unread bytes than a fixed-width field or raw block needs,
//                               or a write that a buffer without growth cannot take;
//   CBuffer::ErrBadLength (-2)  the data's own length field (a string) claims more bytes than
//                               remain: the data is damaged or cut short.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

#include <vector>

class CBuffer
{
public:
    static constexpr int ErrPastEnd = -1;
    static constexpr int ErrBadLength = -2;

    CBuffer() = default;
    CBuffer(UINT nSize, BOOL bGrow) { Initialize(nSize, bGrow); }

    // Empties the buffer and reserves nSize bytes. Without growth, the buffer never holds more
    // than nSize bytes and a write beyond throws ErrPastEnd.
    BOOL Initialize(UINT nSize, BOOL bGrow);
    // Drops all content (read and unread).
    void ClearBuffer();

    // Writes (append at the end).
    void Write(const void* pData, UINT nCount);
    void WriteChar(int value);  // low 8 bits
    void WriteShort(int value); // low 16 bits
    void WriteInt(INT32 value);
    void WriteInt64(INT64 value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteXInt(XInt32 value); // the raw 32-bit word
    // A text as its GBK bytes: u16 count (0xFFFF escapes to a u32 count) then the bytes.
    void WriteString(const CString& str);
    // A text as its GBK bytes after a u32 count.
    void WriteStringLong(const CString& str);

    // Reads (take from the front). Signed forms; ReadByte/ReadWord/ReadDWord are the unsigned
    // ones (u8 counts and flags must not be read through the signed ReadChar).
    void Read(void* pData, UINT nCount);
    char ReadChar();
    BYTE ReadByte();
    short ReadShort();
    WORD ReadWord();
    INT32 ReadInt();
    DWORD ReadDWord();
    INT64 ReadInt64();
    float ReadFloat();
    double ReadDouble();
    XInt32 ReadXInt();
    CString ReadString();
    CString ReadStringLong();

    // Moves the read position forward by nCount bytes; throws ErrPastEnd when fewer remain.
    void SkipData(UINT nCount)
    {
        if (nCount > GetBufferLen())
            throw ErrPastEnd;
        m_read += nCount;
    }
    // Makes room for nCount more unread bytes at once (dropping the read ones), so that a
    // large block arriving in pieces is stored in one allocation of its final size.
    void ReserveUnread(UINT nCount);
    // Appends nCount zero bytes and returns where they start, for a reader to fill in place
    // (valid until the next write, Delete or Initialize). Throws ErrPastEnd as Write does.
    BYTE* Extend(UINT nCount);
    // Keeps the first nCount unread bytes and drops the rest (after an Extend not filled).
    void Truncate(UINT nCount);
    // Drops up to nCount unread bytes from the front and gives their storage back; returns how
    // many were dropped. Never throws.
    UINT Delete(UINT nCount);

    // The unread bytes (valid until the next write, Delete or Initialize) and their count.
    BYTE* GetBuffer() { return m_data.data() + m_read; }
    const BYTE* GetBuffer() const { return m_data.data() + m_read; }
    UINT GetBufferLen() const { return static_cast<UINT>(m_data.size() - m_read); }

    // The whole file as the buffer's content (replacing it). FALSE when the file cannot be
    // read; the buffer is then empty. The path is a program path (GBK, backslashes), resolved by
    // pelvar::NativePath.
    BOOL FileRead(LPCSTR lpszPath);
    // Stores the unread bytes as the whole file, replacing it atomically through a temporary
    // of a unique name (a failed write leaves the old file). bDurable (user data) also forces
    // the file and its folder to the disk around the rename, so that it survives a power loss
    // (pelvar::ReplaceFileContents). FALSE when the file cannot be written.
    BOOL FileWrite(LPCSTR lpszPath, BOOL bDurable = FALSE) const;

private:
    void Reserve(size_t extra);
    const BYTE* Take(UINT nCount);
    template <typename T> void WriteLE(T value);
    template <typename T> T ReadLE();
    CString TakeText(size_t nCount, size_t nRewind);

    std::vector<BYTE> m_data;
    size_t m_read = 0;
    size_t m_limit = 0; // 0: grows without limit
};
