// GDI text: TextOut, ExtTextOut, DrawText and text measurement. Text is GBK; it becomes
// Unicode here. Metrics come from the DC's font as GDI reports it (FontMap.cpp).
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/gdi/qt/TextLayout.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// The width of a text that is drawn or asked for: laid out once and kept.
int Advance(const FontInfo& f, const QString& s)
{
    if (LaidOutText* t = LayoutText(f, s))
        return t->width;
    return MeasureText(f, s);
}

// Draws a text with its baseline's left end at origin, in the painter's pen; layout, when it is
// kept, is the text's own (still valid: no look-up since).
void PaintText(QPainter& p, const FontInfo& f, QPoint origin, const QString& s,
               LaidOutText* layout = nullptr)
{
    if (!layout)
        layout = LayoutText(f, s);
    if (layout)
    {
        DrawLaidOut(p, f, *layout, origin);
        return;
    }
    p.setFont(f.font);
    p.drawText(origin, s);
}

struct Line
{
    QString text;
    int width;
    int consumed = 0; // characters of the source this line used up, breaks and blanks included
};

bool IsWide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// Breaks one paragraph into lines no wider than maxWidth: between words, and anywhere
// between Chinese characters.
// Closing punctuation never begins a wrapped line and an opening bracket never ends one: a
// line of Chinese text starting with "，" or "。" reads as a fault.
bool NoLineStart(QChar c)
{
    static const QString kChars = QStringLiteral(u"，。、；：？！）」』】》〉〕”’…．～,.;:!?)]}%");
    return kChars.contains(c);
}

bool NoLineEnd(QChar c)
{
    static const QString kChars = QStringLiteral(u"（「『【《〈〔“‘([{");
    return kChars.contains(c);
}

void WrapParagraph(const FontInfo& f, const QString& para, int maxWidth, std::vector<Line>& out)
{
    // Tokens: a run of spaces, a run of narrow non-space characters, or one wide character.
    std::vector<QString> tokens;
    int i = 0;
    while (i < para.size())
    {
        int j = i + 1;
        if (para[i] == QLatin1Char(' '))
            while (j < para.size() && para[j] == QLatin1Char(' '))
                ++j;
        else if (!IsWide(para[i]))
            while (j < para.size() && para[j] != QLatin1Char(' ') && !IsWide(para[j]))
                ++j;
        else if (para[i].isHighSurrogate() && j < para.size())
            ++j;
        const QString t = para.mid(i, j - i);
        const bool glue = !tokens.empty() && t[0] != QLatin1Char(' ') &&
                          tokens.back()[0] != QLatin1Char(' ') &&
                          (NoLineStart(t[0]) || NoLineEnd(tokens.back().back()));
        if (glue)
            tokens.back() += t;
        else
            tokens.push_back(t);
        i = j;
    }
    QString cur;
    int consumed = 0;
    // Blanks that start a paragraph are kept, as GDI keeps them (text indented by blanks stays
    // indented); only a line that a wrap starts drops the blanks it starts with.
    const size_t nLinesBefore = out.size();
    for (const QString& t : tokens)
    {
        bool space = t[0] == QLatin1Char(' ');
        if (cur.isEmpty() && space && out.size() > nLinesBefore)
        {
            consumed += static_cast<int>(t.size());
            continue;
        }
        QString candidate = cur + t;
        // A line of nothing but its leading blanks is not broken off on its own.
        if (!cur.trimmed().isEmpty() && !space && MeasureText(f, candidate) > maxWidth)
        {
            QString line = cur;
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out.push_back({line, Advance(f, line), consumed});
            cur = t;
            consumed = static_cast<int>(t.size());
        }
        else
        {
            cur = candidate;
            consumed += static_cast<int>(t.size());
        }
    }
    while (cur.endsWith(QLatin1Char(' ')))
        cur.chop(1);
    out.push_back({cur, Advance(f, cur), consumed});
}

// The candidates are measured, not kept.
QString EndEllipsis(const FontInfo& f, const QString& s, int maxWidth)
{
    if (MeasureText(f, s) <= maxWidth)
        return s;
    const QString dots = QStringLiteral("...");
    int n = static_cast<int>(s.size());
    while (n > 0)
    {
        --n;
        if (n > 0 && s[n].isLowSurrogate())
            --n;
        QString t = s.left(n) + dots;
        if (MeasureText(f, t) <= maxWidth)
            return t;
    }
    return dots;
}

// The end ellipsis of a line, kept with the line's layout for the width it was fitted to.
QString FitEllipsis(const FontInfo& f, const QString& s, int maxWidth)
{
    LaidOutText* t = LayoutText(f, s);
    if (!t)
        return EndEllipsis(f, s, maxWidth);
    if (t->ellipsisFor != maxWidth)
    {
        t->ellipsized = EndEllipsis(f, s, maxWidth);
        t->ellipsisFor = maxWidth;
    }
    return t->ellipsized;
}

QString StripPrefix(const QString& s, UINT fmt)
{
    if (fmt & DT_NOPREFIX)
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i)
    {
        if (s[i] == QLatin1Char('&'))
        {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&'))
            {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

QString ExpandTabs(const FontInfo& f, const QString& s, int tabWidth)
{
    if (!s.contains(QLatin1Char('\t')))
        return s;
    QString out;
    int space = std::max(1, MeasureText(f, QStringLiteral(" ")));
    for (QChar c : s)
    {
        if (c != QLatin1Char('\t'))
        {
            out += c;
            continue;
        }
        int w = MeasureText(f, out);
        int next = (w / tabWidth + 1) * tabWidth;
        int n = std::max(1, (next - w + space / 2) / space);
        out += QString(n, QLatin1Char(' '));
    }
    return out;
}

void DrawLine(DcRec* dc, DcPainter& dp, const FontInfo& f, int x, int top, const QString& s,
              int width, LaidOutText* layout)
{
    QPainter& p = dp.p();
    if (dc->st.bkMode == OPAQUE && width > 0)
    {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(x, top, width, f.height), ToQColor(dc->st.bkColor));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(ToQColor(dc->st.textColor));
    PaintText(p, f, QPoint(x, top + f.ascent), s, layout);
}

// The x of a line's left end in its rectangle.
int LineLeft(const RECT& rc, UINT format, int width)
{
    if (format & DT_CENTER)
        return (rc.left + rc.right - width) / 2;
    if (format & DT_RIGHT)
        return rc.right - width;
    return rc.left;
}

// Draws one kept line straight into the DC's image; false when the painter must (nothing drawn
// then).
bool DrawLineDirect(DcRec* dc, const FontInfo& f, LaidOutText& t, const RECT& rc, int y,
                    UINT format)
{
    if (!GlyphBlitterOn())
        return false;
    // A painter normalizes a turned-over clip rectangle; such calls keep it.
    if (!(format & DT_NOCLIP) && (rc.right <= rc.left || rc.bottom <= rc.top))
        return false;
    const GlyphBlitRun* run = t.text.isEmpty() ? nullptr : BlitRunOf(f, t);
    if (!run && !t.text.isEmpty())
        return false;
    DirectSurface ds(dc);
    if (!ds.ok())
        return false;
    if (!run)
        return true;
    if (!(format & DT_NOCLIP))
        ds.IntersectClip(ToQRect(rc));
    const int x = LineLeft(rc, format, t.width);
    if (!ds.InkLandsOnOpaque(*run, QPoint(x, y + f.ascent)))
        return false;
    if (dc->st.bkMode == OPAQUE && t.width > 0)
        ds.Fill(QRect(x, y, t.width, f.height), ToQRgb(dc->st.bkColor));
    ds.DrawGlyphs(*run, QPoint(x, y + f.ascent), dc->st.textColor);
    return true;
}

// Draws DrawText's lines straight into the DC's image when every line's glyphs can be blitted;
// false when the painter must draw them (nothing drawn then).
bool DrawLinesDirect(DcRec* dc, const FontInfo& f, const std::vector<Line>& lines,
                     LaidOutText* direct, const RECT& rc, int y0, UINT format)
{
    if (!GlyphBlitterOn())
        return false;
    // A painter normalizes a turned-over clip rectangle; such calls keep it.
    if (!(format & DT_NOCLIP) && ToQRect(rc).isEmpty())
        return false;
    // The runs of lines looked up one after another are held: a look-up may drop an earlier
    // line's layout from the cache.
    QVarLengthArray<std::shared_ptr<const GlyphBlitRun>, 1> held;
    QVarLengthArray<const GlyphBlitRun*, 4> runs(static_cast<qsizetype>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        runs[static_cast<qsizetype>(i)] = nullptr;
        if (lines[i].text.isEmpty())
            continue;
        LaidOutText* t = direct ? direct : LayoutText(f, lines[i].text);
        if (!t || !BlitRunOf(f, *t))
            return false;
        runs[static_cast<qsizetype>(i)] = t->blit.get();
        if (!direct)
            held.push_back(t->blit);
    }
    DirectSurface ds(dc);
    if (!ds.ok())
        return false;
    if (!(format & DT_NOCLIP))
        ds.IntersectClip(ToQRect(rc));
    // Nothing is drawn unless every line can be: the painter would blend a line twice.
    int yLine = y0;
    for (size_t i = 0; i < lines.size(); ++i, yLine += f.height)
    {
        const GlyphBlitRun* run = runs[static_cast<qsizetype>(i)];
        if (run && !ds.InkLandsOnOpaque(
                       *run, QPoint(LineLeft(rc, format, lines[i].width), yLine + f.ascent)))
            return false;
    }
    int y = y0;
    for (size_t i = 0; i < lines.size(); ++i, y += f.height)
    {
        const Line& l = lines[i];
        if (l.text.isEmpty())
            continue;
        const int x = LineLeft(rc, format, l.width);
        if (dc->st.bkMode == OPAQUE && l.width > 0)
            ds.Fill(QRect(x, y, l.width, f.height), ToQRgb(dc->st.bkColor));
        ds.DrawGlyphs(*runs[static_cast<qsizetype>(i)], QPoint(x, y + f.ascent), dc->st.textColor);
    }
    return true;
}

} // namespace

} // namespace pelvar::win

using namespace pelvar::win;

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR lpString, int c, LPSIZE psizl)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !psizl || c < 0)
        return FALSE;
    const FontInfo& f = DcFont(dc);
    psizl->cy = f.height;
    if (LaidOutText* t = LayoutGbk(f, std::string_view(lpString ? lpString : "", lpString ? c : 0)))
    {
        psizl->cx = t->width + dc->st.charExtra * static_cast<int>(t->text.size());
        return TRUE;
    }
    QString s = FromGbk(lpString ? lpString : "", lpString ? c : 0);
    psizl->cx = Advance(f, s) + dc->st.charExtra * static_cast<int>(s.size());
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR s, int cch, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                          LPSIZE lpSize)
{
    DcRec* dc = Dc(hdc);
    if (!dc || cch < 0 || (!s && cch > 0))
        return FALSE;
    const FontInfo& f = DcFont(dc);
    std::vector<GbkChar> chars = SplitGbk(s, cch);
    QString text = FromGbk(s ? s : "", s ? cch : 0);
    int unit = 0, byte = 0, fit = 0;
    bool fitting = true;
    int total = 0;
    for (const GbkChar& ch : chars)
    {
        unit += ch.units;
        byte += ch.bytes;
        total = Advance(f, text.left(unit)) + dc->st.charExtra * unit;
        if (lpnDx)
            for (int k = byte - ch.bytes; k < byte; ++k)
                lpnDx[k] = total;
        if (fitting && total <= nMaxExtent)
            fit = byte;
        else
            fitting = false;
    }
    if (lpnFit)
        *lpnFit = fit;
    if (lpSize)
    {
        lpSize->cx = total;
        lpSize->cy = f.height;
    }
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !tm)
        return FALSE;
    const FontInfo& f = DcFont(dc);
    *tm = TEXTMETRIC{};
    tm->tmHeight = f.height;
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.lf.lfItalic;
    tm->tmUnderlined = f.lf.lfUnderline;
    tm->tmStruckOut = f.lf.lfStrikeOut;
    tm->tmPitchAndFamily = 0x06;
    tm->tmCharSet = f.lf.lfCharSet;
    return TRUE;
}

int GetTextFace(HDC hdc, int c, LPTSTR lpName)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return 0;
    const FontInfo& f = DcFont(dc);
    int len = static_cast<int>(strnlen(f.lf.lfFaceName, LF_FACESIZE));
    if (!lpName)
        return len + 1;
    if (c <= 0)
        return 0;
    int n = std::min(len, c - 1);
    std::memcpy(lpName, f.lf.lfFaceName, n);
    lpName[n] = 0;
    return n;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCTSTR lpString, UINT c,
                const INT* lpDx)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    const FontInfo& f = DcFont(dc);
    // Still valid when drawn: no other text is looked up before.
    LaidOutText* layout = LayoutGbk(
        f, std::string_view(lpString ? lpString : "", lpString ? static_cast<size_t>(c) : 0));
    QString s = layout ? layout->text
                       : FromGbk(lpString ? lpString : "", lpString ? static_cast<int>(c) : 0);
    int width = layout ? layout->width : Advance(f, s);
    if (lpDx && lpString)
    {
        width = 0;
        for (UINT i = 0; i < c; ++i)
            width += lpDx[i];
    }
    UINT align = dc->st.textAlign;
    if (align & TA_UPDATECP)
    {
        x = dc->st.current.x();
        y = dc->st.current.y();
    }
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - f.ascent;
    else if (align & TA_BOTTOM)
        top = y - f.height;
    if (align & TA_UPDATECP)
    {
        if ((align & TA_CENTER) == TA_CENTER)
            ;
        else if (align & TA_RIGHT)
            dc->st.current.setX(x - width);
        else
            dc->st.current.setX(x + width);
    }
    QRect extent(left, top, width, f.height);
    QRect opaque;
    if (lprect)
    {
        // The rectangle is taken in either order, as GDI does (CDC::Draw3dRect relies on it).
        RECT r = *lprect;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        opaque = ToQRect(r);
    }
    if (dc->recording && lprect && (options & ETO_OPAQUE))
        Record(dc, "FillRect", opaque.translated(dc->st.viewportOrg - dc->st.windowOrg), {}, {},
               dc->st.bkColor);
    if (dc->recording && !s.isEmpty())
    {
        QRect dev = extent.translated(dc->st.viewportOrg - dc->st.windowOrg);
        Record(dc, "TextOut", dev, {POINT{dev.left(), dev.top()}},
               lpString ? std::string(lpString, c) : std::string(), dc->st.textColor);
    }
    if (!lpDx && (s.isEmpty() || f.lf.lfEscapement == 0))
    {
        // Straight into the DC's image when the glyphs can be blitted (or there are none).
        const GlyphBlitRun* run = nullptr;
        const bool rectUsed = lprect && (options & (ETO_OPAQUE | ETO_CLIPPED));
        if (GlyphBlitterOn() && (!rectUsed || !opaque.isEmpty()) &&
            (s.isEmpty() || (layout && (run = BlitRunOf(f, *layout)))))
        {
            DirectSurface ds(dc);
            if (ds.ok() && (s.isEmpty() || ds.InkLandsOnOpaque(*run, QPoint(left, top + f.ascent))))
            {
                if (lprect && (options & ETO_OPAQUE))
                    ds.Fill(opaque, ToQRgb(dc->st.bkColor));
                if (lprect && (options & ETO_CLIPPED))
                    ds.IntersectClip(opaque);
                if (s.isEmpty())
                    return TRUE;
                if (dc->st.bkMode == OPAQUE && !(lprect && (options & ETO_OPAQUE)))
                    ds.Fill(extent, ToQRgb(dc->st.bkColor));
                ds.DrawGlyphs(*run, QPoint(left, top + f.ascent), dc->st.textColor);
                return TRUE;
            }
        }
    }
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    QPainter& p = dp.p();
    if (lprect && (options & ETO_OPAQUE))
    {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(opaque, ToQColor(dc->st.bkColor));
    }
    if (lprect && (options & ETO_CLIPPED))
        p.setClipRect(opaque, Qt::IntersectClip);
    if (s.isEmpty())
        return TRUE;
    if (f.lf.lfEscapement != 0)
    {
        p.save();
        p.translate(x, y);
        p.rotate(-f.lf.lfEscapement / 10.0);
        int ox = left - x, oy = top - y;
        if (dc->st.bkMode == OPAQUE)
            p.fillRect(QRect(ox, oy, width, f.height), ToQColor(dc->st.bkColor));
        p.setFont(f.font);
        p.setPen(ToQColor(dc->st.textColor));
        p.drawText(QPoint(ox, oy + f.ascent), s);
        p.restore();
        return TRUE;
    }
    if (!lpDx)
    {
        bool opaque = dc->st.bkMode == OPAQUE && !(lprect && (options & ETO_OPAQUE));
        if (opaque)
        {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(extent, ToQColor(dc->st.bkColor));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(ToQColor(dc->st.textColor));
        PaintText(p, f, QPoint(left, top + f.ascent), s, layout);
        return TRUE;
    }
    // Character positions given by the caller, one advance per byte.
    if (dc->st.bkMode == OPAQUE && !(lprect && (options & ETO_OPAQUE)))
    {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(extent, ToQColor(dc->st.bkColor));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(f.font);
    p.setPen(ToQColor(dc->st.textColor));
    std::vector<GbkChar> chars = SplitGbk(lpString, static_cast<int>(c));
    int px = left, unit = 0, byte = 0;
    for (const GbkChar& ch : chars)
    {
        p.drawText(QPoint(px, top + f.ascent), s.mid(unit, ch.units));
        for (int k = 0; k < ch.bytes; ++k)
            px += lpDx[byte + k];
        unit += ch.units;
        byte += ch.bytes;
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR lpString, int c)
{
    if (c < 0)
        return FALSE;
    return ExtTextOut(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

namespace
{

// The device space a text is laid out in: GDI's own coordinate range.
constexpr LONG kTextSpaceLimit = 1 << 27;

bool OutsideTextSpace(const RECT& rc)
{
    const auto out = [](LONG v) { return v < -kTextSpaceLimit || v > kTextSpaceLimit; };
    return out(rc.left) || out(rc.top) || out(rc.right) || out(rc.bottom);
}

RECT HeldToTextSpace(const RECT& rc)
{
    const auto hold = [](LONG v) { return std::clamp(v, -kTextSpaceLimit, kTextSpaceLimit); };
    return RECT{hold(rc.left), hold(rc.top), hold(rc.right), hold(rc.bottom)};
}

} // namespace

// lpdtp->uiLengthDrawn: the characters (a double-byte one counting one) of the lines drawn.
// Lines stop at the rectangle's bottom unless DT_NOCLIP is given: the line reaching past it is
// the last; with DT_EDITCONTROL a line that would not show whole is left out.
int DrawTextEx(HDC hdc, LPTSTR lpchText, int cchText, LPRECT lprc, UINT format,
               LPDRAWTEXTPARAMS lpdtp)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lprc || !lpchText)
        return 0;
    // A rectangle past the device space (a damaged layout's) is held to it, so that the centring
    // and measuring sums below stay in range; one measured is handed back held.
    RECT held;
    if (OutsideTextSpace(*lprc))
    {
        held = HeldToTextSpace(*lprc);
        if (format & DT_CALCRECT)
            *lprc = held;
        else
            lprc = &held;
    }
    const FontInfo& f = DcFont(dc);
    const size_t nBytes = cchText < 0 ? std::strlen(lpchText) : static_cast<size_t>(cchText);
    // A text without prefix marks, tabs and line breaks is one line as it stands: its layout,
    // kept, gives the line and its width, and draws it unless something is looked up before.
    LaidOutText* whole = LayoutGbk(f, std::string_view(lpchText, nBytes));
    if (whole && !whole->plain)
        whole = nullptr;
    // One line measured: nothing to lay out.
    if (whole && (format & DT_CALCRECT) &&
        (format & (DT_SINGLELINE | DT_WORDBREAK)) != DT_WORDBREAK)
    {
        lprc->right =
            lprc->left + whole->width + (lpdtp ? lpdtp->iLeftMargin + lpdtp->iRightMargin : 0);
        lprc->bottom = lprc->top + f.height;
        if (lpdtp)
            lpdtp->uiLengthDrawn = static_cast<UINT>(whole->text.size());
        return f.height;
    }
    // The common cell: one kept line that fits, drawn straight in without building lines.
    if (whole && !(format & DT_CALCRECT) && !dc->recording &&
        (format & (DT_SINGLELINE | DT_WORDBREAK)) != DT_WORDBREAK)
    {
        RECT rc = *lprc;
        if (lpdtp)
        {
            rc.left += lpdtp->iLeftMargin;
            rc.right -= lpdtp->iRightMargin;
        }
        const bool fits = !(format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) ||
                          whole->width <= rc.right - rc.left;
        int y0 = rc.top;
        if (format & DT_SINGLELINE)
        {
            if (format & DT_VCENTER)
                y0 = (rc.top + rc.bottom - f.height) / 2;
            else if (format & DT_BOTTOM)
                y0 = rc.bottom - f.height;
        }
        if (fits && DrawLineDirect(dc, f, *whole, rc, y0, format))
        {
            if (lpdtp)
                lpdtp->uiLengthDrawn = static_cast<UINT>(whole->text.size());
            return (y0 - rc.top) + f.height;
        }
    }
    QString s;
    if (whole)
        s = whole->text;
    else
    {
        s = StripPrefix(FromGbk(lpchText, static_cast<int>(nBytes)), format);
        int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        if (lpdtp && lpdtp->iTabLength > 0)
            tabChars = lpdtp->iTabLength;
        if (format & DT_EXPANDTABS)
            s = ExpandTabs(f, s, std::max(1, tabChars) * f.aveCharWidth);
    }
    RECT rc = *lprc;
    if (lpdtp)
    {
        rc.left += lpdtp->iLeftMargin;
        rc.right -= lpdtp->iRightMargin;
    }
    int rectWidth = rc.right - rc.left;
    bool single = (format & DT_SINGLELINE) != 0;
    bool ellipsis = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;

    std::vector<Line> lines;
    const int nSourceChars = static_cast<int>(s.size());
    LaidOutText* direct = nullptr; // the one line's layout, drawn as it is
    if (whole && (single || !(format & DT_WORDBREAK)))
    {
        lines.push_back({s, whole->width, nSourceChars});
        direct = whole;
    }
    else if (single)
    {
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        lines.push_back({s, Advance(f, s), nSourceChars});
    }
    else
    {
        // Paragraphs end at CR LF, CR or LF; each line remembers how much of the source it
        // used, so that the length drawn can be reported.
        int pos = 0;
        for (;;)
        {
            int k = pos;
            while (k < s.size() && s[k] != QLatin1Char('\r') && s[k] != QLatin1Char('\n'))
                ++k;
            const QString para = s.mid(pos, k - pos);
            int brk = 0;
            if (k < s.size())
                brk =
                    (s[k] == QLatin1Char('\r') && k + 1 < s.size() && s[k + 1] == QLatin1Char('\n'))
                        ? 2
                        : 1;
            if (format & DT_WORDBREAK)
                WrapParagraph(f, para, rectWidth, lines);
            else
                lines.push_back({para, Advance(f, para), static_cast<int>(para.size())});
            lines.back().consumed += brk;
            if (k >= s.size())
                break;
            pos = k + brk;
        }
        if (lines.size() > 1 && lines.back().text.isEmpty() &&
            (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))))
            lines.pop_back();
    }
    if (ellipsis && !(format & DT_CALCRECT))
        for (Line& l : lines)
            if (l.width > rectWidth)
            {
                direct = nullptr;
                l.text = FitEllipsis(f, l.text, rectWidth);
                l.width = Advance(f, l.text);
            }

    int lineHeight = f.height;
    int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const Line& l : lines)
        maxWidth = std::max(maxWidth, l.width);

    if (format & DT_CALCRECT)
    {
        if (single || !(format & DT_WORDBREAK))
            lprc->right =
                lprc->left + maxWidth + (lpdtp ? lpdtp->iLeftMargin + lpdtp->iRightMargin : 0);
        else
            lprc->right =
                lprc->left + maxWidth + (lpdtp ? lpdtp->iLeftMargin + lpdtp->iRightMargin : 0);
        lprc->bottom = lprc->top + total;
        if (lpdtp)
            lpdtp->uiLengthDrawn = static_cast<UINT>(nSourceChars);
        return total;
    }

    // As GDI does, lines stop at the bottom of the rectangle unless clipping is off: the line
    // reaching past it is the last one, and an edit-control layout leaves out a line that would
    // not show whole. The length drawn (in characters) counts the lines drawn.
    if (!single && !(format & DT_NOCLIP))
    {
        const int extra = (format & DT_EDITCONTROL) ? 2 * f.height - 1 : f.height;
        int y = rc.top;
        for (size_t i = 0; i < lines.size(); ++i, y += f.height)
            if (y + extra > rc.bottom)
            {
                lines.resize(i + 1);
                break;
            }
    }
    int nDrawnChars = 0;
    for (const Line& l : lines)
        nDrawnChars += l.consumed;
    if (single)
        nDrawnChars = nSourceChars;

    int y0 = rc.top;
    if (single)
    {
        if (format & DT_VCENTER)
            y0 = (rc.top + rc.bottom - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y0 = rc.bottom - lineHeight;
    }
    if (dc->recording)
    {
        std::vector<POINT> origins;
        int y = y0;
        for (const Line& l : lines)
        {
            int x = rc.left;
            if (format & DT_CENTER)
                x = (rc.left + rc.right - l.width) / 2;
            else if (format & DT_RIGHT)
                x = rc.right - l.width;
            QPoint d = LogicalToDevice(dc, QPoint(x, y));
            origins.push_back(POINT{d.x(), d.y()});
            y += lineHeight;
        }
        Record(dc, "DrawText", LogicalToDevice(dc, *lprc), origins,
               cchText < 0 ? std::string(lpchText) : std::string(lpchText, cchText),
               dc->st.textColor);
    }
    if (!DrawLinesDirect(dc, f, lines, direct, rc, y0, format))
    {
        DcPainter dp(dc);
        if (dp.ok())
        {
            if (!(format & DT_NOCLIP))
                dp.p().setClipRect(ToQRect(rc), Qt::IntersectClip);
            int y = y0;
            for (const Line& l : lines)
            {
                int x = rc.left;
                if (format & DT_CENTER)
                    x = (rc.left + rc.right - l.width) / 2;
                else if (format & DT_RIGHT)
                    x = rc.right - l.width;
                if (!l.text.isEmpty())
                    DrawLine(dc, dp, f, x, y, l.text, l.width, direct);
                y += lineHeight;
            }
        }
    }
    if (lpdtp)
        lpdtp->uiLengthDrawn = static_cast<UINT>(nDrawnChars);
    return (y0 - rc.top) + total;
}

int DrawText(HDC hdc, LPCTSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    return DrawTextEx(hdc, const_cast<LPTSTR>(lpchText), cchText, lprc, format, nullptr);
}
