#pragma once
// Lexer and parser of the indicator formula language (docs/formula-language.md).
//
// Text is GBK. Names may hold double-byte characters; ASCII letters in names are matched without
// regard to case. The parser builds one Statement per ';'-terminated statement; the compiler
// (Program.h) turns the statements into an evaluation program.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavix
{

struct SourcePos
{
    int offset = 0; // byte offset in the text
    int line = 1;   // 1-based
    int column = 1; // 1-based, in characters (a double-byte character counts once)
};

// A compile error: message (GBK) and where it happened. Thrown inside the compiler only;
// the public classes turn it into an error text and positions.
class FormulaError : public std::runtime_error
{
public:
    FormulaError(const std::string& message, SourcePos pos, int end)
        : std::runtime_error(message), m_pos(pos), m_end(end)
    {
    }
    SourcePos Pos() const { return m_pos; }
    int End() const { return m_end; }
    // "第%d行第%d列: message"
    std::string Describe() const;

private:
    SourcePos m_pos;
    int m_end;
};

enum class Tok
{
    End,
    Ident,
    Number,
    String,
    LParen,
    RParen,
    Comma,
    Semicolon,
    Colon,
    ColonAssign, // :=
    Assign,      // =  (equality inside expressions, assignment at a statement's head)
    Eq,          // ==
    Ne,          // <> !=
    Lt,
    Le,
    Gt,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    AndAnd,
    OrOr,
    Bang,
    Hash,
    Dot,
};

struct Token
{
    Tok kind = Tok::End;
    std::string text; // identifier as written, or the content of a string
    double number = 0;
    SourcePos pos;
    int end = 0; // byte offset after the token
};

// Splits the text into tokens; comments "{...}" and "//..." and white space are skipped.
// Full-width punctuation typed with a Chinese input method counts as its ASCII form.
std::vector<Token> Tokenize(std::string_view text);

// Upper-cases ASCII letters only (double-byte characters stay as they are).
std::string UpperKey(std::string_view name);

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node
{
    Node() = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    // Frees the subtree without recursion: a tree is as deep as its longest operator chain.
    ~Node();

    enum class Kind
    {
        Number,
        String,
        Name,         // data, parameter, line or constant
        Call,         // function call
        Unary,        // op: Minus, Plus, Bang (NOT)
        Binary,       // op: arithmetic, comparison, AndAnd, OrOr
        IndicatorRef, // text = indicator name, sub = line name ("MACD.DIF")
        GoodsRef,     // goods = goods id, text = data name ("SH600000$CLOSE")
        PeriodRef,    // args[0] = a data name, sub = period word ("CLOSE#WEEK")
    };
    Kind kind = Kind::Number;
    double number = 0;
    std::string text; // as written
    std::string key;  // upper-cased text
    std::string sub;
    int goods = 0;
    Tok op = Tok::End;
    std::vector<NodePtr> args;
    SourcePos pos;
    int end = 0;
    int height = 1; // levels of the subtree, this node included
};

// The deepest tree the parser builds, whatever builds the depth (brackets, signs, NOT or a
// chain of binary operators): the compiler walks trees recursively.
constexpr int kMaxTreeHeight = 256;
// The longest formula or expression text the parser takes, in bytes.
constexpr size_t kMaxFormulaText = 64 * 1024;

// Line attributes given after the expression: ",COLORSTICK", ",COLOR0000FF", ",LINETHICK2" ...
struct LineStyle
{
    short drawType = 1;
    bool hasDrawType = false;
    bool hasColor = false;
    uint32_t color = 0; // COLORREF 0x00BBGGRR
    int thick = 1;
    int layer = 4;
    int precision = 3;
};

struct Statement
{
    std::string name;     // as written; empty for an unnamed statement
    bool hidden = false;  // "NAME:=" or "NAME =": an intermediate, not drawn
    NodePtr expr;         // the expression (for a drawing function: the call)
    std::string exprText; // source text of the expression
    std::string source;   // source text of the whole statement, ';' included
    LineStyle style;
    int drawKind = -1; // kind of drawing function, -1 for an ordinary line
    SourcePos pos;
};

// Tells the parser whether an upper-cased name is a parameter: "X = ..." at the head of a
// statement assigns a hidden line X unless X is a parameter or an earlier line, in which case it
// is a comparison. (This is the form written back for hidden lines, so that names such as VOL
// survive the round trip.)
using KnownName = std::function<bool(const std::string& key)>;

// Parses a whole formula. Throws FormulaError ("公式太长" for a text over kMaxFormulaText,
// "表达式嵌套太深" for a tree over kMaxTreeHeight).
std::vector<Statement> ParseFormula(std::string_view text, const KnownName& known);
// Parses one expression (the whole text). Throws FormulaError.
NodePtr ParseExpression(std::string_view text);
// Parses line attributes such as "COLORSTICK" into the style; false for an unknown word.
bool ApplyStyleWord(const std::string& key, LineStyle& style);

} // namespace tavix
