#pragma once
// The index commentary service's answers (a JSON array whose first element holds "CDate",
// "Title1" and "Content"), read apart from the overview block that asks for them so that they
// can be run on their own.
#include "platform/win/base/String.h"

namespace indexcommentary
{

// What a commentary shows: the date as shown, the title and the body without its markup.
struct Commentary
{
    CString strDate;
    CString strTitle;
    CString strBody;
};

// The "CDate" of an answer; empty when it has none or is no JSON.
CString ReadAnswerDate(const CString& strAnswer);
// Whether a cycle shows the morning answer over the closing one: the newer by date, the
// morning one on a tie, never an empty answer over one with text.
bool ChoosesMorning(const CString& strMorningAnswer, const CString& strMorningDate,
                    const CString& strClosingAnswer, const CString& strClosingDate);
// The date as shown: the year's "YYYY-" taken out, "MMDD" written "MM-DD".
CString ShortDate(const CString& strDate, int nYear);
// The markup of a commentary's body taken out, blanks and empty lines folded.
CString CleanHtml(const CString& strHtml);
// The body as the news reader's HTML: the text escaped, its lines made paragraphs.
CString ArticleHtml(const CString& strBody);
// The commentary of an answer (its date shortened for the year nYear); false, with nothing
// filled, when the answer is no JSON.
bool ReadCommentary(const CString& strAnswer, int nYear, Commentary& out);

} // namespace indexcommentary
