#include "watchlist/ZXGFileBytes.h"

#include "platform/win/kernel/File.h"

#include <cstring>
#include <memory>

namespace zxgbytes
{

bool ReadFileBytes(const CString& strPath, std::string& bytes)
{
    bytes.clear();
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try
    {
        const ULONGLONG nLength = file.GetLength();
        if (nLength > 64u * 1024 * 1024)
            return false;
        bytes.resize(static_cast<size_t>(nLength));
        const UINT nRead = nLength ? file.Read(bytes.data(), static_cast<UINT>(nLength)) : 0;
        bytes.resize(nRead);
        file.Close();
        return true;
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
}

bool WriteFileBytes(const CString& strPath, const std::string& bytes)
{
    CFile file;
    if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite))
        return false;
    try
    {
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return true;
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        return false;
    }
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU8(std::string& out, uint8_t v)
{
    out += static_cast<char>(v);
}

void PutF32(std::string& out, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    PutU32(out, bits);
}

bool CByteReader::U32(uint32_t& v)
{
    if (Left() < 4)
    {
        m_pos = m_bytes.size();
        return false;
    }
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
