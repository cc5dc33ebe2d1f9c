#include "screening/ScreeningSeam.h"

#include "screening/XGCondManager.h"
#include "shell/app/ShellSeams.h"

void RegisterScreeningLibrary()
{
    ShellSeams::Screening& seams = GetShellSeams().screening;
    seams.loadDistributionCache = []() { CXGCondManager::GetInstance().LoadCache(); };
    seams.saveDistributionCache = []() { CXGCondManager::GetInstance().SaveCache(); };
    seams.requestDistribution = []() { CXGCondManager::GetInstance().RequestStockDistribution(); };
}
