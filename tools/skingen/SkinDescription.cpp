/*
 * Turns the text files of a skin folder into one Description: skin.desc gives palettes, tables and
 * pictures, the keys file gives the key list, and InfoTemplate gives files carried as plain bytes.
 * ReadDescription runs the readers in that order over the same object, and they add to it line by
 * line. The first fault throws, so a caller gets a whole Description or none. Whether a palette
 * name or a recipe step exists is not checked here.
 */
#include "tools/skingen/SkinDescription.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skingen
{

namespace
{

// Cuts white space at both ends; a blank line becomes an empty string, which ReadDesc skips. The
// "\r" in the set also drops the carriage return that getline can leave on a CRLF line.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Callers rely on this not returning: the code after a failed check uses the parsed values without
// testing them again.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// "W x H" as in "16x64".
bool ParseSize(const std::string& s, int& w, int& h)
{
    // w may already be changed when the second number fails, so both are usable after a true
    // result only.
    const size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    try
    {
        w = std::stoi(s.substr(0, x));
        h = std::stoi(s.substr(x + 1));
    }
    catch (const std::exception&)
    {
        return false;
    }
    return w > 0 && h > 0;
}

// "4v" or "3h".
bool ParseFrames(const std::string& s, int& n, bool& vertical)
{
    // The shortest form is one digit and the letter. "4v" gives 4 and vertical; "0v" is refused at
    // the end, which keeps later divisions by the frame count off zero.
    if (s.size() < 2 || (s.back() != 'v' && s.back() != 'h'))
        return false;
    vertical = s.back() == 'v';
    try
    {
        n = std::stoi(s.substr(0, s.size() - 1));
    }
    catch (const std::exception&)
    {
        return false;
    }
    return n >= 1;
}

// Reads one key a line, with the words in fixed places: kind, key and, for pictures, size, frames
// and layout.
void ReadKeys(const std::string& file, Description& d)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file + ": cannot be read");
    std::string text;
    int line = 0;
    while (std::getline(in, text))
    {
        ++line;
        // Here a '#' starts a comment anywhere in the line, while ReadDesc honours it at the start
        // of a line only.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        const std::vector<std::string> w = Words(text);
        if (w.empty())
            continue;
        KeyEntry e;
        e.kind = w[0];
        if (w.size() < 2)
            Fail(file, line, "a kind without a key");
        e.key = w[1];
        if (e.kind == "colour" || e.kind == "font")
        {
            if (w.size() != 2)
                Fail(file, line, "a " + e.kind + " key takes no size");
        }
        else if (e.kind == "image" || e.kind == "theme")
        {
            if (w.size() != 5 || !ParseSize(w[2], e.width, e.height) ||
                !ParseFrames(w[3], e.frames, e.vertical))
                Fail(file, line, "an image is written: image <key> <W>x<H> <frames><v|h> <layout>");
            e.layout = w[4];
            // Frames share the picture's length equally along the stacking direction: "16x64 4v"
            // gives 64 / 4 = 16 rows a frame, while "16x62 4v" leaves 2 over and is refused.
            if ((e.vertical ? e.height : e.width) % e.frames != 0)
                Fail(file, line, "the size does not divide by the frame count");
        }
        else
            Fail(file, line, "unknown kind " + e.kind);
        // Kind and name together make a key unique, so a colour and an image may share a name.
        for (const KeyEntry& k : d.keys)
            if (k.key == e.key && k.kind == e.kind)
                Fail(file, line, "key listed twice: " + e.key);
        d.keys.push_back(e);
    }
}

// Reads "[section]" headers and "key = value" lines. The current section decides where a value
// goes, so a value before the first header is refused.
void ReadDesc(const std::string& file, Description& d)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file + ": cannot be read");
    std::string text, section;
    // Both point into vectors that grow. They are set right after a push_back and cleared at the
    // next header, so no pointer outlives a move of the elements.
    Template* tmpl = nullptr;
    Picture* picture = nullptr;
    int line = 0;
    while (std::getline(in, text))
    {
        ++line;
        const std::string t = Trim(text);
        if (t.empty() || t[0] == '#')
            continue;
        if (t.front() == '[')
        {
            if (t.back() != ']')
                Fail(file, line, "unclosed section");
            section = Trim(t.substr(1, t.size() - 2));
            tmpl = nullptr;
            picture = nullptr;
            // rfind with position 0 tests for a prefix; 9 and, for pictures, 8 are the prefix
            // lengths including the blank.
            if (section.rfind("template ", 0) == 0)
            {
                d.templates.push_back(Template{Trim(section.substr(9)), {}, {}});
                tmpl = &d.templates.back();
                section = "template";
            }
            else if (section.rfind("picture ", 0) == 0)
            {
                d.pictures.push_back(Picture{Trim(section.substr(8)), 0, 0, 1, "plain", ""});
                picture = &d.pictures.back();
                section = "picture";
            }
            continue;
        }
        // The first '=' divides the line, so a value may itself contain one.
        const size_t eq = t.find('=');
        if (eq == std::string::npos)
            Fail(file, line, "expected key = value");
        const std::string key = Trim(t.substr(0, eq));
        const std::string value = Trim(t.substr(eq + 1));
        // emplace leaves an existing entry alone and reports it, which turns a repeated key into
        // an error instead of a silent override. Theme lines go to a list instead, which keeps
        // their file order and takes repeats.
        auto put = [&](std::map<std::string, std::string>& m)
        {
            if (!m.emplace(key, value).second)
                Fail(file, line, "key given twice: " + key);
        };
        if (section == "template")
        {
            // "display" is taken as the title, so a palette colour cannot have that name.
            if (key == "display")
                tmpl->title = value;
            else if (!tmpl->palette.emplace(key, ParseRgb(value)).second)
                Fail(file, line, "palette name given twice: " + key);
        }
        else if (section == "colours")
            put(d.colours);
        else if (section == "fonts")
            put(d.fonts);
        else if (section == "images")
            put(d.images);
        else if (section == "layouts")
            put(d.layouts);
        else if (section == "theme")
            d.theme.emplace_back(key, value);
        else if (section == "resources" && key == "palette")
            d.resourceTemplate = value;
        else if (section == "picture")
        {
            if (key == "size")
            {
                const std::vector<std::string> w = Words(value);
                // Starts true so that a size without frames passes the last test; "3h" makes it
                // false and is refused, since pictures stack downwards.
                bool vertical = true;
                if (w.empty() || !ParseSize(w[0], picture->width, picture->height) ||
                    (w.size() > 1 && !ParseFrames(w[1], picture->frames, vertical)) || !vertical)
                    Fail(file, line, "size is <W>x<H> [<frames>v]");
                if (w.size() > 2)
                    picture->layout = w[2];
            }
            else if (key == "recipe")
                picture->recipe = value;
            else if (key == "hotspot")
            {
                const std::vector<std::string> w = Words(value);
                if (w.size() != 2)
                    Fail(file, line, "hotspot is <x> <y>");
                picture->hotX = std::stoi(w[0]);
                picture->hotY = std::stoi(w[1]);
            }
            else
                Fail(file, line, "a picture has a size, a recipe and for cursors a hotspot");
        }
        else
            Fail(file, line, "value outside a known section");
    }
}

} // namespace

Rgb ParseRgb(const std::string& text)
{
    const std::vector<std::string> w = Words(text);
    if (w.size() != 3 && w.size() != 4)
        throw std::runtime_error("a colour is \"r g b\" or \"r g b a\": " + text);
    Rgb c;
    // The pointers follow the written order, so word i lands in part i. With three words alpha
    // keeps its default of 255.
    int* parts[] = {&c.r, &c.g, &c.b, &c.a};
    for (size_t i = 0; i < w.size(); ++i)
    {
        *parts[i] = std::stoi(w[i]);
        if (*parts[i] < 0 || *parts[i] > 255)
            throw std::runtime_error("colour part out of 0-255: " + text);
    }
    return c;
}

// The first match wins, null if there is none. The pointer goes into templates and lasts until
// that vector changes.
const Template* Description::FindTemplate(const std::string& name) const
{
    for (const Template& t : templates)
        if (t.name == name)
            return &t;
    return nullptr;
}

Description ReadDescription(const std::string& folder)
{
    Description d;
    ReadDesc(folder + "/skin.desc", d);
    ReadKeys(folder + "/keys", d);
    // The news page templates are written by hand, the same in every template.
    const std::filesystem::path info = std::filesystem::path(folder) / "InfoTemplate";
    // The folder is optional; without it authored stays empty. Subfolders are not entered.
    if (std::filesystem::is_directory(info))
    {
        for (const auto& entry : std::filesystem::directory_iterator(info))
        {
            if (!entry.is_regular_file())
                continue;
            // Binary mode keeps line ends as they are, so the bytes match the file.
            std::ifstream in(entry.path(), std::ios::binary);
            if (!in)
                throw std::runtime_error(entry.path().string() + ": cannot be read");
            std::ostringstream bytes;
            bytes << in.rdbuf();
            d.authored.emplace_back("InfoTemplate\\" + entry.path().filename().string(),
                                    bytes.str());
        }
        // A directory is listed in no set order; sorting by name makes the result the same on each
        // run.
        std::sort(d.authored.begin(), d.authored.end());
    }
    return d;
}

// Runs of white space count as one break, so no word is empty and a blank line gives an empty
// list.
std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

} // namespace skingen
