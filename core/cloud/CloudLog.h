#pragma once
// The cloud clients' log lines. URLs are logged with the user's identity and values masked
// (uid, uin, token, key, value, notes, alert), so no line holds a login token or user data.
#include "platform/win/base/String.h"

#include <functional>

// The URL with the values of the identifying and data parameters removed.
CString MaskCloudUrl(const CString& strUrl);

// One warning line: the text, then the detail (a URL is masked first).
void LogCloudLine(const char* pszWhat, const CString& strDetail);
// The same at debug level, and at info level (what the user data did: made, loaded, merged).
void LogCloudDebugLine(const char* pszWhat, const CString& strDetail);
void LogCloudInfoLine(const char* pszWhat, const CString& strDetail);

// Where the lines go (tests look at them); empty puts the program log back.
void SetCloudLogSink(std::function<void(int nLevel, const CString& strLine)> sink);
