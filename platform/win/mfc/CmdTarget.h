#pragma once
// CCmdTarget: the base of every object with a message map; routes commands and notifications
// to the handlers of its map.
#include "platform/win/mfc/MessageMap.h"
#include "platform/win/base/Object.h"

// The command-UI object handed to ON_UPDATE_COMMAND_UI handlers.
class CCmdUI
{
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE) { m_bEnabled = bOn; }
    virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
    virtual void SetRadio(BOOL bOn = TRUE) { m_nCheck = bOn ? 1 : 0; }
    virtual void SetText(LPCTSTR) {}
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
};

// What ON_NOTIFY handlers receive through OnCmdMsg's pExtra.
struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Finds the handler of a command (nCode = notification code; HIWORD(nCode) = WM_NOTIFY for
    // notifications, where pExtra is an AFX_NOTIFY) and calls it, unless pHandlerInfo asks
    // only whether one exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    friend class CWnd;
};

namespace pelvar::afx
{
// The entry of a class's map chain for a window message (registered messages included).
const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT nCode, UINT nID);
} // namespace pelvar::afx
