#pragma once
// What a chart's panes are built from, apart from the panes themselves: the indicator a pane
// copies out of the library by the name a layout file gives, the line colours and widths put
// on it, and the bands the chart's height is cut into by the panes' weights. The panes call
// these; without window code here, the fuzz build runs them over damaged layout files.
#include "chart/indicators/QNInd.h"
#include "platform/win/base/String.h"

#include <memory>
#include <vector>

namespace panebuild
{

// A copy of the library's indicator of that name, not yet compiled; null when the library has
// none (a layout file may name anything).
std::unique_ptr<CQNInd> CopyLibraryIndicator(const CString& strName);
// Compiles the copy's parameter, axis and formula texts, as a pane does once it has told the
// indicator its data type, period and goods. A text that does not compile leaves the
// indicator without lines; it is never an error of the pane.
void CompileIndicator(CQNIndBase& ind);
// The colours and widths the user stored for the indicator's name, put on its drawn lines;
// false when none are stored.
bool ApplyStoredLines(CQNIndBase& ind);

// One pane's rows: from nTop to nBottom (exclusive).
struct Band
{
    int nTop = 0;
    int nBottom = 0;
};
// Cuts the rows nTop .. nBottom into one band per weight, from the top: each band's height is
// its share of the weights' sum (rounded down), the last band takes what is left. With no
// weight at all (a sum of 0) every band is the whole.
std::vector<Band> CutBands(int nTop, int nBottom, const std::vector<int>& weights);

} // namespace panebuild
