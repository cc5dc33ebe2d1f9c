// The library's indicator: its goods, the engine's questions it answers, parameter values and
// the reader it hands the engine.
#include "chart/indicators/NewExpReader.h"
#include "core/base/SystemInfo.h"
#include "core/series/DayRecord.h"
#include "core/goods/TradingMinutes.h"
#include "platform/tavix/BarRecord.h"
#include "tests/chart/ChartTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{

// Exercises CQNInd as the calculation engine sees it: parameter values, quote values, bars and the
// reader for other library indicators. The fixture gives one indicator two parameters and one
// goods with known quotes. Attaching through SetStockID takes a counted use of the goods, loads
// its stored parameter values on the first use and saves them when the last use ends. Bar arrays
// and readers returned to the test belong to the test, which has to free them.
constexpr DWORD kGoodsID = 600000; // Shanghai 600000
constexpr DWORD kOtherID = 1000001;

class QNIndTest : public charttest::LibraryFixture
{
public: // the table's set-up steps take the fixture
    QNIndTest()
    {
        m_pGoods = MakeGoods(kGoodsID);
        // The parameter text yields N at index 0 with default 5 and M at index 1 with default 10,
        // so index 2 is the first one out of range.
        m_ind = charttest::MakeInd("MA", "MA1:MA(C,N);", 3);
        m_ind.m_strParam = "N,1,100,5;M,1,100,10";
        CString err;
        int nPos = 0, nLen = 0;
        EXPECT_TRUE(m_ind.Str2Param(m_ind.m_strParam, err, nPos, nLen));
        m_ind.m_nDataType = 4;
        m_ind.m_nPeriod = 1;
    }

    static CGoods* MakeGoods(DWORD dwID)
    {
        // TRUE creates the goods if the table lacks it. Prices are whole thousandths, so m_nLast
        // 10500 reads as 10.5.
        CGoods* p = GetGoodsTable()->GetGoods(dwID, TRUE);
        p->m_nPreClose = 10000;
        p->m_nLast = 10500;
        p->m_nHigh = 10800;
        p->m_xVolume = XInt32(123400);
        p->m_xFloatShares = XInt32(5000000);
        p->m_cKind = 1;
        p->m_dLimitRatio = 0.05;
        return p;
    }
    CParamValue Key(int nIndex)
    {
        // The key follows the indicator's state at the moment of the call, so a change to m_ind
        // made later does not reach values already stored.
        CParamValue key;
        m_ind.MakeParamKey(nIndex, key);
        return key;
    }
    void AddLibrary(int nIndex, double dValue, short nPeriod = 1)
    {
        CParamValue v = Key(nIndex);
        v.m_nPeriod = nPeriod;
        v.m_dValue = dValue;
        Library().m_arrParamValue.Add(v);
    }
    // Attaching first: the first use reads the goods' parameter file into its list.
    void AddGoods(int nIndex, double dValue, bool bAttach = true)
    {
        if (bAttach)
            m_ind.SetStockID(kGoodsID);
        CParamValue v = Key(nIndex);
        v.m_dValue = dValue;
        m_pGoods->m_arrParam.Add(v);
    }

    CGoods* m_pGoods = nullptr;
    CQNInd m_ind;
};

TEST_F(QNIndTest, ParamValueTakesFixedThenGoodsThenLibraryThenDefault)
{
    // Each row overlays more sources on the default 5 of N. The distinct values 9, 8 and 7 tell
    // which of library, goods or fixed value has answered.
    const struct
    {
        const char* pszCase;
        std::function<void(QNIndTest&)> setup;
        int nIndex;
        double dValue;
    } cases[] = {
        {"default", [](QNIndTest&) {}, 0, 5},
        {"library", [](QNIndTest& t) { t.AddLibrary(0, 9); }, 0, 9},
        {"goods before library",
         [](QNIndTest& t)
         {
             t.AddLibrary(0, 9);
             t.AddGoods(0, 8);
         },
         0, 8},
        {"fixed before all",
         [](QNIndTest& t)
         {
             t.AddLibrary(0, 9);
             t.AddGoods(0, 8);
             t.m_ind.m_aParam[0].SetValue(7);
         },
         0, 7},
        {"another parameter's value", [](QNIndTest& t) { t.AddLibrary(1, 9); }, 0, 5},
        {"goods not attached", [](QNIndTest& t) { t.AddGoods(0, 8, false); }, 0, 5},
        {"another period", [](QNIndTest& t) { t.AddLibrary(0, 9, 2); }, 0, 5},
        {"user indicator, stored under the plain id",
         [](QNIndTest& t)
         {
             // Stored while the indicator is not yet a user's, so the value lies under the plain
             // id. Once the flag is set the lookup uses the negated id and falls back to 5.
             t.AddLibrary(0, 9);
             t.m_ind.m_bUser = TRUE;
         },
         0, 5},
        {"user indicator, stored under the negated id",
         [](QNIndTest& t)
         {
             // The flag comes first here, so Key builds the negated id and the later lookup finds
             // 9.
             t.m_ind.m_bUser = TRUE;
             t.AddLibrary(0, 9);
         },
         0, 9},
        {"index beyond the parameters", [](QNIndTest& t) { t.AddLibrary(0, 9); }, 2, 0},
        {"negative index", [](QNIndTest&) {}, -1, 0},
    };
    for (const auto& c : cases)
    {
        m_ind.m_bUser = FALSE;
        m_ind.m_aParam[0].ClearValue();
        m_pGoods->m_arrParam.RemoveAll(); // before the release, which would write it
        // Detaching makes the next SetStockID a first use again, which reads the goods' file. The
        // list was emptied before, so no value of the previous case returns through that file.
        m_ind.SetStockID(0);
        Library().m_arrParamValue.RemoveAll();
        c.setup(*this);
        EXPECT_EQ(c.dValue, m_ind.GetParamValue(c.nIndex)) << c.pszCase;
    }
}

TEST_F(QNIndTest, StoredValuesGoToTheAttachedGoodsAndItsFile)
{
    m_ind.StoreParamValue(0, 6); // no goods: nothing
    EXPECT_EQ(0, m_pGoods->m_arrParam.GetSize());
    m_ind.SetStockID(kGoodsID);
    EXPECT_EQ(1, m_pGoods->m_nParamUse);
    m_ind.StoreParamValue(0, 6);
    // A second store under the same key replaces the value instead of adding an entry, and index 5
    // is ignored, so one entry with value 7 remains.
    m_ind.StoreParamValue(0, 7);
    m_ind.StoreParamValue(5, 1);
    ASSERT_EQ(1, m_pGoods->m_arrParam.GetSize());
    EXPECT_EQ(7, m_ind.GetParamValue(0));
    EXPECT_EQ(3, m_pGoods->m_arrParam[0].m_nID);
    // The last use written back, then read by the next user.
    m_ind.SetStockID(0);
    EXPECT_EQ(0, m_pGoods->m_nParamUse);
    // Empties the list in memory, so the 7 found below can only have come from the file.
    m_pGoods->m_arrParam.RemoveAll();
    CQNInd other = m_ind;
    other.SetStockID(kGoodsID);
    EXPECT_EQ(7, other.GetParamValue(0));
}

TEST_F(QNIndTest, CopiesHoldTheirOwnUseOfTheGoods)
{
    m_ind.SetStockID(kGoodsID);
    ASSERT_EQ(m_pGoods, m_ind.GetGoods());
    EXPECT_EQ(1, m_pGoods->m_nParamUse);
    {
        auto pCopy = std::make_unique<CQNInd>(m_ind);
        EXPECT_EQ(m_pGoods, pCopy->GetGoods());
        EXPECT_EQ(2, m_pGoods->m_nParamUse);
        // Destroying the copy gives back exactly the use it took, so the count falls from 2 to 1
        // and the goods stays attached to m_ind.
        pCopy.reset();
        EXPECT_EQ(1, m_pGoods->m_nParamUse);
    }
    // Assignment moves the use from the old goods to the new one.
    CGoods* pOther = MakeGoods(kOtherID);
    CQNInd onOther;
    onOther.SetStockID(kOtherID);
    EXPECT_EQ(1, pOther->m_nParamUse);
    onOther = m_ind;
    EXPECT_EQ(0, pOther->m_nParamUse);
    EXPECT_EQ(2, m_pGoods->m_nParamUse);
    const CQNInd& same = onOther;
    // Self-assignment must leave the count at 2, one use each for m_ind and onOther.
    onOther = same;
    EXPECT_EQ(2, m_pGoods->m_nParamUse);
    // Attaching the same goods again changes nothing; an unknown goods detaches.
    m_ind.SetStockID(kGoodsID);
    EXPECT_EQ(2, m_pGoods->m_nParamUse);
    m_ind.SetStockID(999999);
    EXPECT_EQ(nullptr, m_ind.GetGoods());
    // The requested id is remembered although no goods was found, so m_nGoodsID alone does not
    // tell whether one is attached. The remaining use is onOther's.
    EXPECT_EQ(999999, m_ind.m_nGoodsID);
    EXPECT_EQ(1, m_pGoods->m_nParamUse);
}

TEST_F(QNIndTest, QuoteValuesByIndexAndTheFallbacksWithoutGoods)
{
    // Pairs the engine's index with the goods' field. Index numbers without a field map to -9999,
    // which reads as 0, as index 2 shows below.
    const struct
    {
        int nIndex;
        int nField;
    } rows[] = {{7, 4},      {14, -140},  {3, 0},     {5, 2},     {8, 500},  {2, -9999},
                {59, -9999}, {45, -9999}, {58, -164}, {66, -201}, {90, 503}, {91, -9999}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(r.nField, CQNInd::GetDynaFieldID(r.nIndex)) << r.nIndex;
        EXPECT_EQ(m_pGoods->GetDoubleValue(r.nField), m_ind.GetDynaValue(kGoodsID, r.nIndex))
            << r.nIndex;
    }
    EXPECT_DOUBLE_EQ(10.5, m_ind.GetDynaValue(kGoodsID, 7));
    // Last price against previous close, in per cent: (10500 - 10000) / 10000 * 100 = 5.
    EXPECT_DOUBLE_EQ(5.0, m_ind.GetDynaValue(kGoodsID, 14));
    EXPECT_EQ(0, m_ind.GetDynaValue(kGoodsID, 2));

    EXPECT_EQ(1, m_ind.IsStockExist(kGoodsID));
    EXPECT_EQ(1, m_ind.GetStockKind(kGoodsID));
    EXPECT_EQ(0.05, m_ind.GetLimitRatio(kGoodsID));
    EXPECT_DOUBLE_EQ(m_pGoods->GetDoubleValue(505) / 100 / 100, m_ind.GetCapital(kGoodsID));

    // An id that is not in the table. The answers are 0 except for the kind, 10, and the limit
    // ratio, 0.1.
    const int nNone = 1999999;
    EXPECT_EQ(0, m_ind.GetDynaValue(nNone, 7));
    EXPECT_EQ(0, m_ind.GetFinValue(nNone, 1));
    EXPECT_EQ(10, m_ind.GetStockKind(nNone));
    EXPECT_EQ(0.1, m_ind.GetLimitRatio(nNone));
    EXPECT_EQ(0, m_ind.IsStockExist(nNone));
    EXPECT_EQ(0, m_ind.GetCapital(nNone));
    // A goods that appears later is found: nothing negative is cached.
    MakeGoods(nNone);
    EXPECT_EQ(1, m_ind.IsStockExist(nNone));
}

TEST_F(QNIndTest, MinuteIndexCountsOnlyToday)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The trading date is shared by the whole program, so it is put back at the end for the tests
    // that follow.
    const int nSaved = info.m_nValueDate;
    info.m_nValueDate = 20240105;
    const DWORD dwFirst = MakeMinuteKey(240105, MinuteIndexToTime(0, 0));
    // The result counts from 1, so the first minute of the day gives 1 and 0 is left to mean a
    // date other than today's.
    EXPECT_EQ(1, m_ind.GetMinuteIndex(kGoodsID, dwFirst));
    EXPECT_EQ(TimeToMinuteIndex(1400, 0) + 1,
              m_ind.GetMinuteIndex(kGoodsID, MakeMinuteKey(240105, 1400)));
    EXPECT_EQ(0, m_ind.GetMinuteIndex(kGoodsID, MakeMinuteKey(240104, 1400)));
    EXPECT_EQ(0, m_ind.GetMinuteIndex(kGoodsID, MakeMinuteKey(250105, 931)));
    info.m_nValueDate = nSaved;
}

// Day bars of two weeks (Monday 2024-01-08 to Friday 2024-01-19) as the engine's records.
std::vector<BYTE> TwoWeeksOfDays()
{
    std::vector<BYTE> records(10 * tavix::kDayBarSize);
    const DWORD dates[] = {20240108, 20240109, 20240110, 20240111, 20240112,
                           20240115, 20240116, 20240117, 20240118, 20240119};
    for (int i = 0; i < 10; ++i)
    {
        CFDay bar;
        bar.m_dwTime = dates[i];
        bar.m_dOpen = 10 + i;
        bar.m_dClose = 10.5 + i;
        // Wednesday of the first week gets 11 + 2 + 5 = 18, above Friday's 15, so the week's high
        // is right only if it is the maximum of its days and not the last day's.
        bar.m_dHigh = 11 + i + (i == 2 ? 5 : 0);
        bar.m_dLow = 9 + i;
        bar.m_dVolume = 100;
        bar.m_dAmount = 1000;
        std::memcpy(records.data() + i * tavix::kDayBarSize, &bar, tavix::kDayBarSize);
    }
    return records;
}

TEST_F(QNIndTest, PeriodDataMergesTheIndicatorsDaysIntoWeeks)
{
    std::vector<BYTE> days = TwoWeeksOfDays();
    m_ind.SetBars(days.data(), 10, 0, 10);
    void* pBars = nullptr;
    int nCount = 0;
    // Without goods nothing is made.
    m_ind.GetPeriodData(4, 2, pBars, nCount);
    EXPECT_EQ(nullptr, pBars);
    EXPECT_EQ(0, nCount);

    m_ind.SetStockID(kGoodsID);
    m_ind.GetPeriodData(4, 2, pBars, nCount);
    ASSERT_EQ(2, nCount);
    ASSERT_NE(nullptr, pBars);
    // A week carries the date and close of its last day, Friday with 10.5 + 4 = 14.5, the open of
    // Monday, 10, and the summed volume, 5 * 100.
    EXPECT_EQ(20240112u, CQNIndBase::GetTime(pBars, 0, 4));
    EXPECT_EQ(14.5, CQNIndBase::GetClose(pBars, 0, 4));
    EXPECT_EQ(10, CQNIndBase::GetOpen(pBars, 0, 4));
    EXPECT_EQ(18, CQNIndBase::GetHigh(pBars, 0, 4));
    EXPECT_EQ(500, CQNIndBase::GetVolume(pBars, 0, 4));
    EXPECT_EQ(20240119u, CQNIndBase::GetTime(pBars, 1, 4));
    EXPECT_EQ(19.5, CQNIndBase::GetClose(pBars, 1, 4));
    EXPECT_EQ(14, CQNIndBase::GetLow(pBars, 1, 4));
    // The merged bars were allocated for the caller, who releases them with FreeBarArray.
    CQNIndBase::FreeBarArray(pBars);

    // Minute indicators and minute requests are not merged.
    for (auto [own, wanted] : {std::pair<short, short>{2, 4}, {4, 2}})
    {
        m_ind.m_nDataType = own;
        pBars = nullptr;
        nCount = 0;
        m_ind.GetPeriodData(wanted, 2, pBars, nCount);
        EXPECT_EQ(nullptr, pBars);
        EXPECT_EQ(0, nCount);
    }
}

TEST_F(QNIndTest, StockDataCopiesTheBarsOfAnotherGoods)
{
    void* pBars = reinterpret_cast<void*>(1);
    // An arbitrary starting count: finding 7 again proves that the call returned without writing
    // its outputs.
    int nCount = 7;
    m_ind.GetStockData(1999999, 4, 1, pBars, nCount); // no goods: untouched
    EXPECT_EQ(7, nCount);
    m_ind.GetStockData(kOtherID, 2, 1, pBars, nCount); // not a bar type: untouched
    EXPECT_EQ(7, nCount);

    // No local bars and no quote: nothing.
    CGoods* pOther = MakeGoods(kOtherID);
    // A last price of 0 means no quote, so today's bar cannot be made. The count is then set to 0,
    // unlike the two calls above.
    pOther->m_nLast = 0;
    pBars = nullptr;
    m_ind.GetStockData(kOtherID, 4, 1, pBars, nCount);
    EXPECT_EQ(0, nCount);
    EXPECT_EQ(nullptr, pBars);
    // Today's bar made from the quote is the one bar the series holds.
    pOther->m_nLast = 10500;
    m_ind.GetStockData(kOtherID, 4, 1, pBars, nCount);
    ASSERT_EQ(1, nCount);
    ASSERT_NE(nullptr, pBars);
    EXPECT_EQ(10.5, CQNIndBase::GetClose(pBars, 0, 4));
    EXPECT_EQ(10.8, CQNIndBase::GetHigh(pBars, 0, 4));
    CQNIndBase::FreeBarArray(pBars);
}

TEST_F(QNIndTest, ReaderFindsGoodsAndCopiesLibraryIndicators)
{
    CQNInd entry = charttest::MakeInd("KDJ", "K:C;");
    entry.SetStockID(kOtherID);
    Library().m_arrInd.Add(entry);
    // The caller owns the reader, and further down also the indicator from NewIndicator, hence the
    // smart pointers.
    std::unique_ptr<CNewExpReaderBase> pReader(m_ind.NewExpReader());
    ASSERT_NE(nullptr, pReader);
    EXPECT_EQ(1, pReader->IsGoodsValid(kGoodsID));
    EXPECT_EQ(0, pReader->IsGoodsValid(1999999));
    EXPECT_EQ(nullptr, pReader->NewIndicator("NONE"));
    EXPECT_EQ(nullptr, pReader->NewIndicator(nullptr));
    std::unique_ptr<CQNIndBase> pCopy(pReader->NewIndicator("KDJ"));
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(CString("K:C;"), pCopy->m_strFormula);
    // The copy is a full CQNInd behind the base pointer and takes over the goods attached to the
    // library entry, here kOtherID and not the goods of m_ind.
    auto* pInd = dynamic_cast<CQNInd*>(pCopy.get());
    ASSERT_NE(nullptr, pInd);
    EXPECT_EQ(GetGoodsTable()->GetGoods(kOtherID, FALSE), pInd->GetGoods());
}

// The engine reaches another indicator of the library by name through the indicator's reader.
TEST_F(QNIndTest, FormulaReadsAnotherLibraryIndicator)
{
    Library().m_arrInd.Add(charttest::MakeInd("TWICE", "T:C*2;"));
    // The quoted name consists of the library indicator and its line, joined by a dot.
    CQNInd ind = charttest::MakeInd("USE", "U:\"TWICE.T\"+1;");
    CString err;
    int nPos = 0, nLen = 0;
    ASSERT_TRUE(ind.Str2Param(ind.m_strParam, err, nPos, nLen)) << err.StdString();
    ASSERT_TRUE(ind.Str2Exp(ind.m_strExp, err, nPos, nLen)) << err.StdString();
    std::vector<BYTE> days = TwoWeeksOfDays();
    ind.m_nDataType = 4;
    ind.m_nPeriod = 1;
    ind.SetStockID(kGoodsID);
    // Value arrays and bars must both be in place before Calc runs over bars 0 to 9.
    ind.Alloc(10);
    ind.SetBars(days.data(), 10, 0, 10);
    ind.Calc(0, 10);
    ASSERT_EQ(1, ind.m_aExp.GetSize());
    // The last close is 10.5 + 9 = 19.5, so T is 39 and U is 40.
    EXPECT_DOUBLE_EQ(2 * 19.5 + 1, ind.m_aExp[0].GetValue(9));
}

} // namespace
