#pragma once
// Where the maker's pages that the shell shows live: the opening pages, the user center and the
// user-center tips; and the data-services host that the market overview's index commentary
// comes from. Each is a setting of the section "Web" of the settings file, so that a test
// or a local run can point them at its own HTTP service:
//
//   [Web]
//   OpeningFolder=http://www.ubpelvar.com/kaiji/
//   UserCenterHost=http://www.ubpelvar.com
//   TipsFolder=http://www.ubpelvar.com/tips/
//   DataServicesHost=http://www.ubpelvar.com
//   MLXTipsFolder=http://www.ubpelvar.com/mlx/
//
// A missing or blank value gives the default.
#include "platform/win/base/String.h"

// The folder of "kj1.html" to "kj4.html", ending in '/'.
CString GetOpeningPageFolder();
// Scheme, host and port of the user center, without a trailing '/'.
CString GetUserCenterHost();
// The tips document "userhomeupdate.html" in the tips folder.
CString GetUserHomeTipsAddress();
// Scheme, host and port of the data services, without a trailing '/'.
CString GetDataServicesHost();
// Whether the address a failed navigation names is no page at all (none, blank or "http:///"):
// such a failure is not one of the page's, and the dialogs showing these pages pass over it.
BOOL IsNoPageAddress(LPCTSTR szUrl);

// The signature-indicator tips file "mlxtips.xml" in the folder MLXTipsFolder.
CString GetSignatureTipsAddress();
