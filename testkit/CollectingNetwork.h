#pragma once
// A connection that sends nothing: it keeps every request handed to it (and the reference a
// connection adopts) so that tests and benchmarks can look at what would have gone out.
// Header only, so that programs not linking the test kit can use it too.
#include "platform/wqc/Network.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace testkit
{

class CollectingNetwork : public INetwork
{
public:
    ~CollectingNetwork() override { Clear(); }
    void SetStatusListener(INetworkStatusListener*) override {}
    void EnableProxy(BOOL) override {}
    void SetProxy(const WQC_PROXYINFO*) override {}
    void SetTimeout(DWORD) override {}
    void SetLogined(BOOL) override {}
    BOOL Connect(LPCSTR, int, int) override { return TRUE; }
    BOOL GetCurServer(CString&, int&) override { return FALSE; }
    void Reconnect() override {}
    void Close() override {}
    BOOL NeedReconnect() override { return FALSE; }
    int GetState() override { return state; }
    void RemoveRequest(WORD) override {}
    // Beyond keepAtMost the oldest requests are let go, so that a long benchmark loop does not
    // pile them up (0 drops each one at once).
    void Send(CNetworkData* p) override
    {
        sent.push_back(p);
        while (sent.size() > keepAtMost)
        {
            sent.front()->Release();
            sent.erase(sent.begin());
        }
    }
    BOOL SendEx(CNetworkData* p) override
    {
        Send(p);
        return TRUE;
    }
    BOOL HasRequest(CNetworkData*) override { return FALSE; }

    // The newest request kept, as the type the caller knows it to be.
    template <class T = CNetworkData> T* Last() const
    {
        return sent.empty() ? nullptr : static_cast<T*>(sent.back());
    }
    void Clear()
    {
        for (CNetworkData* p : sent)
            p->Release();
        sent.clear();
    }

    int state = WQC_STATE_CONNECTED;
    std::size_t keepAtMost = std::numeric_limits<std::size_t>::max();
    std::vector<CNetworkData*> sent;
};

} // namespace testkit
