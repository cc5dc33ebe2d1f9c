// Readers of what a server or a proxy sends before and around the replies: the packet head
// (every 16-byte window of the input, and a stream of heads and bodies as the connection frames
// it), the proxy hand-shake fed in pieces, and the suspension list's JSON document.
#include "core/diagnosis/TingPaiManager.h"
#include "fuzz/FuzzSupport.h"
#include "platform/wqc/PacketHead.h"
#include "platform/wqc/ProxyHandshake.h"

#include <cstring>
#include <string>

namespace
{

enum Reader
{
    kHeads,     // every window decoded; then the input framed as a stream of packets
    kHandshake, // option: proxy kind (low 3 bits) and piece size (high bits)
    kTingPai,   // the suspension list's reply document
    kReaderCount
};

void RunHeads(const fuzz::Input& in)
{
    const BYTE* p = in.Rest();
    const size_t n = in.RestSize();
    for (size_t i = 0; i + wqc::kHeadSize <= n; ++i)
    {
        wqc::PacketHead head;
        const wqc::HeadError error = wqc::DecodeHead(p + i, head);
        (void)wqc::HeadErrorText(error);
        if (error == wqc::HeadError::None)
        {
            // a head that decodes encodes to the same bytes
            BYTE again[wqc::kHeadSize];
            wqc::EncodeHead(again, head);
            if (head.bodyLength > wqc::kMaxBodyLength || std::memcmp(again, p + i, 14) != 0)
                __builtin_trap();
        }
    }
    // Framing as the connection does it: a head, then its body, until a head is refused or the
    // data runs out.
    for (size_t at = 0; at + wqc::kHeadSize <= n;)
    {
        wqc::PacketHead head;
        if (wqc::DecodeHead(p + at, head) != wqc::HeadError::None)
            break;
        if (n - at - wqc::kHeadSize < head.bodyLength)
            break;
        at += wqc::kHeadSize + head.bodyLength;
    }
}

void RunHandshake(fuzz::Input& in, uint8_t option)
{
    static const int kKinds[] = {WQC_PROXY_SOCKS4,      WQC_PROXY_SOCKS4A, WQC_PROXY_SOCKS5,
                                 WQC_PROXY_SOCKS5_AUTH, WQC_PROXY_HTTP,    WQC_PROXY_HTTP_AUTH};
    WQC_PROXYINFO proxy{};
    proxy.nType = kKinds[(option & 7) % std::size(kKinds)];
    std::strcpy(proxy.szHost, "127.0.0.1");
    proxy.nPort = 1080;
    std::strcpy(proxy.szUser, "user");
    std::strcpy(proxy.szPassword, "secret");
    wqc::ProxyHandshake handshake(proxy, "quote.example", 7709, 0x7F000001);
    if (handshake.Start().empty())
        return;
    const size_t piece = 1 + (option >> 3);
    std::string input;
    std::string output;
    const std::string data = in.RestString();
    for (size_t at = 0; at < data.size(); at += piece)
    {
        input.append(data, at, piece);
        const size_t before = input.size();
        const wqc::ProxyHandshake::Result r = handshake.Feed(input, output);
        if (input.size() > before)
            __builtin_trap(); // it only ever takes bytes away
        if (r != wqc::ProxyHandshake::NeedMore)
            break;
        if (output.size() > 4096)
            output.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    const int reader = in.Byte() % kReaderCount;
    const uint8_t option = in.Byte();
    switch (reader)
    {
    case kHeads:
        RunHeads(in);
        break;
    case kHandshake:
        RunHandshake(in, option);
        break;
    default:
    {
        CTingPaiManager& manager = CTingPaiManager::GetInstance();
        const std::string text = in.RestString();
        if (manager.ParseReply(text.data(), static_cast<int>(text.size())))
            for (int id :
                 {1600000, 2000001, static_cast<int>(fuzz::GoodsId(option % fuzz::kGoodsKinds))})
                manager.IsSuspendedAt(id, 20240105, 1000 + option);
        CTingPaiManager::DeleteInstance();
        break;
    }
    }
    return 0;
}
