// The glyph blitter of GDI text. Masks: each glyph drawn once by the toolkit in opaque white on
// a transparent premultiplied image, where its raster engine blends without gamma, so that
// every pixel's alpha is the glyph's coverage there. Blend: what the raster engine does for a
// solid pen on a 32-bit image (its alpha-map blit), either plainly or, for font engines that
// ask for it, in linear light through the platform's font smoothing gamma; which one a font
// takes is found by drawing one of its glyphs both ways beside the toolkit's own drawing.
#include "platform/win/gdi/qt/GlyphBlit.h"

#include <QPainter>
#include <QRawFont>
#include <QtMath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <unordered_map>

#include "platform/win/user/GuiTesting.h"

namespace pelvar::win
{

struct GlyphMask
{
    bool usable = false;  // false: the toolkit's drawing of the glyph is no coverage mask
    bool partial = false; // some coverage between none and full
    int dx = 0, dy = 0;   // top-left corner relative to the glyph's position
    int w = 0, h = 0;
    std::vector<uint8_t> coverage; // w * h
    // The covered pixels alone: coverage | x << 8 | y << 16 (masks stay below 256 pixels).
    std::vector<uint32_t> ink;
};

// The masks of one font on one thread (the toolkit's font engines are per thread).
struct FontMasks
{
    enum class Blend
    {
        Unknown, // no partially covered pixel seen yet: both blends agree
        Plain,
        Gamma,
        Broken // neither blend matched the toolkit: the font keeps the painter
    };
    struct Raw
    {
        QRawFont font;
        Blend blend = Blend::Unknown;
    };
    std::vector<Raw> raws; // the glyph runs' fonts (a text's fallback fonts among them)
    std::unordered_map<uint64_t, std::unique_ptr<GlyphMask>> masks; // raw index << 32 | glyph
};

namespace glyph_blit
{

bool GlyphBlitWanted()
{
    const char* v = std::getenv("PELVAR_GLYPH_BLIT");
    return !v || std::strcmp(v, "0") != 0;
}

std::atomic<bool> g_glyphBlitOn{GlyphBlitWanted()};
thread_local uint64_t g_textsBlitted = 0;

// Bigger fonts the raster engine fills as paths instead of blitting cached glyphs.
constexpr int kMaxPixelSize = 48;
// Fonts whose masks a thread keeps; the least recently used go (texts still drawn hold theirs).
constexpr size_t kFontCapacity = 32;

// ---- the raster engine's arithmetic, for one 32-bit pixel ----

// x * a / 255 per 8-bit channel, rounded as the raster engine rounds.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0xff00ff00ff00ffull) + 0x80008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return uint32_t(t) | uint32_t(t >> 24);
}

// An opaque source at partial coverage over the destination.
inline uint32_t BlendPlain(uint32_t dst, uint32_t src, uint32_t coverage)
{
    const uint32_t s = ByteMul(src, coverage);
    return s + ByteMul(dst, 255 - (s >> 24));
}

// The font smoothing gamma's tables, as the toolkit builds them: 8-bit channel to linear light
// (0-65535) and linear light (in 16ths of an 8-bit step) back.
struct GammaTables
{
    explicit GammaTables(double gamma)
    {
        uint16_t toLinear[255 * 16 + 1];
        for (int i = 0; i <= 255 * 16; ++i)
        {
            toLinear[i] =
                static_cast<uint16_t>(qRound(qPow(i / qreal(255 * 16), gamma) * (255 * 256)));
            fromLinear[i] = static_cast<uint16_t>(
                qRound(qPow(i / qreal(255 * 16), qreal(1) / gamma) * (255 * 256)));
        }
        for (int c = 0; c < 256; ++c)
        {
            const uint32_t v = toLinear[c << 4];
            linear[c] = static_cast<uint16_t>(v + (v >> 8));
        }
    }
    uint16_t linear[256];
    uint16_t fromLinear[255 * 16 + 1];
};

const GammaTables& Gamma()
{
    static const GammaTables tables(1.7);
    return tables;
}

// v * a / 65535 on 16 bits, as the raster engine's vector code computes it.
inline uint32_t Mul65535(uint32_t v, uint32_t a)
{
    uint32_t p = v * a;
    p = p + (p >> 16) + 0x8000;
    return p >> 16;
}

inline uint32_t FromLinearChannel(const GammaTables& g, uint32_t v)
{
    v = (v - (v >> 8)) & 0xffff;
    return ((g.fromLinear[v >> 4] + 0x80u) & 0xffff) >> 8;
}

// The gamma-corrected blend of an opaque source at partial coverage.
uint32_t BlendGamma(uint32_t dst, uint32_t src, uint32_t coverage)
{
    if (dst < 0xff000000u)
        return BlendPlain(dst, src, coverage);
    const GammaTables& g = Gamma();
    const uint32_t a1 = coverage * 257, a2 = (255 - coverage) * 257;
    auto mix = [&](uint32_t s, uint32_t d) { return (Mul65535(s, a1) + Mul65535(d, a2)) & 0xffff; };
    const uint32_t r = mix(g.linear[(src >> 16) & 0xff], g.linear[(dst >> 16) & 0xff]);
    const uint32_t gr = mix(g.linear[(src >> 8) & 0xff], g.linear[(dst >> 8) & 0xff]);
    const uint32_t b = mix(g.linear[src & 0xff], g.linear[dst & 0xff]);
    const uint32_t a = mix(65535, (dst >> 24) * 257);
    const uint32_t a8 = (((a - (a >> 8)) & 0xffff) + 0x80) >> 8;
    return (std::min<uint32_t>(a8, 255) << 24) | (FromLinearChannel(g, r) << 16) |
           (FromLinearChannel(g, gr) << 8) | FromLinearChannel(g, b);
}

// Gamma blends remembered per source and destination colour: text is drawn over a few
// background colours, and each blend is a dozen table look-ups.
class GammaMemo
{
public:
    struct Entry
    {
        uint32_t src = 0, dst = 0;
        bool used = false;
        // 0: not blended yet (an opaque source at some coverage never blends to 0: the alpha
        // is at least the coverage).
        uint32_t out[256] = {};
        Q_ALWAYS_INLINE uint32_t Get(uint32_t coverage)
        {
            uint32_t v = out[coverage];
            if (Q_UNLIKELY(!v))
                out[coverage] = v = BlendGamma(dst, src, coverage);
            return v;
        }
    };

    // The entry last found for a source colour, if any: the next text in that colour most
    // likely lies on the same background.
    Entry* Last(uint32_t src) { return m_last && m_last->src == src ? m_last : nullptr; }

    Entry& Find(uint32_t src, uint32_t dst)
    {
        for (Entry& e : m_entries)
            if (e.used && e.src == src && e.dst == dst)
                return *(m_last = &e);
        Entry& e = m_entries[m_next];
        m_next = (m_next + 1) % kEntries;
        e.src = src;
        e.dst = dst;
        e.used = true;
        std::memset(e.out, 0, sizeof e.out);
        return *(m_last = &e);
    }

private:
    static constexpr int kEntries = 16;
    Entry m_entries[kEntries];
    int m_next = 0;
    Entry* m_last = nullptr;
};

GammaMemo& Memo()
{
    thread_local GammaMemo memo;
    return memo;
}

// One covered pixel blended (the partially covered ones through the memo of gamma blends).
struct InkBlender
{
    uint32_t src;
    bool gamma;
    GammaMemo::Entry* memo = nullptr;
    uint32_t lastMiss = 0;

    Q_ALWAYS_INLINE void Put(uint32_t& px, uint32_t c)
    {
        if (c == 255)
        {
            px = src;
            return;
        }
        const uint32_t d = px;
        if (!gamma)
            px = BlendPlain(d, src, c);
        else if (memo && memo->dst == d)
            px = memo->Get(c);
        else if (d == lastMiss)
        {
            // A colour met again: a background, worth remembering.
            memo = &Memo().Find(src, d);
            px = memo->Get(c);
        }
        else
        {
            // Glyphs drawn over glyphs meet many colours once each.
            lastMiss = d;
            px = BlendGamma(d, src, c);
        }
    }
};

// Blits a mask with its top-left corner at (x0, y0) into a 32-bit image, inside clip.
void BlitMask(uint32_t* bits, qsizetype stride, const GlyphMask& m, int x0, int y0,
              const QRect& clip, InkBlender& blend)
{
    const QRect whole(x0, y0, m.w, m.h);
    if (clip.contains(whole))
    {
        uint32_t* base = bits + y0 * stride + x0;
        for (uint32_t v : m.ink)
            blend.Put(base[(v >> 16) * stride + ((v >> 8) & 0xff)], v & 0xff);
        return;
    }
    const QRect r = whole & clip;
    if (r.isEmpty())
        return;
    for (int y = r.top(); y <= r.bottom(); ++y)
    {
        uint32_t* row = bits + y * stride;
        const uint8_t* cov = m.coverage.data() + static_cast<size_t>(y - y0) * m.w;
        for (int x = r.left(); x <= r.right(); ++x)
            if (const uint32_t c = cov[x - x0])
                blend.Put(row[x], c);
    }
}

// Blits a run whose box lies inside the clip: its covered pixels as offsets from the box's
// top-left corner (at), with the box's rows fetched ahead (after a fill of a big image they
// have left the caches, and each row would otherwise wait on memory in turn).
void BlitFlat(const GlyphBlitRun& run, uint32_t* at, qsizetype stride, const QRect& box,
              InkBlender& blend)
{
    GlyphBlitRun::Flat& flat = run.flat;
    if (flat.stride != stride)
    {
        flat.stride = stride;
        flat.gamma = run.glyphs.front().gamma;
        flat.offsets.clear();
        flat.coverage.clear();
        for (const GlyphBlitRun::Placed& g : run.glyphs)
        {
            const qsizetype corner = (g.y - run.box.top()) * stride + (g.x - run.box.left());
            for (uint32_t v : g.mask->ink)
            {
                flat.offsets.push_back(
                    static_cast<int32_t>(corner + (v >> 16) * stride + ((v >> 8) & 0xff)));
                flat.coverage.push_back(static_cast<uint8_t>(v & 0xff));
            }
        }
    }
    for (int y = 0; y < box.height(); ++y)
    {
        const uint32_t* row = at + y * stride;
        __builtin_prefetch(row, 1);
        __builtin_prefetch(row + box.width() - 1, 1);
    }
    const int32_t* off = flat.offsets.data();
    const uint8_t* cov = flat.coverage.data();
    const size_t n = flat.offsets.size();
    if (!blend.gamma)
    {
        for (size_t i = 0; i < n; ++i)
            blend.Put(at[off[i]], cov[i]);
        return;
    }
    // The remembered blend over the background, held in registers; other colours (glyphs over
    // glyphs, a new background) go the general way.
    const uint32_t src = blend.src;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t& px = at[off[i]];
        const uint32_t c = cov[i];
        if (c == 255)
            px = src;
        else if (blend.memo && px == blend.memo->dst)
            px = blend.memo->Get(c);
        else
            blend.Put(px, c);
    }
}

// The bitwise AND of a row of pixels (its top byte is 0xff only when every pixel is opaque),
// sixteen bytes a load.
uint32_t AndOfRow(const uint32_t* p, int n)
{
    uint32_t all = 0xffffffffu;
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128i acc = _mm_set1_epi32(-1);
        for (; n >= 4; n -= 4, p += 4)
            acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        acc = _mm_and_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
        acc = _mm_and_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
        all = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    }
#endif
    for (; n > 0; --n)
        all &= *p++;
    return all;
}

// A row of pixels set to one value, sixteen bytes a store.
void FillRow(uint32_t* p, int n, uint32_t v)
{
#if defined(__SSE2__)
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0)
    {
        *p++ = v;
        --n;
    }
    const __m128i vv = _mm_set1_epi32(static_cast<int>(v));
    for (; n >= 16; n -= 16, p += 16)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), vv);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), vv);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), vv);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), vv);
    }
    for (; n >= 4; n -= 4, p += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), vv);
#endif
    while (n-- > 0)
        *p++ = v;
}

// ---- masks ----

QImage& Scratch(int size)
{
    thread_local QImage image;
    if (image.width() < size)
        image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    return image;
}

QGlyphRun OneGlyph(const QGlyphRun& run, quint32 glyph)
{
    QGlyphRun one;
    one.setRawFont(run.rawFont());
    one.setGlyphIndexes({glyph});
    one.setPositions({QPointF(0, 0)});
    return one;
}

// The toolkit's drawing of one glyph as a coverage mask.
void TakeMask(const QGlyphRun& run, quint32 glyph, int pixelSize, GlyphMask& out)
{
    const int margin = 2 * pixelSize + 8;
    const int size = 2 * margin;
    QImage& image = Scratch(size);
    image.fill(0);
    {
        QPainter p(&image);
        p.setPen(QColor(255, 255, 255));
        p.drawGlyphRun(QPointF(margin, margin), OneGlyph(run, glyph));
    }
    int left = size, top = size, right = -1, bottom = -1;
    for (int y = 0; y < size; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
        {
            const uint32_t v = row[x];
            if (!v)
                continue;
            // Premultiplied white: every channel is the coverage. Anything else (a colour
            // glyph) is no mask.
            const uint32_t a = v >> 24;
            if (((v >> 16) & 0xff) != a || ((v >> 8) & 0xff) != a || (v & 0xff) != a)
                return;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
    {
        out.usable = true; // nothing drawn: a blank
        return;
    }
    if (left == 0 || top == 0 || right == size - 1 || bottom == size - 1)
        return; // may reach past the scratch image
    out.dx = left - margin;
    out.dy = top - margin;
    out.w = right - left + 1;
    out.h = bottom - top + 1;
    out.coverage.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(top + y));
        for (int x = 0; x < out.w; ++x)
        {
            const uint8_t c = static_cast<uint8_t>(row[left + x] >> 24);
            out.coverage[static_cast<size_t>(y) * out.w + x] = c;
            if (c != 0)
                out.ink.push_back(c | uint32_t(x) << 8 | uint32_t(y) << 16);
            if (c != 0 && c != 255)
                out.partial = true;
        }
    }
    out.usable = true;
}

// Which blend the toolkit applies to a font's glyph edges: one partially covered glyph drawn
// by it over a few backgrounds, in a few colours, against both blends.
FontMasks::Blend FindBlend(const QGlyphRun& run, quint32 glyph, const GlyphMask& m)
{
    const struct
    {
        QRgb back;
        QRgb text;
    } looks[] = {{0xff808080, 0xffff3c3c},
                 {0xff101830, 0xffdcdcdc},
                 {0xfff0e8d8, 0xff000000},
                 {0xff20a040, 0xff2828ff}};
    const int pad = 4;
    bool plain = true, gamma = true;
    const QGlyphRun one = OneGlyph(run, glyph);
    for (const auto& look : looks)
    {
        QImage toolkit(m.w + 2 * pad, m.h + 2 * pad, QImage::Format_RGB32);
        toolkit.fill(QColor::fromRgb(look.back));
        QImage mine[2] = {toolkit.copy(), toolkit.copy()};
        {
            QPainter p(&toolkit);
            p.setPen(QColor::fromRgb(look.text));
            p.drawGlyphRun(QPointF(pad - m.dx, pad - m.dy), one);
        }
        for (int k = 0; k < 2; ++k)
        {
            InkBlender blend{look.text | 0xff000000u, k == 1};
            BlitMask(reinterpret_cast<uint32_t*>(mine[k].bits()), mine[k].bytesPerLine() / 4, m,
                     pad, pad, mine[k].rect(), blend);
        }
        auto same = [&](const QImage& a)
        {
            for (int y = 0; y < a.height(); ++y)
                if (std::memcmp(a.constScanLine(y), toolkit.constScanLine(y), a.width() * 4u) != 0)
                    return false;
            return true;
        };
        plain = plain && same(mine[0]);
        gamma = gamma && same(mine[1]);
    }
    if (plain && gamma)
        return FontMasks::Blend::Unknown;
    if (plain)
        return FontMasks::Blend::Plain;
    if (gamma)
        return FontMasks::Blend::Gamma;
    return FontMasks::Blend::Broken;
}

int RawIndex(FontMasks& fm, const QRawFont& font)
{
    for (size_t i = 0; i < fm.raws.size(); ++i)
        if (fm.raws[i].font == font)
            return static_cast<int>(i);
    fm.raws.push_back(FontMasks::Raw{font, FontMasks::Blend::Unknown});
    return static_cast<int>(fm.raws.size() - 1);
}

class FontMaskCache
{
public:
    std::shared_ptr<FontMasks> For(uint64_t serial)
    {
        for (auto it = m_order.begin(); it != m_order.end(); ++it)
            if (it->first == serial)
            {
                if (it != m_order.begin())
                    m_order.splice(m_order.begin(), m_order, it);
                return m_order.front().second;
            }
        if (m_order.size() >= kFontCapacity)
            m_order.pop_back();
        m_order.emplace_front(serial, std::make_shared<FontMasks>());
        return m_order.front().second;
    }

private:
    std::list<std::pair<uint64_t, std::shared_ptr<FontMasks>>> m_order;
};

FontMaskCache& ThreadMasks()
{
    thread_local FontMaskCache cache;
    return cache;
}

} // namespace glyph_blit

bool GlyphBlitterOn()
{
    return glyph_blit::g_glyphBlitOn.load(std::memory_order_relaxed);
}

std::shared_ptr<const GlyphBlitRun> MakeGlyphBlitRun(const FontInfo& f,
                                                     const QList<QGlyphRun>& runs)
{
    using namespace glyph_blit;
    const int pixelSize = f.font.pixelSize();
    // Hinted fonts only: their glyphs sit on whole pixels, one mask a glyph.
    if (!GlyphBlitterOn() || pixelSize <= 0 || pixelSize > kMaxPixelSize ||
        f.font.hintingPreference() != QFont::PreferFullHinting)
        return nullptr;
    std::shared_ptr<FontMasks> fm = ThreadMasks().For(f.serial);
    auto out = std::make_shared<GlyphBlitRun>();
    out->keep = fm;
    for (const QGlyphRun& run : runs)
    {
        if (run.overline() || run.underline() || run.strikeOut())
            return nullptr;
        const int ri = RawIndex(*fm, run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (indexes.size() != positions.size())
            return nullptr;
        for (qsizetype i = 0; i < indexes.size(); ++i)
        {
            const QPointF pos = positions[i];
            if (pos.x() != std::floor(pos.x()) || pos.y() != std::floor(pos.y()) ||
                std::abs(pos.x()) > 1e6 || std::abs(pos.y()) > 1e6)
                return nullptr;
            std::unique_ptr<GlyphMask>& slot =
                fm->masks[(uint64_t(ri) << 32) | uint64_t(indexes[i])];
            if (!slot)
            {
                slot = std::make_unique<GlyphMask>();
                TakeMask(run, indexes[i], pixelSize, *slot);
            }
            const GlyphMask& m = *slot;
            if (!m.usable)
                return nullptr;
            FontMasks::Raw& raw = fm->raws[static_cast<size_t>(ri)];
            if (m.partial && raw.blend == FontMasks::Blend::Unknown)
                raw.blend = FindBlend(run, indexes[i], m);
            if (raw.blend == FontMasks::Blend::Broken ||
                (m.partial && raw.blend == FontMasks::Blend::Unknown))
                return nullptr;
            if (m.w == 0)
                continue;
            out->glyphs.push_back(GlyphBlitRun::Placed{&m, static_cast<int>(pos.x()) + m.dx,
                                                       static_cast<int>(pos.y()) + m.dy,
                                                       raw.blend == FontMasks::Blend::Gamma});
        }
    }
    out->flatPossible = true;
    for (const GlyphBlitRun::Placed& g : out->glyphs)
    {
        out->box |= QRect(g.x, g.y, g.mask->w, g.mask->h);
        out->flatPossible = out->flatPossible && g.gamma == out->glyphs.front().gamma;
    }
    return out;
}

DirectSurface::DirectSurface(DcRec* dc) : m_dc(dc)
{
    QImage* image = TargetImage(dc);
    if (!image || image->isNull())
        return;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return;
    m_alpha = format != QImage::Format_RGB32;
    const QRect bounds = image->rect();
    QRegion clip;
    if (EffectiveClip(dc, clip))
    {
        for (const QRect& r : clip)
        {
            const QRect c = r & bounds;
            if (!c.isEmpty())
                m_clip.push_back(c);
        }
    }
    else
        m_clip.push_back(bounds);
    m_ok = true;
    if (m_clip.empty())
        return; // nothing shows, as a painter on an empty clip draws nothing
    m_bits = reinterpret_cast<uint32_t*>(image->bits());
    m_stride = image->bytesPerLine() / 4;
    m_offset = dc->st.viewportOrg - dc->st.windowOrg;
}

DirectSurface::~DirectSurface()
{
    if (m_drawn)
        TouchWindowImage(m_dc);
}

void DirectSurface::IntersectClip(const QRect& logical)
{
    const QRect device = logical.translated(m_offset);
    qsizetype n = 0;
    for (const QRect& r : m_clip)
    {
        const QRect c = r & device;
        if (!c.isEmpty())
            m_clip[n++] = c;
    }
    m_clip.resize(n);
}

void DirectSurface::Fill(const QRect& logical, QRgb color)
{
    if (!m_bits)
        return;
    const QRect device = logical.translated(m_offset);
    const uint32_t v = color | 0xff000000u;
    for (const QRect& clip : m_clip)
    {
        const QRect r = device & clip;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y)
            glyph_blit::FillRow(m_bits + y * m_stride + r.left(), r.width(), v);
    }
    m_drawn = true;
}

bool DirectSurface::InkLandsOnOpaque(const GlyphBlitRun& run, QPoint origin) const
{
    if (!m_alpha || !m_bits || run.glyphs.empty())
        return true;
    const QRect box = run.box.translated(origin + m_offset);
    for (const QRect& clip : m_clip)
    {
        const QRect r = box & clip;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if ((glyph_blit::AndOfRow(m_bits + y * m_stride + r.left(), r.width()) >> 24) != 0xffu)
                return false;
    }
    return true;
}

void DirectSurface::DrawGlyphs(const GlyphBlitRun& run, QPoint origin, COLORREF color)
{
    if (!m_bits)
        return;
    const QPoint at = origin + m_offset;
    const uint32_t src = ToQRgb(color) | 0xff000000u;
    glyph_blit::InkBlender blend[2] = {{src, false}, {src, true, glyph_blit::Memo().Last(src)}};
    ++glyph_blit::g_textsBlitted;
    m_drawn = true;
    if (run.glyphs.empty())
        return;
    const QRect box = run.box.translated(at);
    if (run.flatPossible && m_clip.size() == 1 && m_clip.front().contains(box))
    {
        glyph_blit::BlitFlat(run, m_bits + box.top() * m_stride + box.left(), m_stride, box,
                             blend[run.glyphs.front().gamma ? 1 : 0]);
        return;
    }
    for (const QRect& clip : m_clip)
        for (const GlyphBlitRun::Placed& g : run.glyphs)
            glyph_blit::BlitMask(m_bits, m_stride, *g.mask, at.x() + g.x, at.y() + g.y, clip,
                                 blend[g.gamma ? 1 : 0]);
    m_drawn = true;
}

} // namespace pelvar::win

namespace pelvar
{

void SetGlyphBlitter(bool on)
{
    pelvar::win::glyph_blit::g_glyphBlitOn.store(on);
}

uint64_t GlyphBlitTexts()
{
    return pelvar::win::glyph_blit::g_textsBlitted;
}

} // namespace pelvar
