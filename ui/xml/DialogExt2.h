#pragma once
// CDialogExt2: a dialog whose whole face is an XML dialog layout (a CDialogUI): caption bar with
// its buttons, rounded borders and body from the layout resource the subclass names, merged
// with the frame template. Subclasses paint their own content below the caption (DrawClient)
// and handle the body's notifications (WM_UI_NOTIFY_BASE + message number).
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/WindowUI.h"

// The dialog template of the XML dialogs: a bare pop-up, the layout draws everything.
#define IDD_DIALOG_EXT2 314

class CDialogExt2 : public CDialog
{
    DECLARE_DYNAMIC(CDialogExt2)
public:
    explicit CDialogExt2(CWnd* pParentWnd = nullptr);
    ~CDialogExt2() override;

    // Refreshes the layout's skin items and repaints.
    virtual void OnSkinChanged();
    // Paints the subclass's content into the memory DC; nothing here.
    virtual void DrawClient(CDC* pDC, const RECT& rcClient);
    // Binds the layout to this window and loads the layout resource.
    virtual bool LoadLayout();

    void SetLayoutID(int nLayoutID) { m_nLayoutID = nLayoutID; }
    int GetLayoutID() const { return m_nLayoutID; }
    // The area below the caption bar, client coordinates.
    const RECT& GetClientArea() const { return m_rcClient; }
    CDialogUI& GetDialogUI() { return m_dialogUI; }
    // A control of the layout by its name (its id text).
    CControlUI* FindControl(const char* pszName) { return m_dialogUI.FindControl(pszName); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg LRESULT OnSkinChangedMessage(WPARAM wParam, LPARAM lParam);

    // The caption buttons: each posts its system command.
    void OnCaptionClose(CButtonUI* pButton);
    void OnCaptionMax(CButtonUI* pButton);
    void OnCaptionRestore(CButtonUI* pButton);
    void OnCaptionMin(CButtonUI* pButton);

    int m_nLayoutID = 0;
    RECT m_rcClient{};
    CDialogUI m_dialogUI;

    DECLARE_MESSAGE_MAP()
};
