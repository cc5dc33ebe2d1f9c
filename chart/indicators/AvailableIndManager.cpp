/*
 * A constant table of rows is turned into two lookup maps, one from category to its codes and
 * names, the other from code back to category. BuildCatalogue has to run before the maps are read:
 * until then they are empty and GetIndCategory answers with an empty string. There is one shared
 * instance, and its maps are public, so readers can walk them directly.
 */
#include "chart/indicators/AvailableIndManager.h"

#include <iterator>

namespace availableind
{

struct Row
{
    const char* pszCode;
    const char* pszName;
    const char* pszCategory;
};

// clang-format off
constexpr Row kRows[] = {
    {"ABJB", "按部就班", "特色"},
    {"BHLCT", "冰火两重天", "特色"},
    {"LTSH", "龙腾四海", "特色"},
    {"QSDD", "趋势顶底", "特色"},
    {"DMA", "平行线差", "趋向"},
    {"DMI_QL", "趋向指标(岭帆)", "趋向"},
    {"EMA", "指数平均线", "趋向"},
    {"MA", "均价公式", "趋向"},
    {"MACD", "指数平滑异同平均线", "趋向"},
    {"SAR", "抛物线指标", "趋向"},
    {"BIAS", "乖离率", "趋向"},
    {"KD", "随机指标", "趋向"},
    {"KDJ", "随机指标", "趋向"},
    {"ROC", "变动率指标", "趋向"},
    {"RSI", "相对强弱指标", "趋向"},
    {"WR", "威廉指标", "趋向"},
    {"ARBR", "人气意愿指标", "量能"},
    {"CR", "中间意愿指标", "量能"},
    {"OBV", "能量潮", "量能"},
    {"VR", "成交量变异率", "量能"},
    {"WVAD", "威廉变异离散量", "量能"},
    {"PSY", "心理线", "量能"},
    {"ASI", "振动升降指标", "量能"},
    {"PVT", "Price/Volume Trend", "量能"},
    {"SOBV", "能量潮", "量能"},
    {"TAPI", "加权指数成交值", "量能"},
    {"BBIBOLL", "多空布林线", "压力"},
    {"BOLL", "布林线", "压力"},
    {"CDP", "逆势操作", "压力"},
    {"ENV", "Envalops", "压力"},
    {"MIKE", "麦克支撑压力", "压力"},
    {"AMOUNT", "成交额", "其他"},
    {"VOL", "成交量", "其他"},
    {"EMV", "EMV指标", "其他"},
    {"VOSC", "Volume Oscillator", "其他"},
    {"VSTD", "成交量标准差", "其他"},
    {"ABI", "Absolute Breadth Index", "其他"},
    {"OBOS", "超买超卖指标", "其他"},
    {"ADTM", "动态买卖气指标", "其他"},
    {"AD", "Accumulation/Distribution", "其他"},
    {"ATR", "真实波幅", "其他"},
    {"MI", "动量指标", "其他"},
    {"MICD", "异同离差动力指数", "其他"},
    {"RC", "变化率指数", "其他"},
    {"RCCD", "异同离差变化率指数", "其他"},
    {"SRMI", "MI修正指标 ", "其他"},
    {"BBI", "多空指数", "其他"},
    {"DDI", "方向标准离差指数", "其他"},
    {"DMI", "趋向指标(标准)", "其他"},
    {"MTM", "MTM动力指标", "其他"},
    {"TRIX", "三重指数平滑平均线", "其他"},
    {"VMACD", "量指数平滑异同平均线", "其他"},
    {"ZIG", "ZIG ZAG (之字转向) ", "其他"},
    {"SI", "Swing Index ", "其他"},
    {"SLOWKD", "慢速KD", "其他"},
    {"SRDM", "动向速度比率", "其他"},
    {"VROC", "量变动速率", "其他"},
    {"VRSI", "量相对强弱", "其他"},
    {"B3612", "三减六日乖离", "其他"},
    {"CCI", "顺势指标", "其他"},
    {"DBCD", "异同离差乖离率", "其他"},
    {"DPO", "Detrended Price Oscillator", "其他"},
    {"LWR", "LWR威廉指标", "其他"},
};
// clang-format on

constexpr const char* kCategories[] = {"特色", "趋向", "量能", "压力", "其他"};

} // namespace availableind

CAvailableIndManager& CAvailableIndManager::GetInstance()
{
    static CAvailableIndManager catalogue;
    return catalogue;
}

void CAvailableIndManager::BuildCatalogue()
{
    using namespace availableind;
    // The table is scanned once per category. A row takes part when its category text equals an
    // entry of kCategories, so a new category has to be added there too, or its rows reach neither
    // map.
    for (const char* pszCategory : kCategories)
    {
        CodeNames names;
        // The map orders the rows by code, so their order in the table does not matter. Were a
        // code listed twice in a category, the later name would win.
        for (const Row& row : kRows)
            if (CString(row.pszCategory) == pszCategory)
                names[row.pszCode] = row.pszName;
        // Assigning replaces what the category held, so a second run gives the same maps.
        m_mapCategories[pszCategory] = names;
        for (const auto& entry : names)
            m_mapCodeCategory[entry.first] = pszCategory;
    }
}

CString CAvailableIndManager::GetIndCategory(const CString& strCode) const
{
    // Looking up with find leaves the map as it is for an unknown code.
    const auto it = m_mapCodeCategory.find(strCode);
    return it == m_mapCodeCategory.end() ? CString() : it->second;
}
