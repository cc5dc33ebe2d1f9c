#pragma once
// Trading-minute arithmetic: a minute index counts the minutes of a trading day from 0.
#include "platform/win/WinDef.h"

// The minute index of a clock time hhmm in the market's trading day. Index futures (market 4)
// trade 270 minutes, Hong Kong (markets 3 and 5) maps every time to the last minute, all
// others trade 240 minutes; times in the midday break map onto the last morning minute.
SHORT TimeToMinuteIndex(int hhmm, int market);
