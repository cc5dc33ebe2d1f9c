/*
 * Stores creator functions under the class names that layouts use, so nothing is built at
 * registration. Assigning a name again replaces its creator, which makes the order matter if two
 * libraries register the same one.
 */
#include "quotes/grid/QuoteListRegistry.h"

#include "quotes/grid/BlockGrid_GGInBK.h"
#include "quotes/overview/BlockIndexInfoGrid.h"
#include "quotes/grid/BlockRelateGroup.h"
#include "quotes/grid/PageHangQing.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/pages/PageRegistry.h"

void RegisterQuoteListPage(PageRegistry& registry)
{
    registry.pageCreators["page_hangqing"] = &NewPageHangQing;
    registry.blockCreators["blockgrid_gginbk"] = &NewBlockGrid_GGInBK;
    registry.blockCreators["blockIndexInfoGrid"] = &NewBlockIndexInfoGrid;
    registry.blockCreators["blockrelategroup"] = &NewBlockRelateGroup;
    registry.splitterCreators["splitterlinegridarrow"] = &NewSplitterLineGridArrow;
}
