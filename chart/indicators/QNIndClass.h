#pragma once
// CQNIndClass: the indicator library, the one store of indicator definitions of the process.
// It holds the indicators of the system file "Dat\Sys2.daf" and of the user's file
// "Self\Self.daf", their groups, the parameter values the user set for all goods
// ("Self\Param.QN"), the screening combination groups ("Self\XG_Ind_ZH20.dat") and the names of
// the common indicators ("Self\Ind_CY.dat"). Chart panes copy indicators out of it by name; the
// indicator dialogs write their changes back and save.
//
// Indicator file: string header "vdk ind v2.00" or "vdk ind v3.00", i32 file id, string first
// header text, string second header text, i16 count, then the engine's records (version 2
// Read (buffer, 1), version 3 ReadV3). Only version 3 is written. Combination file: "vdk ind ZH
// v2.00", i16 count, groups. Common-indicator file: "vdk ind CY v1.00", i16 count, strings.
//
// Readers keep every whole record read before damage; a count beyond the bytes left ends the
// reading, it reserves nothing. Saves replace the file atomically; a failed save leaves the old
// file, logs an ERROR line and returns 0.
#include "chart/indicators/QNInd.h"
#include "core/text/SortArray.h"
#include "platform/tavix/ParamValue.h"
#include "platform/tavix/QNIndGroup.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

class CXG_IndGroup;

#define IND_FILE_HEADER_V2 "vdk ind v2.00"
#define IND_FILE_HEADER_V3 "vdk ind v3.00"
#define IND_ZH_FILE_HEADER "vdk ind ZH v2.00"
#define IND_CY_FILE_HEADER "vdk ind CY v1.00"

class CQNIndClass
{
public:
    static CQNIndClass& GetInstance();

    CQNIndClass();
    ~CQNIndClass();
    CQNIndClass(const CQNIndClass&) = delete;
    CQNIndClass& operator=(const CQNIndClass&) = delete;

    // Reads an indicator file into the library (the first definition of a name wins), then
    // adds the four default groups 0-3 "其他". Returns the number of records read.
    int LoadIndFile(LPCSTR lpszPath);
    // Writes the library's indicators of that file id (all for 0) as a version 3 file.
    BOOL SaveIndFile(LPCSTR lpszPath, int nFileID, LPCSTR lpszHeader1);
    // After an edit: writes the file the indicator came from, "Dat\Sys2.daf" for file id 1 and
    // "Self\Self.daf" for 2, with an empty first header text. Indicators of any other file are
    // never written back (0).
    BOOL SaveFileOf(const CQNIndBase& ind);
    int LoadParamFile(LPCSTR lpszPath);
    BOOL SaveParamFile(LPCSTR lpszPath);
    // The combination and common-indicator files of the program folder.
    int LoadZHIndFile();
    int LoadCommonIndFile();
    int LoadZHIndFile(LPCSTR lpszPath);
    int LoadCommonIndFile(LPCSTR lpszPath);

    // Rebuilds the indicator's formula text from its lines and drawing functions.
    void BuildFormulaText(CQNIndBase& ind) const;

    // Index of the indicator of that name in m_arrInd, or -1.
    int FindInd(LPCSTR lpszName) const;
    // Empties every list (the combination groups are deleted).
    void RemoveAll();

    CSortArray<CQNIndGroup> m_arrGroup;
    CSortArray<CQNInd> m_arrInd;
    CSortArray<CParamValue> m_arrParamValue;
    CArray<CXG_IndGroup*, CXG_IndGroup*> m_arrZHGroup;
    CString m_strHeader2;
    int m_nFileID = 0;
    CString m_strHeader1;
    CStringArray m_arrCommonInd;
    // Records of a file whose name an earlier file already defined: the library keeps the first
    // definition, and these are written back with their own file so that saving it keeps them.
    CArray<CQNInd> m_arrShadowed;

private:
    void AddDefaultGroups();
};

// The paths the application loads at start-up, under the program folder.
CString GetSysIndFilePath();
CString GetSelfIndFilePath();
CString GetIndParamFilePath();
CString GetZHIndFilePath();
CString GetCommonIndFilePath();
