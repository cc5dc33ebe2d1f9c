#pragma once
// CDataDrawTool: the user's drawings, one record per stock and chart period ("%d.%d": goods id,
// data type * 1000 + period) whose items are the drawn objects' saved forms, kept in the
// user's folder "DrawTool" and in the cloud under the data type "dt".
//
// Records are read on the order-keeping document model, and each item's text is taken from the
// file as it stands: an item this program cannot make keeps that text in the object list and
// the next save writes it back byte for byte. A record file that is no record is moved aside
// (".bad" added to its name) and the record starts empty.
//
// The store works on local files alone from start-up: before any login it is the shared guest
// folder's, local only, so what is drawn then is kept (and offered to the account at its
// login like every guest's data); a signed-in user's store uploads every save.
#include "core/cloud/CloudClientWithIndex.h"
#include "core/cloud/DataInterface.h"
#include "core/text/JsonModel.h"

#include <string_view>
#include <vector>

class CBoxTool;
class CDrawObjectList;

class CDataDrawTool : public CDataInterface, public CCloudClientWithIndex
{
public:
    explicit CDataDrawTool(const UserDataIdentity& identity);
    ~CDataDrawTool() override;

    // The process-wide store; null until made.
    static CDataDrawTool* GetInstance();
    // The process-wide store, made on the current identity when missing (the charts call it,
    // so a store exists before the user data is set up).
    static CDataDrawTool* CreateInstance();
    static void DeleteInstance();
    // A new object for a saved class name, or null (the factory's one table).
    static CBoxTool* MakeToolByClassName(const char* pszName);

    // Unless local only: an empty or null text starts the download, a record text its upload.
    void Download(const char* pszWhat) override;
    void Command(const char* pszCommand) override;
    // The record's items into the CDrawObjectList at nArg (appended); FALSE when the record
    // does not load.
    BOOL EnumRecords(const char* pszName, INT_PTR nArg) override;
    // The record from a CDrawObjectList (its nCount entries); no entries delete the record.
    BOOL WriteRecord(const char* pszName, const void* pItems, int nCount) override;
    BOOL HasLocalData() override;
    // The guest's drawings merged record by record (never into a local-only store).
    BOOL MergeFrom(CDataInterface* pTwin) override;

    // The cloud client's hooks.
    void OnDownloadFinished(const CString& strName) override;
    bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg) override;
    bool GetItemText(const void* pItems, int nIndex, CString& strText) override;

    // One saved item: its object appended; false when the item has no class name or names a
    // class the factory does not know (the caller keeps its text).
    bool OnRecordItem(const CString& strName, const json::UnknownElement& item,
                      CDrawObjectList* pObjects);
};

// The texts of the items of a record's "dat" array as they stand in the record text; false
// when the text is no object or its "dat" member is no array.
bool SplitDrawRecordItems(std::string_view text, std::vector<std::string_view>& arrItems);
