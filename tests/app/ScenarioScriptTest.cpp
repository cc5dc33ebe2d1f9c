// Reading scenarios: every step form, and the lines that are not steps.
#include "app/scenario/ScenarioScript.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using scenario::ParseScenario;
using scenario::Step;
using scenario::StepKind;
using scenario::Target;
using testsupport::U8;

// Uses EXPECT rather than ASSERT because gtest's fatal assertions return without a value and so
// need a void function. When parsing yields no step, a default Step comes back instead of an index
// past the end, and the caller's own checks still run.
Step ParseOneStep(const std::string& line)
{
    std::vector<Step> steps;
    std::string error;
    EXPECT_TRUE(ParseScenario(line, steps, error)) << line << ": " << error;
    EXPECT_EQ(steps.size(), 1u) << line;
    return steps.empty() ? Step() : steps[0];
}

TEST(ScenarioScriptTest, KeyChordsByName)
{
    struct Case
    {
        const char* text;
        // The code expected from the name. Names match in any letter case, so "Return" and
        // "RETURN" give the same key, and a single letter gives its upper-case code: "a" becomes
        // 'A'.
        UINT vk;
        bool ctrl, shift, alt;
    } cases[] = {
        {"F5", VK_F5, false, false, false},
        {"f10", VK_F10, false, false, false},
        {"Return", VK_RETURN, false, false, false},
        {"RETURN", VK_RETURN, false, false, false},
        {"Esc", VK_ESCAPE, false, false, false},
        {"PageDown", VK_NEXT, false, false, false},
        {"Prior", VK_PRIOR, false, false, false},
        {"a", 'A', false, false, false},
        {"7", '7', false, false, false},
        {"Ctrl+Shift+X", 'X', true, true, false},
        {"alt+F4", VK_F4, false, false, true},
        {"Plus", VK_ADD, false, false, false},
    };
    for (const Case& c : cases)
    {
        scenario::KeyChord chord;
        ASSERT_TRUE(scenario::ParseKeyChord(c.text, chord)) << c.text;
        EXPECT_EQ(chord.vk, c.vk) << c.text;
        EXPECT_EQ(chord.ctrl, c.ctrl) << c.text;
        EXPECT_EQ(chord.shift, c.shift) << c.text;
        EXPECT_EQ(chord.alt, c.alt) << c.text;
    }
    // Near misses of the accepted names: function keys just outside the range, an unknown
    // modifier, a modifier with no key after it, a spelling other than "PageDown", nothing at all,
    // and two letters where one would be a key.
    for (const char* bad : {"F13", "F0", "Hyper+A", "Ctrl+", "PgDown", "", "ab"})
    {
        // What the chord holds after a refusal is left open; the result alone is checked.
        scenario::KeyChord chord;
        EXPECT_FALSE(scenario::ParseKeyChord(bad, chord)) << bad;
    }
}

TEST(ScenarioScriptTest, InputSteps)
{
    Step s = ParseOneStep("key Left 6");
    EXPECT_EQ(s.kind, StepKind::Key);
    EXPECT_EQ(s.chord.vk, static_cast<UINT>(VK_LEFT));
    EXPECT_EQ(s.count, 6);

    // Digits after "type" stay text, so leading zeros and long codes would survive; they are not
    // read into the count as in the key step above.
    s = ParseOneStep("type 600000");
    EXPECT_EQ(s.kind, StepKind::Type);
    EXPECT_EQ(s.text, "600000");

    s = ParseOneStep("click caption.page 7");
    EXPECT_EQ(s.kind, StepKind::Click);
    EXPECT_EQ(s.target.kind, Target::Kind::CaptionPage);
    EXPECT_EQ(s.target.index, 7);
    // The 7 is used up as the index of the caption page, so it must not also be taken for the
    // start of a point.
    EXPECT_FALSE(s.hasPoint);

    // The prefix before the dot picks the target kind, and the name keeps just the part after it.
    s = ParseOneStep("click caption.caption_close");
    EXPECT_EQ(s.target.kind, Target::Kind::Caption);
    EXPECT_EQ(s.target.name, "caption_close");

    // A quoted text after a target goes to the anchor, while the target keeps its own name.
    s = ParseOneStep(U8(u8"dclick blockgrid \"上证指数\""));
    EXPECT_EQ(s.kind, StepKind::DoubleClick);
    EXPECT_EQ(s.target.name, "blockgrid");
    EXPECT_EQ(s.anchor, U8(u8"上证指数"));

    // Two numbers after the target make a point. Coordinates may be negative, so a leading minus
    // has to be read as part of the number.
    s = ParseOneStep("rclick main_kline -20 40");
    EXPECT_EQ(s.kind, StepKind::RightClick);
    EXPECT_TRUE(s.hasPoint);
    EXPECT_EQ(s.point.x, -20);
    EXPECT_EQ(s.point.y, 40);

    s = ParseOneStep("move screen 800 500");
    EXPECT_EQ(s.kind, StepKind::Move);
    EXPECT_EQ(s.target.kind, Target::Kind::Screen);
    EXPECT_EQ(s.point.x, 800);

    // The quotes hold the two words together as one target name; the space inside them does not
    // split it, and the quotes themselves are dropped.
    s = ParseOneStep(U8(u8"click \"系统 设置\""));
    EXPECT_EQ(s.target.name, U8(u8"系统 设置"));

    // The notches share the count field with key repeats, and here the sign carries the direction.
    s = ParseOneStep("wheel bargain -3");
    EXPECT_EQ(s.kind, StepKind::Wheel);
    EXPECT_EQ(s.count, -3);

    // The first pair of numbers is where the drag starts and the second where it ends; swapping
    // the pairs would still parse, so all four values are compared.
    s = ParseOneStep("drag main_kline 100 80 -300 240");
    EXPECT_EQ(s.kind, StepKind::Drag);
    EXPECT_EQ(s.target.name, "main_kline");
    EXPECT_TRUE(s.hasPoint);
    EXPECT_EQ(s.point.x, 100);
    EXPECT_EQ(s.point.y, 80);
    EXPECT_EQ(s.pointTo.x, -300);
    EXPECT_EQ(s.pointTo.y, 240);

    // The numbers fill message, wParam and lParam in that order, and each may be decimal or
    // hexadecimal: 0x20 arrives as 32.
    s = ParseOneStep("command 3059 1 0x20");
    EXPECT_EQ(s.kind, StepKind::Command);
    EXPECT_EQ(s.message, 3059u);
    EXPECT_EQ(s.wParam, 1u);
    EXPECT_EQ(s.lParam, 0x20);

    EXPECT_EQ(ParseOneStep("login guest").kind, StepKind::LoginGuest);
    s = ParseOneStep("login user alice");
    EXPECT_EQ(s.kind, StepKind::LoginUser);
    EXPECT_EQ(s.text, "alice");
    EXPECT_EQ(ParseOneStep("restart").kind, StepKind::Restart);
    s = ParseOneStep("wait 2.5");
    EXPECT_EQ(s.kind, StepKind::Wait);
    EXPECT_DOUBLE_EQ(s.seconds, 2.5);
    s = ParseOneStep("shot chart-day");
    EXPECT_EQ(s.kind, StepKind::Shot);
    EXPECT_EQ(s.text, "chart-day");
}

TEST(ScenarioScriptTest, Checks)
{
    // The trailing "within N" is taken off into seconds and does not become part of the page name.
    Step s = ParseOneStep("expect page page_chart within 5");
    EXPECT_EQ(s.kind, StepKind::ExpectPage);
    EXPECT_EQ(s.text, "page_chart");
    EXPECT_DOUBLE_EQ(s.seconds, 5);

    EXPECT_EQ(ParseOneStep("expect skin black").kind, StepKind::ExpectSkin);
    EXPECT_EQ(ParseOneStep("expect downloads done within 90").kind, StepKind::ExpectDownloads);

    s = ParseOneStep("expect goods 600000");
    EXPECT_EQ(s.kind, StepKind::ExpectGoods);
    EXPECT_DOUBLE_EQ(s.seconds, 0); // the runner's default

    // The first word after the block is the field to look up and the next is the regular
    // expression its value is held against.
    s = ParseOneStep(U8(u8"expect text blockhead 内盘 ^[0-9.]+万$"));
    EXPECT_EQ(s.kind, StepKind::ExpectText);
    EXPECT_EQ(s.text, U8(u8"内盘"));
    EXPECT_EQ(s.pattern, U8(u8"^[0-9.]+万$"));
    EXPECT_FALSE(s.negate);

    // "no" in front of the pattern turns the check round and is not part of the pattern; "*" stays
    // in text as it was written.
    s = ParseOneStep(U8(u8"expect text blockgrid * no ^720576亿$ within 3"));
    EXPECT_TRUE(s.negate);
    EXPECT_EQ(s.text, "*");
    EXPECT_DOUBLE_EQ(s.seconds, 3);

    // The doubled backslash belongs to the C++ literal. The script line holds ^0\.00$, and the
    // parser must hand that backslash on untouched for the dot to match literally.
    s = ParseOneStep(U8(u8"expect column blockgrid 涨幅 no ^0\\.00$"));
    EXPECT_EQ(s.kind, StepKind::ExpectColumn);
    EXPECT_EQ(s.text, U8(u8"涨幅"));
    EXPECT_TRUE(s.negate);
    EXPECT_EQ(s.pattern, "^0\\.00$");

    s = ParseOneStep(U8(u8"expect order blockgrid 涨幅 descending"));
    EXPECT_EQ(s.kind, StepKind::ExpectOrder);
    EXPECT_EQ(s.state, "descending");

    s = ParseOneStep("expect window CLoginDlg on-top");
    EXPECT_EQ(s.kind, StepKind::ExpectWindow);
    EXPECT_EQ(s.target.name, "CLoginDlg");
    EXPECT_EQ(s.state, "on-top");

    s = ParseOneStep("expect moved main_dynamic within 10");
    EXPECT_EQ(s.kind, StepKind::ExpectMoved);
    EXPECT_DOUBLE_EQ(s.seconds, 10);

    // A log check has no target or field, so the pattern follows "no" directly.
    s = ParseOneStep("expect log no ERROR");
    EXPECT_EQ(s.kind, StepKind::ExpectLog);
    EXPECT_TRUE(s.negate);
    EXPECT_EQ(s.pattern, "ERROR");

    s = ParseOneStep("expect sent no 31901");
    EXPECT_EQ(s.kind, StepKind::ExpectSent);
    EXPECT_TRUE(s.negate);
    EXPECT_EQ(s.message, 31901u);
    // Packet ids may be hexadecimal as well: 0x7C7D is 31744 + 125 = 31869.
    s = ParseOneStep("expect sent 0x7C7D within 20");
    EXPECT_EQ(s.kind, StepKind::ExpectSent);
    EXPECT_FALSE(s.negate);
    EXPECT_EQ(s.message, 31869u);
    EXPECT_DOUBLE_EQ(s.seconds, 20);

    // The "over" time lands in seconds, the field that "within" fills for the other checks, so its
    // meaning depends on the step kind.
    s = ParseOneStep("expect cpu below 5 over 3");
    EXPECT_EQ(s.kind, StepKind::ExpectCpu);
    EXPECT_DOUBLE_EQ(s.percent, 5);
    EXPECT_DOUBLE_EQ(s.seconds, 3);
}

TEST(ScenarioScriptTest, CommentsBlankLinesAndLineNumbers)
{
    std::vector<Step> steps;
    std::string error;
    // Five lines: a comment, a blank, a step with spaces and a carriage return around it, an
    // indented comment, and a last step with no line end.
    ASSERT_TRUE(ParseScenario("# a title\n\n  login guest  \r\n\t# more\nwait 1", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 2u);
    // Skipped lines still count, so a step carries its line number in the script, not its position
    // among the steps.
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].source, "login guest");
    EXPECT_EQ(steps[1].line, 5);
}

TEST(ScenarioScriptTest, LinesThatAreNotStepsNameTheirLineAndReason)
{
    struct Case
    {
        const char* text;
        // A fragment the message must contain, which leaves the full wording free to change.
        const char* reason;
    } cases[] = {
        {"jump 3", "unknown step"},
        {"wait", "seconds"},
        {"wait soon", "seconds"},
        {"key F13", "unknown key"},
        {"key F5 0", "count"},
        {"type \"600000", "quote"},
        {"type 600 000", "one text"},
        {"click", "target is missing"},
        {"click caption.page", "index"},
        {"click screen", "point"},
        {"click blockgrid 10 20 30", "X Y"},
        {"wheel blockgrid 0", "notches"},
        {"drag main_kline 10 20 30", "two points"},
        {"drag main_kline 10 20 30 x", "two points"},
        {"command 16", "program's own range"},
        {"command 3059 x", "numbers"},
        {"login", "login guest"},
        {"login user al/ice", "user name"},
        {"shot ../up", "plain file name"},
        {"expect", "expect what"},
        {"expect page", "one name"},
        {"expect window CLoginDlg seen", "visible, hidden"},
        {"expect text blockgrid *", "pattern"},
        {"expect text blockgrid * ([", "regular expression"},
        {"expect order blockgrid x sideways", "ascending"},
        {"expect column blockgrid x", "pattern"},
        {"expect moved blockgrid within", "within N"},
        {"expect sent", "packet id"},
        {"expect sent no", "packet id"},
        {"expect sent 0", "packet id"},
        {"expect sent 70000", "packet id"},
        {"expect sent quotes", "packet id"},
        {"expect sent no 31901 31902", "packet id"},
        {"expect moved blockgrid within -1", "seconds"},
        {"expect cpu 5", "below"},
        {"expect cpu below 5 over", "below PERCENT"},
        {"restart now", "nothing"},
        {"texts caption.page 2", "block or a window"},
    };
    for (const Case& c : cases)
    {
        std::vector<Step> steps;
        std::string error;
        EXPECT_FALSE(ParseScenario(std::string("login guest\n") + c.text, steps, error)) << c.text;
        // Searching backwards from position 0 can match at the very start only, so this asks for a
        // prefix.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        // The step read before the bad line stays in the vector, and nothing is added for the bad
        // line itself.
        EXPECT_EQ(steps.size(), 1u) << c.text;
    }
}

} // namespace
