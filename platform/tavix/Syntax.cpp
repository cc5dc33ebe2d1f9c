/*
 * Turns formula text into statements, each with an expression tree, a name where given and a
 * drawing style. A text passes the length check, then the lexer cuts it into tokens closed by an
 * end token, and a recursive-descent parser walks those tokens by index and builds the nodes.
 * Names, operators and punctuation are read with GBK double-byte characters in mind, so full-width
 * marks work like ASCII ones. An error anywhere is thrown as a FormulaError carrying the position
 * and end offset of the wrong piece, and no partial result is returned.
 */
#include "platform/tavix/Syntax.h"

#include "platform/tavix/Functions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace tavix
{

// Puts the line and column before the message only when asked, so what() stays the bare message
// and the position can be used apart from it.
std::string FormulaError::Describe() const
{
    char head[64];
    std::snprintf(head, sizeof head, "第%d行第%d列: ", m_pos.line, m_pos.column);
    return head + std::string(what());
}

// Makes the key by which names are compared. Only ASCII letters change: the trail byte of a
// double-byte character can be 0x61, the code of 'a', and raising it would turn the character into
// another one.
std::string UpperKey(std::string_view name)
{
    std::string key(name);
    for (size_t i = 0; i < key.size(); ++i)
    {
        unsigned char ch = static_cast<unsigned char>(key[i]);
        if (ch >= 0x81 && ch <= 0xFE && i + 1 < key.size())
            ++i; // double-byte character: both bytes stay
        else if (ch >= 'a' && ch <= 'z')
            key[i] = static_cast<char>(ch - 'a' + 'A');
    }
    return key;
}

Node::~Node()
{
    // Children are detached into a list before they die, so that no destructor recurses.
    std::vector<NodePtr> pending;
    for (NodePtr& a : args)
        pending.push_back(std::move(a));
    while (!pending.empty())
    {
        // The node leaves the list before its children are added, since push_back may move the
        // list's storage. It dies at the end of this round.
        NodePtr n = std::move(pending.back());
        pending.pop_back();
        if (!n)
            continue;
        for (NodePtr& a : n->args)
            pending.push_back(std::move(a));
        // Moving the children out leaves null pointers in the vector; with it emptied, the
        // destructor that runs for n finds nothing to do and the call depth stays at one.
        n->args.clear();
    }
}

namespace
{

// The lead byte range of GBK. Callers also check that a second byte exists before treating the
// pair as one character.
bool IsLead(unsigned char ch)
{
    return ch >= 0x81 && ch <= 0xFE;
}

bool IsAsciiNameStart(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

bool IsDigit(unsigned char ch)
{
    return ch >= '0' && ch <= '9';
}

// The ASCII form of a full-width punctuation mark (GBK 0xA3xx) or of the ideographic space
// (0xA1A1, returned as ' '); 0 for any other double-byte character.
char FullWidthPunct(unsigned char lead, unsigned char trail)
{
    if (lead == 0xA1 && trail == 0xA1)
        return ' ';
    if (lead != 0xA3)
        return 0;
    // The GBK trail byte is the ASCII code plus 0x80: full-width '(' is 0xA3 0xA8, and 0xA8 - 0x80
    // = 0x28, which is '('. Other trail bytes give values outside the list below.
    char ascii = static_cast<char>(trail - 0x80);
    switch (ascii)
    {
    case '(':
    case ')':
    case ',':
    case ';':
    case ':':
    case '=':
    case '<':
    case '>':
    case '+':
    case '-':
    case '*':
    case '/':
    case '!':
    case '&':
    case '|':
    case '#':
        return ascii;
    // Full-width letters and digits end here too, so they count as name characters and stay
    // distinct from their ASCII forms. A full-width brace or quote likewise opens no comment or
    // string.
    default:
        return 0;
    }
}

// A single forward pass over the text. The position (offset, line, column) is its only changing
// state, and it is always left just after the last piece read.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    // The list always ends with one End token placed at the text's size, so the parser has a
    // current token even for an empty text.
    std::vector<Token> Run()
    {
        std::vector<Token> tokens;
        for (;;)
        {
            SkipBlank();
            Token t;
            t.pos = m_pos;
            if (m_pos.offset >= Size())
            {
                t.kind = Tok::End;
                t.end = m_pos.offset;
                tokens.push_back(std::move(t));
                return tokens;
            }
            // Next must consume at least one byte or throw; otherwise this loop would add tokens
            // without end.
            Next(t);
            t.end = m_pos.offset;
            tokens.push_back(std::move(t));
        }
    }

private:
    int Size() const { return static_cast<int>(m_text.size()); }
    // Reading past the end gives 0, which matches no digit, letter or operator, so callers may
    // look one or two bytes ahead without a bounds check. A zero byte inside the text looks the
    // same, so the end itself is tested by offset.
    unsigned char At(int off) const
    {
        return off < Size() ? static_cast<unsigned char>(m_text[static_cast<size_t>(off)]) : 0;
    }
    // The character at the current offset as ASCII (full-width punctuation mapped), and its
    // width in bytes.
    char Peek(int* width = nullptr) const
    {
        unsigned char ch = At(m_pos.offset);
        if (IsLead(ch) && m_pos.offset + 1 < Size())
        {
            if (width)
                *width = 2;
            // A result of 0 with width 2 means a double-byte character that is no punctuation;
            // Next takes that pair as the start of a name.
            return FullWidthPunct(ch, At(m_pos.offset + 1));
        }
        if (width)
            *width = 1;
        return static_cast<char>(ch);
    }
    // The column counts calls, not bytes: at offset 10, column 4, Advance(2) over one double-byte
    // character gives offset 12, column 5. Past a newline the column is set to 0 and the final
    // increment makes it 1.
    void Advance(int bytes)
    {
        for (int i = 0; i < bytes && m_pos.offset < Size(); ++i)
        {
            if (At(m_pos.offset) == '\n')
            {
                ++m_pos.line;
                m_pos.column = 0;
            }
            ++m_pos.offset;
        }
        ++m_pos.column;
    }
    // One character, whatever it is.
    void AdvanceChar()
    {
        unsigned char ch = At(m_pos.offset);
        Advance(IsLead(ch) && m_pos.offset + 1 < Size() ? 2 : 1);
    }

    // The wrong piece runs from pos to wherever the scan stands now, so a caller that wants a
    // longer span advances first.
    [[noreturn]] void Fail(const std::string& message, SourcePos pos)
    {
        throw FormulaError(message, pos, m_pos.offset);
    }

    // Blanks and comments may follow each other in any order, so the loop goes on until a
    // character is neither.
    void SkipBlank()
    {
        for (;;)
        {
            if (m_pos.offset >= Size())
                return;
            int width = 1;
            char ch = Peek(&width);
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f')
            {
                Advance(width);
            }
            else if (ch == '{')
            {
                // The opening brace is remembered so that an unclosed comment is reported there
                // and not at the end of the text.
                SourcePos start = m_pos;
                Advance(1);
                for (;;)
                {
                    if (m_pos.offset >= Size())
                        Fail("注释缺少 '}'", start);
                    if (At(m_pos.offset) == '}')
                    {
                        Advance(1);
                        break;
                    }
                    // Whole characters are stepped over because 0x7D, the code of '}', can be the
                    // trail byte of a double-byte character. Comments do not nest: the first real
                    // '}' closes.
                    AdvanceChar();
                }
            }
            else if (ch == '/' && width == 1 && At(m_pos.offset + 1) == '/')
            {
                // The newline is left for the outer loop, which takes it as a blank and counts the
                // line.
                while (m_pos.offset < Size() && At(m_pos.offset) != '\n')
                    AdvanceChar();
            }
            else
            {
                return;
            }
        }
    }

    // Reads one token at a non-blank character. Names, numbers and strings are told by their first
    // byte and tried first; what remains must be an operator or punctuation.
    void Next(Token& t)
    {
        int width = 1;
        unsigned char raw = At(m_pos.offset);
        char ch = Peek(&width);
        if (IsAsciiNameStart(raw) || (IsLead(raw) && width == 2 && ch == 0))
        {
            Name(t);
            return;
        }
        // A dot starts a number only when a digit follows, so ".5" is a number while the dot in
        // MACD.DIF becomes a token of its own.
        if (IsDigit(raw) || (raw == '.' && IsDigit(At(m_pos.offset + 1))))
        {
            Number(t);
            return;
        }
        if (raw == '\'' || raw == '"')
        {
            String(t);
            return;
        }
        char next = 0;
        {
            // the character after this one, full-width forms included
            SourcePos save = m_pos;
            // The next character is read by moving ahead and then restoring the whole position,
            // line and column included. This must be undone before one() or two() advances over
            // the token.
            Advance(width);
            int w2 = 1;
            next = m_pos.offset < Size() ? Peek(&w2) : 0;
            int after = w2;
            m_pos = save;
            // Each half is passed by its own width, so a two-character operator may mix ASCII and
            // full-width forms. The halves must touch: "> =" gives two tokens.
            auto two = [&](Tok kind)
            {
                t.kind = kind;
                Advance(width);
                Advance(after);
            };
            auto one = [&](Tok kind)
            {
                t.kind = kind;
                Advance(width);
            };
            switch (ch)
            {
            case '(':
                return one(Tok::LParen);
            case ')':
                return one(Tok::RParen);
            case ',':
                return one(Tok::Comma);
            case ';':
                return one(Tok::Semicolon);
            case '+':
                return one(Tok::Plus);
            case '-':
                return one(Tok::Minus);
            case '*':
                return one(Tok::Star);
            case '/':
                return one(Tok::Slash);
            case '#':
                return one(Tok::Hash);
            case '.':
                return one(Tok::Dot);
            case ':':
                return next == '=' ? two(Tok::ColonAssign) : one(Tok::Colon);
            case '=':
                return next == '=' ? two(Tok::Eq) : one(Tok::Assign);
            case '<':
                if (next == '=')
                    return two(Tok::Le);
                if (next == '>')
                    return two(Tok::Ne);
                return one(Tok::Lt);
            case '>':
                return next == '=' ? two(Tok::Ge) : one(Tok::Gt);
            case '!':
                return next == '=' ? two(Tok::Ne) : one(Tok::Bang);
            case '&':
                // A single '&' is no operator and falls through to the error below, as a single
                // '|' does.
                if (next == '&')
                    return two(Tok::AndAnd);
                break;
            case '|':
                if (next == '|')
                    return two(Tok::OrOr);
                break;
            default:
                break;
            }
        }
        SourcePos at = m_pos;
        // Double-byte characters that are not punctuation went to Name, so this is reached by a
        // full-width mark with no meaning alone, such as a single full-width '&'.
        if (IsLead(raw) && width == 2)
            Fail("无法识别的字符 '" +
                     std::string(m_text.substr(static_cast<size_t>(at.offset), 2)) + "'",
                 at);
        if (raw >= 0x20 && raw < 0x7F)
            Fail(std::string("无法识别的字符 '") + static_cast<char>(raw) + "'", at);
        // Control bytes and stray high bytes cannot be shown as characters, so the message gives
        // their value in hex.
        char hex[32];
        std::snprintf(hex, sizeof hex, "无法识别的字节 0x%02X", raw);
        Fail(hex, at);
    }

    // Takes the longest run of ASCII letters, digits, underscores and double-byte characters. The
    // spelling is kept; case is folded later with UpperKey.
    void Name(Token& t)
    {
        int start = m_pos.offset;
        for (;;)
        {
            unsigned char ch = At(m_pos.offset);
            if (m_pos.offset >= Size())
                break;
            if (IsAsciiNameStart(ch) || IsDigit(ch))
            {
                Advance(1);
                continue;
            }
            if (IsLead(ch) && m_pos.offset + 1 < Size())
            {
                unsigned char trail = At(m_pos.offset + 1);
                // Trail bytes of GBK run from 0x40 to 0xFE without 0x7F. The punctuation test ends
                // the name at a full-width operator or comma, as an ASCII one would.
                if (trail >= 0x40 && trail != 0x7F && trail != 0xFF &&
                    FullWidthPunct(ch, trail) == 0)
                {
                    Advance(2);
                    continue;
                }
            }
            break;
        }
        // A lead byte whose trail cannot follow it in a name (a digit, say) makes no name: the
        // caller would otherwise be handed an empty token and never move on.
        if (m_pos.offset == start)
            Fail("无法识别的字符 '" +
                     std::string(m_text.substr(
                         static_cast<size_t>(start),
                         std::min<size_t>(2, m_text.size() - static_cast<size_t>(start)))) +
                     "'",
                 t.pos);
        t.kind = Tok::Ident;
        t.text.assign(
            m_text.substr(static_cast<size_t>(start), static_cast<size_t>(m_pos.offset - start)));
    }

    // Either side of the dot may be empty, so ".5" and "5." are both read.
    void Number(Token& t)
    {
        int start = m_pos.offset;
        while (IsDigit(At(m_pos.offset)))
            Advance(1);
        if (At(m_pos.offset) == '.')
        {
            Advance(1);
            while (IsDigit(At(m_pos.offset)))
                Advance(1);
        }
        // The exponent is taken only if a digit follows, with or without a sign: "2E+3" is 2000.
        // In "5EMA" the E is left alone and the check at the end refuses the text.
        if ((At(m_pos.offset) == 'e' || At(m_pos.offset) == 'E') &&
            (IsDigit(At(m_pos.offset + 1)) ||
             ((At(m_pos.offset + 1) == '+' || At(m_pos.offset + 1) == '-') &&
              IsDigit(At(m_pos.offset + 2)))))
        {
            Advance(2);
            while (IsDigit(At(m_pos.offset)))
                Advance(1);
        }
        std::string digits(
            m_text.substr(static_cast<size_t>(start), static_cast<size_t>(m_pos.offset - start)));
        t.kind = Tok::Number;
        // strtod needs a terminated string, which a view into the text is not, hence the copy.
        t.number = std::strtod(digits.c_str(), nullptr);
        t.text = digits;
        // "5MA" is neither a number nor a name
        unsigned char after = At(m_pos.offset);
        if (IsAsciiNameStart(after))
            Fail("数字后面不能紧跟名称: " + digits, t.pos);
    }

    // There are no escapes: the string ends at the next quote of the same kind, and the other kind
    // may stand inside it. It must close on its own line.
    void String(Token& t)
    {
        SourcePos start = m_pos;
        unsigned char quote = At(m_pos.offset);
        Advance(1);
        int from = m_pos.offset;
        for (;;)
        {
            if (m_pos.offset >= Size() || At(m_pos.offset) == '\n')
                Fail("字符串缺少结束的引号", start);
            if (At(m_pos.offset) == quote)
                break;
            AdvanceChar();
        }
        t.kind = Tok::String;
        // The text leaves out the quotes, while the token's position and end include them, so an
        // error marks the whole literal.
        t.text.assign(
            m_text.substr(static_cast<size_t>(from), static_cast<size_t>(m_pos.offset - from)));
        Advance(1);
    }

    std::string_view m_text;
    SourcePos m_pos;
};

// Names a token kind for error messages. '!=' is shown as '<>' because both spellings become the
// same kind.
const char* TokName(Tok kind)
{
    switch (kind)
    {
    case Tok::End:
        return "公式结尾";
    case Tok::Ident:
        return "名称";
    case Tok::Number:
        return "数字";
    case Tok::String:
        return "字符串";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::Comma:
        return "','";
    case Tok::Semicolon:
        return "';'";
    case Tok::Colon:
        return "':'";
    case Tok::ColonAssign:
        return "':='";
    case Tok::Assign:
        return "'='";
    case Tok::Eq:
        return "'=='";
    case Tok::Ne:
        return "'<>'";
    case Tok::Lt:
        return "'<'";
    case Tok::Le:
        return "'<='";
    case Tok::Gt:
        return "'>'";
    case Tok::Ge:
        return "'>='";
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Star:
        return "'*'";
    case Tok::Slash:
        return "'/'";
    case Tok::AndAnd:
        return "'&&'";
    case Tok::OrOr:
        return "'||'";
    case Tok::Bang:
        return "'!'";
    case Tok::Hash:
        return "'#'";
    case Tok::Dot:
        return "'.'";
    }
    return "?";
}

// One method per level of precedence, from loosest to tightest: OR, AND, NOT, comparison, sum,
// product, sign, operand. So A+B*2>C AND D groups as ((A+(B*2))>C) AND D. The methods share the
// token index and the nesting count.
class Parser
{
public:
    Parser(std::string_view text, std::vector<Token> tokens)
        : m_text(text), m_tok(std::move(tokens))
    {
    }

    // Reads statements until the end token. Empty ones are skipped, and the names of lines already
    // defined are kept as upper-case keys to settle the meaning of a later '='.
    std::vector<Statement> Formula(const KnownName& known)
    {
        std::vector<Statement> out;
        std::set<std::string> lineNames;
        while (Cur().kind != Tok::End)
        {
            if (Cur().kind == Tok::Semicolon)
            {
                ++m_i;
                continue;
            }
            Statement st;
            const Token& first = Cur();
            st.pos = first.pos;
            if (first.kind == Tok::Ident && !IsKeyword(UpperKey(first.text)))
            {
                Tok next = Peek(1).kind;
                std::string key = UpperKey(first.text);
                // "X=..." can be an assignment or a comparison. It defines a hidden line only if X
                // is neither a known name nor an earlier line: in "X=1;X=1;" with X unknown, the
                // first defines X and the second compares it with 1. With ':' or ':=' a line is
                // defined in either case.
                bool assign = next == Tok::Assign && !known(key) && !lineNames.count(key);
                if (next == Tok::Colon || next == Tok::ColonAssign || assign)
                {
                    st.name = first.text;
                    st.hidden = next != Tok::Colon;
                    // This is the starting type for a named line; a style word after the
                    // expression may replace it without changing hidden.
                    st.style.drawType = st.hidden ? 0 : 1;
                    lineNames.insert(key);
                    m_i += 2;
                }
            }
            if (Cur().kind == Tok::Semicolon || Cur().kind == Tok::End)
                Fail("缺少表达式", Cur());
            int exprStart = Cur().pos.offset;
            st.expr = Expr();
            // The last consumed token ends the expression. Expr consumes at least one token or
            // throws, so m_i - 1 is a valid index.
            int exprEnd = m_tok[m_i - 1].end;
            st.exprText.assign(m_text.substr(static_cast<size_t>(exprStart),
                                             static_cast<size_t>(exprEnd - exprStart)));
            // A drawing function counts only as the root of the expression. Parentheses make no
            // node, so they do not hide it. A function that is not found is no error here.
            if (st.expr->kind == Node::Kind::Call)
            {
                const FunctionInfo* fn = FindFunction(st.expr->key);
                if (fn && (fn->flags & FnDraw))
                    st.drawKind = fn->drawKind;
            }
            // Words apply in the order written, so of two that set the same property the later one
            // holds.
            while (Cur().kind == Tok::Comma)
            {
                ++m_i;
                const Token& word = Cur();
                if (word.kind != Tok::Ident)
                    Fail("逗号后面应是画线属性 (如 COLORSTICK、COLORRED、LINETHICK2)", word);
                if (!ApplyStyleWord(UpperKey(word.text), st.style))
                    Fail("未知的画线属性 " + word.text, word);
                ++m_i;
            }
            if (Cur().kind != Tok::Semicolon && Cur().kind != Tok::End)
                Fail(std::string("此处应是 ';'，却是") + TokName(Cur().kind), Cur());
            // The source includes the style words and the semicolon. For "MA5:MA(C,5),LINETHICK2;"
            // the expression text is bytes 4 to 11 and the source is bytes 0 to 23, ends
            // exclusive. Without a semicolon, blanks and comments after the last token are left
            // out.
            int stmtEnd = Cur().kind == Tok::Semicolon ? Cur().end : m_tok[m_i - 1].end;
            if (Cur().kind == Tok::Semicolon)
                ++m_i;
            st.source.assign(m_text.substr(static_cast<size_t>(st.pos.offset),
                                           static_cast<size_t>(stmtEnd - st.pos.offset)));
            out.push_back(std::move(st));
        }
        return out;
    }

    // Accepts one expression and at most one semicolon after it. A line name, a style word or a
    // second statement is refused as surplus.
    NodePtr WholeExpression()
    {
        if (Cur().kind == Tok::End)
            Fail("缺少表达式", Cur());
        NodePtr e = Expr();
        if (Cur().kind == Tok::Semicolon)
            ++m_i;
        if (Cur().kind != Tok::End)
            Fail(std::string("表达式后面多出了") + TokName(Cur().kind), Cur());
        return e;
    }

private:
    // The index stays within the list because the End token is never consumed: each step forward
    // follows a test for another kind.
    const Token& Cur() const { return m_tok[m_i]; }
    const Token& Peek(size_t ahead) const
    {
        size_t i = m_i + ahead;
        return i < m_tok.size() ? m_tok[i] : m_tok.back();
    }
    static bool IsKeyword(const std::string& key)
    {
        return key == "AND" || key == "OR" || key == "NOT";
    }
    // The lexer hands over AND, OR and NOT as plain names, so they become operators only here, in
    // either case.
    bool AtKeyword(const char* word) const
    {
        return Cur().kind == Tok::Ident && UpperKey(Cur().text) == word;
    }

    // Marks exactly the given token as the wrong piece.
    [[noreturn]] void Fail(const std::string& message, const Token& at)
    {
        throw FormulaError(message, at.pos, at.end);
    }

    NodePtr MakeBinary(Tok op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->op = op;
        n->pos = a->pos;
        n->end = b->end;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return Grown(std::move(n));
    }

    // Sets the height of a node made over its arguments; a chain of binary operators deepens
    // the tree without deepening the parser's own recursion, so the tree is measured itself.
    NodePtr Grown(NodePtr n)
    {
        int below = 0;
        for (const NodePtr& a : n->args)
            below = std::max(below, a->height);
        n->height = below + 1;
        // The check runs on each node as it is made, so growth stops at the first one that is too
        // high. The last consumed token is marked as the place.
        if (n->height > kMaxTreeHeight)
            Fail("表达式嵌套太深", m_tok[m_i > 0 ? m_i - 1 : 0]);
        return n;
    }

    // Formulas come from files and users: nesting is bounded, so that a malicious text cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 256;
    // Counts open recursion for as long as the object lives, so each return path gives its level
    // back. Expr, NotExpr and Unary each open one, since those are the methods that nested text
    // re-enters.
    struct Depth
    {
        Parser& p;
        explicit Depth(Parser& parser) : p(parser)
        {
            // Level 256 still passes and level 257 throws. "((A))" uses three levels: one for the
            // whole and one for each pair of parentheses.
            if (++p.m_depth > kMaxDepth)
                p.Fail("表达式嵌套太深", p.Cur());
        }
        ~Depth() { --p.m_depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    };

    NodePtr Expr()
    {
        Depth d(*this);
        return Or();
    }

    NodePtr Or()
    {
        NodePtr a = And();
        while (Cur().kind == Tok::OrOr || AtKeyword("OR"))
        {
            ++m_i;
            // The second operand is parsed without reading a, so the order in which the arguments
            // are evaluated does not matter. AND and OR store the same operator as '&&' and '||'.
            a = MakeBinary(Tok::OrOr, std::move(a), And());
        }
        return a;
    }

    NodePtr And()
    {
        NodePtr a = NotExpr();
        while (Cur().kind == Tok::AndAnd || AtKeyword("AND"))
        {
            ++m_i;
            a = MakeBinary(Tok::AndAnd, std::move(a), NotExpr());
        }
        return a;
    }

    // NOT binds looser than a comparison: NOT A>B means NOT (A>B), and '!' behaves the same way.
    NodePtr NotExpr()
    {
        if (AtKeyword("NOT") || Cur().kind == Tok::Bang)
        {
            Depth d(*this);
            const Token& t = Cur();
            ++m_i;
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->op = Tok::Bang;
            n->pos = t.pos;
            // Calling itself allows NOT NOT A. The new level of Depth above bounds such a chain,
            // which does not pass through Expr.
            n->args.push_back(NotExpr());
            n->end = n->args[0]->end;
            return Grown(std::move(n));
        }
        return Compare();
    }

    NodePtr Compare()
    {
        NodePtr a = Additive();
        for (;;)
        {
            Tok k = Cur().kind;
            // Formula has already taken the '=' of an assignment, so one met inside an expression
            // means equality and is stored as such.
            if (k == Tok::Assign)
                k = Tok::Eq;
            if (k != Tok::Eq && k != Tok::Ne && k != Tok::Lt && k != Tok::Le && k != Tok::Gt &&
                k != Tok::Ge)
                return a;
            ++m_i;
            // Comparisons chain to the left: A<B<C is (A<B)<C, comparing the result of the first
            // with C.
            a = MakeBinary(k, std::move(a), Additive());
        }
    }

    NodePtr Additive()
    {
        NodePtr a = Multiplicative();
        while (Cur().kind == Tok::Plus || Cur().kind == Tok::Minus)
        {
            Tok k = Cur().kind;
            ++m_i;
            // Folding the tree so far into the left operand makes the operators group leftwards:
            // 10-3-2 is (10-3)-2 = 5, not 10-(3-2) = 9.
            a = MakeBinary(k, std::move(a), Multiplicative());
        }
        return a;
    }

    NodePtr Multiplicative()
    {
        NodePtr a = Unary();
        while (Cur().kind == Tok::Star || Cur().kind == Tok::Slash)
        {
            Tok k = Cur().kind;
            ++m_i;
            a = MakeBinary(k, std::move(a), Unary());
        }
        return a;
    }

    // A sign binds tighter than a product, so -A*B is (-A)*B. It may follow another operator, as
    // in A*-B.
    NodePtr Unary()
    {
        if (Cur().kind == Tok::Minus || Cur().kind == Tok::Plus)
        {
            Depth d(*this);
            const Token& t = Cur();
            ++m_i;
            NodePtr operand = Unary();
            // A plus sign leaves no node; the operand comes back with its own position, which does
            // not include the sign.
            if (t.kind == Tok::Plus)
                return operand;
            // A negative number is a minus node over a positive one; the lexer gives no number
            // token a sign.
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->op = Tok::Minus;
            n->pos = t.pos;
            n->end = operand->end;
            n->args.push_back(std::move(operand));
            return Grown(std::move(n));
        }
        // Lets NOT stand after an arithmetic operator or a comparison. It then takes the whole
        // comparison that follows: A+NOT B>C is A+(NOT (B>C)).
        if (AtKeyword("NOT") || Cur().kind == Tok::Bang)
            return NotExpr();
        return Primary();
    }

    NodePtr Primary()
    {
        const Token& t = Cur();
        auto n = std::make_unique<Node>();
        n->pos = t.pos;
        n->end = t.end;
        switch (t.kind)
        {
        case Tok::Number:
            ++m_i;
            n->kind = Node::Kind::Number;
            n->number = t.number;
            return n;
        case Tok::String:
            ++m_i;
            QuotedName(*n, t);
            return n;
        case Tok::LParen:
        {
            ++m_i;
            NodePtr inner = Expr();
            // the node spans its parentheses, so that its source text is whole
            inner->pos = t.pos;
            // The end is read before the token is known to be ')'. If it is not, Expect throws and
            // the node is dropped.
            inner->end = Cur().end;
            Expect(Tok::RParen, "缺少 ')'");
            return inner;
        }
        case Tok::Ident:
            break;
        default:
            if (t.kind == Tok::Semicolon || t.kind == Tok::End || t.kind == Tok::RParen ||
                t.kind == Tok::Comma)
                Fail(std::string("缺少表达式，却是") + TokName(t.kind), t);
            Fail(std::string("此处应是表达式，却是") + TokName(t.kind), t);
        }
        std::string key = UpperKey(t.text);
        // AND or OR in the place of an operand lands here; NOT was already taken by Unary.
        if (IsKeyword(key))
            Fail("此处应是表达式，却是 " + t.text, t);
        ++m_i;
        // The text keeps the spelling for messages and display, and the key is the form used for
        // lookups.
        n->text = t.text;
        n->key = key;
        if (Cur().kind == Tok::LParen)
        {
            ++m_i;
            n->kind = Node::Kind::Call;
            // "F()" gives no arguments. After a comma another expression is required, so "F(A,)"
            // is an error at the ')'.
            if (Cur().kind != Tok::RParen)
            {
                for (;;)
                {
                    n->args.push_back(Expr());
                    if (Cur().kind == Tok::Comma)
                    {
                        ++m_i;
                        continue;
                    }
                    break;
                }
            }
            n->end = Cur().end;
            Expect(Tok::RParen, "函数 " + t.text + " 的参数缺少 ')'");
            return Grown(std::move(n));
        }
        if (Cur().kind == Tok::Dot)
        {
            ++m_i;
            if (Cur().kind != Tok::Ident)
                Fail("'.' 后面应是指标线的名称", Cur());
            n->kind = Node::Kind::IndicatorRef;
            n->sub = Cur().text;
            n->end = Cur().end;
            ++m_i;
            return n;
        }
        n->kind = Node::Kind::Name;
        // The period node wraps the plain name as its one argument. A call has returned by now, so
        // '#' cannot follow one.
        if (Cur().kind == Tok::Hash)
        {
            ++m_i;
            if (Cur().kind != Tok::Ident)
                Fail("'#' 后面应是周期 (如 WEEK、MONTH)", Cur());
            auto ref = std::make_unique<Node>();
            ref->kind = Node::Kind::PeriodRef;
            ref->pos = n->pos;
            ref->sub = UpperKey(Cur().text);
            ref->end = Cur().end;
            int type = 0, period = 0;
            // The numbers found are used just to prove that the word exists; the node keeps the
            // word itself.
            if (!FindPeriodWord(ref->sub, type, period))
                Fail("未知的周期 " + Cur().text, Cur());
            ++m_i;
            ref->args.push_back(std::move(n));
            return Grown(std::move(ref));
        }
        return n;
    }

    // "SH600000$CLOSE" (data of another goods), "MACD.DIF" (line of another indicator), or a
    // plain text (only DRAWTEXT takes one).
    void QuotedName(Node& n, const Token& t)
    {
        // Starts as plain text and changes kind only if a '$' or a suitable '.' is found.
        n.kind = Node::Kind::String;
        n.text = t.text;
        // '$' is looked for first, so a dot after it stays part of the text for the other goods:
        // "SH600000$MACD.DIF" is a goods reference with the text MACD.DIF.
        size_t dollar = t.text.find('$');
        if (dollar != std::string::npos)
        {
            std::string code = UpperKey(t.text.substr(0, dollar));
            int market = -1;
            if (code.size() == 8 &&
                (code.compare(0, 2, "SH") == 0 || code.compare(0, 2, "SZ") == 0))
            {
                market = code[1] == 'H' ? 0 : 1;
                code = code.substr(2);
            }
            // Nine digits at most, so the largest id, 999999999, fits an int. With a market prefix
            // the code must have exactly six.
            bool digits = !code.empty() && code.size() <= 9;
            for (char c : code)
                digits = digits && IsDigit(static_cast<unsigned char>(c));
            if (!digits || (market >= 0 && code.size() != 6))
                Fail("无法识别的证券代码 \"" + t.text.substr(0, dollar) + "\"", t);
            long long id = std::atoll(code.c_str());
            // The second market is moved up by a million so that equal codes stay apart: SZ000001
            // gives 1000001, while SH600000 and plain 600000 both give 600000.
            if (market > 0)
                id += 1000000LL * market;
            n.kind = Node::Kind::GoodsRef;
            n.goods = static_cast<int>(id);
            n.text = t.text.substr(dollar + 1);
            n.key = UpperKey(n.text);
            return;
        }
        size_t dot = t.text.find('.');
        // Both sides of the first dot must hold something and the text must have no space, so a
        // sentence with a dot and spaces stays plain text. "MACD.DIF" splits into MACD and DIF.
        if (dot != std::string::npos && dot > 0 && dot + 1 < t.text.size() &&
            t.text.find(' ') == std::string::npos)
        {
            n.kind = Node::Kind::IndicatorRef;
            n.text = t.text.substr(0, dot);
            n.key = UpperKey(n.text);
            n.sub = t.text.substr(dot + 1);
        }
    }

    void Expect(Tok kind, const std::string& message)
    {
        if (Cur().kind != kind)
            Fail(message, Cur());
        ++m_i;
    }

    // Token offsets index this view, so it must be the text the tokens came from and must outlive
    // the parse. Statements and nodes hold copies of their pieces.
    std::string_view m_text;
    // Left unchanged during the parse, because methods keep references to tokens while the index
    // moves on.
    std::vector<Token> m_tok;
    size_t m_i = 0;
    int m_depth = 0;
};

} // namespace

std::vector<Token> Tokenize(std::string_view text)
{
    return Lexer(text).Run();
}

namespace
{
// Tokens, trees and compiling grow with the text: a text beyond any real formula is refused
// before any of them is made.
void CheckTextLength(std::string_view text)
{
    // A text of exactly the limit passes. The default position and end offset 0 are given because
    // no single piece is at fault.
    if (text.size() > kMaxFormulaText)
        throw FormulaError("公式太长", SourcePos{}, 0);
}
} // namespace

// known is asked with upper-case keys, and only for a name followed by a single '='.
std::vector<Statement> ParseFormula(std::string_view text, const KnownName& known)
{
    CheckTextLength(text);
    Parser p(text, Tokenize(text));
    return p.Formula(known);
}

NodePtr ParseExpression(std::string_view text)
{
    CheckTextLength(text);
    Parser p(text, Tokenize(text));
    return p.WholeExpression();
}

// Expects a key already in upper case. Returns false for an unknown word or a number out of range,
// and then leaves the style as it was.
bool ApplyStyleWord(const std::string& key, LineStyle& style)
{
    static const struct
    {
        const char* word;
        short type;
    } types[] = {
        {"VOLSTICK", 2},    {"COLORSTICK", 3}, {"STICK", 4},     {"CIRCLEDOT", 5},
        {"POINTDOT", 6},    {"CROSSDOT", 7},   {"LINESTICK", 8}, {"COLOR3D", 9},
        {"TRIGONLINE", 10}, {"DOTLINE", 1},    {"DASHLINE", 1},  {"NODRAW", 0},
    };
    for (const auto& t : types)
    {
        if (key == t.word)
        {
            style.drawType = t.type;
            // Tells a type written in the formula from one that is merely the default, which the
            // number alone cannot show.
            style.hasDrawType = true;
            return true;
        }
    }
    // Matches a prefix followed by one to three digits, so the value stays at or below 999 and
    // cannot overflow. "LINETHICK2" gives 2; "LAYER8" is above 7 and fails. A failed try leaves
    // out alone, so the next prefix can be tested.
    auto number = [&](const char* prefix, int lo, int hi, int& out)
    {
        size_t n = std::char_traits<char>::length(prefix);
        if (key.size() <= n || key.compare(0, n, prefix) != 0 || key.size() > n + 3)
            return false;
        int v = 0;
        for (size_t i = n; i < key.size(); ++i)
        {
            if (!IsDigit(static_cast<unsigned char>(key[i])))
                return false;
            v = v * 10 + (key[i] - '0');
        }
        if (v < lo || v > hi)
            return false;
        out = v;
        return true;
    };
    if (number("LINETHICK", 0, 100, style.thick) || number("LAYER", 0, 7, style.layer) ||
        number("PRECIS", 0, 6, style.precision) || number("PERCIS", 0, 6, style.precision))
        return true;
    long long named = FindColorWord(key);
    // A negative result means no such colour name; the wider type keeps that apart from any 32-bit
    // colour. Names go first, so a name of eleven letters wins over the hex form.
    if (named >= 0)
    {
        style.hasColor = true;
        style.color = static_cast<uint32_t>(named);
        return true;
    }
    // Five letters and six hex digits make eleven. COLORFF0000 gives 0xFF0000, which as a COLORREF
    // is blue 255 with green and red 0.
    if (key.size() == 11 && key.compare(0, 5, "COLOR") == 0)
    {
        uint32_t v = 0;
        for (size_t i = 5; i < 11; ++i)
        {
            char c = key[i];
            int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        style.hasColor = true;
        style.color = v; // written as BBGGRR, which is the COLORREF's own digit order
        return true;
    }
    return false;
}

} // namespace tavix
