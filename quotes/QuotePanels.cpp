/*
 * Enters two block creators into the shell's shared table, replacing entries already under those
 * names.
 */
#include "quotes/BlockBargain.h"
#include "quotes/BlockMmp_X2.h"
#include "quotes/BlockGrid.h"
#include "shell/ShellHooks.h"

void RegisterQuotePanels()
{
    ShellHooks& hooks = GetShellHooks();
    hooks.blockCreators["blockmmp_x2"] = &NewBlockMmp_X2;
    hooks.blockCreators["blockbargain2"] = &NewBlockBargain2;
}
