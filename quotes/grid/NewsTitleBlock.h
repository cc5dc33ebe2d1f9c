#pragma once
// The news-title block as the quote pages see it: its news type follows the selected goods and
// one block of a page carries the active mark. The news library's list block implements it and
// tells its page of a press (3044, wParam = the block).
#include "platform/wqframe/Page.h"

// Posted to the page by a pressed news-title block.
#define WM_NEWSTITLE_ACTIVATED 3044

class INewsTitleBlock
{
public:
    virtual ~INewsTitleBlock() = default;
    virtual void SetNewsType(int nType) = 0;
    virtual int GetNewsType() const = 0;
    virtual void SetActiveMark(BOOL bActive) = 0;
    virtual BOOL GetActiveMark() const = 0;
    // The caption over the list.
    virtual void SetHeadTitle(const CString& strTitle) = 0;
    virtual CString GetHeadTitle() const = 0;
};
