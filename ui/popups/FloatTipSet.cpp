/*
 * Keeps the program's tip bubbles in one shared set and decides from relayed mouse messages which
 * of them is on show. ShowTip registers a bubble or refreshes an existing one; the showing itself
 * happens in Relay, once the cursor has rested on the bubble's anchor. m_pCurrent and
 * m_dwNextCheck carry that wait from one message to the next. The set owns its bubbles, and
 * RemoveOwner deletes those of one window. The static calls that take a set do nothing for a null
 * one, so they may come before EnsureInstance or after DeleteInstance.
 */
#include "ui/popups/FloatTipSet.h"

#include "core/base/TrackMouse.h"
#include "ui/popups/DlgFloatTip.h"
#include "ui/popups/PromptEntry.h"

CFloatTipSet* CFloatTipSet::Instance = nullptr;

CFloatTipSet::CFloatTipSet() : m_dwNextCheck(::GetTickCount()) {}

CFloatTipSet::~CFloatTipSet()
{
    while (m_tips.GetSize() > 0)
    {
        // The pointer leaves the array before the bubble is deleted, so the array holds no dead
        // entry while the destructor runs.
        auto* pTip = static_cast<CDlgFloatTip*>(m_tips[0]);
        m_tips.RemoveAt(0);
        delete pTip;
    }
}

void CFloatTipSet::EnsureInstance()
{
    if (Instance == nullptr)
        Instance = new CFloatTipSet;
}

void CFloatTipSet::DeleteInstance()
{
    delete Instance;
    Instance = nullptr;
}

CDlgFloatTip* CFloatTipSet::Find(CWnd* pOwner, LPCTSTR lpszKey, const RECT* pAnchor) const
{
    // An empty key names nothing: it would match every bubble made without one.
    const bool bKey = lpszKey != nullptr && *lpszKey != '\0';
    for (int i = 0; i < GetCount(); ++i)
    {
        CDlgFloatTip* pTip = GetAt(i);
        // The owner has to match first; after that, either the key (ignoring case) or an equal
        // anchor is enough. The earliest bubble added wins, even if a later one matches by key.
        if (pTip->GetOwnerWnd() != pOwner)
            continue;
        if (bKey && pTip->GetKey().CompareNoCase(lpszKey) == 0)
            return pTip;
        if (pAnchor != nullptr && pTip->GetAnchor() == *pAnchor)
            return pTip;
    }
    return nullptr;
}

void CFloatTipSet::ShowTip(CFloatTipSet* pSet, CWnd* pOwner, LPCTSTR lpszText, LPCTSTR lpszContent,
                           const RECT* pAnchor, int nArrowCode, int nKind, LPCTSTR lpszKey)
{
    if (pSet == nullptr)
        return;
    // Without an anchor or a key, Find could not recognise the bubble again, and each call would
    // add another one.
    if (pAnchor == nullptr && (lpszKey == nullptr || *lpszKey == '\0'))
        return;
    if (CDlgFloatTip* pTip = pSet->Find(pOwner, lpszKey, pAnchor))
    {
        // A prompt bubble keeps what the prompt file gave it.
        if (nKind != KIND_PROMPT)
            pTip->PopupSetTexts(lpszContent, lpszText);
        if (pAnchor != nullptr)
            pTip->SetAnchor(*pAnchor);
        // Once current, the bubble can be shown by the next relayed message, without a new rest
        // period if m_dwNextCheck has already passed.
        pSet->m_pCurrent = pTip;
        return;
    }

    CString strTitle;
    CString strContent = lpszContent != nullptr ? lpszContent : "";
    const TipSkinKeys* pSkin = &TipSkinKeys::Default;
    if (nKind == KIND_PROMPT)
    {
        pSkin = &TipSkinKeys::Study;
        CString strPromptContent;
        // For a prompt, lpszText names the entry to look up. If the lookup fails, the content
        // passed by the caller stays.
        if (ReadPromptEntry(lpszText != nullptr ? lpszText : "", GetPromptFilePath(), strTitle,
                            strPromptContent))
            strContent = strPromptContent;
    }
    else if (nKind == KIND_TITLED)
    {
        pSkin = &TipSkinKeys::Study;
        strTitle = lpszText != nullptr ? lpszText : "";
    }
    auto* pTip = new CDlgFloatTip;
    pTip->CreateTip(strContent, strTitle, nArrowCode, FALSE, pOwner, pAnchor, lpszKey, pSkin);
    if (pTip->GetSafeHwnd() != nullptr)
        pTip->ShowWindow(SW_HIDE);
    // Kept even without a window: it is then never shown, and not made again on every move.
    pSet->m_tips.Add(pTip);
}

void CFloatTipSet::RelayMouseEvent(CFloatTipSet* pSet, const MSG* pMsg, CWnd* pOwner)
{
    if (pSet != nullptr && pMsg != nullptr && pOwner != nullptr)
        pSet->Relay(*pMsg, pOwner);
}

void CFloatTipSet::Relay(const MSG& msg, CWnd* pOwner)
{
    // Hide also clears m_pCurrent, so a bubble of the previous owner cannot be shown by a message
    // from the new one.
    if (pOwner != m_pOwner)
    {
        m_pOwner = pOwner;
        Hide();
    }
    switch (msg.message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
        Hide();
        return;
    case WM_MOUSEMOVE:
    {
        // Windows ends hover tracking once it has sent the notice, so it is requested again on
        // each move.
        TrackMouse(TME_HOVER | TME_LEAVE, REST_MS, pOwner->GetSafeHwnd());

        // The words of lParam as unsigned numbers: a point left of or above the owner is far
        // off and hits nothing.
        const CPoint point(LOWORD(msg.lParam), HIWORD(msg.lParam));
        CDlgFloatTip* pHit = nullptr;
        for (int i = 0; i < GetCount() && pHit == nullptr; ++i)
        {
            CDlgFloatTip* pTip = GetAt(i);
            // Bubbles without a window are passed over. Where anchors overlap, the one added first
            // wins.
            if (pTip->GetSafeHwnd() != nullptr && pTip->GetOwnerWnd() == pOwner &&
                ::IsWindowVisible(pOwner->GetSafeHwnd()) && pTip->GetAnchor().PtInRect(point))
                pHit = pTip;
        }
        const DWORD dwNow = ::GetTickCount();
        if (pHit == m_pCurrent)
        {
            if (pHit == nullptr)
                Hide();
            else if (dwNow >= m_dwNextCheck)
            {
                // Moving on within the same anchor calls PopupShow again, at most once per
                // REST_MS.
                pHit->PopupShow();
                m_dwNextCheck = dwNow + REST_MS;
            }
        }
        else
        {
            // A newly hit bubble is only noted here and its rest period started; a later message
            // shows it.
            m_pCurrent = pHit;
            if (pHit == nullptr)
                Hide();
            else
                m_dwNextCheck = dwNow + REST_MS;
        }
        return;
    }
    default:
    {
        // The hover notice (among others) shows the current bubble once its time has come.
        const DWORD dwNow = ::GetTickCount();
        if (m_pCurrent != nullptr && dwNow >= m_dwNextCheck)
        {
            m_pCurrent->PopupShow();
            m_dwNextCheck = dwNow + REST_MS;
        }
        return;
    }
    }
}

void CFloatTipSet::HideAll(CFloatTipSet* pSet)
{
    if (pSet != nullptr)
        pSet->Hide();
}

void CFloatTipSet::Hide()
{
    for (int i = 0; i < GetCount(); ++i)
    {
        CDlgFloatTip* pTip = GetAt(i);
        if (pTip->GetSafeHwnd() != nullptr && pTip->IsWindowVisible())
            pTip->ShowWindow(SW_HIDE);
    }
    // With no current bubble, the next hit counts as new and has to wait out the rest period
    // again.
    m_pCurrent = nullptr;
}

int CFloatTipSet::RebuildAll(CFloatTipSet* pSet)
{
    if (pSet == nullptr)
        return 0;
    for (int i = 0; i < pSet->GetCount(); ++i)
        pSet->GetAt(i)->Rebuild(); // the window takes the size of the new images
    return pSet->GetCount();
}

void CFloatTipSet::RemoveOwner(CFloatTipSet* pSet, CWnd* pOwner)
{
    if (pSet == nullptr || pOwner == nullptr)
        return;
    // Going backwards keeps the indexes still to be visited valid when RemoveAt closes the gap.
    for (int i = pSet->GetCount() - 1; i >= 0; --i)
    {
        CDlgFloatTip* pTip = pSet->GetAt(i);
        if (pTip->GetOwnerWnd() != pOwner)
            continue;
        // Relay would otherwise call PopupShow on a deleted bubble.
        if (pSet->m_pCurrent == pTip)
            pSet->m_pCurrent = nullptr;
        pSet->m_tips.RemoveAt(i);
        delete pTip;
    }
    // A later window could get the same address; with the pointer cleared, Relay treats it as a
    // new owner.
    if (pSet->m_pOwner == pOwner)
        pSet->m_pOwner = nullptr;
}
