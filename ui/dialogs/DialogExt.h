#pragma once
// CDialogExt: the base of the program's skinned dialogs. It paints the skin's vertical gradient
// with the skin's line image across the top (built once per size and skin), answers the
// parent-background requests of its controls (docs/ui-controls.md), reloads the skin on
// WM_SKINCHANGED, and keeps the process-wide list of open modal dialogs so that all of them can
// be cancelled at once (the account was logged in elsewhere, the program is closing).
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

#include <map>
#include <memory>

// Sent to a dialog when the skin template has changed: reload "theme.ini" and "line.png" and
// repaint. Result 0.
constexpr UINT WM_SKINCHANGED = 3134;

class CDialogExt : public CDialog
{
    DECLARE_DYNAMIC(CDialogExt)
public:
    CDialogExt();
    explicit CDialogExt(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialogExt() override;

    // Hook for subclasses: draws their own decorations into the cached background whenever it
    // is built anew.
    virtual void DrawBackground(CDC* pDC);
    // Re-reads the gradient colours and the line image of the current skin, tells the skinned
    // statics to do the same and repaints.
    virtual void LoadSkin();

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Cancels every open modal dialog that is shown, in the order they were opened, and empties
    // the list.
    static void CancelAllModal();
    static int GetOpenModalCount();
    static CDialogExt* GetOpenModal(int nIndex);

    // The gradient colours of the current skin (shared by every dialog; set by LoadSkin).
    static COLORREF GetBackgroundFrom();
    static COLORREF GetBackgroundTo();

    // Sizes a check box or radio button to what its label needs in its font: its box, the
    // room beside it, the label and the room its focus frame takes around them. Never smaller
    // than it was.
    static void FitCheckBox(CWnd* pButton);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);

    // The background of a top-level dialog at the client size, built when missing or of another
    // size; FALSE for an empty client area.
    BOOL EnsureTopLevelBackground();
    // The cached background of a child dialog, the window's size, holding the parent's
    // background under it; FALSE for an empty window.
    BOOL EnsureChildBackground(BOOL bRefresh);
    BOOL IsChildDialog() const { return (GetStyle() & WS_CHILD) != 0; }

    CImage m_imgBack;
    CImage m_imgLine;

private:
    // The brush a check box or radio button paints its background with: a picture of the
    // dialog's background under it, so that it shows the gradient as the skinned statics do.
    HBRUSH CheckBoxBrush(HWND hButton);

    struct CheckBack
    {
        CImage image;
        HBRUSH hBrush = nullptr;
    };
    std::map<HWND, std::unique_ptr<CheckBack>> m_checkBacks;

    DECLARE_MESSAGE_MAP()
};

// Replaces the holder's image by an image file (PNG, BMP, JPEG ...) with its colour channels
// premultiplied by its alpha, ready to be blended; FALSE (and an empty holder) for a null path
// or a file that does not load.
BOOL LoadImageFile(CImage& image, LPCTSTR lpszPath);

// A 1-pixel outline through the corners (x1, y1) and (x2, y2), both included, in the colour.
void DrawRectOutline(int x1, CDC* pDC, int y1, int x2, int y2, COLORREF clr);
