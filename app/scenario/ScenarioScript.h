#pragma once
// A scenario: what a person does with the terminal and what they then see, one step a line of
// a plain text file (docs/scenarios.md). The file is UTF-8; every text here stays UTF-8 until
// it is compared with the program's own (GBK) texts.
#include "platform/win/user/WinUser.h"

#include <string>
#include <vector>

namespace scenario
{

enum class StepKind
{
    Wait,            // wait SECONDS
    Key,             // key CHORD [COUNT]
    Type,            // type TEXT
    Click,           // click TARGET [X Y | "TEXT"]
    DoubleClick,     // dclick TARGET ...
    RightClick,      // rclick TARGET ...
    Move,            // move TARGET ...
    Wheel,           // wheel TARGET NOTCHES
    Drag,            // drag TARGET X1 Y1 X2 Y2
    Command,         // command MESSAGE [WPARAM [LPARAM]]
    LoginGuest,      // login guest
    LoginUser,       // login user NAME
    CloseOpening,    // close opening [within SECONDS]
    Shot,            // shot NAME
    Restart,         // restart
    Texts,           // texts TARGET: prints the texts it draws (for writing scenarios)
    Windows,         // windows: prints the visible top-level windows (for writing scenarios)
    ExpectPage,      // expect page NAME
    ExpectGoods,     // expect goods CODE-OR-NAME
    ExpectText,      // expect text BLOCK FIELD [no] PATTERN
    ExpectOrder,     // expect order BLOCK COLUMN ascending|descending
    ExpectColumn,    // expect column BLOCK COLUMN [no] PATTERN
    ExpectWindow,    // expect window TARGET visible|hidden|shown|on-top|active
    ExpectMoved,     // expect moved BLOCK within SECONDS
    ExpectLog,       // expect log [no] PATTERN
    ExpectSent,      // expect sent [no] PACKET
    ExpectCpu,       // expect cpu below PERCENT [over SECONDS]
    ExpectSkin,      // expect skin NAME
    ExpectDownloads, // expect downloads done: the static downloads of the last login ended
};

// A key with the modifiers held around it.
struct KeyChord
{
    UINT vk = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// What a click, a move, a wheel or a check aims at.
struct Target
{
    enum class Kind
    {
        CaptionPage, // caption.page N: the caption's button of page index N
        Caption,     // caption.NAME: a control of the caption row by its id
        Screen,      // screen: the screen itself (a point is then in screen coordinates)
        Named,       // a block of the page shown, or a window: by name, class, title or id
    };
    Kind kind = Kind::Named;
    std::string name;
    int index = 0;
};

struct Step
{
    int line = 0;
    std::string source; // the line as written, trimmed
    StepKind kind = StepKind::Wait;

    double seconds = 0; // wait; within/over of the checks; 0: the check's default
    KeyChord chord;     // key
    int count = 1;      // key repeats; wheel notches (negative: towards the user)
    std::string text;   // type, login user, shot; page, goods; expect text's field
    Target target;      // clicks, move, wheel; expect window, text and moved
    bool hasPoint = false;
    POINT point{};      // offset in the target (from its top-left; negative from the far edge)
    POINT pointTo{};    // drag: where the button is let go, as point
    std::string anchor; // a text drawn in the target, clicked at its centre
    UINT message = 0;   // command; expect sent's packet id
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string pattern; // expect text and log: an ECMAScript regular expression
    bool negate = false; // expect log no ..., expect sent no ..., expect text ... no ...
    std::string state;   // expect window: visible, hidden, shown, on-top, active; order's way
    double percent = 0;  // expect cpu
};

// The key of a name as a scenario writes it: "F5", "Return", "PageDown", "Ctrl+Shift+X", a
// letter or a digit (case does not matter). False for an unknown name.
bool ParseKeyChord(const std::string& text, KeyChord& chord);

// Splits a line into words: blanks separate, double quotes keep blanks in a word ("a b").
// False, with a reason, for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Reads a whole scenario. Blank lines and lines starting with '#' are skipped. False at the
// first line that is not a step, with "line N: reason" in error; steps then holds the ones
// before it.
bool ParseScenario(const std::string& text, std::vector<Step>& steps, std::string& error);

} // namespace scenario
