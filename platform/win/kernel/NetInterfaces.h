#pragma once
// The machine's network interfaces with their hardware addresses, in interface-index order:
// what the program reads where Windows code asked the network adapters for their address.
#include <string>
#include <vector>

namespace pelvar
{

struct NetInterface
{
    unsigned index = 0;
    std::string name;
    bool loopback = false;
    std::vector<unsigned char> hardwareAddress; // empty when the interface has none
};

// Every interface the system lists, sorted by index; empty when they cannot be listed.
std::vector<NetInterface> ListNetworkInterfaces();

} // namespace pelvar
