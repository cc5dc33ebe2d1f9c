#pragma once
// Small helpers shared by the test programs.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{

// A fresh folder below the system temp folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as a native path string with a trailing separator.
    std::string str() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Caps the size of every file the process writes (RLIMIT_FSIZE) while it lives, SIGXFSZ
// ignored: a write past the cap then fails as on a full disk, also for the super-user, whom
// folder permissions do not stop.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uintmax_t nBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the cap could not be set (the test should stop).
    bool Ok() const { return m_ok; }

private:
    std::uintmax_t m_oldCurrent = 0;
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_ok = false;
};

// Writes bytes to a file, creating parent folders.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
// Reads a whole file; empty when it is missing.
std::string ReadFileBytes(const std::filesystem::path& file);
// Where a test saves a screenshot to look at: the folder PELVAR_SCREENSHOT_DIR when set, else
// the run's own folder (removed at exit), so runs leave nothing behind and never collide.
std::string ScreenshotPath(const char* pszName);

// UTF-8 text of a u8"" literal, for comparing with what converting functions give.
inline std::string U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

// Whether two COLORREF values differ by at most tol in each of red, green and blue.
inline bool Near(uint32_t a, uint32_t b, int tol = 1)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tol)
            return false;
    return true;
}

// The contrast ratio of two COLORREF values (0x00BBGGRR) as the accessibility guidelines
// reckon it (1 to 21).
inline double ContrastRatio(uint32_t a, uint32_t b)
{
    const auto channel = [](uint32_t c)
    {
        const double v = (c & 0xFF) / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](uint32_t c)
    { return 0.2126 * channel(c) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c >> 16); };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace testsupport
