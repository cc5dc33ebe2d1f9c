// xgindgen DIR: writes into the program folder DIR the K-line's test formula file
// "Self\L2SysInd.dat" (a main formula: the five-day average crossing above the ten-day one)
// and the combination file "Self\XG_Ind_ZH20.dat" with one group holding the same record.
// The program folder ships neither; a run of the terminal in DIR shows the formula's marks on
// a stock's day K-line and counts the group as read in its log.
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/indicators/XGSysIndFile.h"
#include "platform/wqc/Buffer.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

CXG_Ind CrossFormula()
{
    CXG_Ind record;
    record.m_Ind.m_Group = CQNIndGroup(1, "选股");
    record.m_Ind.m_strName = "XGMA";
    record.m_Ind.m_strExp = "XGMA";
    record.m_Ind.m_strParam = "N1,2,60,5;N2,2,120,10";
    record.m_Ind.m_strFormula = "MA1:MA(CLOSE,N1);MA2:MA(CLOSE,N2);";
    record.m_Ind.m_strUsage = "均线金叉";
    record.m_Ind.SetIndID(1, "XGMA");
    record.m_nDataType = 4;
    record.m_nPeriod = 1;
    record.m_Cond.m_strLine = "MA1";
    record.m_Cond.m_nOper = 4; // MA1 crosses above MA2
    record.m_Cond.m_strValue1 = "MA2";
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: xgindgen PROGRAM_FOLDER\n");
        return 2;
    }
    const std::filesystem::path self = std::filesystem::path(argv[1]) / "Self";
    std::error_code error;
    std::filesystem::create_directories(self, error);
    const CXG_Ind record = CrossFormula();

    CXG_IndTest main;
    static_cast<CXG_Ind&>(main) = record;
    const std::string sysInd = (self / "L2SysInd.dat").string();
    if (!WriteL2SysIndFile(sysInd.c_str(), &main, {}))
    {
        std::fprintf(stderr, "xgindgen: %s could not be written\n", sysInd.c_str());
        return 1;
    }

    CXG_IndGroup group;
    group.m_strName = "均线选股";
    group.m_arrInd.push_back(record);
    CBuffer buf;
    buf.Initialize(4096, TRUE);
    buf.WriteString(IND_ZH_FILE_HEADER);
    buf.WriteShort(1);
    group.Write(buf);
    const std::string zh = (self / "XG_Ind_ZH20.dat").string();
    if (!buf.FileWrite(zh.c_str(), TRUE))
    {
        std::fprintf(stderr, "xgindgen: %s could not be written\n", zh.c_str());
        return 1;
    }
    return 0;
}
