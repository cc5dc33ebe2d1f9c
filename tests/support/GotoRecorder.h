#pragma once
// A main window's stand-in that keeps what each 2050 (go to a page) carries, as the shell's main
// window takes it: the page name and, freed here as the receiver must, the parameter map. Other
// messages its filter takes are kept as any recording window keeps them.
#include "platform/win/mfc/Wnd.h"
#include "platform/wqframe/Page.h"
#include "shell/app/ShellMessages.h"
#include "tests/support/RecordingWindow.h"

#include <vector>

namespace testsupport
{

class GotoRecordingWindow : public RecordingWindow<CWnd>
{
public:
    struct Goto
    {
        CString page;
        PageParamMap params;
        bool hadMap = false; // whether a map came at all
    };
    std::vector<Goto> gotos;

protected:
    // After each request is kept: for a stand-in that also carries it out.
    virtual void OnGoto(const Goto&) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PELVAR_GOTOPAGE)
            return RecordingWindow::WindowProc(message, wParam, lParam);
        auto* pParams = reinterpret_cast<PageParamMap*>(lParam);
        const Goto go{reinterpret_cast<const char*>(wParam), pParams ? *pParams : PageParamMap(),
                      pParams != nullptr};
        delete pParams;
        gotos.push_back(go);
        OnGoto(go);
        return 0;
    }
};

} // namespace testsupport
