// The connection's own read and dispatch over a real socket: what a server sends once the
// client is linked, written in pieces the input chooses, while requests of four kinds wait for
// their replies. The stream is made of packets whose heads the target encodes (so that the
// fuzzer reaches the dispatch and the readers rather than stopping at the head's check), or of
// the input's raw bytes. Whatever arrives, the link must end the input without a crash, a leak
// or a hang, and every request must still be released cleanly.
//
// Input: a mode byte (bit 7: the rest is written as it stands; bits 0-6: the piece size less
// one, in bytes), then for packets, each: a target byte (low 3 bits: 0-3 the reply of the
// request of that number, 4 a control packet, 5-7 the packet id in the next two bytes), a tag
// byte, a flags byte, a body length (u16), the body; a body that runs past the input is cut.
#include "core/net/CheckUpdateData.h"
#include "core/net/ClockData.h"
#include "core/quotes/GridData.h"
#include "core/quotes/ValueData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/PacketHead.h"
#include "platform/wqc/WqcLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The listening side, made once for the process.
struct Listener
{
    int fd = -1;
    WORD port = 0;

    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            std::abort();
        port = ntohs(addr.sin_port);
    }
};

Listener& TheListener()
{
    static Listener listener;
    return listener;
}

// Reads and forgets what the client sent, so that its writes never block.
void Drain(int fd)
{
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0)
    {
    }
}

// The server's side of the stream: packets with heads made valid, or the raw input.
std::string BuildStream(fuzz::Input& in, bool bRaw, const std::vector<CNetworkData*>& requests)
{
    if (bRaw)
        return in.RestString();
    std::string stream;
    while (in.RestSize() > 0)
    {
        const uint8_t target = in.Byte();
        wqc::PacketHead head;
        switch (target & 7)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            head.packetId = requests[target & 3]->GetPacketID();
            break;
        case 4:
            head.packetId = 0;
            break;
        default:
            head.packetId = static_cast<WORD>(in.Byte() | in.Byte() << 8);
            break;
        }
        head.tag = in.Byte();
        head.flags = in.Byte();
        const size_t nWanted = in.Byte() | in.Byte() << 8;
        const size_t nBody = std::min(nWanted, in.RestSize());
        head.bodyLength = static_cast<DWORD>(nBody);
        BYTE bytes[wqc::kHeadSize];
        wqc::EncodeHead(bytes, head);
        stream.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
        stream.append(reinterpret_cast<const char*>(in.Rest()), nBody);
        for (size_t i = 0; i < nBody; ++i)
            (void)in.Byte();
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool ready = []
    {
        fuzz::EnsureProgramFolder();
        wqc::EnsureEventLoop();
        wqc::SetLogSink([](const char*) {}); // a line per bad packet would drown the run
        return true;
    }();
    (void)ready;
    Listener& listener = TheListener();

    fuzz::Input in(pData, nSize);
    const uint8_t mode = in.Byte();
    const size_t nPiece = 1 + (mode & 0x7F) * 16;

    INetwork* net = INetwork::CreateNetwork(0);
    if (net == nullptr || !net->Connect("127.0.0.1", listener.port, 0))
        __builtin_trap();
    int server = -1;
    wqc::PumpUntil(
        [&]
        {
            if (server < 0)
                server = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            return server >= 0 && net->GetState() == WQC_STATE_CONNECTED;
        },
        5000);
    if (server < 0 || net->GetState() != WQC_STATE_CONNECTED)
        __builtin_trap(); // the loopback link always comes up

    // Four requests under way, tags 1 to 4 in the order they are sent.
    std::vector<CNetworkData*> requests;
    requests.push_back(new CDS_ClockData);
    auto* value = new CDS_ValueData;
    value->AddGoods(fuzz::GoodsId(0));
    value->AddGoods(fuzz::GoodsId(3));
    requests.push_back(value);
    requests.push_back(new CDS_GridData);
    requests.push_back(new CDS_CheckUpdateData);
    for (CNetworkData* p : requests)
    {
        p->AddRef();
        net->Send(p);
    }

    const std::string stream = BuildStream(in, (mode & 0x80) != 0, requests);
    for (size_t at = 0; at < stream.size() && net->GetState() == WQC_STATE_CONNECTED;)
    {
        Drain(server);
        const ssize_t n = ::send(server, stream.data() + at, std::min(nPiece, stream.size() - at),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            at += static_cast<size_t>(n);
        else
        {
            pollfd p{server, POLLOUT, 0};
            (void)::poll(&p, 1, 1);
        }
        wqc::PumpEvents();
    }
    // The server goes away: the client must notice and come to rest.
    ::close(server);
    wqc::PumpUntil([&] { return net->GetState() != WQC_STATE_CONNECTED; }, 5000);

    for (CNetworkData* p : requests)
    {
        p->SetStatus(4);
        p->Release();
    }
    INetwork::ReleaseNetwork(&net);
    wqc::PumpEvents();
    return 0;
}
