#pragma once
// CDlgWeiboShare ("股图分享", template 570): shares a picture of the chart with a text. The user
// writes a text (or leaves it empty for the prepared sentence about the goods) and picks a
// target: 0 the parent brand's microblog, posted to directly with the picture's address; 1 to 3
// the outside share services, whose share page opens in the desktop's browser.
//
// The picture is uploaded only when the user publishes, never on cancel, and once per picture:
// target 0 waits for the upload's answer and posts with "picurl", or, when the upload failed,
// the text alone (a WARN line). A relay refusal or a lost link shows "发布失败,请稍候重试..." and
// keeps the text. Unsent texts stay per goods while the program runs (at most 100; a full cache
// neither stores nor drops one); the last post is kept so that the same text and picture are
// not posted twice. The target chosen is the setting "WeiboRadioIndex"; a guest cannot choose 0.
#include "platform/wqc/HttpClient.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/ButtonUI.h"
#include "webblocks/WeiboClient.h"

#include <array>
#include <memory>

// Uploads a saved share picture to UploadHost of [Share] + "/vexoupdateimg/fileupload.aspx": a
// POST of a multipart body whose one field "file" holds the file's bytes under the file's name
// (the picture name of its address). The answer goes to the callback (null: none is wanted);
// FALSE when nothing was started (an empty path, no event loop).
BOOL UploadShareImage(const CString& strPath, IHttpClientCallback* pCallback = nullptr,
                      DWORD* pRequestId = nullptr);

class CDlgWeiboShare : public CDialogExt, public IBroadcastListener
{
    DECLARE_DYNAMIC(CDlgWeiboShare)
public:
    enum
    {
        IDD = 570,
        IDC_TEXT = 571,
        IDC_TARGET0 = 572, // 572 to 575: the four targets
        IDC_PUBLISH = 576, // hidden: the windowless publish button takes its place
        IDC_PICTURE = 577,
        IDC_HINT = 578,
        IDC_COUNTER = 579,
        IDC_STATUS = 580,
        TARGET_COUNT = 4,
        CACHE_LIMIT = 100,
        WIDTH = 496,
        HEIGHT = 340,
    };

    static const char* const kSendingText;
    static const char* const kSuccessText;
    static const char* const kFailureText;
    static const char* const kTooLongText;
    static const char* const kAlreadyText;

    CDlgWeiboShare(CWnd* pParent, DWORD dwGoodsID);
    ~CDlgWeiboShare() override;

    // The saved picture file: shown, and uploaded on publishing. A file that does not load
    // leaves the dialog without a picture.
    void SetImage(const CString& strPath);
    BOOL HasPicture() const { return m_bShowPicture; }
    // The picture's name: the saved file's name, without its folder.
    const CString& GetPictureName() const { return m_strPictureName; }

    // The share text of the goods and the edit's text; the outside address of target 1 to 3.
    CString MakeShareText() const;
    CString MakeShareUrl(int nTarget) const;

    // The publish button's click.
    void Publish();
    // A target's radio button clicked (572 to 575).
    void SelectTarget(int nID);

    DWORD GetGoodsID() const { return m_dwGoodsID; }
    int GetTarget() const { return m_nTarget; }
    BOOL IsSending() const { return m_bSending; }
    BOOL IsPublished() const { return m_bPublished; }
    CString GetStatusText() const;
    CString GetCounterText() const;
    CButtonUI& GetPublishButton() { return *m_buttons[0]; }
    const CRect& GetPictureRect() const { return m_rcPicture; }

    // The process-wide text cache and last post (tests look and start again).
    static CString GetKeptText(DWORD dwGoodsID);
    static int GetKeptTextCount();
    static void ResetShareState();

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void LoadSkin() override;
    void DrawBackground(CDC* pDC) override;

    void OnBroadcastReply() override;
    void OnBroadcastError() override;

protected:
    // The upload's answer starts the post of a publish to target 0.
    class CUploadCallback : public IHttpClientCallback
    {
    public:
        explicit CUploadCallback(CDlgWeiboShare* pDlg) : m_pDlg(pDlg) {}
        void OnHttpData(DWORD dwRequestId, const char* pData, int nLength,
                        LPVOID pUserData) override;
        void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                         LPVOID pUserData) override;

    private:
        CDlgWeiboShare* m_pDlg;
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    void UpdateCounter();
    void Layout();
    void PostToMicroblog(BOOL bWithPicture);
    void ShowPostResult(BOOL bSuccess);
    void OnUploadDone(BOOL bSuccess);
    CString TrimmedText() const;

    DWORD m_dwGoodsID = 0;
    BOOL m_bShowPicture = FALSE;
    CImage m_imgPicture;
    CString m_strPicturePath;
    CString m_strPictureName;
    CRect m_rcPicture;
    CStaticExt m_stHint;
    CStaticExt m_stCounter;
    CStaticExt m_stStatus;
    CEdit m_edit;
    // One windowless button: the publish button (a span for the mouse routing).
    std::array<std::unique_ptr<CButtonUI>, 1> m_buttons;
    BOOL m_bTracking = FALSE;
    struct Logo
    {
        CImage* pImage = nullptr;
        CRect rc;
    };
    std::array<Logo, TARGET_COUNT> m_logos;
    int m_nTarget = 0;
    CImage* m_pInputTip = nullptr;
    CRect m_rcInputTip;
    CImage* m_pShadowUp = nullptr;
    CRect m_rcShadowUp;
    CImage* m_pShadowDown = nullptr;
    CRect m_rcShadowDown;
    BOOL m_bSending = FALSE;
    BOOL m_bPublished = FALSE;
    // Set while the text is put into the edit by the program (not a change by the user).
    BOOL m_bFilling = FALSE;
    CWeiboShareClient m_client;
    // The post without a picture, when its upload failed or there is none.
    CWeiboBroadcastClient m_textClient;
    // The client of the post under way (its success flag is the answer).
    CWeiboBroadcastClient* m_pPosting = nullptr;
    CUploadCallback m_uploadCallback{this};
    DWORD m_dwUploadId = 0;
    // The share text of a post waiting for its picture's upload.
    CString m_strPendingText;

    DECLARE_MESSAGE_MAP()
};
