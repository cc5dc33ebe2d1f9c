/*
 * Screens goods on this side against a set of conditions. FromSet sorts the set's items into
 * criteria once, Passes tests each goods against them, and the matches go into the caller's group
 * in the order of the goods list. Values of one list are alternatives, while the different lists
 * and every range must all hold.
 */
#include "screening/grid/XuanguLocalScreen.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"

#include <algorithm>
#include <cstdlib>

namespace xuangulocal
{

// The default market mask of a screening without a market item.
constexpr int kDefaultMask = 0x12002002;
// Goods whose only market bit is this one are never screened.
constexpr DWORD kOtherMarketBit = 0x20000000;

// The six dimensions and the goods' score each one reads (scores -8000 to -8007: the three
// fundamentals, institutions, overall, quality, stock trend, sector trend). The dimensions' own
// order is not the scores' order.
const struct
{
    const char* name;
    int nScore;
} kDimensions[] = {{"公司运营", 0}, {"消息评测", 1}, {"行业背景", 2},
                   {"个股走势", 6}, {"板块走势", 7}, {"机构动向", 3}};

// An empty list sets no limit, so a set without items of that category lets every goods through
// here.
bool InAnyBlock(const CGoods& goods, const std::vector<WORD>& ids)
{
    return ids.empty() ||
           std::any_of(ids.begin(), ids.end(), [&goods](WORD id) { return goods.IsInBlock(id); });
}

} // namespace xuangulocal

// Returns the score index, not the place in the table: "个股走势" stands fourth and gives 6. An
// unknown name gives -1.
int XGDimensionIndex(const CString& strCate)
{
    for (const auto& d : xuangulocal::kDimensions)
        if (strCate == d.name)
            return d.nScore;
    return -1;
}

CXGLocalCriteria CXGLocalCriteria::FromSet(const CXGCondSet& set)
{
    CXGLocalCriteria c;
    for (const CXGCondItem& item : set.m_arrItems)
    {
        const CString& strCate = item.m_strCate;
        if (strCate == "市场")
            c.nMarketMask |= atoi(item.m_strValue1);
        else if (strCate == "行业")
            c.arrIndustry.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else if (strCate == "地区")
            c.arrRegion.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else if (strCate == "概念")
            c.arrConcept.push_back(static_cast<WORD>(atoi(item.m_strValue1)));
        else if (strCate == "综合评级")
            c.arrRatings.push_back(item.m_strUnit);
        else
            c.arrRanges.push_back(
                CRange{XGDimensionIndex(strCate), atof(item.m_strValue1), atof(item.m_strValue2)});
    }
    // Tests the mask itself, so market items whose values all read as 0 also lead to the default.
    if (c.nMarketMask == 0)
        c.nMarketMask = xuangulocal::kDefaultMask;
    return c;
}

bool CXGLocalCriteria::Passes(const CGoods& goods) const
{
    const DWORD dwBits = goods.m_dwCategory;
    // The second test is for equality: 0x20000000 alone is refused even if the mask holds that
    // bit, while 0x20000002 passes with the default mask.
    if ((dwBits & static_cast<DWORD>(nMarketMask)) == 0 || dwBits == xuangulocal::kOtherMarketBit)
        return false;
    if (!xuangulocal::InAnyBlock(goods, arrIndustry) ||
        !xuangulocal::InAnyBlock(goods, arrRegion) || !xuangulocal::InAnyBlock(goods, arrConcept))
        return false;
    const CString strRating = goods.GetRatingText();
    // Goods without a rating text fail as soon as a rating or a range is asked for; market and
    // block conditions alone do not need one.
    if ((!arrRatings.empty() || !arrRanges.empty()) && strRating.IsEmpty())
        return false;
    if (!arrRatings.empty() &&
        std::find(arrRatings.begin(), arrRatings.end(), strRating) == arrRatings.end())
        return false;
    for (const CRange& range : arrRanges)
    {
        // Both ends count, so 60 and 80 pass a range of 60 to 80. A range of an unknown dimension
        // is tested against -1 and fails when its low end is 0 or more.
        const double dValue = range.nDimension >= 0 ? goods.m_pdScore[range.nDimension] : -1;
        if (dValue < range.dLow || dValue > range.dHigh)
            return false;
    }
    return true;
}

int ScreenGoodsLocally(const CXGCondSet& set, const CArray<CGoods*, CGoods*>& arrGoods,
                       CGroup& group)
{
    // Emptied before the goods are read, so arrGoods must not be the group's own array. An empty
    // set finds nothing rather than everything.
    group.m_arrGoods.RemoveAll();
    if (set.m_arrItems.empty())
        return 0;
    const CXGLocalCriteria criteria = CXGLocalCriteria::FromSet(set);
    for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
    {
        CGoods* pGoods = arrGoods[i];
        if (pGoods && criteria.Passes(*pGoods))
            group.AddGoods(pGoods);
    }
    return group.GetGoodsCount();
}

int ScreenGoodsLocally(const CXGCondSet& set, CGroup& group)
{
    CArray<CGoods*, CGoods*> arrGoods;
    // Without a goods table the list stays empty; the group is still emptied and the result is 0.
    if (CGoodsTable* pTable = GetGoodsTable())
        pTable->GetAllGoods(arrGoods);
    return ScreenGoodsLocally(set, arrGoods, group);
}
