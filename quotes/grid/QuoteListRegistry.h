#pragma once
// The quote list page's entries of the page registry: the page "page_hangqing", the grid
// variants "blockgrid_gginbk", "blockIndexInfoGrid" and "blockrelategroup", the news-title
// stand-in "blocknewstitle" and the splitter "splitterlinegridarrow".
struct PageRegistry;

void RegisterQuoteListPage(PageRegistry& registry);
