// skingen: draws the skin templates and the shell's resource pictures from data/skin.
//
//   skingen <description folder> <Skin folder>          templates, packs and previews
//   skingen --resources <description folder> <folder>   the resource pictures
#include "platform/win/user/GuiApplication.h"
#include "tools/skingen/SkinDescription.h"
#include "tools/skingen/SkinWriter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    const bool resources = argc == 4 && std::strcmp(argv[1], "--resources") == 0;
    if (argc != 3 && !resources)
    {
        std::fprintf(stderr, "usage: skingen [--resources] <description folder> <output folder>\n");
        return 2;
    }
    try
    {
        pelvar::EnsureGuiApplication();
        const skingen::Description d = skingen::ReadDescription(argv[resources ? 2 : 1]);
        const std::filesystem::path out = argv[resources ? 3 : 2];
        if (resources)
        {
            for (const skingen::SkinFile& f : skingen::MakeResourcePictures(d))
                skingen::WriteFile((out / f.path).string(), f.bytes);
        }
        else
            skingen::WriteSkins(d, out.string());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "skingen: %s\n", e.what());
        return 1;
    }
    return 0;
}
