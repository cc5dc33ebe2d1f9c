#pragma once
// indgen: builds the shipped indicator file "Dat\Sys2.daf" from the indicator sources under
// data/indicators/ (one UTF-8 text per indicator; the format is in docs/indicator-sources.md).
// Every source is compiled with the formula engine and checked; any fault refuses the whole
// set, so a build never ships a file that lacks or mangles an indicator.
#include <string>
#include <vector>

namespace indgen
{

// One parsed source, texts already in GBK.
struct Source
{
    std::string file;
    std::string code;
    int group = -1;
    std::string groupName;
    bool mainChart = false;
    bool precision = false;
    int type = 0;
    std::vector<std::string> params; // "NAME,MIN,MAX,DEFAULT"
    std::string axis;
    std::string exp;
    std::string formula;
    int formulaLine = 0; // file line of the formula's first line
    std::string usage;
};

// The two indicators the set carries beyond the catalogue: the position line and the market
// minute average.
extern const char* const kExtraCodes[2];

// Parses a source text (UTF-8). On a fault returns false and sets error to "file:line: what".
bool ParseSource(const std::string& file, const std::string& utf8, Source& out, std::string& error);

// Checks the sources as a set and gives the file's bytes (records in code order). On a fault
// returns false with the offending file named in error.
bool BuildSet(std::vector<Source> sources, std::string& bytes, std::string& error);

// Reads every "*.ind" of the folder, builds the set and writes it to outPath (replacing the
// file whole). On a fault the output is removed, so a failed build leaves no file behind.
bool GenerateFile(const std::string& folder, const std::string& outPath, std::string& error);

} // namespace indgen
