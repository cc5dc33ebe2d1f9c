/*
 * Feeds server clock and update-check replies to their request objects and checks the system clock
 * fields, the request's status and the messages recorded for the main frame. Replies are either
 * built by hand and fed in directly or come from a test server over a link. The clock fields and
 * the flag for a known server date are shared between objects, so SetUp resets them, and looping
 * tests call it again for each case. An accepted clock reply leaves the status at 2, a refused one
 * sets it to 3.
 */
#include "core/net/CheckUpdateData.h"
#include "core/net/ClockData.h"
#include "core/wire/PacketIds.h"
#include "core/base/SystemInfo.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

using requesttest::FrameMessage;
using testkit::BodyWriter;

namespace
{

class ClockDataTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // A current date of 0 stands for a clock not set yet, so a refused reply can be recognised
        // by the zero staying. The trading date and time start at real values, which shows whether
        // a reply overwrote them.
        info.m_nCurDate = info.m_nCurTime = 0;
        info.m_nValueDate = 20261215;
        info.m_nValueTime = 150000;
        info.m_nVersion = 2026121401;
        CDS_ClockData::SetServerDateKnown(FALSE);
        frame.Clear();
    }

    // Builds the 16-byte reply: server date, server time, trading date and trading time, each a
    // 32-bit number. Dates are written as yyyymmdd and times as hhmmss without leading zeros, so
    // 93001 is 09:30:01.
    static std::string Clock(int curDate, int curTime, int valueDate, int valueTime)
    {
        return BodyWriter().I32(curDate).I32(curTime).I32(valueDate).I32(valueTime).Data();
    }

    // Refers to the one shared instance, so what a request object writes there is seen here at
    // once.
    CSystemInfo& info = CSystemInfo::GetInstance();
    requesttest::MainFrameRecorder frame;
};

} // namespace

TEST_F(ClockDataTest, ReplySetsTheClockAndAnnouncesOnlyANewTradingDate)
{
    struct Case
    {
        const char* what;
        int valueDate;
        int expectValueDate;
        int expectValueTime;
        bool announced;
    };
    // The reply's trading time is 93000 in every row. It is taken over when the date is 0 or
    // unchanged, but a new trading date sets the time to 92500 instead. A date of 0 leaves the
    // stored date alone.
    const Case cases[] = {
        {"trading date 0", 0, 20261215, 93000, false},
        {"same trading date", 20261215, 20261215, 93000, false},
        {"new trading date", 20261216, 20261216, 92500, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        CDS_ClockData::SetServerDateKnown(FALSE);
        CDS_ClockData clock;
        clock.SetStatus(2);
        EXPECT_EQ(2, requesttest::Feed(clock, Clock(20261216, 93001, c.valueDate, 93000)));
        EXPECT_TRUE(CDS_ClockData::IsServerDateKnown());
        EXPECT_EQ(20261216, info.m_nCurDate);
        EXPECT_EQ(93001, info.m_nCurTime);
        EXPECT_EQ(c.expectValueDate, info.m_nValueDate);
        EXPECT_EQ(c.expectValueTime, info.m_nValueTime);
        EXPECT_TRUE(frame.Delivered().empty()) << "the new date is posted, not sent";
        const std::vector<FrameMessage> expected =
            c.announced ? std::vector<FrameMessage>{{2031, 0, 0}} : std::vector<FrameMessage>{};
        EXPECT_EQ(expected, frame.Messages());
    }
}

TEST_F(ClockDataTest, CutReplyChangesNothing)
{
    CDS_ClockData::SetServerDateKnown(FALSE);
    CDS_ClockData clock;
    clock.SetStatus(2);
    std::string body = Clock(20261216, 93001, 20261216, 93000);
    // Cuts the reply inside its last number: 14 of 16 bytes. The first three numbers are complete,
    // yet none of them may be applied.
    body.resize(14);
    EXPECT_NO_THROW(requesttest::Feed(clock, body));
    EXPECT_EQ(3, clock.GetStatus());
    EXPECT_EQ(0, info.m_nCurDate);
    EXPECT_FALSE(CDS_ClockData::IsServerDateKnown());
    EXPECT_EQ(20261215, info.m_nValueDate);
    EXPECT_EQ(150000, info.m_nValueTime);
    EXPECT_TRUE(frame.Messages().empty());
}

// Replies that cannot be the server's clock are refused whole: nothing set, no day announced.
TEST_F(ClockDataTest, GarbledClockRepliesAreRefused)
{
    struct Case
    {
        const char* what;
        int curDate, curTime, valueDate, valueTime;
    };
    // Each row spoils one thing in an otherwise sound reply. The rows with a trading date a year
    // on or months back hold real dates, so checking the calendar is not enough; the distance to
    // the server date counts as well.
    const Case cases[] = {
        {"server date 0", 0, 93001, 20261216, 93000},
        {"no such month", 20261316, 93001, 20261216, 93000},
        {"no such day", 20260230, 93001, 20260227, 93000},
        {"negative date", -20261216, 93001, 20261216, 93000},
        {"random date", 1827361523, 93001, 20261216, 93000},
        {"server time past midnight", 20261216, 246000, 20261216, 93000},
        {"minutes past 59", 20261216, 96101, 20261216, 93000},
        {"trading date names no day", 20261216, 93001, 20261232, 93000},
        {"trading date a year on", 20261216, 93001, 20271216, 93000},
        {"trading date months back", 20261216, 93001, 20260816, 93000},
        {"trading time out of range", 20261216, 93001, 20261216, -5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        CDS_ClockData clock;
        clock.SetStatus(2);
        EXPECT_EQ(3,
                  requesttest::Feed(clock, Clock(c.curDate, c.curTime, c.valueDate, c.valueTime)));
        EXPECT_EQ(0, info.m_nCurDate);
        EXPECT_EQ(0, info.m_nCurTime);
        EXPECT_FALSE(CDS_ClockData::IsServerDateKnown());
        EXPECT_EQ(20261215, info.m_nValueDate);
        EXPECT_EQ(150000, info.m_nValueTime);
        EXPECT_TRUE(frame.Messages().empty());
    }
}

// Once the server's date is known, a reply more than a day away is refused, so a garbled one
// between two sound ones announces no day at all; a jump the next reply confirms is taken.
TEST_F(ClockDataTest, ADateJumpIsTakenOnlyWhenTheNextReplyConfirmsIt)
{
    // One object serves the whole test. Each reply is judged against the known date and against
    // the reply before it, so the order of the feeds matters.
    CDS_ClockData clock;
    const auto feed = [&](int curDate, int valueDate)
    {
        // A refused reply leaves the status at 3, so it is set back to 2 before each feed.
        clock.SetStatus(2);
        return requesttest::Feed(clock, Clock(curDate, 100000, valueDate, 95959));
    };
    ASSERT_EQ(2, feed(20261215, 20261215));
    // Garbled: a valid date a week on, with its own trading date. Then the sound clock again.
    EXPECT_EQ(3, feed(20261222, 20261222));
    EXPECT_EQ(20261215, info.m_nCurDate);
    EXPECT_EQ(20261215, info.m_nValueDate);
    EXPECT_EQ(2, feed(20261215, 20261215));
    EXPECT_TRUE(frame.Messages().empty()) << "no new trading day, nor the old one again";

    // The next day is no jump.
    EXPECT_EQ(2, feed(20261216, 20261216));
    EXPECT_EQ((std::vector<FrameMessage>{{2031, 0, 0}}), frame.Messages());

    // A computer woken days later: the first reply is refused, the one that agrees is taken.
    EXPECT_EQ(3, feed(20261221, 20261221));
    EXPECT_EQ(20261216, info.m_nCurDate);
    // 20261221 is five days after the known 20261216, so the first reply was refused. The second
    // names the same date and is taken, which announces the second new trading day of this test.
    EXPECT_EQ(2, feed(20261221, 20261221));
    EXPECT_EQ(20261221, info.m_nCurDate);
    EXPECT_EQ(20261221, info.m_nValueDate);
    EXPECT_EQ(2u, frame.Messages().size());

    // Two garbled replies far apart confirm nothing.
    EXPECT_EQ(3, feed(20300101, 20300101));
    // This reply is a jump as well, but it disagrees with the one before, so neither is taken and
    // the date stays at 20261221.
    EXPECT_EQ(3, feed(20200101, 20200101));
    EXPECT_EQ(20261221, info.m_nCurDate);
    EXPECT_EQ(2u, frame.Messages().size());
}

TEST_F(ClockDataTest, ClockAgainstTheServer)
{
    requesttest::ServerLink link;
    ASSERT_TRUE(link.Connected());
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.serverDate = 20261216;
            c.serverTime = 91500;
            c.tradeDate = 20261216;
            c.dataTime = 91400;
        });

    auto* clock = new CDS_ClockData;
    // The test holds its own reference, so the object can be sent again and read after each
    // exchange, until Release gives it up.
    clock->AddRef();
    ASSERT_TRUE(link.Exchange(clock));
    EXPECT_EQ(2, clock->GetStatus()) << "the clock stays registered";
    EXPECT_EQ(20261216, info.m_nCurDate);
    EXPECT_EQ(91500, info.m_nCurTime);
    EXPECT_EQ(20261216, info.m_nValueDate);
    // The server sent 91400, but the trading date is new, so the time becomes 92500, as in the fed
    // replies above.
    EXPECT_EQ(92500, info.m_nValueTime);
    EXPECT_EQ((std::vector<FrameMessage>{{2031, 0, 0}}), frame.Messages());

    // Sent again, as the timer does: the same day is not announced again.
    link.Configure([](testkit::LoginServerConfig& c) { c.serverTime = c.dataTime = 91505; });
    ASSERT_TRUE(link.Exchange(clock));
    EXPECT_EQ(91505, info.m_nCurTime);
    // The date is unchanged now, so the server's time is taken as it is, even though it lies
    // before the 92500 stored until then.
    EXPECT_EQ(91505, info.m_nValueTime);
    EXPECT_EQ(1u, frame.Messages().size());

    // A trading date of 0 (no data served yet) never announces a day.
    link.Configure(
        [](testkit::LoginServerConfig& c)
        {
            c.tradeDate = 0;
            c.dataTime = 91510;
        });
    ASSERT_TRUE(link.Exchange(clock));
    EXPECT_EQ(20261216, info.m_nValueDate);
    EXPECT_EQ(91510, info.m_nValueTime);
    EXPECT_EQ(1u, frame.Messages().size());

    // The request is the head alone, every time.
    EXPECT_EQ(3u, link.Bodies(PACKET_CLOCK).size());
    for (const std::string& body : link.Bodies(PACKET_CLOCK))
        EXPECT_TRUE(body.empty());

    // The exchanges leave the clock registered at status 2, so the test detaches the listeners and
    // moves the status on before it drops its reference.
    clock->RemoveAllListener();
    clock->SetStatus(4);
    clock->Release();
}

TEST_F(ClockDataTest, UpdateCheckTellsOfNewerBuildsOrWhenAsked)
{
    struct Case
    {
        const char* what;
        int bAuto;
        int newest;
        bool posted;
    };
    // An automatic check posts only for a build above the program's own 2026121401, while a check
    // by hand posts whatever the answer. Builds compare as unsigned numbers: -5 reads as
    // 4294967291 and so counts as newer.
    const Case cases[] = {
        {"automatic, same build", 1, 2026121401, false},
        {"automatic, older build", 1, 2026121300, false},
        {"automatic, newer build", 1, 2026121500, true},
        {"automatic, above the signed range", 1, -5, true},
        {"by hand, same build", 0, 2026121401, true},
        {"by hand, older build", 0, 7, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        frame.Clear();
        CDS_CheckUpdateData check;
        check.m_bAuto = c.bAuto;
        check.SetStatus(2);
        EXPECT_EQ(5, requesttest::Feed(check, BodyWriter().I32(c.newest).I32(1).I32(2).Data()));
        const std::vector<FrameMessage> expected =
            c.posted ? std::vector<FrameMessage>{{32875, 0, static_cast<LPARAM>(c.newest)}}
                     : std::vector<FrameMessage>{};
        EXPECT_EQ(expected, frame.Messages());
    }

    // Shorter than its three numbers: nothing, and the request stays where it was.
    frame.Clear();
    CDS_CheckUpdateData cut;
    // A check by hand would post for any complete reply, so the missing message can only be due to
    // the length: 4 + 4 + 2 = 10 bytes instead of 12.
    cut.m_bAuto = 0;
    cut.SetStatus(2);
    // Unlike the clock, which goes to 3 on a cut reply, this request keeps its status of 2.
    EXPECT_EQ(2, requesttest::Feed(cut, BodyWriter().I32(2026121500).I32(1).I16(0).Data()));
    EXPECT_TRUE(frame.Messages().empty());
}

TEST_F(ClockDataTest, UpdateCheckAgainstTheServer)
{
    requesttest::ServerLink link;
    ASSERT_TRUE(link.Connected());
    link.Configure([](testkit::LoginServerConfig& c) { c.newestBuild = 2026121600; });
    auto* check = new CDS_CheckUpdateData;
    // A new check is automatic by default, so the message below is posted because 2026121600 is
    // above the program's own build.
    EXPECT_EQ(1, check->m_bAuto);
    check->AddRef();
    ASSERT_TRUE(link.Exchange(check));
    EXPECT_EQ(5, check->GetStatus());
    check->Release();
    EXPECT_EQ((std::vector<FrameMessage>{{32875, 0, 2026121600}}), frame.Messages());
}
