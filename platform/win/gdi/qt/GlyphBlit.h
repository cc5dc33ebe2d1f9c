#pragma once
// Text and solid fills written straight into a DC's 32-bit image, without a painter: the
// common case of a quote grid (solid text colour, gray or monochrome glyph masks) at a fraction
// of what the toolkit's raster engine costs per call. The pixels are the toolkit's own: the
// glyph masks are taken from its drawing, and the blend is the one its raster engine applies to
// 32-bit opaque images, checked against its drawing for every font before first use. Anything
// else (other image formats, transformed fonts, glyphs whose masks cannot be taken) keeps the
// painter.
#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QVarLengthArray>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/gdi/qt/GdiCore.h"

namespace pelvar::win
{

struct GlyphMask;
struct FontMasks;

// The glyphs of a laid-out text as masks placed relative to its baseline's left end.
struct GlyphBlitRun
{
    struct Placed
    {
        const GlyphMask* mask;
        int x, y;   // the mask's top-left corner
        bool gamma; // the font's glyph edges blend in linear light
    };
    std::vector<Placed> glyphs;
    std::shared_ptr<FontMasks> keep; // owns the masks
    // Every glyph's covered pixels as offsets into an image of one stride from the top-left of
    // the run's box, for texts drawn whole inside the clip (most of a grid's): made on first
    // such draw, again when an image of another stride comes.
    struct Flat
    {
        qsizetype stride = 0;
        bool gamma = false;
        std::vector<int32_t> offsets;
        std::vector<uint8_t> coverage;
    };
    QRect box;                 // the glyphs' pixels relative to the baseline's left end
    bool flatPossible = false; // every glyph blends the same way
    mutable Flat flat;
};

bool GlyphBlitterOn();

// The masks of a text's glyph runs, made on first use; nullptr when the text must keep the
// painter (the blitter off, positions off the pixel grid, a glyph that is no mask).
std::shared_ptr<const GlyphBlitRun> MakeGlyphBlitRun(const FontInfo& f,
                                                     const QList<QGlyphRun>& runs);

// A DC's image opened for direct writing: ok() for 32-bit images, opaque (RGB32) or with alpha
// (straight or premultiplied: a 32-bit DIB section, a CImage with an alpha channel). Holds the
// DC's clip, in device coordinates; draws in logical coordinates. Opaque fills and fully covered
// glyph pixels come out the same on every one; a glyph's edge over a pixel that is not opaque
// is left to the painter (see InkLandsOnOpaque).
class DirectSurface
{
public:
    explicit DirectSurface(DcRec* dc);
    ~DirectSurface();
    DirectSurface(const DirectSurface&) = delete;
    DirectSurface& operator=(const DirectSurface&) = delete;
    bool ok() const { return m_ok; }
    // Narrows the clip to a rectangle (logical coordinates).
    void IntersectClip(const QRect& logical);
    // Fills a rectangle (logical coordinates) with an opaque colour.
    void Fill(const QRect& logical, QRgb color);
    // Draws the glyphs with their baseline's left end at origin (logical coordinates).
    void DrawGlyphs(const GlyphBlitRun& run, QPoint origin, COLORREF color);
    // Whether every pixel the glyphs could touch (their box inside the clip) is opaque, so that
    // they blend as on an opaque image: always on RGB32. Over a pixel with alpha the toolkit
    // blends in its own way, and such texts keep the painter. Asked before anything is drawn.
    bool InkLandsOnOpaque(const GlyphBlitRun& run, QPoint origin) const;

private:
    DcRec* m_dc;
    bool m_ok = false;
    bool m_drawn = false;
    bool m_alpha = false; // the image has an alpha channel
    uint32_t* m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    QPoint m_offset;        // logical to device
    QVarLengthArray<QRect, 4> m_clip;
};

} // namespace pelvar::win
