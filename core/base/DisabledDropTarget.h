#pragma once
// The drop target of the windows that host web pages: it takes every drag and accepts nothing,
// so no dropped file or text reaches a page. Embedded by value; the owner holds its life, so
// the reference count is not kept.
#include "platform/win/kernel/Ole.h"

class CDisabledDropTarget : public IDropTarget
{
public:
    CDisabledDropTarget() = default;
    virtual ~CDisabledDropTarget() = default;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                      DWORD* pdwEffect) override;
    HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
};
