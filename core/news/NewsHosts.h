#pragma once
// Where the web news lists come from: one host per outside service, each a setting of the
// section "Web" of the settings file, so that a test or a local run can point them at its own
// HTTP service:
//
//   [Web]
//   VexoNewsHost=http://newsapi.vexo.com        the parent brand's finance-news API (headlines)
//   StockNewsHost=http://stocknews.vexo.com     the parent brand's stock-news pages
//   StockAppHost=http://stockapp.vexo.com       the parent brand's stock-app API (announcements)
//   WQNewsHost=http://news.ubpelvar.com         the maker's news service
//   EventDataHost=http://data.ubpelvar.com      the maker's data service (big events)
//   NewsByUrlHost=http://open.quonk.com         the partner's news-by-address service (bodies)
//
// A missing or blank value gives the default. Each is scheme, host and port without a
// trailing '/'.
#include "platform/win/base/String.h"

namespace news
{

CString GetVexoNewsHost();
CString GetStockNewsHost();
CString GetStockAppHost();
CString GetWQNewsHost();
CString GetEventDataHost();
CString GetNewsByUrlHost();

} // namespace news
