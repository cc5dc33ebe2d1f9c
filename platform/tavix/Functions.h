#pragma once
// The words of the formula language: functions, data names and constants, and the operation
// codes of the compiled program they map to.
#include <cstdint>
#include <limits>
#include <string>

namespace tavix
{

// A value the formulas have not got: missing bars, undefined results.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Op : uint16_t
{
    // sources
    Const,  // scalar constant (folded at compile time)
    Param,  // scalar: parameter k
    Host,   // scalar: a value asked from the indicator (k = HostValue)
    Data,   // series: a field of the bars (k = DataField)
    Extern, // series: another goods, period or indicator (k = index of the external key)
    Broadcast,
    // pointwise
    Neg,
    Not,
    Abs,
    Sqrt,
    Ln,
    Log,
    Exp,
    Round,
    IntPart,
    FracPart,
    Sign,
    Ceiling,
    Floor,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Add,
    Sub,
    Mul,
    Div,
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
    And,
    Or,
    Max,
    Min,
    Pow,
    Mod,
    Round2,
    If,
    IfN,
    Between,
    Range,
    Rgb,
    // windows and recursions
    Ma,
    Ema,
    Sma,
    Wma,
    Dma,
    Ref,
    RefX,
    Hhv,
    Llv,
    HhvBars,
    LlvBars,
    Sum,
    Count,
    Every,
    Exist,
    Last,
    Std,
    StdP,
    Var,
    VarP,
    AveDev,
    DevSq,
    Slope,
    Forcast,
    Cross,
    LongCross,
    BarsLast,
    BarsCount,
    BarsSince,
    BarsLastCount,
    Filter,
    BackSet,
    ConstLast,
    Zig,
    Peak,
    Trough,
    PeakBars,
    TroughBars,
    Sar,
    SumBars,
    BarPos,
    IsLastBar,
    TotalBars,
    Invalid, // DRAWNULL
};

enum class DataField : uint8_t
{
    Open,
    High,
    Low,
    Close,
    Volume,
    Amount,
    Date,
    Time,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Weekday,
};

enum class HostValue : uint8_t
{
    DynaInfo, // DYNAINFO(n): a quote value of the goods
    Finance,  // FINANCE(n): a fundamentals item
    Capital,  // CAPITAL: circulating shares in hands
    Period,   // PERIOD: the period code
    Advance,  // ADVANCE: rising goods of the market (quote value 66)
    Decline,  // DECLINE: falling goods of the market (quote value 67)
};

// Function flags.
enum : unsigned
{
    FnConstArg1 = 1, // the first argument must be a constant number (DYNAINFO(n))
    FnDraw = 2,      // a drawing function: a statement of its own
    FnText = 4,      // the last argument is a text in quotes (DRAWTEXT)
    FnPairs = 8,     // the arguments after the second come in pairs
};

struct FunctionInfo
{
    const char* name;
    Op op;
    int8_t minArgs;
    int8_t maxArgs;
    unsigned flags;
    int8_t drawKind; // kind of drawing-function record, -1 for other functions
};

// A function called with parentheses, by upper-cased name; null when there is none.
const FunctionInfo* FindFunction(const std::string& key);

struct WordInfo
{
    const char* name;
    Op op;
    double value; // DataField, HostValue or the constant
};

// A word used without parentheses (data, constants, zero-argument values), or null.
const WordInfo* FindWord(const std::string& key);

// A colour constant such as COLORRED: its COLORREF, or -1.
long long FindColorWord(const std::string& key);

// Period words after '#': data type and period of the bars, or false.
bool FindPeriodWord(const std::string& key, int& dataType, int& period);

// True when the name is taken by the language (function, word or colour).
bool IsLanguageName(const std::string& key);

} // namespace tavix
