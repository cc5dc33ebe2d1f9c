#pragma once
// The signature-indicator tips on an HttpService:
//   GET /mlx/mlxtips.xml        the tips list (UTF-8 XML): the store's value under kMLXTipsKey
//        when set, else three tips "by count" (days 1, 2 and 3) on the host the client asked
//   GET /mlx/tip<N>.html        the page of tip N: a title bar that it makes the drag area
//        (window.external.OnSetDragArea), a close button "closeButton" (OnCloseHtml) and a
//        button "moreButton" that opens the user center's lesson page (OnUserHomeMLX; the
//        page itself is one of the user-center pages, AddUserCenterPages)
#include "testkit/HttpService.h"

#include <string>
#include <vector>

namespace testkit
{

constexpr const char* kMLXTipsKey = "mlx/tips";

void AddMLXTipPages(HttpService& service);

// A tips list of one "mlx" element per tip given: type word, time, width, height, url.
struct MLXTipSpec
{
    std::string type;
    int time;
    int width;
    int height;
    std::string url;
};
std::string MLXTipsXml(const std::vector<MLXTipSpec>& tips);

} // namespace testkit
