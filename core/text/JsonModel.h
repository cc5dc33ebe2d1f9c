#pragma once
// The JSON document model: objects keep their members in document order (user-data files are
// read by member position) and strings are byte strings that pass GBK text through unchanged.
// Only the escapes of the text are decoded; a \uXXXX escape becomes GBK ('?' for characters
// GBK lacks).
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace json
{

// The model's numbering of element kinds.
enum ElementType
{
    ObjectElement = 0,
    ArrayElement = 1,
    NumberElement = 2,
    StringElement = 3,
    BooleanElement = 4,
    NullElement = 5,
};

class Exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text that is not JSON; the offset is the byte where reading stopped.
class ParseException : public Exception
{
public:
    ParseException(const std::string& message, size_t offset) : Exception(message), m_offset(offset)
    {
    }
    size_t GetOffset() const { return m_offset; }

private:
    size_t m_offset;
};

// An element asked for as another kind than it has; carries the element's own kind.
class TypeException : public Exception
{
public:
    explicit TypeException(ElementType type);
    ElementType GetType() const { return m_type; }

private:
    ElementType m_type;
};

class Number
{
public:
    Number(double value = 0.0) : m_value(value) {}
    double Value() const { return m_value; }
    operator double() const { return m_value; }

private:
    double m_value;
};

class String
{
public:
    String() = default;
    String(std::string value) : m_value(std::move(value)) {}
    String(const char* value) : m_value(value ? value : "") {}
    const std::string& Value() const { return m_value; }
    operator const std::string&() const { return m_value; }

private:
    std::string m_value;
};

class Boolean
{
public:
    Boolean(bool value = false) : m_value(value) {}
    bool Value() const { return m_value; }
    operator bool() const { return m_value; }

private:
    bool m_value;
};

class Null
{
};

class Object;
class Array;

namespace detail
{
// Owns a heap copy of an object or array so the element type can hold them by value.
template <class T> class Box
{
public:
    Box();
    Box(const T& value);
    Box(T&& value);
    Box(const Box& other);
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other);
    Box& operator=(Box&&) noexcept = default;
    ~Box();
    T& Get() { return *m_ptr; }
    const T& Get() const { return *m_ptr; }
    bool operator==(const Box& other) const { return *m_ptr == *other.m_ptr; }

private:
    std::unique_ptr<T> m_ptr;
};
} // namespace detail

// Any element: object, array, number, string, boolean or null (the default).
class UnknownElement
{
public:
    UnknownElement();
    UnknownElement(const Object& value);
    UnknownElement(Object&& value);
    UnknownElement(const Array& value);
    UnknownElement(Array&& value);
    UnknownElement(const Number& value);
    UnknownElement(const String& value);
    UnknownElement(const Boolean& value);
    UnknownElement(const Null& value);
    UnknownElement(double value) : UnknownElement(Number(value)) {}
    UnknownElement(int value) : UnknownElement(Number(value)) {}
    UnknownElement(const char* value) : UnknownElement(String(value)) {}
    UnknownElement(const std::string& value) : UnknownElement(String(value)) {}
    UnknownElement(bool value) : UnknownElement(Boolean(value)) {}
    UnknownElement(const UnknownElement&);
    UnknownElement(UnknownElement&&) noexcept;
    UnknownElement& operator=(const UnknownElement&);
    UnknownElement& operator=(UnknownElement&&) noexcept;
    ~UnknownElement();

    ElementType Type() const;

    // The element as the given kind; a TypeException with the element's kind otherwise.
    template <class T> T& Get();
    template <class T> const T& Get() const;

    bool operator==(const UnknownElement& other) const;

private:
    std::variant<Null, detail::Box<Object>, detail::Box<Array>, Number, String, Boolean> m_value;
};

class Object
{
public:
    struct Member
    {
        Member() = default;
        Member(std::string n, UnknownElement e = UnknownElement())
            : name(std::move(n)), element(std::move(e))
        {
        }
        std::string name;
        UnknownElement element;
        bool operator==(const Member& other) const = default;
    };
    using Members = std::vector<Member>;
    using iterator = Members::iterator;
    using const_iterator = Members::const_iterator;

    iterator Begin() { return m_members.begin(); }
    iterator End() { return m_members.end(); }
    const_iterator Begin() const { return m_members.begin(); }
    const_iterator End() const { return m_members.end(); }
    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }

    size_t Size() const { return m_members.size(); }
    bool Empty() const { return m_members.empty(); }

    // The first member of that name, or End().
    iterator Find(std::string_view name);
    const_iterator Find(std::string_view name) const;

    // Appends the member (or inserts it before where); names are not required to be unique.
    iterator Insert(const Member& member);
    iterator Insert(const Member& member, iterator where);
    iterator Erase(iterator where) { return m_members.erase(where); }

    // The member of that name, appended as null when missing.
    UnknownElement& operator[](std::string_view name);
    // The member of that name; an Exception when missing.
    const UnknownElement& operator[](std::string_view name) const;
    // The member at that position in document order.
    Member& At(size_t index) { return m_members.at(index); }
    const Member& At(size_t index) const { return m_members.at(index); }

    void Clear() { m_members.clear(); }
    bool operator==(const Object& other) const = default;

private:
    Members m_members;
};

class Array
{
public:
    using Elements = std::vector<UnknownElement>;
    using iterator = Elements::iterator;
    using const_iterator = Elements::const_iterator;

    iterator Begin() { return m_elements.begin(); }
    iterator End() { return m_elements.end(); }
    const_iterator Begin() const { return m_elements.begin(); }
    const_iterator End() const { return m_elements.end(); }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }

    size_t Size() const { return m_elements.size(); }
    bool Empty() const { return m_elements.empty(); }

    iterator Insert(const UnknownElement& element) { return m_elements.insert(End(), element); }
    iterator Insert(const UnknownElement& element, iterator where)
    {
        return m_elements.insert(where, element);
    }
    iterator Erase(iterator where) { return m_elements.erase(where); }

    // The element at that index; the array grows with nulls up to it.
    UnknownElement& operator[](size_t index);
    // The element at that index; an Exception past the end.
    const UnknownElement& operator[](size_t index) const;

    void Resize(size_t size) { m_elements.resize(size); }
    void Clear() { m_elements.clear(); }
    bool operator==(const Array& other) const = default;

private:
    Elements m_elements;
};

namespace detail
{
template <class T> Box<T>::Box() : m_ptr(std::make_unique<T>()) {}
template <class T> Box<T>::Box(const T& value) : m_ptr(std::make_unique<T>(value)) {}
template <class T> Box<T>::Box(T&& value) : m_ptr(std::make_unique<T>(std::move(value))) {}
template <class T> Box<T>::Box(const Box& other) : m_ptr(std::make_unique<T>(*other.m_ptr)) {}
template <class T> Box<T>& Box<T>::operator=(const Box& other)
{
    if (this != &other)
        m_ptr = std::make_unique<T>(*other.m_ptr);
    return *this;
}
template <class T> Box<T>::~Box() = default;

template <class T> struct Stored
{
    using type = T;
};
template <> struct Stored<Object>
{
    using type = Box<Object>;
};
template <> struct Stored<Array>
{
    using type = Box<Array>;
};
} // namespace detail

template <class T> T& UnknownElement::Get()
{
    auto* stored = std::get_if<typename detail::Stored<T>::type>(&m_value);
    if (stored == nullptr)
        throw TypeException(Type());
    if constexpr (std::is_same_v<T, Object> || std::is_same_v<T, Array>)
        return stored->Get();
    else
        return *stored;
}

template <class T> const T& UnknownElement::Get() const
{
    return const_cast<UnknownElement*>(this)->Get<T>();
}

// The element as the kind T names (for example json_cast<const json::String&>(element)).
template <class T> T json_cast(UnknownElement& element)
{
    return element.Get<std::remove_cvref_t<T>>();
}
template <class T> T json_cast(const UnknownElement& element)
{
    return element.Get<std::remove_cvref_t<T>>();
}

class Reader
{
public:
    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int MAX_DEPTH = 512;

    // Reads one JSON value from the start of the text; what follows it is ignored.
    // A ParseException when the text is not JSON or the value is not of the wanted kind.
    static void Read(UnknownElement& element, std::string_view text);
    static void Read(Object& object, std::string_view text);
    static void Read(Array& array, std::string_view text);
    static void Read(UnknownElement& element, std::istream& in);
    static void Read(Object& object, std::istream& in);
    static void Read(Array& array, std::istream& in);
};

class Writer
{
public:
    // Writes the element as JSON text: styled (members on their own lines, indented by four
    // blanks) or compact (no blanks at all). Bytes of 0x80 and above are written unchanged.
    static void Write(const UnknownElement& element, std::string& out, bool bStyled = true);
    static void Write(const UnknownElement& element, std::ostream& out, bool bStyled = true);
};

} // namespace json
