/*
 * Compiles an indicator's texts into a program and runs it over bars that the caller owns.
 * Str2Param comes first, because Str2Exp resolves parameter names against its list; SetBars and
 * Calc then lead into Compute, which checks that the program still matches the lines, runs the
 * evaluator and hands each line its values. During a run the evaluator asks IndState for
 * parameters, quotes and outside series, and IndState passes the questions on to the indicator's
 * virtual methods. m_pProgram, m_pState and m_bFullCopy tie the steps together: a new program
 * discards the state, and a new state forces a full copy. The rest reads and writes definitions as
 * binary records and reads single bars.
 */
#include "platform/tavix/QNIndBase.h"

#include "platform/tavix/BarLog.h"
#include "platform/tavix/BarRecord.h"
#include "platform/tavix/Evaluator.h"
#include "platform/tavix/NewExpReaderBase.h"
#include "platform/tavix/Program.h"
#include "platform/tavix/Syntax.h"
#include "platform/wqc/Buffer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

using tavix::kNaN;
// How deep indicators may refer to indicators (MACD.DIF inside an indicator used by another).
constexpr int kMaxNesting = 4;
// One count per thread, shared by the compile-time check and by the evaluation of referenced
// indicators, so both stop at the same depth.
thread_local int t_nesting = 0;

// Counts one level for as long as it is in scope. The destructor takes it back on early returns
// and exceptions too, so a failed compile does not leave the thread one level deeper.
struct Nesting
{
    Nesting() { ++t_nesting; }
    ~Nesting() { --t_nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

std::string Key(const CString& s)
{
    return tavix::UpperKey(s.View());
}

// A number as the texts write it: up to 10 significant digits, no trailing zeros.
CString FormatNumber(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return CString(buf);
}

void Fail(CString& strError, int& nErrPos, int& nErrLen, const tavix::FormulaError& e)
{
    strError = CString(e.Describe());
    nErrPos = e.Pos().offset;
    nErrLen = std::max(0, e.End() - e.Pos().offset);
}

// The period code formulas see as PERIOD: 0 one minute, 1 5 minutes, 2 15, 3 30, 4 60,
// 5 day, 6 week, 7 month, 8 other minutes, 9 other days, 10 quarter, 11 year, 12 half year.
int PeriodCode(int dataType, int period)
{
    // The meaning of period depends on the data type: (3, 15) gives 2, (3, 20) falls to 8, (4, 4)
    // gives 10, and types 2, 5 and 6 give 0 whatever the period. Other types give -1.
    switch (dataType)
    {
    case 2:
    case 5:
    case 6:
        return 0;
    case 3:
        switch (period)
        {
        case 1:
            return 0;
        case 5:
            return 1;
        case 15:
            return 2;
        case 30:
            return 3;
        case 60:
            return 4;
        default:
            return 8;
        }
    case 4:
        switch (period)
        {
        case 1:
            return 5;
        case 2:
            return 6;
        case 3:
            return 7;
        case 4:
            return 10;
        case 5:
            return 12;
        case 6:
            return 11;
        default:
            return 9;
        }
    default:
        return -1;
    }
}

constexpr WORD kV3Tag = 0x3351; // "Q3"

} // namespace

namespace tavix
{

// The evaluator's host: answers parameter values, quote values and outside series from the
// indicator's virtual operations.
class IndState : public EvalHost
{
public:
    // Keeps a reference to its indicator, so a state belongs to one indicator and is not shared
    // when that indicator is copied.
    IndState(CQNIndBase& ind, std::shared_ptr<const Program> program)
        : m_ind(ind), m_eval(std::move(program))
    {
    }

    double ParamValue(int index) override { return m_ind.GetParamValue(index); }

    double HostNumber(HostValue kind, int arg) override
    {
        switch (kind)
        {
        case HostValue::DynaInfo:
            return m_ind.GetDynaValue(m_ind.m_nGoodsID, arg);
        case HostValue::Finance:
            return m_ind.GetFinValue(m_ind.m_nGoodsID, arg);
        case HostValue::Capital:
            return m_ind.GetCapital(m_ind.m_nGoodsID);
        case HostValue::Period:
            return PeriodCode(m_ind.m_nDataType, m_ind.m_nPeriod);
        case HostValue::Advance:
            return m_ind.GetDynaValue(m_ind.m_nGoodsID, 66);
        case HostValue::Decline:
            return m_ind.GetDynaValue(m_ind.m_nGoodsID, 67);
        }
        // Reached for a kind outside the cases above; NaN stands for a missing value.
        return kNaN;
    }

    // Fetches the other bars through the indicator's virtual methods, spreads one field of them
    // over the indicator's own bars and frees them again. When no bars come back, or their type
    // cannot be read, out is left as it was.
    void ExternSeries(int index, const ExternKey& key, const BarInput& bars, int to,
                      double* out) override
    {
        if (key.kind == ExternKey::Kind::Indicator)
            return IndicatorLine(index, key, bars, to, out);
        void* other = nullptr;
        int count = 0;
        int otherType = m_ind.m_nDataType;
        if (key.kind == ExternKey::Kind::Period)
        {
            otherType = key.dataType;
            m_ind.GetPeriodData(static_cast<short>(key.dataType), static_cast<short>(key.period),
                                other, count);
        }
        else
        {
            int goods = key.goods;
            // Integer division picks the index by number range: 1000002 gives 1 and so 1399001,
            // while 600000 gives 0 and so goods 1.
            if (key.kind == ExternKey::Kind::Index)
                goods = m_ind.m_nGoodsID / 1000000 == 1 ? 1399001 : 1;
            m_ind.GetStockData(goods, m_ind.m_nDataType, m_ind.m_nPeriod, other, count);
        }
        if (other && count > 0 && BarRecordSize(otherType) > 0)
            Align(bars, to, other, count, otherType, key.field, key.kind == ExternKey::Kind::Period,
                  out);
        // The array is released with std::free, so an override of GetPeriodData or GetStockData
        // has to hand over memory from AllocBarArray or the same C allocator, not a pointer into
        // its own cache. Null is accepted.
        CQNIndBase::FreeBarArray(other);
    }

    Evaluator& Eval() { return m_eval; }

private:
    // Values of another series on the indicator's bars: for a series of the same period the bar
    // of the same time (or the last one before it); for a longer period the bar whose period
    // holds the time.
    static void Align(const BarInput& bars, int to, const void* other, int count, int otherType,
                      DataField field, bool longer, double* out)
    {
        // k moves forward only, across the whole loop, which makes the cost one pass over both
        // arrays. This needs both of them in ascending time order.
        int k = 0;
        for (int i = bars.begin; i < to; ++i)
        {
            int64_t t = TimeKeyOrder(ReadBarTime(bars.bars, i, bars.dataType));
            if (longer)
            {
                // Stops at the first bar whose time is not before t. With other bars at times 5
                // and 12, t = 8 takes the bar at 12, so a longer bar counts as stamped with its
                // period's end. Past the last bar there is no value.
                while (k < count && TimeKeyOrder(ReadBarTime(other, k, otherType)) < t)
                    ++k;
                out[i] = k < count ? ReadBarPrice(other, k, otherType, field) : kNaN;
            }
            else
            {
                // Stays on the last bar at or before t. With other bars at times 1, 3 and 4, t = 2
                // uses the bar at 1. Testing k + 1 keeps k on a real bar even when t lies past the
                // end.
                while (k + 1 < count && TimeKeyOrder(ReadBarTime(other, k + 1, otherType)) <= t)
                    ++k;
                // Fails while the other series has not begun yet: k is then still 0 and its bar
                // lies after t.
                out[i] = TimeKeyOrder(ReadBarTime(other, k, otherType)) <= t
                             ? ReadBarPrice(other, k, otherType, field)
                             : kNaN;
            }
        }
    }

    // Builds the referenced indicator on first use and keeps it under the extern index, so later
    // runs reuse its program and its evaluator's state. At the nesting limit it returns without
    // writing to out.
    void IndicatorLine(int index, const ExternKey& key, const BarInput& bars, int to, double* out)
    {
        if (t_nesting >= kMaxNesting)
            return;
        Nesting nest;
        auto& sub = m_subs[index];
        if (!sub.ind)
        {
            sub.reader.reset(m_ind.NewExpReader());
            CQNIndBase* made =
                sub.reader ? sub.reader->NewIndicator(key.indicator.c_str()) : nullptr;
            sub.ind.reset(made);
            if (!made)
                return;
            // Data type, period and goods are set before the texts are compiled, so that whatever
            // the compile asks of the indicator is answered for the right series.
            made->m_nDataType = m_ind.m_nDataType;
            made->m_nPeriod = m_ind.m_nPeriod;
            made->SetStockID(m_ind.m_nGoodsID);
            CString err;
            int pos = 0, len = 0;
            made->Str2Param(made->m_strParam, err, pos, len);
            // On failure line stays -1 while the indicator is kept, so later calls stop at the
            // test below instead of compiling the same text again.
            if (!made->Str2Exp(made->m_strExp, err, pos, len))
                return;
            sub.line = made->FindExp(key.line.c_str());
        }
        CQNIndBase* ind = sub.ind.get();
        if (sub.line < 0)
            return;
        // The outer indicator may have moved to another goods since this one was built.
        if (ind->m_nGoodsID != m_ind.m_nGoodsID)
            ind->SetStockID(m_ind.m_nGoodsID);
        ind->m_pBarLog = m_ind.m_pBarLog; // the same bars
        ind->SetBars(const_cast<void*>(bars.bars), bars.count, bars.begin, bars.end);
        ind->Alloc(bars.count);
        ind->Calc(bars.begin, to);
        const CQNExp& line = ind->m_aExp[sub.line];
        // Bars without a value are passed on as NaN. GetValue alone would give m_dInvalid for
        // them, which is an ordinary number and would enter the outer formula as data.
        for (int i = bars.begin; i < to; ++i)
            out[i] = line.IsValid(i) ? line.GetValue(i) : kNaN;
    }

    // Members are destroyed in reverse order, so the indicator goes before the reader that made
    // it.
    struct Sub
    {
        std::unique_ptr<CNewExpReaderBase> reader;
        std::unique_ptr<CQNIndBase> ind;
        int line = -1;
    };

    CQNIndBase& m_ind;
    Evaluator m_eval;
    std::map<int, Sub> m_subs;
};

} // namespace tavix

// ---------------------------------------------------------------------------------------------

CQNIndBase::CQNIndBase()
    : m_nDataType(0), m_bFullCopy(true), m_nBarCount(0), m_pBars(nullptr), m_nFirstIndex(0),
      m_nEndIndex(0), m_nCapacity(0), m_nPeriod(0), m_nGoodsID(0), m_nFileID(0),
      m_bMainChart(FALSE), m_bPrecis(FALSE), m_bUser(FALSE), m_nType(0)
{
}

CQNIndBase::CQNIndBase(const CQNIndBase& other) : CQNIndBase()
{
    CopyDefinition(other);
}

CQNIndBase& CQNIndBase::operator=(const CQNIndBase& other)
{
    if (this != &other)
        CopyDefinition(other);
    return *this;
}

CQNIndBase::~CQNIndBase() = default;

// Copies texts, compiled lists and the bar pointer; the bars themselves stay the caller's and are
// shared. The program can be shared as well because it is const. A served line arrives with a
// record of its own, through CQNExp's copy.
void CQNIndBase::CopyDefinition(const CQNIndBase& other)
{
    m_Group = other.m_Group;
    m_strName = other.m_strName;
    m_strExp = other.m_strExp;
    m_strParam = other.m_strParam;
    m_strAxe = other.m_strAxe;
    m_strFormula = other.m_strFormula;
    m_strUsage = other.m_strUsage;
    m_nFileID = other.m_nFileID;
    m_strIDText = other.m_strIDText;
    m_bMainChart = other.m_bMainChart;
    m_bPrecis = other.m_bPrecis;
    m_bUser = other.m_bUser;
    m_nType = other.m_nType;
    m_aAxe.Copy(other.m_aAxe);
    m_aParam.Copy(other.m_aParam);
    m_aExp.Copy(other.m_aExp);
    m_aDrawFunc.Copy(other.m_aDrawFunc);
    m_aArg.Copy(other.m_aArg);
    m_nDataType = other.m_nDataType;
    m_nPeriod = other.m_nPeriod;
    m_pBars = other.m_pBars;
    m_nBarCount = other.m_nBarCount;
    m_nFirstIndex = other.m_nFirstIndex;
    m_nEndIndex = other.m_nEndIndex;
    m_nCapacity = other.m_nCapacity;
    m_nGoodsID = other.m_nGoodsID;
    m_expParams = other.m_expParams;
    m_pProgram = other.m_pProgram;
    m_pBarLog = other.m_pBarLog;
    // The state refers to its own indicator, so none is taken from other; Compute builds one when
    // needed. The lines were replaced above, so none of them still points into the registers
    // released here.
    m_pState.reset();
    m_bFullCopy = true;
}

// ---- default answers ----

void CQNIndBase::SetStockID(int nGoodsID)
{
    m_nGoodsID = nGoodsID;
}
// From here on come the answers of an indicator without a data source: mostly zeros, empty texts
// and null pointers. They let formulas that need nothing but the bars run without a derived class.
double CQNIndBase::GetDynaValue(int, int)
{
    return 0;
}
double CQNIndBase::GetFinValue(int, int)
{
    return 0;
}
double CQNIndBase::GetLTG(int)
{
    return 0;
}
double CQNIndBase::GetMLXTJ(int, int)
{
    return 0;
}
BYTE CQNIndBase::GetStockKind(int)
{
    return 0;
}
int CQNIndBase::GetHYGroup(int)
{
    return 0;
}
CString CQNIndBase::GetHYName(int)
{
    return CString();
}
int CQNIndBase::GetMinuteIndex(int, DWORD)
{
    return 0;
}
double CQNIndBase::GetLimitRatio(int)
{
    return 0.1;
}
int CQNIndBase::IsStockExist(int)
{
    return 0;
}
// Both results are set, since ExternSeries tests the pointer and the count and hands the pointer
// to FreeBarArray afterwards.
void CQNIndBase::GetPeriodData(short, short, void*& pBars, int& nCount)
{
    pBars = nullptr;
    nCount = 0;
}
void CQNIndBase::GetStockData(int, short, short, void*& pBars, int& nCount)
{
    pBars = nullptr;
    nCount = 0;
}
// Without a reader, references to other indicators are refused at compile time, while any goods
// number is accepted.
CNewExpReaderBase* CQNIndBase::NewExpReader()
{
    return nullptr;
}
int CQNIndBase::GetCategory(int)
{
    return 0;
}
double CQNIndBase::GetMinDiff(int)
{
    return 0.01;
}
DWORD CQNIndBase::GetCurrentDate()
{
    return 0;
}
DWORD CQNIndBase::GetTickCount()
{
    return 0;
}
DWORD CQNIndBase::GetValueDate()
{
    return 0;
}
DWORD CQNIndBase::GetThisDay()
{
    return 0;
}
int CQNIndBase::GetPrecision(int)
{
    return 2;
}
CString CQNIndBase::GetBKName(int)
{
    return CString();
}
int CQNIndBase::InBlock(int, LPCSTR)
{
    return 0;
}
CString CQNIndBase::GetMarketName(int)
{
    return CString();
}
CString CQNIndBase::GetMarketLabel(int)
{
    return CString();
}
CString CQNIndBase::GetStockName(int)
{
    return CString();
}
CString CQNIndBase::GetStockLabel(int)
{
    return CString();
}
int CQNIndBase::GetType(int)
{
    return 0;
}
CString CQNIndBase::GetTypeStr(int)
{
    return CString();
}
int CQNIndBase::GetFHSP(int, void*& pRecords, int& nCount)
{
    pRecords = nullptr;
    nCount = 0;
    return 0;
}
double CQNIndBase::GetParamValue(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_aParam.GetSize())
        return 0;
    return m_aParam[nIndex].GetValue();
}
// A null name stands for the empty one here and in SetExpParam, so both reach the same entry.
// dValue is written only when the name is found.
BOOL CQNIndBase::GetExpParam(LPCSTR szName, double& dValue)
{
    auto it = m_expParams.find(szName ? szName : "");
    if (it == m_expParams.end())
        return FALSE;
    dValue = it->second;
    return TRUE;
}
void CQNIndBase::SetExpParam(LPCSTR szName, double dValue)
{
    m_expParams[szName ? szName : ""] = dValue;
}
void CQNIndBase::ClearExpParam()
{
    m_expParams.clear();
}
CString CQNIndBase::GetPath()
{
    return CString();
}
double CQNIndBase::GetCapital(int)
{
    return 0;
}

// ---- texts ----

BOOL CQNIndBase::Str2Param(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen)
{
    // Each item has the form "N,1,100,9": name, minimum, maximum, default. Items end at a
    // semicolon or a line break, and blank ones are skipped. Everything is gathered in local lists
    // and installed at the end, so a failure leaves the present parameters and their text
    // unchanged.
    std::string text = szText ? szText : "";
    CArray<CQNParam> params;
    std::vector<std::string> keys;
    size_t pos = 0;
    int line = 1;
    size_t lineStart = 0;
    // Turns a byte offset into a line and column for the error.
    auto fail = [&](const std::string& message, size_t at, size_t len)
    {
        int column = 1;
        for (size_t i = lineStart; i < at && i < text.size(); ++i)
        {
            unsigned char ch = static_cast<unsigned char>(text[i]);
            // A byte from 0x81 to 0xFE opens a two-byte character, which counts as one column. A
            // fault right after one such character at the start of a line is at offset 2 but
            // column 2 counted from 1.
            if (ch >= 0x81 && ch <= 0xFE && i + 1 < text.size())
                ++i;
            ++column;
        }
        Fail(strError, nErrPos, nErrLen,
             tavix::FormulaError(message, tavix::SourcePos{static_cast<int>(at), line, column},
                                 static_cast<int>(at + len)));
        return FALSE;
    };
    // pos can equal the size after a closing separator. The item is then empty and the break
    // further down ends the loop.
    while (pos <= text.size())
    {
        size_t end = text.find_first_of(";\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(pos, end - pos);
        size_t lead = item.find_first_not_of(" \t\r");
        if (lead != std::string::npos)
        {
            size_t itemAt = pos + lead;
            std::vector<std::pair<std::string, size_t>> fields;
            size_t f = 0;
            while (true)
            {
                size_t comma = item.find(',', f);
                std::string field =
                    item.substr(f, comma == std::string::npos ? std::string::npos : comma - f);
                size_t a = field.find_first_not_of(" \t\r");
                size_t b = field.find_last_not_of(" \t\r");
                // Stores each trimmed field with its byte offset in the whole text, so an error
                // marks the field and not the blanks around it. In "N, 1,100,9" the second field
                // starts at 2, has one leading blank and is recorded at offset 3.
                fields.push_back({a == std::string::npos ? "" : field.substr(a, b - a + 1),
                                  pos + f + (a == std::string::npos ? 0 : a)});
                if (comma == std::string::npos)
                    break;
                f = comma + 1;
            }
            if (fields.size() != 4)
                return fail("参数应写成 名称,最小值,最大值,缺省值", itemAt, item.size() - lead);
            CQNParam p;
            const std::string& name = fields[0].first;
            // The formula tokenizer judges the name, so a parameter can be called whatever a
            // formula can refer to as an identifier. Text it rejects leaves the list empty and
            // fails the size test below, with the same message as a name of several tokens.
            std::vector<tavix::Token> toks;
            try
            {
                toks = tavix::Tokenize(name);
            }
            catch (const tavix::FormulaError&)
            {
            }
            if (toks.size() != 2 || toks[0].kind != tavix::Tok::Ident)
                return fail("参数名称不对: " + name, fields[0].second, name.size());
            // Names are compared in upper case, as findParam looks them up: "n" after "N" is a
            // duplicate.
            std::string key = tavix::UpperKey(name);
            if (tavix::IsLanguageName(key) || key == "AND" || key == "OR" || key == "NOT")
                return fail("参数名称与函数或数据重名: " + name, fields[0].second, name.size());
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                return fail("参数名称重复: " + name, fields[0].second, name.size());
            double values[3];
            for (int k = 0; k < 3; ++k)
            {
                const std::string& s = fields[static_cast<size_t>(k + 1)].first;
                char* stop = nullptr;
                values[k] = std::strtod(s.c_str(), &stop);
                // The whole field has to be a number, so "10x" is refused. The finite test refuses
                // "inf" and "nan", and also "1e999", which overflows to infinity.
                if (s.empty() || *stop != '\0' || !std::isfinite(values[k]))
                    return fail("参数的数值不对: " + s, fields[static_cast<size_t>(k + 1)].second,
                                s.size());
            }
            if (values[0] > values[1])
                return fail("参数的最小值大于最大值: " + name, itemAt, item.size() - lead);
            p.m_strName = CString(name);
            p.m_dMin = values[0];
            p.m_dMax = values[1];
            p.m_dDefault = values[2];
            params.Add(p);
            keys.push_back(key);
        }
        if (end >= text.size())
            break;
        if (text[end] == '\n')
        {
            ++line;
            lineStart = end + 1;
        }
        pos = end + 1;
    }
    m_aParam.Copy(params);
    m_strParam = CString(text);
    m_bFullCopy = true;
    // Results already held by the evaluator were computed with the old parameters. The program is
    // not touched here: it holds parameter indexes fixed when it was compiled, so a list in a
    // different order takes effect with the next compile.
    if (m_pState)
        m_pState->Eval().Reset();
    return TRUE;
}

// Blanks, commas, semicolons and line breaks all separate values, and the result is sorted: "20,80
// 50" gives 20, 50, 80. The text itself is kept as written. A value that is not a finite number
// fails before the old list is touched.
BOOL CQNIndBase::Str2Axe(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen)
{
    std::string text = szText ? szText : "";
    std::vector<double> values;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t start = text.find_first_not_of(" \t\r\n,;", pos);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(" \t\r\n,;", start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        char* stop = nullptr;
        double v = std::strtod(item.c_str(), &stop);
        if (*stop != '\0' || !std::isfinite(v))
        {
            int column = 1;
            for (size_t i = 0; i < start; ++i)
                ++column;
            Fail(strError, nErrPos, nErrLen,
                 tavix::FormulaError("坐标值不是数字: " + item,
                                     tavix::SourcePos{static_cast<int>(start), 1, column},
                                     static_cast<int>(end)));
            return FALSE;
        }
        values.push_back(v);
        pos = end;
    }
    std::sort(values.begin(), values.end());
    m_aAxe.RemoveAll();
    for (double v : values)
        m_aAxe.Add(v);
    m_strAxe = CString(text);
    return TRUE;
}

// A stored m_strFormula takes precedence over szText, and the first text compiled successfully
// becomes that formula. Lines, drawing functions and arguments are built beside the program in the
// same order. Unlike in Str2Param, a failure does not keep the old state: the lists are emptied
// and the program is dropped.
BOOL CQNIndBase::Str2Exp(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen)
{
    CString source = m_strFormula.IsEmpty() ? CString(szText ? szText : "") : m_strFormula;
    std::string src(source.View());
    CArray<CQNExp> lines;
    CArray<CQNDrawFunc> funcs;
    CArray<CQNExp> args;
    std::shared_ptr<const tavix::Program> program;
    try
    {
        tavix::Compiler compiler(MakeCompileContext());
        auto statements =
            tavix::ParseFormula(src, [&](const std::string& key) { return compiler.IsKnown(key); });
        for (tavix::Statement& st : statements)
        {
            // Puts the statement's style on a line, or on the first argument of a drawing
            // function, where the style of the whole statement is kept.
            auto styled = [&st](CQNExp& e)
            {
                e.m_bColor = st.style.hasColor;
                e.m_crColor = st.style.color;
                e.m_nThick = static_cast<short>(st.style.thick);
                e.m_nLayer = static_cast<short>(st.style.layer);
                e.m_nPrecis = static_cast<short>(st.style.precision);
                // The pending width starts at the formula's own; m_bNewThick is still false, so
                // GetThick does not use it yet.
                e.m_nNewThick = e.m_nThick;
            };
            if (st.drawKind >= 0)
            {
                const tavix::FunctionInfo& fn = tavix::Compiler::CheckDrawCall(*st.expr);
                CQNDrawFunc f;
                f.m_nKind = static_cast<short>(st.drawKind);
                // Arguments of all drawing functions share one list, and each function owns a
                // half-open range of it. A first call with 3 arguments gets [0, 3) and a second
                // with 5 gets [3, 8).
                f.m_nFirst = static_cast<int>(args.GetSize());
                f.m_strSource = CString(st.source);
                size_t count = st.expr->args.size();
                // The text comes last in the call. It is stored as it is and not compiled, so it
                // must not take a place in the argument list.
                if (fn.flags & tavix::FnText)
                {
                    f.m_strText = CString(st.expr->args.back()->text);
                    --count;
                }
                for (size_t i = 0; i < count; ++i)
                {
                    const tavix::Node& arg = *st.expr->args[i];
                    std::string text = src.substr(static_cast<size_t>(arg.pos.offset),
                                                  static_cast<size_t>(arg.end - arg.pos.offset));
                    // One AddArg for each entry added to args, in the same order: Compute later
                    // pairs the program's argument registers with m_aArg by index.
                    compiler.AddArg(text, arg);
                    CQNExp e;
                    e.SetExp(CString(text));
                    if (i == 0)
                        styled(e);
                    args.Add(std::move(e));
                }
                f.m_nEnd = static_cast<int>(args.GetSize());
                funcs.Add(f);
                continue;
            }
            compiler.AddLine(st.name, st.exprText, *st.expr);
            CQNExp e;
            e.SetTexts(CString(st.name), CString(st.exprText));
            e.m_nDrawType = st.style.drawType;
            styled(e);
            lines.Add(std::move(e));
        }
        program = compiler.Finish();
    }
    catch (const tavix::FormulaError& e)
    {
        Fail(strError, nErrPos, nErrLen, e);
        m_aExp.RemoveAll();
        m_aDrawFunc.RemoveAll();
        m_aArg.RemoveAll();
        m_pProgram.reset();
        m_pState.reset();
        return FALSE;
    }
    // The old lines may point into the registers of m_pState's evaluator, so they are replaced
    // before the state is reset. The failure path above keeps the same order.
    m_aExp.Copy(lines);
    m_aDrawFunc.Copy(funcs);
    m_aArg.Copy(args);
    m_pProgram = program;
    m_pState.reset();
    m_bFullCopy = true;
    if (m_strFormula.IsEmpty())
        m_strFormula = source;
    // The owner may have called Alloc before compiling and need not call it again: the new lines
    // get records of that capacity at once.
    if (m_nCapacity > 0)
    {
        for (CQNExp& e : m_aExp)
            e.Alloc(m_nCapacity);
        for (CQNExp& e : m_aArg)
            e.Alloc(m_nCapacity);
    }
    return TRUE;
}

// Supplies the compiler with its questions about the world outside the formula. findParam works on
// its own copy of the names, but the two checks call back into this indicator, so the context must
// not outlive it.
tavix::CompileContext CQNIndBase::MakeCompileContext()
{
    tavix::CompileContext ctx;
    std::vector<std::string> keys;
    for (const CQNParam& p : m_aParam)
        keys.push_back(Key(p.m_strName));
    ctx.findParam = [keys](const std::string& key)
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return static_cast<int>(i);
        return -1;
    };
    ctx.checkIndicatorLine =
        [this](const std::string& indicator, const std::string& line, std::string& message)
    {
        // An indicator that refers to itself compiles a fresh instance at each level. At depth 4
        // this test refuses, each outer level fails in turn, and the circle ends as a compile
        // error instead of endless recursion.
        if (t_nesting >= kMaxNesting)
        {
            message = "指标引用的层次太深: " + indicator;
            return false;
        }
        Nesting nest;
        std::unique_ptr<CNewExpReaderBase> reader(NewExpReader());
        if (!reader)
            return false;
        std::unique_ptr<CQNIndBase> other(reader->NewIndicator(indicator.c_str()));
        if (!other)
        {
            message = "指标不存在: " + indicator;
            return false;
        }
        CString err;
        int pos = 0, len = 0;
        // The other indicator is compiled in full just to see whether the line exists. pos and len
        // point into its text, not into the formula being compiled, so its message alone is passed
        // on.
        if (!other->Str2Param(other->m_strParam, err, pos, len) ||
            !other->Str2Exp(other->m_strExp, err, pos, len))
        {
            message = "指标 " + indicator + " 的公式有错 (" + err.StdString() + ")";
            return false;
        }
        if (other->FindExp(line.c_str()) < 0)
        {
            message = "指标 " + indicator + " 没有指标线 " + line;
            return false;
        }
        return true;
    };
    ctx.checkGoods = [this](int goods, std::string& message)
    {
        // With no reader there is nobody to ask, and the number is accepted.
        std::unique_ptr<CNewExpReaderBase> reader(NewExpReader());
        if (reader && !reader->IsGoodsValid(goods))
        {
            message = "证券不存在: " + std::to_string(goods);
            return false;
        }
        return true;
    };
    return ctx;
}

// Writes the list in the form Str2Param reads, such as "N,1,100,9;M,1,50,3", and replaces
// m_strParam with it. Numbers are rounded to ten significant digits.
CString CQNIndBase::Param2Str()
{
    CString text;
    for (INT_PTR i = 0; i < m_aParam.GetSize(); ++i)
    {
        const CQNParam& p = m_aParam[i];
        if (i)
            text += ";";
        text += p.m_strName + "," + FormatNumber(p.m_dMin) + "," + FormatNumber(p.m_dMax) + "," +
                FormatNumber(p.m_dDefault);
    }
    m_strParam = text;
    return text;
}

CString CQNIndBase::GetParamDescribe() const
{
    CString text;
    for (INT_PTR i = 0; i < m_aParam.GetSize(); ++i)
    {
        const CQNParam& p = m_aParam[i];
        if (i)
            text += "\r\n";
        text += p.m_strName + "(" + FormatNumber(p.m_dMin) + "-" + FormatNumber(p.m_dMax) + ")";
    }
    return text;
}

double CQNIndBase::GetDefaultParam(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_aParam.GetSize())
        return 0;
    return m_aParam[nIndex].m_dDefault;
}

// Ignores case and returns the first match, so a line appended under a name already in the list is
// not the one found. A null or unknown name gives -1.
int CQNIndBase::FindExp(LPCSTR szName) const
{
    if (!szName)
        return -1;
    for (INT_PTR i = 0; i < m_aExp.GetSize(); ++i)
        if (m_aExp[i].m_strName.CompareNoCase(szName) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- computing ----

void CQNIndBase::SetBars(void* pBars, int nBarCount, int nFirstIndex, int nEndIndex)
{
    // Just notes the array and the range. The caller keeps the bars alive while calculations read
    // them, and Compute clamps the indexes, so they may be out of range here.
    m_pBars = pBars;
    m_nBarCount = nBarCount;
    m_nFirstIndex = nFirstIndex;
    m_nEndIndex = nEndIndex;
}

void CQNIndBase::Alloc(int nCapacity)
{
    if (nCapacity < 0)
        nCapacity = 0;
    m_nCapacity = nCapacity;
    for (CQNExp& e : m_aExp)
        if (!e.IsServed()) // a line served from its register needs no record
            e.Alloc(nCapacity);
    for (CQNExp& e : m_aArg)
        e.Alloc(nCapacity);
    // Resized records may lack bars that an incremental copy would take as already present, so the
    // next calculation fills them whole.
    m_bFullCopy = true;
}

void CQNIndBase::SetBarLog(std::shared_ptr<tavix::BarLog> pLog)
{
    m_pBarLog = std::move(pLog);
}

// Discards the evaluator's results while keeping the program, since the texts have not changed.
// The next calculation starts over and copies each argument in full.
void CQNIndBase::Change()
{
    if (m_pState)
        m_pState->Eval().Reset();
    m_bFullCopy = true;
    for (CQNExp& e : m_aExp)
        e.m_bCalc = FALSE;
    for (CQNExp& e : m_aArg)
        e.m_bCalc = FALSE;
}

// Has to run before m_pState is released, because served lines point into its registers. Clearing
// such a line forgets the pointer without reading through it.
void CQNIndBase::DropServed()
{
    for (CQNExp& e : m_aExp)
        if (e.IsServed())
            e.ClearValues();
}

void CQNIndBase::ClearCalc()
{
    for (CQNExp& e : m_aExp)
        e.ClearValues();
    for (CQNExp& e : m_aArg)
        e.ClearValues();
}

// The program must match the lines: a caller may have appended a checked line (screening's
// "__Temp__") or emptied the list. Recompiles from the lines' own texts when they differ.
bool CQNIndBase::SyncProgram()
{
    // Tries the cheapest proof first: the tokens on the lines, then a comparison of the texts,
    // then a recompile. It returns false when the recompile fails, and m_pProgram is null in that
    // case.
    const tavix::Program* p = m_pProgram.get();
    // Nothing written to the lines since their texts were last found to match this program:
    // nothing to compare.
    if (p && m_syncKeyProgram.get() == p && TextsChecked())
        return true;
    bool same = p != nullptr;
    if (same)
    {
        // The program's line and argument counts and texts as one buffer, read in one pass
        // (not line record by line record, and not the program itself).
        if (m_syncKeyProgram.get() != p)
        {
            // The key starts with the line and argument counts, then holds each text after its
            // length. One line named "A" with the text "CLOSE" and no arguments takes 8 + (4 + 1)
            // + (4 + 5) = 22 bytes. The lengths keep "AB", "C" from matching "A", "BC".
            m_syncKey.clear();
            auto count = [this](size_t n)
            {
                const uint32_t v = static_cast<uint32_t>(n);
                m_syncKey.append(reinterpret_cast<const char*>(&v), sizeof v);
            };
            auto add = [&](const std::string& text)
            {
                count(text.size());
                m_syncKey.append(text);
            };
            count(p->lines.size());
            count(p->args.size());
            for (const tavix::Program::Line& line : p->lines)
            {
                add(line.name);
                add(line.exprText);
            }
            for (const std::string& text : p->argTexts)
                add(text);
            // Holding the program keeps its address in use, so a later program cannot turn up at
            // the same address and pass for this one in the pointer test.
            m_syncKeyProgram = m_pProgram;
        }
        const char* key = m_syncKey.data();
        const size_t size = m_syncKey.size();
        auto number = [key](size_t at)
        {
            uint32_t v;
            // Copied out because a count after a text of odd length is not aligned for a direct
            // read.
            std::memcpy(&v, key + at, sizeof v);
            return v;
        };
        size_t at = 2 * sizeof(uint32_t);
        auto match = [&](const CString& text)
        {
            const std::string_view v = text.View();
            // at stays within size, so the subtraction cannot wrap. The room is tested before the
            // length is read, and the length before the characters.
            if (size - at < sizeof(uint32_t) + v.size() || number(at) != v.size())
                return false;
            const char* k = key + at + sizeof(uint32_t);
            // most texts are short: compared eight bytes at a time without a call
            size_t i = 0;
            for (; i + 8 <= v.size(); i += 8)
            {
                uint64_t x, y;
                std::memcpy(&x, k + i, 8);
                std::memcpy(&y, v.data() + i, 8);
                if (x != y)
                    return false;
            }
            for (; i < v.size(); ++i)
                if (k[i] != v[i])
                    return false;
            at += sizeof(uint32_t) + v.size();
            return true;
        };
        same = size >= at && number(0) == static_cast<uint32_t>(m_aExp.GetSize()) &&
               number(sizeof(uint32_t)) == static_cast<uint32_t>(m_aArg.GetSize());
        for (INT_PTR i = 0; same && i < m_aExp.GetSize(); ++i)
            same = match(m_aExp[i].m_strName) && match(m_aExp[i].m_strExp);
        for (INT_PTR i = 0; same && i < m_aArg.GetSize(); ++i)
            same = match(m_aArg[i].m_strExp);
        // The key has to be used up exactly; anything left over would mean the program holds text
        // that the lines do not.
        same = same && at == size;
    }
    if (same)
    {
        NoteTextsChecked();
        return true;
    }
    try
    {
        // Lines and arguments are compiled in list order, which keeps entry i of the program
        // paired with record i of the lists.
        tavix::CompileContext ctx = MakeCompileContext();
        ctx.allowRedefine = true;
        tavix::Compiler compiler(ctx);
        for (const CQNExp& e : m_aExp)
        {
            tavix::NodePtr node = tavix::ParseExpression(e.m_strExp.View());
            compiler.AddLine(e.m_strName.StdString(), e.m_strExp.StdString(), *node);
        }
        for (const CQNExp& e : m_aArg)
        {
            tavix::NodePtr node = tavix::ParseExpression(e.m_strExp.View());
            compiler.AddArg(e.m_strExp.StdString(), *node);
        }
        m_pProgram = compiler.Finish();
    }
    catch (const tavix::FormulaError&)
    {
        DropServed();
        m_pProgram.reset();
        m_pState.reset();
        return false;
    }
    // The new program is not noted as checked yet. m_syncKeyProgram does not name it, so the next
    // call compares the texts once and stamps the lines then.
    DropServed();
    m_pState.reset();
    m_bFullCopy = true;
    return true;
}

// One integer is compared per line instead of its texts. The counts reveal added or removed
// records, and a changed or replaced record no longer bears the token. Token 0 means that no check
// has been made.
bool CQNIndBase::TextsChecked() const
{
    const INT_PTR lines = m_aExp.GetSize(), args = m_aArg.GetSize();
    if (m_nCheckToken == 0 || lines != m_nCheckedLines || args != m_nCheckedArgs)
        return false;
    const CQNExp* line = m_aExp.GetData();
    for (INT_PTR i = 0; i < lines; ++i)
        if (line[i].m_nCheckedBy != m_nCheckToken)
            return false;
    const CQNExp* arg = m_aArg.GetData();
    for (INT_PTR i = 0; i < args; ++i)
        if (arg[i].m_nCheckedBy != m_nCheckToken)
            return false;
    return true;
}

void CQNIndBase::NoteTextsChecked()
{
    // a token of its own: lines checked by another indicator (a line list moved in whole)
    // or in an earlier check do not pass for checked
    static std::atomic<uint64_t> s_nextCheckToken{1};
    // Relaxed order is enough: the counter has to give distinct numbers and publishes no other
    // data. It starts at 1 because 0 marks an unchecked line.
    m_nCheckToken = s_nextCheckToken.fetch_add(1, std::memory_order_relaxed);
    for (CQNExp& e : m_aExp)
        e.m_nCheckedBy = m_nCheckToken;
    for (CQNExp& e : m_aArg)
        e.m_nCheckedBy = m_nCheckToken;
    // a count past a short's range is kept as -1, which no list's size matches
    auto held = [](INT_PTR n) { return n <= SHRT_MAX ? static_cast<short>(n) : short(-1); };
    // A list of more than 32767 records is thus compared text by text in each calculation: slower,
    // with the same result.
    m_nCheckedLines = held(m_aExp.GetSize());
    m_nCheckedArgs = held(m_aArg.GetSize());
    m_bTouchStale = true; // the lists may hold other records now
}

// In Compute nBegin serves just to recognise an empty range. The values start at m_nFirstIndex
// whatever nBegin is.
void CQNIndBase::Calc(int nBegin, int nEnd)
{
    Compute(nBegin, nEnd, 0);
}

// The caller vouches that no bar before nChangedFrom has changed. When bar 500 is appended and bar
// 499 was still moving, the right value is 499.
void CQNIndBase::CalcChangedFrom(int nChangedFrom, int nEnd)
{
    Compute(nChangedFrom, nEnd, nChangedFrom);
}

namespace quindbase
{

// Asks for the cache line at `at` without waiting for it (never faults, whatever the address).
// The compiler may drop a loop of nothing but its own prefetches: this one it keeps.
inline void PrefetchLine(uintptr_t at)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__ volatile("prefetcht0 (%0)" : : "r"(at));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(at));
    __asm__ volatile("" : : "r"(at));
#endif
}

// Asks for the lines of a touch list (CQNIndBase::m_pTouch) at once, the value and validity
// arrays' at bar `last`, so that their misses overlap instead of following one another.
// Four to a turn of the loop: the loop's own count and test cost as much as a prefetch.
inline void PrefetchRun(const uintptr_t* at, uintptr_t count, uintptr_t offset)
{
    uintptr_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        PrefetchLine(at[i] + offset);
        PrefetchLine(at[i + 1] + offset);
        PrefetchLine(at[i + 2] + offset);
        PrefetchLine(at[i + 3] + offset);
    }
    // The remainder: of 10 addresses, two rounds above take 8 and this loop takes 2.
    for (; i < count; ++i)
        PrefetchLine(at[i] + offset);
}

// Every field the engine reads lies in a record's first bytes, whatever its layout.
constexpr uintptr_t kQuIndFieldBytes = 56;

// touch begins with four numbers, followed by three runs of addresses, as NoteTouches lays them
// out. With counts 5, 3 and 2 the runs start at entries 4, 9 and 12.
inline void PrefetchTouches(const uintptr_t* touch, const void* bars, int last)
{
    const uintptr_t lines = touch[0], tails = touch[1], bytes = touch[2], recordSize = touch[3];
    // The bar record at the end first: an appended bar's is one nothing has read yet, the
    // farthest of the update's lines.
    if (last >= 0 && bars && recordSize)
    {
        const uintptr_t record =
            reinterpret_cast<uintptr_t>(bars) + static_cast<uintptr_t>(last) * recordSize;
        PrefetchLine(record);
        // A record need not start on a cache line, so the last byte read is asked for as well, in
        // case it lies on the next one.
        PrefetchLine(record + kQuIndFieldBytes - 1);
    }
    const uintptr_t* at = touch + 4;
    PrefetchRun(at, lines, 0);
    // Without a last bar the offsets below would be negative.
    if (last < 0)
        return;
    at += lines;
    // Tails are arrays of doubles and the last run holds one byte per bar: at bar 100 the offsets
    // are 800 and 100.
    PrefetchRun(at, tails, static_cast<uintptr_t>(last) * sizeof(double));
    at += tails;
    PrefetchRun(at, bytes, static_cast<uintptr_t>(last));
}

} // namespace quindbase

// Gathers the addresses that the next calculation will want in cache. They are used for
// prefetching and not read through, so an outdated address costs time but cannot change a result.
void CQNIndBase::NoteTouches()
{
    std::vector<uintptr_t> lines, tails, bytes;
    auto record = [&](const CQNExp& line)
    {
        // its first cache line: what a calculation reads and writes of it
        lines.push_back(reinterpret_cast<uintptr_t>(&line));
        // A served line has no arrays of its own; addresses belonging to the evaluator are added
        // by CollectTouches below.
        if (line.m_pData && line.m_pValid)
        {
            tails.push_back(reinterpret_cast<uintptr_t>(line.m_pData));
            bytes.push_back(reinterpret_cast<uintptr_t>(line.m_pValid));
        }
    };
    for (const CQNExp& e : m_aExp)
        record(e);
    for (const CQNExp& e : m_aArg)
        record(e);
    const unsigned char* self = reinterpret_cast<const unsigned char*>(this);
    // The first 192 bytes of the indicator itself, in steps of 64 bytes.
    for (size_t at = 0; at < 192; at += 64)
        lines.push_back(reinterpret_cast<uintptr_t>(self + at));
    if (m_pState)
    {
        lines.push_back(reinterpret_cast<uintptr_t>(m_pState.get()));
        m_pState->Eval().CollectTouches(lines, tails);
        // Noted so that Compute can see when the evaluator's layout has changed and the list has
        // to be gathered again.
        m_nTouchSerial = m_pState->Eval().LayoutSerial();
    }
    m_touchStore.clear();
    m_touchStore.push_back(lines.size());
    m_touchStore.push_back(tails.size());
    m_touchStore.push_back(bytes.size());
    m_touchStore.push_back(static_cast<uintptr_t>(tavix::BarRecordSize(m_nDataType)));
    m_touchStore.insert(m_touchStore.end(), lines.begin(), lines.end());
    m_touchStore.insert(m_touchStore.end(), tails.begin(), tails.end());
    m_touchStore.insert(m_touchStore.end(), bytes.begin(), bytes.end());
    // Taken again after each fill, because the vector may have moved its storage while growing.
    m_pTouch = m_touchStore.data();
    m_bTouchStale = false;
}

// The order matters throughout: the program is synced before a state is built from it, records are
// large enough before values are copied, and the run comes before any register is read.
void CQNIndBase::Compute(int nBegin, int nEnd, int nChangedFrom)
{
    // what the last calculation noted, asked for before anything of it is read
    if (m_pTouch)
        quindbase::PrefetchTouches(m_pTouch, m_pBars,
                                   std::min({nEnd, m_nEndIndex, m_nBarCount}) - 1);
    if (nEnd < nBegin || !SyncProgram())
    {
        // An empty range leaves a compiled indicator's values alone. Without a program the old
        // values belong to nothing any more and are cleared.
        if (!m_pProgram)
            ClearCalc();
        return;
    }
    // Each bound limits the next, giving 0 <= begin <= to <= end <= count. With 100 bars, a first
    // index of 10, an end index of 120 and nEnd 90, the result is begin 10, end 100 and to 90.
    // std::clamp needs its low bound not above its high one, which this order guarantees.
    int count = std::max(0, m_nBarCount);
    int begin = std::clamp(m_nFirstIndex, 0, count);
    int end = std::clamp(m_nEndIndex, begin, count);
    int to = std::clamp(nEnd, begin, end);
    if (!m_pBars || tavix::BarRecordSize(m_nDataType) == 0)
        to = begin; // nothing this engine can read: every line stays without values
    if (count > m_nCapacity)
    {
        // More bars than the owner allocated for (a bar array growing a bar at a time): the
        // lines grow by half at least and keep their values, so most new bars cost no copy.
        int grown = m_nCapacity + m_nCapacity / 2;
        // A capacity of 100 meeting 101 bars becomes 150; a capacity of 0 meeting 500 bars becomes
        // 500.
        m_nCapacity = std::max(count, grown);
        m_bTouchStale = true;
        for (CQNExp& e : m_aExp)
            if (!e.IsServed() && e.GetSize() < count)
                e.Alloc(m_nCapacity);
        for (CQNExp& e : m_aArg)
            if (e.GetSize() < count)
                e.Alloc(m_nCapacity);
    }
    for (CQNExp& e : m_aExp)
        if (!e.IsServed() && e.GetSize() < m_nCapacity && e.GetSize() < count)
        {
            e.Alloc(m_nCapacity); // a line added since the last Alloc
            m_bFullCopy = true;
        }
    for (CQNExp& e : m_aArg)
        if (e.GetSize() < m_nCapacity && e.GetSize() < count)
        {
            e.Alloc(m_nCapacity);
            m_bFullCopy = true;
        }
    if (!m_pState)
    {
        m_pState = std::make_unique<tavix::IndState>(*this, m_pProgram);
        m_bFullCopy = true;
    }
    tavix::Evaluator& eval = m_pState->Eval();
    // Read before Run, which may set a new first bar. If it differs afterwards, the values copied
    // earlier were computed from another start, and each argument is copied in full.
    int oldBegin = eval.Begin();
    tavix::BarInput in;
    in.bars = m_pBars;
    in.dataType = m_nDataType;
    in.count = count;
    in.begin = begin;
    in.end = end;
    in.capacity = m_nCapacity;
    in.log = m_pBarLog.get();
    // nChangedFrom past the first bar with data: the caller says the bars before it did not
    // change; 0 lets the engine find the first changed bar itself
    eval.Run(in, to, *m_pState, nChangedFrom);
    bool full = m_bFullCopy || oldBegin != eval.Begin();
    const tavix::Program& prog = eval.GetProgram();
    const int* lineRegs = eval.LineRegs();
    CQNExp* lines = m_aExp.GetData();
    // Record i takes register i, a pairing SyncProgram has just confirmed or rebuilt. Lines may be
    // served straight from a register (true), while arguments are copied into records (false).
    for (INT_PTR i = 0, n = m_aExp.GetSize(); i < n; ++i)
        CopyOut(lines[i], lineRegs[i], begin, to, full, true);
    CQNExp* args = m_aArg.GetData();
    for (INT_PTR i = 0, n = m_aArg.GetSize(); i < n; ++i)
        CopyOut(args[i], prog.args[static_cast<size_t>(i)], begin, to, full, false);
    // Cleared after the copies are done, so a run that ends in an exception is followed by a full
    // copy.
    m_bFullCopy = false;
    if (full || m_bTouchStale || eval.LayoutSerial() != m_nTouchSerial)
        NoteTouches();
}

namespace quindbase
{

// A line's values [lo, to) from its register: finite values as they are, others as the line's
// invalid value, with their validity bytes. Without a branch per bar: x - x is 0 for a finite
// x and NaN otherwise.
inline void CopyTail(const double* v, double* data, BYTE* valid, int i, int to, double invalid)
{
    for (; i < to; ++i)
    {
        double x = v[i];
        // Relies on strict floating-point rules: under options that let the compiler assume finite
        // numbers, x - x could be folded to 0 and NaN would pass as a value.
        bool ok = x - x == 0;
        data[i] = ok ? x : invalid;
        valid[i] = ok;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four bars to an instruction where the processor has them.
__attribute__((target("avx2"))) void CopyValuesAvx2(const double* v, double* data, BYTE* valid,
                                                    int i, int to, double invalid)
{
    const __m256d inv = _mm256_set1_pd(invalid), zero = _mm256_setzero_pd();
    // the four flags of a mask as four bytes
    static constexpr uint32_t kBytes[16] = {0x00000000, 0x00000001, 0x00000100, 0x00000101,
                                            0x00010000, 0x00010001, 0x00010100, 0x00010101,
                                            0x01000000, 0x01000001, 0x01000100, 0x01000101,
                                            0x01010000, 0x01010001, 0x01010100, 0x01010101};
    for (; i + 8 <= to; i += 8)
    {
        // Unaligned loads and stores, since i starts at any bar and the arrays promise no 32-byte
        // alignment.
        __m256d x0 = _mm256_loadu_pd(v + i), x1 = _mm256_loadu_pd(v + i + 4);
        __m256d ok0 = _mm256_cmp_pd(_mm256_sub_pd(x0, x0), zero, _CMP_EQ_OQ);
        __m256d ok1 = _mm256_cmp_pd(_mm256_sub_pd(x1, x1), zero, _CMP_EQ_OQ);
        _mm256_storeu_pd(data + i, _mm256_blendv_pd(inv, x0, ok0));
        _mm256_storeu_pd(data + i + 4, _mm256_blendv_pd(inv, x1, ok1));
        // With bars 0 and 2 of a group finite the mask is 5, and its flags become the bytes 1, 0,
        // 1, 0, as x86 stores the low byte first. The second group is shifted into the upper four
        // bytes.
        uint64_t flags = kBytes[_mm256_movemask_pd(ok0)] |
                         static_cast<uint64_t>(kBytes[_mm256_movemask_pd(ok1)]) << 32;
        std::memcpy(valid + i, &flags, sizeof flags); // eight flags in one store
    }
    // Finishes the 0 to 7 bars that do not fill a round of eight.
    CopyTail(v, data, valid, i, to, invalid);
}
#endif

// Chooses by length and processor between the plain loop and the wider ones, all with the same
// result. __restrict promises that the register and the record do not overlap; a caller passing
// overlapping arrays would get undefined results.
void CopyValues(const double* __restrict v, double* __restrict data, BYTE* __restrict valid, int lo,
                int to, double invalid)
{
    int i = lo;
    if (to - i < 8)
        return CopyTail(v, data, valid, i, to, invalid); // a live update's few bars
#if defined(__x86_64__) && defined(__GNUC__)
    // Asked once and remembered. The test has to happen at run time, because AVX2 instructions
    // fault on a processor without them.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return CopyValuesAvx2(v, data, valid, i, to, invalid);
#endif
#ifdef __SSE2__
    // two bars at a time
    const __m128d inv = _mm_set1_pd(invalid), zero = _mm_setzero_pd();
    static constexpr uint64_t kBytes[4] = {0x0000, 0x0001, 0x0100, 0x0101};
    for (; i + 8 <= to; i += 8)
    {
        uint64_t flags = 0;
        for (int k = 0; k < 8; k += 2)
        {
            __m128d x = _mm_loadu_pd(v + i + k);
            __m128d ok = _mm_cmpeq_pd(_mm_sub_pd(x, x), zero);
            // SSE2 has no blend instruction, so the mask keeps x where it is finite and the
            // invalid value elsewhere, and the two halves are joined.
            _mm_storeu_pd(data + i + k, _mm_or_pd(_mm_and_pd(ok, x), _mm_andnot_pd(ok, inv)));
            // Each pair lands at its own bytes: for k = 4 the shift is 32 bits, which is bytes 4
            // and 5.
            flags |= kBytes[_mm_movemask_pd(ok)] << (8 * k);
        }
        std::memcpy(valid + i, &flags, sizeof flags);
    }
#endif
    CopyTail(v, data, valid, i, to, invalid);
}

} // namespace quindbase

inline void CQNIndBase::CopyOut(CQNExp& line, int reg, int begin, int to, bool full, bool served)
{
    // A live update of an argument: a few bars from the first changed one, the first value
    // before them, the bar count unchanged or grown. Anything else goes the whole way.
    if (!full && !served && line.m_pData && to <= line.m_nSize)
    {
        const tavix::Evaluator& eval = m_pState->Eval();
        // Bars beyond m_nCount have not been copied yet and count as changed. With 500 bars
        // copied, a change from 499 and to = 501, from is 499 and two bars are written.
        const int from = std::min(eval.ChangedFrom(reg), line.m_nCount);
        const int lo = std::max(from, begin);
        const double* v = eval.Values(reg);
        // These tests make the short way exact: the first value lies before the change and so
        // stands, and m_nCount <= to means that no old bars are left past the end to clear.
        if (v && to - lo < 8 && lo <= to && line.m_nCount <= to && line.m_nFirst >= 0 &&
            line.m_nFirst < from)
        {
            BYTE* valid = line.m_pValid;
            quindbase::CopyTail(v, line.m_pData, valid, lo, to, line.m_dInvalid);
            line.m_nCount = to;
            int last = -1;
            // The bar at m_nFirst lies before the change and is still valid, so the walk back
            // finds a value there at the latest.
            for (int i = to - 1; i >= line.m_nFirst; --i)
                if (valid[i])
                {
                    last = i;
                    break;
                }
            line.m_nLast = last;
            line.m_bCalc = TRUE;
            return;
        }
    }
    CopyOutAll(line, reg, begin, to, full, served);
}

// Handles what the short way in CopyOut does not: serving a line from its register, giving a line
// a record again, full copies, and a bar count that went down.
void CQNIndBase::CopyOutAll(CQNExp& line, int reg, int begin, int to, bool full, bool served)
{
    const tavix::Evaluator& eval = m_pState->Eval();
    if (const double* own = served ? eval.OwnValues(reg) : nullptr)
    {
        // A line is read through GetValue and IsValid: its register serves it, no copy and no
        // record (the register stays put until the next Calc, and the engine goes only with
        // DropServed). A copy per computation would move each line through memory twice more
        // than the computation itself, which over a long history is most of the cost.
        line.ServeFrom(own, begin, to, full ? 0 : eval.ChangedFrom(reg));
        line.m_bCalc = TRUE;
        return;
    }
    if (line.IsServed() || line.GetSize() < std::min(m_nCapacity, to))
    {
        // Served before (its register now a price of the owner's log) or a line without a
        // record: one of its own again. The register it was served from may be gone with
        // this Run: the values are dropped unread, the copy below takes every bar.
        if (line.IsServed())
            line.ClearValues();
        line.Alloc(std::max(m_nCapacity, to));
        full = true;
        m_bTouchStale = true;
    }
    const double* v = eval.Values(reg);
    int size = line.GetSize();
    to = std::min(to, size);
    // The start is held to the bars already copied, so new bars are taken even when the engine
    // reports a later change, and then to the range 0 to to.
    int from = full ? 0 : std::min(eval.ChangedFrom(reg), line.m_nCount);
    from = std::max(0, std::min(from, to));
    double* __restrict data = line.m_pData;
    BYTE* __restrict valid = line.m_pValid;
    const double invalid = line.m_dInvalid;
    // Bars before begin have no value. They are written on a full copy alone, because a changed
    // begin makes the copy a full one.
    if (full)
        for (int i = 0; i < std::min(begin, size); ++i)
        {
            data[i] = invalid;
            valid[i] = 0;
        }
    int lo = std::max(from, begin);
    if (v && to - lo < 8)
        quindbase::CopyTail(v, data, valid, lo, to, invalid); // a live update's few bars
    else if (v)
        quindbase::CopyValues(v, data, valid, lo, to, invalid);
    else
        for (int i = lo; i < to; ++i)
        {
            // The register has no array to read, so the bars are marked as without a value.
            data[i] = invalid;
            valid[i] = 0;
        }
    // The bar count went down: after a drop from 500 to 480, bars 480 to 499 still hold the old
    // results and are cleared.
    for (int i = to; i < std::min(line.m_nCount, size); ++i)
    {
        data[i] = invalid;
        valid[i] = 0;
    }
    line.m_nCount = to;
    // The first value is searched again only if it may have changed. A first value at bar 8 stands
    // when bars from 499 on were rewritten. If there was none before, the bars ahead of from are
    // known to be empty and the search starts at from.
    if (full || line.m_nFirst < 0 || line.m_nFirst >= from)
    {
        int first = -1;
        for (int i = full ? 0 : from; i < to; ++i)
            if (valid[i])
            {
                first = i;
                break;
            }
        line.m_nFirst = first;
    }
    // Found from the end backwards, because the last value usually lies near the last bar.
    line.m_nLast = -1;
    if (line.m_nFirst >= 0)
        for (int i = to - 1; i >= line.m_nFirst; --i)
            if (valid[i])
            {
                line.m_nLast = i;
                break;
            }
    line.m_bCalc = TRUE;
}

// ---- records ----

void CQNIndBase::SetIndID(int nID, LPCSTR szText)
{
    m_nFileID = nID;
    m_strIDText = szText ? szText : "";
}

namespace
{

// Holds a record while it is being read. ReadFields may throw half-way, and since TakeFields runs
// after it has finished, a bad record leaves the indicator as it was.
struct RecordFields
{
    short groupID = 0;
    CString groupName, name, exp, param, axe, formula, usage;
    BYTE flags = 0;
    BYTE type = 0;
};

// The stream carries no field names, so the order here has to stay the same as in WriteFieldsTo.
// The caller has to know whether the usage text is present; a wrong answer shifts the bytes that
// follow.
void ReadFields(CBuffer& b, RecordFields& f, bool usage)
{
    f.groupID = b.ReadShort();
    f.groupName = b.ReadString();
    f.name = b.ReadString();
    f.exp = b.ReadString();
    f.param = b.ReadString();
    f.axe = b.ReadString();
    f.formula = b.ReadString();
    if (usage)
        f.usage = b.ReadString();
    f.flags = b.ReadByte();
    f.type = b.ReadByte();
    // Texts the engine parses are refused beyond what any real formula needs (the usage text
    // is only shown).
    for (const CString* text : {&f.name, &f.exp, &f.param, &f.axe, &f.formula})
        if (static_cast<size_t>(text->GetLength()) > tavix::kMaxFormulaText)
            throw CBuffer::ErrBadLength;
}

} // namespace

void CQNIndBase::WriteFieldsTo(CBuffer& b, bool usage) const
{
    b.WriteShort(m_Group.m_nID);
    b.WriteString(m_Group.m_strName);
    b.WriteString(m_strName);
    b.WriteString(m_strExp);
    b.WriteString(m_strParam);
    b.WriteString(m_strAxe);
    b.WriteString(m_strFormula);
    if (usage)
        b.WriteString(m_strUsage);
    // Three switches packed into one byte, which TakeFields takes apart again: main chart and user
    // together give 1 + 4 = 5.
    b.WriteChar((m_bMainChart ? 1 : 0) | (m_bPrecis ? 2 : 0) | (m_bUser ? 4 : 0));
    b.WriteChar(m_nType);
}

// fields has to point to a RecordFields; the cast does not check it. Afterwards the indicator has
// its texts but no compiled lines, so Str2Param and Str2Exp follow before a calculation gives
// values.
void CQNIndBase::TakeFields(const void* fields)
{
    const RecordFields& f = *static_cast<const RecordFields*>(fields);
    m_Group.m_nID = f.groupID;
    m_Group.m_strName = f.groupName;
    m_strName = f.name;
    m_strExp = f.exp;
    m_strParam = f.param;
    m_strAxe = f.axe;
    m_strFormula = f.formula;
    m_strUsage = f.usage;
    m_bMainChart = (f.flags & 1) != 0;
    m_bPrecis = (f.flags & 2) != 0;
    m_bUser = (f.flags & 4) != 0;
    m_nType = f.type;
    // a new definition: what was compiled from the old one is gone
    m_aParam.RemoveAll();
    m_aAxe.RemoveAll();
    m_aExp.RemoveAll();
    m_aDrawFunc.RemoveAll();
    m_aArg.RemoveAll();
    m_pProgram.reset();
    m_pState.reset();
    m_bFullCopy = true;
}

// A nonzero nForm means that the record includes the usage text, and Write has to be given the
// same choice. Errors in the buffer come out as exceptions, not as a FALSE result.
BOOL CQNIndBase::Read(CBuffer& buffer, int nForm)
{
    RecordFields f;
    ReadFields(buffer, f, nForm != 0);
    TakeFields(&f);
    return TRUE;
}

void CQNIndBase::Write(CBuffer& buffer, int nForm) const
{
    WriteFieldsTo(buffer, nForm != 0);
}

// A record is a two-byte tag, a four-byte length with the low byte first, and the body. The body
// is copied into a buffer of its own, so a wrong text length inside it cannot read on into the
// next record. The source buffer is consumed after the fields have been read without error.
BOOL CQNIndBase::ReadV3(CBuffer& buffer)
{
    if (buffer.GetBufferLen() < 6)
        throw CBuffer::ErrPastEnd;
    const BYTE* head = buffer.GetBuffer();
    WORD tag = static_cast<WORD>(head[0] | head[1] << 8);
    DWORD length = static_cast<DWORD>(head[2]) | static_cast<DWORD>(head[3]) << 8 |
                   static_cast<DWORD>(head[4]) << 16 | static_cast<DWORD>(head[5]) << 24;
    // The subtraction cannot wrap, because fewer than 6 bytes were refused above. Comparing length
    // with what remains also avoids the overflow that 6 + length could bring with a huge length.
    if (tag != kV3Tag || length > buffer.GetBufferLen() - 6)
        throw CBuffer::ErrBadLength;
    CBuffer body;
    body.Initialize(length, TRUE);
    body.Write(head + 6, length);
    RecordFields f;
    try
    {
        ReadFields(body, f, true);
    }
    catch (int)
    {
        throw CBuffer::ErrBadLength; // the record's fields overrun its own length
    }
    // Skips by the stated length, not by what was read, so bytes left over at the body's end do
    // not put the next record out of step. A body of 40 bytes moves the buffer on by 46.
    buffer.SkipData(6 + length);
    TakeFields(&f);
    return TRUE;
}

// The length stands before the body, so the fields are first written to a buffer of their own and
// measured there.
void CQNIndBase::WriteV3(CBuffer& buffer) const
{
    CBuffer body;
    body.Initialize(256, TRUE);
    WriteFieldsTo(body, true);
    buffer.WriteShort(kV3Tag);
    buffer.WriteInt(static_cast<INT32>(body.GetBufferLen()));
    buffer.Write(body.GetBuffer(), body.GetBufferLen());
}

// ---- bar readers ----

DWORD CQNIndBase::GetTime(const void* pBars, int nIndex, short nDataType)
{
    return tavix::ReadBarTime(pBars, nIndex, nDataType);
}

// Callers get an ordinary number in any case: a missing or infinite value comes back as 0 and
// cannot be told apart from a real 0.
static double PriceOrZero(const void* pBars, int nIndex, short nDataType, tavix::DataField f)
{
    double v = tavix::ReadBarPrice(pBars, nIndex, nDataType, f);
    return std::isfinite(v) ? v : 0.0;
}

double CQNIndBase::GetOpen(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::Open);
}
double CQNIndBase::GetHigh(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::High);
}
double CQNIndBase::GetLow(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::Low);
}
double CQNIndBase::GetClose(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::Close);
}
double CQNIndBase::GetVolume(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::Volume);
}
double CQNIndBase::GetAmount(const void* pBars, int nIndex, short nDataType)
{
    return PriceOrZero(pBars, nIndex, nDataType, tavix::DataField::Amount);
}

// Returns zeroed records, or null for a count of 0 or less, a type whose record size is unknown,
// or a failed allocation. The caller releases the array with FreeBarArray, not with delete.
void* CQNIndBase::AllocBarArray(int nCount, short nDataType)
{
    int size = tavix::BarRecordSize(nDataType);
    if (nCount <= 0 || size == 0)
        return nullptr;
    return std::calloc(static_cast<size_t>(nCount), static_cast<size_t>(size));
}

void CQNIndBase::FreeBarArray(void* pBars)
{
    std::free(pBars);
}
