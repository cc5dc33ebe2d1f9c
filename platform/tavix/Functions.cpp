/*
 * Holds the vocabulary of the formula language as constant tables and looks names up in them.
 * Functions and plain words go through maps from name to table entry, built at the first lookup
 * and kept; colours and period words are searched in order. Entries handed out are pointers into
 * the tables, so they stay valid while the program runs and are not the caller's to free. Keys are
 * compared exactly with upper-case names, so the caller upper-cases first.
 */
#include "platform/tavix/Functions.h"

#include <cstring>
#include <map>

namespace tavix
{

namespace
{

// lo and hi are the least and greatest number of arguments; the flags are 0 and drawKind is -1.
#define FN(name, op, lo, hi)                                                                       \
    {                                                                                              \
        name, Op::op, lo, hi, 0, -1                                                                \
    }
#define FNF(name, op, lo, hi, flags)                                                               \
    {                                                                                              \
        name, Op::op, lo, hi, flags, -1                                                            \
    }
// No evaluator operation stands behind a drawing function, so op is Op::Invalid. FnDraw is added
// here and an entry names only its further flags: DRAWTEXT comes out as 2 | 4 = 6.
#define DRAW(name, kind, lo, hi, flags)                                                            \
    {                                                                                              \
        name, Op::Invalid, lo, hi, FnDraw | (flags), kind                                          \
    }

// Several names may share one operation, as IF, IFF and IFC do. SMA and MEMA share Op::Sma, whose
// weight is the third operand over the second, yet a MEMA call carries only two. PIXELBARS takes
// up to 40 arguments: two, then at most 19 pairs.
const FunctionInfo kFunctions[] = {
    // pointwise
    FN("ABS", Abs, 1, 1),
    FN("SQRT", Sqrt, 1, 1),
    FN("LN", Ln, 1, 1),
    FN("LOG", Log, 1, 1),
    FN("EXP", Exp, 1, 1),
    FN("ROUND", Round, 1, 1),
    FN("ROUND2", Round2, 2, 2),
    FN("INTPART", IntPart, 1, 1),
    FN("FRACPART", FracPart, 1, 1),
    FN("SIGN", Sign, 1, 1),
    FN("CEILING", Ceiling, 1, 1),
    FN("FLOOR", Floor, 1, 1),
    FN("SIN", Sin, 1, 1),
    FN("COS", Cos, 1, 1),
    FN("TAN", Tan, 1, 1),
    FN("ASIN", Asin, 1, 1),
    FN("ACOS", Acos, 1, 1),
    FN("ATAN", Atan, 1, 1),
    FN("NOT", Not, 1, 1),
    FN("REVERSE", Neg, 1, 1),
    FN("MAX", Max, 2, 2),
    FN("MIN", Min, 2, 2),
    FN("POW", Pow, 2, 2),
    FN("MOD", Mod, 2, 2),
    FN("IF", If, 3, 3),
    FN("IFF", If, 3, 3),
    FN("IFC", If, 3, 3),
    FN("IFN", IfN, 3, 3),
    FN("BETWEEN", Between, 3, 3),
    FN("RANGE", Range, 3, 3),
    FN("RGB", Rgb, 3, 3),
    // windows and recursions
    FN("MA", Ma, 2, 2),
    FN("EMA", Ema, 2, 2),
    FN("EXPMA", Ema, 2, 2),
    FN("SMA", Sma, 3, 3),
    FN("MEMA", Sma, 2, 2),
    FN("WMA", Wma, 2, 2),
    FN("DMA", Dma, 2, 2),
    FN("REF", Ref, 2, 2),
    FN("REFX", RefX, 2, 2),
    FN("HHV", Hhv, 2, 2),
    FN("LLV", Llv, 2, 2),
    FN("HHVBARS", HhvBars, 2, 2),
    FN("LLVBARS", LlvBars, 2, 2),
    FN("SUM", Sum, 2, 2),
    FN("COUNT", Count, 2, 2),
    FN("EVERY", Every, 2, 2),
    FN("EXIST", Exist, 2, 2),
    FN("LAST", Last, 3, 3),
    FN("STD", Std, 2, 2),
    FN("STDP", StdP, 2, 2),
    FN("VAR", Var, 2, 2),
    FN("VARP", VarP, 2, 2),
    FN("AVEDEV", AveDev, 2, 2),
    FN("DEVSQ", DevSq, 2, 2),
    FN("SLOPE", Slope, 2, 2),
    FN("FORCAST", Forcast, 2, 2),
    FN("CROSS", Cross, 2, 2),
    FN("LONGCROSS", LongCross, 3, 3),
    FN("BARSLAST", BarsLast, 1, 1),
    FN("BARSCOUNT", BarsCount, 1, 1),
    FN("BARSSINCE", BarsSince, 1, 1),
    FN("BARSLASTCOUNT", BarsLastCount, 1, 1),
    FN("FILTER", Filter, 2, 2),
    FN("BACKSET", BackSet, 2, 2),
    FN("CONST", ConstLast, 1, 1),
    FN("ZIG", Zig, 2, 2),
    FN("PEAK", Peak, 3, 3),
    FN("TROUGH", Trough, 3, 3),
    FN("PEAKBARS", PeakBars, 3, 3),
    FN("TROUGHBARS", TroughBars, 3, 3),
    FN("SAR", Sar, 3, 3),
    FN("SUMBARS", SumBars, 2, 2),
    FNF("DYNAINFO", Host, 1, 1, FnConstArg1),
    FNF("FINANCE", Host, 1, 1, FnConstArg1),
    // drawing functions (kinds as the chart draws them)
    DRAW("DRAWICON", 0, 3, 3, 0),
    DRAW("DRAWLINE", 1, 5, 5, 0),
    DRAW("DRAWTEXT", 2, 3, 3, FnText),
    DRAW("POLYLINE", 3, 2, 2, 0),
    DRAW("STICKLINE", 4, 5, 5, 0),
    DRAW("DRAWCIRCLE", 5, 2, 2, 0),
    DRAW("DRAWKLINE", 6, 4, 4, 0),
    DRAW("DRAWNUMBER", 6, 3, 3, 0),
    DRAW("DRAWBAND", 6, 4, 4, 0),
    DRAW("PIXELBARS", 7, 2, 40, FnPairs),
};

// One double carries either an enum code or a real constant; scoped enums need the cast.
// DataField::Volume becomes 4.0.
#define WD(name, op, value)                                                                        \
    {                                                                                              \
        name, Op::op, static_cast<double>(value)                                                   \
    }

// What value means depends on op: a DataField for Data and Extern, a HostValue for Host, the
// number itself for Const. CURRBARSCOUNT and TOTALBARSCOUNT share TotalBars and differ only by 1
// and 0. ISUP, ISDOWN and ISEQUAL name a comparison but not its operands, which the user of the
// entry has to supply.
const WordInfo kWords[] = {
    WD("OPEN", Data, DataField::Open),
    WD("O", Data, DataField::Open),
    WD("HIGH", Data, DataField::High),
    WD("H", Data, DataField::High),
    WD("LOW", Data, DataField::Low),
    WD("L", Data, DataField::Low),
    WD("CLOSE", Data, DataField::Close),
    WD("C", Data, DataField::Close),
    WD("VOL", Data, DataField::Volume),
    WD("V", Data, DataField::Volume),
    WD("AMOUNT", Data, DataField::Amount),
    WD("DATE", Data, DataField::Date),
    WD("TIME", Data, DataField::Time),
    WD("YEAR", Data, DataField::Year),
    WD("MONTH", Data, DataField::Month),
    WD("DAY", Data, DataField::Day),
    WD("HOUR", Data, DataField::Hour),
    WD("MINUTE", Data, DataField::Minute),
    WD("WEEKDAY", Data, DataField::Weekday),
    WD("INDEXO", Extern, DataField::Open),
    WD("INDEXH", Extern, DataField::High),
    WD("INDEXL", Extern, DataField::Low),
    WD("INDEXC", Extern, DataField::Close),
    WD("INDEXV", Extern, DataField::Volume),
    WD("INDEXA", Extern, DataField::Amount),
    WD("PERIOD", Host, HostValue::Period),
    WD("CAPITAL", Host, HostValue::Capital),
    WD("ADVANCE", Host, HostValue::Advance),
    WD("DECLINE", Host, HostValue::Decline),
    WD("BARPOS", BarPos, 0),
    WD("ISLASTBAR", IsLastBar, 0),
    WD("CURRBARSCOUNT", TotalBars, 1),
    WD("TOTALBARSCOUNT", TotalBars, 0),
    WD("ISUP", Gt, 0),
    WD("ISDOWN", Lt, 0),
    WD("ISEQUAL", Eq, 0),
    WD("DRAWNULL", Invalid, 0),
    WD("PI", Const, 3.14159265358979323846),
};

struct ColorWord
{
    const char* name;
    unsigned long color; // 0x00BBGGRR
};

// Red is the low byte: COLORBROWN, 0x004080, is red 128, green 64 and blue 0.
const ColorWord kColors[] = {
    {"COLORRED", 0x0000FF},     {"COLORGREEN", 0x00FF00},    {"COLORBLUE", 0xFF0000},
    {"COLORYELLOW", 0x00FFFF},  {"COLORWHITE", 0xFFFFFF},    {"COLORBLACK", 0x000000},
    {"COLORMAGENTA", 0xFF00FF}, {"COLORCYAN", 0xFFFF00},     {"COLORGRAY", 0x808080},
    {"COLORLIGRAY", 0xC0C0C0},  {"COLORLIRED", 0x8080FF},    {"COLORLIGREEN", 0x80FF80},
    {"COLORLIBLUE", 0xFF8080},  {"COLORBROWN", 0x004080},    {"COLORLIMAGENTA", 0xFF80FF},
    {"COLORLICYAN", 0xFFFF80},  {"COLORLIYELLOW", 0x80FFFF},
};

// The map keeps pointers to the elements, so the table must outlive it. emplace leaves an existing
// key alone: of two entries with the same name the first wins, without any error.
template <class T, size_t N> std::map<std::string, const T*> Index(const T (&table)[N])
{
    std::map<std::string, const T*> m;
    for (const T& e : table)
        m.emplace(e.name, &e);
    return m;
}

} // namespace

const FunctionInfo* FindFunction(const std::string& key)
{
    // Initialised once even when several threads call first, and only read afterwards.
    static const auto index = Index(kFunctions);
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// DRAWNULL is found like other words, with op Invalid; only an unknown word gives null.
const WordInfo* FindWord(const std::string& key)
{
    static const auto index = Index(kWords);
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// Test the result with >= 0, not for truth: COLORBLACK is a valid 0, and the -1 for an unknown
// name would count as true.
long long FindColorWord(const std::string& key)
{
    for (const ColorWord& c : kColors)
        if (key == c.name)
            return static_cast<long long>(c.color);
    return -1;
}

// Writes dataType and period only on a match; otherwise they keep the caller's values.
bool FindPeriodWord(const std::string& key, int& dataType, int& period)
{
    struct P
    {
        const char* name;
        int type;
        int period;
    };
    // Type 3 entries give the length in minutes (MIN15: 3, 15); type 4 entries give a code from 1
    // for DAY to 6 for YEAR.
    static const P periods[] = {
        {"MIN5", 3, 5}, {"MIN15", 3, 15}, {"MIN30", 3, 30}, {"MIN60", 3, 60},   {"DAY", 4, 1},
        {"WEEK", 4, 2}, {"MONTH", 4, 3},  {"SEASON", 4, 4}, {"HALFYEAR", 4, 5}, {"YEAR", 4, 6},
    };
    for (const P& p : periods)
    {
        if (key == p.name)
        {
            dataType = p.type;
            period = p.period;
            return true;
        }
    }
    return false;
}

// Period words are not looked up here: DAY, MONTH and YEAR count as taken because kWords has them
// too, WEEK and MIN5 do not.
bool IsLanguageName(const std::string& key)
{
    return FindFunction(key) || FindWord(key) || FindColorWord(key) >= 0;
}

} // namespace tavix
