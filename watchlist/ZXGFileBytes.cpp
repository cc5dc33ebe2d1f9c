/*
 * Loads and saves whole files as strings, and packs integers and floats into such strings low byte
 * first, whatever the machine's own byte order. The Put functions append; CByteReader takes the
 * values back and must be called in the same order and with the same widths.
 */
#include "watchlist/ZXGFileBytes.h"

#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zxgbytes
{

// Use the bytes only after true: a read that throws can leave them resized but not filled.
bool ReadFileBytes(const CString& strPath, std::string& bytes)
{
    bytes.clear();
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try
    {
        // Tested before the resize, so an oversized file costs no memory, and the cast to UINT
        // below cannot lose bits.
        const ULONGLONG nLength = file.GetLength();
        if (nLength > kMaxFileSize)
            return false;
        bytes.resize(static_cast<size_t>(nLength));
        // An empty file is a success with an empty string.
        const UINT nRead = nLength ? file.Read(bytes.data(), static_cast<UINT>(nLength)) : 0;
        // Cut to what really arrived, in case the file shrank after its length was taken.
        bytes.resize(nRead);
        file.Close();
        return true;
    }
    catch (CException* e)
    {
        // Framework exceptions are caught by pointer and have to be deleted by the catcher.
        e->Delete();
        return false;
    }
}

bool WriteFileBytes(const CString& strPath, const std::string& bytes)
{
    // Through the one durable writer: a kill during the save leaves the old file whole.
    const std::string native = pelvar::NativePath(strPath);
    if (pelvar::ReplaceFileContents(native, bytes.data(), bytes.size(), pelvar::WriteMode::Durable))
        return true;
    // The later of the two separators ends the folder. It is kept in the path, because
    // MakeSureDirectoryPathExists takes a last part without one for a file name: "data\zxg\a.dat"
    // gives "data\zxg\".
    const int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    return nSlash > 0 && ::MakeSureDirectoryPathExists(strPath.Left(nSlash + 1)) &&
           pelvar::ReplaceFileContents(native, bytes.data(), bytes.size(),
                                       pelvar::WriteMode::Durable);
}

void PutU32(std::string& out, uint32_t v)
{
    // 0x12345678 is appended as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU8(std::string& out, uint8_t v)
{
    out += static_cast<char>(v);
}

void PutF32(std::string& out, float v)
{
    // Copies the bit pattern, not the value: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    PutU32(out, bits);
}

bool CByteReader::U32(uint32_t& v)
{
    if (Left() < 4)
    {
        // Moved to the end, so that a later smaller read cannot succeed on the leftover bytes.
        m_pos = m_bytes.size();
        return false;
    }
    // Unsigned, or bytes from 0x80 up would be sign-extended and spoil the higher bits.
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_pos);
    v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    m_pos += 4;
    return true;
}

bool CByteReader::U8(uint8_t& v)
{
    if (Left() < 1)
        return false;
    v = static_cast<uint8_t>(m_bytes[m_pos++]);
    return true;
}

bool CByteReader::F32(float& v)
{
    uint32_t bits = 0;
    if (!U32(bits))
        return false;
    std::memcpy(&v, &bits, sizeof(v));
    return true;
}

bool CByteReader::Bytes(size_t n, std::string& out)
{
    if (Left() < n)
    {
        m_pos = m_bytes.size();
        return false;
    }
    out.assign(m_bytes, m_pos, n);
    m_pos += n;
    return true;
}

} // namespace zxgbytes
