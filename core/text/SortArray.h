#pragma once
// CSortArray: an array kept in key order, searched by bisection.
//
// The key of an element is what GetSortKey() returns when the element has it (its first field
// as a rule: a goods id, a date, a price), the element itself otherwise (numbers, pointers by
// address, or a class with its own ordering). With the direction flag 1, the value after
// construction, keys ascend; with 0 they descend. An element type that declares
// kSortReversed = true runs its comparison the other way (the buy levels of an order queue,
// direction 1, are kept in descending price order).
#include "platform/win/base/Collections.h"

#include <compare>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sortarray_detail
{

template <class T> decltype(auto) KeyOf(const T& e)
{
    if constexpr (requires { e.GetSortKey(); })
        return e.GetSortKey();
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(e);
    else
        return (e);
}

template <class T> constexpr bool IsReversed()
{
    if constexpr (requires { T::kSortReversed; })
        return T::kSortReversed;
    else
        return false;
}

} // namespace sortarray_detail

template <class T> class CSortArray : public CArray<T, const T&>
{
public:
    using Key = std::remove_cvref_t<decltype(sortarray_detail::KeyOf(std::declval<const T&>()))>;

    CSortArray() = default;
    explicit CSortArray(int nDirection) : m_nDirection(nDirection) {}
    CSortArray(const CSortArray& other)
        : CArray<T, const T&>(other), m_nDirection(other.m_nDirection)
    {
    }
    CSortArray& operator=(const CSortArray& other)
    {
        if (this != &other)
        {
            m_nDirection = other.m_nDirection;
            this->Copy(other);
        }
        return *this;
    }

    static Key GetKey(const T& e) { return sortarray_detail::KeyOf(e); }

    int GetDirection() const { return m_nDirection; }
    void SetDirection(int nDirection) { m_nDirection = nDirection; }

    // Index of the element with that key, or -1.
    int Find(const Key& key) const
    {
        int low = 0;
        int high = static_cast<int>(this->GetSize()) - 1;
        while (low <= high)
        {
            int mid = (low + high) / 2;
            int c = Order(key, GetKey(this->GetAt(mid)));
            if (c == 0)
                return mid;
            if (c > 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }

    // Inserts in order and returns the index; -1 (nothing inserted) when the key is held.
    // Appending in key order costs two comparisons.
    int Add(const T& e)
    {
        const int n = static_cast<int>(this->GetSize());
        if (n == 0)
        {
            this->InsertAt(0, e);
            return 0;
        }
        const Key key = GetKey(e);
        int c = Order(key, GetKey(this->GetAt(0)));
        if (c == 0)
            return -1;
        if (c < 0)
        {
            this->InsertAt(0, e);
            return 0;
        }
        c = Order(key, GetKey(this->GetAt(n - 1)));
        if (c == 0)
            return -1;
        if (c > 0)
        {
            this->InsertAt(n, e);
            return n;
        }
        int low = 0;
        int high = n - 1;
        while (low <= high)
        {
            int mid = (low + high) / 2;
            c = Order(key, GetKey(this->GetAt(mid)));
            if (c == 0)
                return -1;
            if (c > 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        this->InsertAt(low, e);
        return low;
    }

    // Replaces the element with the same key, or inserts it; returns its index.
    int SetOrAdd(const T& e)
    {
        int i = Find(GetKey(e));
        if (i >= 0)
        {
            this->SetAt(i, e);
            return i;
        }
        return Add(e);
    }

    // Negative when key a stands before key b in this array's order.
    int Order(const Key& a, const Key& b) const
    {
        int c = a < b ? -1 : (b < a ? 1 : 0);
        if (sortarray_detail::IsReversed<T>())
            c = -c;
        return m_nDirection ? c : -c;
    }

private:
    int m_nDirection = 1;
};
