#pragma once
// The colour chooser: ChooseColor and MFC's CColorDialog over it. The chooser opens with the
// colour of the record preselected (CC_RGBINIT) and offers the record's sixteen custom colours,
// which come back as the user left them. Tests answer it through the modal answerer
// (pelvar::ModalKind::ColorChooser); on the offscreen platform without an answer it is
// cancelled.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/WinDef.h"

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ANYCOLOR 0x00000100
#define CC_SOLIDCOLOR 0x00000080

struct CHOOSECOLOR
{
    DWORD lStructSize = sizeof(CHOOSECOLOR);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr; // 16 entries, or null
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
};
using LPCHOOSECOLOR = CHOOSECOLOR*;

// TRUE with the chosen colour in rgbResult when the user chose one; FALSE (nothing changed
// but the custom colours) for a cancel or a null record.
BOOL ChooseColor(LPCHOOSECOLOR lpcc);

class CColorDialog
{
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~CColorDialog() = default;

    // IDOK with the colour chosen, else IDCANCEL.
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // The custom colours the chooser offers (16 entries), kept for the process as Windows does.
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLOR m_cc;
};
