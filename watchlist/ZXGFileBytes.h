#pragma once
// Little-endian byte reading and writing for the watchlist's record files, and whole-file
// reads and writes through the platform's file class (backslash paths).
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstdint>
#include <string>

namespace zxgbytes
{

// No record file of the watchlist comes near this: a larger one is junk, never read.
constexpr unsigned long long kMaxFileSize = 16ull * 1024 * 1024;

// The whole file; false when it cannot be opened or read or is larger than kMaxFileSize.
bool ReadFileBytes(const CString& strPath, std::string& bytes);
// Replaces the file's content whole through the durable writer (the folder made when
// missing): a kill during the write leaves the old content.
bool WriteFileBytes(const CString& strPath, const std::string& bytes);

void PutU32(std::string& out, uint32_t v);
void PutU8(std::string& out, uint8_t v);
void PutF32(std::string& out, float v);

// A reader over bytes that fails (and stays failed) on reading past the end.
class CByteReader
{
public:
    explicit CByteReader(const std::string& bytes) : m_bytes(bytes) {}
    bool U32(uint32_t& v);
    bool U8(uint8_t& v);
    bool F32(float& v);
    bool Bytes(size_t n, std::string& out);
    size_t Position() const { return m_pos; }
    void SetPosition(size_t pos) { m_pos = pos; }
    size_t Left() const { return m_bytes.size() - m_pos; }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
};

} // namespace zxgbytes
