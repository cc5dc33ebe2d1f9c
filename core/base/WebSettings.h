#pragma once
// The [Web] section of "pelvar.config": the addresses of the program's web services, each with
// its built-in default.
#include "platform/win/base/String.h"

// The key's value, trimmed; the default when the key is missing or blank.
CString ReadWebSetting(const char* pszKey, const char* pszDefault);
// The same as a host, scheme included and without a trailing '/'.
CString ReadWebHost(const char* pszKey, const char* pszDefault);
// The host of the program's own web blocks: the pages, in the program and in its browser
// processes, that get window.external.
CString ReadWebBlockHost();
