#include "quotes/QuoteListRegistry.h"

#include "quotes/BlockGrid_GGInBK.h"
#include "quotes/BlockIndexInfoGrid.h"
#include "quotes/BlockRelateGroup.h"
#include "quotes/NewsTitleStandIn.h"
#include "quotes/PageHangQing.h"
#include "quotes/SplitterLineGridArrow.h"
#include "shell/ShellHooks.h"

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
