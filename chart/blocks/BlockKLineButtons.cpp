// The K-line block's pane buttons (the usage and settings dialog of a pane's indicator, or the
// explanation of the position indicator) and the switching of its indicators and signature
// colouring, as the indicator tab bar asks through the page.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/ChartDialogSeam.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "core/base/SystemInfo.h"
#include "platform/tavix/QNIndBase.h"
#include "shell/app/UAClient.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <iterator>

namespace klinebuttons
{

// The usage record of a pane button click.
constexpr int kPaneButtonUsage = 3415;
// Bars the series is asked for again after the settings dialog (a start index).
constexpr int kReloadStart = 300;
// The height weight of a pane added by a switch.
constexpr int kAddedPaneWeight = 10;
// The position indicator, the only pane with a button on chart type 8.
constexpr const char* kPositionInd = "仓位";

// Chart types without pane buttons.
bool HasNoPaneButtons(int nChartType)
{
    return nChartType == 1 || nChartType == 9 || nChartType == 2 || nChartType == 4 ||
           nChartType == 6 || nChartType == 7;
}

// The library's record of a name, null when the library lacks it.
const CQNInd* FindLibraryInd(const CString& strName)
{
    CQNIndClass& library = CQNIndClass::GetInstance();
    const int i = library.FindInd(strName);
    return i < 0 ? nullptr : &library.m_arrInd[i];
}

} // namespace klinebuttons

CButtonUI* CBlockKLine::GetPaneButton(int i) const
{
    return i >= 0 && i < static_cast<int>(m_paneButtons.size()) ? m_paneButtons[i].get() : nullptr;
}

void CBlockKLine::RefreshPaneButtonImages()
{
    const bool bExplain = m_nChartType == 8;
    for (auto& pButton : m_paneButtons)
    {
        pButton->SetAttribute("background_image", bExplain ? "chart_ind_explain" : "chart_indset");
        pButton->OnSkinChanged();
        if (bExplain)
            pButton->SetClickHandler(this, &CBlockKLine::OnPaneExplainClick);
        else
            pButton->SetClickHandler(this, &CBlockKLine::OnPaneButtonClick);
    }
}

void CBlockKLine::PlacePaneButtons()
{
    for (auto& pButton : m_paneButtons)
    {
        if (pButton->IsVisible())
            pButton->Invalidate();
        pButton->SetVisible(false);
    }
    if (m_nChartType == 1 || m_nChartType == 9)
        return;
    if (!klinebuttons::HasNoPaneButtons(m_nChartType))
    {
        const int nCount =
            std::min(static_cast<int>(m_panes.size()), static_cast<int>(m_paneButtons.size()));
        for (int i = 0; i < nCount; ++i)
        {
            CChartPane* pPane = m_panes[i];
            CButtonUI* pButton = m_paneButtons[i].get();
            pButton->SetData(i);
            const CRect rcOld(pButton->GetRect());
            const int nRight = pPane->m_rcPane.right - 2;
            pButton->SetPos(CRect(nRight - rcOld.Width(), pPane->m_rcPane.top, nRight,
                                  pPane->m_rcPane.top + rcOld.Height()));
            bool bShow = false;
            if (m_nChartType == 8)
                bShow = pPane->GetIndName() == klinebuttons::kPositionInd;
            else
                bShow = pPane->m_pInd != nullptr && !pPane->m_pInd->m_strExp.IsEmpty();
            pButton->SetVisible(bShow);
            if (bShow)
                pButton->Invalidate();
        }
    }
    // The ex-rights button sits at the left end of the date row while the row shows.
    if (m_pExRights)
    {
        if (m_bShowDateRow)
        {
            const CRect rcOld(m_pExRights->GetRect());
            m_pExRights->SetPos(CRect(m_rcChart.left - rcOld.Width(), m_rcChart.bottom,
                                      m_rcChart.left, m_rcChart.bottom + rcOld.Height()));
        }
        const bool bShow = m_bShowDateRow && m_nChartType != 2 && m_nChartType != 4 &&
                           m_nChartType != 6 && m_nChartType != 8;
        m_pExRights->SetVisible(bShow);
        m_pExRights->Invalidate();
    }
}

CChartPane* CBlockKLine::PaneOfButton(const CButtonUI* pButton) const
{
    if (pButton == nullptr)
        return nullptr;
    const int i = pButton->GetData();
    return i >= 0 && i < static_cast<int>(m_panes.size()) ? m_panes[i] : nullptr;
}

void CBlockKLine::OnPaneButtonClick(CButtonUI* pButton)
{
    CountUserAction(klinebuttons::kPaneButtonUsage, 0);
    CChartPane* pPane = PaneOfButton(pButton);
    if (pPane == nullptr || pPane->m_pInd == nullptr)
        return;
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    if (dialogs.showIndicatorSettings == nullptr)
        return;
    dialogs.showIndicatorSettings(this, pPane, false);
    // The dialog may have changed the parameters: the series is asked again from its start
    // index, and the layout keeps the new lines.
    if (m_pSeries)
        m_pSeries->RequestFrom(klinebuttons::kReloadStart, TRUE);
    WriteChartLayout();
}

void CBlockKLine::OnPaneExplainClick(CButtonUI* pButton)
{
    CChartPane* pPane = PaneOfButton(pButton);
    if (pPane == nullptr || pPane->m_pInd == nullptr ||
        pPane->GetIndName() != klinebuttons::kPositionInd)
        return;
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    if (dialogs.showIndicatorSettings)
        dialogs.showIndicatorSettings(this, pPane, true);
}

void CBlockKLine::SwitchIndicator(const CString& strAdd, const CString& strRemove)
{
    if (strAdd.CompareNoCase("MLX") == 0 || strRemove.CompareNoCase("MLX") == 0)
    {
        SetSignatureMode(strAdd.CompareNoCase("MLX") == 0);
        return;
    }
    if (!strRemove.IsEmpty())
    {
        const CQNInd* pInd = klinebuttons::FindLibraryInd(strRemove);
        if (pInd != nullptr && pInd->m_bMainChart)
        {
            // Only the overlay the price pane shows is taken off: another overlay's name must
            // not wipe it.
            if (m_pMainPane && m_pMainPane->GetIndName().CompareNoCase(strRemove) == 0)
            {
                m_pMainPane->SetIndicator("");
                m_bShowMA = 0;
            }
        }
        else
        {
            // The lowest pane showing it goes; the price pane is never deleted.
            for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it)
            {
                CChartPane* pPane = *it;
                if (pPane != m_pMainPane && pPane->GetIndName().CompareNoCase(strRemove) == 0)
                {
                    m_panes.erase(std::next(it).base());
                    delete pPane;
                    break;
                }
            }
        }
    }
    if (!strAdd.IsEmpty())
    {
        if (const CQNInd* pInd = klinebuttons::FindLibraryInd(strAdd))
        {
            CChartPane* pTarget = nullptr;
            if (pInd->m_bMainChart)
            {
                if (m_pMainPane)
                {
                    pTarget = m_pMainPane;
                    m_bShowMA = 1;
                }
            }
            else
            {
                pTarget = AddPane(FALSE, FALSE);
                pTarget->m_nWeight = klinebuttons::kAddedPaneWeight;
                // The small charts show no title strips (as when their layout is read).
                if (m_nChartType == 1 || m_nChartType == 3 || m_nChartType == 4 ||
                    m_nChartType == 9)
                    pTarget->m_bTitleShown = 0;
            }
            if (pTarget)
            {
                // A name differing only in case is taken anew under the library's spelling.
                pTarget->SetIndicator(pInd->m_strName);
                if (pTarget->m_pInd)
                    pTarget->m_pInd->Alloc(GetCapacity());
            }
        }
    }
    WriteChartLayout();
    if (m_pBars != nullptr && m_nEndDrawn > m_nFirstDrawn)
        LoadBars(0);
    UpdateView();
    LayoutPanes();
    LayoutMarks();
    PlacePaneButtons();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockKLine::SetSignatureMode(BOOL bOn)
{
    m_nKLineType = bOn ? 4 : 1;
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nMLXStatus = bOn ? 1 : 0;
    info.SaveSignatureStatus();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBlockKLine::GetPaneIndNames(CStringArray& arrNames) const
{
    for (const CChartPane* pPane : m_panes)
    {
        if (pPane == m_pMainPane && !m_bShowMA)
            continue;
        arrNames.Add(pPane->GetIndName());
    }
    if (CSystemInfo::GetInstance().m_nMLXStatus != 0)
        arrNames.Add("MLX");
}
