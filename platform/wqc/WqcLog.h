#pragma once
// Diagnostics of the network layer. Lines go to stderr until the program installs its logger.
#include <functional>

namespace wqc
{

void SetLogSink(std::function<void(const char* line)> sink);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace wqc
