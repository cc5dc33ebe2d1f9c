#include "platform/win/kernel/Profile.h"

#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/UserConfigFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

std::mutex& ProfileLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// Case-insensitive on ASCII letters; the two bytes of a GBK character compare as they are,
// so a trail byte that happens to be a letter is not folded.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (IsDBCSLeadByte(x) && i + 1 < a.size())
        {
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

// The form in which SameName names are equal: ASCII letters lowered, GBK characters as they
// are.
std::string FoldedName(std::string_view a)
{
    std::string folded(a);
    for (size_t i = 0; i < folded.size(); ++i)
    {
        const unsigned char x = static_cast<unsigned char>(folded[i]);
        if (IsDBCSLeadByte(x) && i + 1 < folded.size())
            ++i;
        else if (x >= 'A' && x <= 'Z')
            folded[i] = static_cast<char>(x + 32);
    }
    return folded;
}

// The first ']' that is a character of its own (not the trail byte of a GBK character).
size_t FindCloseBracket(std::string_view s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
    {
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            return i;
    }
    return std::string_view::npos;
}

struct Line
{
    enum Kind
    {
        Blank,
        Comment,
        Section,
        Key,
        Other,
    };
    std::string text;
    Kind kind = Blank;
    std::string name;  // section or key
    std::string value; // key value, trimmed, quotes kept
};

void Classify(Line& line)
{
    const std::string t = Trim(line.text);
    line.name.clear();
    line.value.clear();
    if (t.empty())
        line.kind = Line::Blank;
    else if (t[0] == ';')
        line.kind = Line::Comment;
    else if (t[0] == '[')
    {
        line.kind = Line::Section;
        const size_t close = FindCloseBracket(t, 1);
        line.name = Trim(std::string_view(t).substr(
            1, close == std::string::npos ? std::string::npos : close - 1));
    }
    else if (const size_t eq = t.find('='); eq != std::string::npos)
    {
        line.kind = Line::Key;
        line.name = Trim(std::string_view(t).substr(0, eq));
        line.value = Trim(std::string_view(t).substr(eq + 1));
    }
    else
        line.kind = Line::Other;
}

struct IniFile
{
    std::vector<Line> lines;
    std::string eol = "\r\n";

    // The first header of the section and the end of its lines; npos when absent.
    size_t FindSection(std::string_view name, size_t& end) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i].kind == Line::Section && SameName(lines[i].name, name))
            {
                end = i + 1;
                while (end < lines.size() && lines[end].kind != Line::Section)
                    ++end;
                return i;
            }
        }
        return std::string::npos;
    }

    size_t FindKey(size_t sectionBegin, size_t sectionEnd, std::string_view key) const
    {
        for (size_t i = sectionBegin + 1; i < sectionEnd; ++i)
            if (lines[i].kind == Line::Key && SameName(lines[i].name, key))
                return i;
        return std::string::npos;
    }
};

// Reads and splits the file; a missing file is an empty one (false only for read errors).
bool Load(const std::string& native, IniFile& ini, bool& exists)
{
    ini.lines.clear();
    exists = false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        pelvar::SetLastErrorFromErrno(errno, native);
        return false;
    }
    std::string content;
    char buf[8192];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            pelvar::SetLastErrorFromErrno(err, native);
            return false;
        }
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    exists = true;
    if (!content.empty() && content.find("\r\n") == std::string::npos &&
        content.find('\n') != std::string::npos)
        ini.eol = "\n";
    size_t pos = 0;
    while (pos < content.size())
    {
        size_t nl = content.find('\n', pos);
        const size_t end = nl == std::string::npos ? content.size() : nl;
        Line line;
        line.text = content.substr(pos, end - pos);
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        Classify(line);
        ini.lines.push_back(std::move(line));
        pos = nl == std::string::npos ? content.size() : nl + 1;
    }
    return true;
}

// Settings are user data: written through a temporary and forced to the disk.
bool Save(const std::string& native, const IniFile& ini)
{
    std::string content;
    for (const Line& line : ini.lines)
    {
        content += line.text;
        content += ini.eol;
    }
    return pelvar::ReplaceFileContents(native, content.data(), content.size(),
                                       pelvar::WriteMode::Durable);
}

std::string StripQuotes(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Names and values written into a line must stay on it.
std::string OneLine(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

Line MakeLine(std::string text)
{
    Line line;
    line.text = std::move(text);
    Classify(line);
    return line;
}

// Copies a list of names: each followed by NUL, the whole by one more NUL; when it does not
// fit, the last name is cut and the result is nSize - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR out, DWORD nSize)
{
    if (!out || nSize == 0)
        return 0;
    if (nSize < 2)
    {
        out[0] = '\0';
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& item : items)
    {
        if (pos + item.size() + 2 > nSize)
        {
            // The names before may already fill the buffer up to its last byte.
            const DWORD room = pos < nSize - 2 ? nSize - 2 - pos : 0;
            std::memcpy(out + pos, item.data(), room);
            out[nSize - 2] = '\0';
            out[nSize - 1] = '\0';
            SetLastError(ERROR_MORE_DATA);
            return nSize - 2;
        }
        std::memcpy(out + pos, item.data(), item.size());
        pos += static_cast<DWORD>(item.size());
        out[pos++] = '\0';
    }
    out[pos] = '\0';
    if (pos == 0 && nSize >= 2)
        out[1] = '\0';
    SetLastError(ERROR_SUCCESS);
    return pos;
}

DWORD CopyValue(const std::string& value, LPSTR out, DWORD nSize)
{
    if (!out || nSize == 0)
        return 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), nSize - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

bool LoadProgramFile(LPCSTR lpFileName, std::string& native, IniFile& ini, bool& exists)
{
    native = pelvar::NativePath(lpFileName);
    if (native.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return Load(native, ini, exists);
}

// What identifies a file's content without reading it. Saves of this program replace a file
// (a new inode); another program's edit changes its size or its times.
struct ProfileFileId
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    struct timespec ctime = {};

    bool operator==(const ProfileFileId& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The files read for look-ups, split, kept while they stay the same: a skin's colours, fonts
// and images are hundreds of look-ups in one theme file. The program's own writes drop the
// file; another program's edit shows in the file's identity. A file changed in the clock tick
// the file system stamps with (the coarse clock) is not kept: an edit later in the same tick
// would carry the same times. Under ProfileLock.
std::map<std::string, std::pair<ProfileFileId, std::shared_ptr<const IniFile>>>& ReadProfiles()
{
    static auto* files =
        new std::map<std::string, std::pair<ProfileFileId, std::shared_ptr<const IniFile>>>;
    return *files;
}

// The file split for look-ups; null when it is missing or cannot be read.
std::shared_ptr<const IniFile> ProfileForLookUp(LPCSTR lpFileName)
{
    const std::string native = pelvar::NativePath(lpFileName);
    if (native.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    struct timespec tick = {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
    {
        ReadProfiles().erase(native);
        return nullptr;
    }
    ProfileFileId id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    auto& files = ReadProfiles();
    if (auto it = files.find(native); it != files.end() && it->second.first == id)
        return it->second.second;
    auto ini = std::make_shared<IniFile>();
    bool exists = false;
    if (!Load(native, *ini, exists) || !exists)
        return nullptr;
    // A file system without sub-second times: only files unchanged for two whole seconds.
    const struct timespec& changed = st.st_ctim;
    const bool bSettled =
        changed.tv_nsec != 0 ? changed.tv_sec < tick.tv_sec ||
                                   (changed.tv_sec == tick.tv_sec && changed.tv_nsec < tick.tv_nsec)
                             : changed.tv_sec + 2 < tick.tv_sec;
    if (!bSettled)
    {
        files.erase(native);
        return ini;
    }
    if (files.size() >= 64)
        files.clear();
    files[native] = {id, ini};
    return ini;
}

// Looks a value up; false when the key (or the file) is missing.
bool LookUp(LPCSTR lpFileName, LPCSTR lpAppName, LPCSTR lpKeyName, std::string& value)
{
    const std::shared_ptr<const IniFile> ini = ProfileForLookUp(lpFileName);
    if (!ini)
        return false;
    size_t end;
    const size_t section = ini->FindSection(lpAppName, end);
    if (section == std::string::npos)
        return false;
    const size_t key = ini->FindKey(section, end, lpKeyName);
    if (key == std::string::npos)
        return false;
    value = StripQuotes(ini->lines[key].value);
    return true;
}

std::string DefaultText(LPCSTR lpDefault)
{
    std::string d = lpDefault ? lpDefault : "";
    while (!d.empty() && IsBlank(d.back()))
        d.pop_back();
    return d;
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    std::lock_guard<std::mutex> lock(ProfileLock());
    if (!lpAppName || !lpKeyName)
    {
        std::vector<std::string> names;
        std::string native;
        IniFile ini;
        bool exists = false;
        LoadProgramFile(lpFileName, native, ini, exists);
        size_t begin = 0, end = ini.lines.size();
        if (lpAppName)
        {
            begin = ini.FindSection(lpAppName, end);
            if (begin == std::string::npos)
                begin = end = 0;
            else
                ++begin;
        }
        const Line::Kind kind = lpAppName ? Line::Key : Line::Section;
        // Names seen so far by their folded form: one look-up per line, not a pass over the
        // names before it (80,000 sections took seconds).
        std::unordered_set<std::string> seen;
        for (size_t i = begin; i < end; ++i)
        {
            const Line& line = ini.lines[i];
            if (line.kind != kind)
                continue;
            if (seen.insert(FoldedName(line.name)).second)
                names.push_back(line.name);
        }
        return CopyList(names, lpReturnedString, nSize);
    }
    std::string value;
    if (LookUp(lpFileName, lpAppName, lpKeyName, value))
        SetLastError(ERROR_SUCCESS);
    else
    {
        value = DefaultText(lpDefault);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return CopyValue(value, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    std::string value;
    {
        std::lock_guard<std::mutex> lock(ProfileLock());
        if (!lpAppName || !lpKeyName || !LookUp(lpFileName, lpAppName, lpKeyName, value))
            return static_cast<UINT>(nDefault);
    }
    if (value.empty())
        return static_cast<UINT>(nDefault);
    size_t i = 0;
    bool negative = false;
    if (value[i] == '-' || value[i] == '+')
        negative = value[i++] == '-';
    // Saturates as Windows does: a number beyond the int range gives INT_MAX or INT_MIN,
    // however many digits follow.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min(limit, n * 10 + static_cast<uint64_t>(value[i] - '0'));
    return negative ? static_cast<UINT>(0u - static_cast<uint32_t>(n)) : static_cast<UINT>(n);
}

namespace
{

BOOL Modify(LPCSTR lpFileName, const std::function<bool(IniFile&)>& change)
{
    std::lock_guard<std::mutex> lock(ProfileLock());
    std::string native;
    IniFile ini;
    bool exists;
    if (!LoadProgramFile(lpFileName, native, ini, exists))
        return FALSE;
    if (!change(ini))
        return TRUE; // nothing to change
    // What look-ups kept of the file goes with the save, whatever its outcome.
    ReadProfiles().erase(native);
    return Save(native, ini) ? TRUE : FALSE;
}

} // namespace

BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                               LPCSTR lpFileName)
{
    if (!lpAppName)
    {
        // All NULL asks to flush a cache; there is none.
        if (!lpKeyName && !lpString)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string app = Trim(OneLine(lpAppName));
    const std::string key = Trim(OneLine(lpKeyName));
    const std::string text = OneLine(lpString);
    // Such a key would read back as another key, a section or a comment.
    if (lpKeyName &&
        (key.empty() || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';'))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Modify(lpFileName,
                  [&](IniFile& ini)
                  {
                      size_t end;
                      const size_t section = ini.FindSection(app, end);
                      if (!lpKeyName)
                      {
                          if (section == std::string::npos)
                              return false;
                          ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(section),
                                          ini.lines.begin() + static_cast<ptrdiff_t>(end));
                          return true;
                      }
                      if (section == std::string::npos)
                      {
                          if (!lpString)
                              return false;
                          ini.lines.push_back(MakeLine("[" + app + "]"));
                          ini.lines.push_back(MakeLine(key + "=" + text));
                          return true;
                      }
                      const size_t found = ini.FindKey(section, end, key);
                      if (!lpString)
                      {
                          if (found == std::string::npos)
                              return false;
                          ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(found));
                          return true;
                      }
                      if (found != std::string::npos)
                      {
                          Line& line = ini.lines[found];
                          const std::string updated = line.name + "=" + text;
                          if (updated == line.text)
                              return false;
                          line = MakeLine(updated);
                          return true;
                      }
                      // After the section's last non-blank line.
                      size_t at = end;
                      while (at > section + 1 && ini.lines[at - 1].kind == Line::Blank)
                          --at;
                      ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at),
                                       MakeLine(key + "=" + text));
                      return true;
                  });
}

DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                               LPCSTR lpFileName)
{
    std::lock_guard<std::mutex> lock(ProfileLock());
    std::vector<std::string> items;
    std::string native;
    IniFile ini;
    bool exists = false;
    if (lpAppName && LoadProgramFile(lpFileName, native, ini, exists))
    {
        size_t end;
        const size_t section = ini.FindSection(lpAppName, end);
        if (section != std::string::npos)
            for (size_t i = section + 1; i < end; ++i)
                if (ini.lines[i].kind == Line::Key || ini.lines[i].kind == Line::Other)
                    items.push_back(Trim(ini.lines[i].text));
    }
    return CopyList(items, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpAppName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string app = Trim(OneLine(lpAppName));
    std::vector<Line> body;
    if (lpString)
        for (const char* p = lpString; *p; p += std::strlen(p) + 1)
            body.push_back(MakeLine(OneLine(p)));
    return Modify(lpFileName,
                  [&](IniFile& ini)
                  {
                      size_t end;
                      const size_t section = ini.FindSection(app, end);
                      if (!lpString)
                      {
                          if (section == std::string::npos)
                              return false;
                          ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(section),
                                          ini.lines.begin() + static_cast<ptrdiff_t>(end));
                          return true;
                      }
                      if (section == std::string::npos)
                      {
                          ini.lines.push_back(MakeLine("[" + app + "]"));
                          ini.lines.insert(ini.lines.end(), body.begin(), body.end());
                          return true;
                      }
                      ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(section + 1),
                                      ini.lines.begin() + static_cast<ptrdiff_t>(end));
                      ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(section + 1),
                                       body.begin(), body.end());
                      return true;
                  });
}

// ---- WIN.INI ---------------------------------------------------------------------------------

namespace pelvar
{

std::string WinIniPath()
{
    return UserConfigFolder() + "win.ini";
}

CString ReadProfileText(LPCSTR lpFileName, LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault)
{
    std::lock_guard<std::mutex> lock(ProfileLock());
    std::string value;
    if (!lpAppName || !lpKeyName || !LookUp(lpFileName, lpAppName, lpKeyName, value))
        value = DefaultText(lpDefault);
    return CString(std::move(value));
}

} // namespace pelvar

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                       DWORD nSize)
{
    const CString path = pelvar::ProgramPath(pelvar::WinIniPath());
    return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, path);
}

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    const CString path = pelvar::ProgramPath(pelvar::WinIniPath());
    return GetPrivateProfileInt(lpAppName, lpKeyName, nDefault, path);
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    if (!pelvar::EnsureUserConfigFolder())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const CString path = pelvar::ProgramPath(pelvar::WinIniPath());
    return WritePrivateProfileString(lpAppName, lpKeyName, lpString, path);
}
