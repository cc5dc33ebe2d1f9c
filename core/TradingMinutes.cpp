/*
 * Turns hhmm into minutes since midnight, then subtracts a base for each session so that the
 * afternoon indexes follow the morning ones without a gap.
 */
#include "core/TradingMinutes.h"

SHORT TimeToMinuteIndex(int hhmm, int market)
{
    const int minutes = (hhmm / 100) * 60 + hhmm % 100;
    if (market == 3 || market == 5)
        return 239;
    if (market == 4)
    {
        if (hhmm <= 916)
            return 0;
        if (hhmm <= 1130)
            return static_cast<SHORT>(minutes - 556);
        if (hhmm < 1301)
            return 134;
        // 13:01 is minute 781, and 781 - 646 = 135 follows 134, the index of 11:30.
        if (hhmm <= 1515)
            return static_cast<SHORT>(minutes - 646);
        return 269;
    }
    if (hhmm < 931)
        return 0;
    if (hhmm <= 1130)
        return static_cast<SHORT>(minutes - 571);
    if (hhmm < 1301)
        return 119;
    if (hhmm <= 1500)
        return static_cast<SHORT>(minutes - 661);
    return 239;
}
