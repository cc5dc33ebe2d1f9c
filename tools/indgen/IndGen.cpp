/*
 * Turns a folder of UTF-8 ".ind" texts into one binary indicator set. GenerateFile deletes the
 * previous output, reads the sources in path order and passes each to ParseSource, which checks
 * the syntax and fills a Source with GBK texts. BuildSet then takes the whole collection, matches
 * its codes against the catalogue in both directions, runs the engine's parsers on each source and
 * serialises the records behind a header. The first failure ends the run with one UTF-8 message in
 * error, and the output is written only after every source has passed.
 */
#include "tools/indgen/IndGen.h"

#include "chart/indicators/AvailableIndManager.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqc/Buffer.h"
#include "platform/win/base/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace indgen
{

// Codes that BuildSet accepts without a catalogue entry. They may be absent from the sources,
// since the reverse test walks only the catalogue. They are compared byte for byte with codes
// already converted to GBK, so these literals must be GBK in the built program.
const char* const kExtraCodes[2] = {"仓位", "大盘均线"};

namespace
{

std::string IndGenTrim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The engine's messages and the texts are GBK; the generator reports in UTF-8.
std::string IndGenUtf8(const std::string& gbk)
{
    return pelvar::GbkToUtf8(gbk);
}

std::string IndGenWhere(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

// "第3行第5列: ..." of the engine: its line and column within the formula.
bool IndGenEngineLineCol(const std::string& msg, int& line, int& col)
{
    const std::string di = "第", hang = "行", lie = "列";
    size_t p = msg.find(di);
    if (p == std::string::npos)
        return false;
    line = std::atoi(msg.c_str() + p + di.size());
    p = msg.find(hang, p);
    if (p == std::string::npos)
        return false;
    p = msg.find(di, p);
    if (p == std::string::npos || msg.find(lie, p) == std::string::npos)
        return false;
    col = std::atoi(msg.c_str() + p + di.size());
    // Engine lines count from 1. A zero, which atoi also gives for text without digits, would
    // place the error before the formula.
    return line > 0;
}

// The whole trimmed text must be a number: for "12x" strtod stops at the x and the result is
// false, though value is already 12. Callers must therefore test the result before using value.
bool IndGenParseNumber(const std::string& text, double& value)
{
    const std::string t = IndGenTrim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

} // namespace

// Reads one source in a single pass whose state moves only forward, from head to formula to usage.
// On failure out may be partly filled and must not be used.
bool ParseSource(const std::string& file, const std::string& utf8, Source& out, std::string& error)
{
    // Clears what an earlier parse left, since params and flags are added to, not replaced.
    out = Source();
    out.file = file;
    if (!pelvar::IsValidUtf8(utf8))
    {
        error = file + ": not UTF-8 text";
        return false;
    }
    std::istringstream in(utf8);
    std::string raw;
    int lineNo = 0;
    enum class Part
    {
        Head,
        Formula,
        Usage
    } part = Part::Head;
    std::string formula, usage;
    bool sawFormula = false, sawUsage = false;
    while (std::getline(in, raw))
    {
        ++lineNo;
        // getline splits at the line feed only, so files with CR LF and with LF endings give the
        // same text from here on.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = IndGenTrim(raw);
        // The marker counts only in the head, so a line "formula:" further down is ordinary text.
        // A "usage:" before any formula falls through to the key tests and is refused as an
        // unknown key.
        if (line == "formula:" && part == Part::Head)
        {
            part = Part::Formula;
            sawFormula = true;
            out.formulaLine = lineNo + 1;
            continue;
        }
        if (line == "usage:" && part == Part::Formula)
        {
            part = Part::Usage;
            sawUsage = true;
            continue;
        }
        if (part == Part::Formula)
        {
            // The raw line is kept, not the trimmed one, so indentation, blank lines and lines
            // starting with # survive in the text.
            formula += raw + "\r\n";
            continue;
        }
        if (part == Part::Usage)
        {
            usage += raw + "\r\n";
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first colon divides the line, so a value may contain more of them.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            error = IndGenWhere(file, lineNo) + "expected \"key: value\"";
            return false;
        }
        const std::string key = IndGenTrim(line.substr(0, colon));
        const std::string value = IndGenTrim(line.substr(colon + 1));
        if (key == "code")
            out.code = pelvar::Utf8ToGbk(value);
        else if (key == "group")
        {
            // "12 Trend lines" gives id 12 and the name "Trend lines". The upper limit is that of
            // the short to which BuildSet casts the id.
            const size_t blank = value.find(' ');
            double id = 0;
            if (blank == std::string::npos || !IndGenParseNumber(value.substr(0, blank), id) ||
                id < 0 || id > 32767 || id != static_cast<int>(id))
            {
                error = IndGenWhere(file, lineNo) + "group needs \"<id> <name>\"";
                return false;
            }
            out.group = static_cast<int>(id);
            out.groupName = pelvar::Utf8ToGbk(IndGenTrim(value.substr(blank + 1)));
        }
        else if (key == "flags")
        {
            std::istringstream words(value);
            std::string w;
            while (words >> w)
            {
                if (w == "main")
                    out.mainChart = true;
                else if (w == "precision")
                    out.precision = true;
                else
                {
                    error = IndGenWhere(file, lineNo) + "unknown flag " + w;
                    return false;
                }
            }
        }
        else if (key == "type")
        {
            double t = 0;
            if (!IndGenParseNumber(value, t) || t < 0 || t > 3 || t != static_cast<int>(t))
            {
                error = IndGenWhere(file, lineNo) + "type is 0 to 3";
                return false;
            }
            out.type = static_cast<int>(t);
        }
        else if (key == "param")
        {
            std::vector<std::string> f;
            std::string piece;
            std::istringstream fields(value);
            while (std::getline(fields, piece, ','))
                f.push_back(IndGenTrim(piece));
            double lo = 0, hi = 0, def = 0;
            // "N,1,100,12" gives minimum 1, maximum 100 and default 12. The numbers serve only for
            // these checks; what is stored below is the value text itself.
            if (f.size() != 4 || f[0].empty() || !IndGenParseNumber(f[1], lo) ||
                !IndGenParseNumber(f[2], hi) || !IndGenParseNumber(f[3], def))
            {
                error = IndGenWhere(file, lineNo) + "param needs NAME,MIN,MAX,DEFAULT";
                return false;
            }
            if (lo > hi)
            {
                error =
                    IndGenWhere(file, lineNo) + "parameter " + f[0] + ": minimum exceeds maximum";
                return false;
            }
            if (def < lo || def > hi)
            {
                error = IndGenWhere(file, lineNo) + "parameter " + f[0] +
                        ": default outside minimum and maximum";
                return false;
            }
            out.params.push_back(pelvar::Utf8ToGbk(value));
        }
        else if (key == "axis")
            out.axis = value;
        else if (key == "exp")
            out.exp = pelvar::Utf8ToGbk(value);
        else
        {
            error = IndGenWhere(file, lineNo) + "unknown key " + key;
            return false;
        }
    }
    if (out.code.empty())
    {
        error = file + ": no code";
        return false;
    }
    // A parsed id is at least 0, so a negative one here means that no group line was read.
    if (out.group < 0)
    {
        error = file + ": no group";
        return false;
    }
    if (!sawFormula || IndGenTrim(formula).empty())
    {
        error = file + ": no formula";
        return false;
    }
    // Trailing blank lines are no part of either text.
    while (formula.size() >= 4 && formula.compare(formula.size() - 4, 4, "\r\n\r\n") == 0)
        formula.resize(formula.size() - 2);
    while (usage.size() >= 4 && usage.compare(usage.size() - 4, 4, "\r\n\r\n") == 0)
        usage.resize(usage.size() - 2);
    // Every line was added with its own CR LF, so one is still left at the end: "A", "B" and an
    // empty line come out as "A", CR LF, "B".
    if (formula.size() >= 2)
        formula.resize(formula.size() - 2);
    if (usage.size() >= 2)
        usage.resize(usage.size() - 2);
    out.formula = pelvar::Utf8ToGbk(formula);
    out.usage = pelvar::Utf8ToGbk(usage);
    // Must follow the stripping above: two empty usage lines are first cut to one CR LF, then to
    // nothing, and so count as empty.
    if (!sawUsage || IndGenTrim(usage).empty())
    {
        error = file + ": empty usage text";
        return false;
    }
    if (out.exp.empty())
        out.exp = out.code;
    return true;
}

// Takes the sources by value because it sorts them. bytes is assigned only on success.
bool BuildSet(std::vector<Source> sources, std::string& bytes, std::string& error)
{
    CAvailableIndManager catalogue;
    catalogue.BuildCatalogue();
    // Record order follows the GBK bytes of the code, not the file names. Being stable, the sort
    // keeps equal codes in input order, so the duplicate error names the later file.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const Source& a, const Source& b) { return a.code < b.code; });
    std::set<std::string> codes;
    for (const Source& s : sources)
    {
        const bool extra = s.code == kExtraCodes[0] || s.code == kExtraCodes[1];
        if (!extra && catalogue.GetIndCategory(s.code.c_str()).IsEmpty())
        {
            error = s.file + ": code " + IndGenUtf8(s.code) + " is not in the catalogue";
            return false;
        }
        if (!codes.insert(s.code).second)
        {
            error = s.file + ": code " + IndGenUtf8(s.code) + " defined twice";
            return false;
        }
    }
    // The reverse test: without it a deleted source would silently drop its indicator from the
    // set.
    for (const auto& entry : catalogue.m_mapCodeCategory)
    {
        const std::string code = entry.first.GetString();
        if (!codes.count(code))
        {
            error = "catalogue code " + IndGenUtf8(code) + " has no source";
            return false;
        }
    }

    CBuffer records;
    records.Initialize(4096, TRUE);
    for (const Source& s : sources)
    {
        // A new object for each source, so nothing parsed for one indicator carries over into the
        // next.
        CQNIndBase ind;
        ind.m_strName = s.code.c_str();
        ind.m_Group = CQNIndGroup(static_cast<short>(s.group), s.groupName.c_str());
        ind.m_strExp = s.exp.c_str();
        std::string params;
        // Joins the parameters with semicolons: "N,1,100,12" and "M,1,50,6" become
        // "N,1,100,12;M,1,50,6".
        for (const std::string& p : s.params)
            params += (params.empty() ? "" : ";") + p;
        ind.m_strParam = params.c_str();
        ind.m_strAxe = s.axis.c_str();
        ind.m_strFormula = s.formula.c_str();
        ind.m_strUsage = s.usage.c_str();
        ind.m_bMainChart = s.mainChart;
        ind.m_bPrecis = s.precision;
        ind.m_nType = static_cast<BYTE>(s.type);
        ind.SetIndID(1, "");
        CString err;
        int pos = 0, len = 0;
        if (!ind.Str2Param(ind.m_strParam, err, pos, len))
        {
            error = s.file + ": parameters: " + IndGenUtf8(err.GetString());
            return false;
        }
        if (!ind.Str2Axe(ind.m_strAxe, err, pos, len))
        {
            error = s.file + ": axis: " + IndGenUtf8(err.GetString());
            return false;
        }
        if (!ind.Str2Exp(ind.m_strExp, err, pos, len))
        {
            const std::string msg = err.GetString();
            int line = 0, col = 0;
            if (IndGenEngineLineCol(msg, line, col))
                error = s.file + ":" + std::to_string(s.formulaLine + line - 1) + ":" +
                        std::to_string(col) + ": " + IndGenUtf8(msg);
            else
                error = s.file + ": formula: " + IndGenUtf8(msg);
            return false;
        }
        // Reached only when all three parsers have accepted the source, so a refused one adds no
        // record.
        ind.WriteV3(records);
    }
    CBuffer file;
    file.Initialize(4096, TRUE);
    file.WriteString("vdk ind v3.00");
    file.WriteInt(1);
    file.WriteString("");
    file.WriteString("");
    // The count stands ahead of the records, so it must equal the number of WriteV3 calls, one for
    // each source.
    file.WriteShort(static_cast<int>(sources.size()));
    file.Write(records.GetBuffer(), records.GetBufferLen());
    // The length is given explicitly because binary data may hold zero bytes, at which a plain C
    // string would end.
    bytes.assign(reinterpret_cast<const char*>(file.GetBuffer()), file.GetBufferLen());
    return true;
}

bool GenerateFile(const std::string& folder, const std::string& outPath, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Deleting first means that a failed run does not leave an old set that looks current. A file
    // that does not exist is no error here.
    fs::remove(outPath, ec);
    std::vector<fs::path> paths;
    // Looks at this folder only, not below it, and the extension must match in case. If the folder
    // cannot be opened, the loop has no passes and ec is tested after it.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".ind")
            paths.push_back(entry.path());
    if (ec)
    {
        error = folder + ": cannot list the folder";
        return false;
    }
    // Directory order is unspecified; sorting makes repeated runs over the same files report the
    // same first error.
    std::sort(paths.begin(), paths.end());
    std::vector<Source> sources;
    for (const fs::path& p : paths)
    {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        // Detects a file that could not be opened. An empty file passes, since the failure to copy
        // anything is set on text, and ParseSource then refuses it for having no code.
        if (!f)
        {
            error = p.string() + ": cannot read";
            return false;
        }
        Source s;
        if (!ParseSource(p.string(), text.str(), s, error))
            return false;
        sources.push_back(std::move(s));
    }
    std::string bytes;
    if (!BuildSet(std::move(sources), bytes, error))
        return false;
    CBuffer out;
    out.Initialize(static_cast<UINT>(bytes.size() + 1), TRUE);
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!out.FileWrite(outPath.c_str()))
    {
        // A failed write may leave part of the file behind, which must not be taken for a complete
        // set.
        fs::remove(outPath, ec);
        error = outPath + ": cannot write";
        return false;
    }
    return true;
}

} // namespace indgen
