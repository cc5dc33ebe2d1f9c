#pragma once
// A plain client socket to a server of the test kit on this machine, for tests and benchmarks
// that speak the quote protocol byte for byte.
#include <cstdint>

namespace testkit
{

// A socket connected to 127.0.0.1:port, or -1 (nothing left open) when the connection failed.
int ConnectLoopback(uint16_t port);

} // namespace testkit
