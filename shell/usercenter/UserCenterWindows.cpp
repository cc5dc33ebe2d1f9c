/*
 * Gives the main window plain functions for the opening page, the tip window and the user center.
 * The two create functions register the new window as the main one; the state, placing and showing
 * calls find it through that registration, so they may also come before it exists.
 */
#include "shell/usercenter/UserCenterWindows.h"

#include "shell/usercenter/DlgOpening.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/usercenter/UserHomeTip.h"

CWnd* CreateOpeningWindow(CWnd* pFrame)
{
    auto* pOpening = new CDlgOpening(pFrame);
    if (!pOpening->CreateOpening(pFrame))
    {
        delete pOpening;
        return nullptr;
    }
    // Registered only after creation succeeded, so the pointer deleted above is never given out.
    CDlgOpening::SetMainOpening(pOpening);
    pOpening->PlaceOpeningDialog();
    pOpening->ShowOpeningPage();
    return pOpening;
}

void CloseOpeningWindow(CWnd* pOpening)
{
    // A null pointer or a window of another class fails the cast and is left alone.
    if (auto* p = dynamic_cast<CDlgOpening*>(pOpening))
        p->CloseOpening();
}

int GetOpeningWindowState()
{
    const CDlgOpening* p = CDlgOpening::GetMainOpening();
    return p ? p->GetState() : -1;
}

void StartOpeningWindowClosing()
{
    if (CDlgOpening* p = CDlgOpening::GetMainOpening())
        p->StartOpeningTimer();
}

CWnd* CreateUserHomeTipWindow(CWnd* pFrame)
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
}

void ShowUserHomeTipAfterLogin()
{
    if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
    {
        p->Place();
        p->Show(1);
    }
}

void PlaceOpeningWindow()
{
    if (CDlgOpening* p = CDlgOpening::GetMainOpening())
        p->PlaceOpeningDialog();
}

void PlaceUserHomeTip()
{
    if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
        p->Place();
}

void ShowUserCenterOver(CWnd* pFrame)
{
    if (CDlgUserHomeTip* p = CDlgUserHomeTip::GetMainTip())
        p->Show(0);
    ShowUserCenterDialog(CString(), pFrame);
}
