/*
 * Turns a skin description into finished skin files. For each template it builds one list of
 * relative paths and bytes in memory, writes that list both as a folder and as a single pack, and
 * then has the preview painted from the folder just written. Pictures are painted from their
 * recipes and encoded as PNG on the way into the list. Paths in the list use backslashes, which
 * the pack keeps and the disk writer turns into slashes. Resource pictures take a separate route:
 * they are drawn with one chosen palette and returned to the caller unwritten. Faults in the
 * description are thrown as exceptions that name the entry.
 */
#include "tools/skingen/SkinWriter.h"

#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/base/TextCodec.h"
#include "tools/skingen/SkinPainter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace skingen
{

namespace
{

// Applied to font descriptions and theme texts only; keys, template names and paths are written as
// they stand.
std::string Gbk(const std::string& utf8)
{
    return pelvar::Utf8ToGbk(utf8, true);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Three decimal numbers with spaces between, such as "18 52 86". Alpha is not written.
std::string ColourText(const Rgb& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// PNG bytes of pixels, through the platform's image.
std::string EncodePng(const Pixels& p)
{
    // The alpha channel has to be asked for here, or the transparency copied below would not
    // belong to the picture.
    CImage image;
    if (!image.Create(p.width, p.height, 32, CImage::createAlphaChannel))
        throw std::runtime_error("cannot create a picture");
    for (int y = 0; y < p.height; ++y)
    {
        // The address is asked for anew on each row, because a bitmap's rows may be stored
        // bottom-up and one running pointer would then go the wrong way.
        auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
        for (int x = 0; x < p.width; ++x, row += 4)
        {
            const Rgb& c = p.at(x, y);
            // A 32-bit bitmap keeps blue first. The colours are copied as they are, not multiplied
            // by alpha.
            row[0] = BYTE(c.b);
            row[1] = BYTE(c.g);
            row[2] = BYTE(c.r);
            row[3] = BYTE(c.a);
        }
    }
    // Every call in a process uses the same file name, so calls must follow one another and not
    // run in parallel.
    const fs::path tmp =
        fs::temp_directory_path() / ("skingen-" + std::to_string(::getpid()) + ".png");
    if (FAILED(image.Save(tmp.string().c_str())))
        throw std::runtime_error("cannot save a picture");
    std::string bytes = ReadFile(tmp.string());
    fs::remove(tmp);
    return bytes;
}

// A cursor file holding one PNG picture: the icon directory of type 2, whose entry keeps the
// hot spot where an icon keeps its planes and bit count.
std::string CursorFile(const std::string& png, int width, int height, int hotX, int hotY)
{
    std::string out;
    // Low byte first, as the format wants: 300 becomes 0x2C, 0x01.
    auto put16 = [&](int v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    put16(0);
    put16(2);
    put16(1);
    // The size fields are one byte each, and 0 stands for 256.
    out += char(width >= 256 ? 0 : width);
    out += char(height >= 256 ? 0 : height);
    out += char(0);
    out += char(0);
    put16(hotX);
    put16(hotY);
    put32(uint32_t(png.size()));
    // Offset of the picture: the 6-byte header plus the single 16-byte entry, so the PNG starts at
    // byte 22. A second entry would move it.
    put32(6 + 16);
    return out + png;
}

// A recipe under the key's own name wins over the one for its layout. The result refers into the
// description, which must outlive it.
const std::string& RecipeOf(const Description& d, const KeyEntry& k)
{
    const auto it = d.images.find(k.key);
    if (it != d.images.end())
        return it->second;
    const auto lt = d.layouts.find(k.layout);
    if (lt == d.layouts.end())
        throw std::runtime_error("image " + k.key + " has no recipe and layout " + k.layout +
                                 " none either");
    return lt->second;
}

std::string DrawKey(const Description& d, const Template& t, const KeyEntry& k)
{
    // The painter's message tells only what is wrong with the recipe, so the template and key are
    // put in front of it here.
    try
    {
        return EncodePng(
            PaintStrip(RecipeOf(d, k), k.layout, k.width, k.height, k.frames, k.vertical, t));
    }
    catch (const std::exception& e)
    {
        throw std::runtime_error(t.name + ", image " + k.key + ": " + e.what());
    }
}

// Kind and key must both match, so a theme picture is not mistaken for an ordinary image of the
// same name. The pointer leads into d.keys and holds only while that list is unchanged.
const KeyEntry* FindKey(const Description& d, const std::string& kind, const std::string& key)
{
    for (const KeyEntry& k : d.keys)
        if (k.kind == kind && k.key == key)
            return &k;
    return nullptr;
}

Rgb PaletteColour(const Template& t, const std::string& name)
{
    const auto it = t.palette.find(name);
    if (it == t.palette.end())
        throw std::runtime_error("template " + t.name + " has no colour " + name);
    return it->second;
}

} // namespace

void WriteFile(const std::string& nativePath, const std::string& bytes)
{
    const fs::path path(nativePath);
    // A bare file name has no parent folder to create.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error(nativePath + ": cannot be written");
}

// Builds everything in memory and writes nothing, so a fault throws before the disk is touched.
// The order of the list is also the order of files in the pack.
std::vector<SkinFile> MakeTemplateFiles(const Description& d, const Template& t)
{
    std::vector<SkinFile> files;
    // The store file.
    std::string ini = "; The skin store of the template " + t.name + " (docs/skin-store.md).\r\n";
    ini += "[Color]\r\n";
    for (const KeyEntry& k : d.keys)
    {
        if (k.kind != "colour")
            continue;
        // Two steps: the key gives a palette name, and the palette name gives this template's
        // colour. That is how one key list serves all templates.
        const auto it = d.colours.find(k.key);
        if (it == d.colours.end())
            throw std::runtime_error("colour key " + k.key + " has no palette name");
        ini += k.key + "=" + ColourText(PaletteColour(t, it->second)) + "\r\n";
    }
    ini += "\r\n[Font]\r\n";
    for (const KeyEntry& k : d.keys)
    {
        if (k.kind != "font")
            continue;
        const auto it = d.fonts.find(k.key);
        if (it == d.fonts.end())
            throw std::runtime_error("font key " + k.key + " has no description");
        ini += k.key + "=" + Gbk(it->second) + "\r\n";
    }
    ini += "\r\n[Image]\r\n";
    for (const KeyEntry& k : d.keys)
        if (k.kind == "image")
            ini += k.key + "=image\\" + k.key + ".png\r\n";
    files.push_back({"skin.ini", ini});

    for (const KeyEntry& k : d.keys)
        if (k.kind == "image")
            files.push_back({"image\\" + k.key + ".png", DrawKey(d, t, k)});
    for (const auto& [path, bytes] : d.authored)
        files.push_back({path, bytes});

    // "theme.ini", in the template folder and in image\window\, each with its pictures beside it.
    std::string theme = "; Standard-window and dialog skin of the template " + t.name + ".\r\n";
    std::string section;
    // Every theme picture lies beside both theme files, named or not ("line.png" is read by
    // its file name).
    std::vector<const KeyEntry*> themeImages;
    for (const KeyEntry& k : d.keys)
        if (k.kind == "theme")
            themeImages.push_back(&k);
    for (const auto& [name, value] : d.theme)
    {
        // Only the first dot splits, so "A.B.C" is key "B.C" in section "A".
        const size_t dot = name.find('.');
        if (dot == std::string::npos)
            throw std::runtime_error("theme entry " + name + " is not Section.Key");
        const std::string sec = name.substr(0, dot), key = name.substr(dot + 1);
        // A heading is written whenever the section differs from the entry before, so entries of
        // one section must stand together or its heading is repeated.
        if (sec != section)
        {
            theme += (section.empty() ? "" : "\r\n") + ("[" + sec + "]\r\n");
            section = sec;
        }
        // The first word is the kind and the rest is the argument, further spaces included: "text
        // a b" gives "a b". A lone "text" gives an empty value.
        const size_t sp = value.find(' ');
        const std::string kind = value.substr(0, sp);
        const std::string arg = sp == std::string::npos ? "" : value.substr(sp + 1);
        if (kind == "colour")
            theme += key + "=" + ColourText(PaletteColour(t, arg)) + "\r\n";
        else if (kind == "text")
            theme += key + "=" + Gbk(arg) + "\r\n";
        else if (kind == "image")
        {
            // Looked up only to make sure that a picture of this name will lie beside the theme
            // file.
            const KeyEntry* k = FindKey(d, "theme", arg);
            if (k == nullptr)
                throw std::runtime_error("theme image " + arg + " is not in the key list");
            theme += key + "=" + k->key + ".png\r\n";
        }
        else
            throw std::runtime_error("theme entry " + name + ": unknown kind " + kind);
    }
    // The same text serves both folders because it names pictures without a path.
    for (const char* folder : {"", "image\\window\\"})
    {
        files.push_back({std::string(folder) + "theme.ini", theme});
        for (const KeyEntry* k : themeImages)
            files.push_back({std::string(folder) + k->key + ".png", DrawKey(d, t, *k)});
    }
    return files;
}

// The pack is a file count, then for each file a 260-byte path, a 4-byte size and the bytes. A
// file of 1000 bytes thus takes 1264. Numbers are stored low byte first.
std::string MakePack(const std::string& templateName, const std::vector<SkinFile>& files)
{
    auto put32 = [](std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    std::string pack;
    put32(pack, uint32_t(files.size()));
    for (const SkinFile& f : files)
    {
        std::string stored = templateName + "\\" + f.path;
        // At most 259 characters, so the padding leaves at least one zero to end the path.
        if (stored.size() >= 260)
            throw std::runtime_error("stored path too long: " + stored);
        stored.resize(260, '\0');
        pack += stored;
        put32(pack, uint32_t(f.bytes.size()));
        pack += f.bytes;
    }
    return pack;
}

void WriteSkins(const Description& d, const std::string& outFolder)
{
    for (const Template& t : d.templates)
    {
        const std::vector<SkinFile> files = MakeTemplateFiles(d, t);
        const fs::path folder = fs::path(outFolder) / t.name;
        // Clears out files left by an earlier run, along with anything added there by hand. It
        // comes after the list is built, so a faulty description leaves this template's old folder
        // in place.
        fs::remove_all(folder);
        for (const SkinFile& f : files)
        {
            std::string rel = f.path;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            WriteFile((folder / rel).string(), f.bytes);
        }
        WriteFile((fs::path(outFolder) / (t.name + ".skn")).string(), MakePack(t.name, files));
        // Must stay after the loop that writes the folder, since the preview reads its colours and
        // pictures from there.
        WriteFile((fs::path(outFolder) / "demo" / (t.name + ".png")).string(),
                  MakePreview(d, t, outFolder));
    }
}

std::vector<SkinFile> MakeResourcePictures(const Description& d)
{
    const Template* t = d.FindTemplate(d.resourceTemplate);
    if (t == nullptr)
        throw std::runtime_error("the resource pictures name no known palette");
    std::vector<SkinFile> files;
    for (const Picture& p : d.pictures)
    {
        try
        {
            // Frames are always stacked vertically here; a picture has no setting for it.
            std::string png =
                EncodePng(PaintStrip(p.recipe, p.layout, p.width, p.height, p.frames, true, *t));
            // The name decides the format. For "arrow.cur" the comparison starts at character 5;
            // it is case-sensitive, and other names stay plain PNG.
            if (p.file.size() > 4 && p.file.compare(p.file.size() - 4, 4, ".cur") == 0)
                png = CursorFile(png, p.width, p.height, p.hotX, p.hotY);
            files.push_back({p.file, png});
        }
        catch (const std::exception& e)
        {
            throw std::runtime_error("picture " + p.file + ": " + e.what());
        }
    }
    return files;
}

} // namespace skingen
