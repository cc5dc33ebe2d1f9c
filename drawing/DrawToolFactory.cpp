#include "drawing/DrawToolFactory.h"

#include "drawing/BoxTool.h"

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
