/*
 * Hands debug text to an installed sink, or to stderr when there is none.
 */
#include "platform/win/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_lock;
std::function<void(const char*)> g_sink;
} // namespace

void OutputDebugStringA(LPCSTR lpOutputString)
{
    if (lpOutputString == nullptr)
        return;
    // Held while the sink runs, so a sink must not call either function here.
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_sink)
        g_sink(lpOutputString);
    else
        std::fputs(lpOutputString, stderr);
}

namespace pelvar
{
void SetDebugOutputSink(std::function<void(const char*)> sink)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_sink = std::move(sink);
}
} // namespace pelvar
