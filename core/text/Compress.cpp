/*
 * Packs and unpacks byte blocks by searching a ring of recent bytes for matches and coding the
 * result with an adaptive Huffman tree, after a four-byte length prefix. Compress finds matches
 * through InsertNode and DeleteNode, then sends characters and lengths with EncodeChar and
 * distances with EncodePosition. Decompress mirrors this with DecodeChar and DecodePosition. Both
 * sides begin with StartHuff and the same ring contents and call Update after each character code,
 * so their trees stay equal; changing a step on one side alone makes the blocks unreadable.
 */
#include "core/text/Compress.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Position codes of the upper 6 bits of a match distance: code length and code (left-aligned
// in a byte) for each of the 64 values.
const BYTE kPosLen[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
const BYTE kPosCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The decoding side of the same code: for every first byte of a position code, the upper 6
// bits it stands for and its code length.
struct PositionDecodeTable
{
    BYTE code[256];
    BYTE len[256];
    PositionDecodeTable()
    {
        for (int j = 0; j < 64; ++j)
        {
            // A code of n bits owns every byte that starts with it: value 1, code 0x20 of length
            // 4, fills 0x20 to 0x2F. Together the spans cover all 256 bytes, so no entry stays
            // unset.
            const int span = 1 << (8 - kPosLen[j]);
            for (int b = 0; b < span; ++b)
            {
                code[kPosCode[j] + b] = static_cast<BYTE>(j);
                len[kPosCode[j] + b] = kPosLen[j];
            }
        }
    }
};

const PositionDecodeTable& DecodeTable()
{
    static const PositionDecodeTable table;
    return table;
}

} // namespace

CCompress::CCompress() = default;

CCompress::~CCompress() = default;

// Failure shows as the bad_alloc that Compress and Decompress catch, not as a false result.
bool CCompress::EnsureOutput(size_t nSize)
{
    if (!m_pOutput || m_nOutputSize < nSize)
    {
        // The old buffer goes first, so both are not held at once, and a throwing allocation
        // leaves a null pointer with size 0.
        m_pOutput.reset();
        m_nOutputSize = 0;
        m_pOutput.reset(new BYTE[nSize]);
        m_nOutputSize = nSize;
    }
    std::memset(m_pOutput.get(), 0, m_nOutputSize);
    return true;
}

void CCompress::PutByte(BYTE b)
{
    if (m_writePos >= m_nOutputSize)
    {
        // Grow by at least 1024 bytes, geometrically so that incompressible megabytes do not
        // copy the buffer thousands of times.
        const size_t grown = m_nOutputSize + std::max<size_t>(1024, m_nOutputSize / 2);
        // Allocated before any member changes, so a throw leaves the present buffer intact. A size
        // of 1000 grows to 2024, one of 4000 to 6000.
        std::unique_ptr<BYTE[]> bigger(new BYTE[grown]);
        std::memcpy(bigger.get(), m_pOutput.get(), m_writePos);
        std::memset(bigger.get() + m_writePos, 0, grown - m_writePos);
        m_pOutput = std::move(bigger);
        m_nOutputSize = grown;
    }
    m_pOutput[m_writePos++] = b;
}

// Appends the low nCount bits of nBits, most significant first.
void CCompress::PutBits(int nCount, uint32_t nBits)
{
    for (int i = nCount - 1; i >= 0; --i)
    {
        m_putBuf = (m_putBuf << 1) | ((nBits >> i) & 1u);
        if (++m_putLen == 8)
        {
            PutByte(static_cast<BYTE>(m_putBuf));
            m_putBuf = 0;
            m_putLen = 0;
        }
    }
}

void CCompress::FlushBits()
{
    // Pads the last byte with zero bits on the right: pending bits 101 become 0xA0.
    if (m_putLen > 0)
        PutByte(static_cast<BYTE>(m_putBuf << (8 - m_putLen)));
    m_putBuf = 0;
    m_putLen = 0;
}

int CCompress::GetBit()
{
    if (m_getLen == 0)
    {
        // Past the end of the input the bits read as zero, so m_pInput is not read beyond its
        // length.
        m_getBuf = m_readPos < static_cast<size_t>(m_nInputLen) ? m_pInput[m_readPos] : 0;
        ++m_readPos;
        m_getLen = 8;
    }
    --m_getLen;
    return static_cast<int>((m_getBuf >> m_getLen) & 1u);
}

int CCompress::GetByte()
{
    int value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 1) | GetBit();
    return value;
}

// Builds the starting tree, with every character at frequency 1. Nodes are kept in order of rising
// frequency with siblings side by side, the first at an even index. A son value of T or more marks
// a leaf for character value - T, and m_prnt[character + T] leads back to that leaf.
void CCompress::StartHuff()
{
    for (int i = 0; i < N_CHAR; ++i)
    {
        m_freq[i] = 1;
        m_son[i] = static_cast<int16_t>(i + T);
        m_prnt[i + T] = static_cast<int16_t>(i);
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j)
    {
        m_freq[j] = m_freq[i] + m_freq[i + 1];
        m_son[j] = static_cast<int16_t>(i);
        m_prnt[i] = m_prnt[i + 1] = static_cast<int16_t>(j);
    }
    // A sentinel above the root that stops the scan in Update. The root's parent of 0 ends the
    // climb there.
    m_freq[T] = 0xFFFF;
    m_prnt[R] = 0;
}

// Rebuilds the tree with halved frequencies once the root reaches the limit.
void CCompress::Reconstruct()
{
    int j = 0;
    for (int i = 0; i < T; ++i)
    {
        if (m_son[i] >= T)
        {
            // Rounding up keeps a frequency of 1 at 1, so no character drops to zero. Since j does
            // not pass i, the leaves can be packed in place.
            m_freq[j] = (m_freq[i] + 1) / 2;
            m_son[j] = m_son[i];
            ++j;
        }
    }
    for (int i = 0, j2 = N_CHAR; j2 < T; i += 2, ++j2)
    {
        const uint32_t f = m_freq[i] + m_freq[i + 1];
        m_freq[j2] = f;
        // Finds the place for the new parent that keeps the frequencies sorted. The search stops
        // at its children at the latest, because their sum is not below either of them.
        int k = j2 - 1;
        while (f < m_freq[k])
            --k;
        ++k;
        std::copy_backward(m_freq + k, m_freq + j2, m_freq + j2 + 1);
        m_freq[k] = f;
        std::copy_backward(m_son + k, m_son + j2, m_son + j2 + 1);
        m_son[k] = static_cast<int16_t>(i);
    }
    for (int i = 0; i < T; ++i)
    {
        // The moves above made the parent links stale, so they are derived again from the sons.
        const int k = m_son[i];
        if (k >= T)
            m_prnt[k] = static_cast<int16_t>(i);
        else
            m_prnt[k] = m_prnt[k + 1] = static_cast<int16_t>(i);
    }
}

void CCompress::Update(int c)
{
    if (m_freq[R] == MAX_FREQ)
        Reconstruct();
    c = m_prnt[c + T];
    do
    {
        const uint32_t k = ++m_freq[c];
        int l = c + 1;
        // The order is broken, so the node trades places with the last one whose frequency is
        // lower. With 3, 3, 3, 4 and the first raised to 4, it swaps with the third, giving 3, 3,
        // 4, 4. Subtrees move along, hence the parent links of both are repaired.
        if (k > m_freq[l])
        {
            while (k > m_freq[++l])
            {
            }
            --l;
            m_freq[c] = m_freq[l];
            m_freq[l] = k;

            const int i = m_son[c];
            m_prnt[i] = static_cast<int16_t>(l);
            if (i < T)
                m_prnt[i + 1] = static_cast<int16_t>(l);

            const int j = m_son[l];
            m_son[l] = static_cast<int16_t>(i);
            m_prnt[j] = static_cast<int16_t>(c);
            if (j < T)
                m_prnt[j + 1] = static_cast<int16_t>(c);
            m_son[c] = static_cast<int16_t>(j);
            c = l;
        }
        c = m_prnt[c];
    } while (c != 0);
}

void CCompress::EncodeChar(int c)
{
    // Collect the path from the leaf up to the root, then send it root first. A path may be
    // longer than 16 bits when the frequencies grow like a Fibonacci series.
    BYTE path[T];
    int depth = 0;
    int k = m_prnt[c + T];
    do
    {
        // Siblings sit at an even and the following odd index, so the low bit of a node's index
        // tells which branch leads to it.
        path[depth++] = static_cast<BYTE>(k & 1);
        k = m_prnt[k];
    } while (k != R);
    while (depth > 0)
        PutBits(1, path[--depth]);
    Update(c);
}

// Sends the upper bits by table and the lower 6 as they are. Position 100 has upper part 1 and
// lower part 36, so it goes out as 0010 and then 100100.
void CCompress::EncodePosition(int c)
{
    const int i = c >> 6;
    PutBits(kPosLen[i], static_cast<uint32_t>(kPosCode[i]) >> (8 - kPosLen[i]));
    PutBits(6, static_cast<uint32_t>(c & 0x3F));
}

int CCompress::DecodeChar()
{
    int c = m_son[R];
    while (c < T)
    {
        // The son value is the even-numbered sibling, and the bit selects it or its neighbour.
        c += GetBit();
        c = m_son[c];
    }
    c -= T;
    Update(c);
    return c;
}

int CCompress::DecodePosition()
{
    const PositionDecodeTable& table = DecodeTable();
    // Takes 8 bits at once, which hold the whole code and the first of the lower bits. For
    // position 100 the byte is 0x29: the table gives upper part 1 and length 4, so two more bits
    // complete the lower 36.
    int i = GetByte();
    const int c = static_cast<int>(table.code[i]) << 6;
    int j = table.len[i] - 2;
    while (j-- > 0)
        i = (i << 1) + GetBit();
    return c | (i & 0x3F);
}

void CCompress::InitTree()
{
    // One tree for each possible first byte, hanging from the right link of its root. In m_dad,
    // NIL marks a ring position that is in no tree.
    for (int i = N + 1; i <= N + 256; ++i)
        m_rson[i] = NIL;
    for (int i = 0; i < N; ++i)
        m_dad[i] = NIL;
}

// Inserts the string at ring position r into the match finder and finds the longest match
// (the nearest of equal ones).
void CCompress::InsertNode(int r)
{
    int cmp = 1;
    const BYTE* key = &m_ring[r];
    // The root already fixes the first byte, so comparison starts at index 1, and cmp starts at 1
    // to step to the root's right link.
    int p = N + 1 + key[0];
    m_rson[r] = m_lson[r] = NIL;
    m_matchLength = 0;
    for (;;)
    {
        if (cmp >= 0)
        {
            if (m_rson[p] != NIL)
                p = m_rson[p];
            else
            {
                m_rson[p] = static_cast<int16_t>(r);
                m_dad[r] = static_cast<int16_t>(p);
                return;
            }
        }
        else
        {
            if (m_lson[p] != NIL)
                p = m_lson[p];
            else
            {
                m_lson[p] = static_cast<int16_t>(r);
                m_dad[r] = static_cast<int16_t>(p);
                return;
            }
        }
        int i = 1;
        for (; i < F; ++i)
        {
            cmp = static_cast<int>(key[i]) - static_cast<int>(m_ring[p + i]);
            if (cmp != 0)
                break;
        }
        if (i > THRESHOLD)
        {
            // The distance back round the ring, less one because 0 cannot occur. With r = 5 and p
            // = N - 3 the distance is 8 and the position 7.
            const int position = ((r - p) & (N - 1)) - 1;
            if (i > m_matchLength)
            {
                m_matchPosition = position;
                m_matchLength = i;
                if (m_matchLength >= F)
                    break;
            }
            else if (i == m_matchLength && position < m_matchPosition)
                m_matchPosition = position;
        }
    }
    // A full-length match: the new string replaces the old node.
    m_dad[r] = m_dad[p];
    // The old node equals the new one in all F bytes but is farther away and leaves the ring
    // sooner. The links below are written even for absent children, so NIL must be a valid index
    // of m_dad.
    m_lson[r] = m_lson[p];
    m_rson[r] = m_rson[p];
    m_dad[m_lson[p]] = static_cast<int16_t>(r);
    m_dad[m_rson[p]] = static_cast<int16_t>(r);
    if (m_rson[m_dad[p]] == p)
        m_rson[m_dad[p]] = static_cast<int16_t>(r);
    else
        m_lson[m_dad[p]] = static_cast<int16_t>(r);
    m_dad[p] = NIL;
}

void CCompress::DeleteNode(int p)
{
    // Positions that were never inserted, or were replaced by an equal string, have nothing to
    // unlink.
    if (m_dad[p] == NIL)
        return;
    int q;
    if (m_rson[p] == NIL)
        q = m_lson[p];
    else if (m_lson[p] == NIL)
        q = m_rson[p];
    else
    {
        // With two children, the largest node of the left subtree takes the place of p, which
        // preserves the search order.
        q = m_lson[p];
        if (m_rson[q] != NIL)
        {
            do
            {
                q = m_rson[q];
            } while (m_rson[q] != NIL);
            m_rson[m_dad[q]] = m_lson[q];
            m_dad[m_lson[q]] = m_dad[q];
            m_lson[q] = m_lson[p];
            m_dad[m_lson[p]] = static_cast<int16_t>(q);
        }
        m_rson[q] = m_rson[p];
        m_dad[m_rson[p]] = static_cast<int16_t>(q);
    }
    m_dad[q] = m_dad[p];
    if (m_rson[m_dad[p]] == p)
        m_rson[m_dad[p]] = static_cast<int16_t>(q);
    else
        m_lson[m_dad[p]] = static_cast<int16_t>(q);
    m_dad[p] = NIL;
}

int CCompress::Compress()
{
    m_nResultLen = 0;
    if (m_nInputLen < 0 || (m_pInput == nullptr && m_nInputLen > 0))
        return 0;
    try
    {
        const size_t inputLen = static_cast<size_t>(m_nInputLen);
        EnsureOutput(inputLen + 2048);
        const uint32_t length = static_cast<uint32_t>(m_nInputLen);
        // Lowest byte first: a length of 1000 is stored as E8 03 00 00.
        for (int b = 0; b < 4; ++b)
            m_pOutput[b] = static_cast<BYTE>(length >> (8 * b));
        m_writePos = 4;
        m_putBuf = 0;
        m_putLen = 0;

        StartHuff();
        InitTree();
        size_t inPos = 0;
        int s = 0;
        // The string being coded starts at r. The next input byte goes to s, which stays F places
        // ahead of r round the ring as both advance together.
        int r = N - F;
        // The whole ring, look-ahead and mirror included, starts the same on every call: the
        // tree compares strings that reach past the input, so bytes left by an earlier call
        // would change the matches chosen and the same input would pack differently.
        std::memset(m_ring, 0, sizeof m_ring);
        std::memset(m_ring, ' ', static_cast<size_t>(r));
        int len = 0;
        for (; len < F && inPos < inputLen; ++len)
            m_ring[r + len] = m_pInput[inPos++];
        // Strings that start in the blanks go in first, so leading blanks can match. The insertion
        // at r comes last because it sets the match that the loop codes first.
        for (int i = 1; i <= F; ++i)
            InsertNode(r - i);
        InsertNode(r);
        // An empty input is the bare prefix: the loop below would code one character.
        while (len > 0)
        {
            // Near the end the search also compares bytes beyond the remaining input; len counts
            // the real ones.
            if (m_matchLength > len)
                m_matchLength = len;
            if (m_matchLength <= THRESHOLD)
            {
                // Too short to be worth a position, so one plain character is sent and the window
                // moves one byte.
                m_matchLength = 1;
                EncodeChar(m_ring[r]);
            }
            else
            {
                // Lengths follow the 256 byte values: the shortest coded match, THRESHOLD + 1,
                // becomes 256.
                EncodeChar(255 - THRESHOLD + m_matchLength);
                EncodePosition(m_matchPosition);
            }
            // Saved because InsertNode overwrites m_matchLength while the window advances.
            const int lastMatchLength = m_matchLength;
            int i = 0;
            for (; i < lastMatchLength && inPos < inputLen; ++i)
            {
                const BYTE c = m_pInput[inPos++];
                DeleteNode(s);
                m_ring[s] = c;
                // The first F - 1 bytes are repeated behind the ring, so that InsertNode can
                // compare strings across the end without wrapping.
                if (s < F - 1)
                    m_ring[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            // When the input runs out, the window still moves over the rest of the match, and len
            // shrinks until the outer loop ends.
            while (i++ < lastMatchLength)
            {
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len)
                    InsertNode(r);
            }
        }
        FlushBits();
        m_nResultLen = static_cast<int>(m_writePos);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        m_nResultLen = 0;
        return 0;
    }
}

int CCompress::Decompress(int nMaxLength)
{
    m_nResultLen = 0;
    if (m_pInput == nullptr || m_nInputLen < 4)
        return 0;
    const int32_t announced = static_cast<int32_t>(
        static_cast<uint32_t>(m_pInput[0]) | static_cast<uint32_t>(m_pInput[1]) << 8 |
        static_cast<uint32_t>(m_pInput[2]) << 16 | static_cast<uint32_t>(m_pInput[3]) << 24);
    // The prefix is checked before it sizes an allocation, against the caller's limit, the fixed
    // limit and what this much input could yield. The product is taken in 64 bits so it cannot
    // overflow.
    const int64_t limit =
        std::min<int64_t>({static_cast<int64_t>(std::min(nMaxLength, MAX_UNPACKED)),
                           static_cast<int64_t>(m_nInputLen - 4) * MAX_RATIO});
    if (announced < 0 || announced > limit)
        return 0;
    if (announced == 0)
        return 1;
    try
    {
        const size_t textSize = static_cast<size_t>(announced);
        EnsureOutput(textSize);
        m_readPos = 4;
        m_getBuf = 0;
        m_getLen = 0;

        StartHuff();
        // As the packer's: a damaged block naming positions not yet written reads the same
        // bytes every time.
        std::memset(m_ring, 0, sizeof m_ring);
        std::memset(m_ring, ' ', N - F);
        int r = N - F;
        size_t count = 0;
        while (count < textSize)
        {
            const int c = DecodeChar();
            if (c < 256)
            {
                m_pOutput[count++] = static_cast<BYTE>(c);
                m_ring[r++] = static_cast<BYTE>(c);
                r &= N - 1;
            }
            else
            {
                // Undoes the packer's less-one: r = 5 and position 7 give N - 3.
                const int from = (r - DecodePosition() - 1) & (N - 1);
                const int length = c - 255 + THRESHOLD;
                // A match may run past the announced end only in a damaged stream; stop there.
                for (int k = 0; k < length && count < textSize; ++k)
                {
                    // Bytes are copied one at a time because a match may overlap its own output:
                    // position 0 with length 5 repeats the last byte five times.
                    const BYTE b = m_ring[(from + k) & (N - 1)];
                    m_pOutput[count++] = b;
                    m_ring[r++] = b;
                    r &= N - 1;
                }
            }
        }
        m_nResultLen = announced;
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        m_nResultLen = 0;
        return 0;
    }
}
