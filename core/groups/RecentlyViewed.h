#pragma once
// CRecentlyViewed: the goods the user looked at last, newest first, at most 30 A-share stocks.
// Stored as the user's group "最近浏览" of the category "自定义板块": read on first use,
// written back on every change. Used from the user-interface thread only.
#include "platform/win/base/Collections.h"
#include "platform/win/base/WinDef.h"

#define RECENTLY_VIEWED_MAX 30

class CRecentlyViewed
{
public:
    static CRecentlyViewed& GetInstance();

    // Puts an A-share stock in front (moving it there when listed further down); other ids
    // are ignored. Returns TRUE when the list changed and was written.
    BOOL AddGoods(DWORD dwGoodsID);
    // The list, newest first (read on first use).
    const CArray<DWORD, DWORD>& GetGoodsIDs();
    // Forgets the list so that the next use reads the group file again (another program
    // folder or user).
    void Unload();

    // Whether an id may stand in the list: an A-share stock, no index of any kind.
    static BOOL IsAccepted(DWORD dwGoodsID);

private:
    CRecentlyViewed() = default;
    void LoadOnce();

    CArray<DWORD, DWORD> m_arrIDs;
    BOOL m_bLoaded = FALSE;
};
