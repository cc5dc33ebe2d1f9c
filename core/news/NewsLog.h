#pragma once
// The news lists' log lines: one warning line for each reply a provider refuses (a damaged
// packet, an error code, an HTTP error, a text of the wrong shape), so that an outage leaves a
// trace while the list keeps what it showed.
#include "platform/win/base/String.h"

#include <functional>

namespace news
{

// One warning line: the provider's name, then what went wrong.
void LogNewsLine(const char* pszWho, const CString& strWhat);

// Where the lines go (tests look at them); empty puts the program log back.
void SetNewsLogSink(std::function<void(const CString& strLine)> sink);

} // namespace news
