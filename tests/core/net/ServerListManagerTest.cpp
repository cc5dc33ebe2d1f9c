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
    const int id = all[0]->m_nId;

    // Announced again, or entered by the user under another letter case: one server.
    EXPECT_FALSE(m.AddServer(1, "SHANGHAI", "10.0.0.2", 8080, 1));
    m.GetAllServers(all);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(id, all[0]->m_nId);
    EXPECT_EQ(CString("Shanghai"), all[0]->m_strName);
    EXPECT_EQ(CString("10.0.0.2"), all[0]->m_strAddress);
    EXPECT_EQ(8080, all[0]->m_nPort);
    EXPECT_EQ(1, all[0]->m_nProtocol);
    EXPECT_EQ(0, all[0]->m_nKind);

    EXPECT_FALSE(m.AddServer(0, nullptr, "10.0.0.3", 80, 0));
    EXPECT_FALSE(m.AddServer(0, "X", nullptr, 80, 0));
    m.GetAllServers(all);
    EXPECT_EQ(1u, all.size());
}
