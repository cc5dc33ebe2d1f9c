#pragma once
// CData: a market-data series of one goods (bars, minutes, ticks ...), attached to its goods
// record. The goods record deletes the series it still holds when it goes, and asks each to
// reload itself from its local file when the trading day changes.
class CData
{
public:
    CData() = default;
    virtual ~CData() = default;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    // Clears the series and reads its local data file.
    virtual void Load() {}
    // Writes the series back to its local data file.
    virtual void Save() {}
};
