/*
 * Checks that CSortArray keeps its elements ordered by an unsigned key and holds each key once. An
 * element type supplies its key through GetSortKey and can flip the direction with kSortReversed,
 * while a plain DWORD is its own key. Keys reads an array's keys in index order, so a test
 * compares the whole order at once.
 */
#include "core/text/SortArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct KeyedRecord
{
    DWORD m_dwKey;
    int m_nValue;
    DWORD GetSortKey() const { return m_dwKey; }
};

// With kSortReversed, direction 1 runs downwards and 0 upwards, the opposite of KeyedRecord.
struct ReversedRecord
{
    static constexpr bool kSortReversed = true;
    DWORD m_dwPrice;
    DWORD GetSortKey() const { return m_dwPrice; }
};

template <class T> std::vector<DWORD> Keys(const CSortArray<T>& arr)
{
    std::vector<DWORD> keys;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        keys.push_back(static_cast<DWORD>(CSortArray<T>::GetKey(arr[i])));
    return keys;
}

} // namespace

TEST(SortArrayTest, AddKeepsOrderInBothDirectionsAndRejectsHeldKeys)
{
    // Eleven inserts with nine distinct keys: the second 10 and the second 90 are the two
    // rejections expected below.
    const DWORD inserts[] = {50, 10, 90, 30, 70, 10, 90, 60, 20, 80, 40};
    struct Case
    {
        int nDirection;
        std::vector<DWORD> expected;
    };
    const Case cases[] = {
        {1, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {0, {90, 80, 70, 60, 50, 40, 30, 20, 10}},
    };
    for (const Case& c : cases)
    {
        CSortArray<KeyedRecord> arr(c.nDirection);
        int nRejected = 0;
        for (DWORD k : inserts)
        {
            // The index holds only until the next insert, which may shift the element, so it is
            // checked at once.
            const int i = arr.Add({k, static_cast<int>(k)});
            if (i < 0)
                ++nRejected;
            else
                EXPECT_EQ(arr[i].m_dwKey, k);
        }
        EXPECT_EQ(nRejected, 2) << "direction " << c.nDirection;
        EXPECT_EQ(Keys(arr), c.expected) << "direction " << c.nDirection;
        for (DWORD k : c.expected)
            EXPECT_EQ(arr[arr.Find(k)].m_dwKey, k);
        // 55 falls between held keys, 5 and 95 beyond either end.
        EXPECT_EQ(arr.Find(55), -1);
        EXPECT_EQ(arr.Find(5), -1);
        EXPECT_EQ(arr.Find(95), -1);
    }
}

TEST(SortArrayTest, KeysCompareAsUnsignedNumbers)
{
    CSortArray<KeyedRecord> arr;
    // Compared as signed numbers, this key and 0x80000000 would come before 1.
    arr.Add({0xFFFFFFFFu, 0});
    arr.Add({1, 0});
    arr.Add({0x80000000u, 0});
    EXPECT_EQ(Keys(arr), (std::vector<DWORD>{1, 0x80000000u, 0xFFFFFFFFu}));
}

TEST(SortArrayTest, SetOrAddReplacesTheElementWithTheSameKey)
{
    CSortArray<KeyedRecord> arr;
    arr.Add({5, 1});
    arr.Add({7, 2});
    // Add refuses a held key and leaves the old element alone; only SetOrAdd replaces it,
    // returning its index.
    EXPECT_EQ(arr.Add({5, 3}), -1);
    EXPECT_EQ(arr[0].m_nValue, 1);
    EXPECT_EQ(arr.SetOrAdd({5, 3}), 0);
    EXPECT_EQ(arr[0].m_nValue, 3);
    EXPECT_EQ(arr.SetOrAdd({6, 4}), 1);
    EXPECT_EQ(Keys(arr), (std::vector<DWORD>{5, 6, 7}));
}

TEST(SortArrayTest, ReversedElementsRunTheOtherWay)
{
    CSortArray<ReversedRecord> buy(1);
    CSortArray<ReversedRecord> sell(0);
    for (DWORD p : {10100u, 10300u, 10200u})
    {
        buy.Add({p});
        sell.Add({p});
    }
    EXPECT_EQ(Keys(buy), (std::vector<DWORD>{10300, 10200, 10100}));
    EXPECT_EQ(Keys(sell), (std::vector<DWORD>{10100, 10200, 10300}));
    EXPECT_EQ(buy.Find(10200), 1);
    EXPECT_EQ(sell.Find(10300), 2);
}

TEST(SortArrayTest, PlainNumbersAreTheirOwnKeys)
{
    CSortArray<DWORD> arr;
    for (DWORD v : {3u, 1u, 2u, 3u})
        arr.Add(v);
    EXPECT_EQ(Keys(arr), (std::vector<DWORD>{1, 2, 3}));
}
