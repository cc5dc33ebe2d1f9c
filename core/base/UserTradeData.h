#pragma once
// One simulated trade of the user: the positions chart's marks and the quote list's trade check
// read it, the synced trade store (trade/DataUserTrade.h) keeps them per goods.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <json/value.h>

class CUserTradeData
{
public:
    virtual ~CUserTradeData() = default;

    // Reads "date", "tnum", "bs" (its low 8 bits) and "vol" as JSON integers and "price" as a
    // JSON real; a member missing or of another kind reads 0 (a price written without a
    // fraction too). The goods id, the record's name, is not touched. FALSE for a value that is
    // no object.
    virtual BOOL ReadJson(const Json::Value& item);
    // The item's members without braces: version 1, then date, tnum, price, bs and vol.
    virtual BOOL WriteJson(CString& strOut) const;

    DWORD m_dwGoodsID = 0;
    int m_nDate = 0;     // yyyymmdd
    int m_nTnum = 0;     // the trade's number within its goods and day, from 0
    double m_dPrice = 0; // yuan
    BYTE m_bySide = 0;   // 1 buy, 2 sell (anything but 1 counts as a sell)
    int m_nQuantity = 0; // shares
};
