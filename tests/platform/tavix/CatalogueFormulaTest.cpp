// The language covers the system indicators of the catalogue: each is written here in the
// common way, compiled and computed over a few hundred bars, and gives values on every drawn
// line. Also the limits that keep hostile formulas harmless.
#include "platform/tavix/QNIndBase.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace tavixtest;

namespace
{

// One table row: params declares the names the text may use, each followed by three numbers, with
// semicolons between the entries. It is an empty string, not null, where a formula has no
// parameters, as for PVT.
struct Formula
{
    const char* code;
    const char* params;
    const char* text;
};

// The rows are chosen by what they make the language do, so keep that in mind when shortening one.
// Later statements read earlier ones, drawn (J from K and D in KDJ) or intermediate (RSV). AMOUNT
// and EMV give a result the name of a built-in series or a near relative of one. SAR and ZIG have
// statements without a name, OBV and PVT sum with a window of 0, and CR computes its shift: with
// M1 at 10, M1/2.5+1 is 5. TAPI, ABI and OBOS depend on the answers of Market below.
const Formula kFormulas[] = {
    {"MA", "M1,1,250,5;M2,1,250,10;M3,1,250,20;M4,1,250,60",
     "MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);MA3:MA(CLOSE,M3);MA4:MA(CLOSE,M4);"},
    {"EMA", "M1,1,250,12;M2,1,250,50", "EMA1:EMA(CLOSE,M1);EMA2:EMA(CLOSE,M2);"},
    {"DMA", "N1,1,100,10;N2,1,100,50;M,1,100,10", "DIF:MA(CLOSE,N1)-MA(CLOSE,N2);DIFMA:MA(DIF,M);"},
    {"MACD", "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9",
     "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;"},
    {"DMI", "N,2,100,14;M,2,100,6",
     "TR1:=SUM(MAX(MAX(HIGH-LOW,ABS(HIGH-REF(CLOSE,1))),ABS(LOW-REF(CLOSE,1))),N);"
     "HD:=HIGH-REF(HIGH,1);LD:=REF(LOW,1)-LOW;"
     "DMP:=SUM(IF(HD>0&&HD>LD,HD,0),N);DMM:=SUM(IF(LD>0&&LD>HD,LD,0),N);"
     "PDI:DMP*100/TR1;MDI:DMM*100/TR1;ADX:MA(ABS(MDI-PDI)/(MDI+PDI)*100,M);ADXR:(ADX+REF(ADX,M))/"
     "2;"},
    {"DMI_QL", "N,2,100,14;M,2,100,6",
     "TR1:=SMA(MAX(MAX(HIGH-LOW,ABS(HIGH-REF(CLOSE,1))),ABS(LOW-REF(CLOSE,1))),N,1);"
     "HD:=HIGH-REF(HIGH,1);LD:=REF(LOW,1)-LOW;"
     "PDI:SMA(IF(HD>0 AND HD>LD,HD,0),N,1)*100/TR1;MDI:SMA(IF(LD>0 AND LD>HD,LD,0),N,1)*100/TR1;"
     "ADX:SMA(ABS(MDI-PDI)/(MDI+PDI)*100,M,1);"},
    {"SAR", "N,1,100,10;S,1,10,2;M,2,100,20", "SAR(N,S,M),CIRCLEDOT;"},
    {"BIAS", "N1,1,100,6;N2,1,100,12;N3,1,100,24",
     "BIAS1:(CLOSE-MA(CLOSE,N1))/MA(CLOSE,N1)*100;BIAS2:(CLOSE-MA(CLOSE,N2))/MA(CLOSE,N2)*100;"
     "BIAS3:(CLOSE-MA(CLOSE,N3))/MA(CLOSE,N3)*100;"},
    {"KD", "N,1,100,9;M1,2,40,3;M2,2,40,3",
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);"},
    {"KDJ", "N,1,100,9;M1,2,40,3;M2,2,40,3",
     "RSV:=(CLOSE-LLV(LOW,N))/"
     "(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;"},
    {"ROC", "N,1,100,12;M,1,100,6", "ROC:100*(CLOSE-REF(CLOSE,N))/REF(CLOSE,N);MAROC:MA(ROC,M);"},
    {"RSI", "N1,2,100,6;N2,2,100,12;N3,2,100,24",
     "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;"
     "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;"
     "RSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;"},
    {"WR", "N,2,100,10;N1,2,100,6",
     "WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));WR2:100*(HHV(HIGH,N1)-CLOSE)/"
     "(HHV(HIGH,N1)-LLV(LOW,N1));"},
    {"ARBR", "N,2,100,26",
     "AR:SUM(HIGH-OPEN,N)/SUM(OPEN-LOW,N)*100;"
     "BR:SUM(MAX(0,HIGH-REF(CLOSE,1)),N)/SUM(MAX(0,REF(CLOSE,1)-LOW),N)*100;"},
    {"CR", "N,5,100,26;M1,5,100,10;M2,5,100,20",
     "MID:=REF(HIGH+LOW,1)/2;CR:SUM(MAX(0,HIGH-MID),N)/SUM(MAX(0,MID-LOW),N)*100;"
     "MA1:REF(MA(CR,M1),M1/2.5+1);MA2:REF(MA(CR,M2),M2/2.5+1);"},
    {"OBV", "M,2,100,30",
     "VA:=IF(CLOSE>REF(CLOSE,1),VOL,-VOL);OBV:SUM(IF(CLOSE=REF(CLOSE,1),0,VA),0);MAOBV:MA(OBV,M);"},
    {"VR", "N,5,100,26;M,2,100,6",
     "TH:=SUM(IF(CLOSE>REF(CLOSE,1),VOL,0),N);TL:=SUM(IF(CLOSE<REF(CLOSE,1),VOL,0),N);"
     "TQ:=SUM(IF(CLOSE=REF(CLOSE,1),VOL,0),N);VR:100*(TH*2+TQ)/(TL*2+TQ);MAVR:MA(VR,M);"},
    {"WVAD", "N,2,100,24;M,2,100,6",
     "WVAD:SUM((CLOSE-OPEN)/(HIGH-LOW)*VOL,N)/10000;MAWVAD:MA(WVAD,M);"},
    {"PSY", "N,2,100,12;M,2,100,6", "PSY:COUNT(CLOSE>REF(CLOSE,1),N)/N*100;PSYMA:MA(PSY,M);"},
    {"ASI", "M1,2,100,26;M2,2,100,10",
     "LC:=REF(CLOSE,1);AA:=ABS(HIGH-LC);BB:=ABS(LOW-LC);CC:=ABS(HIGH-REF(LOW,1));DD:=ABS(LC-REF("
     "OPEN,1));"
     "R:=IF(AA>BB AND AA>CC,AA+BB/2+DD/4,IF(BB>CC AND BB>AA,BB+AA/2+DD/4,CC+DD/4));"
     "X:=(CLOSE-LC+(CLOSE-OPEN)/2+LC-REF(OPEN,1));SI:=16*X/"
     "R*MAX(AA,BB);ASI:SUM(SI,M1);ASIT:MA(ASI,M2);"},
    {"PVT", "", "PVT:SUM((CLOSE-REF(CLOSE,1))/REF(CLOSE,1)*VOL,0);"},
    {"SOBV", "", "SOBV:SUM(IF(CLOSE>REF(CLOSE,1),VOL,IF(CLOSE<REF(CLOSE,1),-VOL,0)),0)/10000;"},
    {"TAPI", "M,2,100,6", "TAPI:AMOUNT/INDEXC;MATAPI:MA(TAPI,M);"},
    {"BBIBOLL", "N,2,100,11;M,2,100,6",
     "BBIBOLL:(MA(CLOSE,3)+MA(CLOSE,6)+MA(CLOSE,12)+MA(CLOSE,24))/4;"
     "UPR:BBIBOLL+M*STD(BBIBOLL,N);DWN:BBIBOLL-M*STD(BBIBOLL,N);"},
    {"BOLL", "N,5,300,20;P,1,10,2",
     "BOLL:MA(CLOSE,N);UB:BOLL+P*STD(CLOSE,N);LB:BOLL-P*STD(CLOSE,N);"},
    {"CDP", "",
     "CH:=REF(HIGH,1);CL:=REF(LOW,1);CC:=REF(CLOSE,1);CDP:(CH+CL+CC)/3;"
     "AH:2*CDP+CH-2*CL;NH:CDP*2-CL;NL:CDP*2-CH;AL:2*CDP-2*CH+CL;"},
    {"ENV", "N,2,100,14;M,1,50,6", "UPPER:MA(CLOSE,N)*(1+M/100);LOWER:MA(CLOSE,N)*(1-M/100);"},
    {"MIKE", "N,1,200,12",
     "HLC:=REF(MA((HIGH+LOW+CLOSE)/3,N),1);HV:=EMA(HHV(HIGH,N),3);LV:=EMA(LLV(LOW,N),3);"
     "STOR:EMA(2*HV-LV,3);MIDR:EMA(HLC+HV-LV,3);WEKR:EMA(HLC*2-LV,3);"
     "WEKS:EMA(HLC*2-HV,3);MIDS:EMA(HLC-HV+LV,3);STOS:EMA(2*LV-HV,3);"},
    {"AMOUNT", "M1,1,300,5;M2,1,300,10",
     "AMOUNT:AMOUNT/10000,VOLSTICK;AMO1:MA(AMOUNT,M1);AMO2:MA(AMOUNT,M2);"},
    {"VOL", "M1,1,300,5;M2,1,300,10",
     "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,M1);MAVOL2:MA(VOLUME,M2);"},
    {"EMV", "N,2,90,14;M,2,60,9",
     "VOLUME:=MA(VOL,N)/VOL;MID:=100*(HIGH+LOW-REF(HIGH+LOW,1))/(HIGH+LOW);"
     "EMV:MA(MID*VOLUME*(HIGH-LOW)/MA(HIGH-LOW,N),N);MAEMV:MA(EMV,M);"},
    {"VOSC", "SHORT,2,50,12;LONG,2,300,26", "VOSC:(MA(VOL,SHORT)-MA(VOL,LONG))/MA(VOL,SHORT)*100;"},
    {"VSTD", "N,2,100,10", "VSTD:STD(VOL,N);"},
    {"ABI", "M,2,100,10", "ABI:100*ABS(ADVANCE-DECLINE)/(ADVANCE+DECLINE);MAABI:EMA(ABI,M);"},
    {"OBOS", "N,2,100,10;M,2,100,6", "OBOS:MA(ADVANCE-DECLINE,N);MAOBOS:EMA(OBOS,M);"},
    {"ADTM", "N,2,100,23;M,2,100,8",
     "DTM:=IF(OPEN<=REF(OPEN,1),0,MAX((HIGH-OPEN),(OPEN-REF(OPEN,1))));"
     "DBM:=IF(OPEN>=REF(OPEN,1),0,MAX((OPEN-LOW),(OPEN-REF(OPEN,1))));STM:=SUM(DTM,N);SBM:=SUM(DBM,"
     "N);"
     "ADTM:IF(STM>SBM,(STM-SBM)/STM,IF(STM=SBM,0,(STM-SBM)/SBM));MAADTM:MA(ADTM,M);"},
    {"AD", "M,2,100,30",
     "AD:SUM(((CLOSE-LOW)-(HIGH-CLOSE))*VOL/10000/(HIGH-LOW),0);MAAD:MA(AD,M);"},
    {"ATR", "N,2,100,14",
     "MTR:MAX(MAX((HIGH-LOW),ABS(REF(CLOSE,1)-HIGH)),ABS(REF(CLOSE,1)-LOW));ATR:MA(MTR,N);"},
    {"MI", "N,2,100,12", "A:=CLOSE-REF(CLOSE,N);MI:SMA(A,N,1);"},
    {"MICD", "N,2,100,3;N1,2,100,10;N2,2,100,20",
     "MI:=CLOSE-REF(CLOSE,1);AMI:=SMA(MI,N,1);DIF:MA(REF(AMI,1),N1)-MA(REF(AMI,1),N2);MICD:SMA(DIF,"
     "10,1);"},
    {"RC", "N,2,100,50", "ARC:SMA(REF(CLOSE/REF(CLOSE,N),1),N,1);"},
    {"RCCD", "N,2,100,59;N1,2,100,21;N2,2,100,28",
     "RC:=CLOSE/"
     "REF(CLOSE,N);ARC:=SMA(REF(RC,1),N,1);DIF:MA(REF(ARC,1),N1)-MA(REF(ARC,1),N2);RCCD:SMA(DIF,N,"
     "1);"},
    {"SRMI", "N,2,100,9",
     "A:IF(CLOSE<REF(CLOSE,N),(CLOSE-REF(CLOSE,N))/REF(CLOSE,N),"
     "IF(CLOSE=REF(CLOSE,N),0,(CLOSE-REF(CLOSE,N))/CLOSE));MI:SMA(A,N,1);"},
    {"BBI", "M1,1,100,3;M2,1,100,6;M3,1,100,12;M4,1,100,24",
     "BBI:(MA(CLOSE,M1)+MA(CLOSE,M2)+MA(CLOSE,M3)+MA(CLOSE,M4))/4;"},
    {"DDI", "N,1,100,13;N1,1,100,30;M,1,100,10;M1,1,100,5",
     "TR:=MAX(ABS(HIGH-REF(HIGH,1)),ABS(LOW-REF(LOW,1)));"
     "DMZ:=IF((HIGH+LOW)<=(REF(HIGH,1)+REF(LOW,1)),0,TR);DMF:=IF((HIGH+LOW)>=(REF(HIGH,1)+REF(LOW,"
     "1)),0,TR);"
     "DIZ:=SUM(DMZ,N)/(SUM(DMZ,N)+SUM(DMF,N));DIF:=SUM(DMF,N)/(SUM(DMF,N)+SUM(DMZ,N));"
     "DDI:DIZ-DIF,COLORSTICK;ADDI:SMA(DDI,N1,M);AD:MA(ADDI,M1);"},
    {"MTM", "N,2,120,12;M,2,60,6", "MTM:CLOSE-REF(CLOSE,N);MTMMA:MA(MTM,M);"},
    {"TRIX", "N,3,100,12;M,1,100,20",
     "MTR:=EMA(EMA(EMA(CLOSE,N),N),N);TRIX:(MTR-REF(MTR,1))/REF(MTR,1)*100;MATRIX:MA(TRIX,M);"},
    {"VMACD", "SHORT,1,50,12;LONG,1,100,26;MID,1,50,9",
     "DIF:EMA(VOL,SHORT)-EMA(VOL,LONG);DEA:EMA(DIF,MID);MACD:DIF-DEA,COLORSTICK;"},
    {"ZIG", "N,1,100,10", "ZIG(3,N);"},
    {"SI", "",
     "LC:=REF(CLOSE,1);AA:=ABS(HIGH-LC);BB:=ABS(LOW-LC);CC:=ABS(HIGH-REF(LOW,1));DD:=ABS(LC-REF("
     "OPEN,1));"
     "R:=IF(AA>BB AND AA>CC,AA+BB/2+DD/4,IF(BB>CC AND BB>AA,BB+AA/2+DD/4,CC+DD/4));"
     "X:=(CLOSE-LC+(CLOSE-OPEN)/2+LC-REF(OPEN,1));SI:16*X/R*MAX(AA,BB);"},
    {"SLOWKD", "N,1,100,9;M1,2,100,3;M2,2,100,3;M3,2,100,3",
     "RSV:=(CLOSE-LLV(LOW,N))/"
     "(HHV(HIGH,N)-LLV(LOW,N))*100;FASTK:=SMA(RSV,M1,1);K:SMA(FASTK,M2,1);D:SMA(K,M3,1);"},
    {"SRDM", "N,1,100,30",
     "DMZ:=IF((HIGH+LOW)<=(REF(HIGH,1)+REF(LOW,1)),0,MAX(ABS(HIGH-REF(HIGH,1)),ABS(LOW-REF(LOW,1)))"
     ");"
     "DMF:=IF((HIGH+LOW)>=(REF(HIGH,1)+REF(LOW,1)),0,MAX(ABS(HIGH-REF(HIGH,1)),ABS(LOW-REF(LOW,1)))"
     ");"
     "ADMZ:=MA(DMZ,10);ADMF:=MA(DMF,10);"
     "SRDM:IF(ADMZ>ADMF,(ADMZ-ADMF)/ADMZ,IF(ADMZ=ADMF,0,(ADMZ-ADMF)/ADMF));ASRDM:SMA(SRDM,N,1);"},
    {"VROC", "N,2,100,12;M,2,100,6", "VROC:(VOL-REF(VOL,N))/REF(VOL,N)*100;MAVROC:MA(VROC,M);"},
    {"VRSI", "N1,2,100,6",
     "LV:=REF(VOL,1);RSI1:SMA(MAX(VOL-LV,0),N1,1)/SMA(ABS(VOL-LV),N1,1)*100;"},
    {"B3612", "", "B36:MA(CLOSE,3)-MA(CLOSE,6);B612:MA(CLOSE,6)-MA(CLOSE,12);"},
    {"CCI", "N,2,100,14", "TYP:=(HIGH+LOW+CLOSE)/3;CCI:(TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));"},
    {"DBCD", "N,1,100,5;M,1,100,16;T,1,100,76",
     "BIAS:=(CLOSE-MA(CLOSE,N))/"
     "MA(CLOSE,N);DIF:=(BIAS-REF(BIAS,M));DBCD:SMA(DIF,T,1);MM:MA(DBCD,5);"},
    {"DPO", "N,2,90,20;M,2,60,6", "DPO:CLOSE-REF(MA(CLOSE,N),N/2+1);MADPO:MA(DPO,M);"},
    {"LWR", "N,2,100,9;M1,2,100,3;M2,2,100,3",
     "RSV:=(HHV(HIGH,N)-CLOSE)/"
     "(HHV(HIGH,N)-LLV(LOW,N))*100;LWR1:SMA(RSV,M1,1);LWR2:SMA(LWR1,M2,1);"},
};

// The owner answers the market's index and the rise and fall counts.
class Market : public CQNIndBase
{
public:
    // Source of the bars that GetStockData hands out; the test fills it before Calc so that INDEXC
    // has something to read.
    std::vector<Bar> index;
    double GetDynaValue(int, int nIndex) override
    {
        // Both counts are nonzero and differ, so the formulas using them have a real divisor and a
        // real difference: ABI comes to 100*|600-400|/(600+400) = 20 on each bar. Other indexes
        // read as 0.
        return nIndex == 66 ? 600 : (nIndex == 67 ? 400 : 0);
    }
    // Answers any request with the same index bars, ignoring which goods or period was asked for.
    // The caller receives a newly allocated array instead of a pointer into rec, because rec is
    // destroyed on return.
    void GetStockData(int, short nDataType, short, void*& pBars, int& nCount) override
    {
        auto rec = DayRecords(index);
        pBars = AllocBarArray(static_cast<int>(index.size()), nDataType);
        // The length is rec.size(), so this relies on DayRecords returning bytes and on the array
        // allocated for nDataType having at least that much room.
        std::memcpy(pBars, rec.data(), rec.size());
        nCount = static_cast<int>(index.size());
    }
};

// Takes each formula through the full sequence: texts set, parameters parsed, expressions
// compiled, data type and period chosen, storage allocated, bars attached, then Calc. The figures
// themselves are not compared; a line passes when it is marked as calculated and its values reach
// the newest bar.
TEST(CatalogueFormulas, CompileAndGiveValues)
{
    std::vector<double> closes;
    // The two waves add at most 10 either way and the drift stays below 4, so closes lie between
    // 20 and 44. They are never zero, which matters to formulas dividing by CLOSE, and they both
    // rise and fall, so sums of gains and of losses each get something to add.
    for (int i = 0; i < 400; ++i)
        closes.push_back(30 + 8 * std::sin(i * 0.07) + 2 * std::cos(i * 0.9) + i * 0.01);
    std::vector<Bar> bars = BarsFromCloses(closes);
    // The 400 bars are followed by 100 spare records, which makes up the 500 that Alloc and
    // SetBars are told below; only bars 0 to 399 are computed.
    auto records = DayRecords(bars, 100);
    std::vector<Bar> index = bars;
    // Only the close is scaled, which is enough since INDEXC is the one index series the table
    // reads.
    for (Bar& b : index)
        b.close *= 100;
    for (const Formula& f : kFormulas)
    {
        // A new object for each formula, so that no parameters, expressions or results carry over
        // from the row before.
        Market ind;
        ind.index = index;
        ind.m_strName = f.code;
        ind.m_strParam = f.params;
        ind.m_strFormula = f.text;
        CString err;
        int pos = 0, len = 0;
        // A parse or compile failure ends the whole test here, leaving later rows untried, whereas
        // the checks on drawn lines further down report and carry on.
        ASSERT_TRUE(ind.Str2Param(ind.m_strParam, err, pos, len))
            << f.code << ": " << err.GetString();
        ASSERT_TRUE(ind.Str2Exp(ind.m_strExp, err, pos, len)) << f.code << ": " << err.GetString();
        // The same type and period pair that goes with day records in the tower tests; it has to
        // agree with the layout DayRecords produced.
        ind.m_nDataType = 4;
        ind.m_nPeriod = 1;
        ind.Alloc(500);
        ind.SetBars(records.data(), 500, 0, 400);
        ind.Calc(0, 400);
        int drawn = 0;
        for (const CQNExp& e : ind.m_aExp)
        {
            // Intermediate results have no draw type and are not judged. Because of this skip, the
            // count after the loop is needed: without it a formula whose lines were all undrawn
            // would pass unchecked.
            if (e.m_nDrawType <= 0)
                continue;
            ++drawn;
            EXPECT_TRUE(e.m_bCalc) << f.code << "." << e.m_strName.GetString();
            // The first value may come late, since windows and REF need earlier bars, so any valid
            // index will do. The last must be 399, the final one of the 400 bars.
            EXPECT_GE(e.m_nFirst, 0) << f.code << "." << e.m_strName.GetString();
            EXPECT_EQ(399, e.m_nLast) << f.code << "." << e.m_strName.GetString();
        }
        EXPECT_GT(drawn, 0) << f.code;
    }
}

// A tree far deeper than the parser builds is freed without recursion.
TEST(FormulaLimits, DeepTreeFreesWithoutRecursion)
{
    // Each node owns its children through unique_ptr, so plain member destruction would use a
    // nested call per level, and a million levels would exhaust the stack.
    auto root = std::make_unique<tavix::Node>();
    tavix::Node* at = root.get();
    // Every pass turns the current node into a Unary with one child and steps down to that child.
    // The pointer only observes; root owns the entire chain.
    for (int i = 0; i < 1000000; ++i)
    {
        at->kind = tavix::Node::Kind::Unary;
        at->args.push_back(std::make_unique<tavix::Node>());
        at = at->args.back().get();
    }
    root.reset();
    // Getting this far is the result: a recursive release would have crashed in the reset above.
    SUCCEED();
}

// Formulas come from files and users: deep nesting, huge windows and long formulas end in an
// error or in bounded work, never in a crash.
TEST(FormulaLimits, HostileFormulasStayHarmless)
{
    // (within the 64 KiB a text may have: beyond it the length is refused first)
    std::string deep(30000, '(');
    // The finished text is 2 + 30000 + 1 + 30000 + 1 = 60004 bytes, below 65536, so the nesting is
    // what gets refused.
    deep += "C";
    deep += std::string(30000, ')');
    // One Runner serves all the compiles below, so a refused formula must also leave it fit to
    // accept the next good one.
    Runner r;
    std::string err = r.Compile("A:" + deep + ";");
    // The expected fragment says the nesting is too deep; the one used further down, 公式太长, says
    // the formula is too long. Changing either message breaks these tests.
    EXPECT_NE(std::string::npos, err.find("嵌套太深"));
    std::string minus = "A:" + std::string(60000, '-') + "C;";
    EXPECT_NE(std::string::npos, r.Compile(minus).find("嵌套太深"));
    std::string nots = "A:";
    // 15000 times four characters is again about 60000 bytes, inside the text limit.
    for (int i = 0; i < 15000; ++i)
        nots += "NOT ";
    EXPECT_NE(std::string::npos, r.Compile(nots + "C;").find("嵌套太深"));
    EXPECT_NE(std::string::npos,
              r.Compile("A:" + std::string(100000, '-') + "C;").find("公式太长"));

    // a flat chain of binary operators makes a tree as deep as the chain: refused by its
    // depth below the text limit, by the text limit above it, and fine when short
    auto chain = [](int terms, const char* op)
    {
        // Builds terms ones joined by the operator: chain(3, "+") gives "A:1+1+1;".
        std::string s = "A:1";
        for (int i = 1; i < terms; ++i)
            s += op + std::string("1");
        return s + ";";
    };
    for (const char* op : {"+", "*", ">", " AND ", "||"})
    {
        // Even the longest operator, " AND ", keeps 10000 terms under the text limit: 3 + 9999*6 +
        // 1 = 59998 bytes. A longer operator in the list would need fewer terms, or the length
        // error would come first.
        EXPECT_NE(std::string::npos, r.Compile(chain(10000, op)).find("嵌套太深")) << op;
        // The shortest operators take one byte, giving 3 + 39999*2 + 1 = 80002 bytes, already past
        // 65536.
        EXPECT_NE(std::string::npos, r.Compile(chain(40000, op)).find("公式太长")) << op;
        EXPECT_EQ("", r.Compile(chain(200, op))) << op;
    }
    // a lead byte followed by a byte that is no trail of a name (found by fuzzing: the lexer
    // handed out empty names for ever)
    for (const char* bad : {"A:SMA(RSV\xA9"
                            "3,1);",
                            "A:C\xA9\x20;", "A:C+\xFE\x30;", "\x81\x39"})
        EXPECT_NE(std::string::npos, r.Compile(bad).find("无法识别")) << bad;

    // calls nested around a chain: each alone is within the limits, together too deep
    std::string calls = "A:";
    for (int i = 0; i < 100; ++i)
        calls += "ABS(";
    // The chain comes as a complete statement, so the substr below drops the leading "A:" and the
    // closing semicolon, three characters in all, leaving a bare expression to put inside the
    // calls.
    std::string inner = chain(200, "+");
    calls += inner.substr(2, inner.size() - 3) + std::string(100, ')') + ";";
    EXPECT_NE(std::string::npos, r.Compile(calls).find("嵌套太深"));

    // A statement here has at most 17 characters, as in X1999:MA(C,2001);, so the text stays under
    // 34000 bytes. The refusal therefore comes from a bound other than the 64 KiB one, though its
    // message is the same.
    std::string longFormula;
    for (int i = 0; i < 2000; ++i)
        longFormula += "X" + std::to_string(i) + ":MA(C," + std::to_string(i + 2) + ");";
    EXPECT_NE(std::string::npos, r.Compile(longFormula).find("公式太长"));

    // windows far beyond the bars, and negative or missing ones
    auto records = DayRecords(BarsFromCloses(std::vector<double>(2000, 10.0)));
    // Sizes such as 1e15 and 1e300 do not fit an int, and converting them unchecked is undefined
    // in C++, so they must be bounded while still floating point. The assertion must hold before
    // the lines are read by index below.
    ASSERT_EQ(
        "",
        r.Compile("A:MA(C,1e15);B:HHV(C,1e300);C1:REF(C,-5);D:SUM(C,DRAWNULL);E:COUNT(C>0,1e12);"
                  "F:STD(C,99999999);G:BARSLAST(C>100);H1:LONGCROSS(C,9,1e9);I:SUMBARS(C,1e300);"));
    r.Run(records, 0, 2000, 2000);
    for (size_t k = 0; k < 9; ++k)
        for (double v : r.Line(k))
            EXPECT_TRUE(std::isnan(v) || k == 1 || k == 4) << k;
    // For HHV and COUNT an oversized window shrinks to the bars there are: the highest of 2000
    // equal closes is 10, and all 2000 closes are above 0.
    EXPECT_EQ(10.0, r.Line(1)[1999]);
    EXPECT_EQ(2000.0, r.Line(4)[1999]);
}

} // namespace
