#pragma once
// CFloatTipSet: the one set of tip bubbles of the program. Blocks add bubbles for their hot
// rectangles (ShowTip), feed the set every message they pre-translate (RelayMouseEvent), which
// shows a bubble once the cursor has rested on its rectangle and hides them all when it leaves
// or clicks, and ask it to rebuild the bubbles after a skin change (RebuildAll).
//
// Ownership: the set outlives the blocks that use it. A block makes sure it exists
// (EnsureInstance) and removes its own bubbles when it goes (RemoveOwner); only the application
// deletes the set, at exit (DeleteInstance), so no block can pull it from under another.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/Collections.h"

class CDlgFloatTip;

class CFloatTipSet
{
public:
    enum
    {
        REST_MS = 300, // how long the cursor rests on a rectangle before its bubble shows
    };
    // What ShowTip puts in a new bubble.
    enum
    {
        KIND_PLAIN = 0,  // the given content, no title, the default skin
        KIND_PROMPT = 1, // title and content from the help prompt file entry named by the text
        KIND_TITLED = 2, // the text as title above the given content
    };

    // The set of the program; null when there is none.
    static CFloatTipSet* Instance;
    // Creates the set when there is none.
    static void EnsureInstance();
    // Deletes the set with every bubble; the application calls it at exit.
    static void DeleteInstance();

    // Every operation below does nothing for a null set.

    // Finds the owner's bubble by key (ignoring case) or anchor rectangle and updates its texts
    // (except for KIND_PROMPT) and anchor, making it the current one; or adds a new, hidden
    // bubble. Nothing without an anchor and a key. The arrow code is that of CFloatFrame.
    static void ShowTip(CFloatTipSet* pSet, CWnd* pOwner, LPCTSTR lpszText, LPCTSTR lpszContent,
                        const RECT* pAnchor, int nArrowCode, int nKind, LPCTSTR lpszKey);
    // Feeds a message of the owner: moves choose the bubble under the cursor and show it after
    // REST_MS; clicks, the mouse leaving and a change of owner hide every bubble.
    static void RelayMouseEvent(CFloatTipSet* pSet, const MSG* pMsg, CWnd* pOwner);
    // Hides every visible bubble; none is current any more.
    static void HideAll(CFloatTipSet* pSet);
    // Builds every bubble's items anew (after a skin change); the number of bubbles.
    static int RebuildAll(CFloatTipSet* pSet);
    // Deletes the bubbles of an owner that goes away.
    static void RemoveOwner(CFloatTipSet* pSet, CWnd* pOwner);

    // The owner's first bubble whose key equals lpszKey ignoring case (when a key is given) or
    // whose anchor equals *pAnchor (when one is given); null when none.
    CDlgFloatTip* Find(CWnd* pOwner, LPCTSTR lpszKey, const RECT* pAnchor) const;

    int GetCount() const { return static_cast<int>(m_tips.GetSize()); }
    CDlgFloatTip* GetAt(int nIndex) const { return static_cast<CDlgFloatTip*>(m_tips[nIndex]); }
    CDlgFloatTip* GetCurrent() const { return m_pCurrent; }
    CWnd* GetOwner() const { return m_pOwner; }

    ~CFloatTipSet();
    CFloatTipSet(const CFloatTipSet&) = delete;
    CFloatTipSet& operator=(const CFloatTipSet&) = delete;

private:
    CFloatTipSet();
    void Relay(const MSG& msg, CWnd* pOwner);
    void Hide();

    CPtrArray m_tips;                   // owned bubbles
    DWORD m_dwNextCheck;                // tick count
    CWnd* m_pOwner = nullptr;           // whose messages came last
    CDlgFloatTip* m_pCurrent = nullptr; // the bubble under the cursor
};
