#pragma once
// The minute encoders (core/series/MinuteRecord.h), for the test server and the tests. Each
// writes what its decoder reads back to the same records. FALSE when a value cannot be coded;
// the writer then holds a partial stream and must be discarded.
#include "core/series/MinuteRecord.h"

#include <vector>

class CBitWriter;
class CGoods;

// How today's minutes travel: a leading bit to empty the held minutes first, the amount sent
// plainly (X1), the extra fields (X2), the order flow (X3). Index futures send none of the
// three options. Prices of the records must be multiples of the goods' price factor.
struct CMinuteForm
{
    BOOL bReplace = TRUE;
    BOOL bPlainAmount = FALSE;
    BOOL bExtra = FALSE;
    BOOL bOrderFlow = FALSE;
};
BOOL EncodeMinutes(CBitWriter& writer, const CGoods& goods, const std::vector<CMinute>& minutes,
                   const CMinuteForm& form);
// A past day: nPriceFactor 1 or 10; head prices and minute prices must be multiples of it.
// The minutes' second prices are coded in stored units.
BOOL EncodeHisMinutes(CBitWriter& writer, int nPriceFactor, const int* pnHead,
                      const std::vector<CHisMin>& minutes);
// A day of several: its date (yyyymmdd) first.
BOOL EncodeMultiHisDay(CBitWriter& writer, DWORD dwDate, int nPriceFactor, const int* pnHead,
                       const std::vector<CHisMin>& minutes);
