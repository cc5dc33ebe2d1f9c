#pragma once
// A program folder of a benchmark's own under the temporary folder, with the sub-folders it
// asks for; the program's paths point at it while it lives, and it is removed at the end.
#include "core/base/AppPath.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <unistd.h>

namespace benchsupport
{

class ProgramFolder
{
public:
    ProgramFolder(const char* pszTag, std::initializer_list<const char*> folders)
        : m_path(std::filesystem::temp_directory_path() /
                 (std::string("pelvar-") + pszTag + "-" + std::to_string(getpid())))
    {
        for (const char* pszFolder : folders)
            std::filesystem::create_directories(m_path / pszFolder);
        pelvar::SetAppPathOverride(m_path.string().c_str());
    }
    ~ProgramFolder()
    {
        pelvar::SetAppPathOverride("");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string File(const char* pszName) const { return (m_path / pszName).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace benchsupport
