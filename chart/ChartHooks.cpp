/*
 * Enters the chart library's steps and block makers into a hook table that the caller passes in.
 * Registration only stores functions for the steps; the indicator stores are reached when a hook
 * is called. They are process-wide singletons, so the hooks carry no state of their own apart from
 * the chained later-stores hook.
 */
#include "chart/ChartHooks.h"

#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/BlockHead.h"
#include "chart/indicators/AvailableIndManager.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pages/PageQJ.h"
#include "shell/app/ShellHooks.h"

void LoadIndicatorFiles()
{
    CQNIndClass& library = CQNIndClass::GetInstance();
    library.LoadIndFile(GetSysIndFilePath());
    library.LoadIndFile(GetSelfIndFilePath());
    library.LoadParamFile(GetIndParamFilePath());
    library.LoadZHIndFile();
    library.LoadCommonIndFile();
}

void LoadIndicatorCatalogueAndColors()
{
    CAvailableIndManager::GetInstance().BuildCatalogue();
    CIndColorThickManager::GetInstance().Load();
}

void SaveIndicatorColors()
{
    CIndColorThickManager::GetInstance().Save();
}

void RegisterChartHooks(ShellHooks& hooks)
{
    hooks.loadIndicatorFiles = &LoadIndicatorFiles;
    // The capture copies the old hook before the assignment replaces it, so the lambda calls the
    // earlier registration and not itself. An empty old hook is skipped.
    hooks.loadLaterStores = [next = hooks.loadLaterStores]
    {
        LoadIndicatorCatalogueAndColors();
        if (next)
            next();
    };
    hooks.saveIndicatorColors = &SaveIndicatorColors;
    hooks.blockCreators["blockdynamic"] = &NewBlockDynamic;
    hooks.blockCreators["blockkline"] = &NewBlockKLine;
    RegisterChartHeadBlocks(hooks);
    RegisterChartPages(hooks);
    hooks.indicatorCatalogue = []() -> const IndicatorCatalogue*
    { return &CAvailableIndManager::GetInstance().m_mapCategories; };
}
