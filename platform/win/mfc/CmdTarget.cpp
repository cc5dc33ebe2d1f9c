/*
 * Walks chains of message maps, from the most derived class to its bases, to find the entry for a
 * window message or a command. The first match wins, so a derived class's entry hides the same one
 * in a base. Window messages are only looked up here, while commands and notifications are also
 * dispatched, with the handler called on this object.
 */
#include "platform/win/mfc/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The all-zero entry ends the entry scan, and the null base getter ends the walk along the
    // chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace pelvar::afx
{

const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT nCode, UINT nID)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig || e->pfn; ++e)
        {
            if (e->nSig == SigRegistered)
            {
                // Registered message numbers are assigned at run time from 0xC000 up, so the entry
                // points to the variable holding the number and is compared through it.
                if (message >= 0xC000 && e->pRegistered && *e->pRegistered == message)
                    return e;
                continue;
            }
            if (e->nMessage != message)
                continue;
            if (e->nSig == SigMessage)
            {
                if (e->nCode == 0 && e->nID == 0)
                    return e;
                continue;
            }
            // An entry covers an inclusive ID range; one with nID 100 and nLastID 105 matches 100
            // and 105 but not 106.
            if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
        if (!map->pfnGetBaseMap)
            break;
    }
    return nullptr;
}

} // namespace pelvar::afx

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The high word carries the message and the low word the notification code; a plain command
    // has a zero high word and becomes WM_COMMAND.
    UINT nMsg = HIWORD(static_cast<UINT>(nCode));
    UINT code = LOWORD(static_cast<UINT>(nCode));
    if (nMsg == 0)
        nMsg = WM_COMMAND;
    if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI)
    {
        nMsg = WM_COMMAND;
        code = CN_UPDATE_COMMAND_UI;
    }
    // Notification codes are negative 16-bit numbers carried in a UINT.
    UINT entryCode =
        nMsg == WM_NOTIFY ? static_cast<UINT>(static_cast<int>(static_cast<short>(code))) : code;
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig || e->pfn; ++e)
        {
            if (e->nMessage != nMsg || e->nSig == pelvar::afx::SigMessage ||
                e->nSig == pelvar::afx::SigRegistered)
                continue;
            // Either form of the code matches: for notification code -2 the low word is 0xFFFE and
            // entryCode is 0xFFFFFFFE.
            if ((e->nCode != entryCode && e->nCode != code) || nID < e->nID || nID > e->nLastID)
                continue;
            // A query reports the target and entry without running the handler.
            if (pHandlerInfo)
            {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            if (e->nSig == pelvar::afx::SigUpdateUI)
                return TRUE;
            pelvar::afx::MsgCall call{nMsg, 0, 0, nID, nullptr, nullptr, TRUE};
            if (nMsg == WM_NOTIFY && pExtra)
            {
                auto* n = static_cast<AFX_NOTIFY*>(pExtra);
                call.pNMHDR = n->pNMHDR;
                call.pResult = n->pResult;
            }
            e->pfn(this, call);
            if (e->nSig == pelvar::afx::SigCommandEx)
            {
                if (call.handled)
                    return TRUE;
                continue; // an _EX handler that declined lets the search go on
            }
            return TRUE;
        }
        if (!map->pfnGetBaseMap)
            break;
    }
    return FALSE;
}
