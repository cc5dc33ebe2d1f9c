#pragma once
// CGoodsTable: the one place where goods records live, sorted by goods id, loaded from
// "Dat\Goods5.dat" at start-up and written back at exit. Beside the records it holds the two
// character lists from which names get their pinyin initials ("Dat\HZ.dat", "Dat\DYZ.dat").
// Used from the user-interface thread only.
#include "core/goods/Goods.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <memory>

class CGoodsTable
{
public:
    CGoodsTable();
    ~CGoodsTable();
    CGoodsTable(const CGoodsTable&) = delete;
    CGoodsTable& operator=(const CGoodsTable&) = delete;

    // The record of that id; when absent a new one if bCreate is set, else null.
    CGoods* GetGoods(DWORD dwGoodsID, BOOL bCreate);
    // A copy of the goods list (id order).
    void GetAllGoods(CArray<CGoods*, CGoods*>& arrGoods) const;
    INT_PTR GetCount() const { return m_arrGoods.GetSize(); }

    // The goods file: i16 version, i32 count, then per goods its id and its record. Loading
    // keeps what was read before a damaged part. Saving writes every goods with a code other
    // than 0 and leaves the old file when there is none. Paths default to "Dat\Goods5.dat".
    BOOL Load(LPCSTR lpszPath = nullptr);
    BOOL Save(LPCSTR lpszPath = nullptr);

    // The character lists, one text line each: an initial letter, then the GBK characters
    // that have it. Paths default to "Dat\HZ.dat" and "Dat\DYZ.dat".
    void LoadHZ(LPCSTR lpszPath = nullptr);
    void LoadDYZ(LPCSTR lpszPath = nullptr);
    const CStringArray& GetHZList() const { return m_arrHZ; }
    const CStringArray& GetDYZList() const { return m_arrDYZ; }
    // The initial of the first line longer than one byte that holds the character; 0 if none.
    char GetHZInitial(WORD wChar) const;
    char GetDYZInitial(WORD wChar) const;

private:
    static void LoadList(LPCSTR lpszPath, CStringArray& arrLines, std::unique_ptr<char[]>& index);

    // The records by goods id without a search (a push of a whole market looks up every goods):
    // per market a directory of pages of kPageCodes codes, each made when a goods of its codes
    // is first entered. Codes lie in clusters, so a market takes a few dozen pages.
    static constexpr DWORD kPageShift = 9;
    static constexpr DWORD kPageCodes = 1u << kPageShift;
    static constexpr DWORD kMarkets = 128;
    static constexpr DWORD kPagesPerMarket = (1000000 + kPageCodes - 1) / kPageCodes;
    using CIndexPage = std::unique_ptr<CGoods*[]>;
    CGoods* FindIndexed(DWORD dwGoodsID) const;
    void EnterIndexed(CGoods* pGoods);
    std::unique_ptr<CIndexPage[]> m_ppDirectory[kMarkets];

    CArray<CGoods*, CGoods*> m_arrGoods;
    CStringArray m_arrHZ;
    CStringArray m_arrDYZ;
    // Initial by two-byte character code, built when a list is loaded.
    std::unique_ptr<char[]> m_pHZIndex;
    std::unique_ptr<char[]> m_pDYZIndex;
};

// The process-wide table, created on first use.
CGoodsTable* GetGoodsTable();
// Deletes the table with every record (at exit, after the goods file was saved).
void DestroyGoodsTable();
