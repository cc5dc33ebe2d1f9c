/*
 * Holds the class names as one constant array that a test can walk to make an object of each by
 * name. Being inline, the array is a single shared object however many sources include it.
 */
#pragma once
// Every class name the drawing store saves, in the factory's families.
namespace drawingtest
{

// Order counts: the picture test expects ShuiPingTool at index 28 and has 64 cells for these 58
// names, so a name inserted earlier shifts that index.
inline constexpr const char* kAllDrawClasses[] = {
    "BoxTool",        "TextTool",     "RiseTool",      "FallTool",     "DCLineTool",
    "PeriodLineTool", "F_SJZQTool",   "F_PerLineTool", "SJCTool",      "ZyfsxTool",
    "ZQCTool",        "TriangleTool", "NewPXXTool",    "PxsbxTool",    "ZLXTool",
    "DDTDTool",       "ADLYCXTool",   "3LANGTool",     "5LANGTool",    "8LANGTool",
    "MJBLTool",       "TJXTool",      "WTMDTool",      "BoLangTool",   "LineTool",
    "QSLineTool",     "SHEXIANTool",  "JianTouTool",   "ShuiPingTool", "ChuiZhiTool",
    "GanTool",        "SZTool",       "DCJDLineTool",  "JXDTool",      "GoldLineTool",
    "BDLineTool",     "BFBLineTool",  "HJFGX_ATool",   "HJFGX_BTool",  "ZYBLTool",
    "ZZCTool",        "JNXTool",      "LDMBTool",      "FDCTool",      "SKJXTool",
    "XXHGLineTool",   "HGDLineTool",  "HGSXLineTool",  "SXTDTool",     "XTXTool",
    "CircleTool",     "EllipseTool",  "ArcTool",       "F_ArcTool",    "SinLineTool",
    "PWXTool",        "DSLXTool",     "SDQXTool",
};

} // namespace drawingtest
