#pragma once
// The formula kernels: the loops behind each operation of a compiled program (pointwise
// arithmetic, windows, recursions, statistics), over whole bar arrays and for a live update's
// few bars. Only Evaluator.cpp includes this header: the kernels stay internal to its object,
// so that the compiler inlines them into the evaluator's dispatch as before.

#include "platform/tavix/Evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVIX_AVX2_DISPATCH 1
#endif

namespace tavix
{

namespace
{

inline bool Bad(double v)
{
    return v != v;
}

inline bool True(double v)
{
    return v == v && v != 0;
}

// An operand: a value array or one number for every bar.
struct Opd
{
    const double* p = nullptr;
    double s = kNaN;
    double operator[](int i) const { return p ? p[i] : s; }
    bool Series() const { return p != nullptr; }
};

// Input j of an instruction: its register's values where bit j of `series` says it is a series,
// else its value (none where r < 0).
template <class Reg> inline Opd InputOf(const Reg* regs, int r, unsigned series, int j)
{
    Opd o;
    if (r < 0)
        return o;
    if (series >> j & 1)
        o.p = regs[r].p;
    else
        o.s = regs[r].s;
    return o;
}

// A window length from a value: -1 when unusable; large values are cut to the bar count.
inline int Len(double v, int limit)
{
    if (Bad(v) || v < 0)
        return -1;
    if (v > limit)
        return limit + 1;
    return static_cast<int>(v);
}

void Fill(double* o, int s, int e, double v)
{
    for (int i = s; i < e; ++i)
        o[i] = v;
}

// ---- pointwise ----

// Inlined into each compiled form of Pointwise, so that the loops take that form's vectors.
#if defined(__GNUC__)
#define TAVIX_INLINE __attribute__((always_inline)) inline
#else
#define TAVIX_INLINE inline
#endif

template <class F> TAVIX_INLINE void Map1(Opd a, double* o, int s, int e, F f)
{
    if (a.Series())
        for (int i = s; i < e; ++i)
            o[i] = f(a.p[i]);
    else
        Fill(o, s, e, f(a.s));
}

template <class F> TAVIX_INLINE void Map2(Opd a, Opd b, double* o, int s, int e, F f)
{
    if (a.Series() && b.Series())
        for (int i = s; i < e; ++i)
            o[i] = f(a.p[i], b.p[i]);
    else if (a.Series())
        for (int i = s; i < e; ++i)
            o[i] = f(a.p[i], b.s);
    else if (b.Series())
        for (int i = s; i < e; ++i)
            o[i] = f(a.s, b.p[i]);
    else
        Fill(o, s, e, f(a.s, b.s));
}

TAVIX_INLINE double Cmp(double x, double y, bool r)
{
    return Bad(x) || Bad(y) ? kNaN : (r ? 1.0 : 0.0);
}

// The value of one bar of each pointwise operation with its own loop below; Pointwise's loops
// and PointOne (a live update's single bar) both compute through these, so both give the same
// bits.
TAVIX_INLINE double PwDiv(double x, double y)
{
    // divided always and then chosen, so that a loop has no branch
    double q = x / y;
    return y == 0 ? kNaN : q;
}
TAVIX_INLINE double PwAnd(double x, double y)
{
    return Cmp(x, y, x != 0 && y != 0);
}
TAVIX_INLINE double PwOr(double x, double y)
{
    return Cmp(x, y, x != 0 || y != 0);
}
TAVIX_INLINE double PwMax(double x, double y)
{
    return Bad(x) || Bad(y) ? kNaN : (x > y ? x : y);
}
TAVIX_INLINE double PwMin(double x, double y)
{
    return Bad(x) || Bad(y) ? kNaN : (x < y ? x : y);
}
TAVIX_INLINE double PwIf(double x, double y, double z)
{
    return Bad(x) ? kNaN : (x != 0 ? y : z);
}

// Compiled twice: the loops run four values to an instruction where the processor has them
// (the same operations on each value, so the same bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Pointwise(Op op, int args, Opd a, Opd b, Opd c, double* o, int s, int e)
{
    switch (op)
    {
    case Op::Add:
        return Map2(a, b, o, s, e, [](double x, double y) { return x + y; });
    case Op::Sub:
        return Map2(a, b, o, s, e, [](double x, double y) { return x - y; });
    case Op::Mul:
        return Map2(a, b, o, s, e, [](double x, double y) { return x * y; });
    case Op::Div:
        return Map2(a, b, o, s, e, [](double x, double y) { return PwDiv(x, y); });
    case Op::Lt:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x < y); });
    case Op::Le:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x <= y); });
    case Op::Gt:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x > y); });
    case Op::Ge:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x >= y); });
    case Op::Eq:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x == y); });
    case Op::Ne:
        return Map2(a, b, o, s, e, [](double x, double y) { return Cmp(x, y, x != y); });
    case Op::And:
        return Map2(a, b, o, s, e, [](double x, double y) { return PwAnd(x, y); });
    case Op::Or:
        return Map2(a, b, o, s, e, [](double x, double y) { return PwOr(x, y); });
    case Op::Max:
        return Map2(a, b, o, s, e, [](double x, double y) { return PwMax(x, y); });
    case Op::Min:
        return Map2(a, b, o, s, e, [](double x, double y) { return PwMin(x, y); });
    case Op::Neg:
        return Map1(a, o, s, e, [](double x) { return -x; });
    case Op::Abs:
        return Map1(a, o, s, e, [](double x) { return std::fabs(x); });
    case Op::If:
        if (a.Series() && b.Series() && c.Series())
        {
            for (int i = s; i < e; ++i)
                o[i] = PwIf(a.p[i], b.p[i], c.p[i]);
            return;
        }
        for (int i = s; i < e; ++i)
            o[i] = PwIf(a[i], b[i], c[i]);
        return;
    default:
        break;
    }
    for (int i = s; i < e; ++i)
        o[i] = ApplyScalar(op, a[i], args > 1 ? b[i] : 0.0, args > 2 ? c[i] : 0.0);
}

// Pointwise's value of one bar, its inputs' values given (NaN for an input it lacks): a live
// update's single bar without a loop's set-up.
double PointOne(Op op, int args, double x, double y, double z)
{
    switch (op)
    {
    case Op::Add:
        return x + y;
    case Op::Sub:
        return x - y;
    case Op::Mul:
        return x * y;
    case Op::Div:
        return PwDiv(x, y);
    case Op::Lt:
        return Cmp(x, y, x < y);
    case Op::Le:
        return Cmp(x, y, x <= y);
    case Op::Gt:
        return Cmp(x, y, x > y);
    case Op::Ge:
        return Cmp(x, y, x >= y);
    case Op::Eq:
        return Cmp(x, y, x == y);
    case Op::Ne:
        return Cmp(x, y, x != y);
    case Op::And:
        return PwAnd(x, y);
    case Op::Or:
        return PwOr(x, y);
    case Op::Max:
        return PwMax(x, y);
    case Op::Min:
        return PwMin(x, y);
    case Op::Neg:
        return -x;
    case Op::Abs:
        return std::fabs(x);
    case Op::If:
        return PwIf(x, y, z);
    default:
        return ApplyScalar(op, x, args > 1 ? y : 0.0, args > 2 ? z : 0.0);
    }
}

// ---- windows ----

// Where window sums restart. A sum over a fixed window is taken afresh at every multiple of this
// many bars and at the first complete window after a missing value; between restarts it moves
// by the entering value less the leaving one. Where it restarts depends on the bar index and the
// data alone, so a computation from any bar on does the same arithmetic as a whole one, and the
// running sum never drifts further than one stride's worth of additions.
inline int RestartStride(int n)
{
    return (std::max(2 * n, 16) + 3) / 4 * 4; // whole blocks of four bars
}

// The first bar a windowed kernel must run from to compute bar s exactly as a whole
// computation does: the restart at or before s.
inline int RestartAt(int s, int n)
{
    return s - s % RestartStride(n);
}

// x[lo] + ... + x[hi] in a fixed order (four partial sums), the same wherever it is called from.
inline double FreshSum(const double* x, int lo, int hi)
{
    double p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    int j = lo;
    for (; j + 3 <= hi; j += 4)
    {
        p0 += x[j];
        p1 += x[j + 1];
        p2 += x[j + 2];
        p3 += x[j + 3];
    }
    for (; j <= hi; ++j)
        p0 += x[j];
    return (p0 + p1) + (p2 + p3);
}

// Whether any of x[0..3] or p is missing: one unordered comparison per two pairs instead of a
// compare and branch per value.
inline bool AnyBad4(const double* x, double p)
{
#ifdef __SSE2__
    const __m128d lo = _mm_loadu_pd(x), hi = _mm_loadu_pd(x + 2), pp = _mm_set1_pd(p);
    return _mm_movemask_pd(_mm_or_pd(_mm_cmpunord_pd(lo, hi), _mm_cmpunord_pd(pp, pp))) != 0;
#else
    return Bad(p) || Bad(x[0]) || Bad(x[1]) || Bad(x[2]) || Bad(x[3]);
#endif
}

// Whether any of x[0..3] is missing.
inline bool AnyBad4(const double* x)
{
#ifdef __SSE2__
    return _mm_movemask_pd(_mm_cmpunord_pd(_mm_loadu_pd(x), _mm_loadu_pd(x + 2))) != 0;
#else
    return Bad(x[0]) || Bad(x[1]) || Bad(x[2]) || Bad(x[3]);
#endif
}

// The last missing value among x[lo..hi) (negative indexes count as missing), or lo - 1.
inline int LastMissing(const double* x, int lo, int hi)
{
    int last = lo - 1;
    for (int j = lo; j < hi; ++j)
        if (j < 0 || Bad(x[j]))
            last = j;
    return last;
}

// Runs a window kernel's loop from its state up to bar `limit` in pieces, keeping the state at
// the marks on the way (the loop stops exactly there and goes on as if it had not).
// A state taken from the marks (taken) is there already.
template <class Loop>
inline void RunMarked(WindowState& st, int e, int m1, int m2, WindowMarks* marks,
                      SpreadMarks* spread, bool taken, Loop loop)
{
    for (int limit : {m1, m2, e})
    {
        const bool ran = st.at < limit;
        if (ran)
            loop(st, limit);
        if (marks && st.at == limit && (limit == m1 || limit == m2) && (ran || !taken))
            marks->Put(st, spread);
    }
}

// The window sum's loop over bars [st.at, limit).
inline void WindowSumLoop(const double* x, int n, double* o, WindowState& st, int e, bool divide)
{
    const int stride = RestartStride(n);
    int lastBad = st.lastBad;
    int next = st.next;
    bool fresh = st.fresh;
    double sum = st.sum;
    const double dn = n;
    int i = st.at;
    while (i < e)
    {
        // Four bars at once (indexes 4k .. 4k+3) where the window before was complete, no
        // restart falls inside and the four values are present: the block's last sum is the
        // sum before it plus the four differences added in pairs, one add on the chain per four
        // bars. A run never ends at a block's last bar without the whole block, so that bar
        // always comes from this rule. Blocks follow each other in this inner loop until one
        // of the conditions fails; the bar where it failed then goes one at a time.
        const int blockEnd = fresh || i % 4 ? i : std::min(e, next);
        while (i + 4 <= blockEnd && !AnyBad4(x + i))
        {
            double d0 = x[i] - x[i - n], d1 = x[i + 1] - x[i + 1 - n];
            double d2 = x[i + 2] - x[i + 2 - n], d3 = x[i + 3] - x[i + 3 - n];
            double d01 = d0 + d1;
            // the first three as one bar at a time (a run that ends inside a block computes
            // them so), the last straight from the sum before the block
            double s0 = sum + d0, s1 = s0 + d1, s2 = s1 + d2;
            sum += d01 + (d2 + d3);
            if (divide)
            {
#ifdef __SSE2__
                // the same four divisions, two to an instruction
                const __m128d d = _mm_set1_pd(dn);
                _mm_storeu_pd(o + i, _mm_div_pd(_mm_set_pd(s1, s0), d));
                _mm_storeu_pd(o + i + 2, _mm_div_pd(_mm_set_pd(sum, s2), d));
#else
                o[i] = s0 / dn;
                o[i + 1] = s1 / dn;
                o[i + 2] = s2 / dn;
                o[i + 3] = sum / dn;
#endif
            }
            else
            {
                o[i] = s0;
                o[i + 1] = s1;
                o[i + 2] = s2;
                o[i + 3] = sum;
            }
            i += 4;
        }
        if (i >= e)
            break;
        if (i == next && i + 4 <= e && i - n >= lastBad && !AnyBad4(x + i))
        {
            // A restart with its window and the block's four values present: the fresh sum,
            // then the block's other three bars one at a time, as the steps below take them,
            // without their tests.
            next += stride;
            fresh = false;
            const double s0 = FreshSum(x, i - n + 1, i);
            const double s1 = s0 + (x[i + 1] - x[i + 1 - n]);
            const double s2 = s1 + (x[i + 2] - x[i + 2 - n]);
            sum = s2 + (x[i + 3] - x[i + 3 - n]);
            o[i] = divide ? s0 / dn : s0;
            o[i + 1] = divide ? s1 / dn : s1;
            o[i + 2] = divide ? s2 / dn : s2;
            o[i + 3] = divide ? sum / dn : sum;
            i += 4;
            continue;
        }
        double v = x[i];
        if (Bad(v))
            lastBad = i;
        bool restart = i == next;
        if (restart)
            next += stride;
        if (i - n < lastBad)
        {
            fresh = true;
            o[i++] = kNaN;
            continue;
        }
        if (fresh || restart)
        {
            sum = FreshSum(x, i - n + 1, i);
            fresh = false;
        }
        else
            sum += v - x[i - n];
        o[i++] = divide ? sum / dn : sum;
    }
    st.at = i;
    st.lastBad = lastBad;
    st.next = next;
    st.fresh = fresh;
    st.sum = sum;
}

// MA (divide) and SUM over a fixed window; SUM(X,0) sums from the first value. A run starts at
// the restart at or before s, or at a state kept from the last run in between, and keeps its
// state at the last two block starts for the next run.
void WindowSum(const double* x, int n, double* o, int s, int e, bool divide, WindowMarks* marks)
{
    if (n < 0 || (n == 0 && divide))
        return Fill(o, s, e, kNaN);
    if (n == 0)
    {
        double prev = s > 0 ? o[s - 1] : kNaN;
        for (int i = s; i < e; ++i)
        {
            double v = x[i];
            prev = Bad(v) ? prev : (Bad(prev) ? v : prev + v);
            o[i] = prev;
        }
        return;
    }
    if (n > e)
        return Fill(o, s, e, kNaN);
    // Bars from the restart (or the kept state) to s are computed again; they come out as they
    // were. The loop stops at a block start exactly as a whole run passes it: every condition
    // it tests on the way there reads bars before it only.
    const int t = RestartAt(s, n);
    WindowState st;
    const bool taken = marks && marks->Take(s, t, n, st);
    if (!taken)
    {
        st.at = t;
        st.n = n;
        st.lastBad = LastMissing(x, t - n + 1, t); // the window at i is complete when i - n >= it
        st.next = t;
    }
    RunMarked(st, e, (e - 1) & ~3, e & ~3, marks, nullptr, taken,
              [&](WindowState& w, int limit) { WindowSumLoop(x, n, o, w, limit, divide); });
}

// STD (0), STDP (1), VAR (2), VARP (3) and DEVSQ (5) over a fixed window, from running sums of
// the values less a shift (the window's first value where the sums restart), which keeps the
// squares small. Restarts as WindowSum's.
template <int Kind> struct SpreadOf
{
    double perN, perDiv;
    // multiplied by the reciprocals: two divisions a bar would bound the loop
    explicit SpreadOf(int n) : perN(1.0 / n), perDiv(1.0 / ((Kind == 0 || Kind == 2) ? n - 1 : n))
    {
    }
    double operator()(double sum, double sq) const
    {
        double dev = sq - sum * sum * perN;
        if (!(dev > 0))
            dev = 0;
        double r = Kind == 5 ? dev : dev * perDiv;
        if constexpr (Kind <= 1)
            r = std::sqrt(r);
        return std::isfinite(r) ? r : kNaN;
    }
};

template <int Kind> void SpreadLoop(const double* x, int n, double* o, WindowState& st, int e)
{
    const int stride = RestartStride(n);
    int lastBad = st.lastBad;
    int next = st.next;
    bool fresh = st.fresh;
    double sum = st.sum, sq = st.sq, shift = st.shift;
    const SpreadOf<Kind> finish(n);
    int i = st.at;
    for (; i < e; ++i)
    {
        if (!fresh)
        {
            // a complete window moving on, up to the next restart or missing value: what the
            // bar-by-bar steps below do for such bars, without their tests
            const int stop = std::min(e, next);
            for (; i < stop; ++i)
            {
                double v = x[i];
                if (Bad(v))
                    break;
                double a = v - shift, b = x[i - n] - shift;
                sum += a - b;
                sq += a * a - b * b;
                o[i] = finish(sum, sq);
            }
            if (i >= e)
                break;
        }
        double v = x[i];
        if (Bad(v))
            lastBad = i;
        bool restart = i == next;
        if (restart)
            next += stride;
        if (i - n < lastBad)
        {
            fresh = true;
            o[i] = kNaN;
            continue;
        }
        if (fresh || restart)
        {
            shift = x[i - n + 1];
            sum = sq = 0;
            for (int j = i - n + 1; j <= i; ++j)
            {
                double d = x[j] - shift;
                sum += d;
                sq += d * d;
            }
            fresh = false;
        }
        else
        {
            double a = v - shift, b = x[i - n] - shift;
            sum += a - b;
            sq += a * a - b * b;
        }
        o[i] = finish(sum, sq);
    }
    st.at = i;
    st.lastBad = lastBad;
    st.next = next;
    st.fresh = fresh;
    st.sum = sum;
    st.sq = sq;
    st.shift = shift;
}

// Starts as WindowSum does; the spreads move bar by bar, so their states are kept at the last
// two bars.
template <int Kind>
void SpreadKind(const double* x, int n, double* o, int s, int e, WindowMarks* marks,
                SpreadMarks* spread)
{
    constexpr int need = (Kind == 0 || Kind == 2) ? 2 : 1;
    if (n < need || n > e)
        return Fill(o, s, e, kNaN);
    const int t = RestartAt(s, n);
    WindowState st;
    const bool taken = marks && marks->Take(s, t, n, st, spread);
    if (!taken)
    {
        st.at = t;
        st.n = n;
        st.lastBad = LastMissing(x, t - n + 1, t);
        st.next = t;
    }
    RunMarked(st, e, e - 1, e, marks, spread, taken,
              [&](WindowState& w, int limit) { SpreadLoop<Kind>(x, n, o, w, limit); });
}

void Spread(const double* x, int n, double* o, int s, int e, int kind, WindowMarks* marks,
            SpreadMarks* spread)
{
    switch (kind)
    {
    case 0:
        return SpreadKind<0>(x, n, o, s, e, marks, spread);
    case 1:
        return SpreadKind<1>(x, n, o, s, e, marks, spread);
    case 2:
        return SpreadKind<2>(x, n, o, s, e, marks, spread);
    case 3:
        return SpreadKind<3>(x, n, o, s, e, marks, spread);
    default:
        return SpreadKind<5>(x, n, o, s, e, marks, spread);
    }
}

// The same with a length per bar.
void WindowSumVar(const double* x, Opd len, double* o, int s, int e, bool divide)
{
    for (int i = s; i < e; ++i)
    {
        int n = Len(len[i], e);
        if (n < 0 || (n == 0 && divide) || n > i + 1)
        {
            o[i] = kNaN;
            continue;
        }
        int lo = n == 0 ? 0 : i - n + 1;
        double sum = 0;
        bool bad = false, any = false;
        for (int j = lo; j <= i; ++j)
        {
            if (Bad(x[j]))
                bad = true;
            else
            {
                sum += x[j];
                any = true;
            }
        }
        if (n == 0)
            o[i] = any ? sum : kNaN;
        else
            o[i] = bad ? kNaN : (divide ? sum / n : sum);
    }
}

// HHV/LLV (Bars false) or HHVBARS/LLVBARS (true) over a fixed window of n bars (0 < n <= e): a
// monotonic queue of bar indexes with their values (so that a comparison needs no second load);
// each bar enters once, so a plain array holds it. Of equal values the later one is kept.
template <bool High, bool Bars> void ExtremeFixed(const double* x, int n, double* o, int s, int e)
{
    int lo = std::max(0, s - n + 1);
    thread_local std::vector<int> q;
    thread_local std::vector<double> qv;
    if (q.size() < static_cast<size_t>(e - lo))
    {
        q.resize(static_cast<size_t>(e - lo));
        qv.resize(static_cast<size_t>(e - lo));
    }
    int* const qi = q.data();
    double* const qx = qv.data();
    size_t head = 0, tail = 0;
    auto push = [&](int j)
    {
        const double v = x[j];
        if (Bad(v))
            return;
        while (tail > head && (High ? v >= qx[tail - 1] : v <= qx[tail - 1]))
            --tail;
        qi[tail] = j;
        qx[tail] = v;
        ++tail;
    };
    for (int j = lo; j < s; ++j)
        push(j);
    for (int i = s; i < e; ++i)
    {
        push(i);
        while (tail > head && qi[head] < i - n + 1)
            ++head;
        o[i] = tail == head ? kNaN : (Bars ? static_cast<double>(i - qi[head]) : qx[head]);
    }
}

// HHV/LLV by doubling, for windows up to kDoublingMost bars: a block of bars' windows are read
// into a buffer, each pass joins every run of w values with the run after it (w = 1, 2, 4 ...
// up to the largest power of two within n), and a bar's window is the join of the two runs that
// cover it from either end. A join keeps the later value of two equal ones and skips missing
// ones, as the queue does, so the result is the same value to the bit (a join of overlapping
// runs gives the same value: the latest of the best values lies in the later run if any best
// value does). A bar costs log2(n) + 1 joins, four to an instruction where the processor has
// them, instead of a queue's compares and branches.
constexpr int kDoublingMost = 128;
constexpr int kDoublingBlock = 512;

template <bool High> TAVIX_INLINE double JoinLater(double early, double late)
{
    double r = (High ? early > late : early < late) ? early : late;
    return late != late ? early : r;
}

// out[j] = join(a[j], b[j]) for j < count. out may be a with b past it (a run joined with the
// next): every value is read before its place is written.
template <bool High> void JoinRunsScalar(double* out, const double* a, const double* b, int count)
{
    for (int j = 0; j < count; ++j)
        out[j] = JoinLater<High>(a[j], b[j]);
}

#ifdef TAVIX_AVX2_DISPATCH
// The same four to an instruction.
template <bool High>
__attribute__((target("avx2"))) void JoinRunsAvx2(double* out, const double* a, const double* b,
                                                  int count)
{
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const __m256d x = _mm256_loadu_pd(a + j), y = _mm256_loadu_pd(b + j);
        // max/min give y where x is missing or both are equal, x where x wins; y missing: x
        const __m256d best = High ? _mm256_max_pd(x, y) : _mm256_min_pd(x, y);
        _mm256_storeu_pd(out + j, _mm256_blendv_pd(best, x, _mm256_cmp_pd(y, y, _CMP_UNORD_Q)));
    }
    for (; j < count; ++j)
        out[j] = JoinLater<High>(a[j], b[j]);
}
#endif

template <bool High> void JoinRuns(double* out, const double* a, const double* b, int count)
{
#ifdef TAVIX_AVX2_DISPATCH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return JoinRunsAvx2<High>(out, a, b, count);
#endif
    JoinRunsScalar<High>(out, a, b, count);
}

template <bool High> void ExtremeDoubling(const double* x, int n, double* o, int s, int e)
{
    int width = 1;
    while (width * 2 <= n)
        width *= 2;
    thread_local std::vector<double> buf;
    const size_t need = static_cast<size_t>(kDoublingBlock + n);
    if (buf.size() < need)
        buf.resize(need);
    double* const t = buf.data();
    for (int at = s; at < e; at += kDoublingBlock)
    {
        const int len = std::min(kDoublingBlock, e - at);
        const int lo = at - n + 1; // t[j] starts as x[lo + j], bars before 0 missing
        const int total = len + n - 1;
        int j = 0;
        for (; j < total && lo + j < 0; ++j)
            t[j] = kNaN;
        std::memcpy(t + j, x + lo + j, sizeof(double) * static_cast<size_t>(total - j));
        // t[j] joins x[lo + j .. lo + j + w - 1]
        int valid = total;
        for (int w = 1; w < width; w *= 2)
        {
            valid -= w;
            JoinRuns<High>(t, t, t + w, valid);
        }
        // bar at + m: the run from its window's first bar joined with the run ending at the bar
        JoinRuns<High>(o + at, t, t + (n - width), len);
    }
}

// HHV/LLV over a fixed window for a live update's few bars: each window joined value by value,
// from its first bar on (a missing bar before 0 first), to the same value to the bit as the
// doubling (a join keeps the later of two equal values and the earlier of two missing ones,
// in any grouping), without its buffer and passes.
constexpr int kExtremeScanMost = 2;

template <bool High> void ExtremeScan(const double* x, int n, double* o, int s, int e)
{
    for (int i = s; i < e; ++i)
    {
        const int lo = i - n + 1;
        double best = lo < 0 ? kNaN : x[lo];
        for (int j = std::max(lo + 1, 0); j <= i; ++j)
            best = JoinLater<High>(best, x[j]);
        o[i] = best;
    }
}

// HHV/LLV (want the value) or HHVBARS/LLVBARS (want the distance) over the valid values of
// the window [i-n+1, i] (n = 0: all bars so far); NaN when the window has no value.
template <bool High> void Extreme(const double* x, Opd len, double* o, int s, int e, bool bars)
{
    auto better = [](double a, double b) { return High ? a >= b : a <= b; };
    if (!len.Series())
    {
        int n = Len(len.s, e);
        if (n < 0)
            return Fill(o, s, e, kNaN);
        if (n == 0 || n > e)
        {
            // every bar so far: carried on from the bar before
            for (int i = s; i < e; ++i)
            {
                double prev = i > 0 ? o[i - 1] : kNaN;
                int at = Bad(prev) ? -1 : (bars ? i - 1 - static_cast<int>(prev) : i - 1);
                double best = at < 0 ? kNaN : (bars ? x[at] : prev);
                if (!Bad(x[i]) && (at < 0 || better(x[i], best)))
                {
                    at = i;
                    best = x[i];
                }
                o[i] = at < 0 ? kNaN : (bars ? static_cast<double>(i - at) : best);
            }
            return;
        }
        if (bars)
            return ExtremeFixed<High, true>(x, n, o, s, e);
        if (n <= kDoublingMost)
            return e - s <= kExtremeScanMost ? ExtremeScan<High>(x, n, o, s, e)
                                             : ExtremeDoubling<High>(x, n, o, s, e);
        return ExtremeFixed<High, false>(x, n, o, s, e);
    }
    for (int i = s; i < e; ++i)
    {
        int n = Len(len[i], e);
        if (n < 0)
        {
            o[i] = kNaN;
            continue;
        }
        int lo = n == 0 ? 0 : std::max(0, i - n + 1);
        int best = -1;
        for (int j = i; j >= lo; --j)
            if (!Bad(x[j]) && (best < 0 || (High ? x[j] > x[best] : x[j] < x[best])))
                best = j;
        o[i] = best < 0 ? kNaN : (bars ? static_cast<double>(i - best) : x[best]);
    }
}

// COUNT (mode 0) and EXIST (1) over the valid values of the window; EVERY (2) needs a full
// window of values. A window of 0 reaches back to the first bar.
void Counting(const double* x, Opd len, double* o, int s, int e, int mode)
{
    auto result = [mode](int valid, int yes, int want)
    {
        if (mode == 2)
            return want > 0 ? (valid == want ? (yes == want ? 1.0 : 0.0) : kNaN)
                            : (valid ? (yes == valid ? 1.0 : 0.0) : kNaN);
        if (!valid)
            return kNaN;
        return mode == 0 ? static_cast<double>(yes) : (yes > 0 ? 1.0 : 0.0);
    };
    int fixed = len.Series() ? -2 : Len(len.s, e);
    if (fixed == 0)
    {
        // running totals from the previous bar
        for (int i = s; i < e; ++i)
        {
            double prev = i > 0 ? o[i - 1] : kNaN;
            double v = x[i];
            if (Bad(v))
                o[i] = prev;
            else if (Bad(prev))
                o[i] = v != 0 ? 1.0 : 0.0;
            else if (mode == 0)
                o[i] = prev + (v != 0);
            else if (mode == 1)
                o[i] = prev != 0 || v != 0 ? 1.0 : 0.0;
            else
                o[i] = prev != 0 && v != 0 ? 1.0 : 0.0;
        }
        return;
    }
    if (fixed > 0)
    {
        int valid = 0, yes = 0;
        for (int j = s - fixed + 1; j < s; ++j)
            if (j >= 0 && !Bad(x[j]))
            {
                ++valid;
                yes += x[j] != 0;
            }
        for (int i = s; i < e; ++i)
        {
            if (!Bad(x[i]))
            {
                ++valid;
                yes += x[i] != 0;
            }
            o[i] = mode == 2 && fixed > i + 1 ? kNaN : result(valid, yes, mode == 2 ? fixed : 0);
            int j = i - fixed + 1;
            if (j >= 0 && !Bad(x[j]))
            {
                --valid;
                yes -= x[j] != 0;
            }
        }
        return;
    }
    for (int i = s; i < e; ++i)
    {
        int n = Len(len[i], e);
        if (n < 0 || (mode == 2 && n > i + 1))
        {
            o[i] = kNaN;
            continue;
        }
        int lo = n == 0 ? 0 : i - n + 1;
        int valid = 0, yes = 0;
        for (int j = lo; j <= i; ++j)
            if (!Bad(x[j]))
            {
                ++valid;
                yes += x[j] != 0;
            }
        o[i] = result(valid, yes, mode == 2 ? n : 0);
    }
}

// Statistics over a full window: STD (0), STDP (1), VAR (2), VARP (3), AVEDEV (4), DEVSQ (5),
// SLOPE (6), FORCAST (7), WMA (8).
void Stats(const double* x, Opd len, double* o, int s, int e, int kind)
{
    for (int i = s; i < e; ++i)
    {
        int n = Len(len[i], e);
        int need = (kind == 0 || kind == 2 || kind == 6 || kind == 7) ? 2 : 1;
        if (n < need || n > i + 1)
        {
            o[i] = kNaN;
            continue;
        }
        int lo = i - n + 1;
        double sum = 0;
        bool bad = false;
        for (int j = lo; j <= i && !bad; ++j)
        {
            bad = Bad(x[j]);
            sum += x[j];
        }
        if (bad)
        {
            o[i] = kNaN;
            continue;
        }
        double mean = sum / n;
        double r = 0;
        switch (kind)
        {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        {
            double sq = 0;
            for (int j = lo; j <= i; ++j)
                sq += (x[j] - mean) * (x[j] - mean);
            if (kind == 5)
                r = sq;
            else
            {
                double var = sq / ((kind == 0 || kind == 2) ? n - 1 : n);
                r = kind <= 1 ? std::sqrt(var) : var;
            }
            break;
        }
        case 4:
        {
            double dev = 0;
            for (int j = lo; j <= i; ++j)
                dev += std::fabs(x[j] - mean);
            r = dev / n;
            break;
        }
        case 6:
        case 7:
        {
            // least squares over t = 0 .. n-1 (t = n-1 is this bar)
            double tm = (n - 1) / 2.0, sxy = 0, sxx = 0;
            for (int j = lo; j <= i; ++j)
            {
                double t = j - lo - tm;
                sxy += t * (x[j] - mean);
                sxx += t * t;
            }
            double slope = sxx == 0 ? 0 : sxy / sxx;
            r = kind == 6 ? slope : mean + slope * tm;
            break;
        }
        case 8:
        {
            double ws = 0, w = 0;
            for (int j = lo; j <= i; ++j)
            {
                double k = j - lo + 1;
                ws += k * x[j];
                w += k;
            }
            r = ws / w;
            break;
        }
        default:
            break;
        }
        o[i] = std::isfinite(r) ? r : kNaN;
    }
}

// EMA (kind 0), SMA (1), DMA (2): y = w * x + (1 - w) * y'; the first value (or the first
// after a gap) is x itself.
template <int Kind> inline double Weight(const Opd& p1, const Opd& p2, int i)
{
    if constexpr (Kind == 0)
    {
        double n = p1[i];
        return Bad(n) || n < 1 ? kNaN : 2.0 / (n + 1);
    }
    else if constexpr (Kind == 1)
    {
        double n = p1[i], m = p2[i];
        return Bad(n) || Bad(m) || n <= 0 ? kNaN : m / n;
    }
    else
    {
        double a = p1[i];
        return Bad(a) ? kNaN : (a < 0 ? 0.0 : (a > 1 ? 1.0 : a));
    }
}

// One recursion of a fixed weight over blocks of four bars at indexes 4k .. 4k+3. In a block
// whose four values and the value before are present, the block's last value is taken straight
// from the value before the block, so that the chain from block to block is one multiply and
// one add per four bars; the three inside follow one at a time. Any other block goes one bar at
// a time. The rule depends on the index and the data only: a run starts at the block holding
// its first bar (recomputing the block's first bars to the same bits).
struct Chain
{
    const double* xs;
    double* o;
    double w, u, u2, u3, u4;
    double prev = kNaN;

    Chain(const double* x, double* out, double weight)
        : xs(x), o(out), w(weight), u(1 - weight), u2(u * u), u3(u2 * u), u4(u2 * u2)
    {
    }
    void Start(int i) { prev = i > 0 ? o[i - 1] : kNaN; }
    // a missing value makes the result missing
    double Step(double v, double p) const { return Bad(p) ? v : w * v + u * p; }
    void Bar(int i) { o[i] = prev = Step(xs[i], prev); }
    void Block(int i)
    {
        double x0 = xs[i], x1 = xs[i + 1], x2 = xs[i + 2], x3 = xs[i + 3];
        if (AnyBad4(xs + i, prev))
        {
            o[i] = prev = Step(x0, prev);
            o[i + 1] = prev = Step(x1, prev);
            o[i + 2] = prev = Step(x2, prev);
            o[i + 3] = prev = Step(x3, prev);
            return;
        }
        double w0 = w * x0, w1 = w * x1, w2 = w * x2, w3 = w * x3;
        double y0 = w0 + u * prev;
        double y1 = w1 + u * y0;
        o[i] = y0;
        o[i + 1] = y1;
        o[i + 2] = w2 + u * y1;
        prev = ((w3 + u * w2) + (u2 * w1 + u3 * w0)) + u4 * prev;
        o[i + 3] = prev;
    }
};

// Two recursions in one loop, so that their dependency chains overlap: b may read a's values
// (b's block follows a's). Each does the arithmetic it does alone.
void ChainPair(Chain a, Chain b, int s, int e)
{
    int i = s - s % 4;
    a.Start(i);
    b.Start(i);
    for (; i + 4 <= e; i += 4)
    {
        a.Block(i);
        b.Block(i);
    }
    for (; i < e; ++i)
    {
        a.Bar(i);
        b.Bar(i);
    }
}

#ifdef __SSE2__
// The block of a at ia and the block of b at ib, one recursion to each half of a vector register:
// where both blocks have their four values and the value before, the same arithmetic as
// Chain::Block on each half (the same operations in the same order, so the same bits); else
// each block through Chain::Block.
inline void PackedBlocks(Chain& a, int ia, Chain& b, int ib, const __m128d w, const __m128d u,
                         const __m128d u2, const __m128d u3, const __m128d u4)
{
    const __m128d a01 = _mm_loadu_pd(a.xs + ia), a23 = _mm_loadu_pd(a.xs + ia + 2);
    const __m128d b01 = _mm_loadu_pd(b.xs + ib), b23 = _mm_loadu_pd(b.xs + ib + 2);
    const __m128d prev = _mm_set_pd(b.prev, a.prev);
    // any of the ten values missing: one unordered comparison per two pairs, one mask
    const __m128d bad = _mm_or_pd(_mm_or_pd(_mm_cmpunord_pd(a01, a23), _mm_cmpunord_pd(b01, b23)),
                                  _mm_cmpunord_pd(prev, prev));
    if (_mm_movemask_pd(bad))
    {
        a.Block(ia);
        b.Block(ib);
        return;
    }
    // lane 0: a, lane 1: b
    const __m128d w0 = _mm_mul_pd(w, _mm_unpacklo_pd(a01, b01));
    const __m128d w1 = _mm_mul_pd(w, _mm_unpackhi_pd(a01, b01));
    const __m128d w2 = _mm_mul_pd(w, _mm_unpacklo_pd(a23, b23));
    const __m128d w3 = _mm_mul_pd(w, _mm_unpackhi_pd(a23, b23));
    const __m128d y0 = _mm_add_pd(w0, _mm_mul_pd(u, prev));
    const __m128d y1 = _mm_add_pd(w1, _mm_mul_pd(u, y0));
    const __m128d y2 = _mm_add_pd(w2, _mm_mul_pd(u, y1));
    const __m128d y3 = _mm_add_pd(_mm_add_pd(_mm_add_pd(w3, _mm_mul_pd(u, w2)),
                                             _mm_add_pd(_mm_mul_pd(u2, w1), _mm_mul_pd(u3, w0))),
                                  _mm_mul_pd(u4, prev));
    _mm_storeu_pd(a.o + ia, _mm_unpacklo_pd(y0, y1));
    _mm_storeu_pd(a.o + ia + 2, _mm_unpacklo_pd(y2, y3));
    _mm_storeu_pd(b.o + ib, _mm_unpackhi_pd(y0, y1));
    _mm_storeu_pd(b.o + ib + 2, _mm_unpackhi_pd(y2, y3));
    a.prev = _mm_cvtsd_f64(y3);
    b.prev = _mm_cvtsd_f64(_mm_unpackhi_pd(y3, y3));
}

// Two recursions in the two halves of one vector register. b may read a's values: then b's
// block runs beside a's next block (it reads a's block before, complete by then). Either way
// each does the arithmetic it does alone.
void ChainPairPacked(Chain a, Chain b, int s, int e, bool bReadsA)
{
    int i = s - s % 4;
    a.Start(i);
    b.Start(i);
    const __m128d w = _mm_set_pd(b.w, a.w), u = _mm_set_pd(b.u, a.u);
    const __m128d u2 = _mm_set_pd(b.u2, a.u2), u3 = _mm_set_pd(b.u3, a.u3);
    const __m128d u4 = _mm_set_pd(b.u4, a.u4);
    if (bReadsA)
    {
        if (i + 4 > e)
            return ChainPair(a, b, i, e);
        a.Block(i);
        for (; i + 8 <= e; i += 4)
            PackedBlocks(a, i + 4, b, i, w, u, u2, u3, u4);
        b.Block(i);
        i += 4;
    }
    else
        for (; i + 4 <= e; i += 4)
            PackedBlocks(a, i, b, i, w, u, u2, u3, u4);
    for (; i < e; ++i)
    {
        a.Bar(i);
        b.Bar(i);
    }
}
#endif

// One recursion of a fixed weight over bars [s, e), from the block holding s.
void RunChain(Chain c, int s, int e)
{
    int i = s - s % 4;
    c.Start(i);
    for (; i + 4 <= e; i += 4)
        c.Block(i);
    for (; i < e; ++i)
        c.Bar(i);
}

template <int Kind> void Smooth(Opd x, Opd p1, Opd p2, double* o, int s, int e)
{
    double prev = s > 0 ? o[s - 1] : kNaN;
    bool fixed = !p1.Series() && !p2.Series() && x.Series();
    if (fixed)
    {
        double w = Weight<Kind>(p1, p2, 0);
        if (Bad(w))
            return Fill(o, s, e, kNaN);
        return RunChain(Chain(x.p, o, w), s, e);
    }
    for (int i = s; i < e; ++i)
    {
        double v = x[i];
        double w = Weight<Kind>(p1, p2, i);
        if (Bad(v) || Bad(w))
            prev = kNaN;
        else
            prev = Bad(prev) ? v : w * v + (1 - w) * prev;
        o[i] = prev;
    }
}

bool IsSmooth(Op op)
{
    return op == Op::Ema || op == Op::Sma || op == Op::Dma;
}

// The weight of a recursion whose parameters are numbers (NaN when it has none).
double FixedWeight(Op op, Opd x, Opd p1, Opd p2)
{
    if (p1.Series() || p2.Series() || !x.Series())
        return kNaN;
    switch (op)
    {
    case Op::Ema:
        return Weight<0>(p1, p2, 0);
    case Op::Sma:
        return Weight<1>(p1, p2, 0);
    case Op::Dma:
        return Weight<2>(p1, p2, 0);
    default:
        return kNaN;
    }
}

void RunSmooth(Op op, Opd x, Opd p1, Opd p2, double* o, int s, int e)
{
    if (op == Op::Ema)
        Smooth<0>(x, p1, p2, o, s, e);
    else if (op == Op::Sma)
        Smooth<1>(x, p1, p2, o, s, e);
    else
        Smooth<2>(x, p1, p2, o, s, e);
}

void RefKernel(const double* x, Opd len, double* o, int s, int e, bool ahead)
{
    if (!len.Series() && !ahead)
    {
        // a fixed distance: the values shifted
        int n = Len(len.s, e);
        int i = s;
        for (; i < e && (n < 0 || i - n < 0); ++i)
            o[i] = kNaN;
        if (i < e)
            std::memmove(o + i, x + (i - n), sizeof(double) * static_cast<size_t>(e - i));
        return;
    }
    for (int i = s; i < e; ++i)
    {
        int n = Len(len[i], e);
        int j = ahead ? i + n : i - n;
        o[i] = n < 0 || j < 0 || j >= e ? kNaN : x[j];
    }
}

void CrossKernel(const double* a, const double* b, Opd len, double* o, int s, int e, bool longCross)
{
    for (int i = s; i < e; ++i)
    {
        int n = longCross ? Len(len[i], e) : 1;
        if (n < 1 || i - n < 0)
        {
            o[i] = kNaN;
            continue;
        }
        if (Bad(a[i]) || Bad(b[i]))
        {
            o[i] = kNaN;
            continue;
        }
        if (!longCross)
        {
            o[i] = Bad(a[i - 1]) || Bad(b[i - 1])
                       ? kNaN
                       : (a[i] > b[i] && a[i - 1] <= b[i - 1] ? 1.0 : 0.0);
            continue;
        }
        bool bad = false, below = true;
        for (int j = i - n; j < i; ++j)
        {
            if (Bad(a[j]) || Bad(b[j]))
            {
                bad = true;
                break;
            }
            below = below && a[j] < b[j];
        }
        o[i] = bad ? kNaN : (below && a[i] > b[i] ? 1.0 : 0.0);
    }
}

// Turning points of a zigzag over x with a reversal of pct percent: the confirmed peaks and
// troughs, then the extreme reached since the last of them (not confirmed yet).
struct Pivot
{
    int index;
    bool peak;
};

struct ZigTurns
{
    int first = -1; // first bar with a value
    int last = -1;  // last bar with a value
    std::vector<Pivot> pivots;
    int pending = -1; // extreme since the last pivot
};

ZigTurns ZigPivots(const double* x, int begin, int e, double pct)
{
    ZigTurns z;
    int f = begin;
    while (f < e && Bad(x[f]))
        ++f;
    if (f >= e || Bad(pct) || pct <= 0)
        return z;
    z.first = f;
    double r = pct / 100;
    int dir = 0, hi = f, lo = f;
    for (int i = f; i < e; ++i)
    {
        double v = x[i];
        if (Bad(v))
            continue;
        z.last = i;
        if (dir == 0)
        {
            if (v > x[hi])
                hi = i;
            if (v < x[lo])
                lo = i;
            if (v >= x[lo] * (1 + r) && x[lo] > 0)
            {
                z.pivots.push_back({lo, false});
                dir = 1;
                hi = i;
            }
            else if (v <= x[hi] * (1 - r))
            {
                z.pivots.push_back({hi, true});
                dir = -1;
                lo = i;
            }
        }
        else if (dir > 0)
        {
            if (v >= x[hi])
                hi = i;
            else if (v <= x[hi] * (1 - r))
            {
                z.pivots.push_back({hi, true});
                dir = -1;
                lo = i;
            }
        }
        else
        {
            if (v <= x[lo])
                lo = i;
            else if (v >= x[lo] * (1 + r))
            {
                z.pivots.push_back({lo, false});
                dir = 1;
                hi = i;
            }
        }
    }
    z.pending = dir > 0 ? hi : (dir < 0 ? lo : -1);
    return z;
}

void ZigKernel(const double* x, double pct, double* o, int begin, int e)
{
    Fill(o, begin, e, kNaN);
    ZigTurns z = ZigPivots(x, begin, e, pct);
    if (z.first < 0)
        return;
    // the line runs from the first bar through the turning points and the pending extreme to
    // the last bar
    std::vector<int> pts = {z.first};
    for (const Pivot& p : z.pivots)
        if (p.index > pts.back())
            pts.push_back(p.index);
    if (z.pending > pts.back())
        pts.push_back(z.pending);
    if (z.last > pts.back())
        pts.push_back(z.last);
    o[pts[0]] = x[pts[0]];
    for (size_t k = 0; k + 1 < pts.size(); ++k)
    {
        int a = pts[k], b = pts[k + 1];
        for (int i = a; i <= b; ++i)
            o[i] = x[a] + (x[b] - x[a]) * (i - a) / (b - a);
    }
}

// PEAK/TROUGH (value) and PEAKBARS/TROUGHBARS (distance) of the m-th last turning point.
void PeakKernel(const double* x, double pct, double m, double* o, int begin, int e, bool peak,
                bool bars)
{
    Fill(o, begin, e, kNaN);
    int mm = Len(m, e);
    if (mm < 1)
        return;
    ZigTurns z = ZigPivots(x, begin, e, pct);
    std::vector<int> idx;
    for (const Pivot& p : z.pivots)
        if (p.peak == peak)
            idx.push_back(p.index);
    size_t seen = 0;
    for (int i = begin; i < e; ++i)
    {
        while (seen < idx.size() && idx[seen] <= i)
            ++seen;
        if (static_cast<int>(seen) >= mm)
        {
            int j = idx[seen - static_cast<size_t>(mm)];
            o[i] = bars ? static_cast<double>(i - j) : x[j];
        }
    }
}

// Parabolic stop and reverse: n bars to start, af step and maximum in percent.
void SarKernel(const double* h, const double* l, double n, double step, double top, double* o,
               int begin, int e)
{
    Fill(o, begin, e, kNaN);
    int nn = Len(n, e);
    if (nn < 1 || Bad(step) || Bad(top) || step <= 0 || top < step)
        return;
    int f = begin;
    while (f < e && (Bad(h[f]) || Bad(l[f])))
        ++f;
    int i0 = f + nn - 1;
    if (i0 >= e)
        return;
    double hh = h[f], ll = l[f];
    for (int j = f; j <= i0; ++j)
    {
        if (Bad(h[j]) || Bad(l[j]))
            continue;
        hh = std::max(hh, h[j]);
        ll = std::min(ll, l[j]);
    }
    bool up = h[i0] + l[i0] >= h[f] + l[f];
    double sar = up ? ll : hh;
    double ep = up ? hh : ll;
    double af = step / 100, afMax = top / 100;
    o[i0] = sar;
    int prev1 = i0, prev2 = i0;
    for (int i = i0 + 1; i < e; ++i)
    {
        if (Bad(h[i]) || Bad(l[i]))
            continue;
        sar += af * (ep - sar);
        if (up)
        {
            sar = std::min({sar, l[prev1], l[prev2]});
            if (l[i] < sar)
            {
                up = false;
                sar = ep;
                ep = l[i];
                af = step / 100;
            }
            else if (h[i] > ep)
            {
                ep = h[i];
                af = std::min(af + step / 100, afMax);
            }
        }
        else
        {
            sar = std::max({sar, h[prev1], h[prev2]});
            if (h[i] > sar)
            {
                up = true;
                sar = ep;
                ep = h[i];
                af = step / 100;
            }
            else if (l[i] < ep)
            {
                ep = l[i];
                af = std::min(af + step / 100, afMax);
            }
        }
        o[i] = sar;
        prev2 = prev1;
        prev1 = i;
    }
}

bool NeedsWholeRange(Op op)
{
    switch (op)
    {
    case Op::RefX:
    case Op::BackSet:
    case Op::ConstLast:
    case Op::Zig:
    case Op::Peak:
    case Op::Trough:
    case Op::PeakBars:
    case Op::TroughBars:
    case Op::Sar:
    case Op::IsLastBar:
    case Op::TotalBars:
    case Op::Last:
        return true;
    default:
        return false;
    }
}

// Bitwise equality, so that NaN equals NaN.
inline bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

} // namespace tavix
