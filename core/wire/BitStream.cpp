#include "core/wire/BitStream.h"

#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

// Up to 8 bytes from p as the top bytes of a 64-bit word (missing bytes are zeros).
UINT64 TopBytes(const BYTE* p, size_t nBytes)
{
    if (nBytes >= 8)
    {
        UINT64 w;
        std::memcpy(&w, p, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
    }
    UINT64 w = 0;
    for (size_t i = 0; i < 8; ++i)
        w = (w << 8) | (i < nBytes ? p[i] : 0u);
    return w;
}

} // namespace

CBitStream::CBitStream(const BYTE* pBlock, UINT nBytes, BYTE nMode)
    : m_nTakenEnd(kNoWords), m_nMode(nMode == ModeOwnBlock ? ModeOwnBlock : ModeBlock),
      m_pBlock(pBlock), m_nBitCount(pBlock ? INT64(nBytes) * 8 : 0)
{
}

INT64 CBitStream::GetBitsLeft() const
{
    if (m_nMode != ModeBuffer)
        return m_pBlock ? m_nBitCount - m_nPosition : 0;
    if (!m_pBuffer)
        return 0;
    return Taken() + INT64(m_pBuffer->GetBufferLen()) * 8;
}

void CBitStream::Refill()
{
    if (m_nMode != ModeBuffer)
    {
        if (!m_pBlock)
            return;
        const INT64 left = m_nBitCount - m_nPosition;
        if (left <= 0)
            return;
        const INT64 byte = m_nPosition / 8;
        const int skew = m_nPosition % 8;
        const UINT64 ahead = TopBytes(
            m_pBlock + byte, static_cast<size_t>(std::min<INT64>(m_nBitCount / 8 - byte, 8)));
        m_qwWindow = ahead << skew;
        m_nWindowEnd = m_nPosition + static_cast<int>(std::min<INT64>(left, 64 - skew));
        return;
    }
    if (!m_pBuffer)
        throw ErrNoBuffer;
    // The taken word's unread bits stay at the top; the buffer's unread bytes follow them.
    const UINT nUnread = m_pBuffer->GetBufferLen();
    const UINT64 ahead = TopBytes(m_pBuffer->GetBuffer(), std::min<UINT>(nUnread, 8));
    const int nTaken = Taken();
    const UINT64 taken = nTaken > 0 ? m_qwWindow & ~(~UINT64(0) >> nTaken) : 0;
    m_qwWindow = taken | (ahead >> nTaken);
    m_nWindowEnd =
        m_nPosition + nTaken + static_cast<int>(std::min<UINT64>(UINT64(nUnread) * 8, 64 - nTaken));
}

void CBitStream::TakeWord()
{
    if (m_nMode != ModeBuffer)
    {
        m_nTakenEnd = m_nPosition + kNoWords;
        return;
    }
    // The whole word must be in the window, so that its bits stay there once taken.
    if (m_nWindowEnd - m_nTakenEnd < 32)
        Refill();
    if (m_nWindowEnd - m_nTakenEnd < 32)
        throw ErrNoData;
    try
    {
        m_pBuffer->SkipData(4);
    }
    catch (int)
    {
        throw ErrNoData;
    }
    m_nTakenEnd += 32;
}

const BitCode* CBitStream::DecodeSlow(const BitCode* pTable, int nCount, const BYTE* pByPrefix,
                                      INT32& nValue, int& nBits)
{
    nValue = 0;
    nBits = 0;
    if (!pTable || nCount < 1)
        throw ErrNoCode;

    const INT64 left = GetBitsLeft();
    if (left <= 0)
    {
        Read(1, FALSE); // a buffer stream without a buffer reports that first
        throw ErrNoData;
    }
    const int a = static_cast<int>(std::min<INT64>(left, 16));
    const WORD p = static_cast<WORD>(Read(a, FALSE));

    const BitCode* pEntry = nullptr;
    if (pByPrefix && a >= 8)
    {
        const BYTE k = pByPrefix[p >> (a - 8)];
        if (k == kPrefixNoCode)
            throw ErrNoCode;
        if (k != kPrefixSearch)
            pEntry = &pTable[k - 1];
    }
    for (int i = 0; !pEntry && i < nCount; ++i)
    {
        const BitCode& e = pTable[i];
        if (e.nCodeLen < 1 || e.nCodeLen > a)
            continue;
        if (static_cast<WORD>(p >> (a - e.nCodeLen)) == e.wCode)
        {
            pEntry = &e;
            break;
        }
    }
    if (!pEntry)
        throw ErrNoCode;

    const int n = pEntry->nDataBits;
    DWORD d = 0;
    if (pEntry->nCodeLen + n <= 32 && pEntry->nCodeLen + n <= left)
    {
        // Code and data in one read: the low n bits are the data.
        const DWORD bits = Read(pEntry->nCodeLen + n, TRUE);
        d = n > 0 ? bits & static_cast<DWORD>((UINT64(1) << n) - 1) : 0;
    }
    else
    {
        Read(pEntry->nCodeLen, TRUE);
        d = n > 0 ? Read(n, TRUE) : 0;
    }
    nValue = bitstream_detail::EntryValue(*pEntry, d);
    nBits = pEntry->nCodeLen + n;
    return pEntry;
}

// ---- CBitReader and CBitCursor ------------------------------------------------------------

CBitReader::State CBitReader::RefillTail(UINT64 qwWindow, INT64 nBits, const BYTE* pNext,
                                         INT64 nLastLoad)
{
    const BYTE* const pEnd = reinterpret_cast<const BYTE*>(nLastLoad + 8);
    while (nBits <= 56 && pNext < pEnd)
    {
        qwWindow |= UINT64(*pNext++) << (56 - nBits);
        nBits += 8;
    }
    return {qwWindow, nBits, pNext};
}

CBitReader::Carried CBitReader::RefillTailCarried(UINT64 qwWindow, INT64 nBits, const BYTE* pNext,
                                                  INT64 nLastLoad)
{
    const State s = RefillTail(qwWindow, nBits, pNext, nLastLoad);
    return {s.qwWindow, (reinterpret_cast<UINT64>(s.pNext) << 7) | static_cast<UINT64>(s.nBits)};
}

void CBitReader::Fail(INT64 nCode)
{
    throw static_cast<int>(nCode);
}

CBitReader::Searched CBitReader::DecodeSearch(UINT64 qwWindow, INT64 nBits, const BYTE* pNext,
                                              INT64 nLastLoad, INT64 nEndCode,
                                              const BitCodeTable& t)
{
    if (!t.pCodes || t.nCount < 1)
        throw CBitStream::ErrNoCode;
    CBitReader r;
    r.m_qwWindow = qwWindow;
    r.m_nBits = nBits;
    r.m_pNext = pNext;
    r.m_nLastLoad = nLastLoad;
    r.Refill();
    if (r.m_nBits <= 0)
        Fail(nEndCode);
    // The next 16 bits (fewer at the end), matched as the stream does.
    const int a = static_cast<int>(std::min<INT64>(r.m_nBits, 16));
    const WORD p = static_cast<WORD>(r.m_qwWindow >> (64 - a));
    const BitCode* pEntry = nullptr;
    if (t.pByPrefix && a >= 8)
    {
        const BYTE k = t.pByPrefix[p >> (a - 8)];
        if (k == kPrefixNoCode)
            throw CBitStream::ErrNoCode;
        if (k != kPrefixSearch)
            pEntry = &t.pCodes[k - 1];
    }
    for (int i = 0; !pEntry && i < t.nCount; ++i)
    {
        const BitCode& e = t.pCodes[i];
        if (e.nCodeLen >= 1 && e.nCodeLen <= a &&
            static_cast<WORD>(p >> (a - e.nCodeLen)) == e.wCode)
            pEntry = &e;
    }
    if (!pEntry)
        throw CBitStream::ErrNoCode;
    const int nCode = pEntry->nCodeLen;
    const int n = pEntry->nDataBits;
    if (nCode + n > r.m_nBits)
        Fail(nEndCode);
    const DWORD d = static_cast<DWORD>(((r.m_qwWindow << nCode) >> 1) >> (63 - n));
    r.Drop(nCode + n);
    return {{r.m_qwWindow, r.m_nBits, r.m_pNext},
            bitstream_detail::EntryValue(*pEntry, d),
            IsEscape(pEntry)};
}

void CBitCursor::Open(CBitStream& stream)
{
    if (stream.m_nMode == CBitStream::ModeBuffer)
    {
        // The taken word's unread bits, then the buffer's whole words: a word is read only
        // when it is whole.
        const int nTaken = stream.Taken();
        m_qwWindow = nTaken > 0 ? stream.m_qwWindow & ~(~UINT64(0) >> nTaken) : 0;
        m_nBits = nTaken;
        m_nBase = -nTaken;
        if (stream.m_pBuffer)
        {
            m_pStart = stream.m_pBuffer->GetBuffer();
            SetEnd(m_pStart + (stream.m_pBuffer->GetBufferLen() & ~3u));
        }
        else
            m_nEndCode = CBitStream::ErrNoBuffer; // as the stream says
        m_pNext = m_pStart;
        return;
    }
    if (!stream.m_pBlock)
        return;
    // A block from the byte of the position on, its first bits skipped.
    const INT64 nPos = std::min<INT64>(stream.m_nPosition, stream.m_nBitCount);
    m_pStart = m_pNext = stream.m_pBlock + nPos / 8;
    SetEnd(stream.m_pBlock + stream.m_nBitCount / 8);
    const int nSkew = static_cast<int>(nPos % 8);
    m_nBase = nSkew;
    if (nSkew)
    {
        Refill();
        Drop(nSkew);
    }
}

void CBitCursor::CloseOther()
{
    CBitStream* s = m_pStream;
    m_pStream = nullptr;
    const INT64 nRead = GetRead();
    s->m_nPosition += static_cast<int>(nRead);
    if (s->m_nMode == CBitStream::ModeBuffer)
    {
        // The words the read bits reach into are taken; the window must hold the last one's
        // unread bits, which it does once topped up (the word is whole in the data).
        const INT64 nPast = nRead + m_nBase; // m_nBase: minus the taken word's unread bits
        if (nPast > 0)
        {
            const INT64 nWords = (nPast + 31) / 32;
            s->m_nTakenEnd += static_cast<int>(nWords * 32);
            if (s->m_pBuffer && static_cast<UINT64>(nWords * 4) <= s->m_pBuffer->GetBufferLen())
                s->m_pBuffer->SkipData(static_cast<UINT>(nWords * 4));
        }
        if (m_nBits < s->Taken())
            Refill();
    }
    s->m_qwWindow = m_qwWindow;
    s->m_nWindowEnd = s->m_nPosition + static_cast<int>(m_nBits);
}
