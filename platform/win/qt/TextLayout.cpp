// The layout cache of GDI text: per thread (fonts' glyph engines belong to the thread that made
// them), bounded, least recently used out first. Entries are keyed by the font's serial, which
// no other font ever gets, so a font deleted and another made under the same handle never meet.
#include "platform/win/qt/TextLayout.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/win/GuiTesting.h"
#include "platform/win/qt/WinCore.h"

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

TextLayoutCache& ThreadCache()
{
    thread_local TextLayoutCache cache;
    return cache;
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

void Fill(const FontInfo& f, LaidOutText& t)
{
    t.width = MeasureText(f, t.text);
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
}

void MakeGlyphs(const FontInfo& f, LaidOutText& t)
{
    t.glyphsMade = true;
    if (!t.glyphDrawn || t.text.isEmpty())
        return;
    QTextLayout layout(t.text, f.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QPointF baseline(line.x(), line.y() + line.ascent());
    t.glyphs = layout.glyphRuns();
    for (QGlyphRun& run : t.glyphs)
    {
        QList<QPointF> positions = run.positions();
        for (QPointF& pt : positions)
            pt -= baseline;
        run.setPositions(positions);
    }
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
