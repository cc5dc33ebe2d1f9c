/*
 * Turns the text of a scenario into a list of Step records, or stops at the first bad line with a
 * message that names it. ParseScenario cuts the text into lines, SplitWords cuts a line into
 * words, and ParseStep chooses the grammar by the first word, passing expect lines on to
 * ParseExpect. Nothing is carried out here: the parsers only fill in fields of a Step, and they
 * keep no state from one line to the next. Keywords are compared in lower case, while names, texts
 * and patterns go into the step with the case they were written in.
 */
#include "app/scenario/ScenarioScript.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <regex>

namespace scenario
{

namespace
{

// Works on its own copy, so callers keep the original spelling for names and messages. The cast to
// unsigned char is needed because tolower is undefined for negative values, which a plain char
// above 0x7F may have.
std::string LowerScriptWord(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips the carriage return too, so a text with CRLF line ends parses like one with LF. A line of
// blanks only comes back empty.
std::string TrimScriptLine(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool ScriptNumber(const std::string& word, double& value)
{
    // An empty word can arrive, since SplitWords makes one from "". strtod would convert nothing
    // and still leave end at the terminator, so without this test it would count as 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail. The test of *end demands that the whole word was used: "1.5"
    // passes, "1.5s" does not.
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return errno == 0 && end && *end == 0;
}

// A whole number in decimal or with 0x.
bool ScriptInteger(const std::string& word, long long& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix decide: "0x1F" gives 31, "31" gives 31, and a leading zero means
    // octal, so "010" gives 8. As in ScriptNumber, anything left over after the digits refuses the
    // word.
    value = std::strtoll(word.c_str(), &end, 0);
    return errno == 0 && end && *end == 0;
}

// Maps a key name, already in lower case, to its virtual key code, or to 0 when the name is
// unknown; ParseKeyChord relies on that 0. The table is searched first, then single letters and
// digits, then the function keys.
UINT NamedKey(const std::string& lower)
{
    struct Name
    {
        const char* name;
        UINT vk;
    };
    static const Name kNames[] = {
        {"return", VK_RETURN},  {"enter", VK_RETURN},  {"escape", VK_ESCAPE},
        {"esc", VK_ESCAPE},     {"tab", VK_TAB},       {"space", VK_SPACE},
        {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT},
        {"home", VK_HOME},      {"end", VK_END},       {"pageup", VK_PRIOR},
        {"prior", VK_PRIOR},    {"pagedown", VK_NEXT}, {"next", VK_NEXT},
        {"up", VK_UP},          {"down", VK_DOWN},     {"left", VK_LEFT},
        {"right", VK_RIGHT},    {"plus", VK_ADD},      {"minus", VK_SUBTRACT},
    };
    for (const Name& n : kNames)
        if (lower == n.name)
            return n.vk;
    // The virtual key codes of the letters and digits equal their upper case ASCII codes, so "a"
    // becomes 0x41 and "7" becomes 0x37.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(lower[0])));
    // A lone "f" has been taken as a letter above, so at least one digit follows here. "f5" gives
    // n = 5 and VK_F1 + 4; "f0" and "f13" pass this test but fail the range check and end as
    // unknown.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' &&
        lower.find_first_not_of("0123456789", 1) == std::string::npos)
    {
        const int n = std::atoi(lower.c_str() + 1);
        if (n >= 1 && n <= 12)
            return static_cast<UINT>(VK_F1 + n - 1);
    }
    return 0;
}

// The target words from words[at]: "caption.page N", "caption.NAME", "screen" or a name.
// Returns the index after them, or 0 when they do not make a target.
size_t ParseTarget(const std::vector<std::string>& words, size_t at, Target& target,
                   std::string& error)
{
    // Zero can stand for failure because targets start at word 1 or 2, after the verb, so a
    // success returns at least 2. The index handed back tells the caller where its own words go
    // on: caption.page takes two words, the other forms one.
    if (at >= words.size())
    {
        error = "a target is missing";
        return 0;
    }
    const std::string& word = words[at];
    const std::string lower = LowerScriptWord(word);
    if (lower == "caption.page")
    {
        long long n = 0;
        if (at + 1 >= words.size() || !ScriptInteger(words[at + 1], n) || n < 0)
        {
            error = "caption.page wants the page button's index";
            return 0;
        }
        target.kind = Target::Kind::CaptionPage;
        target.index = static_cast<int>(n);
        return at + 2;
    }
    // Must come after the test for caption.page, which has the same prefix and would otherwise
    // become a control called "page". The prefix is 8 characters long, so "caption.abc" gives the
    // name "abc", cut from the original word to keep its case. A bare "caption." has nothing after
    // the prefix and falls through to a plain name.
    if (lower.rfind("caption.", 0) == 0 && word.size() > 8)
    {
        target.kind = Target::Kind::Caption;
        target.name = word.substr(8);
        return at + 1;
    }
    if (lower == "screen")
    {
        target.kind = Target::Kind::Screen;
        return at + 1;
    }
    target.kind = Target::Kind::Named;
    target.name = word;
    return at + 1;
}

// What may follow a pointer target: "X Y" or a text drawn in it.
bool ParsePointTail(const std::vector<std::string>& words, size_t at, Step& step,
                    std::string& error)
{
    // With nothing after the target the step keeps hasPoint and anchor as they were. Only screen
    // insists on a point.
    if (at == words.size())
    {
        if (step.target.kind == Target::Kind::Screen)
        {
            error = "screen wants a point: X Y";
            return false;
        }
        return true;
    }
    long long x = 0;
    long long y = 0;
    // Exactly two words, both whole numbers, make a point: in "click page_chart 120 40" the target
    // ends at index 2, and words 2 and 3 become the point (120, 40).
    if (at + 2 == words.size() && ScriptInteger(words[at], x) && ScriptInteger(words[at + 1], y))
    {
        step.hasPoint = true;
        step.point = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
        return true;
    }
    // One word left over is taken as a text even if it is a number, so "click page_chart 120"
    // looks for the text "120". Screen cannot have one.
    if (at + 1 == words.size() && step.target.kind != Target::Kind::Screen)
    {
        step.anchor = words[at];
        return true;
    }
    error = "after the target only X Y or a text drawn in it";
    return false;
}

// "within N" at the end of a check: its time limit.
bool TakeWithin(std::vector<std::string>& words, Step& step, std::string& error)
{
    // Removes the two words it has used, so the callers count words as if no limit had been given:
    // "expect page page_chart within 5" shrinks from five words to three, with 5 in step.seconds.
    // Without a limit, words and step.seconds stay untouched and the result is still true. Zero
    // and negative limits are refused.
    if (words.size() >= 2 && LowerScriptWord(words[words.size() - 2]) == "within")
    {
        if (!ScriptNumber(words.back(), step.seconds) || step.seconds <= 0)
        {
            error = "within wants a number of seconds";
            return false;
        }
        words.resize(words.size() - 2);
    }
    return true;
}

// Takes the words by value because TakeWithin shortens them. Each branch checks the number of
// words before it reads them by position. The branches for page, goods, skin and downloads return
// at once; the others run on to the pattern check at the end.
bool ParseExpect(std::vector<std::string> words, Step& step, std::string& error)
{
    if (words.size() < 2)
    {
        error = "expect what? page, goods, skin, downloads, text, column, order, window, moved, "
                "log, sent or cpu";
        return false;
    }
    const std::string what = LowerScriptWord(words[1]);
    // A cpu check has its own time, "over SECONDS", so a "within" is left in its words and then
    // refused by the cpu branch.
    if (what != "cpu" && !TakeWithin(words, step, error))
        return false;
    if (what == "page" || what == "goods" || what == "skin")
    {
        if (words.size() != 3)
        {
            error = "expect " + what + " wants one name";
            return false;
        }
        step.kind = what == "page"    ? StepKind::ExpectPage
                    : what == "goods" ? StepKind::ExpectGoods
                                      : StepKind::ExpectSkin;
        step.text = words[2];
        return true;
    }
    if (what == "downloads")
    {
        if (words.size() != 3 || LowerScriptWord(words[2]) != "done")
        {
            error = "expect downloads wants done";
            return false;
        }
        step.kind = StepKind::ExpectDownloads;
        return true;
    }
    if (what == "text")
    {
        // "no" negates only when a pattern follows it, which makes six words. With five words the
        // last one is the pattern, so a field can still be checked for the text "no" itself.
        const bool no = words.size() == 6 && LowerScriptWord(words[4]) == "no";
        if (words.size() != 5 && !no)
        {
            error = "expect text wants a block, a field (or *) and [no] a pattern";
            return false;
        }
        step.kind = StepKind::ExpectText;
        if (!ParseTarget(words, 2, step.target, error))
            return false;
        step.text = words[3];
        step.negate = no;
        step.pattern = words.back();
    }
    else if (what == "column")
    {
        const bool no = words.size() == 6 && LowerScriptWord(words[4]) == "no";
        if (words.size() != 5 && !no)
        {
            error = "expect column wants a block, a column and [no] a pattern";
            return false;
        }
        step.kind = StepKind::ExpectColumn;
        if (!ParseTarget(words, 2, step.target, error))
            return false;
        step.text = words[3];
        step.negate = no;
        step.pattern = words.back();
    }
    else if (what == "order")
    {
        // With any other number of words this is empty and fails both comparisons, so the one test
        // below covers the count and the keyword.
        const std::string way = words.size() == 5 ? LowerScriptWord(words[4]) : "";
        if (way != "ascending" && way != "descending")
        {
            error = "expect order wants a block, a column and ascending or descending";
            return false;
        }
        step.kind = StepKind::ExpectOrder;
        if (!ParseTarget(words, 2, step.target, error))
            return false;
        step.text = words[3];
        step.state = way;
    }
    else if (what == "window")
    {
        static const char* const kStates[] = {"visible", "hidden", "on-top", "active", "shown"};
        // The state is the last word; the test for exactly four words below makes that the one
        // right after the window.
        const std::string state = words.size() >= 2 ? LowerScriptWord(words.back()) : "";
        bool known = false;
        for (const char* s : kStates)
            known = known || state == s;
        if (words.size() != 4 || !known)
        {
            error = "expect window wants a window and visible, hidden, shown, on-top or active";
            return false;
        }
        step.kind = StepKind::ExpectWindow;
        if (!ParseTarget(words, 2, step.target, error))
            return false;
        step.state = state;
    }
    else if (what == "moved")
    {
        if (words.size() != 3)
        {
            error = "expect moved wants a block (and within N)";
            return false;
        }
        step.kind = StepKind::ExpectMoved;
        if (!ParseTarget(words, 2, step.target, error))
            return false;
    }
    else if (what == "log")
    {
        step.kind = StepKind::ExpectLog;
        size_t at = 2;
        // The same rule as for text: "expect log no" has three words and searches for the pattern
        // "no", while "expect log no error" negates the pattern "error".
        if (words.size() == 4 && LowerScriptWord(words[2]) == "no")
        {
            step.negate = true;
            at = 3;
        }
        if (words.size() != at + 1)
        {
            error = "expect log wants [no] and a pattern";
            return false;
        }
        step.pattern = words[at];
    }
    else if (what == "sent")
    {
        step.kind = StepKind::ExpectSent;
        size_t at = 2;
        if (words.size() == 4 && LowerScriptWord(words[2]) == "no")
        {
            step.negate = true;
            at = 3;
        }
        long long packet = 0;
        // The count is tested first, so words[at] is read only when it exists. The id goes into
        // step.message, the field that a command step uses for its window message.
        if (words.size() != at + 1 || !ScriptInteger(words[at], packet) || packet <= 0 ||
            packet > 0xFFFF)
        {
            error = "expect sent wants [no] and a packet id (1 to 65535)";
            return false;
        }
        step.message = static_cast<UINT>(packet);
    }
    else if (what == "cpu")
    {
        step.kind = StepKind::ExpectCpu;
        // Four words are the plain form, six the one with "over"; five are refused. In "expect cpu
        // below 20 over 5" percent becomes 20 and seconds 5; in the short form seconds keeps the
        // value the step came with.
        if ((words.size() != 4 && words.size() != 6) || LowerScriptWord(words[2]) != "below" ||
            !ScriptNumber(words[3], step.percent) || step.percent <= 0)
        {
            error = "expect cpu wants below PERCENT [over SECONDS]";
            return false;
        }
        if (words.size() == 6 && (LowerScriptWord(words[4]) != "over" ||
                                  !ScriptNumber(words[5], step.seconds) || step.seconds <= 0))
        {
            error = "expect cpu: over wants a number of seconds";
            return false;
        }
    }
    else
    {
        error = "expect what? page, goods, skin, downloads, text, column, order, window, moved, "
                "log, sent or cpu";
        return false;
    }
    // Compiles the pattern once just to test it, so a mistake is reported with its line while the
    // scenario is read and not when the step's turn comes. Checks that have no pattern leave it
    // empty and skip this.
    if (!step.pattern.empty())
    {
        try
        {
            std::regex check(step.pattern);
        }
        catch (const std::regex_error&)
        {
            error = "a pattern that is not a regular expression: " + step.pattern;
            return false;
        }
    }
    return true;
}

// Needs at least one word, since words[0] is read unchecked, and an empty error, since some
// branches put in their own message only when ParseTarget has left none. ParseScenario provides
// both. On failure the step may be partly filled and must be dropped.
bool ParseStep(const std::vector<std::string>& words, Step& step, std::string& error)
{
    const std::string verb = LowerScriptWord(words[0]);
    const size_t n = words.size();
    if (verb == "wait")
    {
        step.kind = StepKind::Wait;
        // Zero is allowed here, unlike in a "within" limit, and fractions such as 0.5 are too.
        if (n != 2 || !ScriptNumber(words[1], step.seconds) || step.seconds < 0)
        {
            error = "wait wants a number of seconds";
            return false;
        }
        return true;
    }
    if (verb == "key")
    {
        step.kind = StepKind::Key;
        long long count = 1;
        // The count may be left out and is then 1; otherwise it must lie between 1 and 500. "key
        // down 3" presses the key three times as one step.
        if (n < 2 || n > 3 ||
            (n == 3 && (!ScriptInteger(words[2], count) || count < 1 || count > 500)))
        {
            error = "key wants a key name and a count of presses";
            return false;
        }
        step.count = static_cast<int>(count);
        if (!ParseKeyChord(words[1], step.chord))
        {
            error = "an unknown key: " + words[1];
            return false;
        }
        return true;
    }
    if (verb == "type")
    {
        step.kind = StepKind::Type;
        if (n != 2)
        {
            error = "type wants one text (quote it if it has blanks)";
            return false;
        }
        // Refuses control characters and every byte above 0x7E, so text in a multi-byte encoding
        // such as GBK or UTF-8 is turned down here. Blanks are fine if the text is quoted.
        for (const char c : words[1])
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            {
                error = "type takes what a keyboard types: printable ASCII";
                return false;
            }
        step.text = words[1];
        return true;
    }
    if (verb == "click" || verb == "dclick" || verb == "rclick" || verb == "move")
    {
        step.kind = verb == "click"    ? StepKind::Click
                    : verb == "dclick" ? StepKind::DoubleClick
                    : verb == "rclick" ? StepKind::RightClick
                                       : StepKind::Move;
        // ParsePointTail looks at the kind of target to decide whether a point is required, so the
        // target has to be parsed first.
        const size_t at = ParseTarget(words, 1, step.target, error);
        return at != 0 && ParsePointTail(words, at, step, error);
    }
    if (verb == "drag")
    {
        step.kind = StepKind::Drag;
        const size_t at = ParseTarget(words, 1, step.target, error);
        long long v[4] = {0, 0, 0, 0};
        // The count test comes before the conversions and guards the four reads after the target.
        // "drag page_chart 10 20 200 20" has six words and its target ends at index 2, so 2 + 4
        // matches; with caption.page and its index there would be seven.
        if (at == 0 || at + 4 != n || !ScriptInteger(words[at], v[0]) ||
            !ScriptInteger(words[at + 1], v[1]) || !ScriptInteger(words[at + 2], v[2]) ||
            !ScriptInteger(words[at + 3], v[3]))
        {
            // Keeps the more exact message of ParseTarget if that is what failed.
            if (error.empty())
                error = "drag wants a target and two points: X1 Y1 X2 Y2";
            return false;
        }
        step.hasPoint = true;
        step.point = POINT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1])};
        step.pointTo = POINT{static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
        return true;
    }
    if (verb == "wheel")
    {
        step.kind = StepKind::Wheel;
        const size_t at = ParseTarget(words, 1, step.target, error);
        long long notches = 0;
        // The sign carries the direction, so the range runs from -100 to 100 without 0. The result
        // shares step.count with the key step, where it is always positive.
        if (at == 0 || at + 1 != n || !ScriptInteger(words[at], notches) || notches == 0 ||
            notches > 100 || notches < -100)
        {
            if (error.empty())
                error = "wheel wants a target and notches (negative: towards you)";
            return false;
        }
        step.count = static_cast<int>(notches);
        return true;
    }
    if (verb == "command")
    {
        step.kind = StepKind::Command;
        // Parameters that are not given stay 0: "command 0x465 2" gives message 0x465, wParam 2
        // and lParam 0.
        long long values[3] = {0, 0, 0};
        if (n < 2 || n > 4)
        {
            error = "command wants a message and up to two parameters";
            return false;
        }
        for (size_t i = 1; i < n; ++i)
            if (!ScriptInteger(words[i], values[i - 1]))
            {
                error = "command takes numbers: " + words[i];
                return false;
            }
        // The messages a page's command controls post; nothing that reaches the system.
        if (values[0] < WM_USER || values[0] > 0x7FFF)
        {
            error = "command posts a message of the program's own range (WM_USER to 0x7FFF)";
            return false;
        }
        step.message = static_cast<UINT>(values[0]);
        step.wParam = static_cast<WPARAM>(values[1]);
        step.lParam = static_cast<LPARAM>(values[2]);
        return true;
    }
    if (verb == "login")
    {
        if (n == 2 && LowerScriptWord(words[1]) == "guest")
        {
            step.kind = StepKind::LoginGuest;
            return true;
        }
        if (n == 3 && LowerScriptWord(words[1]) == "user")
        {
            step.kind = StepKind::LoginUser;
            step.text = words[2];
            // Limits the name to letters, digits and underscores, so a blank or a punctuation mark
            // in a quoted name is refused too.
            for (const char c : step.text)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                {
                    error = "a user name of letters, digits and _";
                    return false;
                }
            return true;
        }
        error = "login guest, or login user NAME";
        return false;
    }
    if (verb == "close")
    {
        // TakeWithin shortens the list it is given, and words is const here, so it works on a
        // copy. "close opening within 20" leaves two words and 20 in step.seconds.
        std::vector<std::string> rest(words.begin(), words.end());
        if (!TakeWithin(rest, step, error))
            return false;
        if (rest.size() == 2 && LowerScriptWord(rest[1]) == "opening")
        {
            step.kind = StepKind::CloseOpening;
            return true;
        }
        error = "close opening [within N]";
        return false;
    }
    if (verb == "shot")
    {
        step.kind = StepKind::Shot;
        // Either kind of slash and a leading dot are refused, so "a/b" and ".." do not pass as
        // names. The tests run in this order because words[1] exists only when n is 2.
        if (n != 2 || words[1].find_first_of("/\\") != std::string::npos || words[1][0] == '.')
        {
            error = "shot wants a plain file name";
            return false;
        }
        step.text = words[1];
        return true;
    }
    if (verb == "restart")
    {
        step.kind = StepKind::Restart;
        if (n != 1)
        {
            error = "restart takes nothing";
            return false;
        }
        return true;
    }
    if (verb == "windows")
    {
        step.kind = StepKind::Windows;
        if (n != 1)
        {
            error = "windows takes nothing";
            return false;
        }
        return true;
    }
    if (verb == "texts")
    {
        step.kind = StepKind::Texts;
        // Captions and screen parse as targets but are not of kind Named, and they get the message
        // below. A caption.page fails inside ParseTarget for want of its index and keeps that
        // message.
        if (n != 2 || ParseTarget(words, 1, step.target, error) != 2 ||
            step.target.kind != Target::Kind::Named)
        {
            if (error.empty())
                error = "texts wants a block or a window";
            return false;
        }
        return true;
    }
    if (verb == "expect")
        return ParseExpect(words, step, error);
    error = "an unknown step: " + words[0];
    return false;
}

} // namespace

// Peels modifiers off the front until no separator is left, then looks up the rest as the key:
// "ctrl+shift+f5" sets ctrl and shift and leaves "f5". Modifiers may come in any order and may
// repeat. The chord is reset first, but after a false result it may hold some modifiers.
bool ParseKeyChord(const std::string& text, KeyChord& chord)
{
    chord = KeyChord();
    std::string rest = text;
    while (true)
    {
        const size_t plus = rest.find('+');
        // A lone "+" or a trailing one is not a modifier separator.
        if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size())
            break;
        const std::string mod = LowerScriptWord(rest.substr(0, plus));
        if (mod == "ctrl" || mod == "control")
            chord.ctrl = true;
        else if (mod == "shift")
            chord.shift = true;
        else if (mod == "alt")
            chord.alt = true;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    // What remains may still contain a plus sign, as with "ctrl+" or "ctrl++". NamedKey does not
    // know such a word and gives 0, so the chord is refused; the plus key is written "plus", as in
    // "ctrl+plus".
    chord.vk = NamedKey(LowerScriptWord(rest));
    return chord.vk != 0;
}

// Splits at blanks and tabs. A word that starts with a quote runs to the next quote and may hold
// blanks; there is no escape, so it cannot contain a quote. A quote inside an unquoted word is an
// ordinary character.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t')
        {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"')
        {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
            {
                error = "a quote without its end";
                return false;
            }
            // Leaves out both quotes. Two quotes side by side give an empty word, which is still
            // added and counts as a word in the checks of ParseStep. Text right after the closing
            // quote starts a new word.
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        else
        {
            const size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return true;
}

// Stops at the first bad line and returns false; steps then still holds the steps of the lines
// before it, so a caller must go by the result and not by the list. A text without any steps is
// valid and gives an empty list.
bool ParseScenario(const std::string& text, std::vector<Step>& steps, std::string& error)
{
    steps.clear();
    error.clear();
    size_t start = 0;
    int line = 0;
    while (start <= text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string raw =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Going one past the size ends the loop after the last line. A text that ends in a newline
        // yields one more, empty line, which is skipped.
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the text as written.
        ++line;
        const std::string trimmed = TrimScriptLine(raw);
        // A # opens a comment only at the start of a line; further along it belongs to a word.
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        std::vector<std::string> words;
        std::string reason;
        // A fresh step for each line, so that fields a line does not mention have their defaults
        // and nothing is left over from the step before.
        Step step;
        step.line = line;
        step.source = trimmed;
        // The order matters: a failed split leaves its reason, and ParseStep is reached only with
        // at least one word.
        if (!SplitWords(trimmed, words, reason) || words.empty() || !ParseStep(words, step, reason))
        {
            error = "line " + std::to_string(line) + ": " + reason;
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

} // namespace scenario
