#include "quotes/grid/QuoteListRegistry.h"

#include "quotes/grid/BlockGrid_GGInBK.h"
#include "quotes/overview/BlockIndexInfoGrid.h"
#include "quotes/grid/BlockRelateGroup.h"
#include "quotes/grid/NewsTitleStandIn.h"
#include "quotes/grid/PageHangQing.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/app/ShellHooks.h"

void RegisterQuoteListPage(ShellHooks& hooks)
{
    hooks.pageCreators["page_hangqing"] = &NewPageHangQing;
    hooks.blockCreators["blockgrid_gginbk"] = &NewBlockGrid_GGInBK;
    hooks.blockCreators["blockIndexInfoGrid"] = &NewBlockIndexInfoGrid;
    hooks.blockCreators["blockrelategroup"] = &NewBlockRelateGroup;
    // Until the news lists come, a block that keeps the news type and the active mark.
    hooks.blockCreators.try_emplace("blocknewstitle", &NewBlockNewsTitleStandIn);
    hooks.splitterCreators["splitterlinegridarrow"] = &NewSplitterLineGridArrow;
}
