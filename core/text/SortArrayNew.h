#pragma once
// CSortArrayNew: an array kept in the order of its elements' operator< (direction 1 ascending,
// 0 descending), filled one element at a time by bisection. Its insertion differs from
// CSortArray's: a new element goes in front of the first element of the searched range when it
// compares equal to it (operator==), so elements that are equal but not the same (trades of one
// day, say) come out in the reverse of the order they were inserted in, relative to one another.
#include "platform/win/base/Collections.h"

template <class T> class CSortArrayNew : public CArray<T, const T&>
{
public:
    explicit CSortArrayNew(int nDirection = 1) : m_nDirection(nDirection) {}

    // Where the element went.
    INT_PTR Insert(const T& element)
    {
        INT_PTR lo = 0;
        INT_PTR hi = this->GetSize() - 1;
        while (lo <= hi)
        {
            const T& first = this->ElementAt(lo);
            if (Before(element, first) || element == first)
                break;
            if (Before(this->ElementAt(hi), element))
            {
                lo = hi + 1;
                break;
            }
            const INT_PTR mid = (lo + hi) / 2;
            if (Before(this->ElementAt(mid), element))
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        this->InsertAt(lo, element);
        return lo;
    }

    int GetDirection() const { return m_nDirection; }

private:
    // Whether a stands in front of b in the array's direction.
    bool Before(const T& a, const T& b) const { return m_nDirection ? a < b : b < a; }

    int m_nDirection;
};
