/*
 * Moves fundamentals records between a file buffer and a table sorted by goods id, and turns
 * stored item values into shown ones. Loading decodes each record completely before merging it, so
 * a damaged tail costs only the records from there on. Lookups search the process-wide table alone
 * and do not load the file, so that table has to be filled first.
 */
#include "core/goods/GoodsJBM.h"

#include "core/base/AppPath.h"

namespace
{

struct FinanceItem
{
    const char* pszName;
    int nDivisor;
};

// The position is the item number, which is also the field id less 1000 and the place in the
// stored record, so rows can't be reordered or inserted alone.
const FinanceItem kFinanceItems[JBM_ITEM_COUNT] = {
    {"总股本", 10000},       {"国家股", 10000},       {"法人股", 10000},
    {"Ａ股", 10000},         {"Ｂ股", 10000},         {"Ｈ股", 10000},
    {"职工股", 10000},       {"总资产", 10000},       {"流动资产", 10000},
    {"固定资产", 10000},     {"无形资产", 10000},     {"长期投资", 10000},
    {"流动负债", 10000},     {"长期负债", 10000},     {"资本公积金", 10000},
    {"每股公积金", 1000000}, {"股东权益", 10000},     {"主营收入", 10000},
    {"主营利润", 10000},     {"其他利润", 10000},     {"营业利润", 10000},
    {"投资收益", 10000},     {"补贴收入", 10000},     {"营业外收支", 10000},
    {"损益调整", 10000},     {"利润总额", 10000},     {"净利润", 10000},
    {"未分配利润", 10000},   {"每股未分配", 1000000}, {"每股收益", 1000000},
    {"每股净资产", 1000000}, {"调整净资产", 1000000}, {"股东权益比", 100},
    {"净资收益率", 100},     {"限售A 股", 10000},     {"限售B 股", 10000},
    {"股东户数", 1},         {"户均持股", 10000},
};

const short kJBMFileVersion = 1;
// Four DWORDs and 38 items of four bytes each: 16 + 152 = 168. It must change together with Read
// and Write.
const UINT kJBMRecordSize = 168;

CString JbmPath(LPCSTR lpszPath)
{
    return lpszPath ? CString(lpszPath) : GetJbmFilePath();
}

} // namespace

double CGoodsJBM::GetFinanceValue(int nItem) const
{
    if (nItem < 0 || nItem >= JBM_ITEM_COUNT)
        return 0;
    // The conversion to double comes before the division to keep the fraction: 1250000 stored for
    // item 29 gives 1.25.
    return static_cast<double>(m_pxItems[nItem].GetValue()) / kFinanceItems[nItem].nDivisor;
}

void CGoodsJBM::Read(CBuffer& buf)
{
    // A record is taken whole or not at all.
    if (buf.GetBufferLen() < kJBMRecordSize)
        throw CBuffer::ErrPastEnd;
    m_dwGoodsID = buf.ReadDWord();
    m_dwDate = buf.ReadDWord();
    for (XInt32& x : m_pxItems)
        x = buf.ReadXInt();
    m_dwValue1 = buf.ReadDWord();
    m_dwValue2 = buf.ReadDWord();
}

void CGoodsJBM::Write(CBuffer& buf) const
{
    buf.WriteInt(static_cast<INT32>(m_dwGoodsID));
    buf.WriteInt(static_cast<INT32>(m_dwDate));
    for (const XInt32& x : m_pxItems)
        buf.WriteXInt(x);
    buf.WriteInt(static_cast<INT32>(m_dwValue1));
    buf.WriteInt(static_cast<INT32>(m_dwValue2));
}

INT64 FinanceShownAmount(int nFieldID, INT64 nStored)
{
    if (nFieldID != 1037)
        return nStored;
    const INT64 nScale = kFinanceItems[37].nDivisor;
    // Integer division truncates toward zero, so a negative value is negated, rounded and negated
    // back: 15000 gives 2 and -15000 gives -2.
    return nStored < 0 ? -((-nStored + nScale / 2) / nScale) : (nStored + nScale / 2) / nScale;
}

CString GetFinanceFieldName(int nItem)
{
    if (nItem >= 0 && nItem < JBM_ITEM_COUNT)
        return kFinanceItems[nItem].pszName;
    if (nItem == 102)
        return "代码";
    if (nItem == 103)
        return "报告日期";
    return "名称";
}

CGoodsJBMTable& GetGoodsJBMTable()
{
    static CGoodsJBMTable table;
    return table;
}

BOOL LoadGoodsJBM(CGoodsJBMTable& table, LPCSTR lpszPath)
{
    CBuffer buf;
    if (!buf.FileRead(JbmPath(lpszPath)))
        return FALSE;
    try
    {
        buf.ReadShort(); // version, not checked
        table.m_dwVersion1 = buf.ReadDWord();
        table.m_dwVersion2 = buf.ReadDWord();
        const int nCount = buf.ReadInt();
        for (int i = 0; i < nCount; ++i)
        {
            CGoodsJBM jbm;
            jbm.Read(buf);
            // Reached only when Read did not throw, so no half-filled record enters the table.
            table.m_arrJBM.SetOrAdd(jbm);
        }
    }
    catch (int nCode)
    {
        // A count larger than the data ends here as well. Both codes still lead to TRUE; other
        // codes go on to the caller.
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
    }
    return TRUE;
}

BOOL SaveGoodsJBM(const CGoodsJBMTable& table, LPCSTR lpszPath)
{
    CBuffer buf;
    buf.WriteShort(kJBMFileVersion);
    buf.WriteInt(static_cast<INT32>(table.m_dwVersion1));
    buf.WriteInt(static_cast<INT32>(table.m_dwVersion2));
    buf.WriteInt(static_cast<INT32>(table.m_arrJBM.GetSize()));
    for (INT_PTR i = 0; i < table.m_arrJBM.GetSize(); ++i)
        table.m_arrJBM[i].Write(buf);
    return buf.FileWrite(JbmPath(lpszPath));
}

void LookupJBM(DWORD dwGoodsID, CGoodsJBM& jbm)
{
    const CGoodsJBMTable& table = GetGoodsJBMTable();
    const int i = table.m_arrJBM.Find(dwGoodsID);
    if (i >= 0)
        jbm = table.m_arrJBM[i];
    else
        jbm = CGoodsJBM{};
}
