#pragma once
// CDlgOpening: the opening page. On the first run of a day, and on the first run after an
// update, a page of the maker's site is loaded hidden over the page area of the main window;
// once the login succeeded and the page has loaded it fades in, stays 8 seconds (or until its
// script calls window.external.OnCloseHtml) and closes. A page that was shown and closes while
// the data server is connected sends an automatic update check of its own.
//
// Which page: "kj3.html" after an update (settings [Opening] LastVersion not 0 and below the
// build number), else on the day's first run by the whole days since [Opening] FirstLoginDate:
// 0 "kj1.html", 1 to 5 "kj2.html", more "kj4.html"; otherwise none. The pages lie in the
// folder of GetOpeningPageFolder (shell/usercenter/WebPageHosts.h).
#include "platform/web/DHtmlDialog.h"

class CDlgOpening : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CDlgOpening)
public:
    enum
    {
        IDD = 581,
        TIMER_WAIT = 2011, // 10 ms ticks while the page waits to be shown
        TIMER_SHOWN = 2012,
        kWaitPeriodMs = 10,
        kWaitLimitMs = 5000,
        kShownMs = 8000,
        kFadeMs = 100,
        // The caption and status panes that the page leaves free.
        kTopMargin = 60,
        kBottomMargin = 55,
    };
    enum State
    {
        STATE_NONE = 0,
        STATE_LOADING = 1,
        STATE_SHOWN = 2,
        STATE_CLOSED = 4,
    };

    explicit CDlgOpening(CWnd* pParent = nullptr);
    ~CDlgOpening() override;

    // Makes the hidden window over the owner (the main window).
    BOOL CreateOpening(CWnd* pOwner);

    // Chooses the page and starts loading it (once, after creation).
    void ShowOpeningPage();
    // Over the main window's client area less its caption and status rows.
    void PlaceOpeningDialog();
    // The login succeeded: the wait for the loaded page starts (only while a page loads).
    void StartOpeningTimer();
    // Ends the opening page; a page on screen is hidden and sends the update check.
    void CloseOpening();
    BOOL IsOpeningActive() const { return m_nState == STATE_LOADING || m_nState == STATE_SHOWN; }
    int GetState() const { return m_nState; }
    LONG GetNavigateError() const { return m_nNavigateError; }

    // The page for the settings and the current time (seconds since 1970); empty for none.
    // bBadDate is set when the page depended on a first-login date that is no date.
    static CString ChooseOpeningPage(int nLastVersion, int nBuild, int nLoginTimesOneDay,
                                     int nFirstLoginDate, __int64 tNow, bool& bBadDate);
    // The page's address with "time<tick>=<tick>" joined by "?" or "&", then "&skin=<template>"
    // so that the page wears the terminal's skin (left out when the name is not a plain one).
    static CString BuildOpeningAddress(const CString& strFolder, const CString& strPage,
                                       DWORD dwTick, const CString& strSkin = CString());

    // The opening window of the main window, null when none exists.
    static CDlgOpening* GetMainOpening() { return s_pMainOpening; }
    static void SetMainOpening(CDlgOpening* pOpening) { s_pMainOpening = pOpening; }

    BOOL OnInitDialog() override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;
    void OnOK() override;
    void OnCancel() override;

    // window.external
    void OnCloseHtml();

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()

private:
    void SendUpdateCheck();

    CWnd* m_pFrame = nullptr;
    int m_nState = STATE_NONE;
    LONG m_nNavigateError = 0;
    BOOL m_bWaiting = FALSE;
    BOOL m_bDocumentComplete = FALSE;
    DWORD m_dwWaitStart = 0;

    static CDlgOpening* s_pMainOpening;
};
