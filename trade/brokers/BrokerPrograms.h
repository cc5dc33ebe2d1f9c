#pragma once
// The brokers' trading programs on this computer: those the desktop's application entries name
// (found by keyword), merged with the user's linked programs ("RelateInf.dat"), one of them the
// default that the trade command starts.
#include "platform/win/base/Collections.h"
#include "trade/brokers/RelateInfo.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;

// The keyword tables of the search, lower-cased: broker names, trading words, excluded words.
const CStringArray& GetBrokerNameKeywords();
const CStringArray& GetTradingKeywords();
const CStringArray& GetExcludedKeywords();

// The application entries (".desktop") of the desktop and the applications folders whose names
// look like a broker's trading program and whose programs exist, distinct, sorted by their file
// names; none when "DisableAutoSearchBroker" of section "System" is set. Returns the count.
int SearchBrokerPrograms(CStringArray& arrPaths);
// The programs of the entries SearchBrokerPrograms finds: name from the entry's file name
// (shortened), path the program it starts, no arguments, no flags.
void SearchInstalledPrograms(CRelateInfoArray& arr);
// The linked programs (their default marks reset first when asked), each taking the name and
// path of the same program found by the search, followed by the found programs not linked;
// then EnsureDefault.
void BuildProgramList(CRelateInfoArray& arr, bool bResetDefaults);
// When there is no default and exactly one program is neither default nor removed, it becomes
// the default and the list is written.
void EnsureDefault(CRelateInfoArray& arr);
// The programs to show, the new default first, and the removed ones. The default is the given
// program (one with a path: linked by hand unless it is in the list), or the one of the given
// name, or failing that the first whose name holds the given name cut before "证券"; with no
// program given, the list's own default.
void RefreshProgramLists(const RelateInfo* pProgram, CRelateInfoArray& arrShown,
                         CRelateInfoArray& arrRemoved, bool bResetDefaults);
// Writes the shown programs that are default or linked by hand and every removed program.
bool SaveProgramList(const CRelateInfoArray& arrShown, const CRelateInfoArray& arrRemoved);

enum
{
    CHOOSE_ONLINE = 0,  // the broker list, download, and the program found after it
    CHOOSE_BY_HAND = 1, // a program file chosen by the user
};
// Lets the user add a program online or by hand; true when the lists changed (and were saved).
bool ChooseProgram(CRelateInfoArray& arrShown, CRelateInfoArray& arrRemoved, int nMode,
                   CWnd* pParent);
// Asks the user for a program file; false when none was chosen or it is no program to start.
bool BrowseForProgram(RelateInfo& program, CWnd* pParent);

// Starts the default program (with bStart) or only tells whether one can start. False when no
// default exists; with bStart and no program at all, the user is offered the online install
// first.
bool LaunchTradingProgram(bool bStart);

// Starts a program's command line (GetCommandLine) as an argument vector, never through a
// shell: false when the line names no executable program. Tests replace the starter to see the
// vector; an empty function restores the default.
using BrokerProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;
void SetBrokerProgramStarter(BrokerProgramStarter starter);
bool StartBrokerProgram(const RelateInfo& program);

// The file chooser of BrowseForProgram: fills the path of the chosen file; false when the user
// chose nothing. Tests replace it; an empty function restores the default.
using BrokerFileChooser = std::function<bool(CWnd* pParent, CString& strPath)>;
void SetBrokerFileChooser(BrokerFileChooser chooser);
