#pragma once
// CQNIndBase: one indicator of the formula engine: its definition texts, parameters, lines and
// drawing functions, the bars it computes on, and the questions it asks its owner while it
// computes (the virtual operations, answered by the program's CQNInd).
//
// Texts (docs/formula-language.md):
//   formula text    the source the engine compiles (statements "NAME:EXPR,ATTRS;" ...)
//   expression text a short word the program tests for ("VOL", "MA", "仓位" ...); Str2Exp
//                   compiles it only when the formula text is empty
//   parameter text  "NAME,MIN,MAX,DEFAULT;..."   axis text "20,50,80"   usage text: free text
//
// Use: Str2Param, Str2Axe, Str2Exp (in this order); set data type, period and goods; Alloc;
// set the bars (SetBars or the four members); Calc. Change after a parameter or data change.
// Calc(begin, end) computes the bars from the first one with data up to end (exclusive); only
// the bars from the first changed one on are recomputed, to the same bits as a whole
// computation: the engine compares the fields it reads up to the first bar that differs.
// CalcChangedFrom(bar, end) does the same for a caller that knows no bar before `bar` changed
// since the last calculation (a new or moved last bar: pass that bar), without the comparing.
// An owner that notes every change of its bars in a log (SetBarLog) spares both: the log
// tells each indicator the first bar changed since its last calculation, and the indicators of
// one buffer share one read of the records.
//
// Stored forms (docs/formula-language.md): Read/Write (the version 2 record, form 1) and
// ReadV3/WriteV3 (the version 3 record with its length, so that damaged records are refused).
#include "platform/tavix/ParamValue.h"
#include "platform/tavix/QNExp.h"
#include "platform/tavix/QNIndGroup.h"
#include "platform/tavix/QNParam.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CBuffer;
class CNewExpReaderBase;

namespace tavix
{
struct Program;
struct CompileContext;
class IndState;
class BarLog;
} // namespace tavix

// Aligned so that the members a calculation reads (the first 192 bytes) take three cache lines,
// not four.
class alignas(64) CQNIndBase
{
public:
    CQNIndBase();
    CQNIndBase(const CQNIndBase& other);
    CQNIndBase& operator=(const CQNIndBase& other);

    // ---- the questions the engine asks (the program's CQNInd answers some of them) ----
    virtual ~CQNIndBase();
    virtual void SetStockID(int nGoodsID);
    virtual double GetDynaValue(int nGoodsID, int nIndex);
    virtual double GetFinValue(int nGoodsID, int nItem);
    virtual double GetLTG(int nGoodsID);
    virtual double GetMLXTJ(int nGoodsID, int nIndex);
    virtual BYTE GetStockKind(int nGoodsID);
    virtual int GetHYGroup(int nGoodsID);
    virtual CString GetHYName(int nGoodsID);
    virtual int GetMinuteIndex(int nGoodsID, DWORD dwTime);
    virtual double GetLimitRatio(int nGoodsID);
    virtual int IsStockExist(int nGoodsID);
    // Bars of the indicator's goods in another data type and period: an array made with
    // AllocBarArray (the engine frees it with FreeBarArray) and its count; none by default.
    virtual void GetPeriodData(short nDataType, short nPeriod, void*& pBars, int& nCount);
    // Bars of another goods, as GetPeriodData.
    virtual void GetStockData(int nGoodsID, short nDataType, short nPeriod, void*& pBars,
                              int& nCount);
    // A reader for other indicators and goods; the engine deletes it. None by default.
    virtual CNewExpReaderBase* NewExpReader();
    virtual int GetCategory(int nGoodsID);
    virtual double GetMinDiff(int nGoodsID);
    virtual DWORD GetCurrentDate();
    virtual DWORD GetTickCount();
    virtual DWORD GetValueDate();
    virtual DWORD GetThisDay();
    virtual int GetPrecision(int nGoodsID);
    virtual CString GetBKName(int nGoodsID);
    virtual int InBlock(int nGoodsID, LPCSTR szBlock);
    virtual CString GetMarketName(int nGoodsID);
    virtual CString GetMarketLabel(int nGoodsID);
    virtual CString GetStockName(int nGoodsID);
    virtual CString GetStockLabel(int nGoodsID);
    virtual int GetType(int nGoodsID);
    virtual CString GetTypeStr(int nGoodsID);
    virtual int GetFHSP(int nGoodsID, void*& pRecords, int& nCount);
    // The value of parameter nIndex: its fixed value, else its default; 0 out of range.
    virtual double GetParamValue(int nIndex);
    virtual BOOL GetExpParam(LPCSTR szName, double& dValue);
    virtual void SetExpParam(LPCSTR szName, double dValue);
    virtual void ClearExpParam();
    virtual CString GetPath();
    virtual double GetCapital(int nGoodsID);

    // ---- texts to definition ----
    // Each returns TRUE on success; on an error it fills the error text ("第L行第C列: ...")
    // and the byte offset and length of the wrong piece of the text, and returns FALSE.
    BOOL Str2Param(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen);
    BOOL Str2Axe(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen);
    // Compiles the formula text (szText when the formula text is empty; it then becomes the
    // formula text) into lines, drawing functions and their arguments. On an error the
    // indicator has no lines.
    BOOL Str2Exp(LPCSTR szText, CString& strError, int& nErrPos, int& nErrLen);
    // Rebuilds the parameter text from the parameters (defaults), stores and returns it.
    CString Param2Str();
    // One line per parameter: "NAME(MIN-MAX)", lines separated by "\r\n".
    CString GetParamDescribe() const;
    double GetDefaultParam(int nIndex) const;
    int GetParamCount() const { return static_cast<int>(m_aParam.GetSize()); }
    // Index of the line of that name (ASCII letters without regard to case), or -1.
    int FindExp(LPCSTR szName) const;

    // ---- computing ----
    void SetBars(void* pBars, int nBarCount, int nFirstIndex, int nEndIndex);
    // Sizes the value arrays of every line and argument for nCapacity bars.
    void Alloc(int nCapacity);
    // The parameters, the goods or the bars changed: the next Calc computes everything.
    void Change();
    void Calc(int nBegin, int nEnd);
    void CalcChangedFrom(int nChangedFrom, int nEnd);
    // The log in which the owner of the bars notes their changes (platform/tavix/BarLog.h),
    // shared by the indicators of one bar buffer; null: none (the engine compares the fields).
    void SetBarLog(std::shared_ptr<tavix::BarLog> pLog);

    // ---- records ----
    // SetIndID: the id and text the loader hands every indicator it reads (kept, not used
    // for computing).
    void SetIndID(int nID, LPCSTR szText);
    BOOL Read(CBuffer& buffer, int nForm);
    void Write(CBuffer& buffer, int nForm) const;
    BOOL ReadV3(CBuffer& buffer);
    void WriteV3(CBuffer& buffer) const;

    // Indicators are ordered and told apart by name alone (byte order).
    bool operator==(const CQNIndBase& o) const { return m_strName.Compare(o.m_strName) == 0; }
    bool operator<(const CQNIndBase& o) const { return m_strName.Compare(o.m_strName) < 0; }
    bool operator>(const CQNIndBase& o) const { return m_strName.Compare(o.m_strName) > 0; }

    // ---- bar readers (records by data type, see platform/tavix/BarRecord.h) ----
    static DWORD GetTime(const void* pBars, int nIndex, short nDataType);
    static double GetOpen(const void* pBars, int nIndex, short nDataType);
    static double GetHigh(const void* pBars, int nIndex, short nDataType);
    static double GetLow(const void* pBars, int nIndex, short nDataType);
    static double GetClose(const void* pBars, int nIndex, short nDataType);
    static double GetVolume(const void* pBars, int nIndex, short nDataType);
    static double GetAmount(const void* pBars, int nIndex, short nDataType);
    // Zeroed memory for nCount bar records of a data type, and its release.
    static void* AllocBarArray(int nCount, short nDataType);
    static void FreeBarArray(void* pBars);

    // ---- what a calculation reads, together: the lines, the bars, the engine ----
    CArray<CQNExp> m_aExp; // lines, intermediates included (draw type 0)
    CArray<CQNExp> m_aArg; // the drawing functions' arguments
    short m_nDataType;

private:
    bool m_bFullCopy;

public:
    int m_nBarCount; // records in the array
    void* m_pBars;
    int m_nFirstIndex; // first bar with data
    int m_nEndIndex;   // bar after the last with data
    int m_nCapacity;

private:
    // The lines' and arguments' counts at the last check of their texts (TextsChecked).
    // (A count past a short's range is held as -1, which matches no list: such an indicator is
    // checked every time.)
    short m_nCheckedLines = -1;
    short m_nCheckedArgs = -1;
    // The cache lines the next calculation will touch, noted after the last one (NoteTouches),
    // asked for at its start: counts of lines, value arrays and validity arrays, the bar
    // record's size, then their addresses. Null before the first calculation. Only ever
    // prefetched.
    const uintptr_t* m_pTouch = nullptr;
    std::shared_ptr<const tavix::Program> m_pProgram;
    std::unique_ptr<tavix::IndState> m_pState;
    std::shared_ptr<tavix::BarLog> m_pBarLog;
    // The program m_syncKey was made from, and the token the lines bear after their last check
    // against it.
    std::shared_ptr<const tavix::Program> m_syncKeyProgram;
    uint64_t m_nCheckToken = 0;

public:
    short m_nPeriod;
    int m_nGoodsID;

    // ---- definition ----
    CQNIndGroup m_Group;
    CString m_strName;
    CString m_strExp;     // expression text
    CString m_strParam;   // parameter text
    CString m_strAxe;     // axis text
    CString m_strFormula; // formula text
    CString m_strUsage;   // usage text
    int m_nFileID;
    CString m_strIDText;
    BOOL m_bMainChart; // drawn on the price scale
    BOOL m_bPrecis;    // the legend shows each line with its precision
    BOOL m_bUser;      // made by the user
    BYTE m_nType;      // 0 ordinary, 1 and 3 the last line is the signal, 2 trading system
    CArray<double> m_aAxe;
    CArray<CQNParam> m_aParam;
    CArray<CQNDrawFunc> m_aDrawFunc; // drawing functions (their arguments: m_aArg)

private:
    friend class tavix::IndState;
    friend class CNewExpReaderBase;
    tavix::CompileContext MakeCompileContext();
    void WriteFieldsTo(CBuffer& buffer, bool usage) const;
    void TakeFields(const void* fields);
    void CopyDefinition(const CQNIndBase& other);
    bool SyncProgram();
    // Whether every line and argument is as it was when their texts last matched the program
    // (each bears this indicator's last check token, and the counts are the same), and the
    // note of such a match.
    bool TextsChecked() const;
    void NoteTextsChecked();
    // A line's values from the engine's register after a Run (only the changed bars unless
    // full); CopyOutAll is the whole way, CopyOut the short one of a live update first.
    // `served`: a line of the formula, served from its register where the engine owns it;
    // otherwise (the drawing functions' arguments) copied into the line's record.
    void CopyOut(CQNExp& line, int reg, int begin, int to, bool full, bool served);
    void CopyOutAll(CQNExp& line, int reg, int begin, int to, bool full, bool served);
    void ClearCalc();
    // Lines served from the engine's registers forget them (the engine goes).
    void DropServed();
    void Compute(int nBegin, int nEnd, int nChangedFrom);
    // Lists what the next calculation will touch (m_pTouch), after a calculation that may have
    // moved any of it.
    void NoteTouches();

    // The compiled lines' and arguments' texts in one buffer (lengths and bytes), for the
    // check before a Calc that they still match.
    std::string m_syncKey;
    std::map<std::string, double> m_expParams;
    // m_pTouch's storage, the evaluator's layout it was made for, and whether a line's storage
    // may have moved since.
    std::vector<uintptr_t> m_touchStore;
    uint32_t m_nTouchSerial = 0;
    bool m_bTouchStale = true;
};
