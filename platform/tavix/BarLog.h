#pragma once
// BarLog: what the owner of a bar buffer tells the indicators computed on it.
//
// The owner notes every change of its bars (Changed(from): the bars from `from` on may differ
// from what they were: appended, moved, edited or taken away) and hands the log to each of its
// indicators (CQNIndBase::SetBarLog). An indicator then neither compares the bars it read last
// time nor needs a hint: the log tells it the first bar changed since its last calculation,
// whatever the history of changes in between. The log also keeps the price and volume fields it
// read from the records, so that the indicators of one buffer read the records once per change
// instead of once each; reading a few changed bars, it compares each field's values with those
// they replace, so that an indicator also learns which fields changed where (a moved close with
// the high and low unchanged leaves the steps over the high and low alone).
//
// The contract: a change not noted gives stale values; a log belongs to one buffer's bars (the
// values, not the memory: a buffer moved or grown with the same bars needs no note) and is used
// from one thread, as its indicators are.
#include "platform/tavix/Functions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace tavix
{

// Fields of the records [lo, to) (1 to 6 of them, each at a valid offset of every record):
// out[k][i] the bits of the field at offsets[k] of record i, or NaN for a value that is not
// finite.
void ReadRecordFields(const void* bars, int recordSize, const int* offsets, int count,
                      double* const* out, int lo, int to);

class BarLog
{
public:
    // The price and volume fields the log reads for its indicators (OPEN ... AMOUNT).
    static constexpr int kFields = 6;

    BarLog();
    BarLog(const BarLog&) = delete;
    BarLog& operator=(const BarLog&) = delete;
    // Tells logs apart for their whole life, also one made where another was freed.
    uint64_t Id() const { return m_id; }

    // The bars from `from` on may differ from what they were.
    void Changed(int from);
    // Every bar may differ (another goods, another data type, bars loaded anew).
    void Reset() { Changed(0); }
    // The owner has just written bars [from, count) of its records (loaded, appended, moved):
    // noted as Changed(from), and the fields its indicators asked for so far are read into the
    // log's columns now, while the owner's writes keep the records in the caches. A whole
    // computation after a load then reads the columns alone, not the records, which by then
    // have gone back to memory (a long history's records are many times its columns). Before
    // any indicator asked, nothing is read: the first computation reads what it needs.
    void Store(const void* bars, int dataType, int count, int from);
    uint64_t Serial() const { return m_serial; }
    // The first bar that changed after `serial` was current: INT_MAX when none did, 0 when the
    // log no longer remembers that far back (every bar counts as changed).
    int ChangedSince(uint64_t serial) const;

    // The fields of `mask` (bit 1 << DataField) of bars [0, to) of the records: out[field] is
    // one value per bar, the field's bits or NaN for a value that is not finite (or a record
    // without the field). Bars are read from the records only where the log does not hold them
    // since the last change.
    void Fetch(const void* bars, int dataType, int to, unsigned mask, const double* out[kFields])
    {
        Read(bars, dataType, to, mask);
        for (int f = 0; f < kFields; ++f)
            if (mask & (1u << f))
                out[f] = m_values[f].data();
    }
    // The same, the arrays then read through Values: the indicators after the first of an
    // update find every field read as far as they ask and nothing changed since.
    void Read(const void* bars, int dataType, int to, unsigned mask)
    {
        if (dataType != m_dataType || m_fetched != m_serial || (mask & ~m_wanted) || to > m_readAll)
            ReadChanged(bars, dataType, to, mask);
    }
    const double* Values(int field) const { return m_values[field].data(); }
    // Counts the Fetch calls that read bars: an indicator keeps the count after its own Fetch
    // and asks FieldChangedSince at its next one.
    uint64_t Fetches() const { return m_fetches; }
    // The first bar whose value of `field` in the log's array differs from what the array held
    // when Fetches() was `fetches` (INT_MAX: none; the bars past those a reader had then are
    // its own to count as new). A field changes only where its own value did: an update of
    // the close leaves an unchanged high unchanged. 0 where the log does not know (a long
    // read, more fetches since than it remembers).
    int FieldChangedSince(uint64_t fetches, int field) const
    {
        return LeastSince(fetches, m_fetches,
                          [&](size_t k) { return m_fieldNotes[k].first[field]; });
    }

private:
    static constexpr int kKept = 64; // changes remembered
    // The least of note(k) over the ring's notes after `since` up to `now`: INT_MAX when there
    // are none, 0 when the ring no longer holds them all.
    template <class Note> static int LeastSince(uint64_t since, uint64_t now, Note note)
    {
        if (since >= now)
            return INT_MAX;
        if (now - since >= kKept)
            return 0;
        int first = INT_MAX;
        for (uint64_t s = since + 1; s <= now; ++s)
            first = std::min(first, note(static_cast<size_t>(s % kKept)));
        return first;
    }
    // Up to this many bars a read compares each value with the one it replaces; a longer one
    // (a history loaded anew) counts its whole range as changed.
    static constexpr int kCompared = 64;
    struct Note
    {
        uint64_t serial = 0;
        int from = 0;
    };
    // What one fetch that read bars changed, field by field.
    struct FieldNote
    {
        int first[kFields] = {};
    };
    void ReadChanged(const void* bars, int dataType, int to, unsigned mask);
    [[gnu::noinline]] void TakeType(int dataType);
    [[gnu::noinline]] static void Grow(std::vector<double>& v, int to);
    void ReadShort(const void* bars, int count, const int* fields, int lo, int to);
    void ReadLong(const void* bars, const int* offsets, int count, double* const* dst, int lo,
                  int to);
    uint64_t m_id;
    uint64_t m_serial = 1;
    Note m_notes[kKept];
    // the fields read, valid for bars [0, m_read[f]) as of m_fetched
    uint64_t m_fetched = 1;
    int m_dataType = INT_MIN;
    unsigned m_wanted = 0; // the fields asked for so far
    int m_readAll = 0;     // the least of m_read over the fields asked for so far
    std::vector<double> m_values[kFields];
    int m_read[kFields] = {};
    int m_size = 0;              // the record size of m_dataType
    int m_offsets[kFields] = {}; // the fields' offsets there (-1: none)
    uint64_t m_fetches = 1;
    FieldNote m_fieldNotes[kKept];
};

} // namespace tavix
