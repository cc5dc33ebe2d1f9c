#pragma once
// Dialog templates: what CreateDialog/DialogBox and CDialog build a dialog from. Positions and
// sizes are in dialog units of the template's font. The resource loader registers the
// program's templates by id; tests may register their own.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinUser.h"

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

} // namespace pelvar
