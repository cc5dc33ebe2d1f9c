#pragma once
// The chart dialogs' part of the program: their group of the shell's seams (the history-chart
// popup made and destroyed with the page host view, the signature-indicator tips' file, download
// and window), the chart's seam to its dialogs, and the multi-chart page and the indicator tab bar
// that the page factory makes by name.
#include "chart/blocks/ChartDialogSeam.h"
#include "shell/app/ShellSeams.h"

// The chart dialogs' group of the shell's seams.
ShellSeams::ChartDialogs MakeChartDialogsSeam();
// The chart's seam to its dialogs, all of it.
ChartDialogSeam MakeChartDialogSeam();
// Registers the library: both seams and its pages and blocks.
void RegisterChartDialogs();
