#pragma once
// Display records of the condition blocks: one caption with where it is drawn and whether it is
// chosen, the richer entry of the chosen and saved lists, and a group of captions under a
// heading with the way its items are chosen.
#include "platform/win/base/Geometry.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <memory>
#include <vector>

class CCondDisplay
{
public:
    virtual ~CCondDisplay() = default;

    CString text;  // the caption ("总股本", "A+", ...)
    RECT rect{};   // where it is drawn and hit-tested, client coordinates
    int state = 0; // 1 while among the chosen conditions
};

class CCondDisplayExt : public CCondDisplay
{
public:
    CString display; // the full label
    CString name;    // the condition's category; empty for pattern entries
    RECT iconRect{}; // the delete icon
};

class CCondGroupDisplay
{
public:
    enum
    {
        MODE_POPUP = 0,  // values chosen in the value pop-up
        MODE_CLICK = 1,  // chosen by a click
        MODE_SLIDER = 2, // chosen with a range slider
    };

    CString name;
    RECT header{};
    RECT itemsArea{};
    BYTE mode = MODE_POPUP;
    std::vector<std::unique_ptr<CCondDisplay>> items;
};
