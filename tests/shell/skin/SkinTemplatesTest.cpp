// The skin templates drawn from data/skin: every key resolves in every template, the sources ask
// for no key the list lacks, the packs unpack to the drawn folders, theme files carry the
// palette, texts are readable, and drawing is repeatable.
#include "core/base/ShellServices.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/SkinPack.h"
#include "tests/support/TestSupport.h"
#include "tools/skingen/SkinDescription.h"
#include "tools/skingen/SkinPainter.h"
#include "tools/skingen/SkinWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Both folder macros are joined straight onto relative names, so they have to end in a separator:
// kSource + "data/skin" adds none of its own.
const std::string kSource = PELVAR_SOURCE_DIR;
const std::string kBuiltSkin = std::string(PELVAR_PROGRAM_DIR) + "Skin";

// Opened in binary so that line ends are not translated, since callers compare the bytes. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below a folder, relative, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& root)
{
    // A sorted map makes two folders comparable with ==, whatever order the directory walk
    // returned the files in.
    std::map<std::string, std::string> files;
    // The walk throws when the root does not exist, so callers need the folder to be there. Keys
    // use forward slashes on Windows too, which is why tests can look up "image/window/theme.ini".
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files[fs::relative(item.path(), root).generic_string()] = ReadAll(item.path());
    return files;
}

// Reads the description and draws all templates once for the suite. The tests then take
// expectations from Desc() and look at the files below Out(), either directly or through the
// resource manager after Select(). They share that one output folder, so a test that changed a
// file in it would affect those that run later.
class SkinTemplatesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pelvar::EnsureGuiApplication();
        // The description comes first because WriteSkins draws from it, and it stays alive because
        // the tests read their expectations from the same object.
        s_description =
            std::make_unique<skingen::Description>(skingen::ReadDescription(kSource + "data/skin"));
        s_out = std::make_unique<testsupport::TempDir>();
        skingen::WriteSkins(*s_description, s_out->path().string());
    }
    static void TearDownTestSuite()
    {
        s_out.reset();
        s_description.reset();
    }

    static const skingen::Description& Desc() { return *s_description; }
    static fs::path Out() { return s_out->path(); }
    // The resource manager is one instance for the process, so the chosen template stays in force
    // after a test ends. Tests that read through it therefore select each template before their
    // first lookup. ASSERT_TRUE returns from the enclosing function, so this helper has to return
    // void, and a failure here is recorded while the calling test runs on.
    static void Select(const std::string& tmpl)
    {
        CResourceManager* rm = CResourceManager::getInstance();
        rm->SetResourcePath((Out().string() + "/").c_str());
        ASSERT_TRUE(rm->ChangeTemplate(tmpl.c_str()));
    }
    static COLORREF Ref(const skingen::Rgb& c) { return RGB(c.r, c.g, c.b); }
    // A COLORREF has no alpha, so 255 is filled in to make the colour opaque for ContrastRatio.
    static skingen::Rgb FromRef(COLORREF c)
    {
        return skingen::Rgb{GetRValue(c), GetGValue(c), GetBValue(c), 255};
    }

    // Held by pointer so that they are built and released within the suite's set-up and tear-down,
    // not during static initialisation and program exit.
    static std::unique_ptr<skingen::Description> s_description;
    static std::unique_ptr<testsupport::TempDir> s_out;
};

std::unique_ptr<skingen::Description> SkinTemplatesTest::s_description;
std::unique_ptr<testsupport::TempDir> SkinTemplatesTest::s_out;

} // namespace

TEST_F(SkinTemplatesTest, TheThreeTemplatesAreDescribed)
{
    std::vector<std::string> names;
    for (const auto& t : Desc().templates)
        names.push_back(t.name);
    // Compares the order as well as the names: the same three templates listed in another order
    // fail.
    EXPECT_EQ(names, (std::vector<std::string>{"blue", "black", "white"}));
    for (const auto& t : Desc().templates)
    {
        // Rise is red and fall is green in every template.
        const skingen::Rgb rise = t.palette.at("rise"), fall = t.palette.at("fall");
        // The main channel must be more than twice the stronger of the other two: (200, 90, 60)
        // passes as 200 > 180, while (200, 110, 60) fails against 220. A palette that lacks the
        // name throws from at().
        EXPECT_GT(rise.r, 2 * std::max(rise.g, rise.b)) << t.name;
        EXPECT_GT(fall.g, 2 * std::max(fall.r, fall.b)) << t.name;
    }
}

TEST_F(SkinTemplatesTest, EveryListedKeyResolvesInEveryTemplate)
{
    CResourceManager* rm = CResourceManager::getInstance();
    for (const auto& t : Desc().templates)
    {
        Select(t.name);
        // Each key is looked up in the way its kind is stored. Colours, fonts and images go
        // through the resource manager, while theme pictures are loaded from the template's
        // image/window folder.
        for (const auto& k : Desc().keys)
        {
            SCOPED_TRACE(t.name + " " + k.kind + " " + k.key);
            if (k.kind == "colour")
                EXPECT_NE(rm->GetAppColor(k.key.c_str()), SKIN_COLOR_UNSET);
            else if (k.kind == "font")
                EXPECT_NE(rm->GetAppFont(k.key.c_str()), nullptr);
            else if (k.kind == "image" || k.kind == "theme")
            {
                // Declared outside the branches because pImage may point to it until the checks
                // below are done. For an image key it stays empty and pImage is the manager's own
                // picture, which is not freed here.
                CImage loaded;
                CImage* pImage = &loaded;
                if (k.kind == "image")
                    pImage = rm->GetAppImage(k.key.c_str());
                else
                    loaded.Load(
                        (Out() / t.name / "image" / "window" / (k.key + ".png")).string().c_str());
                // An assertion, not an expectation, because the lines below read the picture
                // through the pointer.
                ASSERT_TRUE(pImage != nullptr && !pImage->IsNull());
                EXPECT_EQ(pImage->GetWidth(), k.width);
                EXPECT_EQ(pImage->GetHeight(), k.height);
                // Frames lie along one axis, so that side must divide evenly. A vertical strip 60
                // high with 5 frames gives 12 each, whereas one 62 high would leave 2 rows over
                // and shift the later frames for a reader that divides by the count.
                EXPECT_EQ((k.vertical ? pImage->GetHeight() : pImage->GetWidth()) % k.frames, 0);
            }
        }
    }
}

// The strips whose frame layout painting code depends on.
TEST_F(SkinTemplatesTest, StripsHaveTheFramesTheirReadersCut)
{
    struct Strip
    {
        const char* key;
        int frames;
        bool vertical;
    };
    // A change to a frame count or direction in the key list has to be matched here and in the
    // code that cuts the strip. The test reads the list alone and loads no picture.
    const Strip strips[] = {
        {"PushButton", 5, true},
        {"CheckButton", 12, true},
        {"RadioButton", 8, true},
        {"caption", 2, true},
        {"ButtonClose", 4, true},
        {"window_close", 4, true},
        {"window_checkbox", 12, true},
        {"window_scrollv_up", 3, true},
        {"window_scrollh_left", 3, false},
        {"window_scrollh_right", 3, false},
        {"window_scrollv_thumb", 1, true},
        {"window_scrollh_mark", 1, true},
        {"compare_tip_relatebtn", 3, true},
        {"dashi_cangwei_filler", 4, true},
        {"f10_tabitem", 4, true},
        {"chart_side_hide", 4, true},
        {"caption_close", 4, true},
        {"PageTabItem", 4, true},
        {"drawtool_frameclose", 2, true},
        // The drawing palettes: the main palette's single frame, four-state tools, toggles
        // and main buttons, three-state buttons of the bottom row.
        {"drawtool_dlgmenu", 1, true},
        {"drawtool_btnline", 4, true},
        {"drawtool_btn_overlay", 4, true},
        {"drawtool_line01", 4, true},
        {"drawtool_line34", 4, true},
        {"drawtool_notearrowrd", 4, true},
        {"drawtool_overlay_all", 4, true},
        {"drawtool_clearone", 3, true},
        {"drawtool_clearall", 3, true},
        {"drawtool_add", 3, true},
        {"drawtool_linesplit", 1, true},
        {"drawtool_frameextendsplit", 1, true},
        {"doctor_testgoods_rating", 12, true},
        // The fundamental tabs cut their background in two: normal over selected.
        {"doctor_jbzd_tabbk", 2, true},
        // The custom web tabs: four-state tabs and delete icon; the dialog's cells and the
        // drop-down's rows are link buttons of five frames.
        {"custom_tab_bk", 4, true},
        {"custom_tab_del", 4, true},
        {"custom_addtab_bk", 5, true},
        {"custom_deltab_bk", 5, true},
        {"custom_tab_menu", 5, true},
    };
    for (const Strip& strip : strips)
    {
        const skingen::KeyEntry* found = nullptr;
        for (const auto& k : Desc().keys)
            if (k.key == strip.key)
                found = &k;
        // Stops the test at a key that is not listed, since found is dereferenced next.
        ASSERT_NE(found, nullptr) << strip.key;
        EXPECT_EQ(found->frames, strip.frames) << strip.key;
        EXPECT_EQ(found->vertical, strip.vertical) << strip.key;
    }
}

// Every key literal handed to the resource manager or the skin caches, and every image key of the
// page layouts, is in the list.
TEST_F(SkinTemplatesTest, TheSourcesAskForListedKeysOnly)
{
    // Kinds are dropped here, so a name counts as listed whichever kind it is listed under.
    std::set<std::string> listed;
    for (const auto& k : Desc().keys)
        listed.insert(k.key);

    // Direct calls, and the files' own one-line wrappers of them.
    const std::regex call(
        R"re(\b(GetAppColor|GetAppFont|GetAppImage|GetAppImagePath|GetSkinColor|GetSkinFont|SkinColor|SkinColour|SkinImage|Font)\(\s*"([^"]*)")re");
    // Tables of keys: the skin caches' lists and the floating tips' key sets.
    const std::regex cacheList(
        R"re((?:kSkin(?:Color|Font)Keys\[\]|TipSkinKeys\s+TipSkinKeys::\w+)\s*=\s*\{([^}]*)\})re");
    // Picks single quoted strings out of a table body that cacheList has already captured.
    const std::regex literal(R"re("([^"]*)")re");
    // Collects misses from all the scans, so that one run reports them together with their file
    // names.
    std::vector<std::string> missing;
    int nFiles = 0;
    for (const char* folder : {"platform", "core", "ui", "shell", "quotes", "chart", "chartdialogs",
                               "watchlist", "drawing", "news", "screening", "diagnosis",
                               "positions", "web", "trade", "webblocks", "app"})
    {
        // The directory iterator throws on a missing folder, so absent ones are passed over. The
        // file count further down catches the case where too much was passed over.
        if (!fs::exists(kSource + folder))
            continue;
        for (const auto& item : fs::recursive_directory_iterator(kSource + folder))
        {
            const std::string ext = item.path().extension().string();
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            ++nFiles;
            // Kept in a named string because the regex iterators hold positions inside it while
            // they run.
            const std::string text = ReadAll(item.path());
            // Group 1 is the function and group 2 the literal: GetAppColor("rise") yields "rise".
            // An empty literal is skipped. Keys passed in variables do not match this pattern,
            // which is why tables of keys are searched separately below.
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
                if (!(*it)[2].str().empty() && !listed.count((*it)[2].str()))
                    missing.push_back(item.path().filename().string() + ": " + (*it)[2].str());
            // The captured body ends at the first closing brace, so a table must be a flat list:
            // with nested braces the keys after the first inner one would not be looked at.
            for (std::sregex_iterator it(text.begin(), text.end(), cacheList), end; it != end; ++it)
            {
                // The match returns its text as a temporary, so it is stored before the inner
                // iterator walks over it. An empty literal is not skipped here as it is for direct
                // calls.
                const std::string body = (*it)[1].str();
                for (std::sregex_iterator k(body.begin(), body.end(), literal); k != end; ++k)
                    if (!listed.count((*k)[1].str()))
                        missing.push_back(item.path().filename().string() + ": " + (*k)[1].str());
            }
        }
    }
    // Guards against a pass for want of input: with a wrong source folder no file would be read
    // and the list of misses would stay empty.
    ASSERT_GT(nFiles, 100);
    int nLayouts = 0;
    // The XML layouts (page layouts in data/Config, dialog layouts among the resources) name
    // keys in attributes ending in "image", "color" or "font".
    const std::regex attribute(R"re(\b[a-z_]*(?:image|color|font)\s*=\s*"([^"]+)")re");
    for (const char* folder : {"data/Config", "resources/files"})
    {
        if (!fs::exists(kSource + folder))
            continue;
        for (const auto& item : fs::recursive_directory_iterator(kSource + folder))
        {
            if (!item.is_regular_file() || item.path().extension() != ".xml")
                continue;
            ++nLayouts;
            const std::string text = ReadAll(item.path());
            // The pattern needs at least one character between the quotes, so attributes left
            // empty are not looked up. Any other value is taken for a key, so a colour written out
            // as a number in such an attribute would be reported as missing.
            for (std::sregex_iterator it(text.begin(), text.end(), attribute), end; it != end; ++it)
                if (!listed.count((*it)[1].str()))
                    missing.push_back(item.path().filename().string() + ": " + (*it)[1].str());
        }
    }
    EXPECT_GT(nLayouts, 0);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Each template's pack unpacks to exactly the folder drawn beside it, with theme.ini in
// image\window\.
TEST_F(SkinTemplatesTest, EachPackUnpacksToItsDrawnFolder)
{
    for (const auto& t : Desc().templates)
    {
        SCOPED_TRACE(t.name);
        // A fresh folder for each template, holding just the pack. Unpacking beside the drawn
        // folder would prove nothing, as its files are already there.
        testsupport::TempDir program;
        fs::create_directories(program.path() / "Skin");
        fs::copy_file(Out() / (t.name + ".skn"), program.path() / "Skin" / (t.name + ".skn"));
        // The base path leaves out the extension, which Unpack takes separately: for blue it ends
        // in Skin\blue, and the pack copied above is blue.skn.
        const CString base =
            CString((program.path() / "Skin").string().c_str()) + "\\" + t.name.c_str();
        SkinPack::Unpack(base, "skn");
        const auto unpacked = FolderFiles(program.path() / "Skin" / t.name);
        const auto drawn = FolderFiles(Out() / t.name);
        // The sizes are compared on their own so that a failure shows the two counts. The full
        // comparison below goes through EXPECT_TRUE, which keeps the binary contents out of the
        // message.
        EXPECT_EQ(unpacked.size(), drawn.size());
        EXPECT_TRUE(unpacked == drawn);
        // Equality alone would also hold if a file were absent from both sides, so the files that
        // must exist are asked for by name.
        EXPECT_TRUE(unpacked.count("image/window/theme.ini"));
        EXPECT_TRUE(unpacked.count("theme.ini"));
        EXPECT_TRUE(unpacked.count("image/window/line.png"));
        // Called within the loop, so that each template's removal is checked while its own
        // temporary folder still exists.
        SkinPack::RemoveUnpacked();
        EXPECT_FALSE(fs::exists(program.path() / "Skin" / t.name));
    }
}

TEST_F(SkinTemplatesTest, ThemeFilesCarryThePaletteColours)
{
    for (const auto& t : Desc().templates)
        for (const char* folder : {"", "image/window/"})
        {
            // theme.ini is drawn twice, at the top of the template and in image/window, and both
            // copies must hold the same colours.
            const CString file =
                (Out().string() + "/" + t.name + "/" + folder + "theme.ini").c_str();
            for (const auto& [name, value] : Desc().theme)
            {
                // rfind with position 0 tests for a prefix. Entries that do not refer to a palette
                // colour are left out of this check.
                if (value.rfind("colour ", 0) != 0)
                    continue;
                // The name splits at its first dot: "Colours.ButtonText" gives section "Colours"
                // and key "ButtonText".
                const std::string section = name.substr(0, name.find('.'));
                const std::string key = name.substr(name.find('.') + 1);
                // substr(7) cuts off "colour " with its space, so "colour rise" looks up "rise" in
                // this template's palette. A name the palette lacks throws from at().
                EXPECT_EQ(ReadThemeColor(section.c_str(), key.c_str(), file, RGB(1, 2, 3)),
                          Ref(t.palette.at(value.substr(7))))
                    << t.name << " " << folder << name;
            }
        }
}

// Texts stay readable on what they are drawn on: 4.5:1 at least, in every template.
TEST_F(SkinTemplatesTest, TextsMeetAContrastOfFourAndAHalf)
{
    // Text colour first, ground second, both as skin colour keys. A new place where text is drawn
    // on a flat colour needs its pair here to be covered.
    const std::pair<const char*, const char*> pairs[] = {
        {"text", "background"},
        {"plaintext", "background"},
        {"rise", "background"},
        {"fall", "background"},
        {"equal", "background"},
        {"stockname", "background"},
        {"stockcode", "background"},
        {"volume", "background"},
        {"amount", "background"},
        {"valueexplain", "background"},
        {"not_main_theme_text", "background"},
        {"news_datetime_normal", "background"},
        {"rise", "high_background"},
        {"fall", "high_background"},
        {"text", "high_background"},
        {"stockname", "high_background"},
        {"title", "grid_title_bk"},
        {"title", "bk_ground_level1_begin"},
        {"chart_rise", "chart_background"},
        {"chart_fall", "chart_background"},
        {"chart_equal", "chart_background"},
        {"pic_text", "chart_background"},
        {"price", "chart_head_background"},
        {"stockname", "chart_head_background"},
        {"datetime", "bk_ground_level2_end"},
        {"text", "tips_background"},
        {"menu_text", "tips_background"},
        {"text", "edit_background"},
        {"title", "gridtitleback"},
        {"rise", "gridback"},
        {"fall", "gridback"},
        {"text", "dlg_background"},
        {"black", "testspeed_gridline"},
        {"text", "testspeed_gridsel"},
        // The diagnosis summary's score labels and scores on the block's ground.
        {"x_title", "background"},
        {"color_ex21", "background"},
    };
    CResourceManager* rm = CResourceManager::getInstance();
    for (const auto& t : Desc().templates)
    {
        Select(t.name);
        for (const auto& [fg, bg] : pairs)
            EXPECT_GE(
                skingen::ContrastRatio(FromRef(rm->GetAppColor(fg)), FromRef(rm->GetAppColor(bg))),
                4.5)
                << t.name << ": " << fg << " on " << bg;

        // Theme texts on the middle of the pictures they label.
        const std::string folder = Out().string() + "/" + t.name + "/image/window/";
        const CString theme = (folder + "theme.ini").c_str();
        struct OnPicture
        {
            // frames is the number of equal frames stacked in the picture, and frame counts from 0
            // at the top.
            const char *section, *key, *picture;
            int frames, frame;
        };
        const OnPicture onPictures[] = {{"Colours", "ButtonText", "PushButton", 5, 0},
                                        {"Colours", "ButtonText", "PushButton", 5, 1},
                                        {"Colours", "ButtonText", "PushButton", 5, 2},
                                        {"Colours", "ButtonDisableText", "PushButton", 5, 3},
                                        {"Colours", "CaptionText", "caption", 2, 0},
                                        {"PageTab", "TabTextColor", "PageTabItem", 4, 0},
                                        {"PageTab", "TabSelTextColor", "PageTabItem", 4, 2}};
        for (const OnPicture& o : onPictures)
        {
            CImage image;
            // The height and pixels are read next, so a picture that fails to load ends the test
            // here.
            ASSERT_TRUE(SUCCEEDED(image.Load((folder + o.picture + ".png").c_str())));
            const int fh = image.GetHeight() / o.frames;
            // Samples the centre of the chosen frame. In a picture 100 high with 5 frames, fh is
            // 20 and frame 2 is read at row 2 * 20 + 10 = 50. One pixel stands for the whole
            // ground, so a frame with a strong gradient is judged at its middle alone.
            const COLORREF under = image.GetPixel(image.GetWidth() / 2, o.frame * fh + fh / 2);
            const COLORREF text = ReadThemeColor(o.section, o.key, theme, RGB(255, 0, 255));
            // Disabled button text is held to a lower limit than the rest, so it can look faded
            // and still be made out.
            const double need = std::string(o.key) == "ButtonDisableText" ? 3.0 : 4.5;
            EXPECT_GE(skingen::ContrastRatio(FromRef(text), FromRef(under)), need)
                << t.name << ": " << o.key << " on " << o.picture << " frame " << o.frame;
        }

        // Skin text colours on the middle of the skin pictures they are drawn over.
        struct OnImage
        {
            const char *colour, *image;
            int frames, frame;
        };
        // Works like the theme table above, but text colour and picture both come from the
        // resource manager, so it relies on the Select at the head of the loop.
        const OnImage onImages[] = {{"menu_text", "viewcaptionbar_menuup", 1, 0},
                                    {"menu_text_sel", "viewcaptionbar_menuover", 1, 0},
                                    {"black", "chart_bs_buttonui", 4, 0},
                                    {"black", "chart_bs_buttonui", 4, 1},
                                    {"stockname", "f10_tabitem", 4, 0},
                                    {"stockname", "f10_tabitem", 4, 1},
                                    {"high_sel_text_ex", "f10_tabitem", 4, 2},
                                    {"doctor_jbzd_tabtext", "doctor_jbzd_tabbk", 4, 0},
                                    {"title", "doctor_home_gridTitle", 1, 0},
                                    {"title", "chart_info_titlesplitterbk", 1, 0}};
        for (const OnImage& o : onImages)
        {
            CImage* pImage = rm->GetAppImage(o.image);
            ASSERT_NE(pImage, nullptr) << o.image;
            const int fh = pImage->GetHeight() / o.frames;
            const COLORREF under = pImage->GetPixel(pImage->GetWidth() / 2, o.frame * fh + fh / 2);
            EXPECT_GE(skingen::ContrastRatio(FromRef(rm->GetAppColor(o.colour)), FromRef(under)),
                      4.5)
                << t.name << ": " << o.colour << " on " << o.image << " frame " << o.frame;
        }
    }
}

// The stock doctor's rating picture shows its grade: in every template each of the twelve
// frames carries a letter (and mark) of its own that stands out from the badge behind it.
TEST_F(SkinTemplatesTest, RatingFramesShowTheirGradesReadably)
{
    CResourceManager* rm = CResourceManager::getInstance();
    for (const auto& t : Desc().templates)
    {
        Select(t.name);
        CImage* pImage = rm->GetAppImage("doctor_testgoods_rating");
        ASSERT_TRUE(pImage != nullptr && !pImage->IsNull()) << t.name;
        const int fw = pImage->GetWidth(), fh = pImage->GetHeight() / 12;
        // A set of ink masks: two frames with the same mask fall together, so the set's size tells
        // how many frames differ in shape. Colour alone does not count, because each mask is taken
        // against its own badge.
        std::set<std::vector<bool>> shapes;
        std::vector<int> inks;
        for (int f = 0; f < 12; ++f)
        {
            SCOPED_TRACE(t.name + " frame " + std::to_string(f));
            // The badge's own colour just inside its left edge, half way down.
            const COLORREF badge = pImage->GetPixel(8, f * fh + fh / 2);
            std::vector<bool> ink;
            int nInk = 0;
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x)
                {
                    // A pixel is ink when it contrasts at least 3:1 with the badge and lies more
                    // than 6 pixels in from every side. The margin keeps the badge's outline and
                    // whatever surrounds it out of the count. Pixels in the margin still enter the
                    // mask as false, so all masks have the same length and can be compared.
                    const bool b = skingen::ContrastRatio(FromRef(pImage->GetPixel(x, f * fh + y)),
                                                          FromRef(badge)) >= 3.0 &&
                                   x > 6 && x < fw - 6 && y > 6 && y < fh - 6;
                    ink.push_back(b);
                    nInk += b;
                }
            // Rejects a frame with no letter, or one too faint to pass the contrast test. Without
            // it a single blank frame could still count as a shape of its own.
            EXPECT_GE(nInk, 60);
            inks.push_back(nInk);
            shapes.insert(ink);
        }
        EXPECT_EQ(shapes.size(), 12u) << t.name;
        // A plain grade has no mark: less ink than its plus and its minus.
        for (int letter = 0; letter < 4; ++letter)
        {
            // The frames come in three runs of four letters: 0 to 3 and 4 to 7 carry a mark, 8 to
            // 11 are plain. Letter 1 thus compares frame 9 with frames 1 and 5. Reordering the
            // frames in the picture breaks this arithmetic.
            EXPECT_LT(inks[8 + letter], inks[letter]) << t.name << " letter " << letter;
            EXPECT_LT(inks[8 + letter], inks[4 + letter]) << t.name << " letter " << letter;
        }
    }
}

// The build's run and this run of the generator give the same files, byte for byte.
TEST_F(SkinTemplatesTest, TwoRunsDrawIdenticalFiles)
{
    // Checked first because FolderFiles throws on a missing folder, and this way the message names
    // the path.
    ASSERT_TRUE(fs::exists(kBuiltSkin)) << kBuiltSkin;
    const auto built = FolderFiles(kBuiltSkin);
    const auto again = FolderFiles(Out());
    std::vector<std::string> differ;
    // Walks this run's files and notes those the build lacks or holds with other bytes. Files
    // found in the build alone are not seen here; the size comparison at the end catches them.
    for (const auto& [path, bytes] : again)
    {
        const auto it = built.find(path);
        if (it == built.end() || it->second != bytes)
            differ.push_back(path);
    }
    EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
    EXPECT_EQ(built.size(), again.size());
}

// A description fault names where it is.
TEST(SkinDescription, FaultsNameTheirPlace)
{
    testsupport::TempDir dir;
    // Each text holds one fault beside a word its message must contain. A height of 10 does not
    // divide into 3 frames. In the next case 12 does divide by 4, so the bad direction letter is
    // the fault that remains.
    const std::pair<std::string, std::string> cases[] = {
        {"image x 10x10 3v plain\n", "divide"}, {"image x 10x12 4q plain\n", "image"},
        {"colour\n", "without a key"},          {"colour a\ncolour a\n", "twice"},
        {"sound a\n", "unknown kind"},
    };
    for (const auto& [keys, expected] : cases)
    {
        // The second input is the same bare section header in every case, so the case's keys text
        // is what varies.
        testsupport::WriteFileBytes(dir.path() / "skin.desc", "[colours]\n");
        testsupport::WriteFileBytes(dir.path() / "keys", keys);
        try
        {
            skingen::ReadDescription(dir.path().string());
            // Reached when the reader accepted the faulty text without throwing.
            ADD_FAILURE() << keys;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            // The message has to name the keys file too, not just the kind of fault.
            EXPECT_NE(std::string(e.what()).find("keys:"), std::string::npos) << e.what();
        }
    }
}

// Pictures that windows draw with a colour key (RGB(5, 3, 94), or magenta for the caption
// buttons of the theme file) are opaque and have no edge pixels half way between the key and
// the shape.
TEST_F(SkinTemplatesTest, KeyedPicturesAreOpaqueWithHardEdges)
{
    // These totals run over all templates and are checked after the loops, while the near-key and
    // translucent counts start afresh for each picture.
    int nKeyed = 0, nKeyPixels = 0, nMagentaKeyed = 0;
    for (const auto& t : Desc().templates)
        for (const auto& [key, recipe] : Desc().images)
        {
            if (recipe.rfind("key", 0) != 0)
                continue;
            SCOPED_TRACE(t.name + " " + key);
            ++nKeyed;
            // A magenta recipe also begins with "key", so it has passed the filter above and
            // counts in both totals.
            const bool bMagenta = recipe.rfind("key magenta", 0) == 0;
            // The closing check expects 7 of these in each template, 21 for three templates, so
            // adding or dropping a magenta-keyed picture means changing that figure.
            nMagentaKeyed += bMagenta;
            const int keyR = bMagenta ? 255 : 5, keyG = bMagenta ? 0 : 3,
                      keyB = bMagenta ? 255 : 94;
            // The image table does not say where a picture was written, so the key list decides:
            // theme pictures lie in image/window, the others directly in image.
            bool bTheme = false;
            for (const auto& k : Desc().keys)
                bTheme = bTheme || (k.key == key && k.kind == "theme");
            const auto file = bTheme ? Out() / t.name / "image" / "window" / (key + ".png")
                                     : Out() / t.name / "image" / (key + ".png");
            CImage image;
            ASSERT_TRUE(SUCCEEDED(image.Load(file.string().c_str())));
            int nNearKey = 0, nTranslucent = 0;
            for (int y = 0; y < image.GetHeight(); ++y)
            {
                // The address is asked for anew on each row, because a bitmap may be stored
                // bottom-up and stepping on from the previous row would then go the wrong way.
                const BYTE* row = static_cast<const BYTE*>(image.GetPixelAddress(0, y));
                // Steps four bytes a pixel, stored as blue, green, red, alpha, so the walk depends
                // on the picture being loaded with 32 bits a pixel.
                for (int x = 0; x < image.GetWidth(); ++x, row += 4)
                {
                    // The fourth byte means opacity only when the image has an alpha channel;
                    // without one its value says nothing and is ignored.
                    nTranslucent += image.HasAlphaChannel() && row[3] != 255;
                    // An exact key pixel is wanted and counted. Otherwise the channel differences
                    // are added up, and a sum below 40 marks a blended edge that keying would
                    // leave as a fringe. Against (5, 3, 94), the pixel (15, 13, 80) gives 10 + 10
                    // + 14 = 34 and fails, while (25, 20, 90) gives 41 and passes.
                    if (row[2] == keyR && row[1] == keyG && row[0] == keyB)
                        ++nKeyPixels;
                    else if (std::abs(row[2] - keyR) + std::abs(row[1] - keyG) +
                                 std::abs(row[0] - keyB) <
                             40)
                        ++nNearKey;
                }
            }
            EXPECT_EQ(nNearKey, 0);
            EXPECT_EQ(nTranslucent, 0);
        }
    // Makes sure the loops had something to test: if no recipe began with "key", the checks inside
    // would not have run at all.
    EXPECT_GT(nKeyed, 0);
    EXPECT_GT(nKeyPixels, 0);
    // The five caption buttons and the chart's two value-bar backgrounds in each template.
    EXPECT_EQ(nMagentaKeyed, 7 * static_cast<int>(Desc().templates.size()));
}
