#pragma once
// The stock diagnosis library's part of the program: its group of the shell's seams (the
// document store opened at start-up and closed at shut-down) and its pages.
#include "shell/app/ShellSeams.h"

ShellSeams::Diagnosis MakeDiagnosisSeam();
// Registers the library: its seam group, its pages and its blocks.
void RegisterDiagnosis();
