/*
 * Answers OLE drag calls with success but reports DROPEFFECT_NONE, so the drag source learns that
 * nothing may be dropped here.
 */
#include "core/base/DisabledDropTarget.h"

HRESULT CDisabledDropTarget::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget)
    {
        *ppvObject = static_cast<IDropTarget*>(this);
        // No AddRef call is needed for the pointer handed out, because the object's owner decides
        // its life.
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

HRESULT CDisabledDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* pdwEffect)
{
    if (pdwEffect)
        *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CDisabledDropTarget::DragOver(DWORD, POINTL, DWORD* pdwEffect)
{
    if (pdwEffect)
        *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CDisabledDropTarget::Drop(IDataObject*, DWORD, POINTL, DWORD* pdwEffect)
{
    if (pdwEffect)
        *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}
