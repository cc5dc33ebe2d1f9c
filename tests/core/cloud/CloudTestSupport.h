/*
 * Gives the cloud tests a common fixture and two counting clients. SetUp starts the service first
 * and then writes its address into the program's configuration, so a client should be created
 * after that. Tests plant values and faults in the service's store, let a client work on the event
 * loop, and compare the store, the recorded requests and the user's local files. The clients
 * forward their finish callback to the base class and add counters for the tests to wait on.
 */
#pragma once
// A program folder with the cloud stores of the test kit on a local HTTP service, the
// settings pointing at it, a manual clock and the cloud log lines collected.
#include "core/cloud/CloudClientNoIndex.h"
#include "core/cloud/CloudClientNoIndexVexo.h"
#include "core/cloud/CloudClientWithIndex.h"
#include "core/cloud/CloudLog.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"

#include "tests/core/CoreTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cloudtest
{

constexpr const char* kUid = "10001";
// ExpectNoTokenInLog searches for this exact text, so it has to be something no log line would
// contain by chance.
constexpr const char* kToken = "TOKEN-7f3a";

class CloudTest : public coretest::ProgramFolderTest
{
protected:
    // Runs once per suite, before its first test; the event loop is set up ahead of the HTTP
    // client.
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }

    void SetUp() override
    {
        testkit::AddCloudPages(m_service);
        ASSERT_TRUE(m_service.Start());
        // Both settings get the same address, so portal and stock requests land in one service and
        // are told apart by their path.
        const std::string host = m_service.BaseUrl();
        WritePrivateProfileString("Web", "CloudPortalHost", host.c_str(), GetConfigFilePath());
        WritePrivateProfileString("Web", "StockServiceHost", host.c_str(), GetConfigFilePath());
        SetCloudLogSink([this](int, const CString& strLine)
                        { m_log.push_back(strLine.GetString()); });
    }

    void TearDown() override
    {
        // The sink captured this fixture, so it is removed before m_log is destroyed; a later log
        // line would otherwise write into a dead object.
        SetCloudLogSink({});
        // The timeout is static and would outlast the fixture, so a value set by one test is put
        // back to 0 for the next.
        IHttpClient::SetTimeout(0);
        m_service.Stop();
    }

    // The user's data folder, in the program's backslash form.
    CString Root(const std::string& user = kUid) const
    {
        return CString(m_app.str().c_str()) + "UserData\\" + user.c_str() + "\\";
    }
    std::filesystem::path RootPath(const std::string& user = kUid) const
    {
        return m_app.path() / "UserData" / user;
    }
    std::string ReadLocal(const std::string& relative, const std::string& user = kUid) const
    {
        // The relative part must not be absolute: joining an absolute path with the / operator
        // would drop the user's folder.
        return testsupport::ReadFileBytes(RootPath(user) / relative);
    }
    bool LocalExists(const std::string& relative, const std::string& user = kUid) const
    {
        return std::filesystem::exists(RootPath(user) / relative);
    }
    void WriteLocal(const std::string& relative, const std::string& bytes,
                    const std::string& user = kUid)
    {
        testsupport::WriteFileBytes(RootPath(user) / relative, bytes);
    }

    std::optional<std::string> PortalValue(const std::string& type, const std::string& name)
    {
        // Looks only at kUid's values, and gives an empty optional when nothing is stored, which
        // differs from a stored empty text.
        return m_service.Store().Get(testkit::CloudValueKey(kUid, type, name));
    }
    void SetPortalValue(const std::string& type, const std::string& name, const std::string& v)
    {
        m_service.Store().Put(testkit::CloudValueKey(kUid, type, name), v);
    }
    void SetFault(const std::string& route, const std::string& fault)
    {
        // Faults are set through the same store as the values, under a key made from the route's
        // name, such as pstock.
        m_service.Store().Put(testkit::CloudFaultKey(route), fault);
    }

    // The requests whose path starts with the prefix, in the order they arrived.
    std::vector<testkit::HttpRequestInfo> RequestsTo(const std::string& prefix) const
    {
        std::vector<testkit::HttpRequestInfo> found;
        // rfind with position 0 can match only at the start of the path, so /pstock finds
        // /pstock/view/manage.php but not a path that has it further on.
        for (const auto& request : m_service.Requests())
            if (request.path.rfind(prefix, 0) == 0)
                found.push_back(request);
        return found;
    }
    // The "name" parameters of the portal writes, in order.
    std::vector<std::string> WrittenNames() const
    {
        // A name written twice appears twice, so a test can tell a repeated write from a single
        // one.
        std::vector<std::string> names;
        for (const auto& request : RequestsTo("/RoDuzuzUre/api/SetKeyValueVexo"))
            names.push_back(request.params.at("name"));
        return names;
    }
    std::vector<std::string> ReadNames() const
    {
        std::vector<std::string> names;
        for (const auto& request : RequestsTo("/RoDuzuzUre/api/GetValueByKeyVexo"))
            names.push_back(request.params.at("name"));
        return names;
    }

    // No log line may hold the login token.
    void ExpectNoTokenInLog() const
    {
        // Passes on an empty log too, so it says something only after a client has logged.
        for (const std::string& line : m_log)
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }

    testkit::HttpService m_service;
    std::vector<std::string> m_log;
};

// A whole-value client that counts what it finished and stored.
class NoIndexClient : public CCloudClientNoIndex
{
public:
    using CCloudClientNoIndex::CCloudClientNoIndex;
    int OnRequestFinished(CCloudRequest& request) override
    {
        ++finished;
        return CCloudClientNoIndex::OnRequestFinished(request);
    }
    // Replaces the base handler without calling it; just the keys are kept, in the order they were
    // stored.
    void OnValueStored(const CString& strKey) override { stored.push_back(strKey.GetString()); }
    int finished = 0;
    std::vector<std::string> stored;
};

// An indexed client whose items are texts, counting its finished downloads and requests.
class IndexClient : public CCloudClientWithIndex
{
public:
    // The record names and the number format are fixed here, so tests vary only the user, the
    // local-only switch, the token and the folder.
    IndexClient(const CString& strUserId, BOOL bLocalOnly, const CString& strToken,
                const CString& strRoot)
        : CCloudClientWithIndex(strUserId, bLocalOnly, strToken, strRoot, "DrawTool", "dt", "dtidx",
                                "dtsi", "index", "%.4f", "dt")
    {
    }
    bool GetItemText(const void* pItems, int nIndex, CString& strText) override
    {
        // The pointer is the one Put handed to PutRecord and must be a vector of strings; the cast
        // cannot check that, and the index is not checked either. An empty item returns false, so
        // in {"a", "", "b"} index 1 has no text.
        const auto& items = *static_cast<const std::vector<std::string>*>(pItems);
        strText = items[static_cast<size_t>(nIndex)].c_str();
        return !strText.IsEmpty();
    }
    void OnDownloadFinished(const CString&) override { ++downloads; }
    int OnRequestFinished(CCloudRequest& request) override
    {
        ++finished;
        return CCloudClientWithIndex::OnRequestFinished(request);
    }
    bool Put(const std::string& name, const std::vector<std::string>& items)
    {
        // PutRecord needs a text to fill, which is dropped here; only its success is returned.
        CString strText;
        return PutRecord(&items, static_cast<int>(items.size()), name.c_str(), strText);
    }
    int downloads = 0;
    int finished = 0;
};

} // namespace cloudtest
