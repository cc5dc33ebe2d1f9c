// An indexed cloud download of 500 records of which 10 changed, beside the same download with
// all 500 changed: the ratio shows what the index saves. Both run against the test kit's
// portal on 127.0.0.1, so the figure includes one local HTTP exchange per fetched record.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/cloud/CloudClientWithIndex.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Serves 500 small records from a local HTTP service and times how long an indexed client takes to
// catch up after some of them change. CloudBenchWorld prepares two versions of each record, Flip
// swaps versions in the service's store and rewrites the index, and Download runs one request
// until the client reports its end. Each Flip must be followed by a Download, so that the local
// copies match the store before the next change. The timed steps include the Flip.
constexpr int kCloudBenchRecords = 500;
constexpr int kCloudBenchChanged = 10;

class BenchIndexClient : public CCloudClientWithIndex
{
public:
    // These strings must agree with Flip: "10001", "dt" and "index" form the store keys, while
    // "dtidx" and "dtsi" are names inside the index text.
    explicit BenchIndexClient(const CString& strRoot)
        : CCloudClientWithIndex("10001", FALSE, "bench-token", strRoot, "DrawTool", "dt", "dtidx",
                                "dtsi", "index", "%.4f", "dt")
    {
    }
    // The counter is how Download learns that a request has ended.
    void OnDownloadFinished(const CString&) override { ++downloads; }
    int downloads = 0;
};

// The portal with 500 records in two versions each; Flip switches the first n records to their
// other version and stores the new index.
class CloudBenchWorld
{
public:
    CloudBenchWorld() : m_folder("cloudbench", {"UserData"})
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
        testkit::AddCloudPages(m_service);
        if (!m_service.Start())
            throw std::runtime_error("cannot start the HTTP service");
        // The address comes from the running service, so Start must come first, and it is stored
        // before the client is made.
        WritePrivateProfileString("Web", "CloudPortalHost", m_service.BaseUrl().c_str(),
                                  GetConfigFilePath());
        m_client = std::make_unique<BenchIndexClient>(GetAppPath() + "UserData\\10001\\");
        for (int i = 0; i < kCloudBenchRecords; ++i)
        {
            const std::string name = std::to_string(1000000 + i);
            for (int v = 0; v < 2; ++v)
            {
                std::vector<CString> items;
                // The two versions of a record differ only in "v". Record 3, item 2 has x = 3 * 31
                // + 2 = 95 in both.
                for (int k = 0; k < 8; ++k)
                    items.push_back(("{\"dt\":\"" + std::to_string(k) + "\",\"x\":" +
                                     std::to_string(i * 31 + k) + ",\"v\":" + std::to_string(v) +
                                     ",\"p\":[12.5,13.75,1700000000]}")
                                        .c_str());
                CString strDigest;
                CString strText;
                // The client's own routine makes the text and digest, so the digests in the index
                // are computed the same way as the client's.
                m_client->BuildRecordLine(items, name.c_str(), strDigest, strText);
                m_versions[v].push_back({name, strText.GetString(), strDigest.GetString()});
            }
            m_current.push_back(0);
        }
        // Flip(0) changes no version but stores all the records, giving the first download a full
        // set.
        Flip(0);
        Download(); // every record local once
    }

    // n must lie between 0 and 500, since it indexes m_current directly. After Flip(10) the first
    // ten records are at version 1; a following Flip(500) returns those to 0 and moves the other
    // 490 to 1, so each flipped record differs from its last stored text.
    void Flip(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_current[i] ^= 1;
            const auto& record = m_versions[m_current[i]][static_cast<size_t>(i)];
            m_service.Store().Put(testkit::CloudValueKey("10001", "dt", record.name), record.text);
        }
        if (n == 0)
            for (const auto& record : m_versions[0])
                m_service.Store().Put(testkit::CloudValueKey("10001", "dt", record.name),
                                      record.text);
        std::string index = "{\"dtidx\":[\r\n";
        // The index lists all 500 records on each call, changed or not, with the digest of the
        // version now in the store.
        for (int i = 0; i < kCloudBenchRecords; ++i)
        {
            const auto& record = m_versions[m_current[i]][static_cast<size_t>(i)];
            index += (i ? ",\r\n" : "") + std::string("{\"dtsi\":\"") + record.name +
                     "\",\"m5\":\"" + record.digest + "\"}";
        }
        m_service.Store().Put(testkit::CloudValueKey("10001", "dt", "index"), index + "\r\n]}\r\n");
    }

    void Download()
    {
        // Read before sending, so a download that finishes inside SendRequest is still noticed.
        const int nBefore = m_client->downloads;
        CCloudRequest request;
        m_client->SendRequest("", request);
        if (!wqc::PumpUntil([&] { return m_client->downloads > nBefore; }, 120000))
            throw std::runtime_error("download did not finish");
    }

private:
    struct BenchRecord
    {
        std::string name;
        std::string text;
        std::string digest;
    };
    // Members are destroyed in reverse order: the client goes before the service it talks to, and
    // the folder goes last.
    benchsupport::ProgramFolder m_folder;
    testkit::HttpService m_service;
    std::unique_ptr<BenchIndexClient> m_client;
    std::vector<BenchRecord> m_versions[2];
    // For each record, 0 or 1: which of the two versions the store holds.
    std::vector<int> m_current;
};

void BM_IndexedDownloadFewChanged(benchmark::State& state)
{
    CloudBenchWorld world;
    benchref::RunBeside(
        state,
        [&]
        {
            world.Flip(kCloudBenchChanged);
            world.Download();
        },
        kCloudBenchRecords,
        [&]
        {
            world.Flip(kCloudBenchRecords);
            world.Download();
        },
        kCloudBenchRecords);
}
// The fixed count stops the library from choosing its own number of iterations, which would be
// slow with hundreds of HTTP exchanges in each.
BENCHMARK(BM_IndexedDownloadFewChanged)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
