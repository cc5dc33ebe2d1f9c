/*
 * Ties a block's registration with the value-data manager to its visibility; each reported change
 * only invalidates the window, and the drawing follows with WM_PAINT.
 */
#include "chart/blocks/ValueDataBlock.h"

IMPLEMENT_DYNAMIC(CValueDataBlock, CBlockWnd)

CValueDataBlock::CValueDataBlock(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CValueDataBlock::~CValueDataBlock()
{
    // Named explicitly, since a destructor does not dispatch to overrides in derived classes.
    CValueDataBlock::_DeleteSocketData();
}

void CValueDataBlock::_RequestData()
{
    if (m_dwGoodsID != 0 && !CValueDataManager::GetInstance().IsRegistered(m_dwGoodsID, this))
        CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
}

void CValueDataBlock::_DeleteSocketData()
{
    // Without a manager there is no registration to undo.
    if (CValueDataManager* pManager = CValueDataManager::GetExisting();
        pManager && pManager->HasCallback(this))
        pManager->RemoveCallback(this);
}

void CValueDataBlock::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    if (bVisible)
        _RequestData();
    else
        _DeleteSocketData();
}

void CValueDataBlock::OnValueDataChanged(DWORD)
{
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}
