#pragma once
// The seam through which the indicator library reads the screening combination groups
// (CXG_IndGroup, the screening records of XGIndTest.h). RegisterXGIndGroupReader registers how a
// group is made, read and deleted; until one is registered the library reads no group.
#include <functional>

class CBuffer;
class CXG_IndGroup;

struct XGIndGroupReader
{
    // A new group (empty name, flag 1); null when none can be made.
    std::function<CXG_IndGroup*()> create;
    // CXG_IndGroup::Read: name, flag, count and records; throws CBuffer's codes when the data
    // runs out.
    std::function<void(CXG_IndGroup* pGroup, CBuffer& buffer)> read;
    std::function<void(CXG_IndGroup* pGroup)> destroy;

    bool IsSet() const { return create && read && destroy; }
};

// The registered reader (empty until the records register theirs).
XGIndGroupReader& GetXGIndGroupReader();
