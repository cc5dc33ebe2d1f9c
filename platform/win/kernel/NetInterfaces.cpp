/*
 * Lists the network interfaces by walking the getifaddrs list, keeping its link-level entries and
 * copying them into values sorted by index. An interface's IP address entries are skipped, so they
 * add no duplicates.
 */
#include "platform/win/kernel/NetInterfaces.h"

#include <algorithm>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

namespace pelvar
{

std::vector<NetInterface> ListNetworkInterfaces()
{
    std::vector<NetInterface> result;
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return result;
    for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next)
    {
        // The link-level entry of each interface carries its index and hardware address.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* pLink = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        NetInterface item;
        item.index = static_cast<unsigned>(pLink->sll_ifindex);
        item.name = p->ifa_name ? p->ifa_name : "";
        item.loopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
        // The reported length is capped at the size of the array, so a longer address is cut
        // instead of read past its end. Ethernet gives 6 bytes.
        const unsigned nLength = std::min<unsigned>(pLink->sll_halen, sizeof(pLink->sll_addr));
        item.hardwareAddress.assign(pLink->sll_addr, pLink->sll_addr + nLength);
        result.push_back(std::move(item));
    }
    // The names and addresses were copied above, so nothing in result points into the freed list.
    freeifaddrs(pList);
    std::stable_sort(result.begin(), result.end(),
                     [](const NetInterface& a, const NetInterface& b)
                     { return a.index < b.index; });
    return result;
}

} // namespace pelvar
