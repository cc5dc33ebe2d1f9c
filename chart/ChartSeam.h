#pragma once
// The chart library's part of the program: its group of the shell's seams (the indicator
// library's start-up and exit steps, the indicator catalogue that the keyboard wizard offers) and
// the chart pages and blocks the page factory makes by name.
#include "shell/app/ShellSeams.h"

// The chart library's group of the shell's seams.
ShellSeams::Chart MakeChartSeam();
// Registers the library: its group of the shell's seams and its pages and blocks ("blockkline").
void RegisterChartLibrary();

// The steps themselves. Start-up: the system and user indicator files, the parameter file, the
// combination and common-indicator files, in this order; later the catalogue, then the colour
// store. Exit: the colour store, written when it changed.
void LoadIndicatorFiles();
void LoadIndicatorCatalogueAndColors();
void SaveIndicatorColors();
