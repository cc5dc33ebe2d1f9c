#pragma once
// The diagnosis document store. For now it keeps the documents of this run in memory; the
// chunk file "L2Data\DoctorInfo.dat" behind it comes with the diagnosis subsystem.
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/WinDef.h"

#include <map>
#include <utility>
#include <vector>

// The 32-byte key of a diagnosis document.
struct CNewsIndex
{
    INT32 nGoodsID = 0;
    INT32 nType = 0;
    UINT32 nLength = 0;   // L: bytes of the stored text form
    BYTE digest[16] = {}; // MD5 of those L bytes
    UINT32 nPacked = 0;   // P: packed length, 0 when the stored bytes are the text form

    // The number of stored bytes: P when it is not 0, else L.
    UINT32 StoredSize() const { return nPacked != 0 ? nPacked : nLength; }
    // Goods id, then type (the order of a request's keys).
    UINT64 GetSortKey() const
    {
        return (static_cast<UINT64>(static_cast<UINT32>(nGoodsID)) << 32) |
               static_cast<UINT32>(nType);
    }
};

class CInfoFile
{
public:
    static CInfoFile& GetInstance();

    // Stores StoredSize() bytes under the key's goods id and type, replacing an older entry of
    // the same goods id and type; 0, or -1 without bytes.
    int Write(const CNewsIndex& key, const BYTE* pData);

    // The text of the goods' company document (type 10000 to 19999): 0, 100 when there is
    // none, -1 when it cannot be read. The text is emptied first.
    int ReadCompanyText(INT32 nGoodsID, CString& strText);

    // Appends the text of every key it holds (goods id and type) to arrTexts, and the stored
    // header of each such key to arrFound. 0 when at least one text was read; otherwise 100
    // when a key is not in the store at all, -1 when the keys were there but none could be
    // read (a packed entry, or bytes that hold no text).
    int ReadStrings(CStringArray& arrTexts, CSortArray<CNewsIndex>& arrFound,
                    const CSortArray<CNewsIndex>& arrKeys);

private:
    CInfoFile() = default;

    struct Entry
    {
        CNewsIndex key;
        std::vector<BYTE> bytes;
    };
    CCriticalSection m_lock;
    std::map<std::pair<INT32, INT32>, Entry> m_entries;
};
