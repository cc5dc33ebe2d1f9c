#include "quotes/panels/BlockBargain.h"
#include "quotes/panels/BlockMmp_X2.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/app/ShellHooks.h"

void RegisterQuotePanels()
{
    ShellHooks& hooks = GetShellHooks();
    hooks.blockCreators["blockmmp_x2"] = &NewBlockMmp_X2;
    hooks.blockCreators["blockbargain2"] = &NewBlockBargain2;
}
