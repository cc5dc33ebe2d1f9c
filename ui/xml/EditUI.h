#pragma once
// CEditUI: a windowless text field that opens a real "Edit" window over itself only while it is
// typed into; when the edit loses the focus its text becomes the control's text.
#include "ui/xml/ControlUI.h"

class CEditUI : public CControlUI
{
public:
    explicit CEditUI(CWnd* pHost);
    ~CEditUI() override;

    bool SetAttribute(const char* pszName, const char* pszValue) override;
    void Paint(CDC* pDC) override;
    void OnSkinChanged() override;
    void OnMouseMove(UINT nFlags, POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    // The focus belongs to the edit window, not to the control.
    void SetFocus() override {}
    void KillFocus() override;
    void SetPos(const RECT& rc) override;
    void SetText(const CString& strText) override;

    HWND GetEditWindow() const { return m_hEdit; }
    bool IsReadOnly() const { return m_bReadOnly != 0; }
    bool IsHover() const { return m_bHover != 0; }

private:
    static LRESULT CALLBACK EditProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool IsEditVisible() const;

    HWND m_hEdit = nullptr;
    int m_bHover = 0;
    _tagColorItem m_clrSpare;
    _tagColorItem m_clrBorder;
    _tagColorItem m_clrBorderHover;
    WNDPROC m_pfnOldProc = nullptr;
    BYTE m_bReadOnly = 0;
};
