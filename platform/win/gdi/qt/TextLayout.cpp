// The layout cache of GDI text: per thread (fonts' glyph engines belong to the thread that made
// them), bounded, least recently used out first. Entries are keyed by the font's serial, which
// no other font ever gets, so a font deleted and another made under the same handle never meet.
#include "platform/win/gdi/qt/TextLayout.h"

#include <QFontMetrics>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

// File-local helpers; named, not anonymous, so that a unity batch cannot mix them up.
namespace text_layout
{

// PELVAR_TEXT_LAYOUT_CACHE=0 starts a process with the cache off, to compare what it draws
// and costs with and without.
bool TextLayoutCacheWanted()
{
    const char* v = std::getenv("PELVAR_TEXT_LAYOUT_CACHE");
    return !v || std::strcmp(v, "0") != 0;
}

std::atomic<bool> g_textLayoutCacheOn{TextLayoutCacheWanted()};

// A grid of 60 x 20 cells with a few lists and charts open stays well inside. Long texts
// (paragraphs of help and news) are laid out each time: they are not what repaints often.
constexpr size_t kTextLayoutCapacity = 4096;
constexpr size_t kTextLayoutMaxBytes = 256;

struct TextKeyView
{
    uint64_t font;
    char kind; // 'G': GBK bytes, 'U': UTF-16 units
    std::string_view bytes;
    bool operator==(const TextKeyView& o) const
    {
        return font == o.font && kind == o.kind && bytes == o.bytes;
    }
};

struct TextKeyHash
{
    size_t operator()(const TextKeyView& k) const
    {
        size_t h = std::hash<std::string_view>()(k.bytes);
        return h ^ ((k.font * 0x9E3779B97F4A7C15ull) + static_cast<unsigned char>(k.kind));
    }
};

class TextLayoutCache
{
public:
    LaidOutText* Find(const TextKeyView& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        if (it->second != m_order.begin())
            m_order.splice(m_order.begin(), m_order, it->second);
        return &it->second->text;
    }

    LaidOutText& Add(const TextKeyView& key)
    {
        if (m_order.size() >= kTextLayoutCapacity)
        {
            const Node& last = m_order.back();
            m_index.erase(TextKeyView{last.font, last.kind, last.bytes});
            m_order.pop_back();
        }
        m_order.push_front(Node{key.font, key.kind, std::string(key.bytes), {}});
        Node& n = m_order.front();
        m_index.emplace(TextKeyView{n.font, n.kind, n.bytes}, m_order.begin());
        return n.text;
    }

private:
    struct Node
    {
        uint64_t font;
        char kind;
        std::string bytes; // the index's key views point here; list nodes never move
        LaidOutText text;
    };
    std::list<Node> m_order; // most recently used first
    std::unordered_map<TextKeyView, std::list<Node>::iterator, TextKeyHash> m_index;
};

// Bumped when the cache is switched: every thread drops what it kept on its next look-up.
std::atomic<uint32_t> g_textLayoutGeneration{0};

TextLayoutCache& ThreadCache()
{
    thread_local std::unique_ptr<TextLayoutCache> cache;
    thread_local uint32_t generation = 0;
    const uint32_t now = g_textLayoutGeneration.load(std::memory_order_relaxed);
    if (!cache || generation != now)
    {
        cache = std::make_unique<TextLayoutCache>();
        generation = now;
    }
    return *cache;
}

// Characters the toolkit shapes one by one, left to right, with nothing drawn apart from the
// glyphs: Latin, Greek and Cyrillic letters, punctuation, symbols, CJK and full-width forms.
bool IsGlyphRunChar(char16_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return true;
    if (c >= 0xA0 && c <= 0x24F)
        return c != 0xAD; // the soft hyphen shows only at a break
    if (c >= 0x370 && c <= 0x4FF)
        return c < 0x483 || c > 0x489; // not the combining Cyrillic marks
    if (c >= 0x2010 && c <= 0x2027)    // dashes, quotes, ellipsis
        return true;
    if (c >= 0x2030 && c <= 0x205E)
        return true;
    if (c >= 0x2100 && c <= 0x2BFF) // letter-like forms, arrows, maths, boxes, shapes
        return true;
    // CJK radicals, punctuation, kana and ideographs, but not the combining tone and sound marks
    if (c >= 0x2E80 && c <= 0x9FFF)
        return !(c >= 0x302A && c <= 0x302F) && c != 0x3099 && c != 0x309A;
    if (c >= 0xAC00 && c <= 0xD7A3)
        return true;
    if (c >= 0xF900 && c <= 0xFAFF)
        return true;
    if (c >= 0xFE30 && c <= 0xFE4F)
        return true;
    if (c >= 0xFF01 && c <= 0xFFEE)
        return true;
    return false;
}

// The toolkit's layout of a text on one line: its glyph runs with positions relative to the
// baseline's left end.
QList<QGlyphRun> ToolkitGlyphs(const FontInfo& f, const QString& text)
{
    QTextLayout layout(text, f.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QPointF baseline(line.x(), line.y() + line.ascent());
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (QGlyphRun& run : runs)
    {
        QList<QPointF> positions = run.positions();
        for (QPointF& pt : positions)
            pt -= baseline;
        run.setPositions(positions);
    }
    return runs;
}

// ---- our own layout of simple texts ----
//
// The toolkit shapes a text of characters it treats one by one (IsGlyphRunChar) into the glyph
// each character has alone, one after another at its advance, unless neighbours interact
// (kerning, ligatures). What each character gives alone and whether each pair of neighbours
// interacts is learnt from the toolkit once per font; a text whose characters and pairs are all
// plain is then laid out from that, without shaping. The first texts of each font are laid out
// by the toolkit as well and compared; any difference turns the font's own layout off.

bool OwnTextLayoutWanted()
{
    const char* v = std::getenv("PELVAR_OWN_TEXT_LAYOUT");
    return !v || std::strcmp(v, "0") != 0;
}

std::atomic<bool> g_ownLayoutOn{OwnTextLayoutWanted()};
std::atomic<bool> g_ownLayoutChecks{true};
thread_local uint64_t g_ownLayoutTexts = 0;

// Texts of a font checked against the toolkit before its own layout is trusted alone.
constexpr int kOwnLayoutChecks = 32;
// Characters and pairs learnt for one text at most; a text that needs more is shaped by the
// toolkit this time (what was learnt stays for the next ones).
constexpr int kOwnLayoutLearnPerText = 16;
constexpr size_t kOwnLayoutFonts = 32;

struct ShapedChar
{
    int8_t state = 0; // 0 not learnt, 1 plain, -1 the toolkit's
    uint8_t raw = 0;  // index in FontShapes::raws
    quint32 glyph = 0;
    int32_t advance = 0; // in 64ths of a pixel, as the toolkit's fixed point keeps it
};

struct FontShapes
{
    bool off = false;
    int checksLeft = kOwnLayoutChecks;
    std::vector<QRawFont> raws;
    std::unordered_map<char16_t, ShapedChar> chars;
    std::unordered_map<uint32_t, bool> pairs; // first << 16 | second: no interaction
};

class FontShapesCache
{
public:
    FontShapes& For(uint64_t serial)
    {
        for (auto it = m_order.begin(); it != m_order.end(); ++it)
            if (it->first == serial)
            {
                if (it != m_order.begin())
                    m_order.splice(m_order.begin(), m_order, it);
                return m_order.front().second;
            }
        if (m_order.size() >= kOwnLayoutFonts)
            m_order.pop_back();
        m_order.emplace_front(std::piecewise_construct, std::forward_as_tuple(serial),
                              std::forward_as_tuple());
        return m_order.front().second;
    }

private:
    std::list<std::pair<uint64_t, FontShapes>> m_order;
};

FontShapes& ThreadShapes(uint64_t serial)
{
    thread_local FontShapesCache cache;
    return cache.For(serial);
}

// The toolkit's advance of a text in 64ths of a pixel; -1 when it is not a whole number of them.
int32_t Advance64(const FontInfo& f, const QString& s)
{
    const qreal w = QFontMetricsF(f.font).horizontalAdvance(s) * 64;
    const qreal r = std::round(w);
    return r == w && r >= 0 && r < 1e9 ? static_cast<int32_t>(r) : -1;
}

void LearnChar(const FontInfo& f, FontShapes& fs, char16_t c, ShapedChar& out)
{
    out.state = -1;
    const QString s(QChar(static_cast<ushort>(c)));
    const QList<QGlyphRun> runs = ToolkitGlyphs(f, s);
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 || runs[0].positions().size() != 1 ||
        runs[0].positions()[0] != QPointF(0, 0))
        return;
    const int32_t advance = Advance64(f, s);
    if (advance < 0)
        return;
    const QRawFont raw = runs[0].rawFont();
    size_t ri = 0;
    while (ri < fs.raws.size() && !(fs.raws[ri] == raw))
        ++ri;
    if (ri == fs.raws.size())
    {
        if (fs.raws.size() >= 255)
            return;
        fs.raws.push_back(raw);
    }
    out.raw = static_cast<uint8_t>(ri);
    out.glyph = runs[0].glyphIndexes()[0];
    out.advance = advance;
    out.state = 1;
}

// Whether a pair of plain characters is laid out by the toolkit as each alone, the second at the
// first's advance. The toolkit shapes a text in runs of one script, and signs and digits take the
// script of the letters around them, whose font rules (kerning) may differ: the pair is tried on
// its own, after a Chinese character and after a Latin letter, and must be plain in all three.
bool LearnPair(const FontInfo& f, const FontShapes& fs, QChar a, const ShapedChar& sa, QChar b,
               const ShapedChar& sb)
{
    const QString pair = QString(a) + b;
    if (Advance64(f, pair) != sa.advance + sb.advance)
        return false;
    for (const char16_t lead : {u'\0', u'\u4E00', u'x'})
    {
        const QString s = lead ? QString(QChar(static_cast<ushort>(lead))) + pair : pair;
        const QList<QGlyphRun> runs = ToolkitGlyphs(f, s);
        // The pair's glyphs end the run of their font, the second at the first's advance.
        bool found = false;
        for (const QGlyphRun& run : runs)
        {
            if (!(run.rawFont() == fs.raws[sa.raw]))
                continue;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const qsizetype n = glyphs.size();
            if (n < 2 || positions.size() != n || glyphs[n - 2] != sa.glyph ||
                glyphs[n - 1] != sb.glyph || n > (lead ? 3 : 2))
                return false;
            const QPointF first = positions[n - 2], second = positions[n - 1];
            if (first.y() != 0 || second.y() != 0 || second.x() - first.x() != sa.advance / 64.0 ||
                (!lead && first.x() != 0))
                return false;
            found = true;
        }
        if (!found || runs.size() > (lead ? 2 : 1))
            return false;
    }
    return true;
}

// Lays a text out from what its font's characters and pairs gave; false when the toolkit must.
bool OwnLayout(const FontInfo& f, LaidOutText& t)
{
    if (!g_ownLayoutOn.load(std::memory_order_relaxed))
        return false;
    FontShapes& fs = ThreadShapes(f.serial);
    if (fs.off)
        return false;
    const qsizetype n = t.text.size();
    QVarLengthArray<const ShapedChar*, 32> shaped(n);
    int learnt = 0;
    for (qsizetype i = 0; i < n; ++i)
    {
        const char16_t c = t.text[i].unicode();
        ShapedChar& sc = fs.chars[c];
        if (sc.state == 0)
        {
            if (++learnt > kOwnLayoutLearnPerText)
                return false;
            LearnChar(f, fs, c, sc);
        }
        if (sc.state < 0 || (i > 0 && sc.raw != shaped[0]->raw))
            return false;
        shaped[i] = &sc;
    }
    for (qsizetype i = 1; i < n; ++i)
    {
        const uint32_t key = uint32_t(t.text[i - 1].unicode()) << 16 | t.text[i].unicode();
        auto it = fs.pairs.find(key);
        if (it == fs.pairs.end())
        {
            if (++learnt > kOwnLayoutLearnPerText)
                return false;
            it = fs.pairs
                     .emplace(key, LearnPair(f, fs, t.text[i - 1], *shaped[i - 1], t.text[i],
                                             *shaped[i]))
                     .first;
        }
        if (!it->second)
            return false;
    }
    QList<quint32> glyphs(n);
    QList<QPointF> positions(n);
    int64_t x = 0;
    for (qsizetype i = 0; i < n; ++i)
    {
        glyphs[i] = shaped[i]->glyph;
        positions[i] = QPointF(x / 64.0, 0);
        x += shaped[i]->advance;
    }
    // The toolkit rounds its fixed-point width half up.
    const int width = static_cast<int>((x + 32) >> 6);
    QGlyphRun run;
    run.setRawFont(fs.raws[shaped[0]->raw]);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    if (fs.checksLeft > 0 && g_ownLayoutChecks.load(std::memory_order_relaxed))
    {
        const QList<QGlyphRun> theirs = ToolkitGlyphs(f, t.text);
        const bool same = MeasureText(f, t.text) == width && theirs.size() == 1 &&
                          theirs[0].rawFont() == run.rawFont() &&
                          theirs[0].glyphIndexes() == glyphs && theirs[0].positions() == positions;
        if (!same)
        {
            fs.off = true;
            return false;
        }
        --fs.checksLeft;
    }
    t.width = width;
    t.glyphs = {run};
    t.glyphsMade = true;
    ++g_ownLayoutTexts;
    return true;
}

void Fill(const FontInfo& f, LaidOutText& t)
{
    bool plain = true;
    bool glyphs = !f.font.underline() && !f.font.strikeOut() && f.lf.lfEscapement == 0;
    for (QChar qc : t.text)
    {
        char16_t c = qc.unicode();
        if (c == '&' || c == '\t' || c == '\r' || c == '\n')
            plain = false;
        if (!IsGlyphRunChar(c))
            glyphs = false;
    }
    t.plain = plain;
    t.glyphDrawn = glyphs;
    if (glyphs && !t.text.isEmpty() && OwnLayout(f, t))
        return;
    t.width = MeasureText(f, t.text);
}

void MakeGlyphs(const FontInfo& f, LaidOutText& t)
{
    t.glyphsMade = true;
    if (!t.glyphDrawn || t.text.isEmpty())
        return;
    t.glyphs = ToolkitGlyphs(f, t.text);
}

} // namespace text_layout

int MeasureText(const FontInfo& f, const QString& s)
{
    if (s.isEmpty())
        return 0;
    QFontMetrics fm(f.font);
    return fm.horizontalAdvance(s);
}

LaidOutText* LayoutGbk(const FontInfo& f, std::string_view gbk)
{
    if (!text_layout::g_textLayoutCacheOn.load(std::memory_order_relaxed) ||
        gbk.size() > text_layout::kTextLayoutMaxBytes)
        return nullptr;
    text_layout::TextLayoutCache& cache = text_layout::ThreadCache();
    const text_layout::TextKeyView key{f.serial, 'G', gbk};
    if (LaidOutText* t = cache.Find(key))
        return t;
    LaidOutText& t = cache.Add(key);
    t.text = FromGbk(gbk.data(), static_cast<int>(gbk.size()));
    text_layout::Fill(f, t);
    return &t;
}

LaidOutText* LayoutText(const FontInfo& f, const QString& text)
{
    if (!text_layout::g_textLayoutCacheOn.load(std::memory_order_relaxed) ||
        static_cast<size_t>(text.size()) * 2 > text_layout::kTextLayoutMaxBytes)
        return nullptr;
    text_layout::TextLayoutCache& cache = text_layout::ThreadCache();
    const text_layout::TextKeyView key{f.serial, 'U',
                                       std::string_view(reinterpret_cast<const char*>(text.utf16()),
                                                        static_cast<size_t>(text.size()) * 2)};
    if (LaidOutText* t = cache.Find(key))
        return t;
    LaidOutText& t = cache.Add(key);
    t.text = text;
    text_layout::Fill(f, t);
    return &t;
}

const GlyphBlitRun* BlitRunOf(const FontInfo& f, LaidOutText& t)
{
    if (!GlyphBlitterOn())
        return nullptr;
    if (!t.glyphsMade)
        text_layout::MakeGlyphs(f, t);
    if (!t.glyphDrawn)
        return nullptr;
    if (!t.blitMade)
    {
        t.blit = MakeGlyphBlitRun(f, t.glyphs);
        t.blitMade = true;
    }
    return t.blit.get();
}

void DrawLaidOut(QPainter& p, const FontInfo& f, LaidOutText& t, QPoint origin)
{
    if (!t.glyphsMade)
        text_layout::MakeGlyphs(f, t);
    if (!t.glyphDrawn)
    {
        p.setFont(f.font);
        p.drawText(origin, t.text);
        return;
    }
    for (const QGlyphRun& run : t.glyphs)
        p.drawGlyphRun(origin, run);
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

void SetTextLayoutCache(bool on)
{
    text_layout::g_textLayoutCacheOn.store(on);
    text_layout::g_textLayoutGeneration.fetch_add(1);
}

void SetOwnTextLayout(bool on, bool checkFirstTexts)
{
    text_layout::g_ownLayoutOn.store(on);
    text_layout::g_ownLayoutChecks.store(checkFirstTexts);
}

uint64_t OwnLayoutTexts()
{
    return text_layout::g_ownLayoutTexts;
}

struct PreparedText::Impl
{
    std::shared_ptr<FontInfo> font;
    LaidOutText text;
};

PreparedText::PreparedText(HDC hdc, const char* text, int len) : m(std::make_unique<Impl>())
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return;
    m->font = std::make_shared<FontInfo>(DcFont(dc));
    m->text.text = FromGbk(text, len);
    text_layout::Fill(*m->font, m->text);
    m->text.glyphDrawn = true;
    text_layout::MakeGlyphs(*m->font, m->text);
}

PreparedText::~PreparedText() = default;

int PreparedText::Width() const
{
    return m->text.width;
}

void DrawPreparedTexts(HDC hdc, const PreparedText* const* texts, const POINT* at, int n)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return;
    DcPainter dp(dc);
    if (!dp.ok())
        return;
    dp.p().setPen(ToQColor(dc->st.textColor));
    for (int i = 0; i < n; ++i)
    {
        const PreparedText::Impl& t = *texts[i]->m;
        if (!t.font)
            continue;
        const QPoint origin(at[i].x, at[i].y + t.font->ascent);
        for (const QGlyphRun& run : t.text.glyphs)
            dp.p().drawGlyphRun(origin, run);
    }
}

} // namespace pelvar
