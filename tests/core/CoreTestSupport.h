#pragma once
// A program folder and a user configuration folder of their own for each test, and a clock
// that stands still at a chosen local time.
#include "core/base/AppPath.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/UserConfigFolder.h"
#include "tests/support/TestSupport.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace coretest
{

// Milliseconds since 1970 of a local date and time (process time zone).
inline int64_t LocalUnixMs(int year, int month, int day, int hour, int minute, int second,
                           int millisecond = 0)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t)) * 1000 + millisecond;
}

class ProgramFolderTest : public ::testing::Test
{
protected:
    ProgramFolderTest() : m_clock(1000, LocalUnixMs(2026, 12, 16, 10, 0, 0)), m_scopedClock(m_clock)
    {
        std::filesystem::create_directories(m_app.path() / "L2Data");
        pelvar::SetAppPathOverride(m_app.str().c_str());
        pelvar::SetUserConfigFolderOverride(m_config.str());
    }
    ~ProgramFolderTest() override
    {
        pelvar::SetAppPathOverride("");
        pelvar::SetUserConfigFolderOverride("");
    }

    std::filesystem::path AppFile(const std::string& name) const { return m_app.path() / name; }
    std::filesystem::path ConfigFile(const std::string& name) const
    {
        return m_config.path() / name;
    }
    void SetLocalTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond = 0)
    {
        m_clock.SetUnixMs(LocalUnixMs(year, month, day, hour, minute, second, millisecond));
    }

    testsupport::TempDir m_app;
    testsupport::TempDir m_config;
    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scopedClock;
};

} // namespace coretest
