// Dialog templates in the Windows memory layout, read and written field by field.
#include <strings.h>

#include <cstring>

#include "platform/win/user/DialogTemplate.h"
#include "platform/win/base/TextCodec.h"

namespace pelvar
{

namespace
{

// A cursor over a template in memory. Each read moves it on, so fields must be read in exactly the
// order they are laid out. It holds no length: the counts and terminators in the data decide how
// far it goes.
class Reader
{
public:
    explicit Reader(const BYTE* p) : m_start(p), m_p(p) {}
    WORD Word()
    {
        // Built from single bytes, low one first, so the value depends neither on the host's byte
        // order nor on the pointer's alignment.
        WORD v = static_cast<WORD>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
        return v;
    }
    DWORD Dword()
    {
        // Two statements fix the order of the reads; in a single expression the compiler could
        // take the high word first.
        DWORD lo = Word();
        DWORD hi = Word();
        return lo | (hi << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    std::string Text()
    {
        std::u16string s;
        // The terminating zero is consumed too, leaving the cursor on the field after the text.
        for (WORD c = Word(); c != 0; c = Word())
            s.push_back(static_cast<char16_t>(c));
        return Utf16ToGbk(s);
    }
    // A name-or-ordinal field: 0 (none), 0xFFFF + ordinal, or a text.
    std::string NameOrOrdinal(WORD* ordinal)
    {
        WORD first = Word();
        *ordinal = 0;
        if (first == 0)
            return {};
        if (first == 0xFFFF)
        {
            *ordinal = Word();
            return {};
        }
        // The word was already the text's first character, so step back and let Text read it
        // again.
        m_p -= 2;
        return Text();
    }
    void AlignDword()
    {
        // Alignment counts from the template's start, not from the memory address. Offset 6 moves
        // on 2 bytes; offset 8 stays, thanks to the outer modulo.
        size_t off = static_cast<size_t>(m_p - m_start);
        m_p += (4 - off % 4) % 4;
    }
    void Skip(size_t n) { m_p += n; }

private:
    const BYTE* m_start;
    const BYTE* m_p;
};

// The counterpart of Reader: appends fields to a growing buffer whose first byte is the template's
// start, so padding by buffer size matches the reader's alignment.
class Writer
{
public:
    void Word(WORD v)
    {
        m_out.push_back(static_cast<BYTE>(v & 0xFF));
        m_out.push_back(static_cast<BYTE>(v >> 8));
    }
    void Dword(DWORD v)
    {
        Word(static_cast<WORD>(v & 0xFFFF));
        Word(static_cast<WORD>(v >> 16));
    }
    void Text(const std::string& gbk)
    {
        for (char16_t c : GbkToUtf16(gbk))
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void AlignDword()
    {
        while (m_out.size() % 4)
            m_out.push_back(0);
    }
    std::vector<BYTE>& Out() { return m_out; }

private:
    std::vector<BYTE> m_out;
};

// An atom outside these six gives an empty class name.
std::string ClassOfAtom(WORD atom)
{
    switch (atom)
    {
    case 0x0080:
        return "Button";
    case 0x0081:
        return "Edit";
    case 0x0082:
        return "Static";
    case 0x0083:
        return "ListBox";
    case 0x0084:
        return "ScrollBar";
    case 0x0085:
        return "ComboBox";
    }
    return {};
}

// Must stay in step with ClassOfAtom: the position in the list is the offset from 0x0080, so
// "ListBox" at index 3 gives 0x0083. Zero means the class has to be written by name.
WORD AtomOfClass(const std::string& name)
{
    static const char* const names[] = {"Button",  "Edit",      "Static",
                                        "ListBox", "ScrollBar", "ComboBox"};
    for (WORD i = 0; i < 6; ++i)
        if (strcasecmp(name.c_str(), names[i]) == 0)
            return static_cast<WORD>(0x0080 + i);
    return 0;
}

} // namespace

// Accepts the standard and the extended layout and fills the same structure from either. Only a
// null pointer fails, and out is then left untouched.
bool ParseDialogTemplate(const void* bytes, DialogTemplate& out)
{
    if (!bytes)
        return false;
    Reader r(static_cast<const BYTE*>(bytes));
    DialogTemplate t;
    t.items.clear();
    WORD first = r.Word();
    WORD second = r.Word();
    // The extended layout opens with version 1 and the signature 0xFFFF. In the standard one these
    // two words are the low and high halves of the style.
    bool ex = first == 1 && second == 0xFFFF;
    if (ex)
    {
        r.Dword(); // help id
        t.exStyle = r.Dword();
        t.style = r.Dword();
    }
    else
    {
        t.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
        // The two styles come in opposite order in the two layouts, here and in each item.
        t.exStyle = r.Dword();
    }
    WORD count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    WORD ordinal = 0;
    r.NameOrOrdinal(&ordinal); // menu: dialogs here have none
    std::string cls = r.NameOrOrdinal(&ordinal);
    // A class given by ordinal is dropped and leaves the name empty.
    t.className = ordinal ? std::string() : cls;
    t.caption = r.Text();
    if (t.style & (DS_SETFONT | DS_SHELLFONT))
    {
        t.pointSize = r.Word();
        if (ex)
        {
            r.Word();  // weight
            r.Skip(2); // italic, charset
        }
        t.fontFace = r.Text();
    }
    for (WORD i = 0; i < count; ++i)
    {
        // Items start on a 4-byte boundary, while the texts before them can end on any even
        // offset.
        r.AlignDword();
        DialogItemTemplate item;
        if (ex)
        {
            r.Dword(); // help id
            item.exStyle = r.Dword();
            item.style = r.Dword();
        }
        else
        {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        // The standard layout's 16-bit id is sign-extended, so 0xFFFF becomes -1, the same value
        // an extended 0xFFFFFFFF gives.
        item.id = ex ? static_cast<int>(r.Dword()) : static_cast<short>(r.Word());
        WORD atom = 0;
        std::string name = r.NameOrOrdinal(&atom);
        item.className = atom ? ClassOfAtom(atom) : name;
        WORD textOrdinal = 0;
        item.text = r.NameOrOrdinal(&textOrdinal);
        if (textOrdinal)
            item.text = "#" + std::to_string(textOrdinal); // an image resource id
        WORD extra = r.Word();
        r.Skip(extra);
        t.items.push_back(std::move(item));
    }
    out = std::move(t);
    return true;
}

// Writes the standard layout whatever was parsed. Help ids, font weight and italic aren't kept by
// ParseDialogTemplate, so they don't survive a round trip.
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& t)
{
    Writer w;
    // A font face forces the flag on, because a reader looks for the font fields only when the
    // style announces them; otherwise it would take them for the first item.
    DWORD style = t.style;
    if (!t.fontFace.empty())
        style |= DS_SETFONT;
    w.Dword(style);
    w.Dword(t.exStyle);
    w.Word(static_cast<WORD>(t.items.size()));
    w.Word(static_cast<WORD>(t.x));
    w.Word(static_cast<WORD>(t.y));
    w.Word(static_cast<WORD>(t.cx));
    w.Word(static_cast<WORD>(t.cy));
    w.Word(0); // no menu
    if (t.className.empty())
        w.Word(0);
    else
        w.Text(t.className);
    w.Text(t.caption);
    if (style & DS_SETFONT)
    {
        w.Word(static_cast<WORD>(t.pointSize));
        w.Text(t.fontFace);
    }
    for (const DialogItemTemplate& item : t.items)
    {
        w.AlignDword();
        w.Dword(item.style);
        w.Dword(item.exStyle);
        w.Word(static_cast<WORD>(item.x));
        w.Word(static_cast<WORD>(item.y));
        w.Word(static_cast<WORD>(item.cx));
        w.Word(static_cast<WORD>(item.cy));
        w.Word(static_cast<WORD>(item.id));
        // The six system classes go out as 0xFFFF plus atom, the form NameOrOrdinal reads back;
        // other classes go out as text.
        if (WORD atom = AtomOfClass(item.className))
        {
            w.Word(0xFFFF);
            w.Word(atom);
        }
        else
        {
            w.Text(item.className);
        }
        // Undoes the parser's "#" form: "#101" is written as ordinal 101. A lone "#" or "#1a"
        // stays text, but a caption made of "#" and digits can't be told from an ordinal.
        if (item.text.size() > 1 && item.text[0] == '#' &&
            item.text.find_first_not_of("0123456789", 1) == std::string::npos)
        {
            w.Word(0xFFFF);
            w.Word(static_cast<WORD>(std::stoi(item.text.substr(1))));
        }
        else
        {
            w.Text(item.text);
        }
        w.Word(0); // no creation data
    }
    // Out returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.Out());
}

} // namespace pelvar

HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    pelvar::DialogTemplate t;
    if (!pelvar::ParseDialogTemplate(lpTemplate, t))
        return nullptr;
    return pelvar::CreateDialogFromTemplate(t, hWndParent, lpDialogFunc, dwInitParam, hInstance);
}
