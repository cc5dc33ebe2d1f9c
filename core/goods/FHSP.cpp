/*
 * Turns dividend, bonus and rights events into linear price maps, short Chinese texts and
 * fixed-size records, and keeps them in one process-wide store. AddFHSP files an event twice: in a
 * flat list, which SaveFHSPData writes out, and in a list per goods, which GetFHSPList copies
 * from. LoadFHSPData passes each record it reads to AddFHSP, so the file needs only the flat list.
 * AdjustToExRights chains the maps of one goods' events to bring a past price and volume onto the
 * present basis.
 */
#include "core/goods/FHSP.h"

#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/text/NumberFormat.h"
#include "core/base/SystemInfo.h"

#include <cmath>

namespace
{

const short kFHSPFileVersion = 1;
// Nine values of four bytes each; Read and Write must both keep to it.
const UINT kFHSPRecordSize = 36;
// Two ids of 4 bytes, four quantities of 8, three values of 4 and 4 bytes that are skipped: 8 + 32
// + 12 + 4 = 56.
const UINT kFHSPDownloadRecordSize = 56;

CString FhspPath(LPCSTR lpszPath)
{
    if (lpszPath)
        return lpszPath;
    return GetL2DataPath() + "fhspL2.dat";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CFHSP

void CFHSP::GetAdjustment(int nMode, double& dMultiplier, double& dAddend) const
{
    // Another mode leaves both outputs as they were, so a caller sets them to 1 and 0 first if it
    // wants no change in that case.
    if (nMode != FHSP_MODE_FORWARD && nMode != FHSP_MODE_BACKWARD)
        return;
    // Per share: cash a, new shares b, rights shares d at price e.
    const double a = m_nCash > 0 ? static_cast<double>(m_nCash) / 10000000 : 0;
    // Quantities are stored per ten shares times 1000000, hence the divisor 10000000: a stored
    // bonus of 3000000 is 0.3 new shares for each old one.
    const double b = (m_nBonus > 0 || m_nCapital > 0)
                         ? static_cast<double>(m_nBonus + m_nCapital) / 10000000
                         : 0;
    double d = 0;
    double e = 0;
    if (m_nRights > 0)
    {
        d = static_cast<double>(m_nRights) / 10000000;
        // Without a price the field says what one share becomes.
        if (m_dwRightsPrice == 0)
            d -= 1;
        e = static_cast<double>(m_dwRightsPrice) / 1000;
    }
    // Shares held after the event for each one before. An expansion stored as 15000000 without a
    // price gives d = 1.5 - 1 = 0.5 and s = 1.5, and with e at 0 nothing is paid in.
    const double s = 1 + b + d;
    // The two maps undo each other. With cash 0.25 and bonus 0.3, backward takes 10 to (10 - 0.25)
    // / 1.3 = 7.5, and forward takes 7.5 to 7.5 * 1.3 + 0.25 = 10.
    if (nMode == FHSP_MODE_FORWARD)
    {
        dMultiplier = s;
        dAddend = a - e * d;
    }
    else
    {
        dMultiplier = 1 / s;
        dAddend = (e * d - a) / s;
    }
}

CString CFHSP::GetText() const
{
    CString strText;
    strText.Format("%04d/%02d/%02d(每十股", static_cast<int>(m_dwDate / 10000),
                   static_cast<int>(m_dwDate / 100 % 100), static_cast<int>(m_dwDate % 100));
    CString strParts;
    // The comma goes in front of a part only when another part precedes it, so the order of the
    // calls below is the order in the text.
    auto add = [&strParts](const CString& strPart)
    {
        if (!strParts.IsEmpty())
            strParts += ",";
        strParts += strPart;
    };
    // The text speaks of ten shares, so the divisor is 1000000 here and not the per-share one of
    // GetAdjustment: 2500000 reads as 2.5.
    if (m_nCash > 0)
        add("红利" + FormatFixedPoint(m_nCash, 1000000) + "元");
    if (m_nBonus > 0)
        add("送" + FormatFixedPoint(m_nBonus, 1000000) + "股");
    if (m_nCapital > 0)
        add("转" + FormatFixedPoint(m_nCapital, 1000000) + "股");
    if (m_nRights > 0)
    {
        if (m_dwRightsPrice != 0)
            add("配" + FormatFixedPoint(m_nRights, 1000000) + "股," + "配股价" +
                FormatFixedPoint(m_dwRightsPrice, 1000) + "元");
        else
            add("扩" + FormatFixedPoint(m_nRights, 1000000) + "股");
    }
    return strText + strParts + ")";
}

void CFHSP::Read(CBuffer& buf)
{
    // A record is taken whole or not at all.
    if (buf.GetBufferLen() < kFHSPRecordSize)
        throw CBuffer::ErrPastEnd;
    // The field order is the file format; Write has to follow it exactly.
    m_dwGoodsID = buf.ReadDWord();
    m_dwDate = buf.ReadDWord();
    m_nCash = buf.ReadXInt().GetValue();
    m_nBonus = buf.ReadXInt().GetValue();
    m_nCapital = buf.ReadXInt().GetValue();
    m_nRights = buf.ReadXInt().GetValue();
    m_dwRightsPrice = buf.ReadDWord();
    m_dwValue1 = buf.ReadDWord();
    m_dwValue2 = buf.ReadDWord();
}

void CFHSP::Write(CBuffer& buf) const
{
    buf.WriteInt(static_cast<INT32>(m_dwGoodsID));
    buf.WriteInt(static_cast<INT32>(m_dwDate));
    buf.WriteXInt(XInt32(m_nCash));
    buf.WriteXInt(XInt32(m_nBonus));
    buf.WriteXInt(XInt32(m_nCapital));
    buf.WriteXInt(XInt32(m_nRights));
    buf.WriteInt(static_cast<INT32>(m_dwRightsPrice));
    buf.WriteInt(static_cast<INT32>(m_dwValue1));
    buf.WriteInt(static_cast<INT32>(m_dwValue2));
}

void CFHSP::ReadDownloadRecord(CBuffer& buf)
{
    if (buf.GetBufferLen() < kFHSPDownloadRecordSize)
        throw CBuffer::ErrPastEnd;
    m_dwGoodsID = buf.ReadDWord();
    m_dwDate = buf.ReadDWord();
    m_nCash = buf.ReadInt64();
    m_nBonus = buf.ReadInt64();
    m_nCapital = buf.ReadInt64();
    m_nRights = buf.ReadInt64();
    m_dwRightsPrice = buf.ReadDWord();
    m_dwValue1 = buf.ReadDWord();
    m_dwValue2 = buf.ReadDWord();
    // Steps over the last four bytes of the record, so that the next record starts at the right
    // place.
    buf.SkipData(4);
}

// ---------------------------------------------------------------------------------------------
// The store

void CFHSPStore::Clear()
{
    m_arrAll.RemoveAll();
    m_arrGoods.RemoveAll();
    m_dwVersion1 = m_dwVersion2 = 0;
}

CFHSPStore& GetFHSPStore()
{
    // Built on the first call; every caller gets a reference to the same object.
    static CFHSPStore store;
    return store;
}

void AddFHSP(const CFHSP& fhsp)
{
    CFHSPStore& store = GetFHSPStore();
    int i = store.m_arrGoods.Find(fhsp.m_dwGoodsID);
    if (i < 0)
    {
        CGoodsFHSP entry;
        entry.m_dwGoodsID = fhsp.m_dwGoodsID;
        // Add returns the place the new entry took in the id order, so the line below can use the
        // index whether the goods was found or new.
        i = store.m_arrGoods.Add(entry);
    }
    store.m_arrGoods[i].m_arrFHSP.SetOrAdd(fhsp);
    store.m_arrAll.SetOrAdd(fhsp);
}

void GetFHSPList(DWORD dwGoodsID, CSortArray<CFHSP>& arrFHSP)
{
    arrFHSP.RemoveAll();
    const CFHSPStore& store = GetFHSPStore();
    const int i = store.m_arrGoods.Find(dwGoodsID);
    if (i >= 0)
        arrFHSP.Copy(store.m_arrGoods[i].m_arrFHSP);
}

// Adds to whatever the store holds; it does not clear it first. FALSE means that the file could
// not be read, and the store is then unchanged. A file cut short still gives TRUE.
BOOL LoadFHSPData(LPCSTR lpszPath)
{
    CBuffer buf;
    if (!buf.FileRead(FhspPath(lpszPath)))
        return FALSE;
    CFHSPStore& store = GetFHSPStore();
    try
    {
        buf.ReadShort(); // version, not checked
        store.m_dwVersion1 = buf.ReadDWord();
        store.m_dwVersion2 = buf.ReadDWord();
        const DWORD dwCount = buf.ReadDWord();
        // The count is only an upper bound: when the data ends earlier, Read throws before it
        // touches the event, and the loop ends with the whole records already added.
        for (DWORD i = 0; i < dwCount; ++i)
        {
            CFHSP fhsp;
            fhsp.Read(buf);
            AddFHSP(fhsp);
        }
    }
    catch (int nCode)
    {
        // Running out of data and a bad length count as the end of the file; any other code goes
        // on to the caller.
        if (nCode != CBuffer::ErrPastEnd && nCode != CBuffer::ErrBadLength)
            throw;
    }
    return TRUE;
}

BOOL SaveFHSPData(LPCSTR lpszPath)
{
    const CFHSPStore& store = GetFHSPStore();
    CBuffer buf;
    buf.WriteShort(kFHSPFileVersion);
    buf.WriteInt(static_cast<INT32>(store.m_dwVersion1));
    buf.WriteInt(static_cast<INT32>(store.m_dwVersion2));
    buf.WriteInt(static_cast<INT32>(store.m_arrAll.GetSize()));
    for (INT_PTR i = 0; i < store.m_arrAll.GetSize(); ++i)
        store.m_arrAll[i].Write(buf);
    return buf.FileWrite(FhspPath(lpszPath));
}

// ---------------------------------------------------------------------------------------------
// Adjusting one past value

void CGoods::AdjustToExRights(DWORD dwGoodsID, DWORD dwDate, DWORD dwVolume, double dPrice,
                              double& dAdjPrice, DWORD& dwAdjVolume)
{
    CSortArray<CFHSP> arrFHSP;
    GetFHSPList(dwGoodsID, arrFHSP);
    const DWORD dwTradeDate = static_cast<DWORD>(CSystemInfo::GetInstance().m_nValueDate);
    double f = 1;
    double a = 0;
    // Runs from the newest event to the oldest and relies on the list being ascending by date.
    for (INT_PTR i = arrFHSP.GetSize() - 1; i >= 0; --i)
    {
        const CFHSP& fhsp = arrFHSP[i];
        // Announced events that have not happened yet change nothing.
        if (fhsp.m_dwDate > dwTradeDate)
            continue;
        // An event on the value's own date is already in that day's price, and the ones before it
        // are older still, so the walk can stop.
        if (fhsp.m_dwDate <= dwDate)
            break;
        double m = 1;
        double e = 0;
        fhsp.GetAdjustment(FHSP_MODE_BACKWARD, m, e);
        // The older event acts on the price first, so its map goes inside the one built so far: f
        // * (m * p + e) + a. The addend must be updated while f is still the old factor. Newer m
        // 0.5, e 0, then older m 0.5, e -1 give f 0.25 and a -0.5, which takes 20 to 4.5.
        a = e * f + a;
        f = f * m;
    }
    dAdjPrice = f * dPrice + a;
    // Cut toward zero; the low 32 bits of the whole number are the result.
    const double dVolume = static_cast<double>(dwVolume) / f;
    INT64 nVolume = 0;
    // Converting a double outside the INT64 range is undefined, so such a volume, or one that is
    // not finite, stays 0.
    if (std::isfinite(dVolume) && std::fabs(dVolume) < 9.2e18)
        nVolume = static_cast<INT64>(dVolume);
    dwAdjVolume = static_cast<DWORD>(nVolume & 0xFFFFFFFF);
}
