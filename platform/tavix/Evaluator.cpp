#include "platform/tavix/Evaluator.h"

#include "platform/tavix/BarLog.h"
#include "platform/tavix/BarRecord.h"
#include "platform/tavix/Kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavix
{

namespace
{
std::atomic<bool> g_fusion{true};
std::atomic<bool> g_prepared{true};
// What a prepared operand reads where an input is missing.
const double kPreparedNaN = kNaN;
// A register's first changed bar when it did not change (past any end; read through min).
constexpr int kUnchanged = std::numeric_limits<int>::max();
// Bars a run reads field by field rather than record by record (a live update's one or two).
constexpr int kShortPriceRead = 8;
constexpr int kTreeBlock = 256; // bars of a fused tree's block: its inner values stay in L1
} // namespace

bool WindowMarks::Take(int s, int t, int window, WindowState& out, const SpreadMarks* spread)
{
    int best = -1;
    for (int k = 0; k < 2; ++k)
    {
        if (at[k] > s)
            at[k] = -1; // past the first changed bar: it read what changed
        else if (at[k] >= t && n == window && (best < 0 || at[k] > at[best]))
            best = k;
    }
    if (best < 0)
        return false;
    out.at = at[best];
    out.n = n;
    out.lastBad = lastBad[best];
    out.next = next[best];
    out.fresh = fresh[best];
    out.sum = sum[best];
    if (spread)
    {
        out.sq = spread->sq[best];
        out.shift = spread->shift[best];
    }
    return true;
}

void WindowMarks::Put(const WindowState& st, SpreadMarks* spread)
{
    if (st.n != n)
    {
        // kept for another window: of no use now
        n = st.n;
        at[0] = at[1] = -1;
    }
    const int k = at[0] == st.at ? 0 : (at[1] == st.at ? 1 : (at[0] < at[1] ? 0 : 1));
    at[k] = st.at;
    lastBad[k] = st.lastBad;
    next[k] = st.next;
    fresh[k] = st.fresh;
    sum[k] = st.sum;
    if (spread)
    {
        spread->sq[k] = st.sq;
        spread->shift[k] = st.shift;
    }
}

void SetFusion(bool on)
{
    g_fusion = on;
}

void SetPreparedPath(bool on)
{
    g_prepared = on;
}

// Pointwise operations whose value goes to one pointwise operation only, and is no line or
// drawing argument, are inner nodes of a tree; their registers need no values across runs,
// since the tree computes them again for every bar its root computes.
void Evaluator::FindTrees(std::vector<TreeNode>& nodesOut, std::vector<int>& leavesOut,
                          std::vector<Tree>& trees)
{
    const size_t regs = m_prog->regs.size(), count = m_prog->code.size();
    m_treeOf.assign(count, -1);
    m_slot.assign(regs, -1);
    m_partner.assign(count, -1);
    if (!g_fusion)
        return;
    std::vector<int> uses(regs, 0), user(regs, -1);
    std::vector<bool> pinned(regs, false);
    for (const Program::Line& l : m_prog->lines)
        if (l.reg >= 0)
            pinned[static_cast<size_t>(l.reg)] = true;
    for (int r : m_prog->args)
        if (r >= 0)
            pinned[static_cast<size_t>(r)] = true;
    for (size_t i = 0; i < count; ++i)
    {
        const Instr& ins = m_prog->code[i];
        auto use = [&](int r)
        {
            if (r < 0)
                return;
            ++uses[static_cast<size_t>(r)];
            user[static_cast<size_t>(r)] = static_cast<int>(i);
        };
        use(ins.a);
        use(ins.b);
        use(ins.c);
        for (int r : ins.more)
            use(r);
    }
    auto fusable = [&](const Instr& ins)
    { return IsPointwise(ins.op) && m_prog->regs[static_cast<size_t>(ins.out)].series; };
    std::vector<int> parent(count, -1);
    for (size_t i = 0; i < count; ++i)
    {
        const Instr& ins = m_prog->code[i];
        size_t out = static_cast<size_t>(ins.out);
        if (!fusable(ins) || pinned[out] || uses[out] != 1)
            continue;
        int j = user[out];
        if (j > static_cast<int>(i) && fusable(m_prog->code[static_cast<size_t>(j)]))
        {
            m_treeOf[i] = -2;
            parent[i] = j;
        }
    }
    // every root takes its inner nodes (code order is an order of evaluation)
    std::vector<int> rootOf(count, -1);
    for (size_t i = count; i-- > 0;)
    {
        if (m_treeOf[i] != -2)
            continue;
        size_t root = static_cast<size_t>(parent[i]);
        while (m_treeOf[root] == -2)
            root = static_cast<size_t>(parent[root]);
        rootOf[i] = static_cast<int>(root);
    }
    size_t most = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (m_treeOf[i] == -2 || !fusable(m_prog->code[i]))
            continue;
        std::vector<size_t> nodes;
        for (size_t k = 0; k < i; ++k)
            if (rootOf[k] == static_cast<int>(i))
                nodes.push_back(k);
        if (nodes.empty())
            continue;
        nodes.push_back(i);
        for (size_t k = 0; k + 1 < nodes.size(); ++k)
            m_slot[static_cast<size_t>(m_prog->code[nodes[k]].out)] = static_cast<int>(k);
        Tree t;
        t.node = static_cast<int>(nodesOut.size());
        t.leaf = static_cast<int>(leavesOut.size());
        for (size_t n : nodes)
        {
            const Instr& ins = m_prog->code[n];
            TreeNode node;
            node.op = ins.op;
            node.args = static_cast<unsigned char>(ins.c >= 0 ? 3 : (ins.b >= 0 ? 2 : 1));
            const int in[3] = {ins.a, ins.b, ins.c};
            for (int j = 0; j < 3; ++j)
            {
                const int r = in[j];
                node.in[j] = r;
                if (r < 0)
                    continue;
                node.slot[j] = static_cast<short>(m_slot[static_cast<size_t>(r)]);
                if (m_prog->regs[static_cast<size_t>(r)].series)
                    node.series |= static_cast<unsigned char>(1u << j);
                if (node.slot[j] < 0)
                    leavesOut.push_back(r);
            }
            nodesOut.push_back(node);
        }
        t.nodes = static_cast<int>(nodesOut.size()) - t.node;
        t.leaves = static_cast<int>(leavesOut.size()) - t.leaf;
        most = std::max(most, nodes.size() - 1);
        m_treeOf[i] = static_cast<int>(trees.size());
        trees.push_back(t);
    }
    m_blockStore.assign(most * kTreeBlock, kNaN);
    m_blocks = m_blockStore.data();

    // Recursions paired to run in one loop: a recursion waits for a later one (at most three
    // instructions on) when nothing in between reads it and the later one reads it, if at all,
    // as its series only.
    auto reads = [&](const Instr& ins, int r)
    {
        return ins.a == r || ins.b == r || ins.c == r ||
               std::find(ins.more.begin(), ins.more.end(), r) != ins.more.end();
    };
    for (size_t i = 0; i < count; ++i)
    {
        const Instr& first = m_prog->code[i];
        if (!IsSmooth(first.op) || m_partner[i] >= 0)
            continue;
        for (size_t j = i + 1; j < count && j <= i + 3; ++j)
        {
            const Instr& second = m_prog->code[j];
            if (IsSmooth(second.op) && m_partner[j] < 0 && second.b != first.out &&
                second.c != first.out)
            {
                m_partner[i] = static_cast<int>(j);
                m_partner[j] = static_cast<int>(i);
                break;
            }
            if (reads(second, first.out))
                break;
        }
    }
}

// A recursion that waited (first) run with its partner (second): in one loop where both have
// fixed weights, else one after the other.
void Evaluator::RunPair(const Step& a, const Step& b, int s2, int e)
{
    const int s1 = m_pairFrom;
    Opd ax = InputOf(m_reg, a.in[0], a.series, 0), a1 = InputOf(m_reg, a.in[1], a.series, 1),
        a2 = InputOf(m_reg, a.in[2], a.series, 2);
    Opd bx = InputOf(m_reg, b.in[0], b.series, 0), b1 = InputOf(m_reg, b.in[1], b.series, 1),
        b2 = InputOf(m_reg, b.in[2], b.series, 2);
    double* ao = m_reg[a.out].p;
    double* bo = m_reg[b.out].p;
    double wa = FixedWeight(a.op, ax, a1, a2), wb = FixedWeight(b.op, bx, b1, b2);
    if (Bad(wa) || Bad(wb))
    {
        if (s1 < e)
            RunSmooth(a.op, ax, a1, a2, ao, s1, e);
        if (s2 < e)
            RunSmooth(b.op, bx, b1, b2, bo, s2, e);
        return;
    }
    // from the earlier start both: a recursion run from an earlier bar gives the same bits
#ifdef __SSE2__
    return ChainPairPacked(Chain(ax.p, ao, wa), Chain(bx.p, bo, wb), std::min(s1, s2), e,
                           bx.p == ao);
#else
    ChainPair(Chain(ax.p, ao, wa), Chain(bx.p, bo, wb), std::min(s1, s2), e);
#endif
}

void Evaluator::RunTree(const Step& st, int s, int e)
{
    const Tree& t = m_trees[st.link];
    const TreeNode* nodes = m_nodes + t.node;
    double* root = m_reg[st.out].p;
    double* blocks = m_blocks;
    const int count = t.nodes;
    // The inner values of a short run (a live update's few bars) lie side by side, in a cache
    // line or two; a longer one takes whole blocks. Pointwise operations give the same bits
    // however the bars are cut.
    const int stride = std::min(kTreeBlock, (e - s + 3) & ~3);
    if (e - s == 1)
    {
        // a live update's one bar: each node's value computed as it stands, in the same places
        for (int k = 0; k < count; ++k)
        {
            const TreeNode& node = nodes[k];
            double v[3] = {kNaN, kNaN, kNaN};
            for (int j = 0; j < 3; ++j)
            {
                const int r = node.in[j];
                if (r < 0)
                    continue;
                if (node.slot[j] >= 0)
                    v[j] = blocks[node.slot[j] * stride];
                else if (node.series >> j & 1)
                    v[j] = m_reg[r].p[s];
                else
                    v[j] = m_reg[r].s;
            }
            double* o = k + 1 == count ? root + s : blocks + k * stride;
            *o = PointOne(node.op, node.args, v[0], v[1], v[2]);
        }
        return;
    }
    for (int at = s; at < e; at += stride)
    {
        const int len = std::min(stride, e - at);
        for (int k = 0; k < count; ++k)
        {
            const TreeNode& node = nodes[k];
            Opd in[3];
            for (int j = 0; j < 3; ++j)
            {
                const int r = node.in[j];
                if (r < 0)
                    continue;
                if (node.slot[j] >= 0)
                    in[j].p = blocks + node.slot[j] * stride;
                else if (node.series >> j & 1)
                    in[j].p = m_reg[r].p + at;
                else
                    in[j].s = m_reg[r].s;
            }
            double* o = k + 1 == count ? root + at : blocks + k * stride;
            Pointwise(node.op, node.args, in[0], in[1], in[2], o, 0, len);
        }
    }
}

namespace
{

// Whether a window kernel of this operation keeps its states between runs.
bool KeepsWindowStates(Op op)
{
    switch (op)
    {
    case Op::Ma:
    case Op::Sum:
    case Op::Std:
    case Op::StdP:
    case Op::Var:
    case Op::VarP:
    case Op::DevSq:
        return true;
    default:
        return false;
    }
}

// Lays arrays one after the other in one block: first counted, then placed.
class HotLayout
{
public:
    template <class T> size_t Add(size_t count)
    {
        static_assert(alignof(T) <= 8);
        const size_t at = m_bytes;
        m_bytes += (count * sizeof(T) + 7) & ~size_t{7};
        return at;
    }
    size_t Bytes() const { return m_bytes; }

private:
    size_t m_bytes = 0;
};

} // namespace

Evaluator::Evaluator(std::shared_ptr<const Program> program) : m_prog(std::move(program))
{
    const size_t regs = m_prog->regs.size();
    m_price.assign(regs, false);
    for (const Instr& ins : m_prog->code)
        if (ins.op == Op::Data &&
            static_cast<DataField>(static_cast<int>(ins.k)) <= DataField::Amount)
            m_price[static_cast<size_t>(ins.out)] = true;
    std::vector<bool> written(regs, false);
    for (size_t i = 0; i < m_prog->code.size(); ++i)
    {
        const Instr& ins = m_prog->code[i];
        if (ins.out >= 0)
            written[static_cast<size_t>(ins.out)] = true;
        if (ins.op == Op::Data &&
            static_cast<DataField>(static_cast<int>(ins.k)) <= DataField::Amount &&
            m_priceCount < 6)
        {
            PriceRead& p = m_prices[m_priceCount++];
            p.out = ins.out;
            p.field = static_cast<int>(ins.k);
        }
    }
    std::vector<int> consts;
    for (size_t r = 0; r < regs; ++r)
        if (!written[r] && m_prog->regs[r].constant)
            consts.push_back(static_cast<int>(r));
    std::vector<TreeNode> nodes;
    std::vector<int> leaves;
    std::vector<Tree> trees;
    FindTrees(nodes, leaves, trees);
    std::vector<Step> steps;
    MakeSteps(steps);

    // One block, in the order a run first reads it: the steps, the registers' first changed
    // bars and kinds, the constants, the registers' values, the fused trees, the window
    // kernels' states, the lines' registers; last what only spreads read.
    HotLayout layout;
    const size_t atSteps = layout.Add<Step>(steps.size());
    const size_t atDirty = layout.Add<int>(regs + 1); // and one before register 0
    const size_t atSeries = layout.Add<unsigned char>(regs);
    const size_t atConsts = layout.Add<int>(consts.size());
    const size_t atReg = layout.Add<RegValue>(regs);
    const size_t atTrees = layout.Add<Tree>(trees.size());
    const size_t atNodes = layout.Add<TreeNode>(nodes.size());
    const size_t atLeaves = layout.Add<int>(leaves.size());
    const size_t atMarks = layout.Add<WindowMarks>(static_cast<size_t>(m_markCount));
    const size_t atLines = layout.Add<int>(m_prog->lines.size());
    const size_t atSpreads = layout.Add<SpreadMarks>(static_cast<size_t>(m_markCount));
    // 64 bytes more, so that the block can start on a cache line
    m_hotStore.assign(layout.Bytes() / 8 + 8, 0);
    m_hotBytes = layout.Bytes();
    unsigned char* base = reinterpret_cast<unsigned char*>(m_hotStore.data());
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    auto place = [&]<class T>(size_t at, const std::vector<T>& from)
    {
        T* to = reinterpret_cast<T*>(base + at);
        std::uninitialized_copy(from.begin(), from.end(), to);
        return to;
    };
    m_steps = place(atSteps, steps);
    m_stepCount = static_cast<int>(steps.size());
    // unwritten registers never change but where a full run marks the constants
    // m_dirty[-1], read for an input a step lacks (-1), never changes
    m_dirty = place(atDirty, std::vector<int>(regs + 1, kUnchanged)) + 1;
    m_consts = place(atConsts, consts);
    m_constCount = static_cast<int>(consts.size());
    m_reg = place(atReg, std::vector<RegValue>(regs, RegValue{nullptr}));
    m_trees = place(atTrees, trees);
    m_nodes = place(atNodes, nodes);
    m_leaves = place(atLeaves, leaves);
    m_marks = place(atMarks, std::vector<WindowMarks>(static_cast<size_t>(m_markCount)));
    m_spreadMarks = place(atSpreads, std::vector<SpreadMarks>(static_cast<size_t>(m_markCount)));
    std::vector<unsigned char> isSeries(regs, 0);
    for (size_t r = 0; r < regs; ++r)
        isSeries[r] = m_prog->regs[r].series;
    m_isSeries = place(atSeries, isSeries);
    std::vector<int> lineRegs;
    for (const Program::Line& line : m_prog->lines)
        lineRegs.push_back(line.reg);
    m_lineRegs = place(atLines, lineRegs);
}

// The instructions a run goes through, each with what it needs in one entry; a price read
// (ExtractPrices) and an inner operation of a fused tree (its root) have nothing to run.
void Evaluator::MakeSteps(std::vector<Step>& steps)
{
    const size_t count = m_prog->code.size();
    std::vector<int> stepOf(count, -1);
    for (size_t i = 0; i < count; ++i)
    {
        const Instr& ins = m_prog->code[i];
        if (ins.op == Op::Data &&
            static_cast<DataField>(static_cast<int>(ins.k)) <= DataField::Amount)
            continue;
        if (m_treeOf[i] == -2)
            continue; // computed by its tree's root, read by nothing else
        Step st;
        st.op = ins.op;
        st.index = static_cast<int>(i);
        st.out = ins.out;
        st.in[0] = ins.a;
        st.in[1] = ins.b;
        st.in[2] = ins.c;
        st.more = !ins.more.empty();
        for (int j = 0; j < 3; ++j)
            if (st.in[j] >= 0 && m_prog->regs[static_cast<size_t>(st.in[j])].series)
                st.series |= 1u << j;
        st.whole = NeedsWholeRange(ins.op);
        if (!m_prog->regs[static_cast<size_t>(ins.out)].series)
            st.kind = Step::kScalar;
        else if (ins.op == Op::Data)
            st.kind = Step::kData;
        else if (ins.op == Op::Extern)
            st.kind = Step::kExtern;
        else if (m_treeOf[i] >= 0)
        {
            st.kind = Step::kTree;
            st.link = m_treeOf[i];
        }
        else if (m_partner[i] > static_cast<int>(i))
            st.kind = Step::kWaits;
        else if (m_partner[i] >= 0)
        {
            st.kind = Step::kPair;
            st.link = stepOf[static_cast<size_t>(m_partner[i])];
        }
        else if (KeepsWindowStates(ins.op))
            st.link = m_markCount++;
        stepOf[i] = static_cast<int>(steps.size());
        steps.push_back(st);
    }
}

const double* Evaluator::OwnValues(int reg) const
{
    if (m_viewPrices)
        for (int f = 0; f < m_priceCount; ++f)
            if (m_prices[f].out == reg)
                return nullptr; // the log's array
    return Values(reg);
}

void Evaluator::SetDone(int to)
{
    for (int k = 0; k < m_stepCount; ++k)
        m_steps[k].done = to;
    for (int f = 0; f < m_priceCount; ++f)
        m_prices[f].done = to;
}

void Evaluator::Allocate(int size, int begin)
{
    // Own registers take the owner's whole capacity at once: a bar count growing within it
    // then touches no register (the bars past the count are never read before computed).
    const size_t room = static_cast<size_t>(std::max(size, m_capacity));
    m_own.clear();
    for (size_t r = 0; r < m_prog->regs.size(); ++r)
    {
        m_reg[r].p = nullptr;
        // not a price read through the owner's log, nor an inner value of a fused tree
        if (m_prog->regs[r].series && !(m_price[r] && m_viewPrices) && m_slot[r] < 0)
            m_own.push_back(static_cast<int>(r));
        if (!m_prog->regs[r].series)
            m_reg[r].s = m_prog->regs[r].constant ? m_prog->regs[r].value : kNaN;
    }
    std::vector<double>().swap(m_regStore);
    PlaceRegisters(room);
    SetDone(begin);
    m_size = size;
    m_room = static_cast<int>(room);
    m_begin = begin;
    m_readTo = begin;
}

// The own registers with room for `room` bars each, in one block, each starting on a cache line
// (a block of four bars then never straddles two), their values kept and the new bars missing.
void Evaluator::PlaceRegisters(size_t room)
{
    const size_t stride = (room + 7) & ~size_t{7};
    std::vector<double> store(m_own.size() * stride + 8, kNaN);
    double* base = store.data();
    base += (8 - reinterpret_cast<uintptr_t>(base) / sizeof(double) % 8) % 8;
    const size_t kept = std::min(room, static_cast<size_t>(std::max(m_room, 0)));
    for (size_t k = 0; k < m_own.size(); ++k)
    {
        double*& p = m_reg[m_own[k]].p;
        double* to = base + k * stride;
        if (p && kept)
            std::memcpy(to, p, kept * sizeof(double));
        p = to;
    }
    m_regStore.swap(store);
    m_room = static_cast<int>(room);
    ++m_layoutSerial;
}

void Evaluator::CollectTouches(std::vector<uintptr_t>& lines, std::vector<uintptr_t>& tails) const
{
    auto span = [&](const void* from, const void* to)
    {
        const uintptr_t end = reinterpret_cast<uintptr_t>(to);
        for (uintptr_t at = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{63}; at < end; at += 64)
            lines.push_back(at);
    };
    // the members a run reads first, then its block of bookkeeping
    span(this, &m_markCount);
    const unsigned char* block = reinterpret_cast<const unsigned char*>(m_steps);
    span(block, block + m_hotBytes);
    if (m_blocks)
        span(m_blocks, m_blocks + 16); // a short run's inner values of the fused trees
    if (m_prepared && m_preparedSerial == m_layoutSerial)
    {
        span(m_prepared, m_prepared + m_stepCount);
        if (!m_preparedNodeStore.empty())
            span(m_preparedNodes, m_preparedNodes + m_preparedNodeStore.size());
    }
    const size_t regs = m_prog->regs.size();
    for (size_t r = 0; r < regs; ++r)
        if (m_isSeries[r] && m_reg[r].p)
            tails.push_back(reinterpret_cast<uintptr_t>(m_reg[r].p));
    // a window sum's oldest bar
    for (int k = 0; k < m_stepCount; ++k)
    {
        const Step& st = m_steps[k];
        if (st.kind != Step::kPlain || st.link < 0 || st.in[0] < 0 || st.in[1] < 0 ||
            (st.series & 3) != 1 || !m_reg[st.in[0]].p)
            continue;
        const double n = m_reg[st.in[1]].s;
        if (n >= 1 && n < 1e6)
            tails.push_back(reinterpret_cast<uintptr_t>(m_reg[st.in[0]].p) -
                            static_cast<uintptr_t>(n) * sizeof(double));
    }
}

// A longer or shorter bar array: the values of the bars both have are kept. Registers grow
// geometrically past their room; a shorter array keeps the values past its end, which nothing
// reads before it computes them again.
void Evaluator::Resize(int size)
{
    if (size > m_room)
    {
        const size_t room = static_cast<size_t>(std::max({size, m_capacity, m_room + m_room / 2}));
        PlaceRegisters(room);
    }
    if (size < m_size)
    {
        // An instruction over the whole range reads the bar count: cut, it is computed again
        // (its bars done would else equal the shorter end and hide the change).
        for (int k = 0; k < m_stepCount; ++k)
        {
            Step& st = m_steps[k];
            if (st.done > size)
                st.done = st.whole ? -1 : size;
        }
        for (int f = 0; f < m_priceCount; ++f)
            m_prices[f].done = std::min(m_prices[f].done, size);
        m_readTo = std::min(m_readTo, size);
    }
    m_size = size;
}

void Evaluator::Run(const BarInput& bars, int to, EvalHost& host, int changedFrom)
{
    int size = std::max(bars.count, 0);
    int begin = std::clamp(bars.begin, 0, size);
    to = std::min({to, bars.end, size});
    if (to < begin)
        to = begin;
    m_capacity = std::max(bars.capacity, 0);
    // Another log (or none now, or one now) changes where the prices are kept: all anew.
    const uint64_t logId = bars.log ? bars.log->Id() : 0;
    const bool logChanged = logId != m_logId;
    m_log = bars.log;
    m_logId = logId;
    // The log's arrays serve as the price registers where no bar precedes the data: bars
    // before the first with data must read as missing.
    m_viewPrices = m_log && begin == 0;
    m_full = m_reset || m_size < 0 || begin != m_begin || logChanged;
    if (m_size < 0 || begin != m_begin || logChanged)
        Allocate(size, begin);
    else
    {
        if (size != m_size)
            Resize(size);
        if (m_full)
            SetDone(begin); // same arrays: every bar is recomputed
    }
    if (m_full)
        std::fill(m_marks, m_marks + m_markCount, WindowMarks{}); // they read other values
    m_reset = false;
    m_to = to;
    if (bars.log)
    {
        // the owner's log vouches for the bars before the first change it noted since the
        // last run
        int since = !m_full && m_logSerial ? bars.log->ChangedSince(m_logSerial) : 0;
        changedFrom = std::max(changedFrom, since);
        m_logSerial = bars.log->Serial();
    }
    // Bars before the hint are the ones read last time, unchanged; what lies past the bars read
    // last time is read now whatever the hint says.
    m_from =
        m_full ? begin : std::clamp(changedFrom, begin, std::max(begin, std::min(m_readTo, to)));
    // every instruction notes where its register changed; the rest are constants
    // The constants change on a full run only (the other unwritten registers never do): they
    // are marked then and unmarked on the run after.
    if (m_full || m_constsMarked)
    {
        for (int k = 0; k < m_constCount; ++k)
            m_dirty[static_cast<size_t>(m_consts[k])] = m_full ? begin : kUnchanged;
        m_constsMarked = m_full;
    }
    if (bars.log)
        FetchPrices(bars);
    else
        ExtractPrices(bars);
    // A run after the first (the constants unmarked) walks the prepared records where they
    // still point at the registers; the first run after a move prepares them anew.
    const bool prepared = m_prepared && m_preparedSerial == m_layoutSerial;
    if (prepared && !m_full && g_prepared)
        RunPrepared();
    else
        for (int k = 0; k < m_stepCount; ++k)
            RunStep(m_steps[k], bars, host);
    m_readTo = to;
    if (!prepared && m_preparable != 0 && g_prepared)
        Prepare();
}

// Resolves, per step, what RunStep and RunKernel find out at every run; a program with a step
// the records do not cover (a scalar, a time field, an outside series, a whole-range or
// look-ahead operation, a window or weight from a series) keeps the general walk.
void Evaluator::Prepare()
{
    m_prepared = nullptr;
    std::vector<Prepared> records(static_cast<size_t>(m_stepCount));
    std::vector<PreparedNode> nodes;
    auto input = [&](const Step& st, int j) { return InputOf(m_reg, st.in[j], st.series, j); };
    for (int k = 0; k < m_stepCount; ++k)
    {
        const Step& st = m_steps[k];
        Prepared& q = records[static_cast<size_t>(k)];
        if (st.more || st.whole || !m_reg[st.out].p)
        {
            m_preparable = 0;
            return;
        }
        const Opd a = input(st, 0), b = input(st, 1), c = input(st, 2);
        q.op = st.op;
        q.link = st.link;
        q.x = a.p;
        q.o = m_reg[st.out].p;
        q.v = b.s;
        // a window kernel reads a series through a fixed window
        const bool fixed = a.Series() && !b.Series();
        bool covered = true;
        switch (st.kind)
        {
        case Step::kPlain:
            switch (st.op)
            {
            case Op::Ma:
            case Op::Sum:
                q.kind = Prepared::kSum;
                q.sub = st.op == Op::Ma;
                q.w.marks = &m_marks[st.link];
                q.w.spread = nullptr;
                covered = fixed;
                break;
            case Op::Std:
            case Op::StdP:
            case Op::Var:
            case Op::VarP:
            case Op::DevSq:
                q.kind = Prepared::kSpread;
                q.sub = st.op == Op::Std    ? 0
                        : st.op == Op::StdP ? 1
                        : st.op == Op::Var  ? 2
                        : st.op == Op::VarP ? 3
                                            : 5;
                q.w.marks = &m_marks[st.link];
                q.w.spread = &m_spreadMarks[st.link];
                covered = fixed;
                break;
            case Op::Hhv:
            case Op::Llv:
                q.kind = st.op == Op::Hhv ? Prepared::kHigh : Prepared::kLow;
                covered = fixed;
                break;
            case Op::Ref:
                q.kind = Prepared::kRef;
                covered = fixed;
                break;
            case Op::Ema:
            case Op::Sma:
            case Op::Dma:
                q.kind = Prepared::kSmooth;
                q.v = FixedWeight(st.op, a, b, c);
                covered = !Bad(q.v);
                break;
            default:
                if (!IsPointwise(st.op))
                {
                    covered = false;
                    break;
                }
                q.kind = Prepared::kPoint;
                q.sub = st.in[2] >= 0 ? 3 : (st.in[1] >= 0 ? 2 : 1);
                for (int j = 0; j < 3; ++j)
                {
                    const int r = st.in[j];
                    if (r >= 0 && (st.series >> j & 1))
                    {
                        q.in[j] = m_reg[r].p;
                        q.mask |= static_cast<unsigned char>(1u << j);
                    }
                    else
                        q.in[j] = r >= 0 ? &m_reg[r].s : &kPreparedNaN;
                }
                break;
            }
            break;
        case Step::kWaits:
        case Step::kPair:
            // a pair runs packed only with both weights fixed
            q.kind = st.kind == Step::kWaits ? Prepared::kWaits : Prepared::kPair;
            q.v = FixedWeight(st.op, a, b, c);
            covered = !Bad(q.v);
            break;
        case Step::kTree:
        {
            q.kind = Prepared::kTree;
            q.nodes = static_cast<int>(nodes.size());
            const Tree& t = m_trees[st.link];
            // a run of one bar: the inner values one after the other, four apart (RunTree's
            // short stride)
            for (int n = 0; n < t.nodes; ++n)
            {
                const TreeNode& node = m_nodes[t.node + n];
                PreparedNode pn;
                pn.op = node.op;
                pn.args = node.args;
                for (int j = 0; j < 3; ++j)
                {
                    const int r = node.in[j];
                    if (r < 0)
                        pn.in[j] = &kPreparedNaN;
                    else if (node.slot[j] >= 0)
                        pn.in[j] = m_blocks + node.slot[j] * 4;
                    else if (node.series >> j & 1)
                    {
                        pn.in[j] = m_reg[r].p;
                        pn.mask |= static_cast<unsigned char>(1u << j);
                    }
                    else
                        pn.in[j] = &m_reg[r].s;
                }
                pn.o = n + 1 == t.nodes ? nullptr : m_blocks + n * 4;
                nodes.push_back(pn);
            }
            break;
        }
        default:
            covered = false;
            break;
        }
        if (!covered || ((q.kind == Prepared::kPoint || q.kind == Prepared::kTree) && !q.o))
        {
            m_preparable = 0;
            return;
        }
    }
    m_preparable = 1;
    m_preparedStore.swap(records);
    m_preparedNodeStore.swap(nodes);
    m_prepared = m_preparedStore.data();
    m_preparedNodes = m_preparedNodeStore.data();
    // the records join what CollectTouches lists
    m_preparedSerial = ++m_layoutSerial;
}

// RunStep's walk over the prepared records: the same first changed bars and the same kernels
// with the same operands, without finding them out again.
void Evaluator::RunPrepared()
{
    const int begin = m_begin;
    const int e = m_to;
    int* const dirty = m_dirty;
    for (int k = 0; k < m_stepCount; ++k)
    {
        Step& st = m_steps[k];
        const Prepared& q = m_prepared[k];
        const int done = st.done;
        st.done = e;
        int s = std::min({e, dirty[st.in[0]], dirty[st.in[1]], dirty[st.in[2]], done});
        if (q.kind == Prepared::kTree)
        {
            const Tree& t = m_trees[st.link];
            for (int j = 0; j < t.leaves; ++j)
                s = std::min(s, dirty[m_leaves[t.leaf + j]]);
        }
        s = std::max(begin, s);
        dirty[st.out] = s;
        if (q.kind == Prepared::kWaits)
        {
            m_pairFrom = s;
            continue;
        }
        if (q.kind == Prepared::kPair)
        {
            const int from = std::min(s, m_pairFrom);
            if (from >= e)
                continue;
            const Prepared& a = m_prepared[q.link];
#ifdef __SSE2__
            ChainPairPacked(Chain(a.x, a.o, a.v), Chain(q.x, q.o, q.v), from, e, q.x == a.o);
#else
            ChainPair(Chain(a.x, a.o, a.v), Chain(q.x, q.o, q.v), from, e);
#endif
            continue;
        }
        if (s >= e)
            continue;
        Opd n;
        n.s = q.v;
        switch (q.kind)
        {
        case Prepared::kSum:
            WindowSum(q.x, Len(q.v, e), q.o, s, e, q.sub != 0, q.w.marks);
            break;
        case Prepared::kSpread:
            Spread(q.x, Len(q.v, e), q.o, s, e, q.sub, q.w.marks, q.w.spread);
            break;
        case Prepared::kHigh:
            Extreme<true>(q.x, n, q.o, s, e, false);
            break;
        case Prepared::kLow:
            Extreme<false>(q.x, n, q.o, s, e, false);
            break;
        case Prepared::kRef:
            RefKernel(q.x, n, q.o, s, e, false);
            break;
        case Prepared::kSmooth:
            RunChain(Chain(q.x, q.o, q.v), s, e);
            break;
        case Prepared::kPoint:
            if (e - s == 1)
            {
                const unsigned m = q.mask;
                q.o[s] = PointOne(q.op, q.sub, q.in[0][s & -static_cast<int>(m & 1)],
                                  q.in[1][s & -static_cast<int>(m >> 1 & 1)],
                                  q.in[2][s & -static_cast<int>(m >> 2 & 1)]);
            }
            else
            {
                Opd in[3];
                for (int j = 0; j < 3; ++j)
                    if (q.mask >> j & 1)
                        in[j].p = q.in[j];
                    else
                        in[j].s = *q.in[j];
                Pointwise(q.op, q.sub, in[0], in[1], in[2], q.o, s, e);
            }
            break;
        default:
            if (e - s == 1)
                RunPreparedTree(st, s);
            else
                RunTree(st, s, e);
            break;
        }
    }
}

// RunTree's run of one bar through the resolved nodes: each node's value in the same place.
void Evaluator::RunPreparedTree(const Step& st, int s)
{
    const int count = m_trees[st.link].nodes;
    const PreparedNode* node = m_preparedNodes + m_prepared[&st - m_steps].nodes;
    double* const root = m_reg[st.out].p;
    for (int k = 0; k < count; ++k, ++node)
    {
        const unsigned m = node->mask;
        const double v = PointOne(node->op, node->args, node->in[0][s & -static_cast<int>(m & 1)],
                                  node->in[1][s & -static_cast<int>(m >> 1 & 1)],
                                  node->in[2][s & -static_cast<int>(m >> 2 & 1)]);
        *(node->o ? node->o : root + s) = v;
    }
}

namespace
{

// The first bar in [from, to) where a record's field bits differ from the register's, N fields
// at a time, without a jump per field.
template <int N>
int FirstRawDifferenceOf(const unsigned char* base, size_t stride, const int* offsets,
                         uint64_t* const* outs, int from, int to)
{
    const unsigned char* rec = base + stride * static_cast<size_t>(from);
    for (; from < to; ++from, rec += stride)
    {
        uint64_t d = 0;
        for (int f = 0; f < N; ++f)
        {
            uint64_t bits;
            std::memcpy(&bits, rec + offsets[f], sizeof bits);
            d |= bits ^ outs[f][from];
        }
        if (d)
            return from;
    }
    return to;
}

int FirstRawDifference(const unsigned char* base, size_t stride, const int* offsets,
                       uint64_t* const* outs, int count, int from, int to)
{
    switch (count)
    {
    case 1:
        return FirstRawDifferenceOf<1>(base, stride, offsets, outs, from, to);
    case 2:
        return FirstRawDifferenceOf<2>(base, stride, offsets, outs, from, to);
    case 3:
        return FirstRawDifferenceOf<3>(base, stride, offsets, outs, from, to);
    case 4:
        return FirstRawDifferenceOf<4>(base, stride, offsets, outs, from, to);
    case 5:
        return FirstRawDifferenceOf<5>(base, stride, offsets, outs, from, to);
    default:
        return FirstRawDifferenceOf<6>(base, stride, offsets, outs, from, to);
    }
}

} // namespace

// Reads every price and volume field the program uses in one pass over the records (they share
// the records' cache lines) and notes, per field, the first bar that differs from last time.
// Without a hint from the caller the records are first compared, without writing, up to the
// first bar that differs: a new or changed last bar costs one light pass over the older bars.
void Evaluator::ExtractPrices(const BarInput& bars)
{
    const int count = m_priceCount;
    if (!count)
        return;
    if (m_offsetType != bars.dataType)
    {
        m_offsetType = bars.dataType;
        m_recordSize = BarRecordSize(bars.dataType);
        for (int f = 0; f < count; ++f)
            m_offsets[f] = m_recordSize ? BarFieldOffset(bars.dataType,
                                                         static_cast<DataField>(m_prices[f].field))
                                        : -1;
    }
    const int size = m_recordSize;
    // Compared as bit patterns (NaN equals NaN); anything not finite reads as the one NaN.
    constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
    uint64_t nanBits;
    std::memcpy(&nanBits, &kNaN, sizeof nanBits);
    if (!bars.log && !m_full && bars.bars && m_to - m_from <= kShortPriceRead)
    {
        // A live update reads a bar or two: field by field, with nothing to set up. Each
        // field's first changed bar is the one the pass below finds (it skips only bars where
        // no field differs).
        const unsigned char* rec =
            static_cast<const unsigned char*>(bars.bars) + static_cast<size_t>(size) * m_from;
        for (int f = 0; f < count; ++f)
        {
            PriceRead& p = m_prices[f];
            uint64_t* out = reinterpret_cast<uint64_t*>(m_reg[p.out].p);
            const int offset = m_offsets[f];
            int first = m_to;
            const unsigned char* at = rec;
            for (int i = m_from; i < m_to; ++i, at += size)
            {
                uint64_t bits = nanBits;
                if (offset >= 0)
                {
                    std::memcpy(&bits, at + offset, sizeof bits);
                    if ((bits & kExpMask) == kExpMask)
                        bits = nanBits;
                }
                if (bits != out[i])
                {
                    out[i] = bits;
                    first = std::min(first, i);
                }
            }
            m_dirty[static_cast<size_t>(p.out)] = std::min(first, std::max(p.done, m_begin));
            p.done = m_to;
        }
        return;
    }
    PriceRead* prices = m_prices;
    uint64_t* outs[6];
    int offsets[6];
    for (int f = 0; f < count; ++f)
    {
        outs[f] = reinterpret_cast<uint64_t*>(m_reg[prices[f].out].p);
        offsets[f] = bars.bars ? m_offsets[f] : -1;
    }
    const unsigned char* base = static_cast<const unsigned char*>(bars.bars);
    const size_t stride = static_cast<size_t>(size);
    auto read = [&](const unsigned char* rec, int f)
    {
        uint64_t bits = nanBits;
        if (offsets[f] >= 0)
        {
            std::memcpy(&bits, rec + offsets[f], sizeof bits);
            if ((bits & kExpMask) == kExpMask)
                bits = nanBits;
        }
        return bits;
    };
    int firsts[6];
    for (int f = 0; f < count; ++f)
        firsts[f] = m_to;
    int from = m_from;
    // Bars past those the last run read are new to the registers: read whole, as changed.
    const bool fresh = m_full || from >= m_readTo;
    if (fresh && base && std::all_of(offsets, offsets + count, [](int o) { return o >= 0; }))
    {
        double* dst[6];
        for (int f = 0; f < count; ++f)
        {
            dst[f] = reinterpret_cast<double*>(outs[f]);
            firsts[f] = from;
        }
        ReadRecordFields(base, size, offsets, count, dst, from, m_to);
    }
    else if (fresh)
    {
        for (int i = from; i < m_to; ++i)
        {
            const unsigned char* rec = base ? base + static_cast<size_t>(i) * stride : nullptr;
            for (int f = 0; f < count; ++f)
                outs[f][i] = read(rec, f);
        }
        for (int f = 0; f < count; ++f)
            firsts[f] = from;
    }
    else
    {
        // the first bar that differs, reading only: the raw bits first (a whole bar in one
        // test), a bar whose bits differ then the careful way (any value not finite reads as
        // the one NaN)
        const bool raw =
            base && std::all_of(offsets, offsets + count, [](int o) { return o >= 0; });
        for (; from < m_to; ++from)
        {
            if (raw)
            {
                from = FirstRawDifference(base, stride, offsets, outs, count, from, m_to);
                if (from == m_to)
                    break;
            }
            const unsigned char* rec = base ? base + static_cast<size_t>(from) * stride : nullptr;
            bool same = true;
            for (int f = 0; f < count && same; ++f)
                same = read(rec, f) == outs[f][from];
            if (!same)
                break;
        }
        for (int i = from; i < m_to; ++i)
        {
            const unsigned char* rec = base ? base + static_cast<size_t>(i) * stride : nullptr;
            for (int f = 0; f < count; ++f)
            {
                uint64_t bits = read(rec, f);
                if (bits != outs[f][i])
                {
                    outs[f][i] = bits;
                    if (firsts[f] > i)
                        firsts[f] = i;
                }
            }
        }
    }
    for (int f = 0; f < count; ++f)
    {
        m_dirty[static_cast<size_t>(prices[f].out)] =
            std::min(firsts[f], std::max(prices[f].done, m_begin));
        prices[f].done = m_to;
    }
}

// The owner's log holds the fields, read once for all indicators of the bars: the registers
// are its arrays (or, where bars precede the data, copies of them). Bars before m_from are
// unchanged, by the log's word, and each field is unchanged before the first bar the log read
// differently since this evaluator's last fetch (a moved close leaves the high's steps alone).
void Evaluator::FetchPrices(const BarInput& bars)
{
    const int count = m_priceCount;
    if (!count)
        return;
    unsigned mask = 0;
    for (int f = 0; f < count; ++f)
        mask |= 1u << m_prices[f].field;
    BarLog& log = *bars.log;
    log.Read(bars.bars, bars.dataType, m_to, mask);
    const uint64_t seen = m_logFetches;
    m_logFetches = log.Fetches();
    for (int f = 0; f < count; ++f)
    {
        PriceRead& p = m_prices[f];
        const size_t out = static_cast<size_t>(p.out);
        const int from = m_full ? m_from : std::max(m_from, log.FieldChangedSince(seen, p.field));
        if (m_viewPrices)
        {
            double* view = const_cast<double*>(log.Values(p.field));
            m_layoutSerial += m_reg[out].p != view; // the log's array moved
            m_reg[out].p = view;
        }
        else if (m_to > m_from)
            std::memcpy(m_reg[out].p + m_from, log.Values(p.field) + m_from,
                        sizeof(double) * static_cast<size_t>(m_to - m_from));
        m_dirty[out] = std::min(from, std::max(p.done, m_begin));
        p.done = m_to;
    }
}

void Evaluator::RunData(const Instr& ins, const BarInput& bars, int done)
{
    double* out = m_reg[ins.out].p;
    DataField field = static_cast<DataField>(static_cast<int>(ins.k));
    bool readable = bars.bars && BarRecordSize(bars.dataType) > 0;
    int first = m_to;
    for (int i = m_from; i < m_to; ++i)
    {
        double v = readable ? TimeKeyField(ReadBarTime(bars.bars, i, bars.dataType), field) : kNaN;
        if (!Same(v, out[static_cast<size_t>(i)]))
        {
            out[static_cast<size_t>(i)] = v;
            if (first == m_to)
                first = i;
        }
    }
    m_dirty[static_cast<size_t>(ins.out)] = std::min(first, std::max(done, m_begin));
}

void Evaluator::RunExtern(const Instr& ins, const BarInput& bars, EvalHost& host, int done)
{
    size_t index = static_cast<size_t>(ins.k);
    m_scratch.assign(static_cast<size_t>(m_size), kNaN);
    if (index < m_prog->externs.size())
        host.ExternSeries(static_cast<int>(index), m_prog->externs[index], bars, m_to,
                          m_scratch.data());
    double* out = m_reg[ins.out].p;
    int first = m_to;
    for (int i = m_begin; i < m_to; ++i)
    {
        double v = m_scratch[static_cast<size_t>(i)];
        if (!std::isfinite(v))
            v = kNaN;
        if (!Same(v, out[static_cast<size_t>(i)]))
        {
            out[static_cast<size_t>(i)] = v;
            if (first == m_to)
                first = i;
        }
    }
    m_dirty[static_cast<size_t>(ins.out)] = std::min(first, std::max(done, m_begin));
}

void Evaluator::RunStep(Step& st, const BarInput& bars, EvalHost& host)
{
    const int begin = m_begin;
    const int e = m_to;
    const size_t out = static_cast<size_t>(st.out);
    const int done = st.done;
    st.done = e;
    switch (st.kind)
    {
    case Step::kScalar:
    {
        const Instr& ins = m_prog->code[static_cast<size_t>(st.index)];
        double v;
        if (ins.op == Op::Param)
            v = host.ParamValue(static_cast<int>(ins.k));
        else if (ins.op == Op::Host)
            v = host.HostNumber(static_cast<HostValue>(static_cast<int>(ins.k)), ins.n);
        else
            v = ApplyScalar(ins.op, ins.a >= 0 ? m_reg[ins.a].s : kNaN,
                            ins.b >= 0 ? m_reg[ins.b].s : kNaN, ins.c >= 0 ? m_reg[ins.c].s : kNaN);
        if (!std::isfinite(v))
            v = kNaN;
        bool changed = m_full || !Same(v, m_reg[out].s);
        m_reg[out].s = v;
        m_dirty[out] = changed ? begin : e;
        return;
    }
    case Step::kData:
        return RunData(m_prog->code[static_cast<size_t>(st.index)], bars, done);
    case Step::kExtern:
        return RunExtern(m_prog->code[static_cast<size_t>(st.index)], bars, host, done);
    default:
        break;
    }

    // an input the step lacks (-1) reads m_dirty[-1]: unchanged
    int inDirty = std::min({e, m_dirty[st.in[0]], m_dirty[st.in[1]], m_dirty[st.in[2]]});
    if (st.more)
        for (int r : m_prog->code[static_cast<size_t>(st.index)].more)
            if (r >= 0)
                inDirty = std::min(inDirty, m_dirty[static_cast<size_t>(r)]);
    int s;
    if (st.whole)
        s = (inDirty < e || done != e || m_full) ? begin : e;
    else
        s = std::max(begin, std::min(inDirty, done));
    switch (st.kind)
    {
    case Step::kTree:
        // the tree changes from the first bar any of its leaves changed at
        {
            const Tree& t = m_trees[st.link];
            for (int k = 0; k < t.leaves; ++k)
                s = std::max(begin,
                             std::min(s, m_dirty[static_cast<size_t>(m_leaves[t.leaf + k])]));
        }
        m_dirty[out] = s;
        if (s < e)
            RunTree(st, s, e);
        return;
    case Step::kWaits:
        m_dirty[out] = s;
        m_pairFrom = s; // runs with its partner
        return;
    case Step::kPair:
        m_dirty[out] = s;
        if (std::min(s, m_pairFrom) < e)
            RunPair(m_steps[st.link], st, s, e);
        return;
    default:
        m_dirty[out] = s;
        if (s < e)
            RunKernel(st, s, e);
        return;
    }
}

// The kernel of a series instruction over bars [s, e).
void Evaluator::RunKernel(const Step& st, int s, int e)
{
    const int begin = m_begin;
    auto opd = [&](int r)
    {
        Opd o;
        if (r >= 0 && m_isSeries[static_cast<size_t>(r)])
            o.p = m_reg[r].p;
        else if (r >= 0)
            o.s = m_reg[r].s;
        return o;
    };
    Opd a = InputOf(m_reg, st.in[0], st.series, 0), b = InputOf(m_reg, st.in[1], st.series, 1),
        c = InputOf(m_reg, st.in[2], st.series, 2);
    double* o = m_reg[st.out].p;
    const double* x = a.p;
    const size_t index = static_cast<size_t>(st.index);

    switch (st.op)
    {
    case Op::Broadcast:
        return Fill(o, s, e, a.s);
    case Op::Ma:
    case Op::Sum:
        if (b.Series())
            return WindowSumVar(x, b, o, s, e, st.op == Op::Ma);
        return WindowSum(x, Len(b.s, e), o, s, e, st.op == Op::Ma, &m_marks[st.link]);
    case Op::Ema:
        return Smooth<0>(a, b, c, o, s, e);
    case Op::Sma:
        return Smooth<1>(a, b, c, o, s, e);
    case Op::Dma:
        return Smooth<2>(a, b, c, o, s, e);
    case Op::Wma:
        return Stats(x, b, o, s, e, 8);
    case Op::Ref:
        return RefKernel(x, b, o, s, e, false);
    case Op::RefX:
        return RefKernel(x, b, o, s, e, true);
    case Op::Hhv:
        return Extreme<true>(x, b, o, s, e, false);
    case Op::Llv:
        return Extreme<false>(x, b, o, s, e, false);
    case Op::HhvBars:
        return Extreme<true>(x, b, o, s, e, true);
    case Op::LlvBars:
        return Extreme<false>(x, b, o, s, e, true);
    case Op::Count:
        return Counting(x, b, o, s, e, 0);
    case Op::Exist:
        return Counting(x, b, o, s, e, 1);
    case Op::Every:
        return Counting(x, b, o, s, e, 2);
    case Op::Std:
        if (!b.Series())
            return Spread(x, Len(b.s, e), o, s, e, 0, &m_marks[st.link], &m_spreadMarks[st.link]);
        return Stats(x, b, o, s, e, 0);
    case Op::StdP:
        if (!b.Series())
            return Spread(x, Len(b.s, e), o, s, e, 1, &m_marks[st.link], &m_spreadMarks[st.link]);
        return Stats(x, b, o, s, e, 1);
    case Op::Var:
        if (!b.Series())
            return Spread(x, Len(b.s, e), o, s, e, 2, &m_marks[st.link], &m_spreadMarks[st.link]);
        return Stats(x, b, o, s, e, 2);
    case Op::VarP:
        if (!b.Series())
            return Spread(x, Len(b.s, e), o, s, e, 3, &m_marks[st.link], &m_spreadMarks[st.link]);
        return Stats(x, b, o, s, e, 3);
    case Op::AveDev:
        return Stats(x, b, o, s, e, 4);
    case Op::DevSq:
        if (!b.Series())
            return Spread(x, Len(b.s, e), o, s, e, 5, &m_marks[st.link], &m_spreadMarks[st.link]);
        return Stats(x, b, o, s, e, 5);
    case Op::Slope:
        return Stats(x, b, o, s, e, 6);
    case Op::Forcast:
        return Stats(x, b, o, s, e, 7);
    case Op::Cross:
        return CrossKernel(x, b.p, Opd{}, o, s, e, false);
    case Op::LongCross:
        return CrossKernel(x, b.p, c, o, s, e, true);
    case Op::BarsLast:
        for (int i = s; i < e; ++i)
            o[i] = True(x[i]) ? 0.0 : (i > 0 && !Bad(o[i - 1]) ? o[i - 1] + 1 : kNaN);
        return;
    case Op::BarsSince:
        for (int i = s; i < e; ++i)
            o[i] = i > 0 && !Bad(o[i - 1]) ? o[i - 1] + 1 : (True(x[i]) ? 0.0 : kNaN);
        return;
    case Op::BarsCount:
        for (int i = s; i < e; ++i)
            o[i] = i > 0 && !Bad(o[i - 1]) ? o[i - 1] + 1 : (Bad(x[i]) ? kNaN : 1.0);
        return;
    case Op::BarsLastCount:
        for (int i = s; i < e; ++i)
            o[i] = Bad(x[i]) ? kNaN
                             : (x[i] != 0 ? (i > 0 && !Bad(o[i - 1]) ? o[i - 1] : 0.0) + 1 : 0.0);
        return;
    case Op::Filter:
    {
        int lastOne = -1;
        // a 1 matters only within the window before s
        int stop = b.Series() ? begin : std::max(begin, s - 1 - std::max(0, Len(b.s, e)));
        for (int j = s - 1; j >= stop; --j)
            if (o[j] == 1)
            {
                lastOne = j;
                break;
            }
        for (int i = s; i < e; ++i)
        {
            int n = Len(b[i], e);
            if (Bad(x[i]) || n < 0)
                o[i] = kNaN;
            else if (x[i] != 0 && (lastOne < 0 || lastOne < i - n))
            {
                o[i] = 1;
                lastOne = i;
            }
            else
                o[i] = 0;
        }
        return;
    }
    case Op::BackSet:
    {
        int cover = e;
        for (int i = e - 1; i >= begin; --i)
        {
            int n = Len(b[i], e);
            if (True(x[i]) && n > 0)
                cover = std::min(cover, i - n + 1);
            o[i] = cover <= i ? 1.0 : (Bad(x[i]) ? kNaN : 0.0);
        }
        return;
    }
    case Op::ConstLast:
        return Fill(o, begin, e, e > begin ? x[e - 1] : kNaN);
    case Op::Last:
    {
        // X held from A bars ago to B bars ago (A = 0: from the first bar)
        std::vector<int> lastFalse(static_cast<size_t>(e - begin));
        int lf = begin - 1;
        for (int i = begin; i < e; ++i)
        {
            if (!True(x[i]))
                lf = i;
            lastFalse[static_cast<size_t>(i - begin)] = lf;
        }
        for (int i = begin; i < e; ++i)
        {
            int na = Len(b[i], e), nb = Len(c[i], e);
            int lo = na == 0 ? begin : i - na, hi = i - nb;
            if (na < 0 || nb < 0 || lo < begin || hi < lo)
                o[i] = kNaN;
            else
                o[i] = lastFalse[static_cast<size_t>(hi - begin)] < lo ? 1.0 : 0.0;
        }
        return;
    }
    case Op::Zig:
        return ZigKernel(x, b[e - 1], o, begin, e);
    case Op::Peak:
        return PeakKernel(x, b[e - 1], c[e - 1], o, begin, e, true, false);
    case Op::Trough:
        return PeakKernel(x, b[e - 1], c[e - 1], o, begin, e, false, false);
    case Op::PeakBars:
        return PeakKernel(x, b[e - 1], c[e - 1], o, begin, e, true, true);
    case Op::TroughBars:
        return PeakKernel(x, b[e - 1], c[e - 1], o, begin, e, false, true);
    case Op::Sar:
    {
        const std::vector<int>& more = m_prog->code[index].more;
        Opd n = opd(more.size() > 0 ? more[0] : -1);
        Opd m = opd(more.size() > 1 ? more[1] : -1);
        // inputs: high, low, N, step, maximum
        return SarKernel(x, b.p, c[e - 1], n[e - 1], m[e - 1], o, begin, e);
    }
    case Op::SumBars:
        for (int i = s; i < e; ++i)
        {
            double target = b[i];
            o[i] = kNaN;
            if (Bad(target))
                continue;
            double sum = 0;
            for (int j = i; j >= begin; --j)
            {
                if (!Bad(x[j]))
                    sum += x[j];
                if (sum >= target)
                {
                    o[i] = i - j + 1;
                    break;
                }
            }
        }
        return;
    case Op::BarPos:
        for (int i = s; i < e; ++i)
            o[i] = i - begin + 1;
        return;
    case Op::IsLastBar:
        for (int i = begin; i < e; ++i)
            o[i] = i == e - 1 ? 1.0 : 0.0;
        return;
    case Op::TotalBars:
        for (int i = begin; i < e; ++i)
            o[i] = m_prog->code[index].k == 0 ? e - begin : e - i;
        return;
    default:
        break;
    }
    if (IsPointwise(st.op) && e - s == 1)
    {
        o[s] = PointOne(st.op, st.in[2] >= 0 ? 3 : (st.in[1] >= 0 ? 2 : 1), a[s], b[s], c[s]);
        return;
    }
    if (IsPointwise(st.op))
        return Pointwise(st.op, st.in[2] >= 0 ? 3 : (st.in[1] >= 0 ? 2 : 1), a, b, c, o, s, e);
    Fill(o, s, e, kNaN);
}

} // namespace tavix
