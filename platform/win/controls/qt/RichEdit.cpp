// "RichEdit20A" (and the older "RICHEDIT"): the multi-line edit with character formats. It is
// the "Edit" control (Edit.cpp) with positions and the limit in characters, change
// notifications only as the event mask asks, its own background colour instead of
// WM_CTLCOLOR*, and runs of text in their own colour, face, size and effects
// (EM_SETCHARFORMAT on the selection, the whole text or as the default).
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>

#include "platform/win/controls/qt/Edit.h"
#include "platform/win/gdi/qt/GdiCore.h"

namespace pelvar::win
{

namespace
{

// Builds a rich edit on EditControl by translating between CHARFORMAT and QTextCharFormat and
// answering the EM_* messages that the plain edit lacks. EM_SETCHARFORMAT goes through FormatOf
// into SetCharFormat, which changes the text or the stored default; EM_GETCHARFORMAT merges the
// stored formats and hands them to Describe. The default is split in two: m_color holds its text
// colour, which Paint uses, and m_defaultFormat holds the rest. Messages not handled here fall
// through to EditControl, which also runs first on creation and on WM_SETFONT.
constexpr int kTwipsPerPixel = 15; // 1440 twips per inch at 96 pixels per inch

class RichEditControl : public EditControl
{
public:
    // m_rich belongs to the base class and is set here so that it holds before the first message
    // is handled.
    explicit RichEditControl(HWND h) : EditControl(h) { m_rich = true; }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    QTextCharFormat FormatOf(const CHARFORMAT& cf) const;
    void Describe(const QTextCharFormat& f, CHARFORMAT& cf) const;
    void SetCharFormat(WPARAM scope, const CHARFORMAT& cf);
    void Paint();

    COLORREF m_back = CLR_DEFAULT;   // EM_SETBKGNDCOLOR; the window colour by default
    COLORREF m_color = CLR_DEFAULT;   // the default format's colour; the window text colour
    QTextCharFormat m_defaultFormat; // the rest of the default format
};

// Sets just the properties that dwMask names, so merging the result leaves the other attributes of
// the text alone. A masked effect whose bit is clear is switched off: CFM_BOLD with no CFE_BOLD
// gives normal weight.
QTextCharFormat RichEditControl::FormatOf(const CHARFORMAT& cf) const
{
    QTextCharFormat f;
    const DWORD mask = cf.dwMask;
    if (mask & CFM_BOLD)
        f.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (mask & CFM_ITALIC)
        f.setFontItalic(cf.dwEffects & CFE_ITALIC);
    if (mask & CFM_UNDERLINE)
        f.setFontUnderline(cf.dwEffects & CFE_UNDERLINE);
    if (mask & CFM_STRIKEOUT)
        f.setFontStrikeOut(cf.dwEffects & CFE_STRIKEOUT);
    if (mask & CFM_COLOR)
    {
        if (cf.dwEffects & CFE_AUTOCOLOR)
            f.setForeground(QBrush()); // an empty brush: the default colour
        else
            f.setForeground(ToQColor(cf.crTextColor));
    }
    if (mask & (CFM_FACE | CFM_SIZE))
    {
        // The face and size through the GDI font map, so names such as "宋体" resolve as
        // they do for CreateFont.
        LOGFONT lf{};
        // A negative lfHeight asks for a character height in pixels: 240 twips become -16. Tiny
        // sizes are raised to one pixel, since zero would mean a default height. The -12 only
        // serves the lookup when no size was asked for and is not copied into the result.
        lf.lfHeight =
            (mask & CFM_SIZE) ? -std::max(1L, static_cast<long>(cf.yHeight) / kTwipsPerPixel) : -12;
        // The last byte is left out, so the zeroed LOGFONT keeps its terminator even if the
        // caller's name fills the array.
        if (mask & CFM_FACE)
            std::memcpy(lf.lfFaceName, cf.szFaceName, sizeof lf.lfFaceName - 1);
        lf.lfCharSet = cf.bCharSet;
        std::shared_ptr<FontInfo> info = MakeFontInfo(lf);
        if (mask & CFM_FACE)
            f.setFontFamilies(info->font.families().isEmpty() ? QStringList{info->font.family()}
                                                              : info->font.families());
        if (mask & CFM_SIZE)
        {
            // A fresh QFont with nothing but its size set, so that FontPropertiesSpecifiedOnly
            // copies the size and no face or weight. pixelSize() is -1 for a font sized in points;
            // the requested height is used then.
            QFont sized;
            sized.setPixelSize(info->font.pixelSize() > 0 ? info->font.pixelSize() : -lf.lfHeight);
            f.setFont(sized, QTextCharFormat::FontPropertiesSpecifiedOnly);
        }
    }
    // The size is checked before the cast because a caller with the shorter CHARFORMAT has no
    // crBackColor to read.
    if (cf.cbSize >= sizeof(CHARFORMAT2) && (mask & CFM_BACKCOLOR))
    {
        const auto& cf2 = static_cast<const CHARFORMAT2&>(cf);
        if (cf.dwEffects & CFE_AUTOBACKCOLOR)
            f.setBackground(QBrush());
        else
            f.setBackground(ToQColor(cf2.crBackColor));
    }
    return f;
}

// The reverse of FormatOf: overwrites the caller's structure from f. The caller's cbSize is kept,
// and it decides whether the CHARFORMAT2 part may be written.
void RichEditControl::Describe(const QTextCharFormat& f, CHARFORMAT& cf) const
{
    const UINT size = cf.cbSize;
    cf.dwMask = CFM_ALL;
    cf.dwEffects = 0;
    if (f.fontWeight() >= QFont::Bold)
        cf.dwEffects |= CFE_BOLD;
    if (f.fontItalic())
        cf.dwEffects |= CFE_ITALIC;
    if (f.fontUnderline())
        cf.dwEffects |= CFE_UNDERLINE;
    if (f.fontStrikeOut())
        cf.dwEffects |= CFE_STRIKEOUT;
    // Text without a brush of its own is reported as automatic, yet crTextColor still gets the
    // colour that the default resolves to.
    const QBrush fore = f.foreground();
    if (fore.style() == Qt::NoBrush)
    {
        cf.dwEffects |= CFE_AUTOCOLOR;
        cf.crTextColor = m_color == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_color;
    }
    else
    {
        const QColor c = fore.color();
        cf.crTextColor = RGB(c.red(), c.green(), c.blue());
    }
    // Attributes that f leaves unset are taken from the control's font. A size in points is
    // converted at 96 per inch and rounded: 9 points give 12 pixels, reported as 180 twips.
    const QFont font = f.font().resolve(QtFont());
    const int px = font.pixelSize() > 0 ? font.pixelSize()
                                        : static_cast<int>(font.pointSizeF() * 96 / 72 + 0.5);
    cf.yHeight = px * kTwipsPerPixel;
    cf.yOffset = 0;
    cf.bCharSet = GB2312_CHARSET;
    cf.bPitchAndFamily = 0;
    const std::string face = ToGbk(font.family());
    // Clearing the array and copying at most one byte less than its size keeps the name
    // terminated; a longer face name is cut.
    std::memset(cf.szFaceName, 0, sizeof cf.szFaceName);
    std::memcpy(cf.szFaceName, face.data(), std::min(face.size(), sizeof cf.szFaceName - 1));
    if (size >= sizeof(CHARFORMAT2))
    {
        auto& cf2 = static_cast<CHARFORMAT2&>(cf);
        cf.dwMask |= CFM_BACKCOLOR;
        const QBrush back = f.background();
        if (back.style() == Qt::NoBrush)
        {
            cf.dwEffects |= CFE_AUTOBACKCOLOR;
        }
        else
        {
            const QColor c = back.color();
            cf2.crBackColor = RGB(c.red(), c.green(), c.blue());
        }
    }
}

// SCF_ALL is tested first, so it wins when combined with other scope bits. With none of the tested
// bits set, the format becomes the default.
void RichEditControl::SetCharFormat(WPARAM scope, const CHARFORMAT& cf)
{
    QTextCharFormat f = FormatOf(cf);
    if (scope & SCF_ALL)
    {
        QTextCursor all(m_text->document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(f);
        // Also sets the format at the caret, so that text typed next matches what was just
        // changed.
        m_text->mergeCurrentCharFormat(f);
    }
    else if (scope & (SCF_SELECTION | SCF_WORD))
    {
        // With no selection this sets what the next inserted text gets.
        m_text->mergeCurrentCharFormat(f);
    }
    else
    {
        // The default format: text that has no format of its own shows it.
        if ((cf.dwMask & CFM_COLOR))
            m_color = (cf.dwEffects & CFE_AUTOCOLOR) ? CLR_DEFAULT : cf.crTextColor;
        // The foreground is dropped because m_color already holds it. Describe therefore finds no
        // brush in the default format and falls back to m_color.
        QTextCharFormat rest = f;
        rest.clearForeground();
        m_defaultFormat.merge(rest);
        m_text->document()->setDefaultFont(m_defaultFormat.font().resolve(QtFont()));
    }
    Invalidate();
}

void RichEditControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    const bool disabled = Style() & WS_DISABLED;
    COLORREF back = m_back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_back;
    // A disabled control ignores the EM_SETBKGNDCOLOR colour and m_color, and shows the system's
    // grey pair.
    if (disabled)
        back = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(back);
    // The text colour must be on the DC before ApplyColors, which receives that DC and the brush.
    // The brush is kept until rendering is done.
    SetTextColor(hdc, disabled ? GetSysColor(COLOR_GRAYTEXT)
                               : (m_color == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_color));
    ApplyColors(hdc, brush, QPalette::Text, QPalette::Base);
    RenderEngine(hdc);
    DeleteObject(brush);
    EndPaint(m_hwnd, &ps);
}

LRESULT RichEditControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NCCREATE:
    {
        // The base runs first, and m_text is tested only afterwards. Taking all properties of the
        // font gives later merges a complete default to build on.
        LRESULT r = EditControl::WndProc(msg, wParam, lParam);
        if (m_text)
            m_defaultFormat.setFont(QtFont(), QTextCharFormat::FontPropertiesAll);
        return r;
    }
    case WM_SETFONT:
    {
        LRESULT r = EditControl::WndProc(msg, wParam, lParam);
        // Replaces the face, size and effects that an earlier default EM_SETCHARFORMAT stored;
        // m_color and the default background stay.
        m_defaultFormat.setFont(QtFont(), QTextCharFormat::FontPropertiesAll);
        if (m_text)
            m_text->document()->setDefaultFont(QtFont());
        return r;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case EM_EXSETSEL:
    {
        auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        if (!range)
            return 0;
        // EM_SETSEL already counts characters here, with the same -1 rules.
        EditControl::WndProc(EM_SETSEL, static_cast<WPARAM>(range->cpMin),
                             static_cast<LPARAM>(range->cpMax));
        // The selection is read back because the requested end may be -1 or past the text, while
        // the result is the end really selected.
        int s, e;
        SelectionUnits(s, e);
        return e;
    }
    case EM_EXGETSEL:
        if (auto* range = reinterpret_cast<CHARRANGE*>(lParam))
        {
            int s, e;
            SelectionUnits(s, e);
            range->cpMin = s;
            range->cpMax = e;
        }
        return 0;
    case EM_EXLIMITTEXT:
        // The limit comes in lParam here, but EM_LIMITTEXT expects it in wParam.
        return EditControl::WndProc(EM_LIMITTEXT, static_cast<WPARAM>(lParam), 0);
    case EM_SETEVENTMASK:
    {
        const DWORD old = m_eventMask;
        m_eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(m_eventMask);
    case EM_SETBKGNDCOLOR:
    {
        // Returns a real colour even while the default is in use. A nonzero wParam goes back to
        // the system colour and ignores lParam.
        const COLORREF old = m_back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_back;
        m_back = wParam ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        Invalidate();
        return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT:
    {
        auto* cf = reinterpret_cast<const CHARFORMAT*>(lParam);
        if (!cf || cf->cbSize < sizeof(CHARFORMAT))
            return FALSE;
        SetCharFormat(wParam, *cf);
        return TRUE;
    }
    case EM_GETCHARFORMAT:
    {
        auto* cf = reinterpret_cast<CHARFORMAT*>(lParam);
        if (!cf || cf->cbSize < sizeof(CHARFORMAT))
            return 0;
        if (wParam & SCF_SELECTION)
        {
            // The current format goes on top of the default, so attributes the text does not set
            // itself are reported from the default.
            QTextCharFormat f = m_defaultFormat;
            f.merge(m_text->currentCharFormat());
            Describe(f, *cf);
        }
        else
        {
            Describe(m_defaultFormat, *cf);
        }
        return static_cast<LRESULT>(cf->dwMask);
    }
    case EM_GETTEXTRANGE:
    case EM_GETSELTEXT:
    {
        int s = 0, e = 0;
        char* out = nullptr;
        if (msg == EM_GETSELTEXT)
        {
            SelectionUnits(s, e);
            out = reinterpret_cast<char*>(lParam);
        }
        else if (auto* range = reinterpret_cast<TEXTRANGE*>(lParam))
        {
            s = range->chrg.cpMin;
            e = range->chrg.cpMax;
            out = range->lpstrText;
        }
        if (!out)
            return 0;
        const QString text = Text();
        // A negative or too large end means the end of the text: in 10 characters, 2 to -1 copies
        // from 2 to 10. The start is then clamped to that end, so a start of 12 yields an empty
        // string.
        if (e < 0 || e > text.size())
            e = static_cast<int>(text.size());
        s = std::clamp(s, 0, e);
        // A rich edit's paragraphs end with a single CR.
        QString part = text.mid(s, e - s);
        part.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        const std::string gbk = ToGbk(part);
        // The count returned is in converted bytes, not characters, and leaves out the terminator.
        // The caller's buffer must have room for both, as neither message passes a size.
        std::memcpy(out, gbk.data(), gbk.size());
        out[gbk.size()] = 0;
        return static_cast<LRESULT>(gbk.size());
    }
    case EM_HIDESELECTION:
        return 0;
    case EM_CANREDO:
        return m_text->document()->isRedoAvailable();
    case EM_REDO:
    {
        // Comparing the text before and after keeps a redo that alters no characters from being
        // announced as a change.
        const QString before = Text();
        m_text->redo();
        if (Text() != before)
            Changed();
        return TRUE;
    }
    case EM_CANPASTE:
        return (Style() & ES_READONLY) ? FALSE : TRUE;
    }
    return EditControl::WndProc(msg, wParam, lParam);
}

} // namespace

void RegisterRichEditClass()
{
    RegisterControlClass(RICHEDIT_CLASS, ControlProc<RichEditControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_IBEAM);
    // The older class name gets the same control, so both names behave alike.
    RegisterControlClass(RICHEDIT_CLASS10A, ControlProc<RichEditControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_IBEAM);
}

} // namespace pelvar::win
