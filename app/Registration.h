#pragma once
// Everything the program registers before its application object starts: each library's groups
// of the shell's and the grid's seams, the chart's dialog seam and the pages and blocks of the
// page registry. main() calls it once; the tests call it to see the program as it runs.
void RegisterProgram();
