#pragma once
// The quote list page's entries of the shell's tables: the page "page_hangqing", the grid
// variants "blockgrid_gginbk", "blockIndexInfoGrid" and "blockrelategroup", the news-title
// stand-in "blocknewstitle" and the splitter "splitterlinegridarrow".
struct ShellHooks;

void RegisterQuoteListPage(ShellHooks& hooks);
