/*
 * Connects the dialogs to the shell, the chart and the page factory: RegisterChartDialogs stores
 * two seam structs, then adds page creators to the page registry. The seams hold lambdas and
 * function pointers, so registering creates no dialog; that happens when a caller invokes an
 * entry.
 */
#include "chartdialogs/ChartDialogsSeam.h"

#include "chartdialogs/BlockIndTabNew.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "chartdialogs/DlgIndExtention.h"
#include "chartdialogs/DlgMLXTips.h"
#include "chartdialogs/DlgSetIndUI.h"
#include "chartdialogs/DlgStat.h"
#include "chartdialogs/MLXTipManager.h"
#include "chartdialogs/multiview/PageMultiView.h"
#include "shell/pages/PageRegistry.h"

ShellSeams::ChartDialogs MakeChartDialogsSeam()
{
    ShellSeams::ChartDialogs seam;
    // GetInstance makes the popup object on first use. The BOOL from creating the window is
    // dropped, so a failure is not reported here.
    seam.createHistoryChart = [](CWnd* pParent)
    { CDlgHisDynamic::CreateIndirectDlg(CDlgHisDynamic::GetInstance(), pParent); };
    seam.destroyHistoryChart = [] { CDlgHisDynamic::DestroyInstance(); };
    seam.loadSignatureTips = [] { CMLXTipManager::GetInstance().LoadTipsFile(); };
    seam.downloadSignatureTips = [] { CMLXTipManager::GetInstance().DownloadTips(); };
    seam.releaseFrameWindows = [] { CDlgMLXTips::DestroyInstanceWindow(); };
    return seam;
}

ChartDialogSeam MakeChartDialogSeam()
{
    ChartDialogSeam seam;
    // These four work on an existing popup and do not make one; createHistoryChart has to run
    // first.
    seam.showHistoryChart = &ShowHistoryChart;
    seam.hideHistoryChart = &HideHistoryChart;
    seam.isHistoryChartVisible = &IsHistoryChartVisible;
    seam.historyChartAfterLogin = &HistoryChartAfterLogin;
    seam.showRangeStatistics = &ShowRangeStatistics;
    seam.showIndicatorSettings = &ShowIndicatorSettings;
    seam.pickIndicators = &PickIndicators;
    seam.showDailySignatureTip = [] { return CMLXTipManager::GetInstance().ShowDailyTip(); };
    return seam;
}

void RegisterChartDialogs()
{
    // Both assignments replace the whole struct, including entries set earlier.
    GetShellSeams().chartDialogs = MakeChartDialogsSeam();
    GetChartDialogSeam() = MakeChartDialogSeam();
    PageRegistry& registry = GetPageRegistry();
    // The multi-chart page and its grid block; the indicator tab bar under the chart pages'
    // K-lines.
    RegisterMultiView(registry);
    RegisterIndicatorTabBar(registry);
}
