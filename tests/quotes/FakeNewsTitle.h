#pragma once
// The news list as the quote pages see it, for the quote tests, which the news library lies
// above: it keeps the news type, the active mark and the head title, draws nothing and tells
// its page of a press (3044) as the real list does.
#include "quotes/grid/NewsTitleBlock.h"
#include "shell/pages/PageRegistry.h"

#include <new>

namespace quotestest
{

class FakeNewsTitle : public CBlockWnd, public INewsTitleBlock
{
public:
    FakeNewsTitle(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

    void SetNewsType(int nType) override { m_nNewsType = nType; }
    int GetNewsType() const override { return m_nNewsType; }
    void SetActiveMark(BOOL bActive) override { m_bActive = bActive; }
    BOOL GetActiveMark() const override { return m_bActive; }
    void SetHeadTitle(const CString& strTitle) override { m_strHead = strTitle; }
    CString GetHeadTitle() const override { return m_strHead; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDOWN && m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->PostMessage(WM_NEWSTITLE_ACTIVATED, reinterpret_cast<WPARAM>(this), 0);
        return CBlockWnd::WindowProc(message, wParam, lParam);
    }

private:
    int m_nNewsType = 0;
    BOOL m_bActive = FALSE;
    CString m_strHead;
};

inline CBlockWnd* NewFakeNewsTitle(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) FakeNewsTitle(pPage, pItem);
}

// Enters the fake as "blocknewstitle" into the page registry.
inline void RegisterFakeNewsTitle()
{
    GetPageRegistry().blockCreators["blocknewstitle"] = &NewFakeNewsTitle;
}

} // namespace quotestest
