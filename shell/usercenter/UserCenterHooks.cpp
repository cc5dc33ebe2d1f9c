/*
 * Fills the main window's hook table, so that the frame reaches the opening page, the tip window
 * and the user center without knowing their classes. The create hooks make a window with new and
 * register it as the main one; the state, timer and placing hooks look that pointer up on each
 * call and do nothing, or return -1, when there is none.
 */
#include "shell/usercenter/UserCenterHooks.h"

#include "shell/usercenter/DlgOpening.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/app/ShellHooks.h"
#include "shell/usercenter/UserHomeTip.h"

void RegisterUserCenterWindows(ShellHooks& hooks)
{
    hooks.createOpeningWindow = [](CWnd* pFrame) -> CWnd*
    {
        auto* pOpening = new CDlgOpening(pFrame);
        // A window that could not be created is deleted here, since the caller gets null and has
        // nothing to delete.
        if (!pOpening->CreateOpening(pFrame))
        {
            delete pOpening;
            return nullptr;
        }
        CDlgOpening::SetMainOpening(pOpening);
        pOpening->PlaceOpeningDialog();
        pOpening->ShowOpeningPage();
        return pOpening;
    };
    hooks.openingWindowClosed = [](CWnd* pOpening)
    {
        if (auto* p = dynamic_cast<CDlgOpening*>(pOpening))
            p->CloseOpening();
    };
    hooks.openingWindowState = []
    {
        const CDlgOpening* p = CDlgOpening::GetMainOpening();
        return p ? p->GetState() : -1;
    };
    hooks.openingStartClosing = []
    {
        if (CDlgOpening* p = CDlgOpening::GetMainOpening())
            p->StartOpeningTimer();
    };
    hooks.createUserHomeTip = [](CWnd* pFrame) -> CWnd*
    {
        auto* pTip = new CDlgUserHomeTip(pFrame);
        if (!pTip->CreateTip(pFrame))
        {
            delete pTip;
            return nullptr;
        }
        pTip->ShowWindow(SW_HIDE);
        CDlgUserHomeTip::SetMainTip(pTip);
        return pTip;
    };
    hooks.userHomeTipShow = []
    {
        if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
        {
            p->Place();
            p->Show(1);
        }
    };
    hooks.placeFramePopups = [](CWnd*)
    {
        if (CDlgOpening* p = CDlgOpening::GetMainOpening())
            p->PlaceOpeningDialog();
        if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
            p->Place();
    };
    hooks.showUserCenter = [](CWnd* pFrame)
    {
        // The tip is hidden first because the call below is modal and returns only after the user
        // center has closed.
        if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
            p->Show(0);
        ShowUserCenterDialog(CString(), pFrame);
    };
}
