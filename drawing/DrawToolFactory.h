#pragma once
// The factory of saved class names: the one table from the name an object writes under "dt" to
// a new object of its class in its initial state. Each tool family adds its rows to the table.
#include <vector>

class CBoxTool;

// A new object for the class name (compared exactly), owned by the caller; null for a name the
// table does not hold.
CBoxTool* MakeToolByClassName(const char* pszName);
// Every class name the table holds, in its order.
std::vector<const char*> GetDrawToolClassNames();
// A new object for a palette's draw command, owned by the caller; null for a command that has
// no object kind.
CBoxTool* MakeToolForCommand(unsigned int nCommand);
