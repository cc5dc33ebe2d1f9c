/*
 * Turns JSON text into a tree of elements and such a tree back into text. The Reader overloads
 * funnel into one TextReader, whose single cursor moves forward while ReadValue, ReadObject and
 * ReadArray call each other for nested values; a syntax error leaves through an exception. The
 * tree is built in a local element and moved to the caller at the end, so a failed read leaves the
 * caller's data as it was. Writing walks the tree recursively and appends to one string. Objects
 * and arrays are plain vectors, which is what preserves document order and duplicate names.
 */
#include "core/text/JsonModel.h"

#include "platform/win/base/TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <sstream>

namespace json
{

namespace
{

const char* TypeName(ElementType type)
{
    switch (type)
    {
    case ObjectElement:
        return "object";
    case ArrayElement:
        return "array";
    case NumberElement:
        return "number";
    case StringElement:
        return "string";
    case BooleanElement:
        return "boolean";
    default:
        return "null";
    }
}

// A recursive-descent reader over bytes. Strings are copied byte for byte; only escapes are
// decoded.
class TextReader
{
public:
    // The reader keeps a view, so the text must stay alive until ReadDocument returns.
    explicit TextReader(std::string_view text) : m_text(text) {}

    void ReadDocument(UnknownElement& element)
    {
        SkipBlanks();
        ReadValue(element, 0);
    }

private:
    // Since this does not return, callers need no fallback value after it; ReadHex4 relies on that
    // for its digit.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ParseException("JSON: " + what + " at byte " + std::to_string(m_pos), m_pos);
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // A zero byte in the text gives the same result as the end, so AtEnd is needed to tell the two
    // apart.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    void SkipBlanks()
    {
        while (!AtEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                            m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    void Expect(char ch)
    {
        if (Peek() != ch || AtEnd())
            Fail(std::string("'") + ch + "' expected");
        ++m_pos;
    }

    // The first byte selects the kind, so callers skip blanks beforehand. The depth is 0 for the
    // outermost value and grows by one for each enclosing object or array.
    void ReadValue(UnknownElement& element, int depth)
    {
        // With the limit at 512, 512 nested arrays pass if the innermost is empty; an element
        // inside that one would be at depth 512 and is refused.
        if (depth >= Reader::MAX_DEPTH)
            Fail("nesting too deep");
        if (AtEnd())
            Fail("value expected");
        const char ch = m_text[m_pos];
        if (ch == '{')
        {
            Object object;
            ReadObject(object, depth + 1);
            // Moving the finished container avoids a deep copy of the subtree at every nesting
            // level.
            element = std::move(object);
        }
        else if (ch == '[')
        {
            Array array;
            ReadArray(array, depth + 1);
            element = std::move(array);
        }
        else if (ch == '"')
            element = String(ReadString());
        else if (ch == '-' || (ch >= '0' && ch <= '9'))
            element = Number(ReadNumber());
        else if (ReadWord("true"))
            element = Boolean(true);
        else if (ReadWord("false"))
            element = Boolean(false);
        else if (ReadWord("null"))
            element = Null();
        else
            Fail("value expected");
    }

    bool ReadWord(std::string_view word)
    {
        // This compares a prefix without looking at the byte after it. In an array, "truex" yields
        // true and then fails at the x, where a comma or bracket is expected.
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    void ReadObject(Object& object, int depth)
    {
        Expect('{');
        SkipBlanks();
        // The empty object is handled before the loop, so a name is mandatory after each comma and
        // {"a":1,} is refused.
        if (Peek() == '}' && !AtEnd())
        {
            ++m_pos;
            return;
        }
        for (;;)
        {
            SkipBlanks();
            if (Peek() != '"')
                Fail("member name expected");
            Object::Member member(ReadString());
            SkipBlanks();
            Expect(':');
            SkipBlanks();
            ReadValue(member.element, depth);
            // Insert does not look for an equal name, so duplicates are all kept and a later Find
            // returns the first.
            object.Insert(member);
            SkipBlanks();
            if (Peek() == ',' && !AtEnd())
            {
                ++m_pos;
                continue;
            }
            Expect('}');
            return;
        }
    }

    void ReadArray(Array& array, int depth)
    {
        Expect('[');
        SkipBlanks();
        if (Peek() == ']' && !AtEnd())
        {
            ++m_pos;
            return;
        }
        for (;;)
        {
            SkipBlanks();
            UnknownElement element;
            // After a comma a value must follow: in [1,] the closing bracket starts no value and
            // ReadValue fails.
            ReadValue(element, depth);
            array.Insert(element);
            SkipBlanks();
            if (Peek() == ',' && !AtEnd())
            {
                ++m_pos;
                continue;
            }
            Expect(']');
            return;
        }
    }

    int ReadHex4()
    {
        // Checking the length once up front keeps the four unchecked reads below inside the text.
        if (m_pos + 4 > m_text.size())
            Fail("four hexadecimal digits expected");
        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = m_text[m_pos++];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                Fail("hexadecimal digit expected");
            // Each digit shifts the earlier ones up by four bits: 20ac goes through 2, 32 and 522
            // to 8364.
            value = value * 16 + digit;
        }
        return value;
    }

    static void FlushUnits(std::string& out, std::u16string& units)
    {
        if (units.empty())
            return;
        out += pelvar::Utf16ToGbk(units);
        units.clear();
    }

    std::string ReadString()
    {
        Expect('"');
        std::string out;
        std::u16string units; // a run of \u escapes, converted together (surrogate pairs)
        for (;;)
        {
            if (AtEnd())
                Fail("unterminated string");
            const char c = m_text[m_pos++];
            if (c == '"')
                break;
            if (c != '\\')
            {
                FlushUnits(out, units);
                out += c;
                continue;
            }
            if (AtEnd())
                Fail("unterminated string");
            const char e = m_text[m_pos++];
            if (e == 'u')
            {
                units += static_cast<char16_t>(ReadHex4());
                continue;
            }
            FlushUnits(out, units);
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                Fail("unknown escape");
            }
        }
        FlushUnits(out, units);
        return out;
    }

    // Checks the syntax by moving the cursor over the number, then converts exactly that slice.
    // Leading zeros are accepted, so 007 reads as 7.
    double ReadNumber()
    {
        const size_t start = m_pos;
        if (Peek() == '-')
            ++m_pos;
        auto digits = [this]
        {
            const size_t from = m_pos;
            while (!AtEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (!digits())
            Fail("digit expected");
        if (Peek() == '.' && !AtEnd())
        {
            ++m_pos;
            if (!digits())
                Fail("digit expected after the decimal point");
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E'))
        {
            ++m_pos;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
                ++m_pos;
            if (!digits())
                Fail("digit expected in the exponent");
        }
        double value = 0.0;
        // from_chars ignores the locale, so the decimal separator is a point whatever the program
        // has set.
        const auto result = std::from_chars(m_text.data() + start, m_text.data() + m_pos, value);
        if (result.ec == std::errc::result_out_of_range)
            value = m_text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
        else if (result.ec != std::errc())
            Fail("number expected");
        return value;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

void WriteString(const std::string& value, std::string& out)
{
    out += '"';
    for (const char c : value)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Where char is signed, a GBK byte such as 0xB0 is negative and would pass as a
            // control character without the cast. The remaining values fit four hex digits, so the
            // escape takes six characters plus the terminator in buf.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            }
            else
                out += c;
        }
    }
    out += '"';
}

void WriteNumber(double value, std::string& out)
{
    // JSON has no notation for infinity or NaN. Such a number becomes null and therefore reads
    // back as a null element, not a number.
    if (!std::isfinite(value))
    {
        out += "null";
        return;
    }
    // The shortest text that reads back as the same double.
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof(buf), value);
    // to_chars writes no terminating zero, so the end pointer sets the length. 5.0 comes out as 5
    // and 0.1 as 0.1.
    out.append(buf, result.ptr);
}

void Indent(std::string& out, int level)
{
    out.append(static_cast<size_t>(level) * 4, ' ');
}

// The level is that of the element's own brackets: its children are indented one step further and
// the closing bracket returns to it. The opening bracket is not indented here because it follows a
// name, or an indent the caller has written.
void WriteElement(const UnknownElement& element, std::string& out, bool styled, int level)
{
    switch (element.Type())
    {
    case ObjectElement:
    {
        const Object& object = element.Get<Object>();
        // An empty object stays on one line even in styled output, as does an empty array below.
        if (object.Empty())
        {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const Object::Member& member : object)
        {
            if (!first)
                out += ',';
            first = false;
            if (styled)
            {
                out += '\n';
                Indent(out, level + 1);
            }
            WriteString(member.name, out);
            out += styled ? " : " : ":";
            WriteElement(member.element, out, styled, level + 1);
        }
        if (styled)
        {
            out += '\n';
            Indent(out, level);
        }
        out += '}';
        return;
    }
    case ArrayElement:
    {
        const Array& array = element.Get<Array>();
        if (array.Empty())
        {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const UnknownElement& item : array)
        {
            if (!first)
                out += ',';
            first = false;
            if (styled)
            {
                out += '\n';
                Indent(out, level + 1);
            }
            WriteElement(item, out, styled, level + 1);
        }
        if (styled)
        {
            out += '\n';
            Indent(out, level);
        }
        out += ']';
        return;
    }
    case NumberElement:
        WriteNumber(element.Get<Number>().Value(), out);
        return;
    case StringElement:
        WriteString(element.Get<String>().Value(), out);
        return;
    case BooleanElement:
        out += element.Get<Boolean>().Value() ? "true" : "false";
        return;
    default:
        out += "null";
        return;
    }
}

std::string ReadAll(std::istream& in)
{
    // Stream buffer iterators take the bytes unformatted from the current position to the end, so
    // blanks inside strings survive.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TypeException::TypeException(ElementType type)
    : Exception(std::string("JSON: element is a ") + TypeName(type)), m_type(type)
{
}

// These members are defined here, not in the class, because Object and Array are still incomplete
// where the class is declared. The default element is null because Null is the variant's first
// alternative.
UnknownElement::UnknownElement() = default;
UnknownElement::UnknownElement(const Object& value) : m_value(detail::Box<Object>(value)) {}
UnknownElement::UnknownElement(Object&& value) : m_value(detail::Box<Object>(std::move(value))) {}
UnknownElement::UnknownElement(const Array& value) : m_value(detail::Box<Array>(value)) {}
UnknownElement::UnknownElement(Array&& value) : m_value(detail::Box<Array>(std::move(value))) {}
UnknownElement::UnknownElement(const Number& value) : m_value(value) {}
UnknownElement::UnknownElement(const String& value) : m_value(value) {}
UnknownElement::UnknownElement(const Boolean& value) : m_value(value) {}
UnknownElement::UnknownElement(const Null& value) : m_value(value) {}
// Copying is deep: Box allocates a new object or array, so changing the copy does not touch the
// source.
UnknownElement::UnknownElement(const UnknownElement&) = default;
// A moved-from object or array element keeps its kind, but its Box owns nothing any more. Assign
// to it before calling Get on it or copying it.
UnknownElement::UnknownElement(UnknownElement&&) noexcept = default;
UnknownElement& UnknownElement::operator=(const UnknownElement&) = default;
UnknownElement& UnknownElement::operator=(UnknownElement&&) noexcept = default;
UnknownElement::~UnknownElement() = default;

ElementType UnknownElement::Type() const
{
    // The variant lists Null first while ElementType numbers it last, so the index cannot be cast.
    // These cases must change together with the variant's list of types.
    switch (m_value.index())
    {
    case 1:
        return ObjectElement;
    case 2:
        return ArrayElement;
    case 3:
        return NumberElement;
    case 4:
        return StringElement;
    case 5:
        return BooleanElement;
    default:
        return NullElement;
    }
}

bool UnknownElement::operator==(const UnknownElement& other) const
{
    // Equal indexes guarantee that the Get calls below find the same kind on both sides and do not
    // throw.
    if (m_value.index() != other.m_value.index())
        return false;
    switch (Type())
    {
    case ObjectElement:
        // Members are compared position by position, so {"a":1,"b":2} differs from {"b":2,"a":1}.
        return Get<Object>() == other.Get<Object>();
    case ArrayElement:
        return Get<Array>() == other.Get<Array>();
    case NumberElement:
        return Get<Number>().Value() == other.Get<Number>().Value();
    case StringElement:
        return Get<String>().Value() == other.Get<String>().Value();
    case BooleanElement:
        return Get<Boolean>().Value() == other.Get<Boolean>().Value();
    default:
        return true;
    }
}

Object::iterator Object::Find(std::string_view name)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (it->name == name)
            return it;
    return m_members.end();
}

Object::const_iterator Object::Find(std::string_view name) const
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (it->name == name)
            return it;
    return m_members.end();
}

Object::iterator Object::Insert(const Member& member)
{
    // Growing the vector may move the members, so iterators and element references obtained
    // earlier must not be used afterwards.
    return m_members.insert(m_members.end(), member);
}

Object::iterator Object::Insert(const Member& member, iterator where)
{
    return m_members.insert(where, member);
}

// Looking up a missing name changes the object. The returned reference holds until the next
// insertion or removal.
UnknownElement& Object::operator[](std::string_view name)
{
    auto it = Find(name);
    if (it == m_members.end())
        it = m_members.insert(m_members.end(), Member(std::string(name)));
    return it->element;
}

const UnknownElement& Object::operator[](std::string_view name) const
{
    auto it = Find(name);
    if (it == m_members.end())
        throw Exception("JSON: object has no member \"" + std::string(name) + "\"");
    return it->element;
}

UnknownElement& Array::operator[](size_t index)
{
    if (index >= m_elements.size())
        m_elements.resize(index + 1);
    return m_elements[index];
}

const UnknownElement& Array::operator[](size_t index) const
{
    if (index >= m_elements.size())
        throw Exception("JSON: array index out of range");
    return m_elements[index];
}

void Reader::Read(UnknownElement& element, std::string_view text)
{
    UnknownElement read;
    TextReader(text).ReadDocument(read);
    element = std::move(read);
}

void Reader::Read(Object& object, std::string_view text)
{
    UnknownElement read;
    Read(read, text);
    // Testing the kind first reports a mismatch as a ParseException; Get would throw a
    // TypeException instead. The offset is 0 because the value as a whole is wrong.
    if (read.Type() != ObjectElement)
        throw ParseException("JSON: object expected", 0);
    object = std::move(read.Get<Object>());
}

void Reader::Read(Array& array, std::string_view text)
{
    UnknownElement read;
    Read(read, text);
    if (read.Type() != ArrayElement)
        throw ParseException("JSON: array expected", 0);
    array = std::move(read.Get<Array>());
}

void Reader::Read(UnknownElement& element, std::istream& in)
{
    // The temporary string lives until the end of this full expression, so the view stays valid
    // for the whole read. The stream is consumed to its end, even when the value stops earlier.
    Read(element, std::string_view(ReadAll(in)));
}

void Reader::Read(Object& object, std::istream& in)
{
    const std::string text = ReadAll(in);
    Read(object, std::string_view(text));
}

void Reader::Read(Array& array, std::istream& in)
{
    const std::string text = ReadAll(in);
    Read(array, std::string_view(text));
}

void Writer::Write(const UnknownElement& element, std::string& out, bool bStyled)
{
    // The text is appended; whatever out already holds stays in front of it.
    WriteElement(element, out, bStyled, 0);
}

void Writer::Write(const UnknownElement& element, std::ostream& out, bool bStyled)
{
    std::string text;
    WriteElement(element, text, bStyled, 0);
    out << text;
}

} // namespace json
