/*
 * Works out what a block shows from the texts it drew, going only by their content and rectangles.
 * A column's header is found first, then a row, and a cell is whatever lies where the two meet;
 * FieldValues and ColumnValues share these steps. The strings ColumnValues fills in have the form
 * IsInOrder takes, which turns each into a number with ParseShownNumber. No state is kept between
 * calls, and the pointers used inside refer to the caller's vector. The reason in why is written
 * only on failure, so otherwise it keeps what it held before.
 */
#include "app/scenario/ScenarioTexts.h"

#include <algorithm>
#include <cstdlib>

namespace scenario
{

namespace
{

// UTF-8 of the units and marks the lists draw.
const std::string kWan = "\xE4\xB8\x87";       // 万
const std::string kYi = "\xE4\xBA\xBF";        // 亿
const std::string kArrowDown = "\xE2\x86\x93"; // ↓
const std::string kArrowUp = "\xE2\x86\x91";   // ↑

std::string TrimText(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

int TextMidY(const RECT& rc)
{
    return (rc.top + rc.bottom) / 2;
}

// Only the middle of t has to fall within row, edges included, so texts of different heights still
// share a row. With a row of 100 to 120, a text of 112 to 130 has its middle at 121 and is off it.
bool TextOnRowOf(const DrawnText& t, const RECT& row)
{
    const int mid = TextMidY(t.rc);
    return mid >= row.top && mid <= row.bottom;
}

bool IsTextHeaderOf(const std::string& text, const std::string& column)
{
    const std::string t = TrimText(text);
    if (t == column)
        return true;
    if (t.rfind(column, 0) != 0)
        return false;
    // Only a sort mark may follow the name; otherwise a column whose name merely begins with the
    // wanted one would match too.
    const std::string rest = TrimText(t.substr(column.size()));
    return rest == kArrowDown || rest == kArrowUp;
}

// Takes the topmost match, since the same words may be drawn again further down; of two at the
// same height, the first in the vector wins. Null when none matches.
const DrawnText* FindTextHeader(const std::vector<DrawnText>& texts, const std::string& column)
{
    const DrawnText* header = nullptr;
    for (const DrawnText& t : texts)
        if (IsTextHeaderOf(t.text, column) && (!header || t.rc.top < header->rc.top))
            header = &t;
    return header;
}

// A list's cell: the texts of a row whose middle lies under the column's header (with a few
// pixels of slack either side), joined in the order they end, since a list draws a value and
// its unit ("+0.75" and "%") as texts of their own, aligned right. Empty when none.
std::string TextCellOf(const std::vector<DrawnText>& texts, const DrawnText& header,
                       const RECT& row)
{
    constexpr int kSlack = 8;
    std::vector<const DrawnText*> parts;
    for (const DrawnText& t : texts)
    {
        const int mid = (t.rc.left + t.rc.right) / 2;
        // The header is left out by its address, not its words, so a cell with the same words
        // still counts. A header spanning 100 to 160 takes texts whose middle lies from 92 to 168.
        if (&t == &header || !TextOnRowOf(t, row) || TrimText(t.text).empty() ||
            mid < header.rc.left - kSlack || mid > header.rc.right + kSlack)
            continue;
        parts.push_back(&t);
    }
    std::sort(parts.begin(), parts.end(),
              [](const DrawnText* a, const DrawnText* b) {
                  return a->rc.right != b->rc.right ? a->rc.right < b->rc.right
                                                    : a->rc.left < b->rc.left;
              });
    std::string cell;
    for (const DrawnText* t : parts)
        cell += TrimText(t->text);
    return cell;
}

} // namespace

bool TextNames(const std::string& drawn, const std::string& wanted)
{
    return IsTextHeaderOf(drawn, wanted);
}

std::vector<std::string> FieldValues(const std::vector<DrawnText>& texts, const std::string& field,
                                     std::string& why)
{
    std::vector<std::string> values;
    if (field == "*")
    {
        for (const DrawnText& t : texts)
            values.push_back(TrimText(t.text));
        if (values.empty())
            why = "no text is drawn";
        return values;
    }
    const size_t colon = field.find(':');
    // Both sides of the colon must hold something, so a field such as "LABEL:" is looked up as a
    // label. The first colon splits, so a row's text may itself contain colons.
    if (colon != std::string::npos && colon > 0 && colon + 1 < field.size())
    {
        const std::string column = field.substr(0, colon);
        const std::string rowText = field.substr(colon + 1);
        const DrawnText* header = FindTextHeader(texts, column);
        if (!header)
        {
            why = "no column " + column + " is drawn";
            return values;
        }
        bool rowSeen = false;
        for (const DrawnText& t : texts)
        {
            // The two pixels let a row overlap the header slightly: with the header's bottom at
            // 50, a row text may start at 48.
            if (TrimText(t.text) != rowText || t.rc.top < header->rc.bottom - 2)
                continue;
            rowSeen = true;
            if (std::string cell = TextCellOf(texts, *header, t.rc); !cell.empty())
                values.push_back(cell);
        }
        if (!rowSeen)
            why = "no row " + rowText + " is drawn under " + column;
        else if (values.empty())
            why = "the row " + rowText + " has nothing under " + column;
        return values;
    }
    bool labelSeen = false;
    for (const DrawnText& label : texts)
    {
        const size_t at = label.text.find(field);
        if (at == std::string::npos)
            continue;
        labelSeen = true;
        std::string value = TrimText(label.text.substr(at + field.size()));
        // The label stands alone in its text, so its value is sought among the others on its row,
        // again with two pixels of overlap allowed.
        if (value.empty())
        {
            const DrawnText* nearest = nullptr;
            for (const DrawnText& t : texts)
            {
                if (&t == &label || !TextOnRowOf(t, label.rc) || t.rc.left < label.rc.right - 2 ||
                    TrimText(t.text).empty())
                    continue;
                if (!nearest || t.rc.left < nearest->rc.left)
                    nearest = &t;
            }
            if (nearest)
                value = TrimText(nearest->text);
        }
        // A label with nothing beside it still adds an empty value, and why stays unset.
        values.push_back(value);
    }
    if (!labelSeen)
        why = "no text " + field + " is drawn";
    return values;
}

bool ColumnValues(const std::vector<DrawnText>& texts, const std::string& column,
                  std::vector<std::string>& values, std::string& why)
{
    values.clear();
    const DrawnText* header = FindTextHeader(texts, column);
    if (!header)
    {
        why = "no column " + column + " is drawn";
        return false;
    }
    // The rows: texts under the header, grouped by the line they sit on.
    std::vector<const DrawnText*> below;
    for (const DrawnText& t : texts)
        if (&t != header && TextMidY(t.rc) > header->rc.bottom && !TrimText(t.text).empty())
            below.push_back(&t);
    std::sort(below.begin(), below.end(),
              [](const DrawnText* a, const DrawnText* b)
              { return TextMidY(a->rc) < TextMidY(b->rc); });
    // Far above any real place, so the first text always opens a row.
    int lastMid = -1000000;
    for (const DrawnText* t : below)
    {
        constexpr int kSameRow = 3;
        // Compared with the text that opened the row, not the previous one: middles 100, 102 and
        // 104 give two rows, at 100 and 104.
        if (TextMidY(t->rc) - lastMid <= kSameRow)
            continue;
        lastMid = TextMidY(t->rc);
        // A row with nothing under this column adds an empty string, which IsInOrder then counts
        // as a row without a value.
        values.push_back(TextCellOf(texts, *header, t->rc));
    }
    return true;
}

bool ParseShownNumber(const std::string& text, double& value)
{
    std::string t = TrimText(text);
    double scale = 1;
    auto strip = [&t](const std::string& suffix)
    {
        if (t.size() >= suffix.size() &&
            t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            t = TrimText(t.substr(0, t.size() - suffix.size()));
            return true;
        }
        return false;
    };
    // At most one unit is taken off. A percentage keeps its shown figure, so "+1.61%" gives 1.61,
    // while "26.33万" gives 263300.
    if (strip("%"))
        scale = 1;
    else if (strip(kWan))
        scale = 1e4;
    else if (strip(kYi))
        scale = 1e8;
    // Keeps out forms strtod would accept, such as "inf", "nan" or "1e5"; asking for a digit turns
    // away "---".
    if (t.empty() || t.find_first_not_of("+-.0123456789") != std::string::npos ||
        t.find_first_of("0123456789") == std::string::npos)
        return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Signs or points in the wrong place, as in "1-2", pass the check above but leave characters
    // unread here. The caller's value is then untouched.
    if (!end || *end != 0)
        return false;
    value = v * scale;
    return true;
}

bool IsInOrder(const std::vector<std::string>& values, bool descending, std::string& why)
{
    int numbers = 0;
    int lastNumber = -1;
    int firstMissing = -1;
    double last = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        double v = 0;
        if (!ParseShownNumber(values[i], v))
        {
            if (firstMissing < 0)
                firstMissing = static_cast<int>(i);
            continue;
        }
        // Fails in either direction, as soon as a number follows a row without one.
        if (firstMissing >= 0)
        {
            why = "row " + std::to_string(i + 1) + " (" + values[i] + ") comes after row " +
                  std::to_string(firstMissing + 1) + " (\"" + values[firstMissing] +
                  "\"), which has no value";
            return false;
        }
        // Equal neighbours pass: 3, 2, 2 is in descending order.
        if (lastNumber >= 0 && (descending ? v > last : v < last))
        {
            why = "row " + std::to_string(i + 1) + " (" + values[i] + ") comes after row " +
                  std::to_string(lastNumber + 1) + " (" + values[lastNumber] + ") in " +
                  (descending ? "descending" : "ascending") + " order";
            return false;
        }
        last = v;
        lastNumber = static_cast<int>(i);
        ++numbers;
    }
    if (numbers < 2)
    {
        why = "the column shows " + std::to_string(numbers) + " value(s): no order to check";
        return false;
    }
    return true;
}

} // namespace scenario
