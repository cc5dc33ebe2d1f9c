// crashwriter FOLDER FIRST [COUNT]: writes generations FIRST, FIRST+1, ... of the crash-safety
// files into FOLDER (COUNT of them, or until it is killed) and writes one byte to its standard
// output after each file, so that the test can kill it in the middle of its writes.
#include "core/base/AppPath.h"
#include "tests/crashwriter/CrashContent.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string folder = argv[1];
    const DWORD first = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
    pelvar::SetAppPathOverride(folder.c_str());
    CDataFile<CDay> day;
    day.SetPath(crashcontent::DayPath(folder).c_str());
    for (DWORD g = first; count < 0 || g < first + static_cast<DWORD>(count); ++g)
        crashcontent::WriteGeneration(folder, g, day,
                                      []
                                      {
                                          const char c = 'w';
                                          if (::write(STDOUT_FILENO, &c, 1) != 1)
                                              std::exit(3);
                                      });
    return 0;
}
