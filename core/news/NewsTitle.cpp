/*
 * Gives a news item what is derived from its fields: the digest key that GetKey makes once and
 * keeps, the numbers that SplitDateTime cuts out of the date text, and an identity and order that
 * depend on m_nType. The sorted-array Add at the end rests on those operators: == refuses an item,
 * < and > find its place in either direction. The key is taken from title, date text and owner, so
 * these must be filled before the first GetKey.
 */
#include "core/news/NewsTitle.h"

#include "platform/sigil/MD5Coder.h"

#include <cstdlib>
#include <cstring>

namespace news
{

CNewsTitle::CNewsTitle()
{
    Reset();
}

CNewsTitle::~CNewsTitle() = default;

void CNewsTitle::Reset()
{
    m_nType = 0;
    m_nDate = 0;
    m_nTime = 0;
    m_nOwnerId = 0;
    m_nNewsId = 0;
    m_nSeq = 0;
    m_nMsgType = 0;
    m_strSourceTag.Empty();
    m_strId.Empty();
    m_strTitle.Empty();
    m_strDateTime.Empty();
    m_strUrl.Empty();
    m_strMedia.Empty();
    m_strGoodsName.Empty();
    m_strExtra.Empty();
    m_nBodyPos = 0;
    m_nBodyLen = 0;
    m_bRead = 0;
    std::memset(m_szKey, 0, sizeof(m_szKey));
}

const char* CNewsTitle::GetKey()
{
    // An empty first byte means that no key was made yet, since a hexadecimal digit is never a
    // zero byte. Reset clears the key, so a reused item gets a new one.
    if (m_szKey[0] == '\0')
    {
        CString text;
        text.Format("%s,%s,%d", m_strTitle.GetString(), m_strDateTime.GetString(), m_nOwnerId);
        CMD5Coder::EncodeMD5Hex(text.GetString(), static_cast<size_t>(text.GetLength()), m_szKey);
    }
    return m_szKey;
}

void CNewsTitle::SplitDateTime(int& nDate, int& nTime) const
{
    auto part = [this](int nStart, int nCount)
    { return atoi(m_strDateTime.Mid(nStart, nCount).GetString()); };
    // "2024-03-05 09:30:07" gives 20240305 and 93007; the separators are skipped by position,
    // whatever characters they are.
    nDate = part(0, 4) * 10000 + part(5, 2) * 100 + part(8, 2);
    nTime = part(11, 2) * 10000 + part(14, 2) * 100 + part(17, 2);
}

bool CNewsTitle::operator==(const CNewsTitle& other) const
{
    if (m_nType != other.m_nType || m_nOwnerId != other.m_nOwnerId)
        return false;
    switch (m_nType)
    {
    case 100:
        return m_nBodyPos == other.m_nBodyPos && m_nBodyLen == other.m_nBodyLen;
    case 101:
    case 102:
        return m_strDateTime == other.m_strDateTime && m_nBodyPos == other.m_nBodyPos;
    case 700:
    case 701:
    case 706:
    case 802:
    case 1000:
        return m_strTitle == other.m_strTitle;
    case 707:
    case 710:
        return m_strId == other.m_strId;
    case 801:
    case 803:
    case 804:
    case 805:
    case 806:
        return m_nNewsId == other.m_nNewsId;
    default:
        return false;
    }
}

bool CNewsTitle::operator>(const CNewsTitle& other) const
{
    const int nTime = m_strDateTime.Compare(other.m_strDateTime);
    // The rule is picked by this item's type alone, so the order has a meaning only between items
    // of one type.
    switch (m_nType)
    {
    case 100:
        return m_nBodyPos > other.m_nBodyPos;
    case 101:
    case 102:
        return nTime > 0 || (nTime == 0 && m_nBodyPos > other.m_nBodyPos);
    case 700:
    case 701:
    case 706:
    case 802:
    {
        const int nTitle = m_strTitle.Compare(other.m_strTitle);
        // Equal titles are never greater, whatever their times, which keeps the order in step with
        // ==, where the title identifies the item.
        return nTitle != 0 && (nTime > 0 || (nTime == 0 && nTitle > 0));
    }
    case 707:
    case 710:
    {
        const int nId = m_strId.Compare(other.m_strId);
        return nId != 0 && (nTime > 0 || (nTime == 0 && nId > 0));
    }
    case 801:
    case 803:
    case 804:
    case 805:
    case 806:
        return m_nNewsId != other.m_nNewsId &&
               (nTime > 0 || (nTime == 0 && m_nNewsId > other.m_nNewsId));
    case 1000:
        return m_nDate > other.m_nDate;
    default:
        return false;
    }
}

} // namespace news

// Tests both ends of the range before halving it, so an insertion happens at the low end or just
// past the high end. Adding 25 to an ascending 10, 20, 30: it lies between the ends and after the
// middle 20, so lo becomes 2, and being before 30 it is inserted at index 2. Returns the index, or
// -1 when refused.
template <> int CSortArray<news::CNewsTitle>::Add(const news::CNewsTitle& item)
{
    const int n = static_cast<int>(GetSize());
    if (n == 0)
    {
        InsertAt(0, item);
        return 0;
    }
    const bool bAscending = GetDirection() != 0;
    // Whether the item goes before the element in this array's direction.
    auto before = [&](const news::CNewsTitle& e) { return bAscending ? item < e : item > e; };
    auto after = [&](const news::CNewsTitle& e) { return bAscending ? item > e : item < e; };
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi)
    {
        if (GetAt(lo) == item)
            return -1;
        if (before(GetAt(lo)))
        {
            InsertAt(lo, item);
            return lo;
        }
        if (GetAt(hi) == item)
            return -1;
        if (after(GetAt(hi)))
        {
            InsertAt(hi + 1, item);
            return hi + 1;
        }
        const int mid = (lo + hi) / 2;
        if (GetAt(mid) == item)
            return -1;
        // A tie counts as not after, so the search goes on to the left of the middle element.
        if (after(GetAt(mid)))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
