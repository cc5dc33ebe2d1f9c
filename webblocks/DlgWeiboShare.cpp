/*
 * Runs the chart sharing dialog from filling in the text to showing the outcome of a post.
 * OnInitDialog restores the kept text and target, Layout places the controls and painted parts,
 * and Publish either opens an outside share page or starts a direct post. A direct post moves
 * through callbacks: Publish, the upload's answer if there is a picture, PostToMicroblog, a
 * broadcast reply or error, then ShowPostResult, with m_bSending set from start to end. Unsent
 * texts and the last post live in a process-wide state, so they pass from one dialog to the next.
 */
#include "webblocks/DlgWeiboShare.h"

#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/kernel/Process.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgTxt.h"
#include "webblocks/WeiboShareText.h"

#include <algorithm>
#include <map>

const char* const CDlgWeiboShare::kSendingText = "正在发送,请稍候...";
const char* const CDlgWeiboShare::kSuccessText = "发布成功";
const char* const CDlgWeiboShare::kFailureText = "发布失败,请稍候重试...";
const char* const CDlgWeiboShare::kTooLongText = "您输入的文字超过上限！";
const char* const CDlgWeiboShare::kAlreadyText = "您已经成功发布过了哦:)";

namespace
{
// What lives from one share dialog to the next while the program runs.
struct WeiboShareState
{
    std::map<DWORD, CString> cache; // goods id -> the text left unsent
    // Text and picture name of the last direct post attempted, recorded before its outcome is
    // known; they block a repeat only while nLastSuccess is 1.
    CString strLastText;
    CString strLastPicture;
    int nLastSuccess = 0;
};

WeiboShareState& WeiboShare()
{
    // Built at the first call and shared by every dialog in the process.
    static WeiboShareState state;
    return state;
}

BOOL WeiboShareIsGuest()
{
    // Find returns the position or -1, so "X_" counts anywhere in the name, including at position
    // 0.
    return CUser::GetInstance().GetUserName().Find("X_") >= 0;
}

CString WeiboShareFileName(const CString& strPath)
{
    // ReverseFind gives -1 for a separator that is absent, so the larger result is the last
    // separator of either kind. In "C:\a/b.png" the results are 2 and 4, and the name is "b.png";
    // with no separator the whole path is the name.
    const int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

CRect WeiboShareImageRect(const CImage* pImage, int x, int y)
{
    // A missing image still yields its position as an empty rectangle, so Layout can go on
    // measuring from its top.
    if (pImage == nullptr || pImage->IsNull())
        return CRect(x, y, x, y);
    return CRect(x, y, x + pImage->GetWidth(), y + pImage->GetHeight());
}

// The publish button: black text, grey while disabled.
class CWeiboPublishButton : public CButtonUI
{
public:
    explicit CWeiboPublishButton(CWnd* pHost) : CButtonUI(pHost) {}
    void SetStateColors()
    {
        SetTextColor(RGB(0, 0, 0));
        m_clrHover.clrValue = RGB(0, 0, 0);
        m_clrSelected.clrValue = RGB(0, 0, 0);
        m_clrDisabled.clrValue = RGB(0x80, 0x80, 0x80);
    }
};
} // namespace

BOOL UploadShareImage(const CString& strPath, IHttpClientCallback* pCallback, DWORD* pRequestId)
{
    if (strPath.IsEmpty())
        return FALSE;
    const CString strUrl = weiboshare::GetUploadHost() + "/vexoupdateimg/fileupload.aspx";
    return IHttpClient::Post(strUrl, strPath, pCallback, pRequestId, nullptr, WQC_HTTP_POST_FILE);
}

IMPLEMENT_DYNAMIC(CDlgWeiboShare, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgWeiboShare, CDialogExt)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgWeiboShare::CDlgWeiboShare(CWnd* pParent, DWORD dwGoodsID)
    : CDialogExt(IDD, pParent), m_dwGoodsID(dwGoodsID)
{
    // Created here because LoadSkin, Layout and OnPaint use the button without a null check.
    // LoadSkin also casts it to CWeiboPublishButton, so another type must not be put in this slot.
    m_buttons[0] = std::make_unique<CWeiboPublishButton>(this);
    m_buttons[0]->SetClickHandler([this](CButtonUI*) { Publish(); });
    // Both clients report to the same two listener methods; m_pPosting tells which one is at work.
    m_client.SetListener(this);
    m_textClient.SetListener(this);
}

CDlgWeiboShare::~CDlgWeiboShare()
{
    // The clients cancel their posts themselves; the upload is ours.
    if (m_dwUploadId != 0)
        IHttpClient::CancelHttpRequest(m_dwUploadId);
}

void CDlgWeiboShare::SetImage(const CString& strPath)
{
    // The old picture is dropped first, so a path that is empty or fails to load leaves no stale
    // name or path behind. Nothing is laid out or repainted here: Layout is what reads
    // m_bShowPicture to share out the room.
    m_imgPicture.Destroy();
    m_strPicturePath.Empty();
    m_strPictureName.Empty();
    m_bShowPicture = FALSE;
    if (strPath.IsEmpty() || !LoadImageFile(m_imgPicture, strPath))
        return;
    m_strPicturePath = strPath;
    m_strPictureName = WeiboShareFileName(strPath);
    m_bShowPicture = TRUE;
}

CString CDlgWeiboShare::TrimmedText() const
{
    CString strText;
    // Without an edit window, as before the dialog is opened, the text counts as empty.
    if (::IsWindow(m_edit.GetSafeHwnd()))
        m_edit.GetWindowText(strText);
    strText.Trim();
    return strText;
}

CString CDlgWeiboShare::MakeShareText() const
{
    // The :: is needed to reach the free function, which the member of the same name hides.
    return ::MakeShareText(TrimmedText(), m_dwGoodsID);
}

CString CDlgWeiboShare::MakeShareUrl(int nTarget) const
{
    // Target 0 is posted to directly and has no share page, so it gives an empty address like any
    // number out of range.
    if (nTarget < 1 || nTarget >= TARGET_COUNT)
        return CString();
    return ::MakeShareUrl(nTarget, MakeShareText(), m_strPictureName);
}

CString CDlgWeiboShare::GetStatusText() const
{
    CString strText;
    if (::IsWindow(m_stStatus.GetSafeHwnd()))
        m_stStatus.GetWindowText(strText);
    return strText;
}

CString CDlgWeiboShare::GetCounterText() const
{
    CString strText;
    if (::IsWindow(m_stCounter.GetSafeHwnd()))
        m_stCounter.GetWindowText(strText);
    return strText;
}

CString CDlgWeiboShare::GetKeptText(DWORD dwGoodsID)
{
    const auto& cache = WeiboShare().cache;
    // find, not operator[], which would insert an empty entry and use up room under CACHE_LIMIT.
    const auto it = cache.find(dwGoodsID);
    return it != cache.end() ? it->second : CString();
}

int CDlgWeiboShare::GetKeptTextCount()
{
    return static_cast<int>(WeiboShare().cache.size());
}

void CDlgWeiboShare::ResetShareState()
{
    WeiboShare() = WeiboShareState();
}

BOOL CDlgWeiboShare::OnInitDialog()
{
    m_stHint.SubclassDlgItem(IDC_HINT, this);
    m_stCounter.SubclassDlgItem(IDC_COUNTER, this);
    m_stStatus.SubclassDlgItem(IDC_STATUS, this);
    m_edit.SubclassDlgItem(IDC_TEXT, this);
    CDialogExt::OnInitDialog(); // the skin, with the statics subclassed

    if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext"))
        m_edit.SetFont(pFont);
    // While this is set, WindowProc ignores EN_CHANGE from the edit; the counter is brought up to
    // date once, by the call below.
    m_bFilling = TRUE;
    m_edit.SetWindowText(GetKeptText(m_dwGoodsID));
    m_bFilling = FALSE;
    UpdateCounter();

    // The stored index may lie outside the targets, in which case the first one is taken.
    m_nTarget = CSystemInfo::GetInstance().m_nWeiboRadioIndex;
    if (m_nTarget < 0 || m_nTarget >= TARGET_COUNT)
        m_nTarget = 0;
    if (WeiboShareIsGuest())
    {
        // A guest has no microblog account to post with.
        m_nTarget = 1;
        if (CWnd* pFirst = GetDlgItem(IDC_TARGET0))
            pFirst->EnableWindow(FALSE);
    }
    for (int i = 0; i < TARGET_COUNT; ++i)
        CheckDlgButton(IDC_TARGET0 + i, i == m_nTarget ? BST_CHECKED : BST_UNCHECKED);

    // The size is set before Layout, which places the button and the target row by the client
    // area.
    SetWindowPos(nullptr, 0, 0, WIDTH, HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    if (CWnd* pHidden = GetDlgItem(IDC_PUBLISH))
        pHidden->ShowWindow(SW_HIDE);
    return TRUE;
}

void CDlgWeiboShare::LoadSkin()
{
    CDialogExt::LoadSkin();
    CResourceManager* pRes = CResourceManager::getInstance();
    m_pInputTip = pRes->GetAppImage("weiboshare_inputtip");
    m_pShadowUp = pRes->GetAppImage("weiboshare_shadowline_up");
    m_pShadowDown = pRes->GetAppImage("weiboshare_shadowline_down");
    for (int i = 0; i < TARGET_COUNT; ++i)
    {
        CString strKey;
        strKey.Format("weiboshare_logo%d", i);
        m_logos[static_cast<size_t>(i)].pImage = pRes->GetAppImage(strKey);
    }
    auto* pButton = static_cast<CWeiboPublishButton*>(m_buttons[0].get());
    pButton->SetAttribute("background_image", "chart_bs_buttonui");
    pButton->SetAttribute("text_mode", "center");
    pButton->SetAttribute("sizetocontent", "true");
    pButton->SetAttribute("text_font", "normaltext");
    pButton->SetText("发布");
    pButton->OnSkinChanged();
    pButton->SetStateColors();
    pButton->SizeToContent();
    // The skin can be loaded before the window exists; OnInitDialog lays out in any case.
    if (::IsWindow(m_hWnd))
        Layout();
}

void CDlgWeiboShare::Layout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // A control's rectangle in client coordinates, as MoveWindow expects for a child; empty if the
    // control is absent.
    const auto ItemRect = [this](int nID)
    {
        CRect rc;
        if (CWnd* pItem = GetDlgItem(nID))
        {
            pItem->GetWindowRect(&rc);
            ScreenToClient(&rc);
        }
        return rc;
    };
    // Hiding the static does not move it, so a later Layout reads the same place again.
    m_rcPicture = ItemRect(IDC_PICTURE);
    // The static only marks the place: the picture is painted with the background.
    if (CWnd* pMark = GetDlgItem(IDC_PICTURE))
        pMark->ShowWindow(SW_HIDE);
    CRect rcEdit = ItemRect(IDC_TEXT);
    if (!m_bShowPicture)
    {
        // The text takes the picture's room.
        for (int nID : {IDC_TEXT, IDC_HINT})
        {
            CRect rc = ItemRect(nID);
            rc.left = m_rcPicture.left;
            GetDlgItem(nID)->MoveWindow(&rc, TRUE);
        }
        // Read again, since the edit has just been widened to the left.
        rcEdit = ItemRect(IDC_TEXT);
    }

    // The counter stands on the input tip under the edit's right end.
    const int nTipWidth = m_pInputTip && !m_pInputTip->IsNull() ? m_pInputTip->GetWidth() : 120;
    const int nTipHeight = m_pInputTip && !m_pInputTip->IsNull() ? m_pInputTip->GetHeight() : 16;
    // For an edit ending at right 480 and bottom 200, with a tip of 120 by 16, this gives left
    // 359, top 207, right 479, bottom 223.
    m_rcInputTip.SetRect(rcEdit.right - 1 - nTipWidth, rcEdit.bottom + 7, rcEdit.right - 1,
                         rcEdit.bottom + 7 + nTipHeight);
    m_stCounter.MoveWindow(&m_rcInputTip, TRUE);

    // The target row hangs from this rectangle's top, which is set even when the line's image is
    // missing.
    m_rcShadowUp = WeiboShareImageRect(m_pShadowUp, rcClient.left, m_rcPicture.bottom + 31);
    // Centres the row: columns are 120 apart, each an 80 pixel button and a 40 pixel gap, and the
    // gap after the last is not counted. In a client 490 wide, x is (490 - 480 + 40) / 2 = 25 and
    // the last button ends at 25 + 360 + 80 = 465, leaving 25 on both sides.
    int x = (rcClient.right - TARGET_COUNT * 120 - rcClient.left + 40) / 2;
    for (int i = 0; i < TARGET_COUNT; ++i)
    {
        if (CWnd* pRadio = GetDlgItem(IDC_TARGET0 + i))
        {
            CRect rc = ItemRect(IDC_TARGET0 + i);
            const int nHeight = std::max(rc.Height(), 16);
            pRadio->MoveWindow(x, m_rcShadowUp.top + 52, 80, nHeight, TRUE);
            // A label wider than the 80 pixels keeps all of its text.
            FitCheckBox(pRadio);
        }
        // A square of 36 pixels that ends 4 pixels above its radio button.
        m_logos[static_cast<size_t>(i)].rc.SetRect(x + 16, m_rcShadowUp.top + 12, x + 52,
                                                   m_rcShadowUp.top + 48);
        x += 120;
    }
    const int nDownHeight =
        m_pShadowDown && !m_pShadowDown->IsNull() ? m_pShadowDown->GetHeight() : 0;
    // Subtracting the image's height puts the lower line's bottom edge 76 pixels below the top of
    // the upper line, whatever its thickness.
    m_rcShadowDown =
        WeiboShareImageRect(m_pShadowDown, rcClient.left, m_rcShadowUp.top + 76 - nDownHeight);

    m_buttons[0]->SetPos(
        CRect(rcClient.right - 87, rcClient.bottom - 27, rcClient.right - 12, rcClient.bottom - 5));
    m_imgBack.Destroy(); // built again with the new places
    Invalidate(TRUE);
}

void CDlgWeiboShare::DrawBackground(CDC* pDC)
{
    const HDC hDC = pDC->GetSafeHdc();
    if (m_bShowPicture && !m_imgPicture.IsNull())
    {
        // HALFTONE averages pixels when the picture is scaled to its frame. The old mode is put
        // back because the device context belongs to the caller.
        const int nOldMode = pDC->SetStretchBltMode(HALFTONE);
        m_imgPicture.StretchBlt(hDC, m_rcPicture.left, m_rcPicture.top, m_rcPicture.Width(),
                                m_rcPicture.Height(), SRCCOPY);
        pDC->SetStretchBltMode(nOldMode);
    }
    if (m_pInputTip && !m_pInputTip->IsNull())
        m_pInputTip->Draw(hDC, m_rcInputTip.left, m_rcInputTip.top - 1);
    for (const auto& [pImage, rc] :
         {std::pair{m_pShadowUp, m_rcShadowUp}, std::pair{m_pShadowDown, m_rcShadowDown}})
        if (pImage && !pImage->IsNull())
        {
            CRect rcLine = rc;
            // The lines run across the whole dialog.
            CRect rcClient;
            GetClientRect(&rcClient);
            rcLine.right = rcClient.right;
            pImage->Draw(hDC, rcLine);
        }
    for (const Logo& logo : m_logos)
        if (logo.pImage && !logo.pImage->IsNull())
            logo.pImage->Draw(hDC, logo.rc);
}

void CDlgWeiboShare::OnPaint()
{
    // The button has no window of its own, so the dialog paints it.
    CPaintDC dc(this);
    m_buttons[0]->Paint(&dc);
}

void CDlgWeiboShare::UpdateCounter()
{
    // Text changed after a publish is unsent again, so OnCancel will keep it.
    m_bPublished = FALSE;
    // Negative room is the excess: -3 shows as "超出3字", while exactly 0 still shows as "还剩0字".
    const int nRoom = CountShareTextRoom(TrimmedText());
    CString strText;
    if (nRoom >= 0)
        strText.Format("还剩%d字", nRoom);
    else
        strText.Format("超出%d字", -nRoom);
    m_stCounter.SetWindowText(strText);
    InvalidateRect(&m_rcInputTip, FALSE);
}

void CDlgWeiboShare::SelectTarget(int nID)
{
    if (nID < IDC_TARGET0 || nID >= IDC_TARGET0 + TARGET_COUNT)
        return;
    m_nTarget = nID - IDC_TARGET0;
    // While a direct post is under way the sending message must stay, even if another target is
    // picked.
    if (nID != IDC_TARGET0 && !m_bSending)
        m_stStatus.SetWindowText("");
}

void CDlgWeiboShare::Publish()
{
    // The checked radio button overrides m_nTarget, which stays as it was if none is checked.
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (IsDlgButtonChecked(IDC_TARGET0 + i) == BST_CHECKED)
            m_nTarget = i;
    if (CountShareTextRoom(TrimmedText()) < 0)
    {
        ShowDlgTxt("", kTooLongText, CDlgTxt::TYPE_OK);
        m_edit.SetFocus();
        return;
    }
    m_bPublished = TRUE;
    if (m_nTarget != 0)
    {
        m_stStatus.SetWindowText("");
        // The outside page shows the picture from our server; the upload outlives the dialog.
        if (m_bShowPicture)
            UploadShareImage(m_strPicturePath);
        const CString strUrl = MakeShareUrl(m_nTarget);
        ShellExecute(nullptr, "open", strUrl, nullptr, nullptr, SW_RESTORE);
        m_edit.SetFocus();
        return;
    }
    // Only a direct post is held back while another is running; the outside pages above can still
    // be opened.
    if (m_bSending)
        return;
    const CString strText = MakeShareText();
    WeiboShareState& state = WeiboShare();
    // The comparison uses the finished share text, not the raw edit text, and holds across
    // dialogs. A failed post leaves nLastSuccess at 0, so the same text and picture can be tried
    // again.
    if (state.nLastSuccess && state.strLastText == strText &&
        state.strLastPicture == m_strPictureName)
    {
        ShowDlgTxt("", kAlreadyText, CDlgTxt::TYPE_OK);
        m_edit.SetFocus();
        return;
    }
    state.strLastText = strText;
    state.strLastPicture = m_strPictureName;
    state.nLastSuccess = 0;
    m_buttons[0]->SetDisabled(true);
    m_stStatus.SetWindowText(kSendingText);
    // Must be set before the upload starts: OnUploadDone does nothing without it, and it is called
    // directly below when the upload cannot start.
    m_bSending = TRUE;
    // A copy, so typing during the upload does not change what is posted.
    m_strPendingText = strText;
    if (m_bShowPicture)
    {
        // The picture leaves the machine now that the user publishes it.
        if (!UploadShareImage(m_strPicturePath, &m_uploadCallback, &m_dwUploadId))
            OnUploadDone(FALSE);
    }
    else
        PostToMicroblog(FALSE);
    if (::IsWindow(m_edit.GetSafeHwnd()))
        m_edit.SetFocus();
}

void CDlgWeiboShare::CUploadCallback::OnHttpData(DWORD, const char*, int, LPVOID)
{
    // Cleared because the request is finished; otherwise the destructor would try to cancel it.
    m_pDlg->m_dwUploadId = 0;
    m_pDlg->OnUploadDone(TRUE);
}

void CDlgWeiboShare::CUploadCallback::OnHttpError(DWORD, int nCode, LPCSTR lpszMessage, LPVOID)
{
    m_pDlg->m_dwUploadId = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "share: the picture upload failed (%d %s), posting the text\r\n",
                                 nCode, lpszMessage ? lpszMessage : "");
    m_pDlg->OnUploadDone(FALSE);
}

void CDlgWeiboShare::OnUploadDone(BOOL bSuccess)
{
    if (!m_bSending)
        return;
    PostToMicroblog(bSuccess);
}

void CDlgWeiboShare::PostToMicroblog(BOOL bWithPicture)
{
    // Chosen before the post starts, so that OnBroadcastReply finds the right client.
    m_pPosting = bWithPicture ? &m_client : &m_textClient;
    const BOOL bStarted =
        bWithPicture ? m_client.Post(m_strPendingText, MakeSharePictureUrl(m_strPictureName))
                     : m_textClient.Post(m_strPendingText);
    // A post that cannot start ends like a failed one; otherwise the button would stay disabled.
    if (!bStarted)
        ShowPostResult(FALSE);
}

void CDlgWeiboShare::OnBroadcastReply()
{
    // A reply alone does not mean the text was accepted; the client's own flag decides.
    if (m_bSending)
        ShowPostResult(m_pPosting != nullptr && m_pPosting->IsSuccess());
}

void CDlgWeiboShare::OnBroadcastError()
{
    if (m_bSending)
        ShowPostResult(FALSE);
}

// The one exit of a direct post, reached from a reply, an error or a failed start. It alone clears
// m_bSending and enables the button again, so a new path through the post must end here too.
void CDlgWeiboShare::ShowPostResult(BOOL bSuccess)
{
    WeiboShare().nLastSuccess = bSuccess ? 1 : 0;
    if (::IsWindow(m_stStatus.GetSafeHwnd()))
        m_stStatus.SetWindowText(bSuccess ? kSuccessText : kFailureText);
    m_buttons[0]->SetDisabled(false);
    m_bSending = FALSE;
    m_pPosting = nullptr;
    m_strPendingText.Empty();
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_buttons[0]->GetRect(), FALSE);
}

void CDlgWeiboShare::OnCancel()
{
    WeiboShareState& state = WeiboShare();
    // Read before the base class ends the dialog, while the edit still has its text.
    const CString strKept = m_bPublished ? CString() : TrimmedText();
    // A full cache stays as it is: no text is stored, none dropped.
    if (state.cache.size() < CACHE_LIMIT)
    {
        // Erasing first means that an emptied or published text also removes the older entry for
        // these goods. The limit is tested before this: at 99 entries one more can be added, and
        // at 100 even the entry of these goods is left unchanged.
        state.cache.erase(m_dwGoodsID);
        if (!strKept.IsEmpty())
            state.cache[m_dwGoodsID] = strKept;
    }
    // The next dialog's OnInitDialog starts from this target.
    CSystemInfo::GetInstance().m_nWeiboRadioIndex = m_nTarget;
    CDialogExt::OnCancel();
}

BOOL CDlgWeiboShare::PreTranslateMessage(MSG* pMsg)
{
    // Escape closes the dialog even from the multi-line text, which would keep the key.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        // Sent as a Cancel click, so OnCancel runs and keeps the text and the target.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

LRESULT CDlgWeiboShare::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The publish button takes the moves, presses and the leave; the default handling follows.
    RouteMouseToButtons(m_hWnd, m_bTracking, message, wParam, lParam, m_buttons);
    // Commands handled here return at once; the rest, Cancel among them, go on to the base class.
    if (message == WM_COMMAND)
    {
        const UINT nID = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (nID == IDC_TEXT && nCode == EN_CHANGE)
        {
            if (!m_bFilling)
                UpdateCounter();
            return 0;
        }
        if (nCode == BN_CLICKED && nID >= IDC_TARGET0 && nID < IDC_TARGET0 + TARGET_COUNT)
        {
            SelectTarget(static_cast<int>(nID));
            return 0;
        }
        // A click command from the hidden control publishes just as the windowless button's click
        // handler does.
        if (nCode == BN_CLICKED && nID == IDC_PUBLISH)
        {
            Publish();
            return 0;
        }
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}
