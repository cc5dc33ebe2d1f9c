/*
 * Checks point and rectangle arithmetic, above all that the left and top edges belong to a
 * rectangle and the right and bottom ones do not.
 */
#include "platform/win/base/Geometry.h"

#include <gtest/gtest.h>

TEST(Geometry, HalfOpenRectanglesAndSetOperations)
{
    CRect r(10, 20, 30, 40);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 25))) << "right edge is outside";
    EXPECT_FALSE(r.PtInRect(CPoint(15, 40))) << "bottom edge is outside";

    // Touching rectangles do not intersect.
    CRect touching(30, 20, 50, 40), out;
    EXPECT_FALSE(out.IntersectRect(r, touching));
    EXPECT_TRUE(out.IsRectEmpty());

    EXPECT_EQ(r & CRect(0, 0, 15, 25), CRect(10, 20, 15, 25));
    EXPECT_EQ(r | CRect(), r) << "an empty rectangle adds nothing to a union";
    EXPECT_EQ(r | CRect(0, 0, 1, 1), CRect(0, 0, 30, 40));

    CRect s;
    // The cut spans the full width and covers y from 20 to 30, so what remains is still one
    // rectangle, from 30 to 40.
    EXPECT_TRUE(s.SubtractRect(r, CRect(0, 0, 100, 30)));
    EXPECT_EQ(s, CRect(10, 30, 30, 40));
    EXPECT_TRUE(s.SubtractRect(r, CRect(15, 25, 20, 30)));
    EXPECT_EQ(s, r) << "a hole in the middle leaves the rectangle whole";

    CRect n(30, 40, 10, 20);
    n.NormalizeRect();
    EXPECT_EQ(n, r);
    // Left and top grow, right and bottom shrink: 10+1, 20+2, 30-3, 40-4. The centre is then
    // (11+27)/2 and (22+36)/2.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(11, 22, 27, 36));
    EXPECT_EQ(r.CenterPoint(), CPoint(19, 29));
    EXPECT_EQ(CPoint(MAKELPARAM(-5, 7)), CPoint(-5, 7)) << "packed coordinates are signed";
}
