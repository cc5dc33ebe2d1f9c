/*
 * Makes a new drawn object from one of two keys: the name stored with a saved object or the number
 * of a palette command. Both lookups walk a constant table from the top and call the maker of the
 * first matching row, and both give null when no row matches. One run of symbol commands has no
 * rows and is turned into a symbol number by arithmetic. The object comes back without a manager
 * from here; CDrawToolManager sets itself as manager on the objects it makes or loads.
 */
#include "drawing/DrawToolFactory.h"

#include "drawing/BoxTool.h"
#include "drawing/ConstructionTools.h"
#include "drawing/CurveTools.h"
#include "drawing/LineTools.h"
#include "drawing/NoteTools.h"
#include "drawing/RatioTools.h"
#include "drawing/StatTools.h"
#include "drawing/TimeTools.h"
#include "drawing/TriangleTool.h"
#include "drawing/WaveTools.h"

#include <cstring>

namespace
{
// One row of the name table. The makers are lambdas without captures, which convert to plain
// function pointers, so a row holds no object and nothing is constructed until its maker is
// called.
struct DrawToolMaker
{
    // The key found in saved records, which need not match the C++ class: "DDTDTool" makes a
    // CDTDXTool and "RiseTool" a CBMPTool. Renaming a class must leave this string alone, or
    // records already saved under it no longer find their maker.
    const char* pszName;
    CBoxTool* (*make)();
};

// No name occurs twice, so the order of the rows does not affect which object is made; it only
// sets the order in which GetDrawToolClassNames lists them. A class without a row here cannot be
// made from a saved name.
const DrawToolMaker kDrawToolMakers[] = {
    {"BoxTool", []() -> CBoxTool* { return new CBoxTool(); }},
    {"TextTool", []() -> CBoxTool* { return new CTextTool(); }},
    // Every symbol is saved as one of the arrows; its ReadJson restores the real symbol.
    {"RiseTool", []() -> CBoxTool* { return new CBMPTool(CBMPTool::kRiseArrow); }},
    {"FallTool", []() -> CBoxTool* { return new CBMPTool(CBMPTool::kFallArrow); }},
    // Time and cycle tools.
    {"DCLineTool", []() -> CBoxTool* { return new CDCLineTool(); }},
    {"PeriodLineTool", []() -> CBoxTool* { return new CPeriodLineTool(); }},
    {"F_SJZQTool", []() -> CBoxTool* { return new CF_SJZQTool(); }},
    {"F_PerLineTool", []() -> CBoxTool* { return new CF_PerLineTool(); }},
    {"SJCTool", []() -> CBoxTool* { return new CSJCTool(); }},
    {"ZyfsxTool", []() -> CBoxTool* { return new CZyfsxTool(); }},
    {"ZQCTool", []() -> CBoxTool* { return new CZQCTool(); }},
    // Three-anchor constructions.
    {"TriangleTool", []() -> CBoxTool* { return new CTriangleTool(); }},
    {"NewPXXTool", []() -> CBoxTool* { return new CNewPXXTool(); }},
    {"PxsbxTool", []() -> CBoxTool* { return new CPxsbxTool(); }},
    {"ZLXTool", []() -> CBoxTool* { return new CZLXTool(); }},
    {"DDTDTool", []() -> CBoxTool* { return new CDTDXTool(); }},
    {"ADLYCXTool", []() -> CBoxTool* { return new CADLYCXTool(); }},
    // Waves and patterns.
    {"3LANGTool", []() -> CBoxTool* { return new C3LANGTool(); }},
    {"5LANGTool", []() -> CBoxTool* { return new C5LANGTool(); }},
    {"8LANGTool", []() -> CBoxTool* { return new C8LANGTool(); }},
    {"MJBLTool", []() -> CBoxTool* { return new CMJBLTool(); }},
    {"TJXTool", []() -> CBoxTool* { return new CTJXTool(); }},
    {"WTMDTool", []() -> CBoxTool* { return new CWTMDTool(); }},
    {"BoLangTool", []() -> CBoxTool* { return new CBoLangTool(); }},
    // Lines, rays and fans.
    {"LineTool", []() -> CBoxTool* { return new CLineTool(); }},
    {"QSLineTool", []() -> CBoxTool* { return new CQSLineTool(); }},
    {"SHEXIANTool", []() -> CBoxTool* { return new CSHEXIANTool(); }},
    {"JianTouTool", []() -> CBoxTool* { return new CJianTouTool(); }},
    {"ShuiPingTool", []() -> CBoxTool* { return new CShuiPingTool(); }},
    {"ChuiZhiTool", []() -> CBoxTool* { return new CChuiZhiTool(); }},
    {"GanTool", []() -> CBoxTool* { return new CGanTool(); }},
    {"SZTool", []() -> CBoxTool* { return new CSZTool(); }},
    {"DCJDLineTool", []() -> CBoxTool* { return new CDCJDLineTool(); }},
    {"JXDTool", []() -> CBoxTool* { return new CJXDTool(); }},
    // Ratios and levels.
    {"GoldLineTool", []() -> CBoxTool* { return new CGoldLineTool(); }},
    {"BDLineTool", []() -> CBoxTool* { return new CBDLineTool(); }},
    {"BFBLineTool", []() -> CBoxTool* { return new CBFBLineTool(); }},
    {"HJFGX_ATool", []() -> CBoxTool* { return new CHJFGX_ATool(); }},
    {"HJFGX_BTool", []() -> CBoxTool* { return new CHJFGX_BTool(); }},
    {"ZYBLTool", []() -> CBoxTool* { return new CZYBLTool(); }},
    {"ZZCTool", []() -> CBoxTool* { return new CZZCTool(); }},
    {"JNXTool", []() -> CBoxTool* { return new CJNXTool(); }},
    {"LDMBTool", []() -> CBoxTool* { return new CLDMBTool(); }},
    {"FDCTool", []() -> CBoxTool* { return new CFDCTool(); }},
    {"SKJXTool", []() -> CBoxTool* { return new CSKJXTool(); }},
    // Bar statistics.
    {"XXHGLineTool", []() -> CBoxTool* { return new CXXHGLineTool(); }},
    {"HGDLineTool", []() -> CBoxTool* { return new CHGDLineTool(); }},
    {"HGSXLineTool", []() -> CBoxTool* { return new CHGSXLineTool(); }},
    {"SXTDTool", []() -> CBoxTool* { return new CSXTDTool(); }},
    {"XTXTool", []() -> CBoxTool* { return new CXTXTool(); }},
    // Curves and shapes.
    {"CircleTool", []() -> CBoxTool* { return new CCircleTool(); }},
    {"EllipseTool", []() -> CBoxTool* { return new CEllipseTool(); }},
    {"ArcTool", []() -> CBoxTool* { return new CArcTool(); }},
    {"F_ArcTool", []() -> CBoxTool* { return new CF_ArcTool(); }},
    {"SinLineTool", []() -> CBoxTool* { return new CSinLineTool(); }},
    {"PWXTool", []() -> CBoxTool* { return new CPWXTool(); }},
    {"DSLXTool", []() -> CBoxTool* { return new CDSLXTool(); }},
    {"SDQXTool", []() -> CBoxTool* { return new CSDQXTool(); }},
};

// The palettes' draw commands and the objects they make; symbol commands are reckoned apart.
struct DrawCommandMaker
{
    // Compared for equality only, so the rows need not be sorted; 34974 stands before 34970.
    unsigned int nCommand;
    CBoxTool* (*make)();
};

// Each number occurs once. Numbers between the rows, such as 34971, have no maker and give null.
// Three rows make the same class and differ only in the symbol passed: 34970 the fall arrow, 34973
// the rise arrow and 35054 the price mark. Classes that appear only in the name table, such as
// CTriangleTool, cannot be made by a command.
const DrawCommandMaker kDrawCommandMakers[] = {
    {34952, []() -> CBoxTool* { return new CShuiPingTool(); }},
    {34953, []() -> CBoxTool* { return new CQSLineTool(); }},
    {34954, []() -> CBoxTool* { return new CSHEXIANTool(); }},
    {34955, []() -> CBoxTool* { return new CLineTool(); }},
    {34956, []() -> CBoxTool* { return new CXXHGLineTool(); }},
    {34957, []() -> CBoxTool* { return new CHGDLineTool(); }},
    {34958, []() -> CBoxTool* { return new CHGSXLineTool(); }},
    {34959, []() -> CBoxTool* { return new CBoxTool(); }},
    {34960, []() -> CBoxTool* { return new CSXTDTool(); }},
    {34961, []() -> CBoxTool* { return new CGoldLineTool(); }},
    {34962, []() -> CBoxTool* { return new CBFBLineTool(); }},
    {34963, []() -> CBoxTool* { return new CBDLineTool(); }},
    {34964, []() -> CBoxTool* { return new CF_PerLineTool(); }},
    {34965, []() -> CBoxTool* { return new CPeriodLineTool(); }},
    {34966, []() -> CBoxTool* { return new CArcTool(); }},
    {34967, []() -> CBoxTool* { return new CSZTool(); }},
    {34968, []() -> CBoxTool* { return new CF_ArcTool(); }},
    {34969, []() -> CBoxTool* { return new CGanTool(); }},
    {34974, []() -> CBoxTool* { return new CNewPXXTool(); }},
    {34970, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kFallArrow); }},
    {34972, []() -> CBoxTool* { return new CTextTool(); }},
    {34973, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kRiseArrow); }},
    {35054, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kPriceMark); }},
};
} // namespace

// The comparison is exact, case included: "LineTool" makes a CLineTool, while "linetool" gives
// null. Every call constructs a separate object, so two saved items of one class never share state
// through the table.
CBoxTool* MakeToolByClassName(const char* pszName)
{
    // Tested first because strcmp must not be given a null pointer.
    if (pszName == nullptr)
        return nullptr;
    for (const DrawToolMaker& maker : kDrawToolMakers)
        if (std::strcmp(maker.pszName, pszName) == 0)
            return maker.make();
    return nullptr;
}

// The vector is a fresh copy, but its pointers refer to the string literals of the table. They
// stay valid for the whole run and must not be freed.
std::vector<const char*> GetDrawToolClassNames()
{
    std::vector<const char*> arrNames;
    for (const DrawToolMaker& maker : kDrawToolMakers)
        arrNames.push_back(maker.pszName);
    return arrNames;
}

// The symbol range is tested before the table and includes both its ends: 35055 becomes symbol 2,
// 35060 symbol 7 and 35094 symbol 41. The neighbour 35054 lies outside it and is found in the
// table as the price mark, and 35095 reaches the end and gives null. A new row with a number
// inside the range would never be reached.
CBoxTool* MakeToolForCommand(unsigned int nCommand)
{
    // The glyph commands: symbol number = command - 35053 (2 to 41).
    if (nCommand >= 35055 && nCommand <= 35094)
        return new CBMPTool(static_cast<int>(nCommand) - 35053);
    for (const DrawCommandMaker& maker : kDrawCommandMakers)
        if (maker.nCommand == nCommand)
            return maker.make();
    return nullptr;
}
