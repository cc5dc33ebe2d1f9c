#pragma once
// The chart layout file of a K-line chart ("L2Data\Charts.dat", "QJCharts.dat", "DSCharts.dat"):
// which panes there are from top to bottom, their height weights, each pane's indicator with the
// user's colours and widths of its coloured lines, and four display settings. The file is parsed
// into a plain record before any pane is built, so that a damaged file changes nothing.
//
// Layout (little-endian, packed): 32-byte tag field ("wq-charts-ver-0.1", zero, zero bytes),
// i16 price-pane scale type, u8 show-MA, i16 K-line type, u8 show-mine, u8 show-max-min, i32 pane
// count, then per pane: i16 version (1), i32 weight, i16 name length k, k GBK bytes, i16 line
// count m, m line records of 8 bytes (u8 colour flag, u8 width flag, u32 colour, i16 width).
//
// No window code here: the fuzz build takes this file with the indicator library.
#include "chart/indicators/IndColorThickManager.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstddef>
#include <string>
#include <vector>

namespace chartlayout
{

constexpr const char* kTag = "wq-charts-ver-0.1";
constexpr size_t kTagLength = 17;
constexpr size_t kTagField = 32;
// Bounds of a sound file: the format sets none, a reader must.
constexpr int kMaxNameLength = 127;
constexpr int kMaxPanes = 16;
constexpr int kMaxLines = 64;
// A weight outside 1 .. 999 is read as this.
constexpr int kDefaultWeight = 200;

struct PaneRecord
{
    int nWeight = kDefaultWeight;
    CString strName;
    std::vector<CColorThick> lines;
};

struct LayoutRecord
{
    short nScaleType = 0;
    BYTE byShowMA = 1;
    short nKLineType = 0;
    BYTE byShowMine = 1;
    BYTE byShowMaxMin = 0;
    std::vector<PaneRecord> panes;
};

enum class ParseResult
{
    Read,     // the record holds the file (its pane count may be 0)
    OtherTag, // shorter than the tag field or another tag: not a layout file
    Damaged,  // the right tag, but a field out of bounds or the file ends early
};

// Parses a whole file. A weight outside 1 .. 999 becomes 200, a K-line type of 4 becomes 0.
ParseResult Parse(const void* pData, size_t nSize, LayoutRecord& out);
// The file's bytes for a record (the scale type as given; writers pass 0).
std::string Serialize(const LayoutRecord& record);

// Reads the whole file at a program path; false when it cannot be opened or read. (The file is
// written whole through pelvar::ReplaceFileContents, as user data.)
bool ReadFileBytes(const CString& strPath, std::string& bytes);

// The indicator tabs of a chart page beside its layout ("L2Data\ChartsInd.dat",
// "QJChartsInd.dat"): i32 count, then per tab a long string (i32 length, GBK bytes); empty names
// are skipped.
enum class TabListResult
{
    Read,
    Missing, // no file, or it cannot be read
    Damaged, // a negative count, or the file ends before its tabs: `tabs` is left empty
};
TabListResult ReadIndicatorTabs(const CString& strPath, std::vector<CString>& tabs);

} // namespace chartlayout
