#pragma once
// The work behind two of the main window's data handlers, kept apart so that it can be measured:
// clearing the previous trading day's quotes of every goods (message 2031) and reading which
// concept, industry and region blocks every goods belongs to from the block files (34079).
#include "platform/win/mfc/AfxWin.h"

class CDlgSchedule;

// Resets the intraday data files, then every goods in table order: quote date the trading
// date, quote time 0, quote reset, fundamentals loaded again. With a progress window, every
// tenth goods shows its code and the bar follows the index.
void ClearPreviousDayQuotes(CDlgSchedule* pProgress);

// Reads the block file of every block group with an id and a name; a missing file or one whose
// length is not a multiple of 4 is skipped. Members that exist in the goods table get their
// industry or region number, or one more concept (count, list and mask bit). The concept lists
// are rebuilt from scratch on each call.
void ApplyBlockMembership();
