// indgen <source folder> <output file>: writes the shipped indicator file; on a fault prints
// the offending file and exits 1, leaving no output file.
#include "tools/indgen/IndGen.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: indgen <source folder> <output file>\n");
        return 2;
    }
    std::string error;
    if (!indgen::GenerateFile(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "indgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
