#pragma once
// The user-center tips: a small window under the caption row that advertises news of the user
// center for a few seconds after a login.
//
// CUserHomeTipManager keeps the tips: those of the local file "Help\trigger\userhomeupdate.xdat"
// merged with the list the maker publishes ("userhomeupdate.html" in the tips folder,
// shell/usercenter/WebPageHosts.h): a remote tip replaces the local one of its type when its
// timestamp compares higher as text, show count included. It decides the tip kind: 2 on the day of
// the first login, else 3 when a type-3 tip may still show, else 4. The file is rewritten signed
// when the manager goes at exit.
//
// CDlgUserHomeTip is the window: a layered frame (colour key RGB(5, 3, 94)) with a close
// button around the tip's page (CHDlgUserHomeTip). Show(1) loads the page of the current tip;
// 60 seconds later, when the page loaded and the main window is not minimised, the window shows
// for 5 seconds and uses one count of the tip. Show(0) hides it and uses one count.
#include "core/net/WebAnswers.h"
#include "platform/web/DHtmlDialog.h"
#include "platform/wqc/HttpClient.h"

#include <map>

class CImage;

class CUserHomeTipManager : public IHttpClientCallback
{
public:
    enum
    {
        KIND_NONE = 0,
        KIND_FIRST_DAY = 2,
        KIND_TYPE3 = 3,
        KIND_OTHER = 4,
    };

    // The process's manager, made on first use: it loads the file and starts the fetch.
    static CUserHomeTipManager& GetInstance();
    // The process's manager, when it was made, saves now and not again when it goes; called
    // on the way out of the program.
    static void SaveProcessTips();

    // An empty manager (no file read, nothing fetched); the process's one is made by
    // GetInstance. Saves the tips when it goes, unless told not to.
    CUserHomeTipManager();
    ~CUserHomeTipManager() override;
    CUserHomeTipManager(const CUserHomeTipManager&) = delete;
    CUserHomeTipManager& operator=(const CUserHomeTipManager&) = delete;

    // The local file into the local tips (emptied first; a missing or unreadable file leaves
    // them empty).
    void Load();
    // Starts the GET of the tips document; FALSE when nothing was started.
    BOOL Fetch();
    // Rewrites the file from the local tips, signed; FALSE (with an ERROR line) when it fails.
    BOOL Save() const;
    void SetSaveAtExit(BOOL bSave) { m_bSaveAtExit = bSave; }

    // Every "tip" child of the text's root element; FALSE when the text does not parse.
    // Names become GBK; of two tips of one type the first stays.
    static BOOL ParseTips(const char* pszUtf8, size_t nLength, UserHomeTipMap& tips);
    // A web answer: parsed into the remote tips, merged, the kind decided; FALSE (nothing
    // changed) when it is empty or does not parse.
    BOOL TakeAnswer(const char* pData, int nLength);
    // The remote tips into the local ones.
    void MergeRemote();
    // The tip kind for a time (seconds since 1970) and the first-login date (yyyymmdd).
    void DecideKind(__int64 tNow, int nFirstLoginDate);

    int GetTipKind() const { return m_nTipKind; }
    // The local tip of a type, null when none.
    UserHomeTip* FindTip(int nType);
    UserHomeTip* GetCurrentTip() { return FindTip(m_nTipKind); }
    UserHomeTipMap& GetLocalTips() { return m_localTips; }
    const UserHomeTipMap& GetRemoteTips() const { return m_remoteTips; }
    DWORD GetRequestId() const { return m_dwRequestId; }

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

private:
    UserHomeTipMap m_localTips;
    UserHomeTipMap m_remoteTips;
    int m_nTipKind = KIND_NONE;
    DWORD m_dwRequestId = 0;
    BOOL m_bSaveAtExit = TRUE;
};

class CDlgUserHomeTip;

// The tip's page inside the tip window.
class CHDlgUserHomeTip : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CHDlgUserHomeTip)
public:
    enum
    {
        IDD = 587
    };
    explicit CHDlgUserHomeTip(CDlgUserHomeTip* pTip);

    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;
    void OnOK() override;
    // Esc in the page hides the tip window.
    void OnCancel() override;

private:
    CDlgUserHomeTip* m_pTip;
};

class CDlgUserHomeTip : public CDialog
{
    DECLARE_DYNAMIC(CDlgUserHomeTip)
public:
    enum
    {
        IDD = 586,
        TIMER_PREPARED = 2001,
        TIMER_SHOWN = 2002,
        kPreparedMs = 60000,
        kShownMs = 5000,
        kHoverMs = 100,
        // Where the window goes: left of the main window's client right edge, below its top.
        kRightOffset = 249,
        kTopOffset = 18,
    };
    enum
    {
        CLOSE_NORMAL = 1,
        CLOSE_HOVER = 2,
        CLOSE_PRESSED = 4,
    };
    static constexpr COLORREF kColorKey = RGB(5, 3, 94);

    explicit CDlgUserHomeTip(CWnd* pFrame = nullptr);
    ~CDlgUserHomeTip() override;

    // Makes the hidden window for the main window.
    BOOL CreateTip(CWnd* pFrame);
    // 1 prepares the current tip (its page loads, the window shows 60 s later); 0 hides the
    // window and uses one count of the current tip.
    void Show(int nFlag);
    // Under the main window's caption row (not while the main window is minimised).
    void Place();
    // The skin's background and close images again, the window sized to the background and
    // the button and page placed anew (after a skin change).
    void LoadSkin();

    // The manager whose tips it shows: the process's one unless set (tests).
    void SetManager(CUserHomeTipManager* pManager) { m_pManager = pManager; }
    CUserHomeTipManager& Manager();

    int GetCloseState() const { return m_nCloseState; }
    const CRect& GetCloseRect() const { return m_rcClose; }
    const CRect& GetPageRect() const { return m_rcPage; }
    LONG GetNavigateError() const { return m_nNavigateError; }
    void SetNavigateError(LONG nCode) { m_nNavigateError = nCode; }
    CHDlgUserHomeTip* GetPage() const { return m_pPage; }
    BOOL IsPending() const { return m_bPrepared; }

    // The tip window of the main window, null when none exists.
    static CDlgUserHomeTip* GetMainTip() { return s_pMainTip; }
    static void SetMainTip(CDlgUserHomeTip* pTip) { s_pMainTip = pTip; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    void SetCloseState(int nState);
    void StopTimers();
    void UseOneShowing();
    void DestroyPage();

    CWnd* m_pFrame = nullptr;
    CUserHomeTipManager* m_pManager = nullptr;
    CImage* m_pBackground = nullptr;
    CImage* m_pCloseImage = nullptr;
    CRect m_rcClose{0, 0, 0, 0};
    CRect m_rcPage{0, 0, 0, 0};
    int m_nCloseState = CLOSE_NORMAL;
    LONG m_nNavigateError = 0;
    BOOL m_bTrackingMouse = FALSE;
    BOOL m_bPrepared = FALSE;
    CHDlgUserHomeTip* m_pPage = nullptr;

    static CDlgUserHomeTip* s_pMainTip;
};
