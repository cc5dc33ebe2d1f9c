#pragma once
// news::CNewsTitle: one news item as every news list holds it, copied by value. Its key (an MD5
// digest of title, time and owner) names the item's cache file and read mark; its identity and
// order depend on the news type, so that a sorted array of items keeps each list's own rules.
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstdint>

namespace news
{

class CNewsTitle
{
public:
    CNewsTitle();
    CNewsTitle(const CNewsTitle&) = default;
    CNewsTitle& operator=(const CNewsTitle&) = default;
    virtual ~CNewsTitle();

    // Zeroes the numbers and the key and empties the list texts; the big-event texts and the
    // spare fields stay.
    void Reset();

    // The 32 hexadecimal digits of MD5("title,date-time,owner"), computed on first call and kept
    // (a later change of the fields does not change a key already made).
    const char* GetKey();

    // Reads m_strDateTime by position ("YYYY-MM-DD hh:mm:ss"): yyyymmdd and hhmmss; the parts a
    // shorter text lacks count 0.
    void SplitDateTime(int& nDate, int& nTime) const;

    // Same type and owner, and equal in what identifies an item of that type; items of a type
    // without identity (800, 900 ...) are never equal.
    bool operator==(const CNewsTitle& other) const;
    bool operator!=(const CNewsTitle& other) const { return !(*this == other); }
    // Whether this item sorts after / before the other by its type's rules (newest last in an
    // ascending array); items of a type without an order are never greater or less.
    bool operator>(const CNewsTitle& other) const;
    bool operator<(const CNewsTitle& other) const { return other > *this; }

    int m_nType = 0;
    CString m_strSourceTag;
    CString m_strId;
    CString m_strTitle;
    CString m_strDateTime;
    CString m_strUrl;
    CString m_strMedia;
    CString m_strGoodsName;
    int m_nDate = 0;
    int m_nTime = 0;
    int m_nOwnerId = 0;
    UINT m_nNewsId = 0;
    CString m_strExtra;
    int m_nBodyPos = 0;
    int m_nBodyLen = 0;
    int m_bRead = 0;
    char m_szKey[33] = {};
    std::int16_t m_nMsgType = 0;
    int m_nSeq = 0;
    std::int16_t m_nSpare16 = 0;
    std::int8_t m_nSpare8 = 0;
    CString m_strInfo;
    CString m_strSpare1;
    CString m_strFormat;
    CString m_strSpare2;
};

} // namespace news

// News lists insert by the items' own identity and order: an item equal to one met on the
// search is refused, and so is one that ties with the element the search ends on.
template <> int CSortArray<news::CNewsTitle>::Add(const news::CNewsTitle& item);
