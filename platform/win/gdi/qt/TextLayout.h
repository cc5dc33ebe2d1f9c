#pragma once
// Texts laid out once per font and kept, so that drawing or measuring the same short text again
// (a grid repainting its cells on every quote push) costs a look-up and the glyphs' blit.
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QString>

#include <memory>
#include <string_view>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/gdi/qt/GlyphBlit.h"

namespace pelvar::win
{

struct LaidOutText
{
    QString text;  // Unicode
    int width = 0; // advance in the font, as QFontMetrics measures it
    // No '&', tab, CR or LF: DrawText's prefix, tab and line handling leave the text as it is.
    bool plain = false;
    // Drawn from prepared glyphs: every character is one the toolkit lays out on its own in
    // one direction (no controls, marks or bidi), and the font has no underline or strike-out.
    // Other texts go through the painter's own text drawing.
    bool glyphDrawn = false;
    bool glyphsMade = false;
    QList<QGlyphRun> glyphs; // positions relative to the baseline's left end
    // The glyphs as masks for the blitter, made on the first draw; null: drawn by the painter.
    bool blitMade = false;
    std::shared_ptr<const GlyphBlitRun> blit;
    // The last end ellipsis asked for: the width it had to fit in and the text that does.
    int ellipsisFor = -1;
    QString ellipsized;
};

// The layout of a GBK text, or of a Unicode one, in a font; nullptr when the cache is off or
// the text too long to keep. The pointer holds until the next look-up.
LaidOutText* LayoutGbk(const FontInfo& f, std::string_view gbk);
LaidOutText* LayoutText(const FontInfo& f, const QString& text);
// Draws a laid-out text with its baseline's left end at origin, in the painter's pen.
void DrawLaidOut(QPainter& p, const FontInfo& f, LaidOutText& t, QPoint origin);
// The text's glyphs as masks for the blitter (t.blit), or null when the painter must draw it.
const GlyphBlitRun* BlitRunOf(const FontInfo& f, LaidOutText& t);
// The width of a text in a font, measured now (for the passing candidates of wrapping and
// ellipsis fitting, which are not worth keeping).
int MeasureText(const FontInfo& f, const QString& s);

} // namespace pelvar::win
