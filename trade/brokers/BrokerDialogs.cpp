/*
 * Lets the user pick a broker from a lettered list and downloads that broker's installer into the
 * user's data folder. SelectAndInstallBroker runs the selection dialog and hands its result fields
 * to StartDownloadOrOpen, which offers the web site or runs the download dialog. There the HTTP
 * callbacks are matched by request id and feed a DownloadProgress whose sink is the dialog itself.
 * The sink methods only store texts, and Refresh shows them. The end of a download is posted to
 * the dialog, so that saving and message boxes happen in its own message loop.
 */
#include "trade/brokers/BrokerDialogs.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/text/CodePage.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/user/Resource.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgTxt.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace
{

constexpr COLORREF kBrokerLetterColor = RGB(31, 31, 31);
constexpr COLORREF kBrokerLetterHover = RGB(254, 123, 78);
constexpr COLORREF kBrokerHintColor = RGB(100, 100, 100);
// Letter links take ids from here upwards in the order they are made; the link for all brokers
// takes the next one.
constexpr UINT kBrokerLetterIdFirst = 2000;
// A broker button's width in characters: a six-character name and its radio circle.
constexpr int kBrokerButtonChars = 8;

CString BrokerThemeFile()
{
    return GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName()) + "theme.ini";
}

BOOL LoadBrokerPng(CImage& image, UINT nId)
{
    // The old picture goes first, so that after a failure the image is empty and not a stale one.
    image.Destroy();
    std::string bytes;
    if (!pelvar::FindResourceBytes("PNG", MAKEINTRESOURCE(nId), bytes))
        return FALSE;
    if (FAILED(image.LoadFromMemory(bytes.data(), bytes.size())) || image.IsNull())
    {
        image.Destroy();
        return FALSE;
    }
    // Alpha blending wants colour channels already multiplied by alpha: red 200 at alpha 128
    // becomes about 100.
    PremultiplyImageAlpha(image);
    return TRUE;
}

// The broker's initial letter as the list's heading shows it.
char BrokerInitialOf(const BrokerInfo& info)
{
    // 0 stands for a broker without initials; BrokerLetterText shows it as "#".
    return info.m_strInitials.IsEmpty() ? 0 : info.m_strInitials[0];
}

CString BrokerLetterText(char c)
{
    return c == 0 ? CString("#") : CString(c);
}

// A long path broken after its separators into lines the message box shows whole.
std::string WrapBrokerPath(const std::string& path)
{
    constexpr size_t kLine = 40;
    std::string wrapped;
    size_t nLine = 0;
    size_t start = 0;
    while (start < path.size())
    {
        // The search starts behind the part's own slash. Each further part therefore begins with
        // its slash, and a wrapped line does too.
        size_t end = path.find('/', start + 1);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(start, end - start);
        // With 35 characters on the line a part of 8 would make 43, so it moves to the next line.
        // A single part longer than 40 is left whole.
        if (nLine > 0 && nLine + part.size() > kLine)
        {
            wrapped += "\n";
            nLine = 0;
        }
        wrapped += part;
        nLine += part.size();
        start = end;
    }
    return wrapped;
}

bool IsBrokerSkinDark()
{
    const COLORREF clr = CDialogExt::GetBackgroundFrom();
    // Perceived brightness times 1000. Grey 127 gives 127000 and counts as dark, grey 128 gives
    // 128000 and counts as light.
    return GetRValue(clr) * 299 + GetGValue(clr) * 587 + GetBValue(clr) * 114 < 128000;
}

} // namespace

void GetBrokerLinkColors(COLORREF& clrNormal, COLORREF& clrHover)
{
    const bool bDark = IsBrokerSkinDark();
    clrNormal = bDark ? RGB(110, 176, 255) : RGB(0, 0, 255);
    clrHover = bDark ? RGB(200, 150, 255) : RGB(128, 0, 255);
}

COLORREF GetBrokerTextColor()
{
    return ReadThemeColor("Colours", "ButtonText", BrokerThemeFile(), RGB(0, 0, 0));
}

namespace
{
// The letters in the skin's text colour on a dark skin, where the dark grey would vanish.
COLORREF BrokerLetterColor()
{
    return IsBrokerSkinDark() ? GetBrokerTextColor() : kBrokerLetterColor;
}
} // namespace

// ---- progress ----

CString FormatDownloadSpeed(double dSpeed)
{
    // The speed is in KB per second. 0.5 is shown as 512 bytes per second, 9.5 as "9.50" KB and 10
    // or more without decimals.
    CString strNumber, strText;
    if (dSpeed < 1)
    {
        strNumber.Format("%0.0f", dSpeed * 1024);
        strText.Format("%s 字节/秒", strNumber.GetString());
    }
    else
    {
        strNumber.Format(dSpeed < 10 ? "%0.2f" : "%0.0f", dSpeed);
        strText.Format("%s KB/秒", strNumber.GetString());
    }
    return strText;
}

CString FormatDownloadSize(INT64 nBytes)
{
    CString strNumber, strText;
    // 1023 stays in bytes, 1024 becomes "1.0 KB", 1048575 is still "1024.0 KB" and 1048576 becomes
    // "1.00 MB".
    if (nBytes >= 1024)
    {
        if (nBytes > 1048575)
        {
            strNumber.Format("%0.2f", static_cast<double>(nBytes) / 1048576);
            strText.Format("%s MB", strNumber.GetString());
        }
        else
        {
            strNumber.Format("%0.1f", static_cast<double>(nBytes) / 1024);
            strText.Format("%s KB", strNumber.GetString());
        }
    }
    else
    {
        // Below 1024 here, so the cast to int loses nothing.
        strNumber.Format("%d", static_cast<int>(nBytes));
        strText.Format("%s 字节", strNumber.GetString());
    }
    return strText;
}

CString FormatDownloadTime(int nSeconds)
{
    // 45 gives seconds only, 120 gives "2 分" and 125 gives "2 分 5 秒". Hours are not split off:
    // 3600 is "60 分".
    CString strText, strMinutes, strSeconds;
    strSeconds.Format("%d", nSeconds % 60);
    if (nSeconds >= 60)
    {
        strMinutes.Format("%d", nSeconds / 60);
        if (nSeconds % 60 == 0)
            strText.Format("%s 分", strMinutes.GetString());
        else
            strText.Format("%s 分 %s 秒", strMinutes.GetString(), strSeconds.GetString());
    }
    else
        strText.Format("%s 秒", strSeconds.GetString());
    return strText;
}

void UpdateDownloadProgress(INT64 nReceived, DownloadProgress& p, DWORD dwNow)
{
    if (p.nTotal > 0)
    {
        // Multiplied before dividing, as the integer quotient alone would be 0 until the end: 500
        // of 2000 gives 50000 / 2000 = 25.
        const int nPercent = static_cast<int>(nReceived * 100 / p.nTotal);
        // The sink hears of a percentage only when the whole number changes.
        if (nPercent != p.nPercent)
        {
            p.nPercent = nPercent;
            CString strText;
            strText.Format("已完成 %d％ ", nPercent);
            if (p.pSink)
                p.pSink->OnPercent(strText, nPercent);
        }
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512.
    const DWORD dwElapsed = dwNow - p.dwSample;
    if (dwElapsed > 1000)
    {
        // Bytes per millisecond are taken as KB per second. 51200 bytes in 1024 ms give 50. Only
        // the bytes since the last sample count, so this is the current speed and not the average.
        const double dSpeed = static_cast<double>(nReceived - p.nSampleBytes) / dwElapsed;
        if (p.pSink)
            p.pSink->OnSpeed(FormatDownloadSpeed(dSpeed));
        p.dwSample = dwNow;
        p.nSampleBytes = nReceived;
    }
    // The estimate below divides by the bytes received.
    if (nReceived == 0)
        return;
    const double dSpent = static_cast<double>(dwNow - p.dwStart);
    // Time per byte so far, times the bytes left. If 1000 of 3000 bytes took 4000 ms, that is 4 ms
    // a byte, and the remaining 2000 need 8 seconds. Without a known total the time already spent
    // is shown.
    const double dSeconds = p.nTotal > 0 ? dSpent / static_cast<double>(nReceived) *
                                               static_cast<double>(p.nTotal - nReceived) / 1000
                                         : dSpent / 1000;
    CString strTime;
    // More bytes than the announced total would give a negative time, hence the floor of 0.
    strTime.Format(p.nTotal > 0 ? "剩余时间: %s" : "已用时间: %s",
                   FormatDownloadTime(static_cast<int>(std::max(0.0, dSeconds))).GetString());
    CString strSize;
    strSize.Format("已复制 %s", FormatDownloadSize(nReceived).GetString());
    if (p.pSink)
        p.pSink->OnTimeAndSize(strTime, strSize);
}

CString GetBrokerDownloadFolder()
{
    const CString strFolder = GetCurrentUserDataPath() + "BrokerSetup\\";
    const std::string native = pelvar::NativePath(strFolder);
    std::error_code ec;
    // With the error code argument a failure does not throw; a folder that could not be made shows
    // up in the chmod that follows.
    std::filesystem::create_directories(native, ec);
    // Only the user reads or replaces what lies here.
    if (::chmod(native.c_str(), 0700) != 0)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "GetBrokerDownloadFolder: [%s] cannot be made (%d)\r\n",
                                     strFolder.GetString(), errno);
        // An empty path tells KeepDownload that there is nowhere to write.
        return CString();
    }
    return strFolder;
}

CString GetBrokerDownloadFileName(const CString& strUrl)
{
    CString strPath = strUrl;
    // Query and fragment are cut first, since a slash inside them would be taken for the last one
    // of the path. host/dl/setup.exe?v=a/b leads to setup.exe.
    const int nQuery = strPath.FindOneOf("?#");
    if (nQuery >= 0)
        strPath = strPath.Left(nQuery);
    // Without this cut the slashes of the scheme would count, and a URL of a bare host would give
    // the host as file name.
    const int nScheme = strPath.Find("://");
    if (nScheme >= 0)
        strPath = strPath.Mid(nScheme + 3);
    const int nSlash = strPath.ReverseFind('/');
    const CString strName = nSlash >= 0 ? strPath.Mid(nSlash + 1) : CString();
    // The name becomes part of a local path, so only ASCII letters, digits, dot, underscore and
    // hyphen pass, up to 100 characters and with no leading dot. Thus "..", a backslash or a
    // percent sign leads to the fixed name.
    bool bPlain = !strName.IsEmpty() && strName[0] != '.' && strName.GetLength() <= 100;
    for (int i = 0; bPlain && i < strName.GetLength(); ++i)
    {
        const char c = strName[i];
        bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    }
    return bPlain ? strName : CString("ubDownTemp.tmp");
}

// ---- confirmation ----

BEGIN_MESSAGE_MAP(CDlgDownloadBroker, CDialogExt)
ON_MESSAGE(WM_BROKER_DOWNLOAD_DONE, OnDownloadDone)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDlgConfirm, CDialogExt)
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CDlgConfirm::CDlgConfirm(CWnd* pParent, CPoint ptScreen)
    : CDialogExt(IDD, pParent), m_ptScreen(ptScreen)
{
}

BOOL CDlgConfirm::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    SetWindowText("提示");
    m_text.SubclassDlgItem(IDC_TEXT, this);
    m_text.SetWindowText("确定从列表中删除吗？");
    // The zero width and height are ignored because of SWP_NOSIZE; only the position changes.
    SetWindowPos(nullptr, m_ptScreen.x, m_ptScreen.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// The parent gets 1 for OK and 2 from OnCancel. The message is posted, not sent, so the parent's
// handler does not run inside this call. With no message number set nothing is posted.
void CDlgConfirm::OnOK()
{
    if (m_nNotifyMessage != 0 && GetParent())
        GetParent()->PostMessage(m_nNotifyMessage, 1, 0);
    CDialogExt::OnOK();
}

void CDlgConfirm::OnCancel()
{
    if (m_nNotifyMessage != 0 && GetParent())
        GetParent()->PostMessage(m_nNotifyMessage, 2, 0);
    CDialogExt::OnCancel();
}

LRESULT CDlgConfirm::OnNcHitTest(CPoint /*point*/)
{
    // Every point counts as client area, so the mouse can neither drag the window by its caption
    // nor resize it.
    return HTCLIENT;
}

// ---- the broker list ----

std::vector<int> SelectBrokersForFilter(const CBrokerInfoArray& brokers, const CString& strFilter)
{
    // Counts for each broker how many leading initials agree with the filter and shows those with
    // the highest count. For filter "GX" the initials GTJA, GXZQ and ZSZQ score 1, 2 and 0, so
    // only the second is shown. For "GQ" they score 1, 1 and 0, and the first two are.
    const int nCount = static_cast<int>(brokers.GetSize());
    std::vector<int> shared(static_cast<size_t>(nCount), 0);
    int nBest = 0;
    if (!strFilter.IsEmpty())
        for (int i = 0; i < nCount; ++i)
        {
            const CString& initials = brokers.GetBroker(i)->m_strInitials;
            int n = 0;
            // The comparison is exact in case; the dialog makes typed letters upper case before
            // they get here.
            while (n < strFilter.GetLength() && n < initials.GetLength() &&
                   initials[n] == strFilter[n] && initials[n] != 0)
                ++n;
            shared[static_cast<size_t>(i)] = n;
            nBest = std::max(nBest, n);
        }
    std::vector<int> shown;
    // A best count of 0 means an empty filter or no match at all, and then the whole list is
    // shown. The values are indices into the broker array, in its order.
    for (int i = 0; i < nCount; ++i)
        if (nBest == 0 || shared[static_cast<size_t>(i)] == nBest)
            shown.push_back(i);
    return shown;
}

BEGIN_MESSAGE_MAP(CBrokerListWnd, CMyScrollWnd)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBrokerListWnd::CBrokerListWnd()
{
    m_brush.CreateSolidBrush(m_clrBack);
}

CBrokerListWnd::~CBrokerListWnd() = default;

void CBrokerListWnd::SetColors(COLORREF clr, COLORREF clrText)
{
    m_clrBack = clr;
    m_clrText = clrText;
    // A brush object holds one GDI handle at a time, so the old one is deleted before the new one
    // is created.
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(clr);
    // The field was given the old handle, which is no longer valid.
    GetField().SetBackBrush(static_cast<HBRUSH>(m_brush.GetSafeHandle()));
    if (GetSafeHwnd())
        Invalidate();
}

BOOL CBrokerListWnd::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillRect(&rc, &m_brush);
    return TRUE;
}

HBRUSH CBrokerListWnd::OnCtlColor(CDC* pDC, CWnd* /*pWnd*/, UINT /*nCtlColor*/)
{
    pDC->SetBkColor(m_clrBack);
    pDC->SetTextColor(m_clrText);
    // The brush is a member because the control paints with it after this call has returned.
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

CButton* CBrokerListWnd::FillBrokerList(const CBrokerInfoArray& brokers, const CString& strFilter,
                                        CFont* pFont)
{
    CMyScrollField& field = GetField();
    field.RemoveAllControls();
    // These pointers refer to the buttons just removed from the field, so both lists are emptied
    // together.
    m_buttons.clear();
    CRect rcClient;
    GetClientRect(&rcClient);
    CSize szChar = GetCharSize();
    if (pFont != nullptr)
    {
        // The buttons' own font sets their widths.
        CClientDC dc(this);
        CFont* pOld = dc.SelectObject(pFont);
        // One full-width character gives the unit of the layout: widths count in it, and its
        // height is the row height.
        szChar = dc.GetTextExtent("啊");
        // The old font goes back in before the device context is destroyed, as a font must not
        // stay selected there.
        dc.SelectObject(pOld);
    }
    // The lower limits keep the grid from collapsing when the text measures 0.
    const int cw = std::max(8, static_cast<int>(szChar.cx));
    const int lh = std::max(12, static_cast<int>(szChar.cy));
    const int nHalf = m_nLineSpacing / 2;
    const int nWidth = std::max(static_cast<int>(rcClient.Width()), 10 * cw);
    int x = 0, y = 0;
    bool bAny = false;
    char cLast = 0;
    CButton* pFirst = nullptr;
    for (const int i : SelectBrokersForFilter(brokers, strFilter))
    {
        const BrokerInfo& info = *brokers.GetBroker(i);
        const char c = BrokerInitialOf(info);
        // A heading starts whenever the initial differs from the broker before, so brokers of one
        // letter must stand next to each other in the array. bAny is needed because cLast starts
        // as 0, which is also the initial of a broker without initials.
        if (!bAny || c != cLast)
        {
            // With a line spacing of 9, nHalf is 4. The first heading stands at 8, and a later one
            // lies 13 + 8 = 21 below the last row if a row is 13 high.
            y += (bAny ? lh : 0) + 2 * nHalf;
            auto* pHeading = new CStaticExt;
            pHeading->SetOverrideTextColor(m_clrText);
            if (field.AddStatic(pHeading, BrokerLetterText(c), CRect(cw, y, 2 * cw, y + lh)) &&
                pFont)
                pHeading->SetFont(pFont, FALSE);
            x = 3 * cw;
            cLast = c;
            bAny = true;
        }
        else if (x + kBrokerButtonChars * cw > nWidth)
        {
            x = 3 * cw;
            y += lh + nHalf;
        }
        CButton* pButton =
            field.AddButton(new CMyButtonText(info.m_strName, m_clrBack),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, info.m_strName,
                            CRect(x, y, x + kBrokerButtonChars * cw, y + lh));
        if (pButton == nullptr)
            continue;
        if (pFont)
            pButton->SetFont(pFont, FALSE);
        // The control's value is the broker's index in the whole array, not its place in the
        // filtered list.
        field.SetControlValue(pButton, i);
        m_buttons.push_back(pButton);
        if (pFirst == nullptr)
            pFirst = pButton;
        x += kBrokerButtonChars * cw;
    }
    // The field is at least as high as the window, so a short list still fills it.
    SetFieldSize(nWidth, std::max(static_cast<int>(rcClient.Height()), y + lh + 2 * nHalf), FALSE);
    UpdateScrollRange(FALSE);
    if (pFirst)
    {
        // One broker is chosen from the start, so OK has a result even before a click. The caller
        // keeps the returned button as its selection.
        pFirst->SetCheck(BST_CHECKED);
        pFirst->SetFocus();
    }
    return pFirst;
}

CBrokerLink::CBrokerLink(COLORREF clrNormal, COLORREF clrHover, UINT nStyle)
    : CMyStaticText(clrNormal, clrHover, nStyle)
{
}

void CBrokerLink::SetColors(COLORREF clrNormal, COLORREF clrHover)
{
    m_clrNormal = clrNormal;
    m_clrHover = clrHover;
    if (GetSafeHwnd())
        Invalidate();
}

void CBrokerLink::SetChosen(BOOL bChosen)
{
    if (m_bChosen == bChosen)
        return;
    m_bChosen = bChosen;
    // A chosen link keeps the hover colour and is underlined.
    m_nStyle = bChosen ? (m_nStyle | MST_ALWAYS_HOVER | MST_UNDERLINE)
                       : (m_nStyle & ~(MST_ALWAYS_HOVER | MST_UNDERLINE));
    if (GetSafeHwnd())
        Invalidate();
}

// ---- the selection dialog ----

BEGIN_MESSAGE_MAP(CDlgSelectBroker, CDialogExt)
ON_MESSAGE(WM_MYSTATIC_CLICKED, OnStaticClicked)
ON_MESSAGE(WM_MYBUTTON_RADIO_CLICKED, OnRadioClicked)
ON_WM_MOUSEWHEEL()
ON_CONTROL(EN_SETFOCUS, IDC_EDIT, OnEditFocus)
END_MESSAGE_MAP()

CDlgSelectBroker::CDlgSelectBroker(CWnd* pParent)
    : CDialogExt(IDD, pParent), m_manual(RGB(0, 0, 255), RGB(128, 0, 255), MST_TRACK_HOVER)
{
    // The template's list window is of this class.
    CMyScrollWnd::RegisterWindowClass();
}

CDlgSelectBroker::~CDlgSelectBroker() = default;

BOOL CDlgSelectBroker::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    SetWindowText("委托设置");
    m_edit.SubclassDlgItem(IDC_EDIT, this);
    m_edit.SetCueText("输入券商简拼");
    m_hint.SubclassDlgItem(IDC_HINT, this);
    m_hint.SetOverrideTextColor(kBrokerHintColor);
    m_manualHint.SubclassDlgItem(IDC_MANUAL_HINT, this);
    m_manualHint.SetOverrideTextColor(kBrokerHintColor);
    m_manual.SubclassDlgItem(IDC_MANUAL, this);
    m_manual.SetBaseDrawing(TRUE);
    COLORREF clrLink, clrLinkHover;
    GetBrokerLinkColors(clrLink, clrLinkHover);
    m_manual.SetColors(clrLink, clrLinkHover);
    m_heading.SubclassDlgItem(IDC_HEADING, this);

    // Loaded before the letter links and the list are made, since both are built from this array.
    CBrokerInfoArray::Reload(&m_arrBrokers, CString(), nullptr);

    LOGFONT lf{};
    // A negative height asks for characters 13 pixels high; a positive one would mean the cell
    // with its inner leading.
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfCharSet = GB2312_CHARSET;
    std::strcpy(lf.lfFaceName, "宋体");
    m_font.CreateFontIndirect(&lf);

    // Needs m_font from above, which the links use.
    MakeLetterLinks();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.Setup(this);
    m_list.m_nLineSpacing = 9;
    // The skin's list colours: its buttons' text on "UserBackground".
    m_list.SetColors(
        ReadThemeColor("Colours", "UserBackground", BrokerThemeFile(), RGB(255, 255, 255)),
        GetBrokerTextColor());
    // Runs after the links exist, because it also marks the chosen letter and hides the link for
    // all brokers.
    Refill();

    CRect rcEdit;
    m_edit.GetWindowRect(&rcEdit);
    ScreenToClient(&rcEdit);
    m_edit.MoveWindow(rcEdit.left, rcEdit.top, rcEdit.Width(), rcEdit.Height() - 6);
    CenterWindow();
    // The first broker has the focus.
    return FALSE;
}

void CDlgSelectBroker::MakeLetterLinks()
{
    // The template's control only marks the place: its rectangle gives the start of the row, then
    // it is hidden.
    CWnd* pRow = GetDlgItem(IDC_LETTERS);
    if (pRow == nullptr)
        return;
    CRect rcRow;
    pRow->GetWindowRect(&rcRow);
    ScreenToClient(&rcRow);
    pRow->ShowWindow(SW_HIDE);
    int x = rcRow.left;
    const int y = rcRow.top;
    int nMade = 0;
    char cLast = 0;
    for (INT_PTR i = 0; i < m_arrBrokers.GetSize(); ++i)
    {
        const char c = BrokerInitialOf(*m_arrBrokers.GetBroker(static_cast<int>(i)));
        // One link for each run of equal initials. The test of i lets a first broker without
        // initials have its link, although cLast is 0 as well.
        if (i > 0 && c == cLast)
            continue;
        cLast = c;
        auto pLink = std::make_unique<CBrokerLink>(BrokerLetterColor(), kBrokerLetterHover,
                                                   MST_TRACK_HOVER | MST_HCENTER);
        // A link whose window cannot be made is freed with its pointer, and x stays, so the row
        // shows no gap.
        if (!pLink->Create(BrokerLetterText(c), WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                           CRect(x, y, x + 16, y + 18), this,
                           kBrokerLetterIdFirst + static_cast<UINT>(nMade)))
            continue;
        pLink->SetFont(&m_font, FALSE);
        pLink->SetBaseDrawing(TRUE);
        m_arrLetterLinks.push_back(std::move(pLink));
        ++nMade;
        x += 16;
        // A gap of one link width follows each group of five: the sixth link starts 5 * 16 + 16 =
        // 96 to the right of the first.
        if (nMade % 5 == 0)
            x += 16;
    }
    // After a full group the gap is already there. With 7 links x is 128 from the start and
    // becomes 144, so the next link is set apart either way.
    if (nMade % 5 != 0)
        x += 16;
    m_pAllLink = std::make_unique<CBrokerLink>(BrokerLetterColor(), kBrokerLetterHover,
                                               MST_TRACK_HOVER | MST_HCENTER);
    // Created without WS_VISIBLE, because at first the whole list is on show; Refill shows the
    // link once a filter is set.
    if (m_pAllLink->Create("全部", WS_CHILD | SS_NOTIFY, CRect(x, y, x + 48, y + 18), this,
                           kBrokerLetterIdFirst + static_cast<UINT>(nMade)))
    {
        m_pAllLink->SetFont(&m_font, FALSE);
        m_pAllLink->SetBaseDrawing(TRUE);
        m_pAllLink->SetChosen(TRUE);
    }
    else
        m_pAllLink.reset();
}

void CDlgSelectBroker::Refill()
{
    // Painting is off while the controls are replaced. Switching it on again repaints nothing by
    // itself, hence the explicit RedrawWindow.
    m_list.SetRedraw(FALSE);
    // The former selection pointed to a button that this call removes, so it must be replaced at
    // once.
    m_pSelected = m_list.FillBrokerList(m_arrBrokers, m_strLetter, &m_font);
    m_list.SetRedraw(TRUE);
    m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    for (auto& pLink : m_arrLetterLinks)
    {
        CString strText;
        pLink->GetWindowText(strText);
        // The full filter is compared: "G" marks the link G, while a typed "GX" marks none.
        pLink->SetChosen(!m_strLetter.IsEmpty() && strText == m_strLetter);
    }
    if (m_pAllLink)
    {
        m_pAllLink->SetChosen(m_strLetter.IsEmpty());
        m_pAllLink->ShowWindow(m_strLetter.IsEmpty() ? SW_HIDE : SW_SHOW);
    }
}

void CDlgSelectBroker::ChooseLetter(const CString& strLetter)
{
    m_strLetter = strLetter;
    // The typed text follows the clicked letter, so typing X after a click on G filters by "GX".
    m_strTyped = strLetter;
    Refill();
}

BOOL CDlgSelectBroker::PreTranslateMessage(MSG* pMsg)
{
    // Characters are caught before they reach the focused control, so typing filters the list
    // wherever the focus is. The edit box only shows the text it is given here.
    if (pMsg->message == WM_CHAR)
    {
        const UINT c = static_cast<UINT>(pMsg->wParam);
        const bool bLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Five letters at most. A sixth, or a character that is no letter, is swallowed without
        // effect.
        if (bLetter && m_strTyped.GetLength() < 5)
        {
            // 'g' is 103, and 103 - 97 + 65 = 71 is 'G'.
            m_strTyped.AppendChar(static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c));
            m_strLetter = m_strTyped;
            if (m_edit.GetSafeHwnd())
                m_edit.SetWindowText(m_strTyped);
            Refill();
        }
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN)
    {
        switch (pMsg->wParam)
        {
        case VK_BACK:
            // Handled at key down and swallowed, so no backspace character follows as WM_CHAR.
            // Removing the last letter leaves an empty filter and thus the whole list.
            if (!m_strTyped.IsEmpty())
                m_strTyped = m_strTyped.Left(m_strTyped.GetLength() - 1);
            m_strLetter = m_strTyped;
            if (m_edit.GetSafeHwnd())
                m_edit.SetWindowText(m_strTyped);
            Refill();
            return TRUE;
        case VK_DELETE:
            m_strTyped.Empty();
            m_strLetter.Empty();
            if (m_edit.GetSafeHwnd())
                m_edit.SetWindowText("");
            Refill();
            return TRUE;
        case VK_RETURN:
            // Only the typed text is forgotten; the filter and the chosen broker stay, and the key
            // goes on to the base class, where it acts as the default button.
            m_strTyped.Empty();
            break;
        default:
            break;
        }
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

void CDlgSelectBroker::OnEditFocus()
{
    // Without a filter there is nothing to clear, and a refill would take the focus away from the
    // edit box to the first broker.
    if (m_strLetter.IsEmpty() && m_strTyped.IsEmpty())
        return;
    m_strLetter.Empty();
    m_strTyped.Empty();
    Refill();
    m_edit.SetWindowText("");
}

LRESULT CDlgSelectBroker::OnStaticClicked(WPARAM wParam, LPARAM /*lParam*/)
{
    CWnd* pClicked = reinterpret_cast<CWnd*>(wParam);
    if (pClicked == &m_manual)
    {
        // The dialog closes as cancelled, and this flag lets SelectAndInstallBroker tell the
        // manual link from a plain cancel.
        m_bManualLink = 1;
        EndDialog(IDCANCEL);
        return 0;
    }
    if (m_pAllLink && pClicked == m_pAllLink.get())
    {
        ChooseLetter(CString());
        return 0;
    }
    for (auto& pLink : m_arrLetterLinks)
        if (pClicked == pLink.get())
        {
            CString strText;
            pLink->GetWindowText(strText);
            // "#" stands for brokers without initials, which no prefix can match, so the filter is
            // emptied and the whole list shown.
            ChooseLetter(strText == "#" ? CString() : strText);
            break;
        }
    return 0;
}

LRESULT CDlgSelectBroker::OnRadioClicked(WPARAM wParam, LPARAM /*lParam*/)
{
    CWnd* pClicked = reinterpret_cast<CWnd*>(wParam);
    // The buttons are kept exclusive by hand: all but the clicked one are unchecked.
    for (CButton* pButton : m_list.GetButtons())
    {
        if (pButton == pClicked)
            m_pSelected = pButton;
        else
            pButton->SetCheck(BST_UNCHECKED);
    }
    // If the clicked control is not in the list, the loop has unchecked everything, and this
    // restores the former choice.
    if (m_pSelected)
        m_pSelected->SetCheck(BST_CHECKED);
    return 0;
}

BOOL CDlgSelectBroker::OnMouseWheel(UINT /*nFlags*/, short zDelta, CPoint /*pt*/)
{
    // The list scrolls also when the wheel message reaches the dialog and not the list.
    return m_list.DoMouseWheel(zDelta);
}

void CDlgSelectBroker::OnOK()
{
    CButton* pChecked = nullptr;
    for (CButton* pButton : m_list.GetButtons())
        if (pButton->GetCheck() == BST_CHECKED)
            pChecked = pButton;
    // With no button checked, the selection remembered from the last fill or click counts.
    if (pChecked == nullptr)
        pChecked = m_pSelected;
    if (pChecked != nullptr)
    {
        CString strText;
        pChecked->GetWindowText(strText);
        // The button is matched by its text, so of two brokers with the same name the first in the
        // array is taken.
        for (INT_PTR i = 0; i < m_arrBrokers.GetSize(); ++i)
        {
            const BrokerInfo& info = *m_arrBrokers.GetBroker(static_cast<int>(i));
            if (info.m_strName != strText)
                continue;
            // Copied into members, because the caller reads the result after the dialog's controls
            // are gone.
            m_strResultName = info.m_strName;
            m_bResultManual = info.m_bManualInstall;
            m_strResultUrl = info.m_strUrl;
            m_strResultArgs = info.m_strInstallArgs;
            EndDialog(IDOK);
            return;
        }
    }
    // An empty list or a name not found ends like a cancel, so no download starts.
    EndDialog(IDCANCEL);
}

void CDlgSelectBroker::DrawBackground(CDC* pDC)
{
    // An etched frame round the list: a dark line with a light one inside and below it.
    if (CWnd* pList = GetDlgItem(IDC_LIST))
    {
        CRect rc;
        pList->GetWindowRect(&rc);
        ScreenToClient(&rc);
        rc.InflateRect(2, 2);
        DrawRectOutline(rc.left, pDC, rc.top, rc.right - 2, rc.bottom - 2, RGB(128, 128, 128));
        DrawRectOutline(rc.left + 1, pDC, rc.top + 1, rc.right - 1, rc.bottom - 1,
                        RGB(255, 255, 255));
    }
    CWnd* pEdit = GetDlgItem(IDC_EDIT);
    CImage image;
    // The picture is loaded anew for each drawing; if that fails, only the icon is left out.
    if (pEdit == nullptr || !LoadBrokerPng(image, IDR_SEARCH_PNG))
        return;
    CRect rc;
    pEdit->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // The icon stands left of the edit box, 16 pixels of width and 2 of gap away. For a box at
    // 100, 50 it is drawn at 82, 48.
    image.Draw(pDC->GetSafeHdc(), rc.left - 16 - 2, rc.top - 5 + 3);
}

// ---- the download dialog ----

CDlgDownloadBroker::CDlgDownloadBroker(CWnd* pParent, const CString& strUrl, const CString& strName,
                                       const CString& strArgs)
    : CDialogExt(IDD, pParent), m_strUrl(strUrl), m_strName(strName), m_strArgs(strArgs)
{
}

CDlgDownloadBroker::~CDlgDownloadBroker()
{
    // The request holds a pointer to this dialog as its callback, so it must be cancelled before
    // the object is gone.
    if (m_nRequestId != 0)
        IHttpClient::CancelHttpRequest(m_nRequestId);
    m_nRequestId = 0;
}

BOOL CDlgDownloadBroker::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    SetWindowText("委托设置");
    m_bar.SubclassDlgItem(IDC_PROGRESS, this);
    m_bar.SetRange32(0, 100);
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_percent.SubclassDlgItem(IDC_PERCENT, this);
    m_speed.SubclassDlgItem(IDC_SPEED, this);
    m_install.SubclassDlgItem(IDC_INSTALL, this);
    m_time.SubclassDlgItem(IDC_TIME, this);
    m_status.SubclassDlgItem(IDC_STATUS, this);
    CString strTitle;
    strTitle.Format("正在下载“%s”交易软件", m_strName.GetString());
    m_title.SetWindowText(strTitle);
    m_percent.SetWindowText("0%");
    m_speed.SetWindowText("0 KB/s");
    m_status.SetWindowText("");
    m_install.ShowWindow(SW_HIDE);
    CenterWindow();

    CString strUrl = m_strUrl;
    // FTP addresses go out unchanged. For others the conversion to UTF-8 comes first, so that the
    // escapes stand for UTF-8 bytes.
    if (strUrl.Left(6).CompareNoCase("ftp://") != 0)
    {
        ConvertCodePage(strUrl, CP_ACP, CP_UTF8);
        strUrl = EscapeUrl(strUrl);
    }
    // Set up before the request starts, as its callbacks write into this record. Start and first
    // sample share one tick value.
    m_progress = DownloadProgress();
    m_progress.pSink = this;
    m_progress.dwStart = m_progress.dwSample = ::GetTickCount();
    if (!IHttpClient::Get(strUrl, this, &m_nRequestId))
    {
        m_nRequestId = 0;
        // Id 0 equals m_nRequestId here, so the handler accepts the call. It only posts a message,
        // which lets OnInitDialog finish before the dialog ends.
        OnHttpError(0, WQC_HTTP_ERR_OTHER, "", nullptr);
    }
    return TRUE;
}

void CDlgDownloadBroker::OnCancel()
{
    if (m_nRequestId != 0)
        IHttpClient::CancelHttpRequest(m_nRequestId);
    m_nRequestId = 0;
    CDialogExt::OnCancel();
}

void CDlgDownloadBroker::OnHttpProgress(DWORD dwRequestId, int nKind, INT64 nValue,
                                        LPVOID /*pUserData*/)
{
    // Reports of a finished or cancelled request are dropped; the id is 0 from then on.
    if (dwRequestId != m_nRequestId || m_nRequestId == 0)
        return;
    // Kind 1 brings the total size, kind 2 the number of bytes received so far.
    if (nKind == 1)
        OnTotalSize(nValue);
    else if (nKind == 2)
        UpdateDownloadProgress(nValue, m_progress, ::GetTickCount());
    Refresh();
}

void CDlgDownloadBroker::OnTotalSize(INT64 nTotal)
{
    m_progress.nTotal = nTotal;
}

void CDlgDownloadBroker::OnPercent(const CString& strText, int nPercent)
{
    m_strPercentText = strText;
    m_nPercent = nPercent;
}

void CDlgDownloadBroker::OnSpeed(const CString& strText)
{
    m_strSpeedText = strText;
}

void CDlgDownloadBroker::OnTimeAndSize(const CString& strTime, const CString& strSize)
{
    m_strTimeText = strTime;
    m_strSizeText = strSize;
}

void CDlgDownloadBroker::Refresh()
{
    if (!GetSafeHwnd())
        return;
    m_bar.SetPos(m_nPercent);
    CString strPercent;
    // Without a known total there is no percentage, so the amount received takes its place.
    if (m_progress.nTotal > 0)
        strPercent.Format("%d%%", m_nPercent);
    else
        strPercent = m_strSizeText;
    m_percent.SetWindowText(strPercent);
    // The first speed comes after more than a second; until then the initial text stays.
    if (!m_strSpeedText.IsEmpty())
        m_speed.SetWindowText(m_strSpeedText);
    m_time.SetWindowText(m_strTimeText);
}

void CDlgDownloadBroker::OnHttpData(DWORD dwRequestId, const char* pData, int nLength,
                                    LPVOID /*pUserData*/)
{
    if (dwRequestId != m_nRequestId || m_nRequestId == 0)
        return;
    // The request is over: later progress calls are ignored, and neither OnCancel nor the
    // destructor cancels anything.
    m_nRequestId = 0;
    for (CWnd* pWnd : std::initializer_list<CWnd*>{&m_bar, &m_title, &m_percent, &m_speed, &m_time,
                                                   &m_status, GetDlgItem(IDCANCEL)})
        if (pWnd && pWnd->GetSafeHwnd())
            pWnd->ShowWindow(SW_HIDE);
    // Together with the hidden cancel button this keeps the user from closing the dialog while the
    // file is being saved.
    if (CMenu* pMenu = GetSystemMenu(FALSE))
        pMenu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    CString strText;
    strText.Format("正在保存“%s”软件，请稍候 ......", m_strName.GetString());
    m_install.SetWindowText(strText);
    m_install.ShowWindow(SW_SHOW);
    // The file and its message box come from the dialog's own loop, not from inside the HTTP
    // client's call.
    m_strReceived.assign(pData != nullptr ? pData : "",
                         pData != nullptr && nLength > 0 ? static_cast<size_t>(nLength) : 0);
    // 1 means data to save; OnHttpError posts 0.
    PostMessage(WM_BROKER_DOWNLOAD_DONE, 1, 0);
}

LRESULT CDlgDownloadBroker::OnDownloadDone(WPARAM wParam, LPARAM /*lParam*/)
{
    if (wParam == 1)
    {
        const std::string data = std::move(m_strReceived);
        // A string that was moved from has an unspecified value, so it is emptied explicitly.
        m_strReceived.clear();
        EndDialog(KeepDownload(data.data(), static_cast<int>(data.size())));
        return 0;
    }
    // EndDialog only tells the modal loop to stop. The object lives on until this handler returns,
    // so m_strError can still be shown.
    EndDialog(IDCANCEL);
    ShowDlgTxt("网络异常", m_strError);
    return 0;
}

INT_PTR CDlgDownloadBroker::KeepDownload(const char* pData, int nLength)
{
    const CString strFolder = GetBrokerDownloadFolder();
    // The name depends on the URL alone, so a second download of the same installer replaces the
    // first.
    const CString strFile = strFolder + GetBrokerDownloadFileName(m_strUrl);
    CString strText;
    // The download is over: the box that tells its outcome stands alone, where the window
    // manager cannot hand the keys back to this dialog under it.
    ShowWindow(SW_HIDE);
    // Written aside and renamed: a failed write leaves no file cut short.
    if (strFolder.IsEmpty() || pData == nullptr || nLength <= 0 ||
        !pelvar::ReplaceFileContents(pelvar::NativePath(strFile), pData,
                                     static_cast<size_t>(nLength), pelvar::WriteMode::Durable,
                                     0600))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDlgDownloadBroker: [%s] could not be kept\r\n",
                                     strFile.GetString());
        strText.Format("“%s”软件的下载没有完成！", m_strName.GetString());
        ShowDlgTxt("", strText);
        return IDCANCEL;
    }
    // Set only after the file is completely written, so a non-empty value means a kept download.
    m_strKeptFile = strFile;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CDlgDownloadBroker: %d bytes of [%s] kept as [%s]\r\n", nLength,
                                 m_strName.GetString(), strFile.GetString());
    // The program runs no downloaded installer: the user starts it knowingly.
    strText.Format("“%s”的安装程序已下载到：\n%s\n请打开它完成安装。", m_strName.GetString(),
                   WrapBrokerPath(pelvar::NativePath(strFile)).c_str());
    ShowDlgTxt("", strText);
    return IDOK;
}

void CDlgDownloadBroker::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                                     LPVOID /*pUserData*/)
{
    if (dwRequestId != m_nRequestId)
        return;
    m_nRequestId = 0;
    // The reason is shown only when the client gave one; otherwise the text speaks of a network
    // failure and the code alone.
    if (lpszMessage != nullptr && *lpszMessage != '\0')
        m_strError.Format("“%s”软件下载失败！ \n【代码】 %d\n【原因】%s ", m_strName.GetString(),
                          nCode, lpszMessage);
    else
        m_strError.Format("由于网络异常，“%s”软件下载失败！ \n【代码】 %d", m_strName.GetString(),
                          nCode);
    // Posted, so that the dialog is not ended and no box opens inside the HTTP client's call.
    PostMessage(WM_BROKER_DOWNLOAD_DONE, 0, 0);
}

// ---- the sequence ----

bool StartDownloadOrOpen(const CString& strUrl, CWnd* pParent, const CString& strName, int bManual,
                         const CString& strArgs)
{
    // True is returned only when the download dialog has kept the installer. Empty arguments, a
    // refused URL, a manual broker and a failed or cancelled download give false.
    if (strName.IsEmpty() || strUrl.IsEmpty())
        return false;
    CString strText;
    // Checked before both branches, so a refused URL is neither opened in the browser nor
    // downloaded.
    if (!IsBrokerDownloadUrl(strUrl))
    {
        strText.Format("URL不合法：\n %s ", strUrl.GetString());
        ShowDlgTxt("", strText);
        return false;
    }
    if (bManual)
    {
        strText.Format("“%s”的软件需要登录官网下载和手动安装，要打开官方网站吗？",
                       strName.GetString());
        if (ShowDlgTxt("", strText, CDlgTxt::TYPE_OK_CANCEL) == IDOK)
            ::ShellExecute(nullptr, "open", strUrl, nullptr, nullptr, SW_SHOWNORMAL);
        // False even if the site was opened, since nothing has been installed or saved by then.
        return false;
    }
    CDlgDownloadBroker dlg(pParent, strUrl, strName, strArgs);
    return dlg.DoModal() == IDOK;
}

bool SelectAndInstallBroker(CWnd* pParent, int& bManualLink, CString& strName)
{
    // Cleared first, so the caller never sees an old value. strName is changed only when the
    // result is true.
    bManualLink = 0;
    CDlgSelectBroker dlg(pParent);
    const INT_PTR nChoice = dlg.DoModal();
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "SelectAndInstallBroker: %d brokers, answer %d\r\n",
        static_cast<int>(dlg.m_arrBrokers.GetSize()), static_cast<int>(nChoice));
    // The dialog object outlives its window, so its result members can be read here.
    if (nChoice == IDOK && StartDownloadOrOpen(dlg.m_strResultUrl, pParent, dlg.m_strResultName,
                                               dlg.m_bResultManual, dlg.m_strResultArgs))
    {
        strName = dlg.m_strResultName;
        return true;
    }
    // 1 only if the manual link closed the dialog; after a failed download it is 0.
    bManualLink = dlg.m_bManualLink;
    return false;
}
