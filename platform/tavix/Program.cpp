/*
 * Turns parsed formula expressions into a Program: a list of registers and the instructions that
 * fill them. Lines and drawing arguments enter through AddLine and AddDrawArgs, Compile walks
 * their trees, and Emit or Const hands back a register index for each node. Constant pointwise
 * work is folded through ApplyScalar, and equal instructions share one register. A line can name
 * only lines added before it, so the order of the calls matters. Errors leave as FormulaError with
 * the position of a node.
 */
#include "platform/tavix/Program.h"

#include <cmath>
#include <limits>

namespace tavix
{

namespace
{

// Tells ApplyScalar how many operands to test for NaN. A new pointwise operation with one or three
// operands must be listed here, or it is treated as having two.
int ArgCount(Op op)
{
    switch (op)
    {
    case Op::Neg:
    case Op::Not:
    case Op::Abs:
    case Op::Sqrt:
    case Op::Ln:
    case Op::Log:
    case Op::Exp:
    case Op::Round:
    case Op::IntPart:
    case Op::FracPart:
    case Op::Sign:
    case Op::Ceiling:
    case Op::Floor:
    case Op::Sin:
    case Op::Cos:
    case Op::Tan:
    case Op::Asin:
    case Op::Acos:
    case Op::Atan:
        return 1;
    case Op::If:
    case Op::IfN:
    case Op::Between:
    case Op::Range:
    case Op::Rgb:
        return 3;
    default:
        return 2;
    }
}

// Turns an overflow to infinity into the no-value NaN, so EXP(1000) gives no value instead of
// infinity.
double Finite(double v)
{
    return std::isfinite(v) ? v : kNaN;
}

} // namespace

// Rests on the order of the Op enum: the operations from Neg to Rgb must stay together, since Emit
// folds constants and decides between scalar and series by this test.
bool IsPointwise(Op op)
{
    return op >= Op::Neg && op <= Op::Rgb;
}

double ApplyScalar(Op op, double a, double b, double c)
{
    int n = ArgCount(op);
    // A NaN operand makes the result NaN, even for AND with 0 or OR with 1. If and IfN test only
    // the condition, because the branch not taken may lack a value: IF(1, 5, NaN) is 5.
    if (std::isnan(a) || (n >= 2 && op != Op::If && op != Op::IfN && std::isnan(b)) ||
        (n >= 3 && op != Op::If && op != Op::IfN && std::isnan(c)))
        return kNaN;
    switch (op)
    {
    case Op::Neg:
        return -a;
    case Op::Not:
        return a == 0 ? 1 : 0;
    case Op::Abs:
        return std::fabs(a);
    case Op::Sqrt:
        return a < 0 ? kNaN : std::sqrt(a);
    case Op::Ln:
        return a <= 0 ? kNaN : std::log(a);
    case Op::Log:
        return a <= 0 ? kNaN : std::log10(a);
    case Op::Exp:
        return Finite(std::exp(a));
    case Op::Round:
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::round(a);
    case Op::IntPart:
        return std::trunc(a);
    case Op::FracPart:
        return a - std::trunc(a);
    case Op::Sign:
        return a > 0 ? 1 : (a < 0 ? -1 : 0);
    case Op::Ceiling:
        return std::ceil(a);
    case Op::Floor:
        return std::floor(a);
    case Op::Sin:
        return std::sin(a);
    case Op::Cos:
        return std::cos(a);
    case Op::Tan:
        return Finite(std::tan(a));
    case Op::Asin:
        return a < -1 || a > 1 ? kNaN : std::asin(a);
    case Op::Acos:
        return a < -1 || a > 1 ? kNaN : std::acos(a);
    case Op::Atan:
        return std::atan(a);
    case Op::Add:
        return Finite(a + b);
    case Op::Sub:
        return Finite(a - b);
    case Op::Mul:
        return Finite(a * b);
    case Op::Div:
        return b == 0 ? kNaN : Finite(a / b);
    case Op::Lt:
        return a < b ? 1 : 0;
    case Op::Le:
        return a <= b ? 1 : 0;
    case Op::Gt:
        return a > b ? 1 : 0;
    case Op::Ge:
        return a >= b ? 1 : 0;
    case Op::Eq:
        return a == b ? 1 : 0;
    case Op::Ne:
        return a != b ? 1 : 0;
    case Op::And:
        return a != 0 && b != 0 ? 1 : 0;
    case Op::Or:
        return a != 0 || b != 0 ? 1 : 0;
    case Op::Max:
        return a > b ? a : b;
    case Op::Min:
        return a < b ? a : b;
    case Op::Pow:
        return Finite(std::pow(a, b));
    case Op::Mod:
        // The result takes the sign of the dividend: -7 and 3 give -1.
        return b == 0 ? kNaN : std::fmod(a, b);
    case Op::Round2:
    {
        // The digit count is cut to a whole number, and outside 0 to 15 there is no value. For a =
        // 1.236 and b = 2, f is 100, 123.6 rounds to 124 and the result is 1.24.
        if (b < 0 || b > 15)
            return kNaN;
        double f = std::pow(10.0, std::trunc(b));
        return Finite(std::round(a * f) / f);
    }
    case Op::If:
        return a != 0 ? b : c;
    case Op::IfN:
        // The branches are swapped against If: a non-zero condition picks the third operand.
        return a != 0 ? c : b;
    case Op::Between:
        // The bounds count as inside and may come in either order: 5 lies between 10 and 1. Range
        // below leaves the bounds out and needs the lower one first.
        return (b <= a && a <= c) || (c <= a && a <= b) ? 1 : 0;
    case Op::Range:
        return b < a && a < c ? 1 : 0;
    case Op::Rgb:
    {
        // Each part is cut to a whole number from 0 to 255, so that none spills into its
        // neighbour. The parts 1, 2, 3 give 1 + 512 + 196608 = 197121.
        auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 255 ? 255.0 : std::trunc(v)); };
        return clamp(a) + clamp(b) * 256 + clamp(c) * 65536;
    }
    default:
        return kNaN;
    }
}

Compiler::Compiler(CompileContext ctx) : m_ctx(std::move(ctx)), m_prog(std::make_shared<Program>())
{
}

void Compiler::Fail(const std::string& message, const Node& at)
{
    throw FormulaError(message, at.pos, at.end);
}

// Takes the key in the upper-case form AddLine stores. Built-in words and functions are not looked
// up here.
bool Compiler::IsKnown(const std::string& key) const
{
    if (m_lineRegs.count(key))
        return true;
    return m_ctx.findParam && m_ctx.findParam(key) >= 0;
}

// Equal constants share one register, which no instruction writes: the value sits in the register
// itself.
int Compiler::Const(double v)
{
    // NaN never equals itself: keep one entry for it under a fixed key
    double key = std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
    auto it = m_consts.find(key);
    if (it != m_consts.end())
        return it->second;
    Program::Reg r;
    r.constant = true;
    r.value = v;
    m_prog->regs.push_back(r);
    int reg = static_cast<int>(m_prog->regs.size()) - 1;
    m_consts.emplace(key, reg);
    return reg;
}

// Adds one instruction and returns the register it writes. The inputs must be registers that
// already exist, so running the code from front to back finds every operand ready.
int Compiler::Emit(Op op, std::vector<int> in, double k, int hostArg)
{
    bool series = false;
    bool allConst = true;
    for (int r : in)
    {
        series = series || m_prog->regs[static_cast<size_t>(r)].series;
        allConst = allConst && m_prog->regs[static_cast<size_t>(r)].constant;
    }
    // Needs no instruction: in 2+3*4 the product becomes the constant 12 and the sum the constant
    // 14. Parameters are not marked constant, so N*2 is left as an instruction.
    if (IsPointwise(op) && allConst)
    {
        double v[3] = {0, 0, 0};
        for (size_t i = 0; i < in.size() && i < 3; ++i)
            v[i] = m_prog->regs[static_cast<size_t>(in[i])].value;
        return Const(ApplyScalar(op, v[0], v[1], v[2]));
    }
    // Pointwise results are series only if an input is one. Parameters and host values are single
    // numbers; every other operation yields a value per bar.
    if (!IsPointwise(op) && op != Op::Param && op != Op::Host)
        series = true;
    std::vector<int> extra;
    int a = in.size() > 0 ? in[0] : -1;
    int b = in.size() > 1 ? in[1] : -1;
    int c = in.size() > 2 ? in[2] : -1;
    if (in.size() > 3)
        extra.assign(in.begin() + 3, in.end());
    // The key holds everything that sets the result, so a second MA(CLOSE,5) gets the first one's
    // register. Operand order counts: CLOSE+OPEN and OPEN+CLOSE stay apart. A new field in Instr
    // that alters the result must join this key.
    auto shareKey = std::make_tuple(static_cast<int>(op), a, b, c, k, hostArg, extra);
    auto it = m_shared.find(shareKey);
    if (it != m_shared.end())
        return it->second;
    // Tested after the lookup, since a shared result takes no new register. The error points to
    // the node Compile entered last.
    if (m_prog->regs.size() >= kMaxRegisters)
        throw FormulaError("公式太长", m_at ? m_at->pos : SourcePos{}, m_at ? m_at->end : 0);
    Program::Reg r;
    r.series = series;
    m_prog->regs.push_back(r);
    Instr ins;
    ins.op = op;
    ins.out = static_cast<int>(m_prog->regs.size()) - 1;
    ins.a = a;
    ins.b = b;
    ins.c = c;
    ins.more = std::move(extra);
    ins.k = k;
    ins.n = hostArg;
    m_prog->code.push_back(ins);
    m_shared.emplace(shareKey, ins.out);
    return ins.out;
}

// Spreads a single number over the bars. Lines, drawing arguments and the first input of series
// functions go through here; the number's own register stays as it was.
int Compiler::EnsureSeries(int reg)
{
    if (m_prog->regs[static_cast<size_t>(reg)].series)
        return reg;
    return Emit(Op::Broadcast, {reg});
}

int Compiler::DataReg(DataField f)
{
    return Emit(Op::Data, {}, static_cast<double>(f));
}

// The position in the externs list becomes the instruction's constant. Equal keys must find the
// same position, or Emit could not share the two references.
int Compiler::Extern(const ExternKey& key)
{
    size_t index = 0;
    for (; index < m_prog->externs.size(); ++index)
        if (!(m_prog->externs[index] < key) && !(key < m_prog->externs[index]))
            break;
    // Keys are only ever appended, as instructions already emitted hold positions in this list.
    if (index == m_prog->externs.size())
        m_prog->externs.push_back(key);
    return Emit(Op::Extern, {}, static_cast<double>(index));
}

// Gives the price or volume field named by a goods or period reference. Anything else fails,
// including a data word whose value lies beyond Amount.
DataField Compiler::DataFieldOf(const Node& n)
{
    const WordInfo* w =
        n.kind == Node::Kind::Name || n.kind == Node::Kind::GoodsRef ? FindWord(n.key) : nullptr;
    if (!w || w->op != Op::Data || w->value > static_cast<double>(DataField::Amount))
        Fail("此处只能用 OPEN、HIGH、LOW、CLOSE、VOL、AMOUNT: " + n.text, n);
    return static_cast<DataField>(static_cast<int>(w->value));
}

void Compiler::AddLine(const std::string& name, const std::string& exprText, const Node& expr)
{
    if (expr.kind == Node::Kind::Call)
    {
        const FunctionInfo* fn = FindFunction(expr.key);
        if (fn && (fn->flags & FnDraw))
            Fail("绘图函数 " + expr.text + " 不能作为指标线", expr);
    }
    std::string key = UpperKey(name);
    if (!key.empty())
    {
        if (m_lineRegs.count(key) && !m_ctx.allowRedefine)
            Fail("名称重复定义: " + name, expr);
        // Name looks at lines before parameters, so a line of the same name would hide the
        // parameter.
        if (m_ctx.findParam && m_ctx.findParam(key) >= 0)
            Fail("名称与参数重名: " + name, expr);
        if (key == "AND" || key == "OR" || key == "NOT")
            Fail("不能用 " + name + " 作名称", expr);
    }
    // Compiled before the name is entered: X: X+1 cannot mean itself. It fails as unknown, or uses
    // the earlier X where redefinition is allowed.
    int reg = EnsureSeries(Compile(expr));
    if (!key.empty())
        m_lineRegs[key] = reg;
    // A redefined name adds a further entry here; the earlier line stays, while the name table
    // points to the newest one.
    m_prog->lines.push_back({name, key, exprText, reg});
}

const FunctionInfo& Compiler::CheckDrawCall(const Node& call)
{
    const FunctionInfo* fn = FindFunction(call.key);
    if (!fn || !(fn->flags & FnDraw))
        throw FormulaError("不是绘图函数: " + call.text, call.pos, call.end);
    int count = static_cast<int>(call.args.size());
    // With paired arguments, only whole pairs may follow the minimum: if that is 2, then 4 passes
    // and 3 is refused.
    if (count < fn->minArgs || count > fn->maxArgs ||
        ((fn->flags & FnPairs) && (count - fn->minArgs) % 2 != 0))
    {
        std::string need = std::to_string(fn->minArgs);
        if (fn->flags & FnPairs)
            need += " 个或再加成对的";
        throw FormulaError("函数 " + call.text + " 需要 " + need + " 个参数", call.pos, call.end);
    }
    // Reads the last argument, so a function with the text flag needs a minimum of at least one in
    // the table.
    if ((fn->flags & FnText) && call.args.back()->kind != Node::Kind::String)
    {
        const Node& last = *call.args.back();
        throw FormulaError("函数 " + call.text + " 的最后一个参数应是引号中的文字", last.pos,
                           last.end);
    }
    return *fn;
}

// Registers and texts are kept in step: entry i of one belongs to entry i of the other. A failing
// Compile throws before either list grows.
void Compiler::AddArg(const std::string& exprText, const Node& expr)
{
    m_prog->args.push_back(EnsureSeries(Compile(expr)));
    m_prog->argTexts.push_back(exprText);
}

// The source must be the text the call was parsed from, because the arguments are cut out by their
// offsets: offset 5 and end 10 give five characters.
void Compiler::AddDrawArgs(const Node& call, std::string_view source)
{
    const FunctionInfo& fn = CheckDrawCall(call);
    // A closing text is left out, since Compile refuses strings; the caller has to take it from
    // the call itself.
    size_t count = call.args.size() - ((fn.flags & FnText) ? 1 : 0);
    for (size_t i = 0; i < count; ++i)
    {
        const Node& arg = *call.args[i];
        std::string text(source.substr(static_cast<size_t>(arg.pos.offset),
                                       static_cast<size_t>(arg.end - arg.pos.offset)));
        AddArg(text, arg);
    }
}

// Hands out the same object the compiler goes on holding, so a line added afterwards would change
// it too. Call this last.
std::shared_ptr<const Program> Compiler::Finish()
{
    return m_prog;
}

// Returns the register of a node, compiling its operands first. Fail throws, so the cases that end
// in it do not run on into the next.
int Compiler::Compile(const Node& n)
{
    // Kept for the length error in Emit, which has no node of its own to point to.
    m_at = &n;
    switch (n.kind)
    {
    case Node::Kind::Number:
        return Const(n.number);
    case Node::Kind::String:
        Fail("此处不能用文字 '" + n.text + "'", n);
    case Node::Kind::Name:
        return Name(n);
    case Node::Kind::Call:
        return Call(n);
    case Node::Kind::Unary:
        return Emit(n.op == Tok::Minus ? Op::Neg : Op::Not, {Compile(*n.args[0])});
    case Node::Kind::Binary:
    {
        Op op = Op::Add;
        switch (n.op)
        {
        case Tok::Plus:
            op = Op::Add;
            break;
        case Tok::Minus:
            op = Op::Sub;
            break;
        case Tok::Star:
            op = Op::Mul;
            break;
        case Tok::Slash:
            op = Op::Div;
            break;
        case Tok::Lt:
            op = Op::Lt;
            break;
        case Tok::Le:
            op = Op::Le;
            break;
        case Tok::Gt:
            op = Op::Gt;
            break;
        case Tok::Ge:
            op = Op::Ge;
            break;
        case Tok::Eq:
            op = Op::Eq;
            break;
        case Tok::Ne:
            op = Op::Ne;
            break;
        case Tok::AndAnd:
            op = Op::And;
            break;
        case Tok::OrOr:
            op = Op::Or;
            break;
        default:
            Fail("无法识别的运算", n);
        }
        int a = Compile(*n.args[0]);
        int b = Compile(*n.args[1]);
        return Emit(op, {a, b});
    }
    case Node::Kind::IndicatorRef:
    {
        std::string message = "不能引用其他指标: " + n.text + "." + n.sub;
        // Without this callback every indicator reference is refused, whereas the goods check
        // below accepts any goods when its callback is not set.
        if (!m_ctx.checkIndicatorLine || !m_ctx.checkIndicatorLine(n.text, n.sub, message))
            Fail(message, n);
        ExternKey key;
        key.kind = ExternKey::Kind::Indicator;
        key.indicator = n.text;
        key.line = n.sub;
        return Extern(key);
    }
    case Node::Kind::GoodsRef:
    {
        std::string message = "证券不存在";
        if (m_ctx.checkGoods && !m_ctx.checkGoods(n.goods, message))
            Fail(message, n);
        ExternKey key;
        key.kind = ExternKey::Kind::Goods;
        key.goods = n.goods;
        key.field = DataFieldOf(n);
        return Extern(key);
    }
    case Node::Kind::PeriodRef:
    {
        ExternKey key;
        key.kind = ExternKey::Kind::Period;
        key.field = DataFieldOf(*n.args[0]);
        FindPeriodWord(n.sub, key.dataType, key.period);
        return Extern(key);
    }
    }
    Fail("无法识别的表达式", n);
}

// The order decides which meaning wins: line, parameter, built-in word, colour. A line called
// CLOSE therefore hides the closing price for the lines after it.
int Compiler::Name(const Node& n)
{
    auto line = m_lineRegs.find(n.key);
    if (line != m_lineRegs.end())
        return line->second;
    if (m_ctx.findParam)
    {
        int p = m_ctx.findParam(n.key);
        // The parameter's index goes into the instruction's constant, not its value, which stays
        // open until the program runs.
        if (p >= 0)
            return Emit(Op::Param, {}, p);
    }
    if (const WordInfo* w = FindWord(n.key))
        return Word(n, *w);
    long long color = FindColorWord(n.key);
    if (color >= 0)
        return Const(static_cast<double>(color));
    if (FindFunction(n.key))
        Fail("函数 " + n.text + " 缺少参数", n);
    Fail("未知的名称: " + n.text, n);
}

int Compiler::Word(const Node& n, const WordInfo& w)
{
    switch (w.op)
    {
    case Op::Data:
        return DataReg(static_cast<DataField>(static_cast<int>(w.value)));
    case Op::Host:
        return Emit(Op::Host, {}, w.value);
    case Op::Const:
        return Const(w.value);
    case Op::Extern:
    {
        ExternKey key;
        key.kind = ExternKey::Kind::Index;
        key.field = static_cast<DataField>(static_cast<int>(w.value));
        return Extern(key);
    }
    case Op::Invalid:
        return Const(kNaN);
    case Op::Gt: // ISUP
    case Op::Lt: // ISDOWN
    case Op::Eq: // ISEQUAL
        // These words are comparisons of close with open: close 11 and open 10 make ISUP 1 and
        // ISDOWN 0.
        return Emit(w.op, {DataReg(DataField::Close), DataReg(DataField::Open)});
    case Op::BarPos:
    case Op::IsLastBar:
    case Op::TotalBars:
        return Emit(w.op, {}, w.value);
    default:
        Fail("无法识别的名称: " + n.text, n);
    }
}

int Compiler::Call(const Node& n)
{
    const FunctionInfo* fn = FindFunction(n.key);
    if (!fn)
    {
        if (m_lineRegs.count(n.key) || FindWord(n.key) ||
            (m_ctx.findParam && m_ctx.findParam(n.key) >= 0))
            Fail(n.text + " 不是函数", n);
        Fail("未知的函数: " + n.text, n);
    }
    if (fn->flags & FnDraw)
        Fail("绘图函数 " + n.text + " 只能单独成一个语句", n);
    int count = static_cast<int>(n.args.size());
    if (count < fn->minArgs || count > fn->maxArgs)
    {
        std::string need = fn->minArgs == fn->maxArgs
                               ? std::to_string(fn->minArgs)
                               : std::to_string(fn->minArgs) + "-" + std::to_string(fn->maxArgs);
        Fail("函数 " + n.text + " 需要 " + need + " 个参数，却有 " + std::to_string(count) + " 个",
             n);
    }
    if (fn->flags & FnConstArg1)
    {
        // The number goes into the instruction instead of a register, so it must be a literal. An
        // expression is refused even when constant, and -1 is one too: a minus applied to 1.
        const Node& a = *n.args[0];
        if (a.kind != Node::Kind::Number || a.number < 0 || a.number > 10000 ||
            a.number != std::trunc(a.number))
            Fail("函数 " + n.text + " 的参数应是整数常数", a);
        // FINANCE(3) becomes a host value of kind Finance with argument 3. Any other function with
        // this flag is taken as DynaInfo.
        HostValue kind = n.key == "FINANCE" ? HostValue::Finance : HostValue::DynaInfo;
        return Emit(Op::Host, {}, static_cast<double>(kind), static_cast<int>(a.number));
    }
    std::vector<int> in;
    // ZIG, PEAK and the like take the price as a number 0-3 (open, high, low, close) or a series
    bool priceArg = fn->op == Op::Zig || fn->op == Op::Peak || fn->op == Op::Trough ||
                    fn->op == Op::PeakBars || fn->op == Op::TroughBars;
    for (int i = 0; i < count; ++i)
    {
        const Node& arg = *n.args[static_cast<size_t>(i)];
        // Only a literal is read as a price number: ZIG(3,5) follows the close, but ZIG(3+0,5)
        // gets a flat series of 3.
        if (i == 0 && priceArg && arg.kind == Node::Kind::Number)
        {
            static const DataField prices[] = {DataField::Open, DataField::High, DataField::Low,
                                               DataField::Close};
            int k = static_cast<int>(arg.number);
            if (arg.number != k || k < 0 || k > 3)
                Fail("价格参数应是 0-3 (开、高、低、收) 或一个序列", arg);
            in.push_back(DataReg(prices[k]));
            continue;
        }
        in.push_back(Compile(arg));
    }
    Op op = fn->op;
    if (n.key == "MEMA")
        in.push_back(Const(1)); // MEMA(X,N) = SMA(X,N,1)
    // Single numbers are left unspread here, so ABS of a parameter stays one number.
    if (IsPointwise(op))
        return Emit(op, in);
    // series functions: the first argument is a series
    if (op == Op::Sar)
    {
        // The formula gives three numbers, and high and low are put before them. Emit places high,
        // low and the first number in a, b and c, and the other two in more.
        std::vector<int> all = {DataReg(DataField::High), DataReg(DataField::Low), in[0], in[1],
                                in[2]};
        return Emit(op, all);
    }
    // The other arguments keep their kind, so a period given as a number stays a single number.
    // The two crossing functions compare two lines and need both as series, as in CROSS(CLOSE,
    // 10).
    in[0] = EnsureSeries(in[0]);
    if (op == Op::Cross || op == Op::LongCross)
        in[1] = EnsureSeries(in[1]);
    return Emit(op, in);
}

} // namespace tavix
