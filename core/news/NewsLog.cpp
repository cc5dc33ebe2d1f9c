/*
 * Joins the provider's name and the complaint into one line and hands it to the sink, or to the
 * program log while none is set.
 */
#include "core/news/NewsLog.h"

#include "core/base/Debugger.h"

#include <utility>

namespace news
{

namespace
{
std::function<void(const CString&)>& NewsLogSink()
{
    // Built on the first call, so a sink can be set even during static initialisation.
    static std::function<void(const CString&)> sink;
    return sink;
}
} // namespace

void LogNewsLine(const char* pszWho, const CString& strWhat)
{
    const CString strLine = CString(pszWho) + ": " + strWhat;
    if (NewsLogSink())
        NewsLogSink()(strLine);
    else
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "%s\r\n", strLine.GetString());
}

void SetNewsLogSink(std::function<void(const CString&)> sink)
{
    NewsLogSink() = std::move(sink);
}

} // namespace news
