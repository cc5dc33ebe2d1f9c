#pragma once
// The diagnosis screening done on this side: the goods table's goods that pass a condition set
// of ratings, diagnosis score ranges, markets and blocks, inserted into a group in its order.
// Only the found goods' quotes are asked of the server afterwards.
#include "core/groups/Group.h"
#include "screening/XGCondItem.h"

#include <vector>

class CGoods;

// The set's items as criteria.
struct CXGLocalCriteria
{
    struct CRange
    {
        int nDimension = -1; // the goods' diagnosis score (0-7), -1 for a category without one
        double dLow = 0;
        double dHigh = 0;
    };

    int nMarketMask = 0;
    std::vector<WORD> arrIndustry;
    std::vector<WORD> arrRegion;
    std::vector<WORD> arrConcept;
    std::vector<CString> arrRatings;
    std::vector<CRange> arrRanges;

    static CXGLocalCriteria FromSet(const CXGCondSet& set);
    // Whether the goods passes every criterion. A goods without diagnosis figures (no rating
    // text) passes no rating or score criterion: it is not a goods rated 0.
    bool Passes(const CGoods& goods) const;
};

// The score index of a diagnosis dimension's caption; -1 for any other caption.
int XGDimensionIndex(const CString& strCate);

// Empties the group's goods, then inserts every goods of the goods table that passes the set
// (CGroup::AddGoods, keeping the group's order and limit). A set without items finds nothing.
// Returns the number of goods in the group.
int ScreenGoodsLocally(const CXGCondSet& set, CGroup& group);
// The same over a given list of goods, in list order.
int ScreenGoodsLocally(const CXGCondSet& set, const CArray<CGoods*, CGoods*>& arrGoods,
                       CGroup& group);
