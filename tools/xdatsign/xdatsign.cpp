// xdatsign: signs an XML file into its ".xdat" twin, or verifies a twin.
//
//   xdatsign [--word WORD] [--module NAME] [--verify] INPUT [OUTPUT]
//
// The signature depends on the signing word and on the name of the program that reads the
// file (UbPelvar unless --module says otherwise); see docs/xdat.md.
#include "core/base/FileRoutines.h"
#include "core/base/SignedXml.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/base/TextCodec.h"

#include <cstdio>
#include <cstring>

namespace
{

int Usage()
{
    std::fprintf(stderr,
                 "usage: xdatsign [--word WORD] [--module NAME] [--verify] INPUT [OUTPUT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    CString word = XDAT_DEFAULT_SIGNING_WORD;
    CString module = "UbPelvar";
    bool verify = false;
    CString input, output;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--word") == 0 && i + 1 < argc)
            word = pelvar::Utf8ToGbk(argv[++i]);
        else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc)
            module = pelvar::Utf8ToGbk(argv[++i]);
        else if (std::strcmp(argv[i], "--verify") == 0)
            verify = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            return Usage();
        else if (input.IsEmpty())
            input = pelvar::ProgramPath(argv[i]);
        else if (output.IsEmpty())
            output = pelvar::ProgramPath(argv[i]);
        else
            return Usage();
    }
    if (input.IsEmpty() || word.IsEmpty())
        return Usage();
    SetXdatSigningWord(word);
    SetXdatModuleName(module);

    CString text;
    if (!ReadWholeFile(input, text))
    {
        std::fprintf(stderr, "xdatsign: cannot read %s\n", input.GetString());
        return 1;
    }
    if (verify)
    {
        const bool ok = VerifyXdatText(text);
        std::fprintf(ok ? stdout : stderr, "%s: %s\n", input.GetString(),
                     ok ? "signature right" : "signature wrong");
        return ok ? 0 : 1;
    }
    if (output.IsEmpty())
        output = GetXdatPath(input);
    if (!WriteWholeFile(output, SignXdatText(text)))
    {
        std::fprintf(stderr, "xdatsign: cannot write %s\n", output.GetString());
        return 1;
    }
    return 0;
}
