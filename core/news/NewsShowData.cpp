/*
 * Keeps the one registry of show records for the process and makes new records, each pushed into
 * it before its address is returned.
 */
#include "core/news/NewsShowData.h"

#include <new>

CSafeQueue<_news_content_show_data>& GetNewsShowDataQueue()
{
    static CSafeQueue<_news_content_show_data> queue;
    return queue;
}

_news_content_show_data* NewNewsShowData()
{
    auto* pData = new (std::nothrow) _news_content_show_data;
    if (pData == nullptr)
        return nullptr;
    GetNewsShowDataQueue().Push(pData);
    return pData;
}
