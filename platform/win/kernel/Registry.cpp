/*
 * Emulates registry calls on top of one text file. Calls that look up or change keys turn the
 * handle into a full path, load the whole file into a vector of keys and search that; the changing
 * ones edit the vector and write it all back. Nothing is cached between calls, so an open handle
 * is just a remembered path, and the key behind it is looked up again each time. One mutex covers
 * the handle table and the whole load, edit and save sequence, so two threads cannot overwrite
 * each other's changes.
 */
#include "platform/win/kernel/Registry.h"

#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/UserConfigFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{

// One value of a key. The data is held as raw bytes whatever the type, so a REG_DWORD is four
// bytes, lowest first.
struct RegValue
{
    // Empty for the default value, which the file spells as @.
    std::string name;
    DWORD type = REG_NONE;
    std::string data; // REG_SZ without its terminating zero
};

// One bracketed section of the file. A key that exists only as the parent of another need not have
// an entry of its own.
struct RegKey
{
    // Full path from the root name down, with single backslashes and none at either end.
    std::string path;
    std::vector<RegValue> values;
};

// What a non-root HKEY points to. It holds no values, so a handle stays usable when the file
// changes underneath it.
struct OpenKey
{
    std::string path;
};

// Not recursive: the exported functions take it, and the helpers they call must not lock it again.
std::mutex g_lock;
// Owns the open handles. A handle is looked up here before it is dereferenced, so a stale or
// made-up one is rejected instead of followed.
std::set<OpenKey*> g_openKeys;

// Range of the first byte of a GBK character. The second byte can be 0x5C, the code of a
// backslash, so the scanners below must take both bytes together or they would split a character.
bool IsLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80)
        {
            if (std::tolower(x) != std::tolower(y))
                return false;
        }
        else if (x != y)
            return false;
    }
    return true;
}

// True only for a strict descendant. The backslash check keeps the match on a component boundary:
// with prefix HKEY_USERS\Foo, HKEY_USERS\Foo\Bar matches, while HKEY_USERS\Foobar and
// HKEY_USERS\Foo itself do not.
bool StartsWithKeyNoCase(const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path[prefix.size()] == '\\' &&
           EqualNoCase(path.substr(0, prefix.size()), prefix);
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Joins a key path and a sub-key text, dropping empty components.
std::string JoinKey(const std::string& base, const char* sub)
{
    std::string out = base;
    if (sub == nullptr)
        return out;
    std::string part;
    auto flush = [&]
    {
        if (!part.empty())
        {
            out += '\\';
            out += part;
            part.clear();
        }
    };
    for (const char* p = sub; *p; ++p)
    {
        unsigned char b = static_cast<unsigned char>(*p);
        // The pair is copied whole, so a second byte equal to a backslash does not end the
        // component. The p[1] test stops a lone lead byte at the end from stepping past the
        // terminator.
        if (IsLead(b) && p[1])
        {
            part += *p;
            part += *++p;
        }
        else if (*p == '\\')
            flush();
        else
            part += *p;
    }
    // The last component has no backslash after it to trigger the flush.
    flush();
    return out;
}

// Doubles as the test for a predefined root: these handles are fixed numbers, not pointers, and
// are absent from g_openKeys.
const char* RootName(HKEY hKey)
{
    if (hKey == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (hKey == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (hKey == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (hKey == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// The path of a root or an open key; false for an unknown handle. Call with g_lock held.
bool KeyPath(HKEY hKey, std::string& path)
{
    if (const char* root = RootName(hKey))
    {
        path = root;
        return true;
    }
    OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
    if (g_openKeys.count(key) == 0)
        return false;
    path = key->path;
    return true;
}

// "text" with \\ and \" escapes; a trail byte of a double-byte character is never an escape.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    // On success pos ends just after the closing quote, where ParseValueLine goes on to look for
    // the equals sign. When the closing quote is missing the result is false and out holds
    // whatever was read so far.
    ++pos;
    out.clear();
    while (pos < s.size())
    {
        unsigned char b = static_cast<unsigned char>(s[pos]);
        if (IsLead(b) && pos + 1 < s.size())
        {
            out += s[pos];
            out += s[pos + 1];
            pos += 2;
            continue;
        }
        if (b == '"')
        {
            ++pos;
            return true;
        }
        if (b == '\\' && pos + 1 < s.size())
        {
            // Whatever follows the backslash is taken literally, so \n reads as the letter n, not
            // a line break.
            out += s[pos + 1];
            pos += 2;
            continue;
        }
        out += s[pos++];
    }
    return false;
}

// Inverse of ParseQuoted. Both must treat double-byte characters alike, or a second byte of 0x5C
// would gain a backslash here that is not removed on reading.
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (IsLead(b) && i + 1 < s.size())
        {
            out += s[i];
            out += s[++i];
            continue;
        }
        if (b == '"' || b == '\\')
            out += '\\';
        out += s[i];
    }
    return out + "\"";
}

// Separators are dropped first and the digits then paired, so bytes need two digits each: 0a,1
// leaves three digits and fails. An empty list is valid and gives empty data.
bool ParseHexBytes(const std::string& list, std::string& out)
{
    out.clear();
    std::string digits;
    for (char c : list)
    {
        // A backslash can still be present when the file ends right after a continuation mark.
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
    }
    if (digits.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return true;
}

// One "name"=value line; false for a line that is not one (it is skipped).
bool ParseValueLine(const std::string& line, RegValue& value)
{
    // The line must already be trimmed and non-empty, as LoadHive ensures.
    size_t pos = 0;
    if (line[0] == '@')
    {
        value.name.clear();
        pos = 1;
    }
    else if (!ParseQuoted(line, pos, value.name))
        return false;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string rest = Trim(line.substr(pos + 1));
    if (!rest.empty() && rest[0] == '"')
    {
        // Text after the closing quote is ignored.
        size_t p = 0;
        value.type = REG_SZ;
        return ParseQuoted(rest, p, value.data);
    }
    if (rest.rfind("dword:", 0) == 0)
    {
        std::string hex = rest.substr(6);
        // At most eight digits, so the number fits 32 bits and stoul cannot throw.
        if (hex.empty() || hex.size() > 8 ||
            !std::all_of(hex.begin(), hex.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        DWORD dw = static_cast<DWORD>(std::stoul(hex, nullptr, 16));
        value.type = REG_DWORD;
        // Stored lowest byte first, as callers expect in memory: dword:0000012c becomes 2c 01 00
        // 00.
        value.data.assign(4, '\0');
        for (size_t i = 0; i < 4; ++i)
            value.data[i] = static_cast<char>((dw >> (8 * i)) & 0xFF);
        return true;
    }
    if (rest.rfind("hex", 0) == 0)
    {
        size_t colon = rest.find(':');
        if (colon == std::string::npos)
            return false;
        // Plain hex: means REG_BINARY; a number in brackets, itself hexadecimal, names another
        // type, so hex(2): gives REG_EXPAND_SZ.
        DWORD type = REG_BINARY;
        if (rest[3] == '(')
        {
            size_t close = rest.find(')');
            if (close == std::string::npos || close > colon)
                return false;
            // stoul throws when the brackets hold no number or one too large; the line is then
            // skipped like other malformed ones.
            try
            {
                type = static_cast<DWORD>(std::stoul(rest.substr(4, close - 4), nullptr, 16));
            }
            catch (...)
            {
                return false;
            }
        }
        value.type = type;
        return ParseHexBytes(rest.substr(colon + 1), value.data);
    }
    return false;
}

// Reads the file into keys in file order. A file that cannot be opened counts as an empty
// registry, so the first write creates it.
std::vector<RegKey> LoadHive()
{
    std::vector<RegKey> keys;
    std::ifstream in(pelvar::RegistryFilePath(), std::ios::binary);
    if (!in)
        return keys;
    std::string line;
    // Points into keys, whose elements may move when the vector grows, so it is set again after
    // each push_back.
    RegKey* current = nullptr;
    while (std::getline(in, line))
    {
        // Hex lists may continue over several lines, each ending with a backslash.
        // (A line of blanks trims to nothing: it continues nothing.)
        while (!Trim(line).empty() && Trim(line).back() == '\\' &&
               line.find("=hex") != std::string::npos)
        {
            std::string next;
            // At end of file the backslash stays on the line and ParseHexBytes ignores it.
            if (!std::getline(in, next))
                break;
            // Trimming first removes a carriage return or blanks after the backslash, so pop_back
            // takes the backslash itself.
            line = Trim(line);
            line.pop_back();
            line += Trim(next);
        }
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line == "REGEDIT4" ||
            line.rfind("Windows Registry Editor", 0) == 0)
            continue;
        if (line[0] == '[')
        {
            // Cleared first so that values under a rejected header, such as a [- deletion entry,
            // are dropped instead of landing in the previous key.
            current = nullptr;
            if (line.back() != ']' || line.size() < 3 || line[1] == '-')
                continue;
            // Going through JoinKey gives paths from the file the same form as those built from
            // handles, which the comparisons depend on.
            std::string path = JoinKey(std::string(), line.substr(1, line.size() - 2).c_str());
            if (!path.empty())
                path.erase(0, 1);
            keys.push_back(RegKey{path, {}});
            current = &keys.back();
            continue;
        }
        RegValue value;
        if (current == nullptr || !ParseValueLine(line, value))
            continue;
        // For a repeated name the last line wins, but it keeps the position of the first.
        auto it = std::find_if(current->values.begin(), current->values.end(),
                               [&](const RegValue& v) { return EqualNoCase(v.name, value.name); });
        if (it != current->values.end())
            *it = value;
        else
            current->values.push_back(value);
    }
    return keys;
}

// Rewrites the whole file from keys. Comments and lines that LoadHive skipped are not carried
// over.
bool SaveHive(const std::vector<RegKey>& keys)
{
    if (!pelvar::EnsureUserConfigFolder())
        return false;
    std::ostringstream out;
    out << "REGEDIT4\r\n";
    for (const RegKey& key : keys)
    {
        out << "\r\n[" << key.path << "]\r\n";
        for (const RegValue& v : key.values)
        {
            out << (v.name.empty() ? std::string("@") : Quote(v.name)) << '=';
            if (v.type == REG_SZ)
                out << Quote(v.data);
            else if (v.type == REG_DWORD && v.data.size() == 4)
            {
                // Rebuilds the number from its bytes: 2c 01 00 00 is written as dword:0000012c. A
                // REG_DWORD of another length, possible through hex(4):, takes the hex branch
                // below and so keeps its bytes.
                DWORD dw = 0;
                for (size_t i = 0; i < 4; ++i)
                    dw |= static_cast<DWORD>(static_cast<unsigned char>(v.data[i])) << (8 * i);
                char buf[16];
                std::snprintf(buf, sizeof(buf), "dword:%08x", dw);
                out << buf;
            }
            else
            {
                // Large enough for the longest prefix, hex(ffffffff):, which is 14 characters plus
                // the terminator.
                char buf[16];
                if (v.type == REG_BINARY)
                    out << "hex:";
                else
                {
                    std::snprintf(buf, sizeof(buf), "hex(%x):", v.type);
                    out << buf;
                }
                for (size_t i = 0; i < v.data.size(); ++i)
                {
                    std::snprintf(buf, sizeof(buf), "%s%02x", i ? "," : "",
                                  static_cast<unsigned char>(v.data[i]));
                    out << buf;
                }
            }
            out << "\r\n";
        }
    }
    const std::string path = pelvar::RegistryFilePath();
    const std::string text = out.str();
    return pelvar::ReplaceFileContents(path, text.data(), text.size(), pelvar::WriteMode::Durable,
                                       0600);
}

// The pointer refers into keys and is invalid once the vector grows. Null also for a key that
// exists only through its sub-keys, where KeyExists says true.
RegKey* FindKey(std::vector<RegKey>& keys, const std::string& path)
{
    for (RegKey& key : keys)
        if (EqualNoCase(key.path, path))
            return &key;
    return nullptr;
}

bool KeyExists(std::vector<RegKey>& keys, const std::string& path)
{
    if (path.find('\\') == std::string::npos)
        return true; // a root key always exists
    // A sub-key implies its parents: with only HKEY_USERS\A\B in the file, HKEY_USERS\A exists
    // too.
    for (RegKey& key : keys)
        if (EqualNoCase(key.path, path) || StartsWithKeyNoCase(key.path, path))
            return true;
    return false;
}

// Call with g_lock held. Two opens of the same key give two separate handles, and each needs its
// own RegCloseKey.
HKEY NewOpenKey(const std::string& path)
{
    OpenKey* key = new OpenKey{path};
    g_openKeys.insert(key);
    return reinterpret_cast<HKEY>(key);
}

} // namespace

namespace pelvar
{
std::string RegistryFilePath()
{
    return UserConfigFolder() + "registry.reg";
}
} // namespace pelvar

// The options and access mask are ignored. A null or empty sub-key yields a new handle to the same
// key.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string base;
    if (!KeyPath(hKey, base))
        return ERROR_INVALID_HANDLE;
    const std::string path = JoinKey(base, lpSubKey);
    std::vector<RegKey> keys = LoadHive();
    if (!KeyExists(keys, path))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewOpenKey(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, void*,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string base;
    if (!KeyPath(hKey, base))
        return ERROR_INVALID_HANDLE;
    const std::string path = JoinKey(base, lpSubKey);
    std::vector<RegKey> keys = LoadHive();
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (!KeyExists(keys, path))
    {
        // Only the full path is added; missing parents then exist by implication.
        keys.push_back(RegKey{path, {}});
        // Saved before the handle is made, so a failed write leaves nothing for the caller to
        // close.
        if (!SaveHive(keys))
            return ERROR_ACCESS_DENIED;
        disposition = REG_CREATED_NEW_KEY;
    }
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    *phkResult = NewOpenKey(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    if (!KeyPath(hKey, path))
        return ERROR_INVALID_HANDLE;
    if (lpData != nullptr && lpcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<RegKey> keys = LoadHive();
    RegKey* key = FindKey(keys, path);
    // A key without a section of its own has no values, so it gives the same error as a missing
    // value.
    if (key == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const std::string name = lpValueName ? lpValueName : "";
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegValue& v) { return EqualNoCase(v.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    std::string data = it->data;
    // Puts back the terminator that storage leaves out, so the size reported for abc is 4.
    if (it->type == REG_SZ || it->type == REG_EXPAND_SZ)
        data.push_back('\0');
    // Set before the size checks, so the caller learns the type even when only asking for the size
    // or when the buffer is too small.
    if (lpType)
        *lpType = it->type;
    if (lpcbData == nullptr)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(data.size());
    if (lpData == nullptr)
    {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied in part: the caller gets the needed size and can retry with a larger
    // buffer.
    if (*lpcbData < needed)
    {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.data(), needed);
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData)
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    // Values cannot be set directly through a predefined root handle.
    if (!KeyPath(hKey, path) || RootName(hKey) != nullptr)
        return ERROR_INVALID_HANDLE;
    if (lpData == nullptr && cbData != 0)
        return ERROR_INVALID_PARAMETER;
    // Keeps a stored REG_DWORD at the four bytes that SaveHive needs for the dword: form.
    if (dwType == REG_DWORD && cbData != 4)
        return ERROR_INVALID_PARAMETER;
    RegValue value;
    value.name = lpValueName ? lpValueName : "";
    value.type = dwType;
    value.data.assign(reinterpret_cast<const char*>(lpData), cbData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ)
    {
        // Text is cut at its first zero: abc passed with its terminator as 4 bytes is stored as 3.
        // Text passed without one is stored whole.
        size_t nul = value.data.find('\0');
        if (nul != std::string::npos)
            value.data.resize(nul);
    }
    std::vector<RegKey> keys = LoadHive();
    RegKey* key = FindKey(keys, path);
    // Happens when the key exists only through its sub-keys or has gone from the file since it was
    // opened; setting a value gives it a section.
    if (key == nullptr)
    {
        keys.push_back(RegKey{path, {}});
        key = &keys.back();
    }
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegValue& v) { return EqualNoCase(v.name, value.name); });
    if (it != key->values.end())
    {
        // The stored name keeps its spelling, as in the registry.
        value.name = it->name;
        *it = value;
    }
    else
        key->values.push_back(value);
    return SaveHive(keys) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path;
    if (!KeyPath(hKey, path))
        return ERROR_INVALID_HANDLE;
    std::vector<RegKey> keys = LoadHive();
    RegKey* key = FindKey(keys, path);
    if (key == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const std::string name = lpValueName ? lpValueName : "";
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegValue& v) { return EqualNoCase(v.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    // The key stays, even when this was its last value.
    key->values.erase(it);
    return SaveHive(keys) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY hKey)
{
    // Roots are not allocated, so closing one does nothing and it remains usable.
    if (RootName(hKey) != nullptr)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_lock);
    OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
    // Erased before the delete, so closing the same handle again finds no entry and returns an
    // error instead of freeing twice.
    if (g_openKeys.erase(key) == 0)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
