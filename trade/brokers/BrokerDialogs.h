#pragma once
// Adding a broker's trading program online: the broker list dialog (letters, typed pinyin
// initials), the download dialog with its percentage, speed and time, and the small
// confirmation box of the broker page.
//
// A downloaded installer is never run: it is kept in a folder private to the user
// (GetBrokerDownloadFolder) and the user is told where it is. A broker marked for manual
// installation has its site opened by the desktop's opener instead.
#include "platform/win/controls/StdControls.h"
#include "trade/brokers/BrokerList.h"
#include "ui/controls/MyScrollWnd.h"
#include "ui/controls/MyStaticText.h"
#include "ui/controls/SubEdit.h"
#include "ui/dialogs/DialogExt.h"

#include <memory>
#include <string>
#include <vector>

// ---- download progress ----

class IDuringProgressCallback
{
public:
    virtual ~IDuringProgressCallback() = default;
    virtual void OnTotalSize(INT64 nTotal) = 0;
    virtual void OnPercent(const CString& strText, int nPercent) = 0;
    virtual void OnSpeed(const CString& strText) = 0;
    virtual void OnTimeAndSize(const CString& strTime, const CString& strSize) = 0;
};

struct DownloadProgress
{
    IDuringProgressCallback* pSink = nullptr;
    INT64 nSampleBytes = 0; // received at the last speed sample
    int nPercent = -1;      // the last percentage told
    INT64 nTotal = 0;       // 0: unknown
    DWORD dwStart = 0;
    DWORD dwSample = 0; // tick of the last speed sample
};

// The sink's texts for so many bytes received at the tick: the percentage when the total is
// known and it changed, the speed at most once a second, the time left (or spent, when the total
// is unknown) and the size copied.
void UpdateDownloadProgress(INT64 nReceived, DownloadProgress& progress, DWORD dwNow);
// "512 字节/秒", "1.50 KB/秒", "12 KB/秒" for a speed in bytes per millisecond.
CString FormatDownloadSpeed(double dSpeed);
// "800 字节", "1.5 KB", "2.00 MB".
CString FormatDownloadSize(INT64 nBytes);
// "45 秒", "2 分", "2 分 5 秒".
CString FormatDownloadTime(int nSeconds);

// The user's own folder of downloaded installers (mode 0700), made when missing; empty when it
// cannot be made.
CString GetBrokerDownloadFolder();
// The file name a download is kept under: the address's last path part when it is a plain file
// name, else "ubDownTemp.tmp".
CString GetBrokerDownloadFileName(const CString& strUrl);

// The colours of the links of the broker dialogs and page: blue, purple under the mouse; on a
// dark skin lighter shades of them, since the dark blue is not legible there.
void GetBrokerLinkColors(COLORREF& clrNormal, COLORREF& clrHover);
// The text colour of the skin's controls ("ButtonText" of its theme; black when missing).
COLORREF GetBrokerTextColor();

// ---- the confirmation box ----

class CDlgConfirm : public CDialogExt
{
public:
    enum
    {
        IDD = 566,
        IDC_TEXT = 567,
    };
    // Shown with its top-left at the screen point.
    CDlgConfirm(CWnd* pParent, CPoint ptScreen);

    // Posted to the parent on OK (wParam 1) and cancel (wParam 2) when not 0.
    UINT m_nNotifyMessage = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()

    CPoint m_ptScreen;
    CStaticExt m_text;
};

// ---- the broker list ----

// The brokers a filter shows: those whose initials share the most leading letters with it
// (at least one); all of them when none shares even the first, or for an empty filter.
std::vector<int> SelectBrokersForFilter(const CBrokerInfoArray& brokers, const CString& strFilter);

class CBrokerListWnd : public CMyScrollWnd
{
public:
    CBrokerListWnd();
    ~CBrokerListWnd() override;

    // The background and the buttons' text colour.
    void SetColors(COLORREF clr, COLORREF clrText);
    // Lays the brokers the filter shows out in letter groups of radio buttons; the first button
    // is checked, focused and returned (null when none).
    CButton* FillBrokerList(const CBrokerInfoArray& brokers, const CString& strFilter,
                            CFont* pFont);
    // The broker buttons made by the last fill, in order.
    const std::vector<CButton*>& GetButtons() const { return m_buttons; }

    int m_nLineSpacing = 9;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CBrush m_brush;
    COLORREF m_clrBack = RGB(255, 255, 255);
    COLORREF m_clrText = RGB(0, 0, 0);
    std::vector<CButton*> m_buttons;
};

// A link of the broker dialogs and page whose colours follow the skin and that can show itself
// chosen (a letter link).
class CBrokerLink : public CMyStaticText
{
public:
    CBrokerLink(COLORREF clrNormal, COLORREF clrHover, UINT nStyle);
    void SetColors(COLORREF clrNormal, COLORREF clrHover);
    void SetChosen(BOOL bChosen);
    BOOL IsChosen() const { return m_bChosen; }

private:
    BOOL m_bChosen = FALSE;
};

class CDlgSelectBroker : public CDialogExt
{
public:
    enum
    {
        IDD = 552,
        IDC_LIST = 1003,
        IDC_HEADING = 553,
        IDC_LETTERS = 555,
        IDC_HINT = 556,
        IDC_MANUAL_HINT = 557,
        IDC_MANUAL = 558,
        IDC_EDIT = 559,
        IDR_SEARCH_PNG = 568,
    };
    explicit CDlgSelectBroker(CWnd* pParent = nullptr);
    ~CDlgSelectBroker() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Filters by a letter link's letter, or shows all for an empty text.
    void ChooseLetter(const CString& strLetter);
    CBrokerListWnd& GetList() { return m_list; }
    const std::vector<std::unique_ptr<CBrokerLink>>& GetLetterLinks() const
    {
        return m_arrLetterLinks;
    }

    CBrokerInfoArray m_arrBrokers;
    CString m_strLetter;
    CString m_strTyped;
    CButton* m_pSelected = nullptr;
    int m_bManualLink = 0;

    CString m_strResultName;
    int m_bResultManual = 0;
    CString m_strResultUrl;
    CString m_strResultArgs;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DrawBackground(CDC* pDC) override;
    afx_msg LRESULT OnStaticClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRadioClicked(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnEditFocus();
    DECLARE_MESSAGE_MAP()

    void MakeLetterLinks();
    void Refill();

    CBrokerListWnd m_list;
    CSubEdit m_edit;
    CFont m_font;
    CBrokerLink m_manual;
    CStaticExt m_heading;
    CStaticExt m_hint;
    CStaticExt m_manualHint;
    std::vector<std::unique_ptr<CBrokerLink>> m_arrLetterLinks;
    std::unique_ptr<CBrokerLink> m_pAllLink;
};

// ---- the download ----

class CDlgDownloadBroker : public CDialogExt,
                           public IHttpClientCallback,
                           public IDuringProgressCallback
{
public:
    enum
    {
        IDD = 544,
        IDC_PROGRESS = 545,
        IDC_TITLE = 546,
        IDC_PERCENT = 547,
        IDC_SPEED = 548,
        IDC_INSTALL = 549,
        IDC_TIME = 550,
        IDC_STATUS = 551,
    };
    CDlgDownloadBroker(CWnd* pParent, const CString& strUrl, const CString& strName,
                       const CString& strArgs);
    ~CDlgDownloadBroker() override;

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;
    void OnHttpProgress(DWORD dwRequestId, int nKind, INT64 nValue, LPVOID pUserData) override;

    void OnTotalSize(INT64 nTotal) override;
    void OnPercent(const CString& strText, int nPercent) override;
    void OnSpeed(const CString& strText) override;
    void OnTimeAndSize(const CString& strTime, const CString& strSize) override;

    // Where the downloaded file was kept (empty until then).
    const CString& GetKeptFile() const { return m_strKeptFile; }

    CString m_strUrl;
    CString m_strName;
    CString m_strArgs;
    DWORD m_nRequestId = 0;
    DownloadProgress m_progress;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void Refresh();
    // Keeps the bytes in the private folder; the dialog's end code.
    INT_PTR KeepDownload(const char* pData, int nLength);
    // Posted by the answer's callbacks: wParam 1 the bytes are in, 0 the download failed.
    static constexpr UINT WM_BROKER_DOWNLOAD_DONE = WM_USER + 0x0B21;
    afx_msg LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CProgressCtrl m_bar;
    CStaticExt m_title, m_percent, m_speed, m_install, m_time, m_status;
    CString m_strPercentText, m_strSpeedText, m_strTimeText, m_strSizeText;
    int m_nPercent = 0;
    CString m_strKeptFile;
    std::string m_strReceived;
    CString m_strError;
};

// Runs the broker list; when a broker was chosen and its download (or site) went through, the
// broker's name and true. Otherwise false, with bManualLink set when the user asked to link a
// program by hand.
bool SelectAndInstallBroker(CWnd* pParent, int& bManualLink, CString& strName);
// Opens a manual broker's site (when the user agrees) or downloads its installer; true only when
// the download was kept.
bool StartDownloadOrOpen(const CString& strUrl, CWnd* pParent, const CString& strName, int bManual,
                         const CString& strArgs);
