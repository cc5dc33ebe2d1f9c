#include "core/goods/GoodsTable.h"

#include "core/base/AppPath.h"
#include "core/goods/QuotedGoods.h"

namespace
{

std::unique_ptr<CGoodsTable>& TableSlot()
{
    static std::unique_ptr<CGoodsTable> pTable;
    return pTable;
}

// Markets are signed 8-bit and codes below 1000000; other ids name no goods.
BOOL IsGoodsID(DWORD dwGoodsID)
{
    return static_cast<int>(dwGoodsID) >= 0 && dwGoodsID / 1000000 <= 127;
}

CString PathOr(LPCSTR lpszPath, CString (*pDefault)())
{
    return lpszPath ? CString(lpszPath) : pDefault();
}

} // namespace

CGoodsTable* GetGoodsTable()
{
    std::unique_ptr<CGoodsTable>& pTable = TableSlot();
    if (!pTable)
        pTable = std::make_unique<CGoodsTable>();
    return pTable.get();
}

void DestroyGoodsTable()
{
    // The list of quoted goods points into the table.
    ClearQuotedGoods();
    TableSlot().reset();
}

CGoodsTable::CGoodsTable() = default;

CGoodsTable::~CGoodsTable()
{
    for (INT_PTR i = 0; i < m_arrGoods.GetSize(); ++i)
        delete m_arrGoods[i];
    m_arrGoods.RemoveAll();
    m_arrHZ.RemoveAll();
    m_arrDYZ.RemoveAll();
}

CGoods* CGoodsTable::FindIndexed(DWORD dwGoodsID) const
{
    if (!IsGoodsID(dwGoodsID))
        return nullptr;
    const std::unique_ptr<CIndexPage[]>& pDirectory = m_ppDirectory[GetGoodsMarket(dwGoodsID)];
    if (!pDirectory)
        return nullptr;
    const DWORD dwCode = GetGoodsCode(dwGoodsID);
    const CIndexPage& pPage = pDirectory[dwCode >> kPageShift];
    return pPage ? pPage[dwCode & (kPageCodes - 1)] : nullptr;
}

void CGoodsTable::EnterIndexed(CGoods* pGoods)
{
    const DWORD dwID = pGoods->GetID();
    std::unique_ptr<CIndexPage[]>& pDirectory = m_ppDirectory[GetGoodsMarket(dwID)];
    if (!pDirectory)
        pDirectory = std::make_unique<CIndexPage[]>(kPagesPerMarket);
    const DWORD dwCode = GetGoodsCode(dwID);
    CIndexPage& pPage = pDirectory[dwCode >> kPageShift];
    if (!pPage)
        pPage = std::make_unique<CGoods*[]>(kPageCodes); // zeroed
    pPage[dwCode & (kPageCodes - 1)] = pGoods;
}

CGoods* CGoodsTable::GetGoods(DWORD dwGoodsID, BOOL bCreate)
{
    if (CGoods* pFound = FindIndexed(dwGoodsID))
        return pFound;
    if (!bCreate || !IsGoodsID(dwGoodsID))
        return nullptr;

    // The list stays in id order, ids compared as signed numbers.
    const int nID = static_cast<int>(dwGoodsID);
    int low = 0;
    int high = static_cast<int>(m_arrGoods.GetSize());
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (static_cast<int>(m_arrGoods[mid]->GetID()) < nID)
            low = mid + 1;
        else
            high = mid;
    }

    CGoods* pGoods = new CGoods;
    pGoods->m_cMarket = static_cast<signed char>(GetGoodsMarket(dwGoodsID));
    pGoods->m_dwCode = GetGoodsCode(dwGoodsID);
    pGoods->ResetQuote();
    pGoods->LoadJBM();
    m_arrGoods.InsertAt(low, pGoods);
    EnterIndexed(pGoods);
    return pGoods;
}

void CGoodsTable::GetAllGoods(CArray<CGoods*, CGoods*>& arrGoods) const
{
    arrGoods.Copy(m_arrGoods);
}

BOOL CGoodsTable::Load(LPCSTR lpszPath)
{
    CBuffer buf;
    if (!buf.FileRead(PathOr(lpszPath, GetGoodsFilePath)) || buf.GetBufferLen() == 0)
        return FALSE;
    try
    {
        const int nVersion = buf.ReadShort();
        const int nCount = buf.ReadInt();
        // A version this program does not know has records it cannot find its way through.
        if (nVersion < 1 || nVersion > GOODS_FILE_VERSION)
            return FALSE;
        for (int i = 0; i < nCount; ++i)
        {
            const DWORD dwGoodsID = buf.ReadDWord();
            if (!IsGoodsID(dwGoodsID))
                break;
            // A record is taken only when it was read whole: read it into a scratch record
            // first, so that a damaged end of the file adds no half-read goods.
            const BYTE* pRecord = buf.GetBuffer();
            const UINT nBefore = buf.GetBufferLen();
            {
                CGoods scratch;
                scratch.m_cMarket = static_cast<signed char>(GetGoodsMarket(dwGoodsID));
                scratch.m_dwCode = GetGoodsCode(dwGoodsID);
                scratch.Read(buf, nVersion);
            }
            CGoods* pGoods = GetGoods(dwGoodsID, TRUE);
            if (!pGoods)
                break;
            CBuffer record;
            record.Write(pRecord, nBefore - buf.GetBufferLen());
            pGoods->Read(record, nVersion);
            pGoods->m_dwSave = 0;
        }
    }
    catch (int nCode)
    {
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
    }
    return TRUE;
}

BOOL CGoodsTable::Save(LPCSTR lpszPath)
{
    CBuffer buf;
    int nCount = 0;
    try
    {
        buf.WriteShort(GOODS_FILE_VERSION);
        buf.WriteInt(0);
        // Every goods with a code is written, whether or not this run named it: a run that
        // met only a few goods must not shrink the file to those.
        for (INT_PTR i = 0; i < m_arrGoods.GetSize(); ++i)
        {
            const CGoods* pGoods = m_arrGoods[i];
            if (pGoods->m_dwCode == 0)
                continue;
            buf.WriteInt(static_cast<INT32>(pGoods->GetID()));
            pGoods->Write(buf, GOODS_FILE_VERSION);
            ++nCount;
        }
    }
    catch (int nCode)
    {
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
        return FALSE;
    }
    if (nCount == 0)
        return FALSE;
    BYTE* pCount = buf.GetBuffer() + 2;
    for (int k = 0; k < 4; ++k)
        pCount[k] = static_cast<BYTE>((static_cast<DWORD>(nCount) >> (8 * k)) & 0xFF);
    return buf.FileWrite(PathOr(lpszPath, GetGoodsFilePath));
}

void CGoodsTable::LoadList(LPCSTR lpszPath, CStringArray& arrLines, std::unique_ptr<char[]>& index)
{
    arrLines.RemoveAll();
    index.reset(new char[0x10000]());
    CBuffer buf;
    if (!buf.FileRead(lpszPath))
        return;
    // Text lines: a line feed ends a line, a carriage return before it is dropped.
    const char* p = reinterpret_cast<const char*>(buf.GetBuffer());
    const char* const pEnd = p + buf.GetBufferLen();
    while (p < pEnd)
    {
        const char* pLineEnd = p;
        while (pLineEnd < pEnd && *pLineEnd != '\n')
            ++pLineEnd;
        int nLength = static_cast<int>(pLineEnd - p);
        if (nLength > 0 && p[nLength - 1] == '\r')
            --nLength;
        arrLines.Add(CString(p, nLength));
        p = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
    }

    // Index every character by the first line that holds it, walking each line by
    // characters so that a trail byte never starts a match.
    for (INT_PTR i = 0; i < arrLines.GetSize(); ++i)
    {
        const CString& strLine = arrLines[i];
        if (strLine.GetLength() <= 1)
            continue;
        const BYTE* s = reinterpret_cast<const BYTE*>(strLine.GetString());
        const int n = strLine.GetLength();
        for (int k = 0; k < n;)
        {
            if (IsDBCSLeadByte(s[k]) && k + 1 < n)
            {
                const WORD wChar = static_cast<WORD>((s[k] << 8) | s[k + 1]);
                if (index[wChar] == 0)
                    index[wChar] = static_cast<char>(s[0]);
                k += 2;
            }
            else
                ++k;
        }
    }
}

void CGoodsTable::LoadHZ(LPCSTR lpszPath)
{
    LoadList(PathOr(lpszPath, GetHZFilePath), m_arrHZ, m_pHZIndex);
}

void CGoodsTable::LoadDYZ(LPCSTR lpszPath)
{
    LoadList(PathOr(lpszPath, GetDYZFilePath), m_arrDYZ, m_pDYZIndex);
}

char CGoodsTable::GetHZInitial(WORD wChar) const
{
    return m_pHZIndex ? m_pHZIndex[wChar] : 0;
}

char CGoodsTable::GetDYZInitial(WORD wChar) const
{
    return m_pDYZIndex ? m_pDYZIndex[wChar] : 0;
}
