#pragma once
// The data services' index commentary on an HttpService:
//   GET /softservices/DataServices/IndexZP/3070102   the morning commentary
//   GET /softservices/DataServices/IndexSP/3070102   the closing commentary
// Each answers the store's value under its key when set (UTF-8 JSON, or anything a test wants to
// try), with the status stored under the key plus kIndexReportStatusSuffix when that is set;
// otherwise a sample: the latest weekday's morning commentary at 08:40:00 that the clock has
// passed (China time), and the weekday before's closing one at 15:30:00, both long enough not
// to fit an overview's block.
#include "testkit/HttpService.h"

#include <string>

namespace testkit
{

constexpr const char* kIndexReportMorningKey = "dataservices/IndexZP";
constexpr const char* kIndexReportClosingKey = "dataservices/IndexSP";
constexpr const char* kIndexReportStatusSuffix = "/status";

void AddIndexReportPages(HttpService& service);

// One answer: a JSON array of one object with the UTF-8 strings "CDate", "Title1", "Content".
std::string IndexReportJson(const std::string& date, const std::string& title,
                            const std::string& content);

} // namespace testkit
