// The formula compiler and the indicator records that carry formula text. The first byte picks
// the reader; what a reader accepts is compiled, and a formula that compiles is computed over
// a few bars, so that every tree the parser builds is walked by the compiler and freed.
#include "fuzz/FuzzSupport.h"
#include "platform/tavix/BarRecord.h"
#include "platform/tavix/Ind_MRTJ.h"
#include "platform/tavix/ParamValue.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

enum Reader
{
    kFormulaText, // the rest as formula text (Str2Exp), after parameter and axis texts
    kParamText,   // the rest as parameter text, then as axis text
    kRecordV2,    // CQNIndBase::Read, form 0 or 1
    kRecordV3,    // CQNIndBase::ReadV3
    kConditions,  // CInd_MRTJ::Read and CParamValue::Read until the data runs out
    kReaderCount
};

// Day bars of a steady market, made once.
const std::vector<unsigned char>& FormulaBars()
{
    static const std::vector<unsigned char> bars = []
    {
        constexpr int kBars = 40;
        std::vector<unsigned char> buf(static_cast<size_t>(kBars) * tavix::kDayBarSize, 0);
        for (int i = 0; i < kBars; ++i)
        {
            unsigned char* r = buf.data() + static_cast<size_t>(i) * tavix::kDayBarSize;
            const uint32_t time = 20240101 + static_cast<uint32_t>(i);
            const double close = 10 + (i % 7) * 0.5, open = close - 0.25, high = close + 1,
                         low = open - 1, volume = 1000 + i, amount = volume * close;
            tavix::WriteDayBar(r, time, open, high, low, close, amount, volume);
        }
        return buf;
    }();
    return bars;
}

// Compiles what the indicator holds and, when it compiles, computes it.
void CompileAndRun(CQNIndBase& ind)
{
    CString err;
    int pos = 0, len = 0;
    ind.Str2Param(ind.m_strParam, err, pos, len);
    ind.Str2Axe(ind.m_strAxe, err, pos, len);
    if (!ind.Str2Exp(ind.m_strExp, err, pos, len))
        return;
    // the engine only reads the bars
    auto& bars = const_cast<std::vector<unsigned char>&>(FormulaBars());
    const int count = static_cast<int>(bars.size() / tavix::kDayBarSize);
    ind.m_nDataType = 4;
    ind.m_nPeriod = 1;
    ind.Alloc(count);
    ind.SetBars(bars.data(), count, 0, count);
    ind.Calc(0, count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    const int reader = in.Byte() % kReaderCount;
    const uint8_t option = in.Byte();
    CBuffer buffer;
    in.FillBuffer(buffer);
    try
    {
        switch (reader)
        {
        case kFormulaText:
        {
            CQNIndBase ind;
            ind.m_strParam = "N,1,100,5;M,1,50,3";
            ind.m_strAxe = "20,80";
            ind.m_strFormula = CString(in.RestString().c_str());
            ind.m_strExp = "FUZZ";
            CompileAndRun(ind);
            break;
        }
        case kParamText:
        {
            CQNIndBase ind;
            CString err;
            int pos = 0, len = 0;
            const CString text(in.RestString().c_str());
            ind.Str2Param(text, err, pos, len);
            ind.Param2Str();
            (void)ind.GetParamDescribe();
            ind.Str2Axe(text, err, pos, len);
            break;
        }
        case kRecordV2:
        case kRecordV3:
            while (buffer.GetBufferLen() > 0)
            {
                CQNIndBase ind;
                if (reader == kRecordV2)
                    ind.Read(buffer, option & 1);
                else
                    ind.ReadV3(buffer);
                CompileAndRun(ind);
                // what was read is written and read back the same
                CBuffer again;
                ind.WriteV3(again);
                CQNIndBase copy;
                copy.ReadV3(again);
                if (copy.m_strFormula != ind.m_strFormula || copy.m_strParam != ind.m_strParam)
                    __builtin_trap();
            }
            break;
        default:
            while (buffer.GetBufferLen() > 0)
            {
                if (option & 1)
                {
                    CParamValue value;
                    value.Read(buffer);
                }
                else
                {
                    CInd_MRTJ condition;
                    condition.Read(buffer);
                    CQNIndBase ind;
                    ind.m_strFormula =
                        CString("A:") + condition.m_strValue1 + ";B:" + condition.m_strValue2 + ";";
                    ind.m_strExp = "FUZZ";
                    CompileAndRun(ind);
                }
            }
            break;
        }
    }
    catch (int)
    {
        // the readers' refusal: data cut short or a length past the data
    }
    return 0;
}
