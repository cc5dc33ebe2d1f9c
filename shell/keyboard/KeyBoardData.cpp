/*
 * Finds the commands, indicators and goods that fit the typed text. Match is the entry: when the
 * new text continues the last one, Narrow thins out the results at hand, otherwise the array is
 * emptied and searched anew. A new search takes commands, then indicators, then goods, as far as
 * m_nMode allows. Each hit carries its match position and rank, by which CompareInputResults
 * orders two results. The last input is kept between calls and decides which way the next one
 * goes.
 */
#include "shell/keyboard/KeyBoardData.h"

#include "core/goods/GoodsTable.h"
#include "shell/app/ShellSeams.h"

#include <cstring>

namespace
{

// The codes the page controller runs; "Ａ" is the full-width letter.
const CKeyBoardData::Command kKeyBoardCommands[CKeyBoardData::kCommandCount] = {
    {"/", "创业板报价"},    {"1", "上Ａ股报价"},    {"3", "深Ａ股报价"},    {"9", "中小板报价"},
    {"03", "上证领先"},     {"04", "深证领先"},     {"05", "分时/日线"},    {"06", "自选股"},
    {"08", "分析周期"},     {"10", "个股资料"},     {"LO", "快速连接"},     {"6/", "创业涨幅排名"},
    {"60", "Ａ股涨幅排名"}, {"61", "上Ａ涨幅排名"}, {"63", "深Ａ涨幅排名"}, {"69", "中小涨幅排名"},
    {"91", "日线"},         {"92", "周线"},         {"93", "月线"},         {"94", "季线"},
    {"96", "5分钟"},        {"97", "15分钟"},       {"98", "30分钟"},       {"99", "60分钟"},
};

InputResult_t MakeKeyBoardResult(int nType, const CString& strCode, const CString& strShow,
                                 DWORD dwGoodsID, int nPos, int nRank)
{
    // nType is 1 for a command, 2 for an indicator and 3 for goods; lower values of nPos and nRank
    // come first in the comparison.
    InputResult_t result;
    result.nType = nType;
    result.strCode = strCode;
    result.strShow = strShow;
    result.dwGoodsID = dwGoodsID;
    result.nPos = nPos;
    result.nRank = nRank;
    return result;
}

int CompareKeyBoardInts(int a, int b)
{
    // Compared instead of subtracted, as a difference of two ints can overflow.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int InputResult_t::CompareInputResults(const InputResult_t& a, const InputResult_t& b)
{
    // The match position decides first, then the rank: goods whose whole code was typed (0, 0)
    // come before a command (0, 10), and that before a hit at position 1.
    if (int c = CompareKeyBoardInts(a.nPos, b.nPos))
        return c;
    if (int c = CompareKeyBoardInts(a.nRank, b.nRank))
        return c;
    if (int c = CompareKeyBoardInts(a.nType, b.nType))
        return c;
    if (int c = a.strShow.CompareNoCase(b.strShow))
        return c;
    // Texts that differ just in case are still told apart here and below, so 0 means that all
    // compared fields are the same.
    if (int c = std::strcmp(a.strCode, b.strCode))
        return c < 0 ? -1 : 1;
    const int c = std::strcmp(a.strShow, b.strShow);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CKeyBoardData::CKeyBoardData() : m_arrResult(1) {}

CKeyBoardData::~CKeyBoardData() = default;

CString CKeyBoardData::PadTo8(const CString& strText)
{
    CString str = strText;
    // Counts bytes, so that names line up behind the codes; a longer text is returned whole, never
    // cut.
    while (str.GetLength() < kShowPadding)
        str += ' ';
    return str;
}

void CKeyBoardData::Match(const CString& strInput)
{
    // Going from "6" to "60" narrows; going back to "6" searches anew, because results already
    // removed have to return. An empty last result also leads to a new search.
    const bool bNarrow = !m_strLastInput.IsEmpty() && m_arrResult.GetSize() > 0 &&
                         strInput.Find(m_strLastInput) == 0;
    if (bNarrow)
        Narrow(strInput);
    else
    {
        m_arrResult.RemoveAll();
        MatchCommands(strInput);
        if (m_nMode != kModeIndicators)
            MatchGoods(strInput);
    }
    m_strLastInput = strInput;
}

// Every result that stays keeps its place, position and rank: only a full run ranks anew.
void CKeyBoardData::Narrow(const CString& strInput)
{
    // Runs from the end, so a removal does not shift the entries still to be looked at. The test
    // covers the whole shown text, code and name alike.
    for (INT_PTR i = m_arrResult.GetSize(); i-- > 0;)
        if (m_arrResult[i].strShow.Find(strInput) < 0)
            m_arrResult.RemoveAt(i);
}

void CKeyBoardData::MatchCommands(const CString& strInput)
{
    if (m_nMode == kModeAll)
    {
        const int nLen = strInput.GetLength();
        for (const Command& command : kKeyBoardCommands)
        {
            // The code has to begin with the input: "6" finds "6/", "60", "61", "63" and "69", but
            // not "06".
            if (static_cast<int>(std::strlen(command.pszCode)) < nLen ||
                std::strncmp(command.pszCode, strInput, static_cast<size_t>(nLen)) != 0)
                continue;
            // Position 0 because the match is at the start; the rank stays 10 even when the whole
            // code was typed.
            m_arrResult.Add(MakeKeyBoardResult(
                1, command.pszCode, PadTo8(command.pszCode) + command.pszText, 0, 0, 10));
        }
    }
    if (m_nMode == kModeAll || m_nMode == kModeIndicators)
        MatchIndicators(strInput);
}

void CKeyBoardData::MatchIndicators(const CString& strInput)
{
    const auto& catalogue = GetShellSeams().chart.indicatorCatalogue;
    const IndicatorCatalogue* pCatalogue = catalogue ? catalogue() : nullptr;
    // Without a catalogue there are simply no indicators among the results.
    if (pCatalogue == nullptr)
        return;
    for (const auto& [strCategory, indicators] : *pCatalogue)
        for (const auto& [strCode, strName] : indicators)
            if (strCode.Find(strInput) >= 0)
                m_arrResult.Add(
                    MakeKeyBoardResult(2, strCode, PadTo8(strCode) + strName, 0, 0, 10));
}

void CKeyBoardData::MatchGoods(const CString& strInput)
{
    CArray<CGoods*, CGoods*> arrGoods;
    GetGoodsTable()->GetAllGoods(arrGoods);
    for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
    {
        const CGoods* pGoods = arrGoods[i];
        const int nMarket = pGoods->m_cMarket;
        if (nMarket != MARKET_SH && nMarket != MARKET_SZ && nMarket != MARKET_BLOCK)
            continue;
        // Six-digit codes of this market that begin with 4 are left out: 430001 / 100000 = 4.
        if (nMarket == MARKET_SZ && pGoods->m_dwCode / 100000 == 4)
            continue;
        const DWORD dwGoodsID = pGoods->GetID();
        if (m_nMode == kModeAShares && !IsAShareCode(dwGoodsID))
            continue;

        const CString strCode = pGoods->GetCode();
        CString strName = pGoods->GetName();
        // Trimmed before the search, since leading blanks would move the match position.
        strName.Trim();
        const CString strShownName = nMarket == MARKET_BLOCK ? strName + "(BK)" : strName;
        CString strID;
        // Padded with zeros to seven digits: 600000 becomes "0600000".
        strID.Format("%07ld", static_cast<long>(dwGoodsID));

        // The code is tried before the name. For the code 600000, "6000" gives position 0 and
        // "000" position 1, both with rank 10; the full code gives position 0 and rank 0.
        int nPos = strCode.Find(strInput);
        if (nPos < 0)
            nPos = strName.Find(strInput);
        if (nPos >= 0)
        {
            m_arrResult.Add(MakeKeyBoardResult(3, strID, PadTo8(strCode) + strShownName, dwGoodsID,
                                               nPos, strCode == strInput ? 0 : 10));
            // Goods found by code or name skip the initials, so they are not listed a second time.
            continue;
        }
        // Goods can have several initials, and each one that matches adds a row of its own, shown
        // in place of the code.
        for (INT_PTR k = 0; k < pGoods->m_arrInitials.GetSize(); ++k)
        {
            const CString& strAbbr = pGoods->m_arrInitials[k];
            const int nAt = strAbbr.Find(strInput);
            if (nAt >= 0)
                m_arrResult.Add(MakeKeyBoardResult(3, strID, PadTo8(strAbbr) + strShownName,
                                                   dwGoodsID, nAt, strAbbr == strInput ? 0 : 10));
        }
    }
    // Commands and indicators are already in the array, so the first result need not be goods;
    // with no match it is an empty result.
    m_FirstResult = m_arrResult.GetSize() > 0 ? m_arrResult[0] : InputResult_t();
}
