/*
 * Converts one trade record from and to JSON members, with the same member names in both
 * directions.
 */
#include "core/base/UserTradeData.h"

namespace
{
// A member read strictly by its JSON kind: anything else (or nothing) gives 0.
int UserTradeInt(const Json::Value& item, const char* pszName)
{
    const Json::Value& v = item[pszName];
    return v.type() == Json::intValue && v.isInt() ? v.asInt() : 0;
}
} // namespace

BOOL CUserTradeData::ReadJson(const Json::Value& item)
{
    if (!item.isObject())
        return FALSE;
    m_nDate = UserTradeInt(item, "date");
    m_nTnum = UserTradeInt(item, "tnum");
    const Json::Value& price = item["price"];
    m_dPrice = price.type() == Json::realValue ? price.asDouble() : 0.0;
    // A "bs" of -1 is kept as 255; the signed cast in WriteJson turns it back into -1.
    m_bySide = static_cast<BYTE>(UserTradeInt(item, "bs") & 0xFF);
    m_nQuantity = UserTradeInt(item, "vol");
    return TRUE;
}

BOOL CUserTradeData::WriteJson(CString& strOut) const
{
    // The fixed three decimals matter: a price of 12 goes out as 12.000, which parses as the real
    // that ReadJson requires.
    strOut.Format("\"ver\":%d,\"date\":%d,\"tnum\":%d,\"price\":%.3f,\"bs\":%d,\"vol\":%d", 1,
                  m_nDate, m_nTnum, m_dPrice, static_cast<int>(static_cast<signed char>(m_bySide)),
                  m_nQuantity);
    return TRUE;
}
