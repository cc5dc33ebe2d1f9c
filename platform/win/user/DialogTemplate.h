#pragma once
// Dialog templates: what CreateDialog/DialogBox and CDialog build a dialog from. Positions and
// sizes are in dialog units of the template's font. The resource loader registers the
// program's templates by id; tests may register their own.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/user/WinUser.h"

// In-memory templates as Windows lays them out (2-byte packing; variable parts follow).
#pragma pack(push, 2)
typedef struct tagDLGTEMPLATE
{
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE;
typedef struct tagDLGITEMTEMPLATE
{
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef DLGTEMPLATE* LPDLGTEMPLATE;

HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);

namespace pelvar
{

struct DialogItemTemplate
{
    std::string className; // "Button", "Edit", "Static", ... or a registered class
    std::string text;      // GBK
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
};

struct DialogTemplate
{
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 200, cy = 120;
    std::string caption;   // GBK
    std::string className; // empty: the dialog class "#32770"
    std::string fontFace;  // GBK; used with DS_SETFONT
    int pointSize = 9;
    std::vector<DialogItemTemplate> items;

    // Appends a visible child control in dialog units; dwStyle adds to WS_CHILD | WS_VISIBLE.
    DialogItemTemplate& AddItem(const char* pszClass, const char* pszText, DWORD dwStyle, int nX,
                                int nY, int nCx, int nCy, int nId)
    {
        DialogItemTemplate& item = items.emplace_back();
        item.className = pszClass;
        item.text = pszText;
        item.style = WS_CHILD | WS_VISIBLE | dwStyle;
        item.x = nX;
        item.y = nY;
        item.cx = nCx;
        item.cy = nCy;
        item.id = nId;
        return item;
    }
};

void RegisterDialogTemplate(UINT id, const DialogTemplate& t);
// Asked for ids that are not registered (the resource loader).
void SetDialogTemplateLoader(std::function<bool(UINT id, DialogTemplate& out)> loader);
bool FindDialogTemplate(UINT id, DialogTemplate& out);
// Builds a modeless dialog: window, font, controls, WM_INITDIALOG; shows it when the template
// has WS_VISIBLE.
HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND hWndParent, DLGPROC proc, LPARAM param,
                              HINSTANCE hInstance = nullptr);
// Runs a modal loop until EndDialog is called on dlg (or the application quits); returns
// the EndDialog result, or -1 when the loop ended for another reason. Used by DialogBox and
// CDialog::DoModal.
INT_PTR RunModalDialogLoop(HWND dlg, int msgFilterCode);
// Asks the test answerer about a modal dialog that is about to run; if it answers, ends the
// dialog (through its OK/Cancel command when the answer is IDOK/IDCANCEL) and returns true.
bool AnswerModalDialog(HWND dlg, UINT templateId);

// Dialog templates as Windows lays them out in memory (DLGTEMPLATE and DLGTEMPLATEEX with their
// items): read into our form, and written from it (UTF-16 texts, DWORD-aligned items). The
// bytes are the program's own, so they are trusted to be well formed.
bool ParseDialogTemplate(const void* bytes, DialogTemplate& out);
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& t);

} // namespace pelvar
