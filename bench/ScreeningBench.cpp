// The screening condition catalogue: loading it from its signed twin (read, signature checked,
// parsed, every entry and filter turned into condition records) beside parsing the same XML
// unsigned with TinyXML alone in the same run.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/SignedXml.h"
#include "core/base/FileRoutines.h"
#include "screening/XGCondManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

void BM_LoadConditionCatalogue(benchmark::State& state)
{
    std::ifstream in(PELVAR_XUANGU_CONFIG, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    benchsupport::ProgramFolder folder("screening", {"XuanguXML"});
    const CString signedText = SignXdatText(CString(text.str().c_str()));
    WriteWholeFile(folder.File("XuanguXML/XuanguConfig.xdat").c_str(), signedText);
    const std::string plain = folder.File("XuanguXML/Plain.xml");
    WriteWholeFile(plain.c_str(), CString(text.str().c_str()));
    const CString strFolder = folder.File("").c_str();

    CXGCondManager manager;
    int nEntries = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            manager.Load(strFolder);
            nEntries = manager.GetCount();
            benchmark::DoNotOptimize(nEntries);
        },
        1.0,
        [&]
        {
            TiXmlDocument document;
            document.LoadFile(plain.c_str());
            benchmark::DoNotOptimize(document.RootElement());
        },
        1.0);
    if (nEntries == 0)
        state.SkipWithError("the catalogue did not load");
    state.counters["entries"] = nEntries;
}

} // namespace

BENCHMARK(BM_LoadConditionCatalogue)->Unit(benchmark::kMicrosecond)->UseManualTime();
