// The date editor of the news scan windows keeps its value as an OLE date.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "ui/controls/DBCGDateTime.h"

#include <gtest/gtest.h>

TEST(DBCGDateTime, KeepsOleDates)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP, CRect(0, 0, 300, 100), nullptr, 0));
    CDBCGDateTime from, to;
    ASSERT_TRUE(from.Create(WS_CHILD | WS_VISIBLE, CRect(4, 4, 124, 26), &parent, 1001));
    ASSERT_TRUE(to.Create(WS_CHILD | WS_VISIBLE, CRect(130, 4, 250, 26), &parent, 1002));

    const double dtFrom = COleDateTime(2024, 3, 15, 0, 0, 0);
    const double dtTo = COleDateTime(2024, 12, 31, 0, 0, 0);
    from.SetValue(dtFrom);
    to.SetValue(dtTo);
    EXPECT_DOUBLE_EQ(from.GetValue(), dtFrom);
    EXPECT_DOUBLE_EQ(to.GetValue(), dtTo);
    EXPECT_DOUBLE_EQ(dtTo - dtFrom, 291.0);

    // A value that is no date leaves the editor as it was.
    to.SetValue(-1e12);
    EXPECT_DOUBLE_EQ(to.GetValue(), dtTo);

    CDBCGDateTime unopened;
    EXPECT_DOUBLE_EQ(unopened.GetValue(), 0.0);
    unopened.SetValue(dtFrom); // no window: nothing happens
    parent.DestroyWindow();
}
