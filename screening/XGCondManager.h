#pragma once
// CXGCondManager: the catalogue of every screening condition the server understands, read once
// from the program folder's signed "XuanguXML\XuanguConfig.xml", the table that scales stored
// values for display, and the per-category stock distribution cache with its request (34001)
// and its file "XuanGuData.dat". Every screening view builds its records from the catalogue.
#include "core/quotes/XuanGuStockData.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/wqc/NetworkData.h"
#include "screening/XGCondItem.h"

#include <map>
#include <vector>

class TiXmlDocument;

// The category id of a caption, the key of the distribution cache; -1 for any other caption.
int GetXGCategoryId(const CString& strCaption);

class CXGCondManager : public ISockDataListener
{
public:
    CXGCondManager();
    virtual ~CXGCondManager();
    CXGCondManager(const CXGCondManager&) = delete;
    CXGCondManager& operator=(const CXGCondManager&) = delete;

    // The catalogue, made on first use.
    static CXGCondManager& GetInstance();

    void OnSockDataRefreshed(CNetworkData* pData) override;
    // Empties the list, then reads "XuanguXML\XuanguConfig.xml" of the folder (the program
    // folder, with its trailing backslash) through its signed twin. Returns 1; a file that does
    // not load leaves the catalogue empty.
    virtual BOOL Load(const CString& strFolder);
    virtual int GetCount() const;

    // Reads a parsed catalogue document into the list (after what it holds).
    void ReadCatalogue(const TiXmlDocument& document);

    // Copies the first set of that name; FALSE when there is none.
    BOOL FindSet(const CString& strName, CXGCondSet& set) const;
    const std::vector<CXGCondSet>& GetSets() const { return m_arrSets; }

    // The divisor between stored and shown values of a caption; 1 when it has none.
    int GetUnitScale(const CString& strCaption) const;

    // The entry's SelMode and ID, and the filter's operators (4, 3, 1 when the entry has no
    // such filter). Loads the catalogue from the program folder first when it is empty. FALSE
    // (outputs untouched) when the entry is unknown.
    BOOL GetCondInfo(const CString& strEntry, const CString& strFilter, BYTE& cOper1, BYTE& cOper2,
                     BYTE& cOperType, BYTE& cSelMode, int& nID);

    // The distribution cache: read at start-up, written at exit when a reply came, asked for
    // after each data-server login. The folder is the program folder unless given.
    void LoadCache();
    void LoadCache(const CString& strFolder);
    void SaveCache();
    void SaveCache(const CString& strFolder);
    // Sends 34001 on the shared data-server connection when it is connected; FALSE otherwise.
    BOOL RequestStockDistribution();
    // The counts (replacing the list), the largest count and the range of a category caption;
    // FALSE (outputs untouched) when the caption has no id or the cache no record of it.
    BOOL GetStockData(const CString& strCaption, CWordArray& arrCounts, int& nMaximum, int& nLow,
                      int& nHigh);
    CXuanGuDistributionCache& GetCache() { return m_cache; }

protected:
    std::vector<CXGCondSet> m_arrSets;

private:
    CXuanGuDistributionCache m_cache;
    std::map<CString, int> m_mapScale;
};
