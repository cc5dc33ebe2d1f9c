#pragma once
// Writes what the description makes: per template the skin folder (the store file, the key
// pictures, "theme.ini" twice with its pictures, "line.png"), its pack, and its preview; and the
// shell's resource pictures.
#include "tools/skingen/SkinDescription.h"

#include <string>
#include <vector>

namespace skingen
{

// One file of a template folder: its path below the folder (backslashes) and its bytes.
struct SkinFile
{
    std::string path;
    std::string bytes;
};

// The files of a template's folder, in the order they are packed.
std::vector<SkinFile> MakeTemplateFiles(const Description& d, const Template& t);
// The pack of those files: stored paths "<template>\<path>".
std::string MakePack(const std::string& templateName, const std::vector<SkinFile>& files);
// A PNG of the template's look (a quote list, a chart, tabs and buttons), drawn from the
// template folder at skinFolder (native path of the folder holding the template folders).
std::string MakePreview(const Description& d, const Template& t, const std::string& skinFolder);
// The shell's resource pictures: file name below the resources folder and bytes.
std::vector<SkinFile> MakeResourcePictures(const Description& d);

// Writes everything for every template into outFolder (the program's "Skin" folder).
void WriteSkins(const Description& d, const std::string& outFolder);
void WriteFile(const std::string& nativePath, const std::string& bytes);

} // namespace skingen
