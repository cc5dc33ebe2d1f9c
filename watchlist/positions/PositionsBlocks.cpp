#include "watchlist/positions/PositionsBlocks.h"

#include "shell/pages/PageRegistry.h"
#include "watchlist/positions/BlockChiCangGrid.h"
#include "watchlist/positions/BlockChiCangSplitter.h"

void RegisterPositionsBlocks()
{
    auto& blocks = GetPageRegistry().blockCreators;
    blocks["blockchicanggrid"] = &NewBlockChiCangGrid;
    blocks["blockchicangsplitter"] = &NewBlockChiCangSplitter;
}
