#include "platform/tavix/BarLog.h"

#include "platform/tavix/BarRecord.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace barlog
{

// N fields of the records [lo, to), each record holding every one of them: the field's bits, or
// NaN for a value that is not finite. The field count is fixed so that the loop over the
// fields unrolls and a value is chosen without a branch.
template <int N>
void ReadFields(const unsigned char* base, int size, const int* offsets, double* const* dst, int lo,
                int to)
{
    constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
    uint64_t nanBits;
    std::memcpy(&nanBits, &tavix::kNaN, sizeof nanBits);
    int off[N];
    uint64_t* out[N];
    for (int k = 0; k < N; ++k)
    {
        off[k] = offsets[k];
        out[k] = reinterpret_cast<uint64_t*>(dst[k]);
    }
    const size_t stride = static_cast<size_t>(size);
    for (int i = lo; i < to; ++i)
    {
        const unsigned char* rec = base + static_cast<size_t>(i) * stride;
        // records some way ahead: a prefetch never faults, also past the end
        __builtin_prefetch(rec + 16 * stride);
        for (int k = 0; k < N; ++k)
        {
            uint64_t bits;
            std::memcpy(&bits, rec + off[k], sizeof bits);
            out[k][i] = (bits & kExpMask) != kExpMask ? bits : nanBits;
        }
    }
}

} // namespace barlog

namespace tavix
{

void ReadRecordFields(const void* bars, int recordSize, const int* offsets, int count,
                      double* const* out, int lo, int to)
{
    const unsigned char* base = static_cast<const unsigned char*>(bars);
    switch (count)
    {
    case 1:
        return barlog::ReadFields<1>(base, recordSize, offsets, out, lo, to);
    case 2:
        return barlog::ReadFields<2>(base, recordSize, offsets, out, lo, to);
    case 3:
        return barlog::ReadFields<3>(base, recordSize, offsets, out, lo, to);
    case 4:
        return barlog::ReadFields<4>(base, recordSize, offsets, out, lo, to);
    case 5:
        return barlog::ReadFields<5>(base, recordSize, offsets, out, lo, to);
    case 6:
        return barlog::ReadFields<6>(base, recordSize, offsets, out, lo, to);
    default:
        return;
    }
}

BarLog::BarLog()
{
    static std::atomic<uint64_t> s_next{1};
    m_id = s_next++;
}

void BarLog::Changed(int from)
{
    ++m_serial;
    Note& n = m_notes[m_serial % kKept];
    n.serial = m_serial;
    n.from = std::max(0, from);
}

void BarLog::Store(const void* bars, int dataType, int count, int from)
{
    Changed(from);
    if (m_wanted)
        ReadChanged(bars, dataType, count, m_wanted);
}

int BarLog::ChangedSince(uint64_t serial) const
{
    return LeastSince(serial, m_serial, [&](size_t k) { return m_notes[k].from; });
}

// A few bars (a live update's): each field's values compared with those they replace, so that
// the note says which field changed where.
void BarLog::ReadShort(const void* bars, int count, const int* fields, int lo, int to)
{
    constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
    uint64_t nanBits;
    std::memcpy(&nanBits, &kNaN, sizeof nanBits);
    FieldNote& note = m_fieldNotes[m_fetches % kKept];
    const unsigned char* base = static_cast<const unsigned char*>(bars);
    const size_t stride = static_cast<size_t>(m_size);
    for (int k = 0; k < count; ++k)
    {
        const int f = fields[k];
        const int offset = base && m_size ? m_offsets[f] : -1;
        uint64_t* out = reinterpret_cast<uint64_t*>(m_values[f].data());
        int first = INT_MAX;
        const unsigned char* rec = offset >= 0 ? base + stride * static_cast<size_t>(lo) : nullptr;
        for (int i = lo; i < to; ++i)
        {
            uint64_t bits = nanBits;
            if (rec)
            {
                std::memcpy(&bits, rec + offset, sizeof bits);
                if ((bits & kExpMask) == kExpMask)
                    bits = nanBits;
                rec += stride;
            }
            if (bits != out[i] && i < first)
                first = i;
            out[i] = bits;
        }
        note.first[f] = first;
    }
}

// The rarer parts of a read apart, so that a live update's read runs through few lines of code.
void BarLog::TakeType(int dataType)
{
    m_dataType = dataType;
    std::fill(std::begin(m_read), std::end(m_read), 0);
    m_size = BarRecordSize(dataType);
    for (int f = 0; f < kFields; ++f)
        m_offsets[f] = m_size ? BarFieldOffset(dataType, static_cast<DataField>(f)) : -1;
}

void BarLog::Grow(std::vector<double>& v, int to)
{
    // geometric growth: a bar at a time costs no copy on most bars
    if (v.capacity() < static_cast<size_t>(to))
        v.reserve(std::max(static_cast<size_t>(to), v.capacity() + v.capacity() / 2));
    v.resize(static_cast<size_t>(to));
}

void BarLog::ReadChanged(const void* bars, int dataType, int to, unsigned mask)
{
    if (dataType != m_dataType) [[unlikely]]
        TakeType(dataType);
    else if (m_fetched != m_serial)
    {
        int from = ChangedSince(m_fetched);
        for (int& r : m_read)
            r = std::min(r, from);
    }
    m_fetched = m_serial;
    to = std::max(to, 0);
    // Every field any indicator of these bars asked for is read in the same pass: the fields
    // share the records' cache lines, so the next indicator's fields cost no second pass.
    m_wanted |= mask;
    mask = m_wanted;
    const int size = m_size;
    int lo = to;
    int offsets[kFields];
    double* dst[kFields];
    int fields[kFields];
    int count = 0;
    for (int f = 0; f < kFields; ++f)
    {
        if (!(mask & (1u << f)))
            continue;
        std::vector<double>& v = m_values[f];
        if (v.size() < static_cast<size_t>(to)) [[unlikely]]
            Grow(v, to);
        if (m_read[f] < to)
        {
            lo = std::min(lo, m_read[f]);
            offsets[count] = bars && size ? m_offsets[f] : -1;
            dst[count] = v.data();
            fields[count] = f;
            ++count;
            m_read[f] = to;
        }
    }
    m_readAll = INT_MAX;
    for (int f = 0; f < kFields; ++f)
        if (mask & (1u << f))
            m_readAll = std::min(m_readAll, m_read[f]);
    if (!count)
        return;
    // A read changes the arrays: noted field by field for the readers that fetch later.
    FieldNote& note = m_fieldNotes[++m_fetches % kKept];
    std::fill(std::begin(note.first), std::end(note.first), INT_MAX);
    if (to - lo <= kCompared)
        ReadShort(bars, count, fields, lo, to);
    else
    {
        for (int k = 0; k < count; ++k)
            note.first[fields[k]] = lo;
        ReadLong(bars, offsets, count, dst, lo, to);
    }
}

void BarLog::ReadLong(const void* bars, const int* offsets, int count, double* const* dst, int lo,
                      int to)
{
    // one pass over the records for all fields (they share the records' cache lines)
    const int size = m_size;
    const unsigned char* base = static_cast<const unsigned char*>(bars);
    if (base && std::all_of(offsets, offsets + count, [](int o) { return o >= 0; }))
        return ReadRecordFields(base, size, offsets, count, dst, lo, to);
    constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
    for (int i = lo; i < to; ++i)
    {
        const unsigned char* rec = base ? base + static_cast<size_t>(i) * size : nullptr;
        if (rec) // records some way ahead: a prefetch never faults, also past the end
            __builtin_prefetch(rec + 16 * static_cast<size_t>(size));
        for (int k = 0; k < count; ++k)
        {
            double v = kNaN;
            if (offsets[k] >= 0)
            {
                uint64_t bits;
                std::memcpy(&bits, rec + offsets[k], sizeof bits);
                if ((bits & kExpMask) != kExpMask)
                    std::memcpy(&v, &bits, sizeof v);
            }
            dst[k][i] = v;
        }
    }
}

} // namespace tavix
