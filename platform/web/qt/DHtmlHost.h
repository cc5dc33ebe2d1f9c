#pragma once
// The web view behind a CDHtmlDialog: a Qt WebEngine view over the dialog's client area, the
// page's window.external bridge and its load events. No Qt types here: CDHtmlDialog's own
// source includes it.
#include <memory>
#include <string>
#include <vector>

class CDHtmlDialog;

namespace pelvar::web
{

class DHtmlHost
{
public:
    // eventIds: the element ids of the dialog's DHTML event map.
    DHtmlHost(CDHtmlDialog* pDialog, const std::vector<std::string>& eventIds);
    ~DHtmlHost();
    DHtmlHost(const DHtmlHost&) = delete;
    DHtmlHost& operator=(const DHtmlHost&) = delete;

    // An address or a program file path with an optional query (GBK).
    void Navigate(const char* pszGbk);
    void SetClientSize(int cx, int cy);
    // The page body's inner HTML replaced (GBK); a page function called with text arguments
    // (GBK name and texts). Both run after the scripts asked before them.
    bool SetBodyHtml(const char* pszGbk);
    bool CallFunction(const char* pszGbkName, const std::vector<std::string>& gbkArgs);
    bool RunScript(const char* pszUtf8Script, void (*pfnDone)(void*, const char*), void* pCtx);
    bool SaveShot(const char* pszUtf8Path);
    bool SendKey(unsigned vk);
    // The lower-case tag of the page's active element as the page last reported it; empty for
    // none (or the body).
    const std::string& ActiveElementTag() const;
    void ShowScrollBars(bool bShow);
    // Whether the page's script defined a global function of that name when its document
    // completed.
    bool HasPageFunction(const char* pszName) const;
    void ForwardTypingKeys(bool bOn);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace pelvar::web
