#include "core/news/NewsTitle.h"

#include "platform/sigil/MD5Coder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>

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

namespace
{

// The types whose order is a plain key that every equal pair ties on: there the fate of an
// item in Add follows from the items it ties with alone.
bool NewsTitleHasPlainKey(int nType)
{
    return nType >= 100 && nType <= 102;
}

// The sign of the key comparison of two items of one such type: positive when a > b.
int NewsTitleKeyOrder(const CNewsTitle& a, const CNewsTitle& b)
{
    if (a.m_nType != 100)
    {
        const int c = a.m_strDateTime.Compare(b.m_strDateTime);
        if (c != 0)
            return c > 0 ? 1 : -1;
    }
    return a.m_nBodyPos > b.m_nBodyPos ? 1 : (a.m_nBodyPos < b.m_nBodyPos ? -1 : 0);
}

int AddNewsTitlesOneByOne(CSortArray<CNewsTitle>& arTitles, const std::vector<CNewsTitle>& batch)
{
    int nAdded = 0;
    for (const CNewsTitle& item : batch)
        if (arTitles.Add(item) >= 0)
            ++nAdded;
    return nAdded;
}

} // namespace

// Why the merge gives Add's result: in an array sorted by a key, Add inserts only at the head
// of the run of items the new one ties with, and always looks at that head first. So an item
// that ties with nothing goes in at its sorted place, one whose tie begins with an equal item
// is refused, and only a tie that begins with an unequal item depends on the search's path:
// then the whole batch goes through Add.
int AddTitles(CSortArray<CNewsTitle>& arTitles, std::vector<CNewsTitle>&& batch)
{
    if (batch.empty())
        return 0;
    const int nType = batch.front().m_nType;
    bool bPlain = NewsTitleHasPlainKey(nType);
    for (const CNewsTitle& item : batch)
        bPlain = bPlain && item.m_nType == nType;
    // Negative when a stands before b in the array's direction.
    const int nSign = arTitles.GetDirection() != 0 ? 1 : -1;
    auto place = [nSign](const CNewsTitle& a, const CNewsTitle& b)
    { return nSign * NewsTitleKeyOrder(a, b); };
    const INT_PTR nHeld = arTitles.GetSize();
    const CNewsTitle* pHeld = arTitles.GetData();
    for (INT_PTR i = 0; bPlain && i < nHeld; ++i)
        bPlain = pHeld[i].m_nType == nType && (i == 0 || place(pHeld[i - 1], pHeld[i]) <= 0);
    if (!bPlain)
        return AddNewsTitlesOneByOne(arTitles, batch);

    // Stable: the items of one tie keep the batch's order, in which Add would meet them.
    std::vector<int> order(batch.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return place(batch[a], batch[b]) < 0; });
    std::vector<int> accepted;
    accepted.reserve(batch.size());
    INT_PTR h = 0;
    for (size_t g = 0; g < order.size();)
    {
        const CNewsTitle& first = batch[order[g]];
        size_t gEnd = g + 1;
        while (gEnd < order.size() && place(first, batch[order[gEnd]]) == 0)
            ++gEnd;
        while (h < nHeld && place(pHeld[h], first) < 0)
            ++h;
        // The head of the tie when the later items of the batch arrive: the held one, or the
        // batch's first, which then goes in.
        size_t k = g;
        const CNewsTitle* pHead = &first;
        if (h < nHeld && place(pHeld[h], first) == 0)
            pHead = &pHeld[h];
        else
            accepted.push_back(order[k++]);
        for (; k < gEnd; ++k)
            if (!(*pHead == batch[order[k]]))
                return AddNewsTitlesOneByOne(arTitles, batch);
        g = gEnd;
    }
    if (accepted.empty())
        return 0;

    // Merged from the back, in place: no held item ties with an accepted one.
    const INT_PTR nNew = static_cast<INT_PTR>(accepted.size());
    arTitles.SetSize(nHeld + nNew);
    CNewsTitle* pData = arTitles.GetData();
    INT_PTR i = nHeld - 1;
    INT_PTR j = nNew - 1;
    for (INT_PTR k = nHeld + nNew - 1; j >= 0; --k)
    {
        CNewsTitle& item = batch[accepted[j]];
        if (i >= 0 && place(pData[i], item) > 0)
            pData[k] = std::move(pData[i--]);
        else
        {
            pData[k] = std::move(item);
            --j;
        }
    }
    return static_cast<int>(nNew);
}

} // namespace news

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
        if (after(GetAt(mid)))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
