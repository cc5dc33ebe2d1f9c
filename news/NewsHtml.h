#pragma once
// The HTML of the news web control, as texts: the clean-up of a body from the news services,
// the fill of the templates' placeholders and the lines of the list template. Every text is
// GBK.
//
// Bodies come from outside and land in a page with a native bridge: after the clean-up only a
// list of harmless tags and attributes stays (no script, no event attribute, no frame, object
// or embed, no script address), and titles, sources and dates go in as escaped text.
#include "core/news/NewsTitle.h"
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"

namespace news
{

// The placeholders of the templates, each replaced wherever it stands.
extern const char* const kNewsTitleMark; // "新闻标题": the title
extern const char* const kNewsBodyMark;  // "下载中": the body
extern const char* const kNewsDateMark;  // "日期": the source and date line
extern const char* const kNewsListMark;  // "内容列表": the list (list template only)
// What the URL of the article templates' previous and next links contains.
extern const char* const kNewsPrevMark; // "#上一篇"
extern const char* const kNewsNextMark; // "#下一篇"

// The body's clean-up as the services' texts need it: line breaks become paragraphs, the
// entities are decoded, doubled breaks, comments, spans, bracketed tags, links and font and
// bold tags go, and a body that does not start with a paragraph is wrapped in one. No
// sanitising: see CleanNewsBody.
CString TidyNewsBody(const CString& strBody);
// Keeps of an HTML text only the harmless tags and attributes; the content of script, style,
// frames, objects and the like goes with them, and a '<' or '>' that is no tag becomes text.
CString SanitizeNewsHtml(const CString& strHtml);
// Both: what the control writes into its template.
CString CleanNewsBody(const CString& strBody);

// A text as HTML text: & < > and the double quote escaped.
CString EscapeNewsHtml(const CString& strText);

// The date an article shows: its first 10 characters for the types 101, 102, 803, 806 and 900,
// else its first 16 (the whole text when shorter).
CString GetNewsArticleDate(const CNewsTitle& title);
// The date a list line shows: type 101 its first 16 characters, 102 its first 10, others the
// whole text.
CString GetNewsListDate(const CNewsTitle& title);

// The article template filled in one pass over the template only: the title and the source
// and date go in escaped ("来源：<source>&nbsp;&nbsp;<date>", or the date alone without a
// source), the body as it is (already cleaned). A placeholder inside a filled-in text stays
// text.
CString FillNewsTemplate(const CString& strTemplate, const CString& strSource,
                         const CString& strTitle, const CString& strDate,
                         const CString& strBodyHtml);
// The list's lines: one link per item calling the page's OnJSCallListClick with its index.
CString MakeNewsListLines(const CSortArray<CNewsTitle>& arTitles);
// The list template with its list placeholder replaced by the lines.
CString FillNewsListTemplate(const CString& strTemplate, const CString& strLines);

} // namespace news
