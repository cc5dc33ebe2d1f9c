#pragma once
// The scenario runner in the terminal: started after the application object's start-up when
// the environment names a scenario, ended with the message loop.
//   PELVAR_SCENARIO_FILE   the scenario (docs/scenarios.md)
//   PELVAR_SCENARIO_STATE  a file for the outcome: "passed", "failed line N: ...", or
//                          "resume N" after a restart step; read at start to go on after one
//   PELVAR_SCREENSHOT_DIR  where shot steps and failed checks save their pictures
class CWnd;

// Before the application starts: notes where the log files stand (what the start-up logs
// counts for the scenario's log checks) and begins counting the requests written.
void NoteScenarioProgramStart();

// Starts the runner when PELVAR_SCENARIO_FILE is set. A scenario that cannot be read is
// reported and ends the program with a failure. False when no scenario runs.
bool StartScenarioFromEnvironment(CWnd* pMainWnd);

// After the message loop: the program's exit code, or 1 when the scenario failed or did not
// get to its end.
int FinishScenario(int exitCode);
