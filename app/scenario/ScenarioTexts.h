#pragma once
// Reading what a block shows from the texts it drew: a field's value, a column of a list and
// whether the column is in order. Texts are UTF-8, places in screen coordinates.
#include "platform/win/user/WinUser.h"

#include <string>
#include <vector>

namespace scenario
{

struct DrawnText
{
    std::string text;
    RECT rc;
    std::string drawer; // the class of the window that drew it, for the failure's message
};

// The values a field names among the texts drawn:
//   "*"            every text;
//   "LABEL"        for each text holding the label, what follows the label in it, or else the
//                  nearest text drawn right of it on its row;
//   "COLUMN:ROW"   the text under the column's header on the row of the text ROW (a list's
//                  cell: "金额:上证指数").
// Empty, with why, when the label (or the header or the row) is not drawn.
std::vector<std::string> FieldValues(const std::vector<DrawnText>& texts, const std::string& field,
                                     std::string& why);

// Whether a drawn text names what a scenario asks for: the same text, blanks around it aside,
// or a list's header with its sort mark ("涨幅↓" names 涨幅).
bool TextNames(const std::string& drawn, const std::string& wanted);

// The texts under a column's header, top to bottom, one a row (a header drawn with a sort mark
// after its name counts: "涨幅↓" heads 涨幅). False, with why, when no header is drawn.
bool ColumnValues(const std::vector<DrawnText>& texts, const std::string& column,
                  std::vector<std::string>& values, std::string& why);

// A number as the lists show it: "+1.61%", "26.33万", "1.039亿", "-7.95", "0.00". False for
// what holds no number ("---", "--", "", a name).
bool ParseShownNumber(const std::string& text, double& value);

// Whether the values are in order: numbers ascending or descending, and the rows without a
// number after every row with one. False, with why (the row and its neighbour), when not; a
// column of fewer than two numbers cannot show an order and fails too.
bool IsInOrder(const std::vector<std::string>& values, bool descending, std::string& why);

} // namespace scenario
