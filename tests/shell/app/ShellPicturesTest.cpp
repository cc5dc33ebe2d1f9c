// The shell's pictures by resource id: drawn from data/skin, checked in as drawn, and loading
// with the sizes and hot spots their users expect.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Resource.h"
#include "platform/win/user/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tools/skingen/SkinDescription.h"
#include "tools/skingen/SkinWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kSource = PELVAR_SOURCE_DIR;

// A picture resource's size; {0, 0} when it does not load.
std::pair<int, int> PictureSize(const char* type, UINT id)
{
    std::string bytes;
    if (!pelvar::FindResourceBytes(type, MAKEINTRESOURCE(id), bytes))
        return {0, 0};
    testsupport::TempDir dir;
    const std::string file = dir.str() + "picture.png";
    testsupport::WriteFileBytes(file, bytes);
    CImage image;
    if (FAILED(image.Load(file.c_str())))
        return {0, 0};
    return {image.GetWidth(), image.GetHeight()};
}

} // namespace

// The checked-in files are what the description draws now: a change of data/skin that was not
// followed by the "skinresources" target shows here.
TEST(ShellPictures, TheCheckedInPicturesAreTheDrawnOnes)
{
    pelvar::EnsureGuiApplication();
    const skingen::Description d = skingen::ReadDescription(kSource + "data/skin");
    const auto pictures = skingen::MakeResourcePictures(d);
    ASSERT_EQ(pictures.size(), 27u);
    for (const skingen::SkinFile& f : pictures)
        EXPECT_TRUE(testsupport::ReadFileBytes(kSource + "resources/files/" + f.path) == f.bytes)
            << f.path;
}

TEST(ShellPictures, PicturesLoadWithTheirSizes)
{
    pelvar::EnsureGuiApplication();
    struct Case
    {
        UINT id;
        int width, height;
    };
    const Case pngs[] = {{320, 47, 12}, {321, 47, 12}, {333, 420, 364}, {335, 34, 72}};
    for (const Case& c : pngs)
        EXPECT_EQ(PictureSize("PNG", c.id), std::make_pair(c.width, c.height)) << c.id;
    for (UINT id : {128u, 598u, 360u, 361u})
        EXPECT_NE(LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(id)), nullptr) << id;
}

// Every cursor of the skin caches loads as a cursor whose hot spot is where it aims.
TEST(ShellPictures, CursorsLoadWithTheirHotSpots)
{
    pelvar::EnsureGuiApplication();
    struct Case
    {
        UINT id;
        DWORD x, y;
    };
    const Case cursors[] = {{338, 1, 1},   {339, 16, 12}, {340, 6, 22},  {341, 1, 1},
                            {342, 1, 1},   {343, 16, 3},  {344, 16, 4},  {345, 16, 16},
                            {346, 16, 16}, {347, 4, 28},  {348, 16, 16}, {349, 16, 16},
                            {350, 16, 16}};
    for (const Case& c : cursors)
    {
        SCOPED_TRACE(c.id);
        const HCURSOR hCursor = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(c.id));
        ASSERT_NE(hCursor, nullptr);
        ICONINFO ii{};
        ASSERT_TRUE(GetIconInfo(hCursor, &ii));
        EXPECT_FALSE(ii.fIcon);
        EXPECT_EQ(ii.xHotspot, c.x);
        EXPECT_EQ(ii.yHotspot, c.y);
        BITMAP bm{};
        ASSERT_TRUE(GetObject(ii.hbmColor, sizeof(bm), &bm));
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 32);
        DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
    }
}
