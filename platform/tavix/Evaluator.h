#pragma once
// Runs a compiled Program over the bars, one instruction at a time over whole value arrays.
//
// Missing values (a window not yet full, a division by zero, a bar without data) are NaN inside
// the evaluator and spread through what is computed from them.
//
// Recomputing is incremental: the evaluator keeps every register between runs, finds the first
// bar whose data changed (from the caller's hint, else by comparing the fields it reads) and
// recomputes each instruction only from the first bar one of its inputs changed at. Every
// kernel gives the same bits whatever bar it starts at: a bar's value depends on the data alone
// (window sums are taken afresh at fixed bar indexes, see docs/formula-language.md), so a
// series brought up to date step by step equals the series computed whole. Instructions that
// look ahead or carry hidden state (ZIG, BACKSET, REFX, SAR ...) recompute their whole range
// when anything below them changed.
//
// Registers grow with the bar count (geometrically, values kept): a longer bar array does not
// make the next run compute everything again.
#include "platform/tavix/Program.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavix
{

class BarLog;

struct BarInput
{
    const void* bars = nullptr;
    int dataType = 0;
    int count = 0;    // length of the bar array (and of every value array)
    int begin = 0;    // first bar that holds data
    int end = 0;      // bar after the last that holds data
    int capacity = 0; // bars the owner has room for: the registers reserve as much
    // The owner's log of changes to the bars (null: none): it tells the first changed bar and
    // holds the fields read once for all indicators of the bars.
    BarLog* log = nullptr;
};

class EvalHost
{
public:
    virtual ~EvalHost() = default;
    virtual double ParamValue(int index) = 0;
    virtual double HostNumber(HostValue kind, int arg) = 0;
    // Fills out[i] for begin <= i < to with the series aligned on the indicator's bars (NaN
    // where it has no value).
    virtual void ExternSeries(int index, const ExternKey& key, const BarInput& bars, int to,
                              double* out) = 0;
};

// Whether new evaluators fuse operations (the default): trees of pointwise operations run in
// one pass over blocks of bars, their inner values in a small buffer instead of registers, and
// pairs of recursions run in one loop. The results are the same to the bit either way; off is
// the plain path, for comparing.
void SetFusion(bool on);

// Whether evaluators walk a prepared update path (the default) after a whole run: one record
// per step with its inputs and constant arguments resolved, for programs whose steps it covers.
// The results are the same to the bit either way; off, every run takes the general walk.
void SetPreparedPath(bool on);

// Where a window kernel (MA, SUM, STD ...) stood before bar `at`: what it needs to carry on
// from there to the same bits as a run from the restart before it.
struct WindowState
{
    int at = -1; // the next bar to compute; -1: nothing kept
    int n = 0;   // the window it was kept for
    int lastBad = 0;
    int next = 0; // the next restart
    bool fresh = true;
    double sum = 0, sq = 0, shift = 0;
};

// What a spread kernel (STD, VAR ...) keeps beside its WindowMarks: the states' sums of
// squares and shifts.
struct SpreadMarks
{
    double sq[2] = {0, 0};
    double shift[2] = {0, 0};
};

// The states a window kernel kept at the end of its last run, so that a new or moved last bar
// resumes there instead of at the restart before it (up to twice the window back). A state
// depends on the values before its bar only: one past the first changed bar is dropped. Both
// are kept for one window; 48 bytes, so that an update reads one or two cache lines of them.
struct WindowMarks
{
    int n = 0;            // the window they were kept for
    int at[2] = {-1, -1}; // the next bar to compute; -1: nothing kept
    int lastBad[2] = {0, 0};
    int next[2] = {0, 0};
    bool fresh[2] = {true, true};
    double sum[2] = {0, 0};

    // The latest state at or before s and at or after t (the restart at or before s) kept for
    // a window of n; drops those past s. A spread's states read their sums of squares and
    // shifts from spread.
    bool Take(int s, int t, int n, WindowState& out, const SpreadMarks* spread = nullptr);
    // Keeps st in place of the earlier of the two (or of one at the same bar).
    void Put(const WindowState& st, SpreadMarks* spread = nullptr);
};

class Evaluator
{
public:
    explicit Evaluator(std::shared_ptr<const Program> program);
    // Its run-time state points into its own memory block.
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    const Program& GetProgram() const { return *m_prog; }
    // The next Run computes everything anew.
    void Reset() { m_reset = true; }
    // Computes bars [bars.begin, to) (to is limited to bars.end and bars.count). changedFrom:
    // the caller knows that no bar before it changed since the last run (0: it does not know,
    // the fields are compared).
    void Run(const BarInput& bars, int to, EvalHost& host, int changedFrom = 0);

    int Begin() const { return m_begin; }
    int End() const { return m_to; }
    // Values of a register (series registers: one per bar; scalar registers: null).
    const double* Values(int reg) const
    {
        return m_isSeries[static_cast<size_t>(reg)] ? m_reg[static_cast<size_t>(reg)].p : nullptr;
    }
    // The same where the evaluator owns them (null for a price read through the owner's log and
    // for scalars): they change only in Run, and move only when Run grows the register.
    const double* OwnValues(int reg) const;
    double Scalar(int reg) const
    {
        return m_isSeries[static_cast<size_t>(reg)] ? kNaN : m_reg[static_cast<size_t>(reg)].s;
    }
    // First bar whose value changed in the last Run (End() when none did).
    int ChangedFrom(int reg) const
    {
        return m_dirty[static_cast<size_t>(reg)] < m_to ? m_dirty[static_cast<size_t>(reg)] : m_to;
    }
    // The registers of the program's lines, in order (a copy of Program::lines' registers kept
    // compact: a caller walks them after every Run).
    const int* LineRegs() const { return m_lineRegs; }

    // The cache lines the next run will touch, as far as the last run knows them, for a caller
    // that asks for them all before the run starts (an update's data lie cold in memory, and a
    // run reaches most of them one dependent load after another). Appends to `lines` the
    // addresses of lines it reads whole (its own members, its block of bookkeeping) and to
    // `tails` those of value arrays whose last bar it reads or writes, as the address of bar 0
    // (of bar -n for a window of n, whose oldest bar a window sum reads). Only ever prefetched:
    // a stale list costs a prefetch in vain, never a value.
    void CollectTouches(std::vector<uintptr_t>& lines, std::vector<uintptr_t>& tails) const;
    // Changes whenever what CollectTouches lists may have moved (the registers placed anew, the
    // log's arrays moved).
    uint32_t LayoutSerial() const { return m_layoutSerial; }
    // Whether the next run, unless it computes everything, walks the prepared records.
    bool UsesPreparedPath() const { return m_prepared && m_preparedSerial == m_layoutSerial; }

private:
    // What a run reads and writes of one instruction to run, in one entry of 32 bytes: a run
    // walks these in code order and reads the program itself only for the few instructions
    // that need more (a scalar, a bar's time field, an outside series, a window from a series,
    // extra inputs), so that an update touches a few cache lines of bookkeeping per indicator
    // instead of one per instruction and array.
    struct Step
    {
        enum Kind : unsigned char
        {
            kScalar, // a scalar register
            kData,   // a field of the bars' times
            kExtern, // another goods', period's or indicator's series
            kTree,   // the root of a fused tree (link: the tree)
            kWaits,  // the first of a pair of recursions (link: its partner)
            kPair,   // the second of a pair (link: its partner's step)
            kPlain,  // any other series instruction (link: its window states, if it keeps any)
        };
        Op op = Op::Const;
        Kind kind = kPlain;
        unsigned char whole : 1 = 0;  // recomputes its whole range when anything below changed
        unsigned char more : 1 = 0;   // reads inputs past a, b and c
        unsigned char series : 3 = 0; // bit j: in[j] is a series
        int out = -1;
        int in[3] = {-1, -1, -1};
        int done = 0; // computed up to
        int link = -1;
        int index = 0; // the instruction
    };
    // One node of a fused tree: its operation and inputs, each a register or (slot >= 0) an
    // inner value of the tree's block buffer.
    struct TreeNode
    {
        Op op = Op::Const;
        unsigned char args = 0;
        unsigned char series = 0; // bit j: in[j] is a series (read from its register)
        short slot[3] = {-1, -1, -1};
        int in[3] = {-1, -1, -1};
    };
    // A fused tree of pointwise operations: its nodes (inner ones in code order, the root last)
    // and the registers it reads, as ranges of the node and leaf arrays.
    struct Tree
    {
        int node = 0, nodes = 0;
        int leaf = 0, leaves = 0;
    };
    // A price or volume field the program reads: its register, field and bars read up to.
    struct PriceRead
    {
        int out = -1;
        int field = 0;
        int done = 0;
    };

    void Allocate(int size, int begin);
    void Resize(int size);
    void PlaceRegisters(size_t room);
    void ExtractPrices(const BarInput& bars);
    void FetchPrices(const BarInput& bars);
    void RunStep(Step& st, const BarInput& bars, EvalHost& host);
    void RunKernel(const Step& st, int s, int e);
    void FindTrees(std::vector<TreeNode>& nodes, std::vector<int>& leaves,
                   std::vector<Tree>& trees);
    void MakeSteps(std::vector<Step>& steps);
    void RunTree(const Step& st, int s, int e);
    void RunPair(const Step& first, const Step& second, int s2, int e);
    void RunData(const Instr& ins, const BarInput& bars, int done);
    void RunExtern(const Instr& ins, const BarInput& bars, EvalHost& host, int done);
    void SetDone(int to);
    void Prepare();
    void RunPrepared();
    void RunPreparedTree(const Step& st, int s);

    // What every run reads and writes comes first, so that an update touches few of the
    // object's cache lines; the arrays it walks lie one after the other in one block
    // (m_hotStore), in the order a run first reads them.
    bool m_reset = true;
    bool m_full = true;          // this run recomputes everything
    bool m_viewPrices = false;   // the price registers are the log's arrays
    bool m_constsMarked = false; // the last run marked the constants changed
    int m_begin = 0;
    int m_to = 0;
    int m_size = -1;
    int m_room = 0; // bars the own registers hold (their length)
    int m_capacity = 0;
    int m_from = 0;   // this run: bars before it are known unchanged
    int m_readTo = 0; // bars read by the last run end here
    // Recursions run in pairs: the first of a pair waits for the second and leaves its first
    // bar to compute here.
    int m_pairFrom = 0;
    int m_stepCount = 0;
    int m_constCount = 0;
    int m_priceCount = 0;
    uint32_t m_layoutSerial = 0;
    const BarLog* m_log = nullptr; // the owner's log at the last run, its id and serial then
    uint64_t m_logId = 0;
    uint64_t m_logSerial = 0;
    uint64_t m_logFetches = 0; // the log's Fetches() after this evaluator's last fetch
    Step* m_steps = nullptr;   // the instructions to run, in code order
    int* m_dirty = nullptr;    // per register: the first bar it changed at in the last run;
                               // [-1], read for no register: unchanged
    // The constants' registers: changed on a full run only. No instruction notes their first
    // changed bar, nor that of other unwritten registers and the inner values of fused trees
    // (never changed).
    const int* m_consts = nullptr;
    // Per register, 8 bytes: a series' values (the log's array or the own one; null for the
    // inner values of fused trees), the one array a run reads them through, or a scalar's value.
    union RegValue
    {
        double* p;
        double s;
    };
    RegValue* m_reg = nullptr;
    const Tree* m_trees = nullptr;
    const TreeNode* m_nodes = nullptr;
    const int* m_leaves = nullptr;
    WindowMarks* m_marks = nullptr;       // per window kernel: its kept states
    SpreadMarks* m_spreadMarks = nullptr; // their sums of squares and shifts (spreads only)
    const int* m_lineRegs = nullptr;
    const unsigned char* m_isSeries = nullptr; // per register: whether it holds a series
    double* m_blocks = nullptr;                // a fused tree's inner values, block by block
    // The price and volume fields the program reads, and their offsets in the records of
    // m_offsetType.
    int m_offsetType = -1;
    int m_recordSize = 0; // of m_offsetType
    int m_offsets[6] = {};
    PriceRead m_prices[6];
    std::shared_ptr<const Program> m_prog;

    // The prepared update path: one record per step, in step order, with what the general walk
    // finds out at every run (the kernel, the operands' arrays and numbers, a recursion's
    // weight) found once. Valid while m_layoutSerial equals m_preparedSerial (the registers
    // and the log's arrays where they were); built for a program whose steps it all covers
    // (no scalar, time, outside or look-ahead step: its numbers never change).
    struct Prepared
    {
        enum Kind : unsigned char
        {
            kSum,    // MA or SUM over a fixed window
            kSpread, // STD, STDP, VAR, VARP, DEVSQ over a fixed window (sub: which)
            kHigh,   // HHV over a fixed window
            kLow,    // LLV over a fixed window
            kRef,    // REF by a fixed distance
            kSmooth, // one recursion of a fixed weight
            kWaits,  // the first of a pair (its weight; runs with its partner)
            kPair,   // the second of a pair (link: its partner's step)
            kPoint,  // a pointwise operation
            kTree,   // a fused tree (link: the tree; nodes: its resolved nodes)
        };
        Kind kind = kPoint;
        unsigned char sub = 0;  // kSum: divides (MA); kSpread: its kind; kPoint: input count
        unsigned char mask = 0; // kPoint: bit j, input j is a series (else a number at in[j])
        Op op = Op::Const;
        int link = -1;
        const double* x = nullptr; // the first input's values
        double* o = nullptr;       // the output's values
        double v = 0;              // the window, distance or weight
        struct Window
        {
            WindowMarks* marks;
            SpreadMarks* spread;
        };
        union
        {
            const double* in[3]; // kPoint: the inputs' values or numbers
            Window w;            // kSum, kSpread: the kept states
            int nodes;           // kTree: its first resolved node
        };
    };
    // One node of a fused tree for a run of one bar: input j is in[j][bar & -(mask >> j & 1)].
    struct PreparedNode
    {
        const double* in[3] = {nullptr, nullptr, nullptr};
        double* o = nullptr; // an inner value's place; null for the root
        Op op = Op::Const;
        unsigned char args = 0;
        unsigned char mask = 0;
    };
    Prepared* m_prepared = nullptr;
    PreparedNode* m_preparedNodes = nullptr;
    uint32_t m_preparedSerial = 0;
    signed char m_preparable = -1; // -1 not yet known, 0 the program has a step it does not cover

    // Read when the program is taken or the registers are made.
    int m_markCount = 0;
    size_t m_hotBytes = 0; // the length of the block in m_hotStore that the pointers above use
    std::vector<uint64_t> m_hotStore; // the block the pointers above point into
    std::vector<double> m_blockStore;
    std::vector<double> m_regStore; // the own registers' values
    std::vector<bool> m_price;      // the register holds a price or volume field
    std::vector<int> m_treeOf;      // per instruction: its tree when a root, -2 inner, -1 neither
    std::vector<int> m_slot;        // per register of an inner operation: its block in m_blocks
    std::vector<int> m_partner; // per instruction: its partner in a pair of recursions (-1 none)
    std::vector<double> m_scratch;
    std::vector<int> m_own; // registers the evaluator keeps values in
    std::vector<Prepared> m_preparedStore;
    std::vector<PreparedNode> m_preparedNodeStore;
};

} // namespace tavix
