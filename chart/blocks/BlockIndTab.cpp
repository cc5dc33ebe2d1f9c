/*
 * Keeps the list of indicators that are switched on and turns each button message into a change of
 * that list. The message comes in through WindowProc, which hands the id to SwitchIndicator; that
 * edits m_arrActive, counts the use, marks the buttons anew and tells the page. Buttons and ids
 * are tied by the indicator's name alone: RefreshButtons looks up each control in m_window by it,
 * and names without a control are passed over. The layout must be loaded before marks can show, so
 * SetParamers refreshes right after loading.
 */
#include "chart/blocks/BlockIndTab.h"

#include "shell/frame/BlockTab.h"
#include "shell/app/UAClient.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockIndTab, CBlockWnd)

namespace blockindtab
{

struct Indicator
{
    const char* pszName;
    int nID;
};

// In id order: the name table by id.
const Indicator kIndicators[] = {
    {"MLX", 101},  {"VOL", 201}, {"MACD", 202}, {"KDJ", 203}, {"ARBR", 204},
    {"CR", 205},   {"DMA", 206}, {"EMV", 207},  {"RSI", 208}, {"MA", 301},
    {"BOLL", 302}, {"EMA", 303}, {"SAR", 304},
};

} // namespace blockindtab

CBlockIndTab::CBlockIndTab(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    for (const blockindtab::Indicator& ind : blockindtab::kIndicators)
        m_mapIDs[ind.pszName] = ind.nID;
}

// The empty result for an unknown id is what SwitchIndicator tests before it adds anything.
CString CBlockIndTab::IndicatorName(int nID)
{
    for (const blockindtab::Indicator& ind : blockindtab::kIndicators)
        if (ind.nID == nID)
            return ind.pszName;
    return CString();
}

void CBlockIndTab::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    if (params.count("window"))
    {
        CBlockTab::LoadLayout(this, m_window);
        RefreshButtons();
    }
    const char* const keys[] = {"maxindgroup1", "maxindgroup2", "maxindgroup3"};
    for (int i = 0; i < 3; ++i)
    {
        // A missing or empty parameter leaves the group's limit as it was, at first 1, 3 and 1.
        auto it = params.find(keys[i]);
        if (it != params.end() && !it->second.IsEmpty())
            m_nMaxGroup[i] = atoi(it->second);
    }
}

void CBlockIndTab::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    m_window.OnSkinChanged();
}

void CBlockIndTab::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (::IsWindow(m_hWnd))
    {
        CRect rcClient;
        GetClientRect(&rcClient);
        m_window.SetPos(rcClient);
    }
}

LRESULT CBlockIndTab::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

void CBlockIndTab::Draw(CDC* pDC)
{
    if (!pDC)
        return;
    CBlockWnd::Draw(pDC);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    m_window.Paint(pDC);
    pDC->SetBkMode(nOldMode);
}

LRESULT CBlockIndTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    RelayMessage(message, wParam, lParam, lResult, &m_window);
    // A non-zero result from the relay ends the message here; zero lets it go on to the block.
    if (lResult != 0)
        return lResult;
    if (message == WM_CHART_SWITCH_INDICATOR)
    {
        SwitchIndicator(static_cast<int>(lParam));
        return 0;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

void CBlockIndTab::SwitchIndicator(int nID)
{
    CString strAdded, strRemoved;
    int nAddedID = 0;
    int nRemovedID = 0;
    auto itActive = std::find_if(m_arrActive.begin(), m_arrActive.end(),
                                 [nID](const auto& entry) { return entry.second == nID; });
    if (itActive != m_arrActive.end())
    {
        strRemoved = itActive->first;
        nRemovedID = nID;
        m_arrActive.erase(itActive);
    }
    else
    {
        const CString strName = IndicatorName(nID);
        if (strName.IsEmpty())
            return;
        const int nGroup = nID / 100;
        const int nLimit = GetGroupLimit(nGroup);
        int nCount = 0;
        bool bReplaced = false;
        for (auto& entry : m_arrActive)
        {
            // Ids compete within the same tens: 201 to 208 all give 20, 301 to 304 give 30 and 101
            // gives 10.
            if (entry.second / 10 != nID / 10)
                continue;
            // The entry that fills the limit gives way, in its own place. With a limit of 3 and
            // 201, 202, 203 active, switching on 204 replaces 203 and leaves 201, 202, 204.
            if (++nCount == nLimit)
            {
                strRemoved = entry.first;
                nRemovedID = entry.second;
                entry = {strName, nID};
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            m_arrActive.emplace_back(strName, nID);
        strAdded = strName;
        nAddedID = nID;
    }

    const int nGroup = nID / 100;
    if (nID == 101)
    {
        if (nAddedID)
            CountUserAction(INDTAB_USAGE_MLX, 0);
        if (nRemovedID)
            CountUserAction(INDTAB_USAGE_MLX, -1);
    }
    else if (nGroup == 2 || nGroup == 3)
    {
        // The id is added to the base: 201 is counted as 3233 + 201 = 3434 and 301 as 3141 + 301 =
        // 3442. A replacement counts twice, once for each indicator.
        const int nBase = nGroup == 2 ? INDTAB_USAGE_GROUP2 : INDTAB_USAGE_GROUP3;
        if (nAddedID)
            CountUserAction(nBase + nAddedID, 0);
        if (nRemovedID)
            CountUserAction(nBase + nRemovedID, -1);
    }

    RefreshButtons();
    // Sent, not posted: both texts are locals of this method and must outlive the page's handling.
    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->SendMessage(WM_CHART_SWITCH_INDICATOR,
                             reinterpret_cast<WPARAM>(strAdded.GetString()),
                             reinterpret_cast<LPARAM>(strRemoved.GetString()));
}

void CBlockIndTab::RefreshButtons()
{
    // Clearing every button first takes the mark off an indicator that has just left the active
    // list.
    for (const auto& [strName, nID] : m_mapIDs)
    {
        auto* pButton = dynamic_cast<CButtonUI*>(m_window.FindControl(strName));
        if (pButton == nullptr)
            continue;
        pButton->SetNormal();
        pButton->Invalidate();
    }
    for (const auto& [strName, nID] : m_arrActive)
    {
        auto* pButton = dynamic_cast<CButtonUI*>(m_window.FindControl(strName));
        if (pButton == nullptr || pButton->IsSelected())
            continue;
        pButton->SetSelected(true);
        pButton->Invalidate();
    }
}

CBlockWnd* NewBlockIndTab(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation gives a null pointer instead of an exception.
    return new (std::nothrow) CBlockIndTab(pPage, pItem);
}
