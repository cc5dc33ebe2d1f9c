/*
 * Lays out a dialog template as a growing byte array: the constructor writes the fixed header,
 * then appends menu, class, caption and optional font in the order in which the dialog manager
 * reads them. Append and AppendString extend the same buffer, so the order of the calls is the
 * format. The buffer belongs to the object; Release or the destructor frees it.
 */
#include "chartdialogs/DialogTemplate.h"

#include "platform/win/base/TextCodec.h"

#include <cstring>
#include <vector>

namespace dialogtemplate
{

// Low byte first, written bytewise so that p needs no alignment.
void PutWord(BYTE* p, WORD w)
{
    p[0] = static_cast<BYTE>(w & 0xFF);
    p[1] = static_cast<BYTE>(w >> 8);
}

void PutDword(BYTE* p, DWORD d)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(d >> (8 * i));
}

} // namespace dialogtemplate

DialogTemplate::DialogTemplate(LPCSTR pszFace, LPCSTR pszCaption, DWORD dwStyle, int nWidth,
                               int nHeight)
{
    const bool bFont = pszFace != nullptr && *pszFace != '\0';
    // DS_SETFONT and the font part go together: with the flag, the dialog manager expects a point
    // size and a face after the caption.
    if (bFont)
        dwStyle |= DS_SETFONT;
    // The header is two DWORDs and five WORDs: 8 + 10 = 18 bytes.
    m_nCapacity = 18;
    m_nLength = 18;
    m_pBuffer = new BYTE[static_cast<size_t>(m_nCapacity)]();
    dialogtemplate::PutDword(m_pBuffer, dwStyle);
    dialogtemplate::PutDword(m_pBuffer + 4, 0);
    dialogtemplate::PutWord(m_pBuffer + 8, 0);
    dialogtemplate::PutWord(m_pBuffer + 10, 0);
    dialogtemplate::PutWord(m_pBuffer + 12, 0);
    dialogtemplate::PutWord(m_pBuffer + 14, static_cast<WORD>(nWidth));
    dialogtemplate::PutWord(m_pBuffer + 16, static_cast<WORD>(nHeight));
    const BYTE zero[2] = {0, 0};
    Append(zero, 2); // no menu
    Append(zero, 2); // the standard dialog class
    AppendString(pszCaption);
    if (bFont)
    {
        BYTE size[2];
        dialogtemplate::PutWord(size, 8);
        Append(size, 2);
        AppendString(pszFace);
    }
}

DialogTemplate::~DialogTemplate()
{
    Release();
}

void DialogTemplate::Release()
{
    // After this GetTemplate returns null, and a second call, such as the destructor's, deletes a
    // null pointer.
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
}

void DialogTemplate::Append(const void* pData, int nCount)
{
    if (nCount <= 0 || pData == nullptr)
        return;
    // Example: 2 bytes added to the full 18 give a capacity of 18 + 4 = 22, so the next 2 fit
    // without a new buffer.
    if (m_nCapacity < m_nLength + nCount)
    {
        const int nCapacity = m_nCapacity + 2 * nCount;
        BYTE* pNew = new BYTE[static_cast<size_t>(nCapacity)]();
        if (m_pBuffer && m_nLength > 0)
            std::memcpy(pNew, m_pBuffer, static_cast<size_t>(m_nLength));
        delete[] m_pBuffer;
        m_pBuffer = pNew;
        m_nCapacity = nCapacity;
    }
    std::memcpy(m_pBuffer + m_nLength, pData, static_cast<size_t>(nCount));
    m_nLength += nCount;
}

void DialogTemplate::AppendString(LPCSTR pszText)
{
    if (pszText == nullptr)
        pszText = "";
    // The terminator is part of what is converted (a length of -1).
    const int nChars = ::MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
    // A failed conversion still appends a terminator, so the parts that follow keep their place.
    if (nChars <= 0)
    {
        const BYTE zero[2] = {0, 0};
        Append(zero, 2);
        return;
    }
    std::vector<WCHAR> wide(static_cast<size_t>(nChars));
    ::MultiByteToWideChar(CP_ACP, 0, pszText, -1, wide.data(), nChars);
    // Little-endian UTF-16, unit by unit.
    std::vector<BYTE> bytes(static_cast<size_t>(nChars) * 2);
    for (int i = 0; i < nChars; ++i)
        dialogtemplate::PutWord(bytes.data() + 2 * i,
                                static_cast<WORD>(wide[static_cast<size_t>(i)]));
    Append(bytes.data(), static_cast<int>(bytes.size()));
}
