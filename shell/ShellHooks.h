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

    // Start-up and shut-down of the feature folders' stores: loadStores runs after the skin is
    // unpacked and before the main window exists (the indicator files, the diagnosis store, the
    // dividend, goods and block files, the screening cache, the news state, the signature tips);
    // saveIndicatorColors first at shut-down, saveStores after the settings are written.
    std::function<void()> loadStores;
    std::function<void()> saveIndicatorColors;
    std::function<void()> saveStores;

    // Creators by the names of the page factory (exact case).
    std::map<CString, PageCreator> pageCreators;
    std::map<CString, BlockCreator> blockCreators;
    std::map<CString, SplitterCreator> splitterCreators;
};

// The one table of the process.
ShellHooks& GetShellHooks();
