#pragma once
// The quote list page's entries of the page registry: the page "page_hangqing", the grid
// variants "blockgrid_gginbk", "blockIndexInfoGrid" and "blockrelategroup" and the splitter
// "splitterlinegridarrow". Its news list "blocknewstitle" is the news library's.
struct PageRegistry;

void RegisterQuoteListPage(PageRegistry& registry);
