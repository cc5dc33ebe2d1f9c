#pragma once
// The page window of WqBrowser, in three steps:
// - CSubHtmlDlg: the window interface UbPelvar drives: the registered messages, the navigate
//   record, and right-button messages kept from the page.
// - CWqWebBrowser: the page host: "about:blank" first, window.external for the pages of the
//   web blocks' host only, the page's own scroll bars off, focus handed to the parent while
//   hidden.
// - CJSCallHtmlDialog: window.external's one method, "OnUrlRedirect", whose two values go back
//   to the parent window as a record.
#include "platform/web/DHtmlDialog.h"
#include "wqbrowser/SubProtocol.h"

#include <string>

// Document host flags (as the page host's answers name them).
constexpr DWORD kSubHostFlagsScroll = 0x200094;   // scroll bars wanted
constexpr DWORD kSubHostFlagsNoScroll = 0x20001C; // none
constexpr DWORD kSubHostInfoFlags = 0x240004;     // what the page host answers

class CSubHtmlDlg : public CDHtmlDialog
{
public:
    explicit CSubHtmlDlg(UINT nIDTemplate);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    DWORD GetHostFlags() const { return m_dwHostFlags; }
    // The host information the page host gives: always the same flags.
    static DWORD GetHostInfoFlags() { return kSubHostInfoFlags; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A WM_COPYDATA record: the navigate record loads its address; TRUE for every record.
    BOOL OnSubCopyData(const COPYDATASTRUCT* pCopyData);

    DWORD m_dwHostFlags = kSubHostFlagsScroll;
};

class CWqWebBrowser : public CSubHtmlDlg
{
public:
    CWqWebBrowser();

    BOOL OnInitDialog() override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    // The pages of the web blocks' host may call window.external (see OnInitDialog).
    virtual BOOL IsExternalDispatchSafe() { return TRUE; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CJSCallHtmlDialog : public CWqWebBrowser
{
public:
    BOOL OnInitDialog() override;

    // window.external.OnUrlRedirect(first, second): the first value as text, the second
    // URL-decoded, sent to the parent window as the redirect record.
    void OnUrlRedirect(const VARIANT& first, const VARIANT& second);

    // '%' and two hexadecimal digits become that byte, '+' a blank; anything else is kept.
    static std::string DecodeUrlValue(const std::string& strValue);
    // The redirect record's 2048 bytes: each text cut to 1023 bytes and zero-filled.
    static std::string BuildRedirectRecord(const std::string& strFirst,
                                           const std::string& strSecond);

    DECLARE_DISPATCH_MAP()
};
