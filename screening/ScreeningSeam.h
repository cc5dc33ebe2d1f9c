#pragma once
// What the screening library enters into the shell's seams: the distribution cache read at
// start-up and written at exit, and its request after each data-server login.
void RegisterScreeningLibrary();
