#pragma once
// OutputDebugString: the system debugger output. Here it goes to standard error, or to a sink
// that a test installs.
#include "platform/win/base/WinDef.h"

#include <functional>

void OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringA

namespace pelvar
{
// Receives every debugger output text instead of standard error; an empty function puts
// standard error back.
void SetDebugOutputSink(std::function<void(const char*)> sink);
} // namespace pelvar
