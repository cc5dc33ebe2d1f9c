/*
 * Connects the screening library to the shell by filling in the three distribution seams and
 * entering its block and page creators in the page registry. It has to run before the shell uses
 * those seams or builds a page from these names.
 */
#include "screening/ScreeningSeam.h"

#include "screening/XGCondManager.h"
#include "screening/blocks/BlockUserXGCondition.h"
#include "screening/blocks/BlockXGCondition.h"
#include "screening/blocks/BlockXGSelectCondition.h"
#include "screening/grid/BlockXuanguGrid.h"
#include "screening/pages/PageXuangu.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"

void RegisterScreeningLibrary()
{
    ShellSeams::Screening& seams = GetShellSeams().screening;
    // The lambdas look the manager up only when called, so registering does not construct it.
    seams.loadDistributionCache = []() { CXGCondManager::GetInstance().LoadCache(); };
    seams.saveDistributionCache = []() { CXGCondManager::GetInstance().SaveCache(); };
    seams.requestDistribution = []() { CXGCondManager::GetInstance().RequestStockDistribution(); };
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockxgcondition"] = &NewBlockXGCondition;
    registry.blockCreators["blockxgselcondition"] = &NewBlockXGSelectCondition;
    registry.blockCreators["blockuserxgcondition"] = &NewBlockUserXGCondition;
    registry.blockCreators["blockxuangugrid"] = &NewBlockXuanguGrid;
    registry.blockCreators["blockxuanguresult"] = &NewBlockXuanguResult;
    registry.pageCreators["page_xuangu"] = &NewPageXuangu;
}
