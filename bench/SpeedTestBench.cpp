// A speed-test pass over 20 load-balance servers on the in-process test server, from Start to
// the choice of the server, beside 20 plain connect-and-answer round trips of the same request
// on connections of their own: "vs_ref" near 1 says the manager adds little to the network's
// own cost (its hidden window's deferred reports, the tasks, the choice).
#include "Reference.h"
#include "core/net/LoginData.h"
#include "core/net/ServerListManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Network.h"
#include "shell/connect/SpeedTestManager.h"
#include "testkit/LoginService.h"
#include "testkit/QuoteServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Compares the speed-test manager's full pass with the same number of bare connections, both
// against one local server. Each side starts its work and then pumps events until a listener
// reports the end: PassDone through a flag, the RoundTrip objects through a common counter. The
// manager and the server list are singletons, so the benchmark clears the list and takes its
// listener off again when it is done.
constexpr int kServers = 20;

class PassDone : public ISpeedTestResultListener
{
public:
    void OnSpeedTestComplete(SpeedTestResult*) override {}
    void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>&) override { done = true; }
    bool done = false;
};

// One connection that sends the request once connected and counts the answer.
class RoundTrip : public INetworkStatusListener, public ISockDataListener
{
public:
    explicit RoundTrip(int& answers) : m_answers(answers) {}
    void OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState) override
    {
        if (nKind == WQC_EVENT_CONNECT && nState == WQC_STATE_CONNECTED)
        {
            // The reference taken here keeps the request alive until Close, whatever the network
            // does with its own.
            m_pRequest = new CDS_L2LBTestSpeedData;
            m_pRequest->AddRef();
            m_pRequest->AddListener(this);
            pNetwork->Send(m_pRequest);
        }
    }
    void OnSockDataRefreshed(CNetworkData*) override { ++m_answers; }
    void Close()
    {
        // Null when the connection never came up, as no request was made then.
        if (m_pRequest)
        {
            m_pRequest->RemoveListener(this);
            m_pRequest->SetStatus(5);
            m_pRequest->Release();
        }
    }

private:
    int& m_answers;
    CDS_L2LBTestSpeedData* m_pRequest = nullptr;
};

void BM_SpeedTestPass(benchmark::State& state)
{
    // The last argument 0 keeps a platform the user has already set. Qt reads the variable when
    // the application is created, so this comes before the next line.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pelvar::EnsureGuiApplication();
    testkit::QuoteServer server;
    if (!server.Start())
    {
        state.SkipWithError("no test server");
        return;
    }
    testkit::LoginService login(server);
    CServerListManager& list = CServerListManager::GetInstance();
    list.Clear();
    // All the entries lead to the same port and differ only by name, lb0 to lb19.
    for (int i = 0; i < kServers; ++i)
        list.AddServer(0, ("lb" + std::to_string(i)).c_str(), "127.0.0.1", server.Port(), 0);
    // These pointers are used by every pass, so the list is not cleared until the runs are over.
    std::vector<ServerIPAddress*> servers;
    list.GetAllServers(servers);
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    PassDone listener;
    manager.AddListener(&listener);

    auto pass = [&]
    {
        // Without the reset, the flag left by the pass before would end the wait at once.
        listener.done = false;
        manager.Start(servers);
        pelvar::PumpUntil([&] { return listener.done; }, 20000);
        benchmark::DoNotOptimize(manager.GetBestServer());
    };
    auto plain = [&]
    {
        int answers = 0;
        // The copies are made before a request exists, and their references all lead to the same
        // counter. The vector keeps its size afterwards, so the listener addresses given to the
        // networks stay valid.
        std::vector<RoundTrip> trips(kServers, RoundTrip(answers));
        std::vector<INetwork*> networks;
        for (RoundTrip& trip : trips)
        {
            INetwork* p = INetwork::CreateNetwork(0);
            // Set before Connect, so that the connected event finds its listener.
            p->SetStatusListener(&trip);
            p->Connect("127.0.0.1", server.Port(), 0);
            networks.push_back(p);
        }
        pelvar::PumpUntil([&] { return answers >= kServers; }, 20000);
        for (size_t i = 0; i < networks.size(); ++i)
        {
            // The request is let go and the listener unhooked before the connection closes, so the
            // closing reports nothing to a trip that is about to be destroyed.
            trips[i].Close();
            networks[i]->SetStatusListener(nullptr);
            networks[i]->Close();
            INetwork::ReleaseNetwork(&networks[i]);
        }
    };
    benchref::RunBeside(state, pass, kServers, plain, kServers);
    state.SetItemsProcessed(state.iterations() * kServers);
    // The manager outlives this function, while the listener is a local.
    manager.RemoveListener(&listener);
    list.Clear();
}
BENCHMARK(BM_SpeedTestPass)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
