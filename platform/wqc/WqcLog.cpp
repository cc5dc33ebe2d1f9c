/*
 * Formats diagnostic lines and hands them to a replaceable sink, or to stderr while none is set; a
 * mutex guards the sink.
 */
#include "platform/wqc/WqcLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace wqc
{

namespace
{
std::mutex g_lock;
std::function<void(const char*)> g_sink;
} // namespace

void SetLogSink(std::function<void(const char* line)> sink)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_sink = std::move(sink);
}

void Log(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text over 1023 characters is cut.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The sink is copied under the lock and called outside it, so it may itself call Log or
    // SetLogSink without a deadlock.
    std::function<void(const char*)> sink;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        sink = g_sink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "[wqc] %s\n", line);
}

} // namespace wqc
