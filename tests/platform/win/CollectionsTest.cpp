/*
 * Runs the array, list, map and typed-pointer collections through their public calls and compares
 * contents, counts, failures and element lifetimes with fixed expectations. Items and
 * ItemsBackwards flatten a collection into a vector of std::string, so a whole sequence is checked
 * in one comparison. Tracked holds a count of live instances shared by the lifetime tests, which
 * must bring it back to zero because the next one starts from it. Lists and maps are walked with a
 * POSITION that each fetching call moves on, and a null POSITION ends the loop.
 */
#include "platform/win/base/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Items(const CStringArray& a)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.emplace_back(a[i].GetString());
    return v;
}

// Serves the lists; a CStringArray goes to the plain overload above, which wins over a template on
// an equal match. The cast asks the element for its text pointer, which emplace_back then copies.
template <class L> std::vector<std::string> Items(const L& list)
{
    std::vector<std::string> v;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        v.emplace_back(static_cast<const char*>(list.GetNext(pos)));
    return v;
}

// Follows the links from tail to head, so a node joined in only one direction shows up as a
// difference from Items.
template <class L> std::vector<std::string> ItemsBackwards(const L& list)
{
    std::vector<std::string> v;
    for (POSITION pos = list.GetTailPosition(); pos;)
        v.emplace_back(static_cast<const char*>(list.GetPrev(pos)));
    return v;
}

// Counts live instances, to catch elements that are never destroyed or destroyed twice.
struct Tracked
{
    static int live;
    int value = 0;
    Tracked() { ++live; }
    Tracked(int v) : value(v) { ++live; }
    // Declaring the copy constructor suppresses the implicit move constructor, so moves also come
    // through here and are counted.
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    // Assignment neither creates nor ends an object, so the count stays as it is.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    // Lets CList::Find locate an element by value, as in Find(Tracked(2)).
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

} // namespace

TEST(CArray, InsertAndRemoveKeepCStringValues)
{
    CStringArray a;
    for (const char* s : {"中文", "b", "c"})
        a.Add(s);
    a.InsertAt(1, CString("插入"), 2);
    EXPECT_EQ(Items(a), (std::vector<std::string>{"中文", "插入", "插入", "b", "c"}));
    a.RemoveAt(0, 2);
    EXPECT_EQ(Items(a), (std::vector<std::string>{"插入", "b", "c"}));
    a.InsertAt(0, a[2]); // an element of the array itself, which moves during the insert
    EXPECT_EQ(Items(a), (std::vector<std::string>{"c", "插入", "b", "c"}));
    // The array holds 4 elements here, so indexes 4 and 5 are filled with empty strings and "x"
    // lands at 6.
    a.InsertAt(6, CString("x")); // past the end: grows with empty strings first
    EXPECT_EQ(Items(a), (std::vector<std::string>{"c", "插入", "b", "c", "", "", "x"}));
    EXPECT_EQ(a.GetUpperBound(), 6);

    CStringArray other;
    other.Add("o1");
    other.Add("o2");
    // Inserts the whole other array: its two elements take indexes 1 and 2, and what stood at 1
    // moves to 3. The size goes from 7 to 9.
    a.InsertAt(1, &other);
    EXPECT_EQ(a[1], "o1");
    EXPECT_EQ(a[2], "o2");
    EXPECT_EQ(a[3], "插入");
    // Append returns the index of the first added element, which is the old size, 9. The source is
    // the array itself, so its size must be taken before growing: 9 becomes 18, and "x" at 8
    // appears again at 17.
    EXPECT_EQ(a.Append(a), 9);
    EXPECT_EQ(a.GetSize(), 18);
    EXPECT_EQ(a[17], "x");

    // Index 20 is past the size of 18, so the array grows to 21. The value is a reference into the
    // same array and must survive that growth.
    a.SetAtGrow(20, a[0]);
    EXPECT_EQ(a.GetSize(), 21);
    EXPECT_EQ(a[20], "c");
    a.ElementAt(20) += "!";
    EXPECT_EQ(a.GetAt(20), "c!");

    CStringArray copy;
    copy.Copy(a);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(copy.GetCount(), 21);
    EXPECT_EQ(copy[20], "c!");
}

TEST(CArray, SetSizeZeroFillsAndBadIndexesThrow)
{
    CDWordArray d;
    d.SetSize(5, 16);
    for (INT_PTR i = 0; i < d.GetSize(); ++i)
        EXPECT_EQ(d[i], 0u);
    // A nonzero value goes in the last slot, then the array shrinks to 2 and regrows to 5. The 9
    // must not reappear from storage that was kept.
    d[4] = 9;
    d.SetSize(2);
    d.SetSize(5);
    EXPECT_EQ(d[4], 0u) << "regrown elements are fresh";
    EXPECT_EQ(d.GetData()[1], 0u);

    // Each operation must throw std::out_of_range and leave the size at 5, which also gives the
    // next case the same start. RemoveAt(4, 2) begins at a valid index but would end at 6.
    struct
    {
        const char* what;
        std::function<void(CDWordArray&)> op;
    } bad[] = {
        {"GetAt(-1)", [](CDWordArray& a) { a.GetAt(-1); }},
        {"operator[](size)", [](CDWordArray& a) { a[a.GetSize()]; }},
        {"SetAt(size)", [](CDWordArray& a) { a.SetAt(a.GetSize(), 1); }},
        {"RemoveAt past end", [](CDWordArray& a) { a.RemoveAt(4, 2); }},
        {"RemoveAt(-1)", [](CDWordArray& a) { a.RemoveAt(-1); }},
        {"SetSize(-1)", [](CDWordArray& a) { a.SetSize(-1); }},
    };
    for (const auto& b : bad)
    {
        EXPECT_THROW(b.op(d), std::out_of_range) << b.what;
        EXPECT_EQ(d.GetSize(), 5) << b.what;
    }
}

TEST(CArray, ElementsAreConstructedAndDestroyedOnce)
{
    {
        CArray<Tracked, const Tracked&> a;
        for (int i = 0; i < 10; ++i)
            a.Add(Tracked(i));
        // 10 added plus 4 inserted makes 14, removing 5 leaves 9, and SetSize(20) constructs 11
        // more, giving 20 live. The temporaries passed in are gone by the end of their own
        // statements.
        a.InsertAt(3, Tracked(100), 4);
        a.RemoveAt(0, 5);
        a.SetSize(20);
        EXPECT_EQ(Tracked::live, 20);
        CArray<Tracked, const Tracked&> b(a);
        EXPECT_EQ(Tracked::live, 40);
        a.RemoveAll();
        EXPECT_EQ(Tracked::live, 20);
    }
    // Both arrays went out of scope with the inner block, so their destructors have run by now.
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CList, AddInsertRemoveAndWalkBothWays)
{
    CStringList l;
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    l.AddTail("b");
    l.AddHead("a");
    POSITION c = l.AddTail("c");
    l.InsertBefore(c, "b2");
    l.InsertAfter(c, "d");
    // With a null position, InsertBefore adds at the head and InsertAfter adds at the tail.
    l.InsertBefore(nullptr, "head");
    l.InsertAfter(nullptr, "tail");
    EXPECT_EQ(Items(l), (std::vector<std::string>{"head", "a", "b", "b2", "c", "d", "tail"}));
    EXPECT_EQ(ItemsBackwards(l),
              (std::vector<std::string>{"tail", "d", "c", "b2", "b", "a", "head"}));
    EXPECT_EQ(l.GetCount(), 7);
    EXPECT_EQ(l.GetHead(), "head");
    EXPECT_EQ(l.GetTail(), "tail");

    // Remove every element starting with 'b' while walking: GetNext has already moved on.
    for (POSITION pos = l.GetHeadPosition(); pos;)
    {
        // GetNext overwrites pos, so the position of the node it reads has to be saved first for
        // RemoveAt.
        POSITION cur = pos;
        if (l.GetNext(pos)[0] == 'b')
            l.RemoveAt(cur);
    }
    EXPECT_EQ(Items(l), (std::vector<std::string>{"head", "a", "c", "d", "tail"}));

    EXPECT_EQ(l.RemoveHead(), "head");
    EXPECT_EQ(l.RemoveTail(), "tail");
    POSITION found = l.Find("c");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(l.GetAt(found), "c");
    l.SetAt(found, "中");
    EXPECT_EQ(l.Find("c"), nullptr);
    // The list is now "a", "中", "d". The search begins after the given node, so the "a" at the
    // head is not found.
    EXPECT_EQ(l.Find("a", l.GetHeadPosition()), nullptr) << "searches after the start position";
    EXPECT_EQ(l.GetAt(l.FindIndex(1)), "中");
    // Indexes 0 to 2 exist; one outside them gives a null position instead of an exception.
    EXPECT_EQ(l.FindIndex(3), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);

    l.AddTail(&l); // a list appended to itself doubles once
    EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "中", "d", "a", "中", "d"}));
    CStringList front;
    front.AddTail("x");
    front.AddTail("y");
    // The added list keeps its own order in front: "x", then "y". That makes 6 + 2 = 8 elements,
    // the count the copy still has after RemoveAll.
    l.AddHead(&front);
    EXPECT_EQ(Items(l).front(), "x");
    EXPECT_EQ(Items(l)[1], "y");

    CStringList copy(l);
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_THROW(l.RemoveHead(), std::out_of_range);
    EXPECT_THROW(l.GetTail(), std::out_of_range);
    EXPECT_EQ(copy.GetCount(), 8);
}

TEST(CList, ElementsAreDestroyed)
{
    {
        CList<Tracked, const Tracked&> l;
        for (int i = 0; i < 5; ++i)
            l.AddTail(Tracked(i));
        l.RemoveAt(l.Find(Tracked(2)));
        // Of 5 elements one was removed by value and one is now returned by value, so 3 in the
        // list plus t make 4 live.
        Tracked t = l.RemoveHead();
        EXPECT_EQ(t.value, 0);
        EXPECT_EQ(Tracked::live, 4);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CMap, LookupSetRemoveAcrossGrowth)
{
    CMap<int, int, CString, const CString&> m;
    m.InitHashTable(7);
    EXPECT_EQ(m.GetHashTableSize(), 7u);
    for (int i = 0; i < 1000; ++i)
    {
        CString v;
        v.Format("值%d", i);
        // Multiplying by 7919 spreads the keys out and leaves gaps, so keys 1, 5 and 6 are known
        // to be absent. The largest, 999 * 7919 = 7911081, fits an int.
        m.SetAt(i * 7919, v);
    }
    EXPECT_EQ(m.GetCount(), 1000);
    EXPECT_GT(m.GetHashTableSize(), 7u) << "the table grows as it fills";
    for (int i = 0; i < 1000; i += 37)
    {
        CString v;
        ASSERT_TRUE(m.Lookup(i * 7919, v)) << i;
        CString want;
        want.Format("值%d", i);
        EXPECT_EQ(v, want);
    }
    CString v("unchanged");
    // A failed lookup must leave the caller's variable as it was.
    EXPECT_FALSE(m.Lookup(1, v));
    EXPECT_EQ(v, "unchanged");
    EXPECT_TRUE(m.RemoveKey(0));
    EXPECT_FALSE(m.RemoveKey(0));
    EXPECT_EQ(m.GetCount(), 999);
    EXPECT_EQ(m[5].GetLength(), 0) << "operator[] inserts an empty value";
    EXPECT_EQ(m.GetCount(), 1000);
    m[5] += "x";
    EXPECT_EQ(m.PLookup(5)->value, "x");
    // Unlike operator[], PLookup inserts nothing and returns null for an absent key.
    EXPECT_EQ(m.PLookup(6), nullptr);

    // Iteration visits every entry once; removing the entry just visited is allowed.
    std::set<int> seen;
    for (POSITION pos = m.GetStartPosition(); pos;)
    {
        int key;
        CString value;
        m.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.insert(key).second) << key;
        // 7919 is odd, so a key is odd exactly when its i is. This drops about half the entries
        // during the walk, yet all 1000 must still be seen, and the second walk must meet only
        // even keys.
        if (key % 2)
            m.RemoveKey(key);
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (POSITION pos = m.GetStartPosition(); pos;)
    {
        int key;
        CString value;
        m.GetNextAssoc(pos, key, value);
        EXPECT_EQ(key % 2, 0);
    }
    m.RemoveAll();
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(CMap, NamedMapsWithGbkKeys)
{
    CMapStringToString names;
    names.SetAt("600000", "浦发银行");
    names["000001"] = "平安银行";
    names.SetAt(CString("SH"), "上海");
    CString v;
    EXPECT_TRUE(names.Lookup("600000", v));
    EXPECT_EQ(v, "浦发银行");
    EXPECT_TRUE(names.Lookup(CString("000001"), v));
    EXPECT_EQ(v, "平安银行");
    EXPECT_FALSE(names.Lookup("sh", v)) << "keys are case-sensitive";
    // Setting a present key replaces its value, so the count stays at 3.
    names.SetAt("600000", "改名");
    EXPECT_EQ(names.GetCount(), 3);
    // A std::map sorts the entries, so the comparison does not depend on the hash table's walk
    // order.
    std::map<std::string, std::string> all;
    for (POSITION pos = names.GetStartPosition(); pos;)
    {
        CString key, value;
        names.GetNextAssoc(pos, key, value);
        all[key.GetString()] = value.GetString();
    }
    EXPECT_EQ(all, (std::map<std::string, std::string>{
                       {"000001", "平安银行"}, {"600000", "改名"}, {"SH", "上海"}}));

    CMapStringToPtr ptrs;
    int a = 1, b = 2;
    ptrs["中文键"] = &a;
    ptrs.SetAt("b", &b);
    void* p = nullptr;
    EXPECT_TRUE(ptrs.Lookup("中文键", p));
    EXPECT_EQ(p, &a);
    EXPECT_TRUE(ptrs.IsKindOf(RUNTIME_CLASS(CMapStringToPtr)));
    EXPECT_TRUE(ptrs.IsKindOf(RUNTIME_CLASS(CObject)));

    CMapPtrToPtr pp;
    pp[&a] = &b;
    EXPECT_TRUE(pp.Lookup(&a, p));
    EXPECT_EQ(p, &b);
    EXPECT_FALSE(pp.Lookup(&b, p));

    CMapWordToPtr wp;
    // 65535 is the largest WORD, the top end of the key range.
    wp.SetAt(65535, &a);
    EXPECT_TRUE(wp.Lookup(65535, p));
    CMapStringToString copy(names);
    names.RemoveAll();
    EXPECT_TRUE(copy.Lookup("SH", v));
}

TEST(CMap, ValuesAndKeysAreDestroyed)
{
    {
        CMap<int, int, Tracked, const Tracked&> m;
        for (int i = 0; i < 100; ++i)
            m.SetAt(i, Tracked(i));
        // 100 values less the removed one leave 99, and copying the map doubles that to 198.
        m.RemoveKey(3);
        EXPECT_EQ(Tracked::live, 99);
        CMap<int, int, Tracked, const Tracked&> copy(m);
        EXPECT_EQ(Tracked::live, 198);
    }
    EXPECT_EQ(Tracked::live, 0);
}

namespace
{
// The typed collections below store only pointers to these items, which live on the test's stack
// and outlast the collections' use.
struct CTestItem
{
    int id;
};
} // namespace

TEST(CTypedPtr, TypedViewsOfPointerCollections)
{
    CTestItem one{1}, two{2};
    CTypedPtrArray<CPtrArray, CTestItem*> arr;
    arr.Add(&one);
    arr.Add(&two);
    EXPECT_EQ(arr[1]->id, 2);
    // Assigning through the subscript must replace the stored pointer, so index 0 now leads to the
    // item with id 2.
    arr[0] = &two;
    EXPECT_EQ(arr.GetAt(0)->id, 2);

    CTypedPtrList<CPtrList, CTestItem*> list;
    list.AddTail(&one);
    list.AddHead(&two);
    POSITION pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos)->id, 2);
    EXPECT_EQ(list.GetNext(pos)->id, 1);
    EXPECT_EQ(list.RemoveTail(), &one);

    CTypedPtrMap<CMapStringToPtr, CString, CTestItem*> map;
    map.SetAt("one", &one);
    map["two"] = &two;
    CTestItem* found = nullptr;
    EXPECT_TRUE(map.Lookup("two", found));
    EXPECT_EQ(found, &two);
    for (POSITION p = map.GetStartPosition(); p;)
    {
        CString key;
        CTestItem* item;
        map.GetNextAssoc(p, key, item);
        // The expected id follows from the key, so either walk order passes.
        EXPECT_EQ(key == "one" ? 1 : 2, item->id);
    }
}
