#pragma once
// The news-title block as the quote pages see it: its news type follows the selected goods and
// one block of a page carries the active mark. Until the news lists come, "blocknewstitle" is a
// stand-in that keeps both, draws no list and tells its page of a press (3044, wParam = the
// block).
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

class CBlockNewsTitleStandIn : public CBlockWnd, public INewsTitleBlock
{
public:
    CBlockNewsTitleStandIn(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

    void SetNewsType(int nType) override { m_nNewsType = nType; }
    int GetNewsType() const override { return m_nNewsType; }
    void SetActiveMark(BOOL bActive) override { m_bActive = bActive; }
    BOOL GetActiveMark() const override { return m_bActive; }
    void SetHeadTitle(const CString& strTitle) override { m_strHead = strTitle; }
    CString GetHeadTitle() const override { return m_strHead; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nNewsType = 0;
    BOOL m_bActive = FALSE;
    CString m_strHead;
};

CBlockWnd* NewBlockNewsTitleStandIn(CPage* pPage, CPageItem* pItem);
