#pragma once
// The cloud stores on an HttpService (answer forms in docs/testkit.md):
//   POST /RoDuzuzUre/api/GetValueByKeyVexo   the key-value portal's read, all in the query
//        (uid, pid, token, type, name, time): {"RtState":0,"Data":"<value>"}, the value
//        escaped once more than JSON needs (as the portal keeps it); a missing key gives
//        RtState 0 and an empty Data
//   POST /RoDuzuzUre/api/SetKeyValueVexo     the portal's write (the same and value): stores
//        the value per uid, type and name (an empty value removes it): {"RtState":0}
//   GET  /pstock/view/pstockapi.php          the stock service's actions per uin: show, add,
//        del, order, showalert, updalert; show and showalert answer in the service's own text
//        form (see docs/testkit.md), the others JSON
//   GET  /pstock/view/manage.php             the stock service's notes: upd
// A request without a uid (uin) or token (key) is refused (RtState 1, retcode -1); a portal
// request that carries a body answers 400.
//
// Faults: the store's value under CloudFaultKey(route) ("get", "set", "pstock", "manage")
// makes that route misbehave: "rtstate:N" (a non-zero state), "http500", "nonjson", "empty"
// (200 with no body), "half" (the first half of the normal body, as if it were all) or
// "slow:MS" (answers after MS milliseconds), optionally followed by "*N" for the next N
// requests only (the key is removed after the last) or "@N" to let the next N requests pass
// first.
#include "testkit/HttpService.h"

#include <string>

namespace testkit
{

void AddCloudPages(HttpService& service);

inline std::string CloudFaultKey(const std::string& route)
{
    return "cloud/fault/" + route;
}
// The store key of a portal value.
inline std::string CloudValueKey(const std::string& uid, const std::string& type,
                                 const std::string& name)
{
    return "cloud/value/" + uid + "/" + type + "/" + name;
}
// The store key of the stock service's state of one uin ("list", "alert/<code>",
// "notes/<code>").
inline std::string StockServiceKey(const std::string& uin, const std::string& what)
{
    return "pstock/" + uin + "/" + what;
}

} // namespace testkit
