// The resource store: resource scripts ("*.rc.xml") below ":/pelvar" (compiled in with Qt's
// resource compiler) or in folders added at run time, read once, looked up by type and id.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/gdi/ImageResource.h"
#include "platform/win/user/Menu.h"
#include "platform/win/user/Resource.h"
#include "platform/win/controls/qt/Control.h"
#include "platform/win/user/qt/ResourceCore.h"

// Reads resource scripts written in XML into one map and answers the Windows resource calls from
// it. The first Lookup loads the scripts compiled into the program, and AddResourceScripts can add
// folders after that. LoadRoot gives each script its own ScriptReader and takes over the entries
// only if the script was read to its end; for a key given twice the first entry stays. Types and
// names are brought to one form by KeyOf, so numbers, "#5" and names in different case find the
// same entry. Entries are neither replaced nor removed, so the handles and pointers handed out
// remain valid.
struct HRSRC__PELVAR
{
    // Depends on the type: the built binary template for a dialog, GBK text for a string, the
    // file's content for other types. It stays empty for a menu, which is kept in the menu field.
    std::string bytes;
    pelvar::DialogTemplate dialog; // RT_DIALOG
    struct MenuNode
    {
        std::string text;
        UINT id = 0;
        UINT flags = 0;
        std::vector<MenuNode> items;
    };
    std::vector<MenuNode> menu; // RT_MENU
};

namespace pelvar::win
{

namespace
{

using Entry = HRSRC__PELVAR;
using MenuNode = HRSRC__PELVAR::MenuNode;

// Guards the variables below. Lookup gives it up before its caller reads the entry, which works
// because stored entries no longer change.
std::recursive_mutex g_lock;
// Keyed by type and then name, both in KeyOf's form. Each entry is its own allocation, so its
// address can serve as an HRSRC.
std::map<std::pair<std::string, std::string>, std::unique_ptr<Entry>> g_entries;
// Folders added at run time. The compiled-in root is not listed here but has its own flag,
// g_builtinLoaded.
std::vector<std::string> g_loadedRoots;
std::string g_firstError;
bool g_builtinLoaded = false;

std::string KeyOf(LPCTSTR s)
{
    // A small integer passed as a pointer becomes "#" and its number, so 5 gives "#5". A null
    // pointer counts as 0 and gives "#0".
    if (IS_INTRESOURCE(s))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(s));
    std::string k = s ? s : "";
    if (k.size() > 1 && k[0] == '#')
        return k; // "#123" names an ordinal already
    // Makes names independent of ASCII case: "main" and "Main" both become "MAIN".
    for (char& c : k)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return k;
}

struct StyleName
{
    const char* name;
    DWORD value;
};

// Writes the constant's name and its value from one token, so the text and the number in a row
// cannot drift apart.
#define S(x)                                                                                       \
    {                                                                                              \
#x, static_cast < DWORD>(x)                                                                \
    }
// The style names a script may use. They are compared with exact case, and a name not listed here
// makes its script fail; a plain number can always be given instead.
const StyleName kStyles[] = {
    S(WS_OVERLAPPED),
    S(WS_POPUP),
    S(WS_CHILD),
    S(WS_MINIMIZE),
    S(WS_VISIBLE),
    S(WS_DISABLED),
    S(WS_CLIPSIBLINGS),
    S(WS_CLIPCHILDREN),
    S(WS_MAXIMIZE),
    S(WS_CAPTION),
    S(WS_BORDER),
    S(WS_DLGFRAME),
    S(WS_VSCROLL),
    S(WS_HSCROLL),
    S(WS_SYSMENU),
    S(WS_THICKFRAME),
    S(WS_GROUP),
    S(WS_TABSTOP),
    S(WS_MINIMIZEBOX),
    S(WS_MAXIMIZEBOX),
    S(WS_POPUPWINDOW),
    S(WS_OVERLAPPEDWINDOW),
    S(WS_EX_DLGMODALFRAME),
    S(WS_EX_NOPARENTNOTIFY),
    S(WS_EX_TOPMOST),
    S(WS_EX_ACCEPTFILES),
    S(WS_EX_TRANSPARENT),
    S(WS_EX_TOOLWINDOW),
    S(WS_EX_WINDOWEDGE),
    S(WS_EX_CLIENTEDGE),
    S(WS_EX_CONTROLPARENT),
    S(WS_EX_STATICEDGE),
    S(WS_EX_APPWINDOW),
    S(WS_EX_LAYERED),
    S(WS_EX_NOACTIVATE),
    S(DS_ABSALIGN),
    S(DS_SYSMODAL),
    S(DS_3DLOOK),
    S(DS_FIXEDSYS),
    S(DS_NOFAILCREATE),
    S(DS_LOCALEDIT),
    S(DS_SETFONT),
    S(DS_MODALFRAME),
    S(DS_NOIDLEMSG),
    S(DS_SETFOREGROUND),
    S(DS_CONTROL),
    S(DS_CENTER),
    S(DS_CENTERMOUSE),
    S(DS_CONTEXTHELP),
    S(DS_SHELLFONT),
    S(ES_LEFT),
    S(ES_CENTER),
    S(ES_RIGHT),
    S(ES_MULTILINE),
    S(ES_UPPERCASE),
    S(ES_LOWERCASE),
    S(ES_PASSWORD),
    S(ES_AUTOVSCROLL),
    S(ES_AUTOHSCROLL),
    S(ES_NOHIDESEL),
    S(ES_OEMCONVERT),
    S(ES_READONLY),
    S(ES_WANTRETURN),
    S(ES_NUMBER),
    S(BS_PUSHBUTTON),
    S(BS_DEFPUSHBUTTON),
    S(BS_CHECKBOX),
    S(BS_AUTOCHECKBOX),
    S(BS_RADIOBUTTON),
    S(BS_3STATE),
    S(BS_AUTO3STATE),
    S(BS_GROUPBOX),
    S(BS_AUTORADIOBUTTON),
    S(BS_PUSHBOX),
    S(BS_OWNERDRAW),
    S(BS_LEFTTEXT),
    S(BS_TEXT),
    S(BS_ICON),
    S(BS_BITMAP),
    S(BS_LEFT),
    S(BS_RIGHT),
    S(BS_CENTER),
    S(BS_TOP),
    S(BS_BOTTOM),
    S(BS_VCENTER),
    S(BS_PUSHLIKE),
    S(BS_MULTILINE),
    S(BS_NOTIFY),
    S(BS_FLAT),
    S(SS_LEFT),
    S(SS_CENTER),
    S(SS_RIGHT),
    S(SS_ICON),
    S(SS_BLACKRECT),
    S(SS_GRAYRECT),
    S(SS_WHITERECT),
    S(SS_BLACKFRAME),
    S(SS_GRAYFRAME),
    S(SS_WHITEFRAME),
    S(SS_SIMPLE),
    S(SS_LEFTNOWORDWRAP),
    S(SS_OWNERDRAW),
    S(SS_BITMAP),
    S(SS_ETCHEDHORZ),
    S(SS_ETCHEDVERT),
    S(SS_ETCHEDFRAME),
    S(SS_REALSIZECONTROL),
    S(SS_NOPREFIX),
    S(SS_NOTIFY),
    S(SS_CENTERIMAGE),
    S(SS_RIGHTJUST),
    S(SS_REALSIZEIMAGE),
    S(SS_SUNKEN),
    S(SS_ENDELLIPSIS),
    S(SS_PATHELLIPSIS),
    S(SS_WORDELLIPSIS),
    S(LBS_NOTIFY),
    S(LBS_SORT),
    S(LBS_NOREDRAW),
    S(LBS_MULTIPLESEL),
    S(LBS_OWNERDRAWFIXED),
    S(LBS_OWNERDRAWVARIABLE),
    S(LBS_HASSTRINGS),
    S(LBS_USETABSTOPS),
    S(LBS_NOINTEGRALHEIGHT),
    S(LBS_MULTICOLUMN),
    S(LBS_WANTKEYBOARDINPUT),
    S(LBS_EXTENDEDSEL),
    S(LBS_DISABLENOSCROLL),
    S(LBS_NODATA),
    S(LBS_NOSEL),
    S(LBS_STANDARD),
    S(CBS_SIMPLE),
    S(CBS_DROPDOWN),
    S(CBS_DROPDOWNLIST),
    S(CBS_OWNERDRAWFIXED),
    S(CBS_OWNERDRAWVARIABLE),
    S(CBS_AUTOHSCROLL),
    S(CBS_OEMCONVERT),
    S(CBS_SORT),
    S(CBS_HASSTRINGS),
    S(CBS_NOINTEGRALHEIGHT),
    S(CBS_DISABLENOSCROLL),
    S(CBS_UPPERCASE),
    S(CBS_LOWERCASE),
};
#undef S

// "WS_CHILD | WS_TABSTOP | 0x10 | NOT WS_VISIBLE": the bits to set and to clear.
bool ParseStyle(const QString& text, DWORD& set, DWORD& clear, std::string& error)
{
    // Both start from zero at each call, so a caller can use the same pair for several attributes.
    set = clear = 0;
    QString t = text;
    // Bars count as spaces, so "A|B" and "A | B" split alike.
    t.replace(QLatin1Char('|'), QLatin1Char(' '));
    bool negate = false;
    for (const QString& word : t.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    {
        if (word == QLatin1String("NOT") || word == QLatin1String("~"))
        {
            negate = true;
            continue;
        }
        QString w = word;
        bool neg = negate;
        if (w.startsWith(QLatin1Char('~')))
        {
            neg = true;
            w = w.mid(1);
        }
        // A NOT holds for one word only. "WS_CHILD | NOT WS_VISIBLE | 0x10" gives set = 0x40000010
        // and clear = 0x10000000.
        negate = false;
        DWORD v = 0;
        bool ok = false;
        if (w.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            v = w.mid(2).toUInt(&ok, 16);
        else if (!w.isEmpty() && w[0].isDigit())
            v = w.toUInt(&ok, 10);
        else
            for (const StyleName& s : kStyles)
                if (w == QLatin1String(s.name))
                {
                    v = s.value;
                    ok = true;
                    break;
                }
        if (!ok)
        {
            error = "unknown style \"" + w.toStdString() + "\"";
            return false;
        }
        (neg ? clear : set) |= v;
    }
    return true;
}

// Reads one script and is then done with. Its methods return false on failure and leave the reason
// in m_error; the reader's position then gives the line number for the message.
class ScriptReader
{
public:
    ScriptReader(const QString& path) : m_path(path), m_dir(QFileInfo(path).path()) {}
    bool
    Read(std::vector<std::pair<std::pair<std::string, std::string>, std::unique_ptr<Entry>>>& out);
    std::string Error() const
    {
        return QFileInfo(m_path).fileName().toStdString() + ":" +
               std::to_string(m_xml.lineNumber()) + ": " + m_error;
    }

private:
    bool Fail(const std::string& e)
    {
        // The first message wins, as it is closest to the cause. For id="abc" Int stores that it
        // is not a number, and the "bad id" that Name adds is dropped. Returning false lets
        // callers write return Fail(...).
        if (m_error.empty())
            m_error = e;
        return false;
    }
    QString Attr(const char* name) const
    {
        return m_xml.attributes().value(QLatin1String(name)).toString();
    }
    bool HasAttr(const char* name) const
    {
        return m_xml.attributes().hasAttribute(QLatin1String(name));
    }
    bool Int(const char* name, int& v, bool required = true)
    {
        // A missing optional attribute leaves v as it was, so the caller's default stands.
        if (!HasAttr(name))
            return required ? Fail(std::string("missing attribute \"") + name + "\"") : true;
        QString s = Attr(name).trimmed();
        bool ok = false;
        v = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(&ok, 16)
                                                                   : s.toInt(&ok, 10);
        return ok ? true : Fail(std::string("attribute \"") + name + "\" is not a number");
    }
    // The id (numeric) or name of the element.
    bool Name(std::string& key)
    {
        if (HasAttr("id"))
        {
            int id = 0;
            // The range is what fits a resource number passed in place of a name pointer: 65535 is
            // accepted, 65536 is not.
            if (!Int("id", id) || id <= 0 || id > 0xFFFF)
                return Fail("bad id");
            key = "#" + std::to_string(id);
            return true;
        }
        // Looked at only without an id, so the id wins when both are given.
        if (HasAttr("name"))
        {
            std::string n = ToGbk(Attr("name"));
            key = KeyOf(n.c_str());
            return true;
        }
        return Fail("an entry needs an id or a name");
    }
    bool File(std::string& bytes)
    {
        QString file = Attr("file");
        if (file.isEmpty())
            return Fail("missing attribute \"file\"");
        // Keeps file references relative. Any ".." in the path is refused, even inside a file
        // name.
        if (file.contains(QLatin1String("..")) || QDir::isAbsolutePath(file))
            return Fail("file must lie below the script's folder");
        QFile f(m_dir + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly))
            return Fail("cannot read " + file.toStdString());
        QByteArray all = f.readAll();
        bytes.assign(all.constData(), static_cast<size_t>(all.size()));
        return true;
    }
    bool Dialog(Entry& e);
    bool MenuItems(std::vector<MenuNode>& items);

    QString m_path;
    QString m_dir;
    QXmlStreamReader m_xml;
    std::string m_error;
};

bool ScriptReader::Dialog(Entry& e)
{
    DialogTemplate& t = e.dialog;
    t = DialogTemplate{};
    DWORD set = 0, clear = 0;
    if (HasAttr("style"))
    {
        if (!ParseStyle(Attr("style"), set, clear, m_error))
            return false;
        // In a dialog's own style NOT can only take back bits set in the same text, as there are
        // no defaults to clear.
        t.style = set & ~clear;
    }
    if (HasAttr("exstyle"))
    {
        if (!ParseStyle(Attr("exstyle"), set, clear, m_error))
            return false;
        t.exStyle = set & ~clear;
    }
    // The position is optional and keeps the template's default; the size has to be given.
    if (!Int("x", t.x, false) || !Int("y", t.y, false) || !Int("cx", t.cx) || !Int("cy", t.cy))
        return false;
    t.caption = ToGbk(Attr("caption"));
    t.className = ToGbk(Attr("class"));
    if (HasAttr("font"))
    {
        t.fontFace = ToGbk(Attr("font"));
        t.pointSize = 9;
        if (!Int("pointsize", t.pointSize, false))
            return false;
        // DS_SETFONT marks a template that carries a font, so naming one sets the bit even if the
        // style attribute leaves it out.
        t.style |= DS_SETFONT;
    }
    // The dialog's own attributes must be read before this loop, because moving to a child element
    // replaces them in the reader.
    while (m_xml.readNextStartElement())
    {
        if (m_xml.name() != QLatin1String("control"))
            return Fail("unexpected element <" + m_xml.name().toString().toStdString() +
                        "> in a dialog");
        DialogItemTemplate item;
        item.className = ToGbk(Attr("class"));
        if (item.className.empty())
            return Fail("a control needs a class");
        item.text = ToGbk(Attr("text"));
        item.style = WS_CHILD | WS_VISIBLE;
        if (HasAttr("style"))
        {
            if (!ParseStyle(Attr("style"), set, clear, m_error))
                return false;
            // Here NOT also works on the defaults: 0x50000000 with NOT WS_VISIBLE becomes
            // 0x40000000, a control that starts hidden.
            item.style = (item.style | set) & ~clear;
        }
        if (HasAttr("exstyle"))
        {
            if (!ParseStyle(Attr("exstyle"), set, clear, m_error))
                return false;
            item.exStyle = set & ~clear;
        }
        if (!Int("id", item.id, false) || !Int("x", item.x) || !Int("y", item.y) ||
            !Int("cx", item.cx) || !Int("cy", item.cy))
            return false;
        // Controls without an id, such as plain labels, get -1.
        if (!HasAttr("id"))
            item.id = -1;
        t.items.push_back(std::move(item));
        m_xml.skipCurrentElement();
    }
    // The dialog is kept in two forms: the binary template for callers that want raw bytes, the
    // structure for LoadDialogResource.
    std::vector<BYTE> bytes = BuildDialogTemplate(t);
    e.bytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Broken XML ends the loop just as the closing tag does, so the reader is asked which it was.
    return !m_xml.hasError();
}

bool ScriptReader::MenuItems(std::vector<MenuNode>& items)
{
    while (m_xml.readNextStartElement())
    {
        MenuNode n;
        // A view into the reader's own data, so it is compared before the reader moves on.
        QStringView tag = m_xml.name();
        if (tag == QLatin1String("separator"))
        {
            n.flags = MF_SEPARATOR;
            m_xml.skipCurrentElement();
        }
        else if (tag == QLatin1String("item") || tag == QLatin1String("popup"))
        {
            n.text = ToGbk(Attr("text"));
            if (Attr("checked") == QLatin1String("1") || Attr("checked") == QLatin1String("true"))
                n.flags |= MF_CHECKED;
            if (Attr("grayed") == QLatin1String("1") || Attr("grayed") == QLatin1String("true"))
                n.flags |= MF_GRAYED;
            if (Attr("disabled") == QLatin1String("1") || Attr("disabled") == QLatin1String("true"))
                n.flags |= MF_DISABLED;
            if (tag == QLatin1String("popup"))
            {
                n.flags |= MF_POPUP;
                // The nested call reads up to the popup's closing tag, so no skipCurrentElement
                // follows here as it does for an item.
                if (!MenuItems(n.items))
                    return false;
            }
            else
            {
                int id = 0;
                if (!Int("id", id))
                    return false;
                n.id = static_cast<UINT>(id);
                m_xml.skipCurrentElement();
            }
        }
        else
        {
            return Fail("unexpected element <" + tag.toString().toStdString() + "> in a menu");
        }
        items.push_back(std::move(n));
    }
    return !m_xml.hasError();
}

bool ScriptReader::Read(
    std::vector<std::pair<std::pair<std::string, std::string>, std::unique_ptr<Entry>>>& out)
{
    // The XML reader pulls its data from this file, so it has to stay open until the last element
    // is read.
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail("cannot read the script");
    m_xml.setDevice(&f);
    if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("resources"))
        return Fail("the root element must be <resources>");
    while (m_xml.readNextStartElement())
    {
        QString tag = m_xml.name().toString();
        auto e = std::make_unique<Entry>();
        std::string key;
        std::string type;
        // The <strings> element is only a group without a key of its own; each string in it
        // becomes a separate entry.
        if (tag == QLatin1String("strings"))
        {
            while (m_xml.readNextStartElement())
            {
                if (m_xml.name() != QLatin1String("string"))
                    return Fail("unexpected element in <strings>");
                int id = 0;
                if (!Int("id", id))
                    return false;
                auto s = std::make_unique<Entry>();
                s->bytes = ToGbk(m_xml.readElementText());
                out.emplace_back(std::make_pair(KeyOf(RT_STRING), "#" + std::to_string(id)),
                                 std::move(s));
            }
            continue;
        }
        // Read before the body, while the reader still stands on the element that carries the id
        // or name.
        if (!Name(key))
            return false;
        if (tag == QLatin1String("dialog"))
        {
            type = KeyOf(RT_DIALOG);
            if (!Dialog(*e))
                return false;
        }
        else if (tag == QLatin1String("menu"))
        {
            type = KeyOf(RT_MENU);
            if (!MenuItems(e->menu))
                return false;
        }
        else
        {
            // Icons and cursors are stored under their group type, one entry for the whole file;
            // Lookup also finds them by the single type. "PNG" and "XML" are written in capitals
            // because KeyOf turns the asked-for type into capitals.
            if (tag == QLatin1String("bitmap"))
                type = KeyOf(RT_BITMAP);
            else if (tag == QLatin1String("icon"))
                type = KeyOf(RT_GROUP_ICON);
            else if (tag == QLatin1String("cursor"))
                type = KeyOf(RT_GROUP_CURSOR);
            else if (tag == QLatin1String("png"))
                type = "PNG";
            else if (tag == QLatin1String("xml"))
                type = "XML";
            else if (tag == QLatin1String("resource"))
            {
                std::string t = ToGbk(Attr("type"));
                if (t.empty())
                    return Fail("<resource> needs a type");
                // Accepts a name or an ordinal: "wave" becomes "WAVE", while "#10" stays as it is.
                type = KeyOf(t.c_str());
            }
            else
                return Fail("unknown element <" + tag.toStdString() + ">");
            if (!File(e->bytes))
                return false;
            m_xml.skipCurrentElement();
        }
        out.emplace_back(std::make_pair(type, key), std::move(e));
    }
    // Malformed XML after the last complete entry would otherwise pass for the end of the script.
    if (m_xml.hasError())
        return Fail(m_xml.errorString().toStdString());
    return true;
}

bool LoadRoot(const QString& root, std::string* error = nullptr)
{
    bool ok = true;
    QDirIterator it(root, QStringList{QStringLiteral("*.rc.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList scripts;
    while (it.hasNext())
        scripts << it.next();
    // Sorted because the first entry for a key is kept: without a fixed order, the directory
    // listing would decide which script wins.
    scripts.sort();
    for (const QString& path : scripts)
    {
        ScriptReader reader(path);
        // Entries gather here first, so a script that fails halfway adds nothing to the store. The
        // other scripts are still read.
        std::vector<std::pair<std::pair<std::string, std::string>, std::unique_ptr<Entry>>> got;
        if (!reader.Read(got))
        {
            std::string err = "resource script " + reader.Error();
            std::fprintf(stderr, "%s\n", err.c_str());
            if (g_firstError.empty())
                g_firstError = err;
            if (error && error->empty())
                *error = err;
            ok = false;
            continue;
        }
        for (auto& kv : got)
        {
            if (g_entries.count(kv.first))
                std::fprintf(stderr, "resource script %s: %s %s given again, the first is kept\n",
                             QFileInfo(path).fileName().toUtf8().constData(),
                             kv.first.first.c_str(), kv.first.second.c_str());
            else
                g_entries[kv.first] = std::move(kv.second);
        }
    }
    return ok;
}

void EnsureLoaded()
{
    if (g_builtinLoaded)
        return;
    // Set before loading, so the scripts are read once even if some fail. The caller must hold
    // g_lock.
    g_builtinLoaded = true;
    if (QDir(QStringLiteral(":/pelvar")).exists())
        LoadRoot(QStringLiteral(":/pelvar"));
}

Entry* Lookup(LPCTSTR type, LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    EnsureLoaded();
    std::string t = KeyOf(type);
    std::string n = KeyOf(name);
    // Looks for the same name under different types; a missing key gives null and inserts nothing.
    auto find = [&](const std::string& tk) -> Entry*
    {
        auto it = g_entries.find({tk, n});
        return it == g_entries.end() ? nullptr : it->second.get();
    };
    if (Entry* e = find(t))
        return e;
    // Icons and cursors are asked for by either their group or their single type.
    if (t == KeyOf(RT_ICON))
        return find(KeyOf(RT_GROUP_ICON));
    if (t == KeyOf(RT_CURSOR))
        return find(KeyOf(RT_GROUP_CURSOR));
    return nullptr;
}

void BuildMenu(HMENU h, const std::vector<MenuNode>& nodes)
{
    for (const MenuNode& n : nodes)
    {
        if (n.flags & MF_POPUP)
        {
            // The submenu is filled before it is attached. With MF_POPUP the id argument of
            // AppendMenu carries the submenu's handle.
            HMENU sub = CreatePopupMenu();
            BuildMenu(sub, n.items);
            AppendMenu(h, n.flags, reinterpret_cast<UINT_PTR>(sub), n.text.c_str());
        }
        else
        {
            AppendMenu(h, n.flags, n.id, n.text.c_str());
        }
    }
}

} // namespace

void InstallResourceLoader()
{
    // Bitmaps, icons and cursors are decoded by the GDI layer; it asks the store for the bytes.
    SetImageResourceLoader(
        [](UINT type, UINT id, std::vector<BYTE>& data)
        {
            LPCTSTR rt = type == IMAGE_BITMAP  ? RT_BITMAP
                         : type == IMAGE_ICON  ? RT_GROUP_ICON
                         : type == IMAGE_CURSOR ? RT_GROUP_CURSOR
                                                : nullptr;
            // Any other image type has no resource type to look under and fails like a missing
            // entry.
            Entry* e = rt ? Lookup(rt, MAKEINTRESOURCE(id)) : nullptr;
            if (!e)
                return false;
            data.assign(e->bytes.begin(), e->bytes.end());
            return true;
        });
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

bool FindResourceBytes(LPCTSTR type, LPCTSTR name, std::string& out)
{
    Entry* e = Lookup(type, name);
    if (!e)
        return false;
    out = e->bytes;
    return true;
}

// Copies the template, so a caller may change its own without touching the store. If the name is
// not found, out stays as it was.
bool LoadDialogResource(LPCTSTR name, DialogTemplate& out)
{
    Entry* e = Lookup(RT_DIALOG, name);
    if (!e)
        return false;
    out = e->dialog;
    return true;
}

bool AddResourceScripts(const std::string& folder, std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // The compiled-in scripts go first, so their entries keep precedence over those of an added
    // folder.
    EnsureLoaded();
    // A folder counts as added from its first call on, whatever came of it, and is not read again.
    // Paths are compared as plain text, so another spelling of the same folder is read anew.
    if (std::find(g_loadedRoots.begin(), g_loadedRoots.end(), folder) != g_loadedRoots.end())
        return true;
    g_loadedRoots.push_back(folder);
    return LoadRoot(QString::fromUtf8(folder.c_str()), error);
}

std::string ResourceError()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // The first error since the start of the program; later ones go only to stderr or to the
    // caller's error string.
    return g_firstError;
}

} // namespace pelvar

HRSRC FindResource(HMODULE, LPCTSTR lpName, LPCTSTR lpType)
{
    // The Windows call takes the name before the type and Lookup the other way round. The module
    // is ignored, as there is one store for the whole program.
    HRSRC r = Lookup(lpType, lpName);
    if (!r)
        SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND
    return r;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo)
{
    // Nothing needs loading: the entry itself serves as the memory handle, and LockResource casts
    // it back.
    return reinterpret_cast<HGLOBAL>(hResInfo);
}

LPVOID LockResource(HGLOBAL hResData)
{
    auto* e = reinterpret_cast<HRSRC>(hResData);
    // Points into the stored bytes, not at a copy, so writing through it would change the resource
    // for later callers.
    return e ? const_cast<char*>(e->bytes.data()) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo)
{
    return hResInfo ? static_cast<DWORD>(hResInfo->bytes.size()) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    // In the Windows interface FALSE means success here. There is nothing to release, as the store
    // keeps its entries.
    return FALSE;
}

int LoadString(HINSTANCE, UINT uID, LPTSTR lpBuffer, int cchBufferMax)
{
    Entry* e = Lookup(RT_STRING, MAKEINTRESOURCE(uID));
    if (!lpBuffer)
        return 0;
    // With a size of zero the buffer is taken as a place for a pointer: it receives the address of
    // the stored text, and no characters are copied.
    if (cchBufferMax == 0)
    {
        *reinterpret_cast<const char**>(lpBuffer) = e ? e->bytes.c_str() : nullptr;
        return e ? static_cast<int>(e->bytes.size()) : 0;
    }
    if (!e)
    {
        lpBuffer[0] = 0;
        SetLastError(1814);
        return 0;
    }
    // One byte is set aside for the terminator.
    size_t n = std::min<size_t>(e->bytes.size(), static_cast<size_t>(cchBufferMax - 1));
    // Whole characters only.
    size_t i = 0;
    while (i < n)
    {
        auto c = static_cast<unsigned char>(e->bytes[i]);
        // Bytes from 0x81 to 0xFE open a two-byte GBK character. For "A" and two such characters
        // in a buffer of 5, n is 4; i goes to 1 and 3, the last character would end at 5, and 3
        // bytes are copied.
        size_t len = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (i + len > n)
            break;
        i += len;
    }
    std::memcpy(lpBuffer, e->bytes.data(), i);
    lpBuffer[i] = 0;
    // The length in bytes, not characters, without the terminator.
    return static_cast<int>(i);
}

HMENU LoadMenu(HINSTANCE, LPCTSTR lpMenuName)
{
    Entry* e = Lookup(RT_MENU, lpMenuName);
    if (!e)
    {
        SetLastError(1814);
        return nullptr;
    }
    // Builds a new menu at each call, so changes a program makes to one do not show up in the
    // next.
    HMENU h = CreateMenu();
    BuildMenu(h, e->menu);
    return h;
}
