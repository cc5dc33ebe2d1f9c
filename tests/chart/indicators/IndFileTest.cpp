// The indicator files: the system and user indicator files, the parameter file, the combination
// and common-indicator files, their damage and their saves.
#include "chart/indicators/XGIndGroupReader.h"
#include "chart/indicators/XGIndTest.h"
#include "core/base/ParamFile.h"
#include "tests/chart/ChartTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using charttest::IndFileBytes;
using charttest::MakeInd;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Writes indicator files as raw bytes, loads them through the library and checks what was kept,
// then often saves and reads the result back with a fresh CQNIndClass. The system file carries
// file id 1 and the user file id 2, and both define MACD, so load order and file id decide which
// text is seen and which is written. Other tests cut or falsify the bytes and count the records
// that survive. Parameter, combination and common-indicator files are handled in the same way, the
// combination groups through a globally registered reader.
class IndFileTest : public charttest::LibraryFixture
{
protected:
    void WriteSys(int nVersion = 3)
    {
        WriteFileBytes(AppFile("Dat/Sys2.daf"),
                       IndFileBytes(nVersion, 1, "系统", "系统二",
                                    {MakeInd("MACD", "SYS:C;"), MakeInd("KDJ", "K:C;", 2)}));
    }
    void WriteSelf()
    {
        WriteFileBytes(AppFile("Self/Self.daf"), IndFileBytes(3, 2, "自编", "自编二",
                                                              {MakeInd("MACD", "SELF:C;", 5, TRUE),
                                                               MakeInd("MYIND", "M:O;", 6, TRUE)}));
    }
    std::set<std::string> NamesIn(const CString& strPath)
    {
        // A separate object reads the file, so indicators already in Library() cannot hide one
        // that is absent from it. The set drops the file order.
        CQNIndClass other;
        other.LoadIndFile(strPath);
        std::set<std::string> names;
        for (INT_PTR i = 0; i < other.m_arrInd.GetSize(); ++i)
            names.insert(other.m_arrInd[i].m_strName.StdString());
        return names;
    }
    const CQNInd& Ind(const char* pszName)
    {
        const int i = Library().FindInd(pszName);
        EXPECT_GE(i, 0) << pszName;
        // EXPECT_GE does not end the test, so a name that is not found falls back to entry 0
        // instead of indexing with -1. The library must therefore hold at least one indicator.
        return Library().m_arrInd[i < 0 ? 0 : i];
    }
};

TEST_F(IndFileTest, SystemThenUserFileFirstDefinitionWinsAndTheUsersCopySurvivesItsSave)
{
    WriteSys();
    WriteSelf();
    EXPECT_EQ(2, Library().LoadIndFile(GetSysIndFilePath()));
    // The result counts the records read, not those added: the user file gives 2 although the
    // library only grows from 2 to 3.
    EXPECT_EQ(2, Library().LoadIndFile(GetSelfIndFilePath()));

    // The shared name keeps the system text; the file id and header texts are the user file's.
    ASSERT_EQ(3, Library().m_arrInd.GetSize());
    EXPECT_EQ(CString("SYS:C;"), Ind("MACD").m_strFormula);
    EXPECT_EQ(1, Ind("MACD").m_nFileID);
    EXPECT_EQ(CString("系统"), Ind("MACD").m_strIDText);
    EXPECT_EQ(2, Ind("MYIND").m_nFileID);
    EXPECT_EQ(CString("自编"), Ind("MYIND").m_strIDText);
    // The library's own file id and header texts follow the file loaded last, while each indicator
    // keeps those of the file it came from.
    EXPECT_EQ(2, Library().m_nFileID);
    EXPECT_EQ(CString("自编"), Library().m_strHeader1);
    EXPECT_EQ(CString("自编二"), Library().m_strHeader2);

    // Saving the user file keeps its own definition of the shared name.
    ASSERT_TRUE(Library().SaveIndFile(GetSelfIndFilePath(), 2, ""));
    CQNIndClass reread;
    EXPECT_EQ(2, reread.LoadIndFile(GetSelfIndFilePath()));
    const int i = reread.FindInd("MACD");
    ASSERT_GE(i, 0);
    EXPECT_EQ(CString("SELF:C;"), reread.m_arrInd[i].m_strFormula);
    EXPECT_TRUE(reread.m_arrInd[i].m_bUser);
    EXPECT_GE(reread.FindInd("MYIND"), 0);
    // The first header text is the one passed to SaveIndFile, here empty, and not the one loaded
    // earlier.
    EXPECT_EQ(CString(""), reread.m_strHeader1);

    // The system file is written with the user file's second header text.
    ASSERT_TRUE(Library().SaveIndFile(GetSysIndFilePath(), 1, ""));
    CQNIndClass sys;
    sys.LoadIndFile(GetSysIndFilePath());
    EXPECT_EQ(CString("自编二"), sys.m_strHeader2);
    EXPECT_EQ(CString("SYS:C;"), sys.m_arrInd[sys.FindInd("MACD")].m_strFormula);
}

TEST_F(IndFileTest, SavesTakeTheIndicatorsOfTheirFileId)
{
    WriteSys();
    WriteSelf();
    Library().LoadIndFile(GetSysIndFilePath());
    Library().LoadIndFile(GetSelfIndFilePath());
    // File id 0 selects the indicators of both files, with MACD once. MACD appears under 1 and
    // under 2 because each file has its own definition, and an id without indicators still
    // produces a loadable file.
    const struct
    {
        int nFileID;
        std::set<std::string> names;
    } cases[] = {
        {0, {"KDJ", "MACD", "MYIND"}},
        {1, {"KDJ", "MACD"}},
        {2, {"MACD", "MYIND"}},
        {3, {}},
    };
    for (const auto& c : cases)
    {
        // Each case writes to the same path, so a save must replace the former content completely.
        // Otherwise the empty set for id 3 would show names left by id 2.
        const CString strPath = Path("Out.daf");
        ASSERT_TRUE(Library().SaveIndFile(strPath, c.nFileID, "头"));
        EXPECT_EQ(c.names, NamesIn(strPath)) << "file id " << c.nFileID;
        CQNIndClass other;
        other.LoadIndFile(strPath);
        EXPECT_EQ(c.nFileID, other.m_nFileID);
        EXPECT_EQ(CString("头"), other.m_strHeader1);
    }
}

TEST_F(IndFileTest, AnEditedIndicatorGoesBackToItsOwnFileOnly)
{
    WriteSys();
    WriteSelf();
    Library().LoadIndFile(GetSysIndFilePath());
    Library().LoadIndFile(GetSelfIndFilePath());
    // With both files gone, the existence of a file afterwards shows which one a save has written.
    // The loaded indicators stay in memory and are the source for these saves.
    std::filesystem::remove(AppFile("Dat/Sys2.daf"));
    std::filesystem::remove(AppFile("Self/Self.daf"));
    CQNInd other = MakeInd("LOOSE", "L:C;");
    // Only ids 1 and 2 lead to a file. For the others SaveFileOf returns false and creates
    // nothing.
    for (int nFileID : {0, 3, -1})
    {
        other.m_nFileID = nFileID;
        EXPECT_FALSE(Library().SaveFileOf(other)) << nFileID;
    }
    EXPECT_FALSE(std::filesystem::exists(AppFile("Dat/Sys2.daf")));
    EXPECT_FALSE(std::filesystem::exists(AppFile("Self/Self.daf")));

    ASSERT_TRUE(Library().SaveFileOf(Ind("MYIND")));
    EXPECT_FALSE(std::filesystem::exists(AppFile("Dat/Sys2.daf")));
    // The whole file is written again, not just the indicator passed in, so MACD is there beside
    // MYIND.
    EXPECT_EQ((std::set<std::string>{"MACD", "MYIND"}), NamesIn(GetSelfIndFilePath()));
    ASSERT_TRUE(Library().SaveFileOf(Ind("KDJ")));
    EXPECT_EQ((std::set<std::string>{"KDJ", "MACD"}), NamesIn(GetSysIndFilePath()));
    CQNIndClass sys;
    sys.LoadIndFile(GetSysIndFilePath());
    EXPECT_EQ(1, sys.m_nFileID);
    EXPECT_EQ(CString(""), sys.m_strHeader1);
}

TEST_F(IndFileTest, DefaultGroupsAlsoAfterAForeignHeaderOrAMissingFile)
{
    CBuffer foreign;
    // A complete valid file follows the foreign header, so a reader that ignored the header text
    // would have a chance of finding indicators. The load must stop at the header and return 0.
    foreign.WriteString("vdk ind v9.99");
    foreign.WriteInt(1);
    WriteFileBytes(
        AppFile("Dat/Sys2.daf"),
        std::string(reinterpret_cast<const char*>(foreign.GetBuffer()), foreign.GetBufferLen()) +
            charttest::IndFileBytes(3, 1, "h", "h2", {MakeInd("A", "X:C;")}));
    for (const CString& strPath : {GetSysIndFilePath(), Path("Dat\\Missing.daf")})
    {
        // Clears indicators and groups, so the four groups checked below come from this load
        // alone.
        Library().RemoveAll();
        EXPECT_EQ(0, Library().LoadIndFile(strPath));
        EXPECT_EQ(0, Library().m_arrInd.GetSize());
        ASSERT_EQ(4, Library().m_arrGroup.GetSize());
        for (short nID = 0; nID < 4; ++nID)
        {
            EXPECT_EQ(nID, Library().m_arrGroup[nID].m_nID);
            EXPECT_EQ(CString("其他"), Library().m_arrGroup[nID].m_strName);
        }
    }
    // A file's own group with one of those ids keeps its name.
    WriteSys();
    Library().RemoveAll();
    Library().LoadIndFile(GetSysIndFilePath());
    // The count stays at 4 because a group from the file takes the place of the default with the
    // same id instead of being added beside it. Id 1 has the file's name, id 3 still the default
    // one.
    ASSERT_EQ(4, Library().m_arrGroup.GetSize());
    EXPECT_EQ(CString("组"), Library().m_arrGroup[1].m_strName);
    EXPECT_EQ(CString("其他"), Library().m_arrGroup[3].m_strName);
}

TEST_F(IndFileTest, DamagedFilesKeepTheWholeRecordsBeforeTheDamage)
{
    const std::vector<CQNInd> records = {MakeInd("A1", "X:C;"), MakeInd("A2", "X:O;"),
                                         MakeInd("A3", "X:H;")};
    for (int nVersion : {2, 3})
    {
        const std::string whole = IndFileBytes(nVersion, 1, "h", "h2", records);
        // Only its length is used: it marks where the third record of the whole file begins, so
        // cutting at two.size() + 9 leaves nine bytes of that record and two complete ones before
        // it.
        const std::string two = IndFileBytes(nVersion, 1, "h", "h2", {records[0], records[1]});
        // Cut inside the third record, cut inside the header, a count beyond the bytes left and
        // a negative count.
        const struct
        {
            std::string bytes;
            int nRead;
        } cases[] = {
            {whole.substr(0, two.size() + 9), 2},
            {whole.substr(0, 20), 0},
            {IndFileBytes(nVersion, 1, "h", "h2", records, 30000), 3},
            {IndFileBytes(nVersion, 1, "h", "h2", records, 0x8000 + 5), 0},
        };
        // The count in the header is only an upper limit: 30000 with three records present yields
        // 3. 0x8000 + 5 is -32763 as a signed 16-bit number and yields 0 although the records are
        // intact.
        for (const auto& c : cases)
        {
            Library().RemoveAll();
            WriteFileBytes(AppFile("Dat/Sys2.daf"), c.bytes);
            EXPECT_EQ(c.nRead, Library().LoadIndFile(GetSysIndFilePath())) << nVersion;
            EXPECT_EQ(c.nRead, Library().m_arrInd.GetSize());
            EXPECT_EQ(4, Library().m_arrGroup.GetSize());
        }
    }
    // A version 3 record whose length overruns the file ends the reading quietly.
    std::string bytes = IndFileBytes(3, 1, "h", "h2", records);
    const std::string one = IndFileBytes(3, 1, "h", "h2", {records[0]});
    // The second record begins at one.size(), so the change falls inside it and the first record
    // stays whole. That is why one indicator is still read.
    bytes[one.size() + 5] = '\x7f';
    Library().RemoveAll();
    WriteFileBytes(AppFile("Dat/Sys2.daf"), bytes);
    EXPECT_EQ(1, Library().LoadIndFile(GetSysIndFilePath()));
}

TEST_F(IndFileTest, VersionTwoFileIsWrittenBackAsVersionThree)
{
    WriteSys(2);
    EXPECT_EQ(2, Library().LoadIndFile(GetSysIndFilePath()));
    EXPECT_EQ(CString("用法"), Ind("KDJ").m_strUsage);
    ASSERT_TRUE(Library().SaveIndFile(GetSysIndFilePath(), 1, "系统"));
    CBuffer buf;
    // Reads the raw file, because loading it as a library would accept either version and not show
    // which header was written.
    ASSERT_TRUE(buf.FileRead(GetSysIndFilePath()));
    EXPECT_EQ(CString(IND_FILE_HEADER_V3), buf.ReadString());
    CQNIndClass reread;
    EXPECT_EQ(2, reread.LoadIndFile(GetSysIndFilePath()));
    const CQNInd& kdj = reread.m_arrInd[reread.FindInd("KDJ")];
    EXPECT_EQ(CString("K:C;"), kdj.m_strFormula);
    EXPECT_EQ(2, kdj.m_Group.m_nID);
    EXPECT_EQ(CString("用法"), kdj.m_strUsage);
}

TEST_F(IndFileTest, FailedSaveReturnsZeroAndLeavesTheOldFile)
{
    WriteSys();
    Library().LoadIndFile(GetSysIndFilePath());
    // Gives SaveParamFile a record to write, so that both savers have content when they meet the
    // blocked path.
    Library().m_arrParamValue.Add(CParamValue{1, "MACD", "N", 4, 1, 3});
    // A folder where the file should be cannot be replaced by a file.
    std::filesystem::create_directories(AppFile("Self/Blocked.daf"));
    EXPECT_FALSE(Library().SaveIndFile(Path("Self\\Blocked.daf"), 1, ""));
    EXPECT_FALSE(Library().SaveParamFile(Path("Self\\Blocked.daf")));
    EXPECT_TRUE(std::filesystem::is_directory(AppFile("Self/Blocked.daf")));
}

TEST_F(IndFileTest, ParamFileRoundTripAndEqualKeysKeepTheFirst)
{
    CParamValue a{1, "MACD", "SHORT", 4, 1, 12};
    // A negative id must survive the round trip, since user indicators store their values under
    // the negated id.
    CParamValue b{-3, "MYIND", "N", 4, 2, 7.5};
    Library().m_arrParamValue.Add(a);
    Library().m_arrParamValue.Add(b);
    ASSERT_TRUE(Library().SaveParamFile(GetIndParamFilePath()));
    Library().RemoveAll();
    EXPECT_EQ(2, Library().LoadParamFile(GetIndParamFilePath()));
    ASSERT_EQ(2, Library().m_arrParamValue.GetSize());
    // Find goes by the key fields and not by the value, so b serves as the search key and the
    // order in the list does not matter.
    EXPECT_EQ(7.5, Library().m_arrParamValue[Library().m_arrParamValue.Find(b)].m_dValue);

    // Two records of one key: the first one read stays.
    CBuffer buf;
    buf.WriteString(PARAM_FILE_HEADER);
    // Three records are announced and written but the load returns 2: unlike LoadIndFile, the
    // result leaves out the repeated key.
    buf.WriteInt(3);
    CParamValue first = a, second = a;
    // The differing value shows which record won: 12 from the first must remain, 99 would mean
    // that a later record overwrites.
    second.m_dValue = 99;
    first.Write(buf, 0);
    second.Write(buf, 0);
    b.Write(buf, 0);
    ASSERT_TRUE(buf.FileWrite(GetIndParamFilePath()));
    EXPECT_EQ(2, Library().LoadParamFile(GetIndParamFilePath()));
    EXPECT_EQ(12, Library().m_arrParamValue[Library().m_arrParamValue.Find(a)].m_dValue);
}

class CombinationFileTest : public IndFileTest
{
protected:
    // The registered reader is global, so each test starts from an empty one, whatever an earlier
    // test has registered.
    CombinationFileTest() { GetXGIndGroupReader() = XGIndGroupReader(); }
    ~CombinationFileTest() override
    {
        // The groups must go first, while the registered destroy function still exists. It also
        // counts down m_nLive in this fixture, so the reader is reset before the fixture's memory
        // ends.
        Library().RemoveAll();
        GetXGIndGroupReader() = XGIndGroupReader();
    }

    // Groups as the screening records write them: group g holds the indicators "Rg0" and
    // "Rg1".
    static std::string ZHBytes(int nCount, int nGroups)
    {
        CBuffer buf;
        buf.WriteString(IND_ZH_FILE_HEADER);
        // The announced count is independent of the groups that follow, which lets a test promise
        // 20000 and deliver 2.
        buf.WriteShort(nCount);
        for (int g = 0; g < nGroups; ++g)
        {
            CXG_IndGroup group;
            group.m_strName.Format("组合%d", g);
            group.m_nFlag = 0;
            for (int r = 0; r < 2; ++r)
            {
                CXG_Ind record;
                CString strName;
                strName.Format("R%d%d", g, r);
                record.m_Ind = MakeInd(strName, "S:C;");
                group.m_arrInd.push_back(record);
            }
            group.Write(buf);
        }
        return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
    }
    // The screening records' reader, counting the groups alive.
    void RegisterReader()
    {
        RegisterXGIndGroupReader();
        XGIndGroupReader& reader = GetXGIndGroupReader();
        // The capture copies the present create function before the member is replaced. Calling
        // reader.create inside the lambda would end in the lambda itself and never return.
        reader.create = [this, create = reader.create]
        {
            ++m_nLive;
            return create();
        };
        reader.destroy = [this, destroy = reader.destroy](CXG_IndGroup* p)
        {
            --m_nLive;
            destroy(p);
        };
    }
    int m_nLive = 0;
};

TEST_F(CombinationFileTest, GroupsStayUnreadWithoutTheScreeningReader)
{
    WriteFileBytes(AppFile("Self/XG_Ind_ZH20.dat"), ZHBytes(2, 2));
    // The file is sound and holds two groups, but with no create function registered nothing can
    // be built and the result is 0.
    EXPECT_EQ(0, Library().LoadZHIndFile());
    EXPECT_EQ(0, Library().m_arrZHGroup.GetSize());
}

TEST_F(CombinationFileTest, GroupsAreReadThroughTheRegisteredReaderUpToTheDamage)
{
    RegisterReader();
    const std::string whole = ZHBytes(3, 3);
    // The last row replaces the first 18 bytes by another header string. Its length of 7 is given
    // explicitly because a plain C string would end at the zero byte.
    const struct
    {
        std::string bytes;
        int nRead;
    } cases[] = {
        {whole, 3},
        {whole.substr(0, whole.size() - 3), 2}, // the last group cut: not kept
        {ZHBytes(20000, 2), 2},                 // a count beyond the bytes
        {std::string("\x05\x00other", 7) + whole.substr(18), 0},
    };
    for (const auto& c : cases)
    {
        Library().RemoveAll();
        EXPECT_EQ(0, m_nLive);
        WriteFileBytes(AppFile("Self/XG_Ind_ZH20.dat"), c.bytes);
        EXPECT_EQ(c.nRead, Library().LoadZHIndFile());
        ASSERT_EQ(c.nRead, Library().m_arrZHGroup.GetSize());
        // Groups alive must equal groups kept, so a group made for a record that turns out to be
        // cut has to be destroyed again. With the last of three groups cut, 2 are read, 2 listed
        // and 2 alive.
        EXPECT_EQ(c.nRead, m_nLive);
        if (c.nRead > 1)
        {
            const CXG_IndGroup& group = *Library().m_arrZHGroup[1];
            EXPECT_EQ(CString("组合1"), group.m_strName);
            EXPECT_EQ(0, group.m_nFlag);
            ASSERT_EQ(2u, group.m_arrInd.size());
            EXPECT_EQ(CString("R10"), group.m_arrInd[0].m_Ind.m_strName);
            EXPECT_EQ(CString("R11"), group.m_arrInd[1].m_Ind.m_strName);
        }
    }
    Library().RemoveAll();
    // RemoveAll has to hand each group back to the registered destroy function, otherwise the
    // counter stays above 0.
    EXPECT_EQ(0, m_nLive);
}

TEST_F(IndFileTest, CommonIndicatorNamesInFileOrder)
{
    auto bytes = [](const char* pszHeader, int nCount, std::vector<const char*> names)
    {
        CBuffer buf;
        buf.WriteString(pszHeader);
        buf.WriteShort(nCount);
        for (const char* psz : names)
            buf.WriteString(psz);
        return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
    };
    const std::string whole = bytes(IND_CY_FILE_HEADER, 3, {"MACD", "KDJ", "成交量"});
    // Taking one byte off damages only the last name, which is dropped whole while the two before
    // it stay. A count of 30000 ends at the one name present.
    const struct
    {
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {whole, {"MACD", "KDJ", "成交量"}},
        {whole.substr(0, whole.size() - 1), {"MACD", "KDJ"}},
        {bytes(IND_CY_FILE_HEADER, 30000, {"MACD"}), {"MACD"}},
        {bytes("vdk ind CY v9.00", 1, {"MACD"}), {}},
    };
    for (const auto& c : cases)
    {
        // The old entry must vanish in each case, including the foreign header: there the list
        // ends up empty instead of keeping its former names.
        Library().m_arrCommonInd.Add("OLD");
        WriteFileBytes(AppFile("Self/Ind_CY.dat"), c.bytes);
        EXPECT_EQ(static_cast<int>(c.names.size()), Library().LoadCommonIndFile());
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < Library().m_arrCommonInd.GetSize(); ++i)
            names.push_back(Library().m_arrCommonInd[i].StdString());
        EXPECT_EQ(c.names, names);
    }
}

} // namespace
