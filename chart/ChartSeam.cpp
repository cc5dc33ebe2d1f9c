/*
 * Connects the chart library to the shell in two places: a group of functions assigned into the
 * shell's seams, and block makers entered by name in the page registry. The functions are small
 * wrappers over the process-wide indicator stores, so registering does not yet load an indicator
 * file or the colours. Registration has to come before the shell runs the start-up steps.
 */
#include "chart/ChartSeam.h"

#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/BlockHead.h"
#include "chart/indicators/AvailableIndManager.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pages/PageQJ.h"
#include "shell/pages/PageRegistry.h"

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

ShellSeams::Chart MakeChartSeam()
{
    ShellSeams::Chart seam;
    seam.loadIndicatorFiles = &LoadIndicatorFiles;
    seam.loadCatalogueAndColors = &LoadIndicatorCatalogueAndColors;
    seam.saveIndicatorColors = &SaveIndicatorColors;
    // Gives out the address of the manager's own map, not a copy: the caller reads it in place and
    // must not free it.
    seam.indicatorCatalogue = []() -> const IndicatorCatalogue*
    { return &CAvailableIndManager::GetInstance().m_mapCategories; };
    return seam;
}

void RegisterChartLibrary()
{
    // The whole chart group is replaced, so values put into it earlier are lost.
    GetShellSeams().chart = MakeChartSeam();
    // Before the indicator files load: the combination groups are read through it.
    RegisterXGIndGroupReader();
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockdynamic"] = &NewBlockDynamic;
    registry.blockCreators["blockkline"] = &NewBlockKLine;
    RegisterChartHeadBlocks(registry);
    RegisterChartPages(registry);
}
