/*
 * Drives CDebugger through its ini file: a test writes Debugger.ini into the fixture's program
 * folder, builds a logger from it, logs and then checks what came out. Output is read back either
 * from the dated log file or through a sink that replaces the debugger output. Lines are written
 * by the logger's own thread, so a test must call StopAndWait, or wait on a condition variable
 * that its sink notifies, before it looks at results. The expected dates and times are constants,
 * so the tests depend on a controlled clock, which the midnight test moves by hand.
 */
#include "core/base/Debugger.h"
#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/kernel/Path.h"
#include "tests/core/CoreTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

namespace
{

class DebuggerTest : public coretest::ProgramFolderTest
{
protected:
    // The sinks capture locals of a test body by reference. Clearing the sink here also covers a
    // test that a failed ASSERT ended before its own reset.
    ~DebuggerTest() override { pelvar::SetDebugOutputSink(nullptr); }

    CString WriteIni(int level, int position, const std::string& path = "")
    {
        std::string text = "[Debugger]\r\nLevel=" + std::to_string(level) +
                           "\r\nPosition=" + std::to_string(position) + "\r\n";
        // The Path key is left out entirely when no path is given, so those tests exercise the
        // logger's default folder.
        if (!path.empty())
            text += "Path=" + path + "\r\n";
        testsupport::WriteFileBytes(AppFile("Debugger.ini"), text);
        // The name is appended directly, which relies on GetAppPath() ending in a separator.
        return GetAppPath() + "Debugger.ini";
    }
    // The base name of the log files: the running program file's name.
    static std::string BaseName()
    {
        // The zeroed buffer and the size reduced by one leave a terminating zero even if the path
        // is cut off.
        char sz[4096] = {0};
        GetModuleFileName(nullptr, sz, sizeof(sz) - 1);
        std::string s = sz;
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is kept. A path ending in "/core.tests.exe" gives "core.tests", as only the last
        // extension is removed.
        s = s.substr(s.find_last_of("/\\") + 1);
        return s.substr(0, s.find_last_of('.'));
    }
    std::string LogFile(const std::string& date) const
    {
        // This is the default place, used when the ini has no Path: "20261216" gives Log/<base
        // name>_20261216.log under the program folder.
        return (m_app.path() / "Log" / (BaseName() + "_" + date + ".log")).string();
    }
    // Splits at "\r\n" only, so a lone "\n" stays inside a line. "a\r\nb\r\n" gives two entries:
    // start moves 0, 3, 6 and then equals the size, so the final line end adds no empty entry. A
    // last piece without a line end is still returned.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
            {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
};

TEST_F(DebuggerTest, MissingIniMeansOff)
{
    // The ini is deliberately not written here, so the values below are the logger's defaults:
    // level 6 and position 0 together mean no thread, and Log returns 0 for a line it does not
    // queue.
    CDebugger logger(GetAppPath() + "Debugger.ini");
    EXPECT_EQ(logger.GetLevel(), 6);
    EXPECT_EQ(logger.GetPosition(), 0);
    EXPECT_FALSE(logger.IsRunning());
    EXPECT_EQ(logger.Log(5, "CTest::Run %d\r\n", 1), 0);
}

TEST_F(DebuggerTest, LevelFilterKeepsTheConfiguredLevelAndAbove)
{
    CDebugger logger(WriteIni(2, 2));
    ASSERT_TRUE(logger.IsRunning());
    // With level 2 configured, only 2 to 5 are queued. Levels 6 and 7 are refused although they
    // are above the threshold, and so is a negative level.
    const struct
    {
        int level;
        int queued;
    } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(logger.Log(c.level, "level %d\r\n", c.level), c.queued) << c.level;
    // An empty text is not queued even at an accepted level, which is why the file holds four
    // lines and not five.
    EXPECT_EQ(logger.Log(3, ""), 0);
    logger.StopAndWait();

    const std::string text = testsupport::ReadFileBytes(LogFile("20261216"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    // The head is a hexadecimal number in angle brackets followed by the time to the millisecond.
    // The time is matched exactly, so this fails if the clock is not the fixed one.
    const std::regex head(R"(<[0-9A-F]+> \[10:00:00\.000\] )");
    EXPECT_TRUE(std::regex_search(lines[0], head)) << lines[0];
    EXPECT_NE(lines[0].find("[INFO ]: level 2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[WARN ]: level 3"), std::string::npos) << lines[1];
    // Levels 4 and 5 carry an additional number in parentheses after the name, while levels 2 and
    // 3 do not.
    EXPECT_NE(lines[2].find("[ERROR (0)]: level 4"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("[FATAL (0)]: level 5"), std::string::npos) << lines[3];
    // Every line of the process carries the same logger number.
    EXPECT_EQ(lines[0].substr(0, lines[0].find('>')), lines[3].substr(0, lines[3].find('>')));
}

TEST_F(DebuggerTest, LevelSixOrPositionOutOfRangeStartsNoThread)
{
    // The first three pairs spoil the level while position 2 is valid; the last two spoil the
    // position while level 1 is valid. Each pair therefore tests one limit alone.
    for (auto [level, position] : {std::pair{6, 2}, {9, 2}, {-1, 2}, {1, 0}, {1, 4}})
    {
        CDebugger logger(WriteIni(level, position));
        EXPECT_FALSE(logger.IsRunning()) << level << "/" << position;
        EXPECT_EQ(logger.Log(5, "x\r\n"), 0);
    }
}

TEST_F(DebuggerTest, PositionOneWritesToTheDebuggerOutputOnly)
{
    // The sink runs on the writer's thread, so the string it appends to needs a lock.
    std::mutex lock;
    std::string output;
    pelvar::SetDebugOutputSink(
        [&](const char* text)
        {
            std::lock_guard<std::mutex> guard(lock);
            output += text;
        });
    {
        CDebugger logger(WriteIni(1, 1));
        EXPECT_EQ(logger.Log(1, "CMainFrame::OnReConnectLBServer \r\n"), 1);
        EXPECT_EQ(logger.Log(2, "no line end"), 1);
        logger.StopAndWait();
    }
    // Reading output without the lock is fine here because the writer has ended and the logger is
    // gone.
    const std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_NE(lines[0].find("[DEBUG]: CMainFrame::OnReConnectLBServer "), std::string::npos);
    EXPECT_NE(lines[1].find("[INFO ]: no line end"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(LogFile("20261216")));
}

TEST_F(DebuggerTest, LineEndingInLineFeedGetsNoSecondEnd)
{
    // Position 3 also writes the log file, which is where the line ends are checked.
    CDebugger logger(WriteIni(0, 3));
    logger.Log(1, "unix end\n");
    logger.Log(1, "windows end\r\n");
    logger.Log(1, "none");
    logger.StopAndWait();
    const std::string text = testsupport::ReadFileBytes(LogFile("20261216"));
    // The "<" opens the next line's head. Finding it right behind "\n" shows that nothing was
    // inserted between the two lines.
    EXPECT_NE(text.find("unix end\n<"), std::string::npos) << text;
    EXPECT_NE(text.find("windows end\r\n<"), std::string::npos) << text;
    // Six bytes are "none" plus the added "\r\n", so a text without a line end receives exactly
    // this one.
    EXPECT_EQ(text.substr(text.size() - 6), "none\r\n");
}

TEST_F(DebuggerTest, OutsideTextIsNeverAFormat)
{
    CDebugger logger(WriteIni(0, 2));
    // If the finished text went through formatting again, "%%" would shrink to "%" and the other
    // specifiers would read arguments that do not exist, with %n even writing through one.
    const CString outside = "100%d %s %n %%";
    logger.Log(1, "got: %s|%d\r\n", outside, 7);
    logger.StopAndWait();
    const std::string text = testsupport::ReadFileBytes(LogFile("20261216"));
    EXPECT_NE(text.find("got: 100%d %s %n %%|7\r\n"), std::string::npos) << text;
}

// A text argument cannot end the line or forge one: its control characters are written
// escaped, while the format's own line end is kept.
TEST_F(DebuggerTest, ControlCharactersOfArgumentsAreEscaped)
{
    CDebugger logger(WriteIni(0, 2));
    // Bytes below 0x20 are escaped: \r, \n and \t by letter, others as \x and two uppercase hex
    // digits. Backslashes, 0x7F and bytes from 0x80 up stay as they are, so Chinese text survives.
    // Since a backslash is not doubled, the written form cannot be turned back into the argument
    // with certainty.
    const struct
    {
        const char* arg;
        const char* written;
    } cases[] = {
        {"entry\r\n<1> [00:00:00.000] [ERROR]: forged line",
         "entry\\r\\n<1> [00:00:00.000] [ERROR]: forged line"},
        {"a\nb", "a\\nb"},
        {"tab\there", "tab\\there"},
        {"\x1B[31mred\x01\x1F", "\\x1B[31mred\\x01\\x1F"},
        {"plain \\path\\ \xB9\xC9 ~\x7F", "plain \\path\\ \xB9\xC9 ~\x7F"},
    };
    for (const auto& c : cases)
        ASSERT_EQ(logger.Log(3, "WARN entry [%s] end\r\n", CString(c.arg)), 1);
    // Wide text passed through %S must be escaped as well, not only narrow %s arguments.
    ASSERT_EQ(logger.Log(3, "wide [%S]\n", u"x\ry"), 1);
    // The integer after the text checks that replacing the string leaves the following argument in
    // its place.
    ASSERT_EQ(logger.Log(3, "raw [%s]%d\n", "p\nq", 5), 1);
    logger.StopAndWait();

    const std::string text = testsupport::ReadFileBytes(LogFile("20261216"));
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits at "\n" and not at "\r\n" because the last two lines end in a bare "\n". The
    // other lines keep their "\r", which the comparison below includes.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const size_t count = std::size(cases);
    ASSERT_EQ(lines.size(), count + 2) << text;
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(
            lines[i].find(std::string("[WARN ]: WARN entry [") + cases[i].written + "] end\r"),
            std::string::npos)
            << lines[i];
    EXPECT_NE(lines[count].find("wide [x\\ry]"), std::string::npos) << lines[count];
    EXPECT_NE(lines[count + 1].find("raw [p\\nq]5"), std::string::npos) << lines[count + 1];
    EXPECT_EQ(CDebugger::EscapeControls("\r\n\x02ok"), "\\r\\n\\x02ok");
}

TEST_F(DebuggerTest, StopAndWaitWritesEverythingQueued)
{
    CDebugger logger(WriteIni(1, 2));
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(logger.Log(1, "line %d\r\n", i), 1);
    logger.StopAndWait();
    EXPECT_FALSE(logger.IsRunning());
    const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(LogFile("20261216")));
    ASSERT_EQ(lines.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; i += 997)
        EXPECT_NE(lines[i].find("]: line " + std::to_string(i)), std::string::npos) << lines[i];
    EXPECT_NE(lines.back().find("]: line 4999"), std::string::npos);

    // After the stop lines are still taken but never written.
    EXPECT_EQ(logger.Log(1, "late\r\n"), 1);
    EXPECT_EQ(Lines(testsupport::ReadFileBytes(LogFile("20261216"))).size(),
              static_cast<size_t>(count));
}

// The writer is held inside its first line while more lines queue and the stop arrives: the
// terminal's writer still writes them, the uploader's drops them.
TEST_F(DebuggerTest, StopWritesOrDropsTheQueueAsConfigured)
{
    for (const bool drain : {true, false})
    {
        std::mutex lock;
        std::condition_variable wake;
        int written = 0;
        bool release = false;
        pelvar::SetDebugOutputSink(
            [&](const char*)
            {
                std::unique_lock<std::mutex> guard(lock);
                ++written;
                wake.notify_all();
                // Waiting gives up the mutex, so the test thread can read written and set release.
                // Once release is true, later calls pass straight through.
                wake.wait(guard, [&] { return release; });
            });
        CDebugger logger(WriteIni(1, 1));
        logger.SetDrainOnStop(drain);
        ASSERT_EQ(logger.Log(1, "first\r\n"), 1);
        {
            // The 20 lines may only be queued once the writer is stuck in the first one. Otherwise
            // it could take some of them in the same batch, and the count without draining would
            // vary.
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return written == 1; });
        }
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(logger.Log(1, "queued %d\r\n", i), 1);
        // The stop has to arrive before the writer is released, or it could write the queue before
        // noticing the stop. SignalStop must not wait for the thread, which is still held in the
        // sink.
        logger.SignalStop();
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        wake.notify_all();
        logger.StopAndWait();
        pelvar::SetDebugOutputSink(nullptr);
        // Draining gives the first line plus 20 queued ones, 21 in all; dropping leaves only the
        // first.
        EXPECT_EQ(written, drain ? 21 : 1) << "drain " << drain;
    }
}

// The writer sleeps until a line comes and writes it then, without a stop or a further line
// to push it out. The wait below only bounds a broken writer; nothing depends on its length.
TEST_F(DebuggerTest, ALineIsWrittenAsSoonAsItIsQueued)
{
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::string> seen;
    pelvar::SetDebugOutputSink(
        [&](const char* text)
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace_back(text);
            wake.notify_all();
        });
    CDebugger logger(WriteIni(1, 1));
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(logger.Log(1, "line %d\r\n", static_cast<int>(i)), 1);
        std::unique_lock<std::mutex> guard(lock);
        // Line i has index i, so it has arrived once the size exceeds i. The guard stays held
        // afterwards, which protects the read of seen[i].
        ASSERT_TRUE(wake.wait_for(guard, std::chrono::minutes(1), [&] { return seen.size() > i; }))
            << "line " << i << " not written";
        EXPECT_NE(seen[i].find("]: line " + std::to_string(i)), std::string::npos) << seen[i];
    }
    EXPECT_TRUE(logger.IsRunning());
    logger.StopAndWait();
    pelvar::SetDebugOutputSink(nullptr);
    EXPECT_EQ(seen.size(), 3u);
}

// The writer is held inside its first line while a burst queues: its next wake-up takes the
// whole burst at once, not one line.
TEST_F(DebuggerTest, WriterTakesTheWholeQueueAtEachWakeUp)
{
    std::mutex lock;
    std::condition_variable wake;
    int written = 0;
    bool release = false;
    std::vector<int> queuedWhenWriting;
    // The sink is installed before the logger exists, so it reaches it through this pointer, which
    // must be set before the first Log.
    CDebugger* pLogger = nullptr;
    pelvar::SetDebugOutputSink(
        [&](const char*)
        {
            // The count is read before the mutex is taken, so the sink never calls into the logger
            // while holding the test's lock.
            const int queued = pLogger->GetQueuedCount();
            std::unique_lock<std::mutex> guard(lock);
            queuedWhenWriting.push_back(queued);
            ++written;
            wake.notify_all();
            wake.wait(guard, [&] { return release; });
        });
    CDebugger logger(WriteIni(1, 1));
    pLogger = &logger;
    ASSERT_EQ(logger.Log(1, "first\r\n"), 1);
    {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [&] { return written == 1; });
    }
    const int count = 300;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(logger.Log(1, "burst %d\r\n", i), 1);
    // The first line has already left the queue and its writer is held, so exactly the 300 burst
    // lines remain.
    EXPECT_EQ(logger.GetQueuedCount(), count);
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    wake.notify_all();
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waiting for all 301 writes before stopping shows that the normal wake-up wrote the
        // burst, not the final drain.
        wake.wait(guard, [&] { return written == count + 1; });
    }
    logger.StopAndWait();
    pelvar::SetDebugOutputSink(nullptr);
    ASSERT_EQ(queuedWhenWriting.size(), static_cast<size_t>(count + 1));
    // Index 0 belongs to "first", index 1 to the first burst line. A writer taking one line at a
    // time would still see 299 queued there.
    EXPECT_EQ(queuedWhenWriting[1], 0);
}

TEST_F(DebuggerTest, LinesAroundMidnightGoToTheFileOfTheirOwnDay)
{
    SetLocalTime(2026, 12, 16, 23, 59, 59, 900);
    CDebugger logger(WriteIni(1, 2));
    logger.Log(1, "before\r\n");
    // The clock moves on without waiting for the writer, so "before" may be written when it is
    // already the 17th. It must still carry the date and time of its Log call.
    SetLocalTime(2026, 12, 17, 0, 0, 0, 100);
    logger.Log(1, "after\r\n");
    SetLocalTime(2026, 12, 17, 0, 0, 1);
    logger.Log(1, "later\r\n");
    logger.StopAndWait();

    const std::vector<std::string> first = Lines(testsupport::ReadFileBytes(LogFile("20261216")));
    const std::vector<std::string> second = Lines(testsupport::ReadFileBytes(LogFile("20261217")));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("[23:59:59.900] [DEBUG]: before"), std::string::npos) << first[0];
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[0].find("[00:00:00.100] [DEBUG]: after"), std::string::npos) << second[0];
    EXPECT_NE(second[1].find("later"), std::string::npos);
}

TEST_F(DebuggerTest, PathPutsTheFilesIntoThatFolderJoinedBySlash)
{
    testsupport::TempDir logs;
    std::string folder = logs.path().string(); // no trailing separator
    CDebugger logger(WriteIni(1, 2, folder));
    EXPECT_EQ(logger.GetLogFile(), CString((folder + "/" + BaseName() + "_20261216.log").c_str()));
    logger.Log(1, "elsewhere\r\n");
    logger.StopAndWait();
    EXPECT_NE(
        testsupport::ReadFileBytes(logs.path() / (BaseName() + "_20261216.log")).find("elsewhere"),
        std::string::npos);
    // With Path set, the default folder must not even be created.
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "Log"));
}

TEST_F(DebuggerTest, AppendsToTheDaysExistingFile)
{
    testsupport::WriteFileBytes(LogFile("20261216"), "earlier run\r\n");
    CDebugger logger(WriteIni(1, 2));
    logger.Log(1, "this run\r\n");
    logger.StopAndWait();
    const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(LogFile("20261216")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
}

TEST_F(DebuggerTest, ManyThreadsLogWithoutLosingLines)
{
    CDebugger logger(WriteIni(1, 2));
    struct Args
    {
        CDebugger* logger;
        int id;
    };
    std::vector<Args> args;
    // All entries are added before any address is taken, because a growing vector would move them
    // and leave the threads with dangling pointers.
    for (int t = 0; t < 4; ++t)
        args.push_back({&logger, t});
    std::vector<HANDLE> threads;
    for (auto& a : args)
        threads.push_back(CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD
            {
                Args* a = static_cast<Args*>(p);
                for (int i = 0; i < 500; ++i)
                    a->logger->Log(1, "t%d %d\r\n", a->id, i);
                return 0;
            },
            &a, 0, nullptr));
    for (HANDLE h : threads)
    {
        // All threads must finish before the stop, since lines logged after it are not written.
        // Four threads with 500 lines each then give 2000.
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    logger.StopAndWait();
    EXPECT_EQ(Lines(testsupport::ReadFileBytes(LogFile("20261216"))).size(), 2000u);
}

TEST(DebuggerLevelNameTest, NamesAreFiveCharacters)
{
    // Short names are padded with blanks to five characters so that the text after them lines up.
    // A number outside the table reads as "OFF  ".
    const char* expected[] = {"ALL  ", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "OFF  "};
    for (int i = 0; i <= 6; ++i)
        EXPECT_STREQ(CDebugger::GetLevelName(i), expected[i]);
    EXPECT_STREQ(CDebugger::GetLevelName(99), "OFF  ");
}

} // namespace
