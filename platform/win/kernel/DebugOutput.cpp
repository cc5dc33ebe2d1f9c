/*
 * Sends debug text to an installed sink or to standard error, with one mutex guarding both the
 * choice and the output.
 */
#include "platform/win/kernel/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_outputLock;
std::function<void(const char*)> g_sink;
} // namespace

void OutputDebugStringA(LPCSTR lpOutputString)
{
    if (lpOutputString == nullptr)
        return;
    // Held while the sink runs, so texts from several threads do not overlap. A sink must not call
    // back into OutputDebugStringA, because the mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_outputLock);
    if (g_sink)
        g_sink(lpOutputString);
    else
        std::fputs(lpOutputString, stderr);
}

namespace pelvar
{
void SetDebugOutputSink(std::function<void(const char*)> sink)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    g_sink = std::move(sink);
}
} // namespace pelvar
