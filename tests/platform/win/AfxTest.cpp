#include "platform/win/mfc/Afx.h"

#include <gtest/gtest.h>

// The umbrella header compiles on its own and its parts work together.
TEST(Afx, UmbrellaHeaderBringsTheNonGuiLayer)
{
    CStringArray names;
    names.Add(CString(u"行情"));
    CRect r(0, 0, 10, 10);
    CString s;
    s.Format("%s %d", names[0], r.Width());
    EXPECT_EQ(s, "行情 10");
    EXPECT_EQ(pelvar::GbkToUtf16(s.View()), u"行情 10");
}
