#pragma once
// CDlgTriggerTip: the small page that introduces a page the first time it is shown on the user's
// first day. The list "triggertip.xdat" in the trigger folder (GetTriggerHelpPath) names, per
// page and view index ("page" attribute "name" or "name#index"), the tip file and whether it is
// still to show. Asked for a page, the tip loads hidden at the lower right of the main window,
// fades in 3 s later, stays 5 s and fades out; once faded in it is marked shown, and the list is
// written back (signed) when the window goes. The page's window.external.OnCloseHtml and Escape
// hide it. A list whose signature is wrong is not read: no tips, and a WARN line.
#include "core/base/DisabledDropTarget.h"
#include "platform/web/DHtmlDialog.h"

#include <map>

class TiXmlDocument;

class CDlgTriggerTip : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CDlgTriggerTip)
public:
    enum
    {
        IDD = 585,
        TIMER_SHOW = 2011,
        TIMER_HIDE = 2012,
        SHOW_DELAY_MS = 3000,
        HIDE_DELAY_MS = 5000,
        FADE_MS = 500,
    };

    struct Tip
    {
        CString strPage;
        int nIndex = 0;
        CString strDescription; // GBK in memory, UTF-8 in the file
        CString strUrl;         // relative to the trigger folder
        int nShow = 0;          // > 0 while still to show
    };
    using TipMap = std::map<CString, Tip>;

    CDlgTriggerTip();
    ~CDlgTriggerTip() override;

    // The one tip window, made (owned by the main window) when it has none.
    static CDlgTriggerTip* GetInstance();
    // The one tip window when it exists, else null; and its deletion at shut-down.
    static CDlgTriggerTip* PeekInstance();
    // Whether any tip may show now: the list file exists and this is the first day of use
    // (a web view is started for nothing else).
    static BOOL MayShowTips();
    static void DeleteInstance();

    // Makes the window with an owner (GetInstance passes the main window).
    BOOL CreateTip(CWnd* pOwner);

    BOOL HasTip(const CString& strPage, int nIndex);
    void ShowTip(const CString& strPage, int nIndex);
    void UpdatePosition();
    void NavigateTip();
    // The page's close link.
    void OnCloseHtml();

    const TipMap& GetTips() const { return m_tips; }
    const CString& GetCurrentKey() const { return m_strCurrentKey; }
    BOOL IsShowPending() const { return m_nShowTimer != 0; }
    BOOL IsHidePending() const { return m_nHideTimer != 0; }

    static CString MakeKey(const CString& strPage, int nIndex);
    // The entries of a list document, in file order; a key already taken drops the later entry.
    static void ReadTips(const TiXmlDocument& document, TipMap& tips);
    static void WriteTips(const TipMap& tips, TiXmlDocument& document);
    // Whether a time lies within a day (either way) of the local midnight of the first use.
    static BOOL IsFirstDayOfUse(int nFirstLoginDate, __int64 tNow);
    // The tip's place for a main window rectangle: 316 x 191, 17 px from its right, 59 px from
    // its bottom.
    static CRect TipRectFor(const CRect& rcMain);
    // The address of a tip file with the style of a skin ("?style=img2" for "black", else
    // "?style=img1"), before the time stamp.
    static CString TipAddressFor(const CString& strFolder, const CString& strUrl,
                                 const CString& strSkin);

    BOOL OnInitDialog() override;
    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    void LoadTips();
    void SaveTips();
    void StopTimers();
    CRect GetTipRect() const;
    Tip* CurrentTip();

    CDisabledDropTarget m_dropTarget;
    LONG m_nNavigateError = 0;
    UINT_PTR m_nShowTimer = 0;
    UINT_PTR m_nHideTimer = 0;
    TipMap m_tips;
    CString m_strCurrentKey;
    // The list was read: only then is it written back (a damaged list stays as it was).
    BOOL m_bListRead = FALSE;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
};
