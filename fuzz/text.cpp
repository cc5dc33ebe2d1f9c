// Text conversions and the small stores read as text or as bytes. The first byte picks the
// reader; the second is an option. Conversions that succeed are checked against each other.
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "core/net/UpdateSignature.h"
#include "core/text/CodePage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win/kernel/Registry.h"
#include "platform/win/base/String.h"
#include "platform/win/base/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

enum Reader
{
    kConversions, // UnescapeUnicode, Utf8ToAnsi, ConvertCodePage, the codecs both ways
    kSearch,      // CString Find/Replace/Tokenize with a search text from the input
    kPassword,    // the stored form of the proxy password
    kRegistry,    // the emulated registry's file, its values read back
    kDoctorHY,    // the diagnosis-industry table
    kPinyin,      // the initials lists (HZ and DYZ)
    kUpdate,      // the local update package's signature trailer
    kReaderCount
};

class FuzzSystemInfo : public CSystemInfo
{
};

void RunConversions(const std::string& text, uint8_t option)
{
    (void)UnescapeUnicode(CString(text.c_str()));
    (void)Utf8ToAnsi(text.c_str());
    static const UINT kPages[] = {CP_ACP, CP_UTF8, CP_GBK, CP_OEMCP, 1252};
    CString converted(text.c_str());
    ConvertCodePage(converted, kPages[option % 5], kPages[(option / 5) % 5]);

    // Valid GBK goes to UTF-8 and back unchanged; strict decoding agrees with the validity
    // check.
    pelvar::CodecError error;
    const std::string utf8 = pelvar::GbkToUtf8(text, true, &error);
    if (pelvar::IsValidGbk(text) != (!utf8.empty() || text.empty()))
        __builtin_trap();
    if (!utf8.empty() && pelvar::Utf8ToGbk(utf8, false) != text)
    {
        // only a text with four-byte forms (characters GBK lacks) or the single-byte euro
        // sign (which encodes as its two-byte code) may differ
        bool other = text.find('\x80') != std::string::npos;
        for (size_t i = 0; i + 1 < text.size(); ++i)
            other = other || (static_cast<unsigned char>(text[i]) >= 0x81 && text[i + 1] >= 0x30 &&
                              text[i + 1] <= 0x39);
        if (!other)
            __builtin_trap();
    }
    const std::string gbk = pelvar::Utf8ToGbk(text, false);
    (void)pelvar::GbkToUtf16(gbk, false);
    (void)pelvar::Utf16ToUtf8(pelvar::Utf8ToUtf16(text, false), false);
    if (pelvar::IsValidUtf8(text) && pelvar::Utf16ToUtf8(pelvar::Utf8ToUtf16(text, true)) != text)
        __builtin_trap();
}

void RunSearch(const std::string& text, uint8_t option)
{
    const size_t split = text.empty() ? 0 : option % (text.size() + 1);
    // the search text as the C string it is passed as (up to its first zero byte)
    const std::string sub = text.substr(0, std::min<size_t>(split, 8)).c_str();
    CString s(text.substr(split).c_str());
    const int at = s.Find(sub.c_str());
    if (at >= 0 && (at > s.GetLength() || s.Mid(at, static_cast<int>(sub.size())) != sub.c_str()))
        __builtin_trap();
    CString replaced = s;
    replaced.Replace(sub.c_str(), "#");
    (void)s.ReverseFind(sub.empty() ? ' ' : sub[0]);
    (void)s.FindOneOf(sub.c_str());
    int pos = 0;
    for (int i = 0; i < 64 && pos >= 0 && pos <= s.GetLength(); ++i)
        if (s.Tokenize(sub.empty() ? "," : sub.c_str(), pos).IsEmpty() && pos < 0)
            break;
    CString trimmed = s;
    trimmed.Trim();
    trimmed.MakeUpper();
    (void)trimmed.CompareNoCase(sub.c_str());
}

void RunRegistry(const fuzz::Input& in)
{
    // the file the emulated registry reads, wherever the platform keeps it
    const std::string path = pelvar::RegistryFilePath();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(in.Rest(), 1, in.RestSize(), f);
        std::fclose(f);
    }
    for (const char* section : {"Socket", "System", ""})
    {
        HKEY hKey = nullptr;
        CString key = CString("Software\\ubPelvar\\Stock\\") + section;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            continue;
        for (const char* name : {"ProxyPassword", "SID", "UseProxy", ""})
        {
            BYTE data[512];
            DWORD type = 0, size = sizeof data;
            RegQueryValueEx(hKey, name, nullptr, &type, data, &size);
        }
        RegCloseKey(hKey);
    }
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    const int reader = in.Byte() % kReaderCount;
    const uint8_t option = in.Byte();
    const std::string text = in.RestString();
    switch (reader)
    {
    case kConversions:
        RunConversions(text, option);
        break;
    case kSearch:
        RunSearch(text, option);
        break;
    case kPassword:
    {
        CString plain;
        if (CSystemInfo::UnprotectPassword(CString(text.c_str()), plain))
        {
            // What opens seals again, and the new seal opens to the same text.
            CString again;
            const CString sealed = CSystemInfo::ProtectPassword(plain);
            if (!plain.IsEmpty() &&
                (!CSystemInfo::UnprotectPassword(sealed, again) || again != plain))
                __builtin_trap();
        }
        break;
    }
    case kRegistry:
        RunRegistry(in);
        break;
    case kDoctorHY:
    {
        fuzz::WriteProgramFile("DoctorHY.dat", in.Rest(), in.RestSize());
        // one settings object for the process: making one sizes its nine data files' headers
        static FuzzSystemInfo info;
        info.m_mapDoctorHY.clear();
        info.LoadDoctorHY();
        break;
    }
    case kPinyin:
    {
        const std::string path = fuzz::WriteProgramFile("Dat/Fuzz.txt", in.Rest(), in.RestSize());
        CGoodsTable table;
        if (option & 1)
            table.LoadHZ(path.c_str());
        else
            table.LoadDYZ(path.c_str());
        for (WORD w : {WORD{0xB0A1}, WORD{0xD6D0}, static_cast<WORD>(option * 257)})
            (void)table.GetHZInitial(w), (void)table.GetDYZInitial(w);
        break;
    }
    default:
    {
        static const CString key = kDefaultUpdateKeyPem;
        const UpdateSignature result =
            VerifyUpdatePackage(in.Rest(), static_cast<DWORD>(in.RestSize()), key);
        (void)DescribeUpdateSignature(result);
        (void)UpdatePayloadLength(static_cast<DWORD>(in.RestSize()));
        break;
    }
    }
    return 0;
}
