#pragma once
// The skin description (docs/skin.md): palettes per template, the key tables, image recipes and
// the list of keys, read from data/skin. Texts are kept as the files hold them (UTF-8).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skingen
{

struct Rgb
{
    int r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgb&) const = default;
};

// One key of data/skin/keys.
struct KeyEntry
{
    std::string kind; // "colour", "font" or "image"
    std::string key;
    int width = 0, height = 0; // images: the whole picture
    int frames = 1;
    bool vertical = true; // frames stacked top to bottom
    std::string layout;   // how the frames differ: "btn3", "btn4", "push5", "check12", ...
};

struct Template
{
    std::string name;  // folder name: "blue"
    std::string title; // shown to the user: "深海蓝"
    std::map<std::string, Rgb> palette;
};

// A picture drawn outside the templates (the shell's resources), in one template's palette.
struct Picture
{
    std::string file; // below the output folder
    int width = 0, height = 0, frames = 1;
    std::string layout;
    std::string recipe;
    int hotX = 0, hotY = 0; // cursors (".cur"): the point that aims
};

struct Description
{
    std::vector<Template> templates;
    std::vector<KeyEntry> keys;
    std::map<std::string, std::string> colours; // key -> palette name
    std::map<std::string, std::string> fonts;   // key -> "face,height,weight"
    std::map<std::string, std::string> images;  // key -> recipe
    std::map<std::string, std::string> layouts; // layout -> recipe used when a key has none
    // theme.ini: "Section.Key" -> "colour <palette name>", "image <image key>" or "text <value>"
    std::vector<std::pair<std::string, std::string>> theme;
    std::string resourceTemplate; // the palette the resource pictures use
    std::vector<Picture> pictures;
    // Authored files packed into every template as they are: path below the template folder
    // (backslashes, "InfoTemplate\info-normal.html") and bytes, in name order.
    std::vector<std::pair<std::string, std::string>> authored;

    const Template* FindTemplate(const std::string& name) const;
};

// Reads <folder>/skin.desc, <folder>/keys and the authored files of <folder>/InfoTemplate; throws
// std::runtime_error with file and line.
Description ReadDescription(const std::string& folder);

// Parses "r g b" or "r g b a".
Rgb ParseRgb(const std::string& text);
// The words of a line, split at white space.
std::vector<std::string> Words(const std::string& s);

} // namespace skingen
