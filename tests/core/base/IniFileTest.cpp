/*
 * Reads values from a small INI file through CIniFile and checks name matching, defaults and the
 * longest value returned.
 */
#include "core/base/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(IniFileTest, ReadsValuesWithDefaultsAndTheBufferLimit)
{
    testsupport::TempDir dir;
    const std::string longValue(1500, 'x');
    testsupport::WriteFileBytes(dir.path() / "ua.ini",
                                "[UA]\r\nFilterURL=http://127.0.0.1/filter\r\nName=统计\r\n"
                                "Long=" +
                                    longValue + "\r\n");
    const CIniFile ini(CString(dir.str().c_str()) + "ua.ini");
    EXPECT_EQ(CString("http://127.0.0.1/filter"), ini.GetString("UA", "FilterURL", ""));
    // Section and key names match without regard to case.
    EXPECT_EQ(CString("http://127.0.0.1/filter"), ini.GetString("ua", "filterurl", ""));
    EXPECT_EQ(CString("统计"), ini.GetString("UA", "Name", ""));
    EXPECT_EQ(CString("none"), ini.GetString("UA", "Missing", "none"));
    EXPECT_EQ(CString("none"), ini.GetString("Other", "FilterURL", "none"));
    // The 1500 characters are cut to 1023, without any error to tell the caller.
    EXPECT_EQ(1023, ini.GetString("UA", "Long", "").GetLength());

    // A missing file is no error either: lookups simply answer with the default.
    const CIniFile missing(CString(dir.str().c_str()) + "missing.ini");
    EXPECT_EQ(CString(), missing.GetString("UA", "FilterURL", ""));
}
