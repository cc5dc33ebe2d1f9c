#pragma once
// CMessageBox: the fading notice for what needs no answer (a stock added to the watchlist ...):
// a small popup that fades in near the middle of the main window, stays 2.7 seconds and fades
// out. There is one for the process; its window lives only while it shows.
#include "ui/dialogs/DialogExt.h"

class CMessageBox : public CDialogExt
{
    DECLARE_DYNAMIC(CMessageBox)
public:
    enum
    {
        IDD = 328,
        TIMER_FADE_IN = 100,
        TIMER_FADE_OUT = 101,
        TIMER_SHOWN = 102,
        FADE_IN_MS = 70,
        FADE_OUT_MS = 100,
        FADE_STEP = 25,
        SHOW_MS = 2700,
        TEXT_WIDTH = 200, // the text wraps at this width
    };

    static CMessageBox* GetInstance();

    // Shows the notice centred on the main window (on the screen while there is none).
    void Popup(LPCTSTR lpszTitle, LPCTSTR lpszText, int nLeft = 10, int nTop = 10, int nRight = 10,
               int nBottom = 10);
    // Shows the notice centred on the screen point (x, y); the margins surround the text.
    void PopupAt(LPCTSTR lpszTitle, LPCTSTR lpszText, int x, int y, int nLeft = 10, int nTop = 10,
                 int nRight = 10, int nBottom = 10);

    int GetAlpha() const { return m_nAlpha; }
    const CString& GetText() const { return m_strText; }

protected:
    CMessageBox();
    ~CMessageBox() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ApplyAlpha();
    void Close();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);

    HFONT m_hFont;
    short m_nAlpha = 255;
    CString m_strTitle;
    CString m_strText;
    CRect m_rcMargin;
    int m_nShowTime = SHOW_MS; // -1: until closed
    BOOL m_bFade = TRUE;

    DECLARE_MESSAGE_MAP()
};
