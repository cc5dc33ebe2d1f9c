#pragma once
// Line colours and widths the user chose per indicator, remembered across charts and runs in
// "L2Data\Charts.ict" (read at start-up, written at exit when something changed).
//
// File (little-endian): i32 record count, then per record in ascending name order: string
// name, i32 entry count, per entry u8 colour flag, u8 width flag, u32 colour, i16 width.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <map>
#include <vector>

class CQNIndBase;

// The choice for one drawn line: the colour and width replace the formula's where the flag
// is set.
struct CColorThick
{
    BYTE m_bColor = 0;
    BYTE m_bThick = 0;
    COLORREF m_crColor = 0;
    short m_nThick = 0;

    bool operator==(const CColorThick&) const = default;
};

// One indicator's choices: one entry per drawn line (draw type above 0, volume sticks (2)
// excluded), in line order.
class CIndColorThick
{
public:
    CString m_strName;
    std::vector<CColorThick> m_arrEntry;

    // Whether a line of that draw type gets an entry.
    static bool IsDrawnLine(int nDrawType) { return nDrawType > 0 && nDrawType != 2; }
    // The record of an indicator's current choices (pending colours and widths); FALSE when it
    // has no drawn line.
    static BOOL FromIndicator(const CQNIndBase& ind, CIndColorThick& record);
    // The k-th entry becomes the pending colour and width of the k-th drawn line, for the lines
    // and entries both have.
    void ApplyTo(CQNIndBase& ind) const;
};

class CIndColorThickManager
{
public:
    static CIndColorThickManager& GetInstance();

    // Reads the store's file into the map (a name read again replaces the earlier record).
    // 1 on success (a missing file is an empty store), 0 when the file was damaged: the
    // records before the damage stay.
    int Load();
    int Load(LPCSTR lpszPath);
    // Writes the map when something changed. 1 when nothing needed writing or the file was
    // written, 0 when writing failed (the old file stays).
    int Save();
    int Save(LPCSTR lpszPath);
    // Stores the record under its name, for the ordinary chart type 0 and a named record only.
    void SetIndColors(int nChartType, const CIndColorThick& record);
    // Copies the stored record of that name; 0 when none is stored.
    int GetIndColors(const CString& strName, CIndColorThick& record) const;

    // "Charts.ict" in L2Data, beside the chart layout file it is named after.
    static CString GetFilePath();

    std::map<CString, CIndColorThick> m_map;
    BOOL m_bChanged = FALSE;
};
