/*
 * Covers path splitting, theme colours, the cached skin colours, fonts and cursors, and two GDI
 * helpers. The skin tests share one pattern: write skin.ini files under a temporary root, point
 * the shared resource manager at it, choose a template, then call the matching load function.
 * Lookups answer from what that load stored, so changing the template alone has no effect on the
 * cached colours. The manager and the caches outlive a single test, which is why tests put back
 * what they changed.
 */
#include "core/base/ShellServices.h"
#include "platform/tavix/QNExp.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/gdi/ImageResource.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

TEST(ShellServicesTest, FolderAndFileNameOfAPath)
{
    // The path is cut after its last separator of either kind. The folder keeps the separator, so
    // folder and file name together give the original path.
    EXPECT_EQ(ExtractFolderPath("C:\\A\\Skin\\blue\\theme.ini"), "C:\\A\\Skin\\blue\\");
    EXPECT_EQ(ExtractFolderPath("/a/b/theme.ini"), "/a/b/");
    EXPECT_EQ(ExtractFolderPath("theme.ini"), "");
    EXPECT_EQ(ExtractFileName("C:\\A\\Skin\\blue\\theme.ini"), "theme.ini");
    EXPECT_EQ(ExtractFileName("/a/b/line.png"), "line.png");
    EXPECT_EQ(ExtractFileName("theme.ini"), "theme.ini");
    EXPECT_EQ(ExtractFileName("C:\\A\\"), "");
}

TEST(ShellServicesTest, ReadThemeColorParsesThreeDecimalNumbers)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.path() / "theme.ini", "[Colours]\r\n"
                                                          "Blank=10 20 30\r\n"
                                                          "Tabs=\t1\t2\t3\r\n"
                                                          "Commas=10,20,30\r\n"
                                                          "Two=5 6\r\n"
                                                          "Wide=300 256 -1\r\n"
                                                          "Empty=\r\n");
    const CString file = (dir.path() / "theme.ini").string().c_str();
    const COLORREF def = RGB(1, 2, 3);
    EXPECT_EQ(ReadThemeColor("Colours", "Blank", file, def), RGB(10, 20, 30));
    EXPECT_EQ(ReadThemeColor("Colours", "Tabs", file, def), RGB(1, 2, 3));
    // Numbers are separated by blanks or tabs. A comma ends the reading after 10, and the parts
    // not reached become 0, not the default.
    EXPECT_EQ(ReadThemeColor("Colours", "Commas", file, def), RGB(10, 0, 0));
    EXPECT_EQ(ReadThemeColor("Colours", "Two", file, def), RGB(5, 6, 0));
    // Only the low byte of each number is kept: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
    EXPECT_EQ(ReadThemeColor("Colours", "Wide", file, def), RGB(300 & 0xFF, 0, 0xFF));
    // The default is used only when there is no value at all: an empty one, a missing key or a
    // missing file.
    EXPECT_EQ(ReadThemeColor("Colours", "Empty", file, def), def);
    EXPECT_EQ(ReadThemeColor("Colours", "Missing", file, def), def);
    EXPECT_EQ(ReadThemeColor("Colours", "Blank", (dir.path() / "none.ini").string().c_str(), def),
              def);
}

TEST(ShellServicesTest, SkinColorCacheFollowsTheTemplate)
{
    testsupport::TempDir skin;
    testsupport::WriteFileBytes(skin.path() / "blue" / "skin.ini",
                                "[Color]\r\nrise=255 0 0\r\nfall=0 160 0\r\n"
                                "[Font]\r\nnormaltext=Arial,13\r\n");
    testsupport::WriteFileBytes(skin.path() / "black" / "skin.ini",
                                "[Color]\r\nrise=200 10 10\r\n");
    CResourceManager* manager = CResourceManager::getInstance();
    // The order matters: the root comes first, then a template below it, and only then the loading
    // of colours, which reads the current template.
    manager->SetResourcePath(skin.str().c_str());
    ASSERT_TRUE(manager->ChangeTemplate("blue"));
    LoadSkinColors();
    EXPECT_EQ(GetSkinColor("rise"), RGB(255, 0, 0));
    EXPECT_EQ(GetSkinColor("fall"), RGB(0, 160, 0));
    // A key the skin leaves out and a name the cache does not know give the same answer, so
    // callers cannot tell them apart.
    EXPECT_EQ(GetSkinColor("text"), SKIN_COLOR_UNSET);
    EXPECT_EQ(GetSkinColor("not_a_cached_key"), SKIN_COLOR_UNSET);

    LoadSkinFonts();
    CFont* pNormal = GetSkinFont("normaltext");
    ASSERT_NE(pNormal, nullptr);
    // The cache hands out the manager's own font object, not a copy.
    EXPECT_EQ(pNormal, manager->GetAppFont("normaltext"));
    EXPECT_EQ(GetSkinFont("smallint"), nullptr); // not in this skin
    EXPECT_EQ(GetSkinFont("unknown"), nullptr);

    ASSERT_TRUE(manager->ChangeTemplate("black"));
    EXPECT_EQ(GetSkinColor("rise"), RGB(255, 0, 0)); // the cache changes only when reloaded
    LoadSkinColors();
    EXPECT_EQ(GetSkinColor("rise"), RGB(200, 10, 10));
    // The new skin has no "fall", and reloading clears the old green where it might have carried
    // over from the previous skin.
    EXPECT_EQ(GetSkinColor("fall"), SKIN_COLOR_UNSET);
    // The manager is a single shared instance, so it must not keep pointing at a folder that lasts
    // only as long as this test.
    manager->SetResourcePath("");
}

TEST(ShellServicesTest, IndicatorLineColorsComeFromTheFifteenSelectionKeys)
{
    testsupport::TempDir skin;
    testsupport::WriteFileBytes(skin.path() / "blue" / "skin.ini",
                                "[Color]\r\nhigh_sel_text+1=1 2 3\r\nhigh_sel_text+15=15 16 17\r\n"
                                "high_sel_text+16=99 99 99\r\n");
    testsupport::WriteFileBytes(skin.path() / "black" / "skin.ini",
                                "[Color]\r\nhigh_sel_text+1=7 8 9\r\n");
    CResourceManager* manager = CResourceManager::getInstance();
    manager->SetResourcePath(skin.str().c_str());
    ASSERT_TRUE(manager->ChangeTemplate("blue"));
    LoadSkinColors();

    const COLORREF first = RGB(1, 2, 3);
    struct Case
    {
        int n;
        COLORREF expected;
    };
    // The table has 20 entries and any line number wraps around into it: 34 becomes 14, and -6
    // becomes 14 as well. Entries 0 to 14 come from keys 1 to 15, so entry n reads key n + 1, and
    // entries 15 to 19 stay 0. INT_MIN leaves a remainder of -8, which plus 20 gives entry 12.
    const Case cases[] = {
        {0, first},
        {1, SKIN_COLOR_UNSET}, // "high_sel_text+2" is missing from the skin: magenta
        {14, RGB(15, 16, 17)},
        {15, 0},
        {16, 0}, // "+16" is never read
        {19, 0},
        {20, first},
        {34, RGB(15, 16, 17)},
        {-1, 0}, // entry 19, not before the table
        {-6, RGB(15, 16, 17)},
        {-20, first},
        {INT_MIN, SKIN_COLOR_UNSET}, // entry 12, "high_sel_text+13" missing
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIndicatorLineColor(c.n), c.expected) << "line " << c.n;
    ASSERT_NE(CQNExp::m_pColor, nullptr);
    EXPECT_EQ(CQNExp::m_pColor[0], first);
    EXPECT_EQ(CQNExp::m_pColor[14], RGB(15, 16, 17));

    // The formula library's pointer stays valid and sees the new skin after a refill.
    COLORREF* const table = CQNExp::m_pColor;
    ASSERT_TRUE(manager->ChangeTemplate("black"));
    LoadSkinColors();
    // Reloading must fill the same array again, since code that holds the pointer would otherwise
    // go on reading the old colours.
    EXPECT_EQ(CQNExp::m_pColor, table);
    EXPECT_EQ(table[0], RGB(7, 8, 9));
    // This entry had a colour under the first skin, so a reload also resets entries the new skin
    // does not define.
    EXPECT_EQ(GetIndicatorLineColor(14), SKIN_COLOR_UNSET);
    manager->SetResourcePath("");
}

TEST(ShellServicesTest, DigitFontMetricsMeasureTheLetterA)
{
    testsupport::TempDir skin;
    testsupport::WriteFileBytes(skin.path() / "blue" / "skin.ini",
                                "[Font]\r\nnormalint=Arial,13\r\nlargeint=Arial,26\r\n"
                                "normaltext=Arial,13\r\n");
    CResourceManager* manager = CResourceManager::getInstance();
    manager->SetResourcePath(skin.str().c_str());
    ASSERT_TRUE(manager->ChangeTemplate("blue"));
    LoadSkinFonts();
    const CSize normal = GetDigitFontSize("normalint");
    const CSize large = GetDigitFontSize("largeint");
    EXPECT_GT(normal.cx, 0);
    EXPECT_GT(normal.cy, 0);
    // Sizes are compared with each other and not with fixed numbers, as the exact measures depend
    // on the fonts installed.
    EXPECT_GT(large.cy, normal.cy);
    // A zero size is the answer both for a digit font the skin lacks and for a name that is no
    // digit font, so callers that divide by it must check first.
    EXPECT_EQ(GetDigitFontSize("smallint"), CSize(0, 0));   // not in this skin
    EXPECT_EQ(GetDigitFontSize("normaltext"), CSize(0, 0)); // not a digit font
    manager->SetResourcePath("");
}

TEST(ShellServicesTest, CreateGdiFontAttachesAFontOfTheGivenValues)
{
    CFont font;
    ASSERT_TRUE(
        CreateGdiFont("Arial", VARIABLE_PITCH | FF_SWISS, GB2312_CHARSET, font, -14, 0, FW_BOLD));
    LOGFONT lf{};
    ASSERT_TRUE(font.GetLogFont(&lf));
    // The height comes back exactly as given, sign included. A negative height sets the character
    // height, a positive one the height of the whole cell.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // A second creation replaces the first font.
    ASSERT_TRUE(CreateGdiFont("Arial", 0, 0, font, -20, 0, FW_NORMAL));
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -20);
}

} // namespace

TEST(ShellServicesTest, PremultiplyImageAlphaScalesColoursByAlpha)
{
    CImage img;
    ASSERT_TRUE(img.Create(3, 1, 32, CImage::createAlphaChannel));
    // With a single row, the three values are the three pixels from left to right, whichever way
    // the rows are stored.
    auto* bits = static_cast<DWORD*>(img.GetBits());
    bits[0] = 0xFF804020u; // opaque: unchanged
    bits[1] = 0x80FF8000u; // alpha 128
    bits[2] = 0x00FFFFFFu; // transparent: black
    PremultiplyImageAlpha(img);
    EXPECT_EQ(bits[0], 0xFF804020u);
    // Each colour is multiplied by alpha and divided by 255: 255 * 128 / 255 is 128 (0x80), and
    // 128 * 128 / 255 is 64 (0x40). The alpha byte itself stays as it was.
    EXPECT_EQ(bits[1], 0x80804000u);
    EXPECT_EQ(bits[2], 0x00000000u);
    CImage empty;
    PremultiplyImageAlpha(empty); // nothing to do, no crash
}

TEST(ShellServicesTest, SkinCursorsComeFromTheResourcesOrFallBackToTheHand)
{
    EXPECT_EQ(GetSkinCursor(12345), nullptr);
    LoadSkinCursors();
    // Without a registered picture for this number, the system hand takes its place, so the lookup
    // still gives a usable cursor.
    EXPECT_EQ(GetSkinCursor(339), LoadCursor(nullptr, IDC_HAND));
    // A cursor resource (any picture file the image codecs read).
    testsupport::TempDir dir;
    std::string file = dir.str() + "/hand.png";
    CImage pic;
    ASSERT_TRUE(pic.Create(16, 16, 32, CImage::createAlphaChannel));
    ASSERT_EQ(pic.Save(file.c_str()), S_OK);
    std::ifstream in(file, std::ios::binary);
    // The extra brackets around the first argument are needed, or the line would declare a
    // function and not a vector.
    std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Registering alone changes no cursor. The picture is used from the next LoadSkinCursors on.
    pelvar::RegisterImageResource(IMAGE_CURSOR, 339, data);
    LoadSkinCursors();
    HCURSOR hand = GetSkinCursor(339);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(hand, LoadCursor(nullptr, IDC_HAND));
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(hand, &ii));
    // A false fIcon marks the handle as a cursor and not an icon.
    EXPECT_FALSE(ii.fIcon);
    // GetIconInfo creates both bitmaps for the caller, who has to delete them.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    // The table by slot: the system arrow first, the hand of 339 in slot 8.
    EXPECT_EQ(GetSkinCursorSlot(0), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(GetSkinCursorSlot(8), hand);
    EXPECT_EQ(GetSkinCursorSlot(7), GetSkinCursor(344));
    EXPECT_EQ(GetSkinCursor(341), nullptr); // shipped, not loaded
    // Slots run from 0 to kSkinCursorSlots - 1, and a number outside that range gives null and
    // reads nothing.
    EXPECT_EQ(GetSkinCursorSlot(kSkinCursorSlots), nullptr);
    EXPECT_EQ(GetSkinCursorSlot(-1), nullptr);
    for (int i = 0; i < kSkinCursorSlots; ++i)
        EXPECT_NE(GetSkinCursorSlot(i), nullptr) << "slot " << i;
    // Replacing the picture with no data and loading again keeps this test's hand from staying in
    // the shared tables.
    pelvar::RegisterImageResource(IMAGE_CURSOR, 339, {});
    LoadSkinCursors();
}
