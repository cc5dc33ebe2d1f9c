#pragma once
// _news_content_show_data: a news item with the window to tell, handed by a posted message to a
// view that shows its body (1424 to a body block, 3025 to the reader popup). The sender makes
// it with NewNewsShowData (registered at once), fills it and posts its address; the receiver
// takes it out of the registry before use, ignores an address that is not registered, and
// deletes it. What is never received is deleted with the registry at exit.
#include "core/news/NewsTitle.h"
#include "core/threads/SafeQueue.h"
#include "platform/win/base/WinDef.h"

struct _news_content_show_data
{
    news::CNewsTitle item;
    // Told when the item has been read (1124) and, by the reader popup, when it closes (1125).
    HWND hNotifyWnd = nullptr;
};

// Messages of the news views.
constexpr UINT WM_NEWS_ITEM_READ = 1124;     // to the notify window: wParam a registered item
constexpr UINT WM_NEWS_READER_CLOSED = 1125; // to the notify window, from the reader popup
constexpr UINT WM_NEWS_SHOW_IN_BLOCK = 1424; // to a body block: wParam a registered record
constexpr UINT WM_NEWS_LIST_PICKED = 3025;   // to the parent: wParam a registered record
constexpr UINT WM_NEWS_PREV_NEXT = 3026;     // to the page: wParam a registered item, lParam 1 next

CSafeQueue<_news_content_show_data>& GetNewsShowDataQueue();
// A new record with an empty item, already registered; null only when none could be made.
_news_content_show_data* NewNewsShowData();
