/*
 * Hosts a web page in a child window and carries commands and results between it and the parent
 * window. Inward, registered messages set scroll bars, position and visibility, and a WM_COPYDATA
 * record names the address to load. Outward, a script's call to OnUrlRedirect is decoded, packed
 * into a fixed-size record and sent to the parent. Each class handles its own messages first and
 * passes the rest to its base, so the order of the WindowProc overrides matters.
 */
#include "wqbrowser/JSCallHtmlDialog.h"

#include "core/base/WebSettings.h"

#include <cstring>

// Windows gives the same number for the same name to every program in the session, which is how
// both sides agree on it. The static keeps it after the first call; the other getters work alike.
UINT GetSubObjectScrollBarMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_SCROLLBAR");
    return uMessage;
}

UINT GetSubObjectMoveWindowMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_MOVEWINDOW");
    return uMessage;
}

UINT GetSubObjectShowWindowMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_SHOWWINDOW");
    return uMessage;
}

UINT GetSubObjectInitedMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_INITED");
    return uMessage;
}

UINT GetSubObjectExitMessage()
{
    static const UINT uMessage = ::RegisterWindowMessage("SUB_OBJECT_MSG_EXIT");
    return uMessage;
}

// The protocol side ---------------------------------------------------------------------------

CSubHtmlDlg::CSubHtmlDlg(UINT nIDTemplate) : CDHtmlDialog(nIDTemplate) {}

BOOL CSubHtmlDlg::PreTranslateMessage(MSG* pMsg)
{
    // Returning TRUE makes RunBrowserLoop skip the dispatch, so the press never reaches the page's
    // window.
    if (pMsg != nullptr && (pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_RBUTTONDBLCLK))
        return TRUE;
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

BOOL CSubHtmlDlg::OnSubCopyData(const COPYDATASTRUCT* pCopyData)
{
    if (pCopyData == nullptr || pCopyData->dwData != SUB_OBJECT_DATA_NAVIGATE ||
        pCopyData->lpData == nullptr)
        return TRUE;
    // The text ends at its zero, or at the end of what was sent when a sender left none.
    const char* pText = static_cast<const char*>(pCopyData->lpData);
    // The text is copied because the sender's buffer is valid only while this message is being
    // handled. An empty address loads nothing.
    const std::string strUrl(pText, strnlen(pText, pCopyData->cbData));
    if (!strUrl.empty())
    {
        BOOL bCancel = FALSE;
        OnBeforeNavigate(strUrl.c_str(), &bCancel);
        Navigate(strUrl.c_str());
    }
    return TRUE;
}

LRESULT CSubHtmlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
        return OnSubCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    // Registered numbers are known only at run time, so they cannot be case labels and are
    // compared one by one.
    if (message == GetSubObjectScrollBarMessage())
    {
        m_dwHostFlags = wParam != 0 ? kSubHostFlagsScroll : kSubHostFlagsNoScroll;
        return 0;
    }
    // A wParam of 0x00140064 means x = 100 (low word) and y = 20 (high word); lParam packs width
    // and height the same way.
    if (message == GetSubObjectMoveWindowMessage())
    {
        // Unsigned 16-bit words: x and y in wParam, width and height in lParam.
        ::MoveWindow(m_hWnd, LOWORD(wParam), HIWORD(wParam), LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    // The sender gets ShowWindow's result: non-zero when the window was visible before, not
    // whether the call worked.
    if (message == GetSubObjectShowWindowMessage())
        return ::ShowWindow(m_hWnd, static_cast<int>(wParam));
    return CDHtmlDialog::WindowProc(message, wParam, lParam);
}

// The page host ------------------------------------------------------------------------------

CWqWebBrowser::CWqWebBrowser() : CSubHtmlDlg(129)
{
    // Needed before OnInitDialog, since GetIDispatch works only on an object with automation
    // enabled.
    EnableAutomation();
}

BOOL CWqWebBrowser::OnInitDialog()
{
    // FALSE means no extra reference is taken, so there is none to release here. This and the
    // settings below are in place before the base OnInitDialog runs, so it starts with the
    // dispatch, flags and address already chosen.
    SetExternalDispatch(GetIDispatch(FALSE));
    // The navigate record may come from any process of the user: window.external goes only to
    // the pages UbPelvar itself shows here, those of its web blocks' host (the same setting of
    // the program folder), never to whatever address a record names.
    if (IsExternalDispatchSafe())
        CDHtmlDialog::AddTrustedOrigin(ReadWebBlockHost());
    m_dwHostFlags = kSubHostFlagsScroll;
    m_strCurrentUrl = "about:blank";
    // The page's body keeps its overflow hidden: no scroll bars of the page's own.
    ShowScrollBars(FALSE);
    return CDHtmlDialog::OnInitDialog();
}

void CWqWebBrowser::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CSubHtmlDlg::OnDocumentComplete(pDisp, szUrl);
    // Paints the finished page at once instead of waiting for the next WM_PAINT to be picked from
    // the queue.
    if (m_hWnd != nullptr)
        ::UpdateWindow(m_hWnd);
}

LRESULT CWqWebBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Skips the default erase, which would fill the window with the background before the page is
    // drawn.
    if (message == WM_ERASEBKGND)
        return FALSE;
    if (message == WM_SETFOCUS && !::IsWindowVisible(m_hWnd))
    {
        // Hidden, the page hands the focus on to the window it lives in.
        if (HWND hParent = ::GetParent(m_hWnd))
            ::SetFocus(hParent);
        return 0;
    }
    return CSubHtmlDlg::WindowProc(message, wParam, lParam);
}

// The page window ----------------------------------------------------------------------------

BEGIN_DISPATCH_MAP(CJSCallHtmlDialog, CAutomationTarget)
DISP_FUNCTION(CJSCallHtmlDialog, "OnUrlRedirect", OnUrlRedirect, VT_EMPTY, VTS_VARIANT VTS_VARIANT)
END_DISPATCH_MAP()

BOOL CJSCallHtmlDialog::OnInitDialog()
{
    CWqWebBrowser::OnInitDialog();
    // FALSE tells the dialog manager not to set the focus itself, so creating the page does not
    // pull the focus into it.
    return FALSE;
}

namespace
{

// Accepts whatever a script passes, as long as it converts to a string: the number 5 becomes "5".
// A value that does not convert gives an empty text. The conversion goes into a separate variant,
// so the caller's value stays untouched, and the result is GBK (code page 936).
std::string WqVariantText(const VARIANT& value)
{
    VARIANT text;
    ::VariantInit(&text);
    std::string strOut;
    if (SUCCEEDED(::VariantChangeType(&text, &value, 0, VT_BSTR)) && text.vt == VT_BSTR)
        strOut = static_cast<LPSTR>(CW2A(text.bstrVal, 936));
    ::VariantClear(&text);
    return strOut;
}

int WqHexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    // Zero is a valid digit, so callers must test for >= 0 and not for non-zero.
    return -1;
}

} // namespace

// One pass without rescanning: "%41+b" becomes "A b", while "%2B" gives a '+' that stays a '+'. An
// escape that is cut short or has a wrong digit, such as "%4" or "%zz", is copied as it stands.
std::string CJSCallHtmlDialog::DecodeUrlValue(const std::string& strValue)
{
    std::string strOut;
    strOut.reserve(strValue.size());
    for (size_t i = 0; i < strValue.size(); ++i)
    {
        const char ch = strValue[i];
        if (ch == '%' && i + 2 < strValue.size() && WqHexDigit(strValue[i + 1]) >= 0 &&
            WqHexDigit(strValue[i + 2]) >= 0)
        {
            strOut +=
                static_cast<char>(WqHexDigit(strValue[i + 1]) * 16 + WqHexDigit(strValue[i + 2]));
            i += 2;
        }
        else if (ch == '+')
            strOut += ' ';
        else
            strOut += ch;
    }
    return strOut;
}

std::string CJSCallHtmlDialog::BuildRedirectRecord(const std::string& strFirst,
                                                   const std::string& strSecond)
{
    // The record starts as all zeros, so each text's terminator and padding are already there and
    // place only copies the text.
    std::string record(2 * kSubObjectTextBytes, '\0');
    // Cut at a whole character: a GBK lead byte is never left without its trail byte.
    const auto place = [&record](const std::string& strText, size_t nAt)
    {
        size_t n = 0;
        while (n < strText.size() && strText[n] != '\0')
        {
            const size_t nChar =
                (static_cast<unsigned char>(strText[n]) >= 0x81 && n + 1 < strText.size()) ? 2 : 1;
            // With 1022 bytes taken and a two-byte character next, 1024 exceeds 1023, so the text
            // ends at 1022 and the last two bytes stay zero.
            if (n + nChar > kSubObjectTextBytes - 1)
                break;
            n += nChar;
        }
        // Replaces n bytes by n bytes, so the record keeps its 2048 bytes and the second text its
        // offset.
        record.replace(nAt, n, strText, 0, n);
    };
    place(strFirst, 0);
    place(strSecond, kSubObjectTextBytes);
    return record;
}

void CJSCallHtmlDialog::OnUrlRedirect(const VARIANT& first, const VARIANT& second)
{
    const std::string strRecord =
        BuildRedirectRecord(WqVariantText(first), DecodeUrlValue(WqVariantText(second)));
    HWND hParent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (hParent == nullptr)
        return;
    // WM_COPYDATA must be sent, not posted: SendMessage returns only after the parent has handled
    // it, so the local record outlives its use. The size is always the full record, however short
    // the texts are.
    COPYDATASTRUCT cds{};
    cds.dwData = SUB_OBJECT_DATA_REDIRECT;
    cds.cbData = static_cast<DWORD>(strRecord.size());
    cds.lpData = const_cast<char*>(strRecord.data());
    ::SendMessage(hParent, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                  reinterpret_cast<LPARAM>(&cds));
}
