/*
 * Declares a dialog whose template comes from a resource id, a resource name, a DialogTemplate
 * object or raw DLGTEMPLATE bytes. The modal route takes its template from a constructor or from
 * InitModalIndirect and then runs DoModal, while Create and CreateIndirect take theirs as an
 * argument. OnInitDialog, OnOK and OnCancel are virtual so that derived dialogs can hook in. The
 * small inline helpers send standard dialog messages to m_hWnd, so they need an existing window.
 */
#pragma once
// CDialog: a window built from a dialog template, modal (DoModal runs a nested message loop)
// or modeless (Create).
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/mfc/Wnd.h"

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    using CWnd::Create;
    // The using-declaration above keeps CWnd's own Create overloads callable, which these two
    // would otherwise hide.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // From a template held in memory.
    virtual BOOL CreateIndirect(const pelvar::DialogTemplate& dialogTemplate,
                                CWnd* pParentWnd = nullptr);
    BOOL InitModalIndirect(const pelvar::DialogTemplate& dialogTemplate,
                           CWnd* pParentWnd = nullptr);
    // From DLGTEMPLATE bytes (read at once; the caller may free them afterwards).
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                                void* lpDialogInit = nullptr);
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                           void* lpDialogInit = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // The final 1 (lParam) tells WM_NEXTDLGCTL that wParam is a window handle; with 0, as in the
    // two calls above, wParam only gives the direction.
    void GotoDlgCtrl(CWnd* pWndCtrl)
    {
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(CWnd::SafeHwnd(pWndCtrl)), 1);
    }
    void SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
    // The reply is not a bare id: when a default button exists the high word holds DC_HASDEFID, so
    // take LOWORD for the id.
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
    // Converts dialog units to pixels in place, using this dialog's font.
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg void OnClose();
    BOOL LoadTemplate(pelvar::DialogTemplate& out) const;
    HWND PreModal();

    int m_nModalResult = -1;
    bool m_hasIndirect = false;
    pelvar::DialogTemplate m_indirect;

    DECLARE_MESSAGE_MAP()
};
