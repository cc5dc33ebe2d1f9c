#pragma once
// Shared pieces of the fuzz targets: a reader over the input that hands out the selector
// bytes and the rest, the goods records the decoders are run against, and a program folder
// of their own (made once per process) for the targets that touch files.
#include "platform/wqc/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CGoods;

namespace fuzz
{

// The input: selector bytes taken from the front (0 once it ran out), then the rest.
class Input
{
public:
    Input(const uint8_t* pData, size_t nSize) : m_p(pData), m_n(nSize) {}
    uint8_t Byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    const uint8_t* Rest() const { return m_p; }
    size_t RestSize() const { return m_n; }
    std::string RestString() const { return std::string(reinterpret_cast<const char*>(m_p), m_n); }
    // The rest as the unread bytes of a reply buffer.
    void FillBuffer(CBuffer& buffer) const
    {
        if (m_n > 0)
            buffer.Write(m_p, static_cast<UINT>(m_n));
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// The goods the decoders see, chosen by a selector: a Shanghai share, a Shenzhen fund, an
// index, a Hong Kong share, an index future (prices in tenths) and a block.
constexpr int kGoodsKinds = 6;
void MakeGoods(int nKind, CGoods& goods);
DWORD GoodsId(int nKind);

// A program folder and a user configuration folder under /tmp made once for the process, a
// standing clock, and the event loop the request classes post to.
void EnsureProgramFolder();
// The program folder, with its trailing separator.
const std::string& ProgramFolder();
// Writes bytes to a file below the program folder (folders made); its full path.
std::string WriteProgramFile(const std::string& name, const uint8_t* pData, size_t nSize);
// Writes bytes to the file a program path names (backslashes and GBK as the program gives
// them, turned into the file system's path; folders made); the file system's path.
std::string WriteFileAtProgramPath(const char* pszProgramPath, const uint8_t* pData, size_t nSize);

} // namespace fuzz
