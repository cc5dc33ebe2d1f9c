/*
 * Checks how damage to installed files is detected, how a start skin is then chosen and how the
 * damage is reported to the user. The fixture builds a small program folder whose list gives a
 * digest, a size and a path for each file, and tests change files or the list and look at the
 * names reported. Choosing a skin takes the damaged names as a parameter, so its cases pass them
 * directly, without damaging files. The last test applies the same check to the real program
 * folder of the build.
 */
#include "core/base/AppPath.h"
#include "core/base/ShippedFiles.h"
#include "platform/win/kernel/Path.h"
#include "tests/core/CoreTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Digests of known texts (RFC 1321's test suite).
const char kDigestOfAbc[] = "900150983cd24fb0d6963f7d28e17f72";
// The digest of empty input, needed because an empty file can be listed as sound.
const char kDigestOfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";
const char kDigestOfAlphabet[] = "c3fcd3d76192e4007dfb496cca67e13b";

class ShippedFilesTest : public coretest::ProgramFolderTest
{
protected:
    ShippedFilesTest()
    {
        std::filesystem::create_directories(AppFile("Dat"));
        std::filesystem::create_directories(AppFile("Skin"));
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        testsupport::WriteFileBytes(AppFile(name), bytes);
    }
    // The list as the build writes it, for the sound installation below.
    void WriteSoundInstallation() const
    {
        // Contents, sizes and digests must agree: 26 letters, 3 letters and an empty file.
        // Changing one of them here means changing its line in the list as well.
        Write("Dat/Sys2.daf", "abcdefghijklmnopqrstuvwxyz");
        Write("Skin/black.skn", "abc");
        Write("Skin/blue.skn", "");
        Write("Dat/Shipped.md5", std::string(kDigestOfAlphabet) + " 26 Dat/Sys2.daf\n" +
                                     kDigestOfAbc + " 3 Skin/black.skn\n" + kDigestOfNothing +
                                     " 0 Skin/blue.skn\n");
    }
    // Examines the files anew on each call, so a test can compare the state before and after a
    // change.
    std::vector<CString> Damaged() const { return FindDamagedShippedFiles(GetAppPath()); }
};

TEST_F(ShippedFilesTest, FilesDifferingFromTheBuildsDigestsAreDamaged)
{
    // The list writes paths with slashes, but damaged files are reported with backslashes. The
    // case with a capital Z keeps the size of 26, so only the digest can reveal it.
    const struct
    {
        const char* what;
        const char* file;
        const char* bytes; // null: the file is removed
        const char* damaged;
    } cases[] = {
        {"cut in half", "Dat/Sys2.daf", "abcdefghijklm", "Dat\\Sys2.daf"},
        {"same size, other bytes", "Dat/Sys2.daf", "abcdefghijklmnopqrstuvwxyZ", "Dat\\Sys2.daf"},
        {"emptied", "Skin/black.skn", "", "Skin\\black.skn"},
        {"missing", "Skin/black.skn", nullptr, "Skin\\black.skn"},
        {"grown", "Skin/blue.skn", "x", "Skin\\blue.skn"},
    };
    for (const auto& c : cases)
    {
        // Writing everything again undoes the damage of the previous case, and the check that
        // follows confirms a sound start.
        WriteSoundInstallation();
        EXPECT_TRUE(Damaged().empty()) << c.what;
        if (c.bytes == nullptr)
            std::filesystem::remove(AppFile(c.file));
        else
            Write(c.file, c.bytes);
        EXPECT_EQ(Damaged(), std::vector<CString>{c.damaged}) << c.what;
    }
}

TEST_F(ShippedFilesTest, WithoutAListOrWithForeignLinesNothingIsReported)
{
    // Without a list there is nothing to compare with, so even this content is not reported.
    Write("Dat/Sys2.daf", "garbage");
    EXPECT_TRUE(Damaged().empty());

    // Lines that are not the build's are skipped: they name nothing, whatever they say.
    Write("Dat/Shipped.md5",
          std::string("\r\n") + kDigestOfAbc + " 3 ../outside\n" + kDigestOfAbc +
              " 3 /etc/passwd\n" + kDigestOfAbc + " 3 C:/x\n" + kDigestOfAbc +
              " 3 Dat//Sys2.daf\n" + "900150983CD24FB0D6963F7D28E17F72 3 Dat/Sys2.daf\n" +
              kDigestOfAbc + " -3 Dat/Sys2.daf\n" + kDigestOfAbc + " 3 Dat/Sys2.daf extra\n" +
              kDigestOfAbc + " 3\n" + std::string("\x01\x02 junk\r\n"));
    // The lines fail for different reasons: a path leading out of the folder, an absolute path, a
    // drive letter, a doubled slash, a digest in capitals, a negative size, extra text, a missing
    // name, or no digest. Dat/Sys2.daf holds 7 bytes of other content, so accepting any line that
    // names it would report it here.
    EXPECT_TRUE(Damaged().empty());

    // A sound line among them still counts, with CR-LF line ends.
    Write("Dat/Shipped.md5",
          std::string(kDigestOfAbc) + " 3 ../outside\r\n" + kDigestOfAbc + " 3 Dat/Sys2.daf\r\n");
    // The file has 7 bytes where the list says 3. The carriage return must not become part of the
    // name, and the line leading outside is still skipped.
    EXPECT_EQ(Damaged(), std::vector<CString>{"Dat\\Sys2.daf"});
}

TEST_F(ShippedFilesTest, DamagedSkinPackFallsBackToTheEarlierFolderOrASoundTemplate)
{
    WriteSoundInstallation();
    Write("Skin/white.skn", "abc");
    const CString root = GetSkinRootPath();
    // A sound pack is shown and unpacked, even beside an earlier folder. If it is damaged, its
    // earlier folder is used without unpacking. Failing that, another sound pack steps in, with
    // blue tried before white. When all are damaged, the chosen one is kept. "BLUE.skn" shows that
    // names are compared without regard to case.
    const struct
    {
        const char* what;
        const char* chosen;
        std::vector<CString> damaged;
        bool earlierFolder;
        const char* shown;
        bool unpack;
    } cases[] = {
        {"sound pack", "black", {}, false, "black", true},
        {"sound pack beside an earlier folder", "black", {}, true, "black", true},
        {"damaged, earlier folder", "black", {"Skin\\black.skn"}, true, "black", false},
        {"damaged, no folder", "black", {"Skin\\black.skn"}, false, "blue", true},
        {"indicator file only", "white", {"Dat\\Sys2.daf"}, false, "white", true},
        {"blue damaged too", "black", {"Skin\\black.skn", "Skin\\BLUE.skn"}, false, "white", true},
        {"every pack damaged",
         "white",
         {"Skin\\black.skn", "Skin\\blue.skn", "Skin\\white.skn"},
         false,
         "white",
         true},
    };
    for (const auto& c : cases)
    {
        // Removes a folder left by an earlier case, which would otherwise count as the earlier
        // folder of this one.
        std::filesystem::remove_all(AppFile(std::string("Skin/") + c.chosen));
        if (c.earlierFolder)
            std::filesystem::create_directories(AppFile(std::string("Skin/") + c.chosen));
        const StartSkin skin = ChooseStartSkin(root, c.chosen, c.damaged);
        EXPECT_EQ(skin.strTemplate, c.shown) << c.what;
        EXPECT_EQ(skin.bUnpack, c.unpack) << c.what;
    }

    // A template whose pack is not installed at all is no fallback.
    std::filesystem::remove(AppFile("Skin/blue.skn"));
    // Blue would come first but its pack was just deleted, so the choice moves on to white.
    EXPECT_EQ(ChooseStartSkin(root, "black", {"Skin\\black.skn"}).strTemplate, "white");
}

TEST(ShippedFilesMessage, NamesEveryDamagedFile)
{
    const CString message = FormatDamagedInstallationMessage({"Dat\\Sys2.daf", "Skin\\blue.skn"});
    // The names stand one to a line in the order given. Find returns -1 when the text is absent,
    // so any position from 0 on counts as found.
    EXPECT_GE(message.Find("\nDat\\Sys2.daf\nSkin\\blue.skn\n"), 0) << message.GetString();
    EXPECT_GE(message.Find("请重新安装本软件"), 0);
}

// The build's own program folder carries the list, and its files match it.
TEST(ShippedFilesOfTheBuild, TheAssembledProgramFolderIsSound)
{
    // File names are appended directly, so the build has to define this path with a closing
    // separator.
    const CString folder = PELVAR_PROGRAM_DIR;
    ASSERT_TRUE(PathFileExists(folder + "Dat/Shipped.md5"));
    EXPECT_TRUE(FindDamagedShippedFiles(folder).empty());
    const std::string text =
        testsupport::ReadFileBytes(std::string(PELVAR_PROGRAM_DIR) + "Dat/Shipped.md5");
    // An empty result above would also come from a list that names nothing, so the main entries
    // are looked up too. The leading space and the line end make each match cover the whole path.
    for (const char* name :
         {" Dat/Sys2.daf\n", " Skin/blue.skn\n", " Skin/black.skn\n", " Skin/white.skn\n"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

} // namespace
