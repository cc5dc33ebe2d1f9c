#pragma once
// CAvailableIndManager: the catalogue of the indicators the user can choose, with their
// category and Chinese name. A fixed built-in table; the codes are the names under which the
// indicator library finds the formulas. The indicator picker and the keyboard wizard read the
// categories map in its own (byte) order.
#include "platform/win/base/String.h"

#include <map>

class CAvailableIndManager
{
public:
    using CodeNames = std::map<CString, CString>;

    static CAvailableIndManager& GetInstance();

    // Fills both maps from the built-in table (once at start-up).
    void BuildCatalogue();
    // The category of a code (matched exactly, case included); empty for a code not in the
    // table.
    CString GetIndCategory(const CString& strCode) const;

    // Category text to (code to Chinese name).
    std::map<CString, CodeNames> m_mapCategories;
    // Code to category text.
    std::map<CString, CString> m_mapCodeCategory;
};
