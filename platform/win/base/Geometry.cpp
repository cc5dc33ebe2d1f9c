/*
 * Does the rectangle arithmetic on plain RECTs, answering null pointers with FALSE, except that
 * IsRectEmpty counts null as empty. Intersection, union and subtraction write dst only after they
 * have read both sources, so dst may be one of them. Their empty results are stored as four zeros,
 * whatever coordinates the calculation gave.
 */
#include "platform/win/base/Geometry.h"

#include <algorithm>

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    lprc->left = xLeft, lprc->top = yTop, lprc->right = xRight, lprc->bottom = yBottom;
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc)
{
    // An inverted rectangle is empty too: left 10 with right 4 holds no point.
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    if (!a || !b)
        return FALSE;
    // Compares coordinates, not area, so two empty rectangles at different places are unequal.
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* lprc, POINT pt)
{
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
           pt.y < lprc->bottom;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx, lprc->right += dx, lprc->top += dy, lprc->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left -= dx, lprc->right += dx, lprc->top -= dy, lprc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Keeps the inner edges: spans 0..10 and 5..20 give 5..10. Spans that only touch, 0..10 and
    // 10..20, give 10..10, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r))
    {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // An empty source has to be left out, or its coordinates would stretch the result: {0,0,0,0}
    // joined with {50,50,60,60} must stay {50,50,60,60}, not start at 0.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB)
    {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (emptyA)
        *dst = *b;
    else if (emptyB)
        *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT cut;
    // Taking {0,0,100,20} from {0,0,100,80} moves top to 20. A cut at a corner or through the
    // middle leaves r as it was.
    if (IntersectRect(&cut, a, b))
    {
        // Only a cut that spans the full width or height shrinks the rectangle.
        if (cut.left == r.left && cut.right == r.right)
        {
            // When b covers all of a, this moves top down to bottom, and the empty check below
            // then returns FALSE.
            if (cut.top == r.top)
                r.top = cut.bottom;
            else if (cut.bottom == r.bottom)
                r.bottom = cut.top;
        }
        else if (cut.top == r.top && cut.bottom == r.bottom)
        {
            if (cut.left == r.left)
                r.left = cut.right;
            else if (cut.right == r.right)
                r.right = cut.left;
        }
    }
    if (IsRectEmpty(&r))
    {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

void CRect::NormalizeRect()
{
    // The axes are handled separately: {10,0,2,5} becomes {2,0,10,5}.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}
