#pragma once
// A path timed beside a reference in the same run, so that its figure reads as a ratio that
// holds on any machine (and on a loaded one, as long as the load stays the same for both), and
// the zlib references the decoders and packers are held against.
//
// A benchmark that uses RunBeside must be registered with ->UseManualTime(): the iteration time
// is the path's own, the reference runs between two paths and is timed apart.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace benchref
{

// A second process that keeps the CPU this one runs on busy while it lives: the machine's slow
// state, where the path and its reference share their core with another program. The process
// is pinned to that one CPU for the time (both halves then see the same load) and given back
// its CPUs after.
class BusyNeighbour
{
public:
    BusyNeighbour()
    {
        const int nCpu = sched_getcpu();
        if (nCpu < 0 || sched_getaffinity(0, sizeof(m_before), &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(nCpu, &one);
        m_bPinned = sched_setaffinity(0, sizeof(one), &one) == 0;
        m_pid = fork();
        if (m_pid == 0)
        {
            std::uint64_t n = 0;
            for (;;)
                __asm__ volatile("" : "+r"(n)); // spins without being optimized away
        }
    }
    ~BusyNeighbour()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_bPinned)
            sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;
    bool IsRunning() const { return m_pid > 0; }

private:
    cpu_set_t m_before{};
    bool m_bPinned = false;
    pid_t m_pid = -1;
};

template <class F> double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// RunBeside with an untimed step before each run of the path: what the program has done before
// the path starts (bars loaded, records held), made anew on every iteration as the reference's
// input is made beforehand.
template <class Prepare, class Path, class Ref>
void RunBesideAfter(benchmark::State& state, Prepare&& prepare, Path&& path, double pathUnits,
                    Ref&& ref, double refUnits)
{
    double tPath = 0;
    double tRef = 0;
    double tBestPath = 0;
    double tBestRef = 0;
    for (auto _ : state)
    {
        prepare();
        const double a = Seconds(path);
        const double b = Seconds(ref);
        tRef += b;
        tPath += a;
        tBestPath = tBestPath > 0 ? std::min(tBestPath, a) : a;
        tBestRef = tBestRef > 0 ? std::min(tBestRef, b) : b;
        state.SetIterationTime(a);
    }
    if (tPath > 0 && tRef > 0)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["vs_ref"] = (pathUnits / tPath) / (refUnits / tRef);
        state.counters["ref_per_second"] = refUnits * n / tRef;
        // The fastest run of each: what the code can do when the machine lets it, which other
        // programs on a shared machine disturb far less than the averages.
        state.counters["vs_ref_best"] = (pathUnits / tBestPath) / (refUnits / tBestRef);
    }
}

// Runs path and reference once per iteration. pathUnits and refUnits are what one run of
// each processes (bytes, records); the counter "vs_ref" is the path's rate over the
// reference's rate, "ref_per_second" the reference's rate, "vs_ref_best" the ratio of the two
// fastest runs.
template <class Path, class Ref>
void RunBeside(benchmark::State& state, Path&& path, double pathUnits, Ref&& ref, double refUnits)
{
    RunBesideAfter(
        state, [] {}, path, pathUnits, ref, refUnits);
}

inline std::vector<uint8_t> Deflate(const uint8_t* p, size_t n, int level)
{
    uLongf size = compressBound(static_cast<uLong>(n));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, p, static_cast<uLong>(n), level) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
}

// Inflates into out, which must have the unpacked size; returns the bytes made.
inline size_t Inflate(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out)
{
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        throw std::runtime_error("inflate failed");
    return size;
}

// A deflated buffer (level 6) whose packed size is close to target (within 1%), made from the
// leading bytes of source repeated as often as needed. *pnPlain is the unpacked length.
inline std::vector<uint8_t> DeflatedOfSize(const std::vector<uint8_t>& source, size_t target,
                                           size_t* pnPlain)
{
    std::vector<uint8_t> plain;
    size_t n = target * 4;
    std::vector<uint8_t> packed;
    for (int round = 0; round < 8; ++round)
    {
        plain.clear();
        while (plain.size() < n)
            plain.insert(plain.end(), source.begin(),
                         source.begin() + static_cast<std::ptrdiff_t>(
                                              std::min(source.size(), n - plain.size())));
        packed = Deflate(plain.data(), plain.size(), 6);
        const double ratio = static_cast<double>(target) / static_cast<double>(packed.size());
        if (ratio > 0.99 && ratio < 1.01)
            break;
        n = static_cast<size_t>(static_cast<double>(n) * ratio) + 1;
    }
    *pnPlain = plain.size();
    return packed;
}

} // namespace benchref
