/*
 * Chooses the title-list class for a news type number. The socket types share one class and pass
 * their number on; the others each have a class of their own.
 */
#include "core/news/NewsHttpData.h"
#include "core/news/NewsTitleData.h"

#include <new>

namespace news
{

CNewsTitleData* CreateNewsTitleData(IUpdateNewsTitleDataListener* pListener, int nType)
{
    switch (nType)
    {
    case 100:
    case 101:
    case 102:
    case 801:
    case 803:
    case 804:
    case 805:
    case 806:
        return new (std::nothrow) CNewsTitleData_Socket(pListener, nType);
    case 700:
        return new (std::nothrow) CNewsTitleData_Stock(pListener);
    case 701:
        return new (std::nothrow) CNewsTitleData_Focus(pListener);
    case 707:
        return new (std::nothrow) CNewsTitleData_ZXXW(pListener);
    case 710:
        return new (std::nothrow) CNewsTitleData_ZXGG(pListener);
    case 802:
        return new (std::nothrow) CNewsTitleData_WQCompany(pListener);
    // Null stands for an unknown type as well as for failed memory, so callers must test the
    // result, which they then own.
    default:
        return nullptr;
    }
}

} // namespace news
