#pragma once
// Readers of what web pages and HTTP services hand the program, kept apart from the windows
// and clients that receive them so that they can be run on their own.
#include "platform/win/base/String.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

// The login page's result: "result" followed by two characters (normally "='") and a quoted
// value "user~token~nick" (a run of "~" is one separator; the nickname \u-escaped, the user
// name when missing). FALSE when there is no result or no user name.
BOOL ParseWebLoginResult(const CString& strHtml, CString& strUser, CString& strToken,
                         CString& strNickName);

// The usage statistics' filter document (UTF-8 XML): each <filter id="..."/> switches off the
// group of the id (its hundreds), "all" every action. FALSE, with nothing filled, when the text
// does not parse.
BOOL ParseUsageFilter(std::string_view text, std::vector<int>& groups, BOOL& bAll);

// The filter's address, [UA] FilterURL of the "ua.ini" at the path (empty when none).
CString ReadUsageFilterUrl(const CString& strIniPath);

// A signature-indicator tip of "mlxtips.xml" (chartdialogs/MLXTipManager.h).
class CMLXTip
{
public:
    enum
    {
        TYPE_COUNT = 1,
        TYPE_DATE = 2,
    };

    virtual ~CMLXTip() = default;

    int m_nType = 0;
    // TYPE_COUNT: the tip day it shows on (1 the first); TYPE_DATE: the server date (yyyymmdd).
    int m_nValue = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strPage; // GBK
};

// The tips list: a root element of any name whose children "mlx" carry "type" ("count" or
// "date"), "time", "width", "height" and "url" (UTF-8); reading starts at the first "mlx" and
// goes on through every element after it, skipping those of another type, a size that is not
// positive or no url. False when the text has no root element.
bool ParseMLXTips(const char* pText, size_t nLength, std::vector<CMLXTip>& tips);

// A user-center tip of "Help\trigger\userhomeupdate.xdat" and of the list the maker publishes
// (shell/usercenter/UserHomeTip.h), by its type.
struct UserHomeTip
{
    int nType = 0;
    CString strName; // GBK in memory, UTF-8 in files
    CString strUrl;
    CString strTimestamp;
    int nShow = 0; // how many more times it may show
};

using UserHomeTipMap = std::map<int, UserHomeTip>;

// The tips list (UTF-8 XML): every "tip" child of the root with "type", "name", "url",
// "timestamp" and "show"; of two tips of one type the first stays. FALSE when the text has no
// root element.
BOOL ParseUserHomeTips(const char* pszUtf8, size_t nLength, UserHomeTipMap& tips);
