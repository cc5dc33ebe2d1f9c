#pragma once
// A row toolbar for the grid's tests: it has no window, remembers the last request and counts the
// calls. A test registers it as the watchlist's toolbar (GetGridSeams().watchlist).
#include "quotes/grid/GridSeams.h"

#include <vector>

class CRecordingRowToolbar : public IGridRowToolbar
{
public:
    BOOL CreatePopup(CWnd* pOwner) override
    {
        m_pOwner = pOwner;
        m_bVisible = FALSE;
        return TRUE;
    }
    void LoadSkin() override { ++m_nSkinLoads; }
    void ShowAt(CWnd* pOwnerBlock, DWORD dwGoodsID, int x, int y,
                const std::vector<int>& arrButtons) override
    {
        m_pOwner = pOwnerBlock;
        m_bVisible = TRUE;
        m_dwGoodsID = dwGoodsID;
        m_pt = {x, y};
        m_arrButtons = arrButtons;
        ++m_nShows;
    }
    void HideIfMouseOutside() override
    {
        // Without a window the mouse is never inside it.
        if (m_bVisible)
            ++m_nHides;
        m_bVisible = FALSE;
    }

    void Dismiss() override
    {
        if (m_bVisible)
            ++m_nHides;
        m_bVisible = FALSE;
        m_pOwner = nullptr;
    }

    CWnd* m_pOwner = nullptr;
    BOOL m_bVisible = FALSE;
    DWORD m_dwGoodsID = 0;
    POINT m_pt{};
    std::vector<int> m_arrButtons;
    int m_nShows = 0;
    int m_nHides = 0;
    int m_nSkinLoads = 0;
};
