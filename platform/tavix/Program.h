#pragma once
// The compiled form of a formula: a straight list of instructions over registers. A register
// holds either one number (constants, parameters, quote values) or one value per bar. The
// compiler folds constants and shares repeated sub-expressions (KDJ's LLV(L,N) is computed once).
#include "platform/tavix/Functions.h"
#include "platform/tavix/Syntax.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tavix
{

// Series that the indicator itself cannot read from its bars.
struct ExternKey
{
    enum class Kind
    {
        Goods,     // data of another goods with the indicator's data type and period
        Index,     // data of the market index of the indicator's goods (INDEXC ...)
        Period,    // data of the indicator's goods in another period (CLOSE#WEEK)
        Indicator, // a line of another indicator on the same bars (MACD.DIF)
    };
    Kind kind = Kind::Goods;
    DataField field = DataField::Close;
    int goods = 0;
    int dataType = 0;
    int period = 0;
    std::string indicator; // as written
    std::string line;      // as written

    bool operator<(const ExternKey& o) const
    {
        return std::tie(kind, field, goods, dataType, period, indicator, line) <
               std::tie(o.kind, o.field, o.goods, o.dataType, o.period, o.indicator, o.line);
    }
};

struct Instr
{
    Op op = Op::Const;
    int out = -1;
    int a = -1;
    int b = -1;
    int c = -1;
    std::vector<int> more;
    double k = 0; // DataField, HostValue, parameter index, extern index or option
    int n = 0;    // HostValue argument (DYNAINFO(n))
};

struct Program
{
    struct Reg
    {
        bool series = false;
        bool constant = false;
        double value = 0; // for constants
    };
    std::vector<Reg> regs;
    std::vector<Instr> code;
    std::vector<ExternKey> externs;

    struct Line
    {
        std::string name; // as written
        std::string key;  // upper-cased
        std::string exprText;
        int reg = -1;
    };
    std::vector<Line> lines; // in statement order
    std::vector<int> args;   // registers of the drawing functions' arguments
    std::vector<std::string> argTexts;
};

struct CompileContext
{
    // Index of the parameter of that upper-cased name, or -1.
    std::function<int(const std::string& key)> findParam;
    // Whether another indicator's line can be used; on false the message says why. Null when
    // the indicator cannot reach other indicators.
    std::function<bool(const std::string& indicator, const std::string& line, std::string& message)>
        checkIndicatorLine;
    // Whether another goods can be named; on false the message says why. Null: any goods.
    std::function<bool(int goods, std::string& message)> checkGoods;
    // A later line may take an earlier line's name (recompiling lines that a caller appended).
    bool allowRedefine = false;
};

class Compiler
{
public:
    explicit Compiler(CompileContext ctx);

    // Adds a line (a named or unnamed statement's expression); its name becomes usable by
    // later expressions. Throws FormulaError.
    void AddLine(const std::string& name, const std::string& exprText, const Node& expr);
    // Checks a drawing function's call (argument count, the text of a DRAWTEXT) and returns its
    // description. Throws FormulaError.
    static const FunctionInfo& CheckDrawCall(const Node& call);
    // Adds one argument of a drawing function (a DRAWTEXT's text is no argument).
    void AddArg(const std::string& exprText, const Node& expr);
    // Adds every argument of a drawing function.
    void AddDrawArgs(const Node& call, std::string_view source);
    // Whether "NAME = ..." at a statement's head compares rather than assigns: NAME is a
    // parameter or an earlier line.
    bool IsKnown(const std::string& key) const;

    std::shared_ptr<const Program> Finish();

private:
    int Compile(const Node& n);
    int Call(const Node& n);
    int Name(const Node& n);
    int Word(const Node& n, const WordInfo& w);
    int Const(double v);
    int Emit(Op op, std::vector<int> in, double k = 0, int hostArg = 0);
    int EnsureSeries(int reg);
    int DataReg(DataField f);
    int Extern(const ExternKey& key);
    DataField DataFieldOf(const Node& n);
    [[noreturn]] void Fail(const std::string& message, const Node& at);

    // Every series register costs one value per bar: a formula is limited to this many.
    static constexpr size_t kMaxRegisters = 1000;

    CompileContext m_ctx;
    const Node* m_at = nullptr; // the node being compiled, for errors
    std::shared_ptr<Program> m_prog;
    std::map<std::string, int> m_lineRegs; // by upper-cased name
    std::map<std::tuple<int, int, int, int, double, int, std::vector<int>>, int> m_shared;
    std::map<double, int> m_consts;
};

// The scalar form of a pointwise operation (used for folding and for scalar registers).
double ApplyScalar(Op op, double a, double b, double c);
// Whether the operation is applied value by value (and so can stay a scalar).
bool IsPointwise(Op op);

} // namespace tavix
