#pragma once
// The shell's seams to the subsystems above it. The shell lies below the feature folders, so
// where it calls into one of them it calls a hook of this table instead; the program fills the
// table before the main window exists, each feature folder its own entries. An empty hook does
// nothing or answers "none". The page, block and splitter classes of the feature folders come in
// the same way: a name whose creator is not registered behaves as a name the factory does not
// know.
#include "platform/wqframe/PageController.h"

#include <functional>
#include <map>

// The indicator catalogue of the chart library: category name to (indicator code to Chinese
// name), both in the catalogue's order.
using IndicatorCatalogue = std::map<CString, std::map<CString, CString>>;

using PageCreator = CPage* (*)();
using BlockCreator = CBlockWnd* (*)(CPage* pPage, CPageItem* pItem);
using SplitterCreator = CSplitterLine* (*)(CPage* pPage, CPageItem* pItem);

struct ShellHooks
{
    // The history-chart popup of the chart dialogs: made as a modeless child of the page host
    // view when the view is created, destroyed and forgotten with the view.
    std::function<void(CWnd* pParent)> createHisDynamic;
    std::function<void()> destroyHisDynamic;
    // The trigger-tip popup of the embedded web: whether a tip is configured for a page and an
    // index (the popup forms the key "%s#%d"), and showing it.
    std::function<BOOL(const CString& strPage, int nIndex)> triggerTipHasTip;
    std::function<void(const CString& strPage, int nIndex)> triggerTipShowTip;

    // Start-up and shut-down of the feature folders' stores, around the core's own (settings,
    // dividends, fundamentals, goods, block groups), in this order. At start-up, before the main
    // window exists: loadIndicatorFiles (the indicator, parameter, combination and common
    // files), after the skin openDiagnosisStore, after the block groups loadLaterStores (the
    // indicator catalogue with its colours, the screening cache, the news state, the signature
    // tips). At shut-down: saveIndicatorColors first, closeEarlyStores after the settings (the
    // news prefetcher, the diagnosis store), saveLaterStores after the goods file (the
    // screening cache, the tip window and the popups).
    std::function<void()> loadIndicatorFiles;
    std::function<void()> openDiagnosisStore;
    std::function<void()> loadLaterStores;
    std::function<void()> saveIndicatorColors;
    std::function<void()> closeEarlyStores;
    std::function<void()> saveLaterStores;

    // The catalogue of available indicators, built at start-up by the indicator library; the
    // keyboard wizard offers its codes. Without the hook (or a null answer) it is empty.
    std::function<const IndicatorCatalogue*()> indicatorCatalogue;

    // Creators by the names of the page factory (exact case).
    std::map<CString, PageCreator> pageCreators;
    std::map<CString, BlockCreator> blockCreators;
    std::map<CString, SplitterCreator> splitterCreators;
};

// The one table of the process.
ShellHooks& GetShellHooks();
