/*
 * Enters the positions view's four blocks into the page registry, each name mapped to the function
 * that creates it. Blocks are looked up by these names, so they must stay unchanged.
 */
#include "watchlist/positions/PositionsBlocks.h"

#include "shell/pages/PageRegistry.h"
#include "watchlist/positions/BlockAssetsIncome.h"
#include "watchlist/positions/BlockChiCangGrid.h"
#include "watchlist/positions/BlockChiCangSplitter.h"
#include "watchlist/positions/BlockPie.h"

void RegisterPositionsBlocks()
{
    auto& blocks = GetPageRegistry().blockCreators;
    blocks["blockchicanggrid"] = &NewBlockChiCangGrid;
    blocks["blockchicangsplitter"] = &NewBlockChiCangSplitter;
    blocks["blockpie"] = &NewBlockPie;
    blocks["blockchicangshouyi"] = &NewBlockAssetsIncome;
}
