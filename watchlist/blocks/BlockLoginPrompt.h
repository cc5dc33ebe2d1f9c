#pragma once
// CBlockLoginPrompt ("blockloginprompt"): the strip of the watchlist page that tells whether the
// watchlist is synced with the user's account, and carries the button that opens the add-stocks
// dialog (message 3060 to the page).
#include "platform/wqframe/Page.h"
#include "ui/xml/ButtonUI.h"

class CBlockLoginPrompt : public CBlockWnd
{
public:
    CBlockLoginPrompt(CPage* pPage, CPageItem* pItem);
    ~CBlockLoginPrompt() override;

    void OnAfterLogin(int nFlag) override;
    void OnUserChanged() override {}
    void OnSkinChanged() override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // The text drawn for a signed-in user (synced) or a guest.
    static const char* PromptText(BOOL bSynced);

    BOOL IsSynced() const { return m_bSynced; }
    const CButtonUI& GetButton() const { return m_button; }

private:
    void OnAddClicked(CButtonUI*);

    int m_bSynced = 0;
    CButtonUI m_button;
};

CBlockWnd* NewBlockLoginPrompt(CPage* pPage, CPageItem* pItem);
