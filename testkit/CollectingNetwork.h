#pragma once
// A connection that sends nothing: it keeps every request handed to it (and the reference a
// connection adopts) so that tests and benchmarks can look at what would have gone out.
// Header only, so that programs not linking the test kit can use it too.
#include "platform/wqc/Network.h"

#include <vector>

namespace testkit
{

class CollectingNetwork : public INetwork
{
public:
    ~CollectingNetwork() override
    {
        for (CNetworkData* p : sent)
            p->Release();
    }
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
    void Send(CNetworkData* p) override { sent.push_back(p); }
    BOOL SendEx(CNetworkData* p) override
    {
        Send(p);
        return TRUE;
    }
    BOOL HasRequest(CNetworkData*) override { return FALSE; }

    int state = WQC_STATE_CONNECTED;
    std::vector<CNetworkData*> sent;
};

} // namespace testkit
