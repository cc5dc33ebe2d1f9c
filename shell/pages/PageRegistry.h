#pragma once
// The page factory's registry of the page, block and splitter classes of the libraries above the
// shell, by the names of the page factory (exact case). Each library enters its own classes when
// the program registers it, before the main window exists; a name whose creator is not registered
// behaves as a name the factory does not know.
#include "platform/wqframe/PageController.h"

#include <map>

using PageCreator = CPage* (*)();
using BlockCreator = CBlockWnd* (*)(CPage* pPage, CPageItem* pItem);
using SplitterCreator = CSplitterLine* (*)(CPage* pPage, CPageItem* pItem);

struct PageRegistry
{
    std::map<CString, PageCreator> pageCreators;
    std::map<CString, BlockCreator> blockCreators;
    std::map<CString, SplitterCreator> splitterCreators;
};

// The one registry of the process.
PageRegistry& GetPageRegistry();
