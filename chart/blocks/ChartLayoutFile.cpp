/*
 * Converts a chart layout between a LayoutRecord and its little-endian byte form, and reads files,
 * including a separate list of indicator tabs. Parse and Serialize walk the same fields in the
 * same order, so a change to one needs the same change in the other. Parse builds a local record
 * and hands it over only when all of it was read.
 */
#include "chart/blocks/ChartLayoutFile.h"

#include "platform/win/kernel/Path.h"
#include "platform/wqc/Buffer.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace chartlayout
{

namespace
{

// Little-endian fields from the front of a byte range; any read past its end fails the reader
// for good.
class LayoutReader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    LayoutReader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}
    bool Ok() const { return m_ok; }
    bool Bytes(void* pOut, size_t n)
    {
        // m_pos never passes m_n, so the subtraction can't wrap, whereas a sum of m_pos and a huge
        // n could. After a failure the number readers return 0, which lets Parse read several
        // fields and check Ok once.
        if (!m_ok || m_n - m_pos < n)
        {
            m_ok = false;
            return false;
        }
        if (n > 0)
            std::memcpy(pOut, m_p + m_pos, n);
        m_pos += n;
        return true;
    }
    BYTE U8()
    {
        BYTE b = 0;
        Bytes(&b, 1);
        return b;
    }
    short I16()
    {
        BYTE b[2] = {};
        Bytes(b, 2);
        // Goes through uint16_t to keep the sign: bytes FE FF give 0xFFFE, which is -2.
        return static_cast<short>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    }
    int32_t I32()
    {
        BYTE b[4] = {};
        Bytes(b, 4);
        return static_cast<int32_t>(
            static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }

private:
    const BYTE* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};

void PutI16(std::string& s, int v)
{
    const auto u = static_cast<uint16_t>(v);
    s.push_back(static_cast<char>(u & 0xFF));
    s.push_back(static_cast<char>(u >> 8));
}

void PutI32(std::string& s, uint32_t u)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int k = 0; k < 4; ++k)
        s.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}

} // namespace

ParseResult Parse(const void* pData, size_t nSize, LayoutRecord& out)
{
    // Cleared first, so after OtherTag or Damaged the caller holds a default record, never a
    // partial one.
    out = LayoutRecord();
    const auto* p = static_cast<const BYTE*>(pData);
    if (p == nullptr || nSize < kTagField || std::memcmp(p, kTag, kTagLength) != 0)
        return ParseResult::OtherTag;
    LayoutReader in(p + kTagField, nSize - kTagField);
    LayoutRecord record;
    record.nScaleType = in.I16();
    record.byShowMA = in.U8();
    record.nKLineType = in.I16();
    // Type 4 is loaded as 0, so a record saved with 4 does not come back unchanged.
    if (record.nKLineType == 4)
        record.nKLineType = 0;
    record.byShowMine = in.U8();
    record.byShowMaxMin = in.U8();
    const int32_t nPanes = in.I32();
    // Checked before the loop, so a damaged count can't drive it; zero panes is valid.
    if (!in.Ok() || nPanes < 0 || nPanes > kMaxPanes)
        return ParseResult::Damaged;
    int nLinesTotal = 0;
    for (int32_t k = 0; k < nPanes; ++k)
    {
        PaneRecord pane;
        in.I16(); // version: not checked
        const int32_t nWeight = in.I32();
        // A weight out of range doesn't reject the file: 1 and 999 are kept, while 0 and 1000
        // become the default.
        pane.nWeight = nWeight < 1 || nWeight > 999 ? kDefaultWeight : nWeight;
        const short nLength = in.I16();
        if (!in.Ok() || nLength < 0 || nLength > kMaxNameLength)
            return ParseResult::Damaged;
        // One byte longer than the longest name and zero-filled, so the text is always terminated.
        char szName[kMaxNameLength + 1] = {};
        if (!in.Bytes(szName, static_cast<size_t>(nLength)))
            return ParseResult::Damaged;
        pane.strName = szName; // up to the first zero
        const short nLines = in.I16();
        // kMaxLines limits the lines of all panes together, not just those of one pane.
        if (!in.Ok() || nLines < 0 || nLines > kMaxLines || nLinesTotal + nLines > kMaxLines)
            return ParseResult::Damaged;
        nLinesTotal += nLines;
        for (short j = 0; j < nLines; ++j)
        {
            CColorThick line;
            line.m_bColor = in.U8();
            line.m_bThick = in.U8();
            line.m_crColor = static_cast<COLORREF>(in.I32());
            line.m_nThick = in.I16();
            pane.lines.push_back(line);
        }
        // Catches a file that ends within the lines; their reads are not checked one by one.
        if (!in.Ok())
            return ParseResult::Damaged;
        record.panes.push_back(std::move(pane));
    }
    out = std::move(record);
    return ParseResult::Read;
}

std::string Serialize(const LayoutRecord& record)
{
    // The tag field has a fixed width; what the tag doesn't fill stays zero.
    std::string s(kTagField, '\0');
    std::memcpy(s.data(), kTag, kTagLength);
    PutI16(s, record.nScaleType);
    s.push_back(static_cast<char>(record.byShowMA));
    PutI16(s, record.nKLineType);
    s.push_back(static_cast<char>(record.byShowMine));
    s.push_back(static_cast<char>(record.byShowMaxMin));
    PutI32(s, static_cast<uint32_t>(record.panes.size()));
    for (const PaneRecord& pane : record.panes)
    {
        // Fills the version slot that Parse reads and skips; without it every later field would
        // shift by two bytes.
        PutI16(s, 1);
        PutI32(s, static_cast<uint32_t>(pane.nWeight));
        const int nLength = pane.strName.GetLength();
        PutI16(s, nLength);
        s.append(pane.strName.GetString(), static_cast<size_t>(nLength));
        PutI16(s, static_cast<int>(pane.lines.size()));
        for (const CColorThick& line : pane.lines)
        {
            s.push_back(static_cast<char>(line.m_bColor));
            s.push_back(static_cast<char>(line.m_bThick));
            PutI32(s, static_cast<uint32_t>(line.m_crColor));
            PutI16(s, line.m_nThick);
        }
    }
    return s;
}

bool ReadFileBytes(const CString& strPath, std::string& bytes)
{
    std::ifstream file(pelvar::NativePath(strPath), std::ios::binary);
    // On this failure bytes keeps its old content, while an empty file opens and leaves it empty.
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

TabListResult ReadIndicatorTabs(const CString& strPath, std::vector<CString>& tabs)
{
    tabs.clear();
    CBuffer buf(1024, TRUE);
    if (!buf.FileRead(strPath))
        return TabListResult::Missing;
    try
    {
        const int nCount = buf.ReadInt();
        if (nCount < 0)
            throw CBuffer::ErrBadLength;
        for (int i = 0; i < nCount; ++i)
        {
            const CString strName = buf.ReadStringLong();
            // Empty names are dropped, so the list can be shorter than the stored count; order and
            // duplicates are kept.
            if (!strName.IsEmpty())
                tabs.push_back(strName);
        }
    }
    catch (int)
    {
        // Names read before the failure are dropped too, so Damaged comes with an empty list.
        tabs.clear();
        return TabListResult::Damaged;
    }
    return TabListResult::Read;
}

} // namespace chartlayout
