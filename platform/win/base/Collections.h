/*
 * Provides arrays over std::vector, doubly linked lists, and hash maps whose entries are allocated
 * one by one. Lists and maps hand out node addresses as POSITION values; null marks the end, and
 * reading an element through it throws. Maps hash a key with HashKey, take the remainder as bucket
 * and settle matches with CompareElements, so those two must agree on equality. The
 * macro-generated classes fix the element types, and the CTyped templates add casts around them
 * but no data.
 */
#pragma once
// The MFC collections: CArray, CList and CMap templates and their named instances.
//
// Elements are real C++ objects (constructed, copied and destroyed properly), so CString and
// other class types are fine. An index or position outside the collection throws
// std::out_of_range, as the MFC release build throws instead of reading past the end.
//
// CMap is a chained hash table that grows as it fills. Its iteration order (GetStartPosition /
// GetNextAssoc) is unspecified and changes as entries are added: code must not depend on it.
// Removing the entry just returned by GetNextAssoc while iterating is safe; adding is not.
// HashKey may be specialized for a key type, as in MFC: template <> UINT HashKey(ARG_KEY).
#include "platform/win/base/Object.h"
#include "platform/win/base/String.h"

#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct __POSITION
{
};
typedef __POSITION* POSITION;

namespace pelvar
{
[[noreturn]] void ThrowCollectionIndex(const char* what);

inline UINT MixHash(uint64_t v)
{
    // Multiplication carries information only towards higher bits, so the high half is folded down
    // before and after it. For v = 1 the product is 0xff51afd7ed558ccd, the last shift gives
    // 0x7fa8d7eb, and the result is 0x92fd5b26.
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<UINT>(v);
}

inline UINT StringHash(const char* s)
{
    // FNV-1a over the bytes.
    uint32_t h = 2166136261u;
    // A null pointer skips the loop and hashes like an empty string. The cast keeps bytes from
    // 0x80 up from being sign-extended.
    if (s)
        for (; *s; ++s)
            h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}
} // namespace pelvar

// Equal keys must yield equal hashes, because CMap compares the stored hash before it calls
// CompareElements. CMap selects the function by ARG_KEY, not KEY: CMapStringToPtr hashes an LPCSTR
// although it stores a CString.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key)
{
    using K = std::remove_cvref_t<ARG_KEY>;
    // The order of the tests counts. A const char* is also a pointer, so the text test has to come
    // before the pointer test; otherwise the same text at two addresses would give two hashes and
    // a lookup would miss.
    if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
        return pelvar::MixHash(static_cast<uint64_t>(key));
    else if constexpr (std::is_convertible_v<const K&, const char*>)
        return pelvar::StringHash(static_cast<const char*>(key));
    else if constexpr (std::is_pointer_v<K>)
        return pelvar::MixHash(reinterpret_cast<uintptr_t>(key));
    else
        return static_cast<UINT>(std::hash<K>()(key));
}

template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    // The two types may differ: a map with CString keys and LPCSTR arguments compares a CString
    // with a const char*. For raw pointer elements this compares addresses, not the objects
    // pointed to.
    return *pElement1 == *pElement2;
}

// ---------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject
{
    // std::vector<bool> packs its elements into bits, so neither GetData nor the TYPE& returned by
    // GetAt could work for it.
    static_assert(!std::is_same_v<TYPE, bool>, "use BOOL: CArray<bool> has no contiguous data");

public:
    CArray() = default;
    CArray(const CArray& other) : CObject(), m_data(other.m_data), m_nGrowBy(other.m_nGrowBy) {}
    CArray(CArray&& other) noexcept : CObject(), m_data(std::move(other.m_data)) {}
    CArray& operator=(const CArray& other)
    {
        Copy(other);
        return *this;
    }
    CArray& operator=(CArray&& other) noexcept
    {
        m_data = std::move(other.m_data);
        return *this;
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // Gives -1 for an empty array, so a signed loop up to and including this bound runs zero
    // times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialized (zero for numbers and pointers). The growth step is
    // kept for callers that read it; storage grows geometrically either way.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            pelvar::ThrowCollectionIndex("CArray::SetSize");
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            pelvar::ThrowCollectionIndex("CArray::SetAtGrow");
        TYPE copy(newElement); // may refer to an element that moves when the array grows
        // Skipped slots are value-initialized: with 2 elements, SetAtGrow(5, x) resizes to 6,
        // leaves indexes 2 to 4 zero for numbers, and puts x at 5.
        if (static_cast<size_t>(nIndex) >= m_data.size())
            m_data.resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(copy);
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(TYPE(newElement));
        return GetSize() - 1;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        if (&src == this)
        {
            // vector::insert may not read from iterators into the vector it is changing, so
            // appending an array to itself goes through a copy: {1, 2} becomes {1, 2, 1, 2} and 2
            // is returned.
            std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        }
        else
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
        {
            m_data = src.m_data;
            m_nGrowBy = src.m_nGrowBy;
        }
    }
    // Inserting at or past the end first grows the array to nIndex.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            pelvar::ThrowCollectionIndex("CArray::InsertAt");
        // newElement may refer into this array, and the resize can move its storage, so the value
        // is taken first. With 2 elements, InsertAt(5, x, 2) grows to 5, then inserts and ends at
        // 7; with nCount 0 it ends at 5.
        TYPE copy(newElement);
        if (static_cast<size_t>(nIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nIndex));
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            pelvar::ThrowCollectionIndex("CArray::InsertAt");
        // Copied up front because pNewArray may be this array.
        std::vector<TYPE> copy(pNewArray->m_data);
        if (static_cast<size_t>(nStartIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // The range may end exactly at the size: with 5 elements, RemoveAt(3, 2) passes and
        // RemoveAt(3, 3) throws. A zero count is accepted even at index 5.
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            pelvar::ThrowCollectionIndex("CArray::RemoveAt");
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // Range-for over the elements.
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    // Gives GetAt, SetAt, ElementAt and operator[] one rule: 0 up to size - 1, so an empty array
    // rejects index 0 too.
    size_t Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_data.size())
            pelvar::ThrowCollectionIndex("CArray index");
        return static_cast<size_t>(nIndex);
    }

    // Reallocation of this vector invalidates references, iterators and GetData pointers obtained
    // earlier.
    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// ---------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject
{
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    // nBlockSize has no effect, since nodes are allocated singly with new.
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CList(const CList& other) : CObject() { AddTail(const_cast<CList*>(&other)); }
    CList& operator=(const CList& other)
    {
        if (&other != this)
        {
            RemoveAll();
            AddTail(const_cast<CList*>(&other));
        }
        return *this;
    }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return Head()->data; }
    const TYPE& GetHead() const { return Head()->data; }
    TYPE& GetTail() { return Tail()->data; }
    const TYPE& GetTail() const { return Tail()->data; }

    TYPE RemoveHead()
    {
        CNode* n = Head();
        // The value is moved out before Unlink deletes the node that holds it. An empty list has
        // already thrown in Head.
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* n = Tail();
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement); }
    void AddHead(CList* pNewList)
    {
        if (!pNewList)
            return;
        // The copy allows pNewList to be this list. Walking it from the tail while pushing at the
        // head keeps the order: {1, 2} added to {3, 4} pushes 2, then 1, giving {1, 2, 3, 4}.
        CList copy(*pNewList);
        for (POSITION pos = copy.GetTailPosition(); pos;)
            AddHead(copy.GetPrev(pos));
    }
    void AddTail(CList* pNewList)
    {
        if (!pNewList)
            return;
        INT_PTR n = pNewList->GetCount(); // the list may be this one
        POSITION pos = pNewList->GetHeadPosition();
        // The fixed count ends the loop. Appending {1, 2} to itself adds two nodes and stops,
        // although pos by then points at the first added node.
        for (INT_PTR i = 0; i < n; ++i)
            AddTail(TYPE(pNewList->GetNext(pos)));
    }
    void RemoveAll()
    {
        while (m_pHead)
        {
            CNode* next = m_pHead->pNext;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // rPosition moves on before the element is returned and becomes null after the tail; calling
    // again with null throws. A caller that keeps the old position can therefore remove that
    // element and go on with rPosition.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = ToPos(n->pNext);
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* n = Node(rPosition);
        rPosition = ToPos(n->pNext);
        return n->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = ToPos(n->pPrev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* n = Node(rPosition);
        rPosition = ToPos(n->pPrev);
        return n->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    // The position must come from a node still in this list; Node detects null only.
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = position ? Node(position) : m_pHead;
        // The node is built, with the element copied, before any link changes, so a throwing copy
        // leaves the list as it was. Inserting before C in A, C gives a node between them, and
        // then both neighbours are pointed at it. In an empty list the node becomes both head and
        // tail.
        CNode* n = new CNode{at, at ? at->pPrev : nullptr, TYPE(newElement)};
        if (!at)
            m_pTail = n;
        else
            at->pPrev = n;
        if (n->pPrev)
            n->pPrev->pNext = n;
        else
            m_pHead = n;
        ++m_nCount;
        return ToPos(n);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* at = position ? Node(position) : m_pTail;
        CNode* n = new CNode{at ? at->pNext : nullptr, at, TYPE(newElement)};
        if (!at)
            m_pHead = n;
        else
            at->pNext = n;
        if (n->pNext)
            n->pNext->pPrev = n;
        else
            m_pTail = n;
        ++m_nCount;
        return ToPos(n);
    }

    // The first element equal to searchValue after startAfter (from the head when null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        // Passing back the position just returned finds the next match, and passing the tail's
        // position gives null.
        CNode* n = startAfter ? Node(startAfter)->pNext : m_pHead;
        for (; n; n = n->pNext)
            if (CompareElements<TYPE, std::remove_cvref_t<ARG_TYPE>>(&n->data, &searchValue))
                return ToPos(n);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // An index out of range yields null here, not an exception. A valid one costs a walk from
        // the head.
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* n = m_pHead;
        while (nIndex-- > 0)
            n = n->pNext;
        return ToPos(n);
    }

private:
    // A position is the node's own address, so it stays valid while other elements are inserted or
    // removed and dies with its node.
    static POSITION ToPos(CNode* n) { return reinterpret_cast<POSITION>(n); }
    static CNode* Node(POSITION p)
    {
        if (!p)
            pelvar::ThrowCollectionIndex("CList position");
        return reinterpret_cast<CNode*>(p);
    }
    CNode* Head() const
    {
        if (!m_pHead)
            pelvar::ThrowCollectionIndex("CList is empty");
        return m_pHead;
    }
    CNode* Tail() const
    {
        if (!m_pTail)
            pelvar::ThrowCollectionIndex("CList is empty");
        return m_pTail;
    }
    // Each neighbour, or the list end where there is none, is pointed past n before the delete.
    // Removing a sole node nulls both ends.
    void Unlink(CNode* n)
    {
        (n->pPrev ? n->pPrev->pNext : m_pHead) = n->pNext;
        (n->pNext ? n->pNext->pPrev : m_pTail) = n->pPrev;
        delete n;
        --m_nCount;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---------------------------------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject
{
public:
    class CPair
    {
    public:
        // Const because the key decides the bucket; altering it in place would leave the entry in
        // a chain where lookups do not search.
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

private:
    class CAssoc : public CPair
    {
    public:
        CAssoc(ARG_KEY keyval, UINT hash) : CPair(keyval), nHashValue(hash) {}
        CAssoc* pNext = nullptr;
        // The full hash, kept so that Rehash and Next can work out the bucket without calling
        // HashKey, and lookups can skip the key comparison when hashes differ.
        UINT nHashValue;
    };

public:
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMap(const CMap& other) : CObject() { CopyFrom(other); }
    CMap& operator=(const CMap& other)
    {
        if (&other != this)
        {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        if (CAssoc* a = Find(key))
        {
            rValue = a->value;
            return TRUE;
        }
        return FALSE;
    }
    const CPair* PLookup(ARG_KEY key) const { return Find(key); }
    CPair* PLookup(ARG_KEY key) { return Find(key); }

    // The value of key, inserted value-initialized when absent.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* a = Find(key))
            return a->value;
        // Growth comes before the bucket is chosen, because the remainder depends on the bucket
        // count. From 17 buckets the table grows when an insertion finds 34 entries, to 68, and
        // next at 136, to 272.
        if (m_buckets.empty())
            m_buckets.assign(kDefaultBuckets, nullptr);
        else if (m_nCount >= static_cast<INT_PTR>(m_buckets.size()) * 2)
            Rehash(m_buckets.size() * 4);
        UINT h = HashKey<ARG_KEY>(key);
        // The new entry goes to the front of its chain. Entries are separate allocations, so the
        // returned reference survives later growth.
        CAssoc* a = new CAssoc(key, h);
        CAssoc*& head = m_buckets[h % m_buckets.size()];
        a->pNext = head;
        head = a;
        ++m_nCount;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT h = HashKey<ARG_KEY>(key);
        // pp points at the link leading to the current entry, be it the bucket or the previous
        // entry's pNext, so one assignment unlinks the first or a later entry alike.
        for (CAssoc** pp = &m_buckets[h % m_buckets.size()]; *pp; pp = &(*pp)->pNext)
        {
            CAssoc* a = *pp;
            if (a->nHashValue == h &&
                CompareElements<KEY, std::remove_cvref_t<ARG_KEY>>(&a->key, &key))
            {
                *pp = a->pNext;
                delete a;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        // The bucket vector keeps its size, so a refilled map starts with the table it had grown
        // to.
        for (CAssoc*& head : m_buckets)
        {
            while (head)
            {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        m_nCount = 0;
    }

    // Sets the number of buckets. (The table also grows by itself as it fills.)
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        if (hashSize == 0)
            hashSize = kDefaultBuckets;
        // Entries already present are carried over, and the table can also shrink. The growth
        // limit follows the new size: with 5 buckets, the 11th new key expands the table to 20.
        if (m_buckets.empty())
            m_buckets.assign(hashSize, nullptr);
        else
            Rehash(hashSize);
    }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }

    // Iteration in unspecified order.
    POSITION GetStartPosition() const { return ToPos(FirstFrom(0)); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* a = Assoc(rNextPosition);
        rKey = a->key;
        rValue = a->value;
        rNextPosition = ToPos(Next(a));
    }
    const CPair* PGetFirstAssoc() const { return FirstFrom(0); }
    CPair* PGetFirstAssoc() { return FirstFrom(0); }
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const
    {
        // The cast holds only for pairs handed out by a map, which are CAssoc nodes, not for
        // copies of a CPair. The next entry is derived from the pair itself, so remove it after
        // this call, not before.
        return pAssocRet ? Next(static_cast<const CAssoc*>(pAssocRet)) : nullptr;
    }
    CPair* PGetNextAssoc(const CPair* pAssocRet)
    {
        return pAssocRet ? Next(static_cast<const CAssoc*>(pAssocRet)) : nullptr;
    }

private:
    static constexpr UINT kDefaultBuckets = 17;

    static POSITION ToPos(CAssoc* a) { return reinterpret_cast<POSITION>(a); }
    static CAssoc* Assoc(POSITION p)
    {
        if (!p)
            pelvar::ThrowCollectionIndex("CMap position");
        return reinterpret_cast<CAssoc*>(p);
    }
    CAssoc* FirstFrom(size_t bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket])
                return m_buckets[bucket];
        return nullptr;
    }
    CAssoc* Next(const CAssoc* a) const
    {
        if (a->pNext)
            return a->pNext;
        // The chain is done, so the search goes on in the bucket after this entry's own: hash 20
        // in 17 buckets sits in bucket 3, and the scan resumes at 4.
        return FirstFrom(a->nHashValue % m_buckets.size() + 1);
    }
    CAssoc* Find(ARG_KEY key) const
    {
        // An unused map has no buckets, and the remainder below would divide by zero.
        if (m_buckets.empty())
            return nullptr;
        UINT h = HashKey<ARG_KEY>(key);
        for (CAssoc* a = m_buckets[h % m_buckets.size()]; a; a = a->pNext)
            if (a->nHashValue == h &&
                CompareElements<KEY, std::remove_cvref_t<ARG_KEY>>(&a->key, &key))
                return a;
        return nullptr;
    }
    void Rehash(size_t n)
    {
        // Allocated before any entry moves, so a failed allocation leaves the table intact. n must
        // not be zero, which both callers ensure.
        std::vector<CAssoc*> buckets(n, nullptr);
        for (CAssoc* head : m_buckets)
            while (head)
            {
                // Nodes are relinked, not copied, so positions and references to values stay
                // valid, while the order changes. Hash 20 moves from bucket 3 of 17 to bucket 20
                // of 68.
                CAssoc* next = head->pNext;
                CAssoc*& to = buckets[head->nHashValue % n];
                head->pNext = to;
                to = head;
                head = next;
            }
        m_buckets.swap(buckets);
    }
    void CopyFrom(const CMap& other)
    {
        // Adds to whatever is present, so both callers start from an empty map. The bucket count
        // of other is not taken over.
        for (const CPair* p = other.PGetFirstAssoc(); p; p = other.PGetNextAssoc(p))
            (*this)[p->key] = p->value;
    }

    // Empty until the first insertion or InitHashTable. Each slot heads a singly linked chain of
    // entries owned by this map.
    std::vector<CAssoc*> m_buckets;
    INT_PTR m_nCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The named collections.

#define PELVAR_NAMED_COLLECTION(name, ...)                                                         \
    class name : public __VA_ARGS__                                                                \
    {                                                                                              \
        DECLARE_DYNAMIC(name)                                                                      \
        typedef __VA_ARGS__ Base;                                                                  \
                                                                                                   \
    public:                                                                                        \
        using Base::Base;                                                                          \
        name() = default;                                                                          \
        name(const name&) = default;                                                               \
        name& operator=(const name&) = default;                                                    \
    }

// Each use generates a class that inherits the template's constructors. A class added here also
// needs its IMPLEMENT_DYNAMIC line in Collections.cpp, since DECLARE_DYNAMIC only declares.
PELVAR_NAMED_COLLECTION(CStringArray, CArray<CString, const CString&>);
PELVAR_NAMED_COLLECTION(CPtrArray, CArray<void*, void*>);
PELVAR_NAMED_COLLECTION(CByteArray, CArray<BYTE, BYTE>);
PELVAR_NAMED_COLLECTION(CWordArray, CArray<WORD, WORD>);
PELVAR_NAMED_COLLECTION(CDWordArray, CArray<DWORD, DWORD>);
PELVAR_NAMED_COLLECTION(CUIntArray, CArray<UINT, UINT>);
// Only the pointers are stored: removing elements or destroying the collection does not delete the
// objects.
PELVAR_NAMED_COLLECTION(CObArray, CArray<CObject*, CObject*>);
PELVAR_NAMED_COLLECTION(CObList, CList<CObject*, CObject*>);
PELVAR_NAMED_COLLECTION(CPtrList, CList<void*, void*>);
PELVAR_NAMED_COLLECTION(CStringList, CList<CString, const CString&>);
PELVAR_NAMED_COLLECTION(CMapStringToPtr, CMap<CString, LPCSTR, void*, void*>);
PELVAR_NAMED_COLLECTION(CMapStringToOb, CMap<CString, LPCSTR, CObject*, CObject*>);
PELVAR_NAMED_COLLECTION(CMapStringToString, CMap<CString, LPCSTR, CString, LPCSTR>);
PELVAR_NAMED_COLLECTION(CMapPtrToPtr, CMap<void*, void*, void*, void*>);
PELVAR_NAMED_COLLECTION(CMapWordToPtr, CMap<WORD, WORD, void*, void*>);
PELVAR_NAMED_COLLECTION(CMapWordToOb, CMap<WORD, WORD, CObject*, CObject*>);

// Typed views of the pointer collections.
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex)
    {
        // Views the stored slot itself as a TYPE, so that assigning through the result changes the
        // array. With a CObject* base, this needs CObject to lie at the start of the object TYPE
        // points to.
        return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex));
    }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    // A name declared here hides the base overloads of that name, which is why both forms of
    // InsertAt are repeated.
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray)
    {
        BASE_CLASS::InsertAt(nStartIndex, pNewArray);
    }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
    const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(BASE_CLASS::GetData()); }
};

template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS
{
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    // With CPtrList or CObList as base, overload resolution prefers the nearer CList* to void* or
    // CObject*, so the elements are added, not the list's address.
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE& GetNext(POSITION& rPosition)
    {
        return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition));
    }
    TYPE GetNext(POSITION& rPosition) const
    {
        return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition));
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition));
    }
    TYPE GetPrev(POSITION& rPosition) const
    {
        return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition));
    }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertBefore(position, newElement);
    }
    POSITION InsertAfter(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertAfter(position, newElement);
    }
};

template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        // The base writes into its own value type, so a local stands between. Unlike the base, a
        // miss also writes rValue, from the value-initialized v.
        typename BASE_CLASS::BASE_VALUE v{};
        BOOL found = BASE_CLASS::Lookup(key, v);
        rValue = static_cast<VALUE>(v);
        return found;
    }
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key)
    {
        // An absent key is inserted by the base with a null value before the slot is returned.
        return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        // The base needs references to its own key and value types, so the results are converted
        // afterwards. rPosition goes straight through and is advanced by the base.
        typename BASE_CLASS::BASE_KEY k{};
        typename BASE_CLASS::BASE_VALUE v{};
        BASE_CLASS::GetNextAssoc(rPosition, k, v);
        rKey = static_cast<KEY>(k);
        rValue = static_cast<VALUE>(v);
    }
};
