/*
 * Tests CServerListManager, first in memory and then with its two list files. Servers live in a
 * user list and a built-in list, returned in that order and each newest first, and a name exists
 * only once across both. Loading a file therefore leaves its hosts in reverse, while saving writes
 * them as they stand in memory. A missing or damaged file costs only its own hosts, and an
 * unusable host only itself.
 */
#include "core/net/ServerListManager.h"

#include <gtest/gtest.h>

namespace
{

std::vector<CString> Names(const CServerListManager& m)
{
    std::vector<ServerIPAddress*> all;
    m.GetAllServers(all);
    std::vector<CString> out;
    for (ServerIPAddress* p : all)
        out.push_back(p->m_strName);
    return out;
}

} // namespace

TEST(ServerListManager, NewServersGoToTheFrontOfTheirList)
{
    CServerListManager m;
    EXPECT_TRUE(m.AddServer(0, "A", "10.0.0.1", 80, 0));
    EXPECT_TRUE(m.AddServer(0, "B", "10.0.0.2", 80, 0));
    EXPECT_TRUE(m.AddServer(1, "Mine", "10.0.0.9", 8000, 1));
    EXPECT_TRUE(m.AddServer(0, "C", "10.0.0.3", 80, 0));
    // The user list first, then the built-in one, each newest first.
    EXPECT_EQ((std::vector<CString>{"Mine", "C", "B", "A"}), Names(m));

    std::vector<ServerIPAddress*> all;
    m.GetAllServers(all);
    EXPECT_EQ(all[0]->m_nId, m.FindServer(all[0]->m_nId)->m_nId);
    // all[3] is A, the first one added, and all[2] is B, so the older server has the smaller id
    // although it stands later.
    EXPECT_LT(all[3]->m_nId, all[2]->m_nId) << "ids count up";
    EXPECT_EQ(nullptr, m.FindServer(0));
    EXPECT_EQ(nullptr, m.FindServer(-1));
}

TEST(ServerListManager, ASameNameUpdatesTheServerInItsOwnList)
{
    CServerListManager m;
    m.AddServer(0, "Shanghai", "10.0.0.1", 80, 0);
    std::vector<ServerIPAddress*> all;
    m.GetAllServers(all);
    // Kept to tell an update in place from a removal followed by a new entry, which would get
    // another id.
    const int id = all[0]->m_nId;

    // Announced again, or entered by the user under another letter case: one server.
    EXPECT_FALSE(m.AddServer(1, "SHANGHAI", "10.0.0.2", 8080, 1));
    // False means that no server was added, not that nothing happened: address, port and protocol
    // are replaced. The id, the first spelling and kind 0 stay, although the call passed kind 1.
    m.GetAllServers(all);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(id, all[0]->m_nId);
    EXPECT_EQ(CString("Shanghai"), all[0]->m_strName);
    EXPECT_EQ(CString("10.0.0.2"), all[0]->m_strAddress);
    EXPECT_EQ(8080, all[0]->m_nPort);
    EXPECT_EQ(1, all[0]->m_nProtocol);
    EXPECT_EQ(0, all[0]->m_nKind);

    // Here false does mean that nothing changed, so the result alone does not tell an update from
    // an ignored call.
    EXPECT_FALSE(m.AddServer(0, nullptr, "10.0.0.3", 80, 0));
    EXPECT_FALSE(m.AddServer(0, "X", nullptr, 80, 0));
    m.GetAllServers(all);
    EXPECT_EQ(1u, all.size());
}

// The two list files ------------------------------------------------------------------------

#include "core/base/FileRoutines.h"
#include "core/base/SignedXml.h"
#include "tests/core/CoreTestSupport.h"

namespace
{

struct HostFields
{
    CString name, address;
    int port, protocol, kind;
    bool operator==(const HostFields&) const = default;
};

// The braces below fill HostFields by position, so reordering its three int fields would swap
// values without a compile error.
std::vector<HostFields> Hosts(const CServerListManager& m)
{
    std::vector<ServerIPAddress*> all;
    m.GetAllServers(all);
    std::vector<HostFields> out;
    for (ServerIPAddress* p : all)
        out.push_back({p->m_strName, p->m_strAddress, p->m_nPort, p->m_nProtocol, p->m_nKind});
    return out;
}

class ServerListFilesTest : public coretest::ProgramFolderTest
{
protected:
    void WriteList(const char* name, const std::string& hosts)
    {
        testsupport::WriteFileBytes(AppFile(std::string("L2Data/") + name),
                                    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<root>\n" +
                                        hosts + "</root>\n");
    }
    CServerListManager m;
};

} // namespace

TEST_F(ServerListFilesTest, HostsLoadInReverseAndSaveAsTheyStand)
{
    // B has neither port nor protocol and shows the defaults, 80 and 0. The blanks around A must
    // be gone after loading.
    WriteList("L2Host.xdat", "<host name=\" A \" ip=\"10.0.0.1\" port=\"8001\" protocol=\"1\"/>"
                             "<host name=\"B\" ip=\"b.example.cn\"/>"
                             "<host name=\"C\" ip=\"10.0.0.3\" port=\"8003\"/>");
    m.Load();
    const std::vector<HostFields> loaded = {{"C", "10.0.0.3", 8003, 0, 0},
                                            {"B", "b.example.cn", 80, 0, 0},
                                            {"A", "10.0.0.1", 8001, 1, 0}};
    EXPECT_EQ(loaded, Hosts(m));

    ASSERT_TRUE(m.Save());
    const std::string saved = testsupport::ReadFileBytes(AppFile("L2Data/L2Host.xdat"));
    EXPECT_NE(saved.find("encoding=\"gb2312\""), std::string::npos) << saved;
    EXPECT_TRUE(VerifyXdatFile(CServerListManager::GetBuiltinListPath())) << "signed";
    // Positions in the text stand for the order of the hosts. A name that is not found gives npos,
    // the largest size_t, so asserting a alone is enough: c < b < a then proves that the other two
    // were found.
    const size_t c = saved.find("name=\"C\""), b = saved.find("name=\"B\""),
                 a = saved.find("name=\"A\"");
    ASSERT_NE(a, std::string::npos) << saved;
    EXPECT_LT(c, b);
    EXPECT_LT(b, a);
    EXPECT_NE(saved.find("<root>"), std::string::npos);
    EXPECT_NE(saved.find("port=\"8003\""), std::string::npos);
    // An empty user list leaves its file alone: here it never existed.
    EXPECT_FALSE(std::filesystem::exists(AppFile("L2Data/L2Host_user.xdat")));

    // What was saved loads back in reverse once more: A, B, C.
    CServerListManager again;
    again.Load();
    ASSERT_EQ(3u, Hosts(again).size());
    EXPECT_EQ(CString("A"), Hosts(again)[0].name);
    EXPECT_EQ(CString("C"), Hosts(again)[2].name);
}

TEST_F(ServerListFilesTest, TheLaterOfTwoNamesWinsAndUserHostsJoinBuiltinOnes)
{
    WriteList("L2Host.xdat", "<host name=\"SH\" ip=\"10.0.0.1\" port=\"81\"/>"
                             "<host name=\"sh\" ip=\"10.0.0.2\" port=\"82\" protocol=\"1\"/>"
                             "<host name=\"SZ\" ip=\"10.0.1.1\"/>");
    // SZ is already a built-in server, so this entry changes its address and port to 83 but leaves
    // it kind 0; only Mine becomes a user host. That result needs the built-in file to be read
    // first.
    WriteList("L2Host_user.xdat", "<host name=\"Mine\" ip=\"192.168.1.5\" port=\"9000\"/>"
                                  "<host name=\"SZ\" ip=\"10.0.1.9\" port=\"83\"/>");
    m.Load();
    const std::vector<HostFields> want = {{"Mine", "192.168.1.5", 9000, 0, 1},
                                          {"SZ", "10.0.1.9", 83, 0, 0},
                                          {"SH", "10.0.0.2", 82, 1, 0}};
    EXPECT_EQ(want, Hosts(m));
}

TEST_F(ServerListFilesTest, EmptyUserListKeepsItsFile)
{
    WriteList("L2Host.xdat", "<host name=\"A\" ip=\"10.0.0.1\"/>");
    // Written on one line and without an encoding, unlike the files WriteList makes, so that a
    // rewrite would likely show in the bytes even with the same host.
    const std::string user = "<?xml version=\"1.0\"?><root><host name=\"U\" ip=\"u\"/></root>";
    testsupport::WriteFileBytes(AppFile("L2Data/L2Host_user.xdat"), user);
    m.Load();
    // The user host went away in memory; saving must not empty the file on disk.
    std::vector<ServerIPAddress*> all;
    m.GetAllServers(all);
    ASSERT_EQ(2u, all.size());
    m.Clear();
    m.AddServer(CServerListManager::KIND_BUILTIN, "A", "10.0.0.1", 80, 0);
    // Leaving out the empty user list does not count as a failure.
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(user, testsupport::ReadFileBytes(AppFile("L2Data/L2Host_user.xdat")));
}

TEST_F(ServerListFilesTest, BadFilesAndHostsAreSkipped)
{
    // Missing files: empty lists.
    m.AddServer(0, "Stale", "10.9.9.9", 80, 0);
    // Loading starts from empty lists, so Stale goes even though no file replaces it.
    m.Load();
    EXPECT_TRUE(Hosts(m).empty());

    // A file cut in the middle of a host: empty, and the previous content is gone from memory.
    WriteList("L2Host_user.xdat", "<host name=\"U\" ip=\"10.0.0.7\"/>");
    testsupport::WriteFileBytes(AppFile("L2Data/L2Host.xdat"),
                                "<?xml version=\"1.0\"?><root><host name=\"A\" ip=\"10.");
    m.Load();
    ASSERT_EQ(1u, Hosts(m).size());
    EXPECT_EQ(CString("U"), Hosts(m)[0].name);

    // Hosts with an unusable address or port are left out; the good ones stay.
    WriteList("L2Host.xdat", "<host name=\"Good\" ip=\"10.0.0.1\" port=\"65535\"/>"
                             "<host name=\"NoIp\"/>"
                             "<host name=\"Cmd\" ip=\"10.0.0.1;rm -rf\"/>"
                             "<host name=\"Zero\" ip=\"10.0.0.2\" port=\"0\"/>"
                             "<host name=\"Big\" ip=\"10.0.0.3\" port=\"65536\"/>"
                             "<host name=\"Neg\" ip=\"10.0.0.4\" port=\"-1\"/>"
                             "<host name=\"Word\" ip=\"10.0.0.5\" port=\"http\"/>"
                             "<host name=\"One\" ip=\"10.0.0.6\" port=\"1\"/>"
                             "<other name=\"X\" ip=\"10.0.0.8\"/>");
    // Ports run from 1 to 65535: both limits are kept, while 0, 65536, -1 and a word drop their
    // host. The element called other is ignored despite usable attributes. U comes back because
    // its file is still there and is read again.
    m.Load();
    const std::vector<HostFields> want = {{"U", "10.0.0.7", 80, 0, 1},
                                          {"One", "10.0.0.6", 1, 0, 0},
                                          {"Good", "10.0.0.1", 65535, 0, 0}};
    EXPECT_EQ(want, Hosts(m));
}
