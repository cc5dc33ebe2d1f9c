// brokerlist: writes a signed broker list from its broker lines, or checks a list as the terminal
// reads it.
//
//   brokerlist sign VERSION LINES OUTPUT   LINES is UTF-8 text, one broker a line
//   (docs/brokers.md);
//                                          OUTPUT gets the GBK list with its header and key
//   brokerlist check LIST                  prints the version and the brokers, or fails
//
// The key's addend is the terminal's: "ListSeedAddend" of section "Broker" of the settings file
// of the folder the tool runs from when set there, else the built-in one.
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"
#include "trade/brokers/BrokerList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: brokerlist sign VERSION LINES OUTPUT\n"
                         "       brokerlist check LIST\n");
    return 2;
}

int Sign(int nVersion, const char* pszLines, const char* pszOutput)
{
    std::ifstream in(pszLines, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "brokerlist: cannot read %s\n", pszLines);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Lines end in CR LF in the list, whatever the editor wrote.
    std::string body;
    std::string line;
    std::istringstream lines(text.str());
    int nLines = 0;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        pelvar::CodecError error{};
        const std::string gbk = pelvar::Utf8ToGbk(line, true, &error);
        if (gbk.empty())
        {
            std::fprintf(stderr, "brokerlist: line %d is not GBK-representable UTF-8\n",
                         nLines + 1);
            return 1;
        }
        BrokerInfo info;
        if (!ParseBrokerLine(gbk.c_str(), info))
            std::fprintf(stderr, "brokerlist: warning: the terminal skips \"%s\"\n", line.c_str());
        body += gbk + "\r\n";
        ++nLines;
    }
    const std::string list = SignBrokerList(body, nVersion);
    if (!pelvar::ReplaceFileContents(pelvar::NativePath(pelvar::ProgramPath(pszOutput)),
                                     list.data(), list.size(), pelvar::WriteMode::Durable))
    {
        std::fprintf(stderr, "brokerlist: cannot write %s\n", pszOutput);
        return 1;
    }
    std::printf("%s: version %d, %d lines\n", pszOutput, nVersion, nLines);
    return 0;
}

int Check(const char* pszList)
{
    CBrokerInfoArray brokers;
    int nVersion = 0;
    const CString strPath = pelvar::ProgramPath(pszList);
    // A bare name would be looked for in the program folder.
    if (!CBrokerInfoArray::Reload(&brokers, strPath.Find('/') < 0 ? "./" + strPath : strPath,
                                  &nVersion))
    {
        std::fprintf(stderr, "brokerlist: %s is refused (header, key or no broker line)\n",
                     pszList);
        return 1;
    }
    std::printf("version %d, %d brokers\n", nVersion, static_cast<int>(brokers.GetSize()));
    for (INT_PTR i = 0; i < brokers.GetSize(); ++i)
    {
        const BrokerInfo& b = *brokers.GetBroker(static_cast<int>(i));
        std::printf("%s\t%s%s\t%s\n", pelvar::GbkToUtf8(b.m_strName.GetString()).c_str(),
                    b.m_bManualInstall ? "@" : "", b.m_strUrl.GetString(),
                    b.m_strInstallArgs.GetString());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "sign") == 0)
    {
        char* end = nullptr;
        const long nVersion = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || nVersion < 1 || nVersion > 0x7FFFFFFF)
        {
            std::fprintf(stderr, "brokerlist: the version is a number from 1\n");
            return 2;
        }
        return Sign(static_cast<int>(nVersion), argv[3], argv[4]);
    }
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    return Usage();
}
