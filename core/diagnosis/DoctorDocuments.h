#pragma once
// The diagnosis documents: their types, and the values the blocks take out of each one.
//
// Types 10000 to 80000 are JSON objects whose "root" array holds the sections (one element as a
// rule); each extraction walks the paths it names below every root element. Only string members
// are taken (numbers travel as strings); a member that is missing or of another kind is skipped.
// An extraction answers 0 when the text was read as a JSON object (also when "root" is missing
// or no array: nothing is taken then), -1 when it is no JSON object or an element on a walked
// path is no object; outputs filled before a failure keep their values. Single texts are
// assigned (the last item that has the member wins), lists are appended in document order,
// "line" texts get each value followed by "\n".
//
// Type 90000, the home lists (goods id 999999999), is read with JsonCpp.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

#include <string>
#include <vector>

namespace doctor
{

enum DocumentType
{
    kCompanyDocument = 10000,
    kStockNewsDocument = 20000,
    kIndustryBackgroundDocument = 30000,
    kRatingDocument = 40000,
    kStockTrendDocument = 50000,
    kIndustryNewsDocument = 60000,
    kSectorTrendDocument = 70000,
    kInstitutionsDocument = 80000,
    kHomeListsDocument = 90000,
};

// The key goods of the home lists document.
constexpr int kHomeListsGoodsID = 999999999;

} // namespace doctor

// 40000: top/data {Summarize, HowToDo, Con, TotalScore, IndustryType}; stock_tech and
// stock_texture: their "title", and group/data "Bright" lines (empty ones left out).
int ParseDoctorRating(const CString& strText, CString& strSummarize, CString& strHowToDo,
                      CString& strCon, CString& strTotalScore, CString& strIndustryType,
                      CString& strTechText, CString& strTechTitle, CString& strTextureText,
                      CString& strTextureTitle);

// 50000: top/data, four entries an item: info, techdes, TodayDes, LongDes (empty for a missing
// one).
int ParseStockTrend(const CString& strText, CStringArray& arrItems);

// 70000: top/data "info".
int ParseSectorTrend(const CString& strText, CString& strInfo);

// 10000: XWord/data TYPE "company" -> its DES; result/group/data "info" -> check results;
// top/data "info" -> summary; grow/graph/data "Date" and "line".
int ParseCompanyOperation(const CString& strText, CString& strCompany, CStringArray& arrResults,
                          CString& strSummary, CStringArray& arrDates, CStringArray& arrValues);

// 10000: XWord/data TYPE "industry" -> its DES.
int ParseIndustryKeyword(const CString& strText, CString& strIndustry);

// 10000: XDataIndustry/data "less", "more", "new", "quit".
int ParseIndustryCompare(const CString& strText, CString& strLess, CString& strMore,
                         CString& strNew, CString& strQuit);

// 10000: XData/data TYPE and Value: "主营收入增长率", "每股现金流", "净利润增长率".
int ParseGrowthItems(const CString& strText, CString& strRevenueGrowth, CString& strCashFlow,
                     CString& strProfitGrowth);

// 30000: stockinfo/data "info"; the "title" lines of evaluate, grow, posi and rank (empty ones
// too); nowfuture/data "cur" and "future".
int ParseIndustryBackground(const CString& strText, CString& strPosition, CString& strEvaluation,
                            CString& strCurrent, CString& strFuture);

// 20000: recentNews/data Date, DES, Info, NewsID (each list only where present; emptied first);
// top/data "info" -> summary.
int ParseStockNews(const CString& strText, CString& strSummary, CStringArray& arrDates,
                   CStringArray& arrDescriptions, CStringArray& arrInfos, CStringArray& arrNewsIDs);

// 60000: news/data date, effect, title, NewsID (emptied first).
int ParseIndustryNews(const CString& strText, CStringArray& arrDates, CStringArray& arrEffects,
                      CStringArray& arrTitles, CStringArray& arrNewsIDs);
int ParseIndustryNewsTitles(const CString& strText, CStringArray& arrTitles);

// 80000: CapitalInOutGraph/data TradeDate, NetCapital; share/data Rate, EndDate;
// CapitalInOut/data Type, Capital; info/data "info" -> summary.
int ParseInstitutions(const CString& strText, CString& strSummary, CStringArray& arrTradeDates,
                      CStringArray& arrNetCapitals, CStringArray& arrCapitalTypes,
                      CStringArray& arrCapitals, CStringArray& arrEndDates, CStringArray& arrRates);

// One row of a home list as the document gives it.
struct DoctorHomeEntry
{
    CString strChange;
    CString strCode;
    CString strName;
    CString strValue;
};

// One list of the home document: its "type" ("RisenTexture", "MedicalStar", "MostHot") and the
// data entries of each of its groups.
struct DoctorHomeList
{
    CString strType;
    std::vector<std::vector<DoctorHomeEntry>> groups;
};

// 90000 with JsonCpp: root/item {type, group/data {Change, SecuCode, SecuName, Value}}. A text
// JsonCpp cannot read is reported on the console ("Failed to parse configuration\n" and the
// reader's errors) and gives false with no lists; elements of the wrong kind are skipped.
bool ParseDoctorHomeLists(const CString& strText, std::vector<DoctorHomeList>& lists);
