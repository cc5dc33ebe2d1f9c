#pragma once
// The news views entered into the program: the body block's class for the page factory and
// the reader popup's page views.
void RegisterNewsLibrary();
