/*
 * Enters the creators of two quote panels in the page registry, replacing any creator already
 * under those names.
 */
#include "quotes/panels/BlockBargain.h"
#include "quotes/panels/BlockMmp_X2.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/pages/PageRegistry.h"

void RegisterQuotePanels()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockmmp_x2"] = &NewBlockMmp_X2;
    registry.blockCreators["blockbargain2"] = &NewBlockBargain2;
}
