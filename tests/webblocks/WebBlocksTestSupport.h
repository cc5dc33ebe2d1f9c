#pragma once
// The web blocks' tests share one web engine, one HTTP service with the web-block pages and a
// program folder whose settings point the web-block host at that service.
#include "platform/web/DHtmlDialog.h"
#include "testkit/HttpService.h"

#include <functional>
#include <string>

namespace webblockstest
{

testkit::HttpService& Service();
// The program folder (with a trailing separator).
std::string Folder();
// An address of the service ("/webblock/..." appended to its base).
std::string Url(const char* pszPath);
bool Wait(const std::function<bool()>& done, int maxMs = 30000);
// Runs the message loop for a while (to see that nothing more happens).
void Settle(int ms);
// Runs script in a dialog's page and waits for its result as text.
std::string RunScript(CDHtmlDialog& dlg, const std::string& script);
// Saves a dialog's page as a PNG once the pixel (x, y) of the picture is no longer white (the
// engine paints a while after the page completed); false when it never is.
bool SaveShotWhenPainted(CDHtmlDialog& dlg, const std::string& path, int x, int y);
// Waits until a dialog's page has completed n documents in all.
bool WaitDocuments(CDHtmlDialog& dlg, int nDocuments);

} // namespace webblockstest
