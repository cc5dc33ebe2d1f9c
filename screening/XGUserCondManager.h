#pragma once
// CXGUserCondManager: the user's saved screening condition sets, in the folder "XuanGu\" of
// the user's data folder. The current file is "xguser.json"; three older files, one per
// screening kind, are still read, their sets moved into "xguser.json" and the files emptied.
// Every change saves at once through the screening settings' cloud copy (CDataXuanGu).
//
// The files are read by member position: every member must stand where the writer puts it. A
// file that is not read to its end is never written over unseen: its original is kept beside
// it (NAME.json.bak, then .bak2 ...) before the next write of that file.
#include "screening/XGCondManager.h"

class CXGUserCondManager : public CXGCondManager
{
public:
    static CXGUserCondManager& GetInstance();

    // Empties the list and reads the four files of the folder (ending in a backslash); when the
    // older files gave sets, saves so that they all stand in "xguser.json".
    BOOL Load(const CString& strFolder) override;

    // A saved set holds as many items as the given one and each of them.
    BOOL HasSameConditions(const CXGCondSet& set) const;
    // FALSE when a set of that name exists; else appended and saved.
    BOOL AddSet(const CXGCondSet& set);
    // The first set of that name takes over the given one, saved; FALSE when there is none.
    BOOL ReplaceSet(const CXGCondSet& set);
    // The first set of that name removed, saved; FALSE when there is none.
    BOOL RemoveSet(const CString& strName);
    // The last saved set; FALSE when there is none.
    BOOL GetLastSet(CXGCondSet& set) const;
    // Writes the list (WriteUserSets).
    BOOL SaveUserSets();
};

// Reads the four files of a folder (the older kind files, the pattern file, then
// "xguser.json") into the list; returns how many sets the three older files gave.
int ReadUserCondFiles(const CString& strFolder, std::vector<CXGCondSet>& arrSets);

// The "xguser.json" text of a list for a user: members in their fixed order, no white space.
CString BuildUserCondText(const std::vector<CXGCondSet>& arrSets, const CString& strUser);
// The text the older file of that name (without extension) gets whenever the sets are saved.
CString BuildLegacyCondText(const CString& strName, const CString& strUser);

class CDataXuanGu;

// Saves the list as "xguser.json" and the three older files' empty texts through the given
// screening object or else the registry's, each uploaded after its save; without either the
// files are written locally for the current user and nothing is uploaded.
BOOL WriteUserSets(const std::vector<CXGCondSet>& arrSets, CDataXuanGu* pData = nullptr);

// Before a screening condition file is written: a file that was read only in part is kept
// beside it first. False when it could not be kept (the write must not go ahead).
bool KeepPartlyReadCondFile(const CString& strPath);
