#include "drawing/DrawToolFactory.h"

#include "drawing/BoxTool.h"
#include "drawing/ConstructionTools.h"
#include "drawing/NoteTools.h"
#include "drawing/TimeTools.h"
#include "drawing/TriangleTool.h"
#include "drawing/WaveTools.h"

#include <cstring>

namespace
{
struct DrawToolMaker
{
    const char* pszName;
    CBoxTool* (*make)();
};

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
};

// The palettes' draw commands and the objects they make; symbol commands are reckoned apart.
struct DrawCommandMaker
{
    unsigned int nCommand;
    CBoxTool* (*make)();
};

const DrawCommandMaker kDrawCommandMakers[] = {
    {34959, []() -> CBoxTool* { return new CBoxTool(); }},
    {34964, []() -> CBoxTool* { return new CF_PerLineTool(); }},
    {34965, []() -> CBoxTool* { return new CPeriodLineTool(); }},
    {34974, []() -> CBoxTool* { return new CNewPXXTool(); }},
    {34970, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kFallArrow); }},
    {34972, []() -> CBoxTool* { return new CTextTool(); }},
    {34973, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kRiseArrow); }},
    {35054, []() -> CBoxTool* { return new CBMPTool(CBMPTool::kPriceMark); }},
};
} // namespace

CBoxTool* MakeToolByClassName(const char* pszName)
{
    if (pszName == nullptr)
        return nullptr;
    for (const DrawToolMaker& maker : kDrawToolMakers)
        if (std::strcmp(maker.pszName, pszName) == 0)
            return maker.make();
    return nullptr;
}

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
