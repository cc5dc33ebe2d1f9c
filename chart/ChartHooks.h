#pragma once
// The chart library's part of the shell's hook table: its stores' start-up and exit steps and
// the indicator catalogue that the keyboard wizard offers, and the chart blocks the page factory
// makes by name.
struct ShellHooks;

// Fills the chart library's hooks (the later stores' hook keeps what was registered before and
// runs it after the catalogue and the colours) and enters its blocks ("blockkline").
void RegisterChartHooks(ShellHooks& hooks);

// The steps themselves. Start-up: the system and user indicator files, the parameter file, the
// combination and common-indicator files, in this order; later the catalogue, then the colour
// store. Exit: the colour store, written when it changed.
void LoadIndicatorFiles();
void LoadIndicatorCatalogueAndColors();
void SaveIndicatorColors();
