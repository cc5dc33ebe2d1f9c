// "Edit": single-line edits run on a QLineEdit, multi-line ones on a QPlainTextEdit. Positions
// (EM_GETSEL, EM_SETSEL) and the text limit count GBK bytes, as an ANSI edit control does.
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QStyle>
#include <QStyleOptionFrame>

#include "platform/win/controls/qt/Edit.h"

#include <algorithm>
#include <cmath>

namespace pelvar::win
{

namespace
{

// A line edit centres its font's whole line box, whose ascent and descent are taller than the
// Windows metrics the program lays out with: in an edit only as high as a dialog row the value
// then sits on the bottom border. The top text margin is moved (never the bottom one, which
// clips) so that the middle of the value's capitals meets the middle of the contents.
void CentreLineInk(QLineEdit* pLine)
{
    // The option is filled in by hand so that the style returns the contents rectangle of this
    // widget, with the frame width counted only when a frame is drawn.
    QStyleOptionFrame opt;
    opt.initFrom(pLine);
    opt.rect = pLine->rect();
    opt.lineWidth = pLine->hasFrame()
                        ? pLine->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, pLine)
                        : 0;
    opt.midLineWidth = 0;
    const QRect rc = pLine->style()->subElementRect(QStyle::SE_LineEditContents, &opt, pLine);
    const QFontMetrics fm(pLine->font());
    const QMargins margins = pLine->textMargins();
    const double dWant = rc.top() + rc.height() / 2.0;
    int nBest = 0;
    double dBestError = 1e9;
    // Tries thirteen top margins and works out where the capitals would land with each. With
    // rc.top() 0, rc.height() 20, font height 18, ascent 14, capitals 8 and no bottom margin,
    // margin 0 puts the line at 1 and the ink at 11, one below the wanted 10; margin -2 puts the
    // line at 0 and the ink at 10, and wins.
    for (int nTop = -6; nTop <= 6; ++nTop)
    {
        const int nHeight = rc.height() - nTop - margins.bottom();
        const int nLineTop = rc.top() + nTop + (nHeight - fm.height() + 1) / 2;
        const double dInk = nLineTop + fm.ascent() - fm.capHeight() / 2.0;
        // The small penalty, at most 0.006, only settles ties: ink errors differ in steps of half
        // a pixel, so the margin nearest zero is taken among equally good ones.
        const double dError = std::abs(dInk - dWant) + std::abs(nTop) * 1e-3;
        if (dError < dBestError)
        {
            dBestError = dError;
            nBest = nTop;
        }
    }
    // WM_PAINT runs this on each paint, so a margin that already fits is not set again.
    if (nBest != margins.top())
        pLine->setTextMargins(margins.left(), nBest, margins.right(), margins.bottom());
}

} // namespace

// The engines keep a line end as a lone '\n'; callers outside expect CR LF, so a multi-line text
// is widened before it is converted.
std::string EditControl::GbkText() const
{
    QString t = Text();
    if (Multi())
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return ToGbk(t);
}

// Turns a position from a Windows message into an index into Text(). A plain multi-line position
// counts CR LF as two, so the offset is looked up in a widened copy and the added CRs are taken
// off again: in "a\nb" position 3 gives u = 3, less one line end, which is index 2, the 'b'.
int EditControl::UnitsOfPosition(int pos) const
{
    const QString t = Text();
    // A rich edit's positions are characters already, so they are only held within the text.
    if (m_rich)
        return std::clamp(pos, 0, static_cast<int>(t.size()));
    if (!Multi())
        return UnitsOfGbkOffset(t, pos);
    QString crlf = t;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const int u = UnitsOfGbkOffset(crlf, pos);
    return u - static_cast<int>(crlf.left(u).count('\n'));
}

// The reverse of UnitsOfPosition. A line end before the index counts one byte more than it takes
// in Text(): in "a\nb" index 2 is two bytes plus one, position 3.
int EditControl::PositionOfUnits(int units) const
{
    if (m_rich)
        return units;
    const QString t = Text();
    int pos = GbkOffsetOf(t, units);
    if (Multi())
        pos += static_cast<int>(t.left(units).count('\n'));
    return pos;
}

// Lists the lines as wrapped on screen, in document order, so starts ascend; VisualLineOfUnits
// depends on that order. A single-line edit yields an empty list.
std::vector<EditControl::VisualLine> EditControl::VisualLines()
{
    std::vector<VisualLine> lines;
    if (!Multi())
        return lines;
    // Wrapping depends on the widget's width, so the geometry has to be brought up to date before
    // the layout is asked for lines.
    SyncEngineGeometry();
    QTextDocument* doc = m_text->document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    {
        // Asking for the block's rectangle lays it out at the current width.
        layout->blockBoundingRect(b);
        QTextLayout* tl = b.layout();
        for (int i = 0; tl && i < tl->lineCount(); ++i)
        {
            const QTextLine line = tl->lineAt(i);
            // textStart() counts from the start of the block; adding the block's position makes it
            // an index into the whole text.
            lines.push_back({b.position() + line.textStart(), line.textLength()});
        }
    }
    return lines;
}

int EditControl::VisualLineOfUnits(const std::vector<VisualLine>& lines, int units) const
{
    int found = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= units)
            found = static_cast<int>(i);
    return found;
}

// Copies the engine's text into the window record, which the default WM_GETTEXT handling reads.
// Code that changes the engine's text must get here, directly or through Changed() or SetText().
void EditControl::SyncWindowText()
{
    if (WindowRec* w = Win(m_hwnd))
        w->text = GbkText();
}

// Brings outside text into the form the engines hold: letter case by style, then line ends.
// Created, set, typed, replaced and pasted text passes through it before reaching SetText or
// ReplaceSelection. ES_UPPERCASE wins if both case styles are set.
QString EditControl::Transform(const QString& s) const
{
    DWORD style = Style();
    QString r = s;
    if (style & ES_UPPERCASE)
        r = r.toUpper();
    else if (style & ES_LOWERCASE)
        r = r.toLower();
    if (Multi())
    {
        // Pairs are replaced before lone CRs; the other way round, one CR LF would become two line
        // ends.
        r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    else
    {
        // A single-line edit shows the first line only. A plain search: a pattern match gives
        // up on text with a lone surrogate and would keep every line.
        const int cr = r.indexOf(QLatin1Char('\r'));
        const int lf = r.indexOf(QLatin1Char('\n'));
        // Takes the nearer of the two when both occur, otherwise the one that does, or -1 for
        // neither. "ab\r\ncd" has cr 2 and lf 3, so it is cut to "ab".
        const int nl = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
        if (nl >= 0)
            r.truncate(nl);
    }
    return r;
}

// Builds exactly one engine, m_text or m_line, from the creation styles. The choice is made once;
// later code picks its branch by Multi() or by testing m_line.
void EditControl::Create(const CREATESTRUCT* cs)
{
    DWORD style = static_cast<DWORD>(cs->style);
    bool frame = (style & WS_BORDER) || (cs->dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if ((style & ES_MULTILINE) || m_rich)
    {
        m_text = new QPlainTextEdit;
        m_text->setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
        // An edit that scrolls sideways keeps long lines whole; otherwise lines wrap at the
        // widget's width.
        m_text->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL))
                                    ? QPlainTextEdit::NoWrap
                                    : QPlainTextEdit::WidgetWidth);
        m_text->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAlwaysOff);
        m_text->setReadOnly(style & ES_READONLY);
        m_text->setUndoRedoEnabled(true);
        // 0xFFFFFFFF stands for no limit, and ReplaceSelection skips its byte count for that
        // value. The rich limit is in characters.
        m_limit = m_rich ? 32767 : 0xFFFFFFFFu;
        SetEngine(m_text);
    }
    else
    {
        m_line = new QLineEdit;
        m_line->setFrame(frame);
        m_line->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            m_line->setEchoMode(QLineEdit::Password);
        Qt::Alignment align = Qt::AlignLeft;
        if (style & ES_CENTER)
            align = Qt::AlignHCenter;
        else if (style & ES_RIGHT)
            align = Qt::AlignRight;
        m_line->setAlignment(align | Qt::AlignVCenter);
        // This cap counts UTF-16 units inside QLineEdit and is separate from m_limit, which
        // ReplaceSelection checks in bytes.
        m_line->setMaxLength(32767);
        SetEngine(m_line);
    }
    // lpszName may hold a resource number in place of a pointer, which must not be read as a
    // string.
    if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        SetText(Transform(FromGbk(cs->lpszName)));
    m_modified = false;
}

// Replaces the whole text, which also empties the engine's undo history. It expects text that has
// been through Transform, does not apply m_limit, and leaves the modified flag and the
// notifications to the caller.
void EditControl::SetText(const QString& s)
{
    if (Multi())
        m_text->setPlainText(s);
    else
        m_line->setText(s);
    // QLineEdit::setText leaves the caret at the end, so it is moved to the start here for both
    // engines.
    SetSelectionUnits(0, 0);
    SyncWindowText();
}

// Gives the selection as indexes into Text(), with start not above end whichever way it was made.
// With nothing selected both are the caret.
void EditControl::SelectionUnits(int& start, int& end) const
{
    if (Multi())
    {
        QTextCursor c = m_text->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
        return;
    }
    // QLineEdit reports -1 as the selection start when nothing is selected, so that case has to
    // use the caret instead.
    if (m_line->hasSelectedText())
    {
        start = m_line->selectionStart();
        end = start + static_cast<int>(m_line->selectedText().size());
    }
    else
    {
        start = end = m_line->cursorPosition();
    }
}

// Selects from start to end with the caret at end; start may be the larger. Both are clamped
// first, so callers may pass indexes outside the text.
void EditControl::SetSelectionUnits(int start, int end)
{
    int len = static_cast<int>(Text().size());
    start = std::clamp(start, 0, len);
    end = std::clamp(end, 0, len);
    if (Multi())
    {
        QTextCursor c = m_text->textCursor();
        // The first call moves anchor and caret together; the second leaves the anchor at start
        // and moves only the caret.
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        m_text->setTextCursor(c);
    }
    else
    {
        // The caret ends at `end`, as EM_SETSEL leaves it.
        if (start == end)
            m_line->setCursorPosition(end);
        else
            m_line->setSelection(start, end - start);
    }
}

// Puts s in place of the selection, cut to what the limit allows. False means that nothing was
// inserted and the selection is still there, so the caller must not call Changed(); after true the
// caller must, as no change is announced here. s must already be transformed.
bool EditControl::ReplaceSelection(QString s, bool user)
{
    int start, end;
    SelectionUnits(start, end);
    QString text = Text();
    if (m_rich)
    {
        // Selected characters are about to go, so they count as room: limit 10, 8 characters and 3
        // selected leave 5.
        const long long room =
            std::max<long long>(0, static_cast<long long>(m_limit) - text.size() + (end - start));
        if (s.size() > room)
        {
            s.truncate(static_cast<int>(room));
            // A cut between the two halves of a surrogate pair would leave a broken character, so
            // the first half goes too. With no room s is empty and back() must not be called.
            if (room > 0 && s.back().isHighSurrogate())
                s.chop(1);
            // The parent's handler may destroy the edit, so Alive() is asked before the object is
            // used again.
            Notify(EN_MAXTEXT);
            if (!Alive() || s.isEmpty())
                return false;
        }
    }
    else if (m_limit != 0xFFFFFFFFu)
    {
        // The same sum in GBK bytes: limit 10, 8 bytes of text and 2 bytes selected leave 4.
        long long room = static_cast<long long>(m_limit) - GbkLength(text) +
                         GbkLength(text.mid(start, end - start));
        if (Multi())
        {
            // Line ends count as CR LF.
            room -= text.count(QLatin1Char('\n')) - text.mid(start, end - start).count('\n');
        }
        // The text can already be over the limit, because SetText does not check it and
        // EM_LIMITTEXT does not shorten what is there.
        if (room < 0)
            room = 0;
        if (GbkLength(s) + (Multi() ? s.count('\n') : 0) > room)
        {
            // Keep what fits, whole characters only; in a multi-line field each line end
            // takes two bytes and is kept whole or not at all.
            int units;
            if (Multi())
            {
                // The cut is found in the CR LF form and mapped back. For "ab\ncd" with room 3 the
                // cut falls between CR and LF and steps back to 2, keeping "ab"; with room 4 it is
                // 4, less one added CR, keeping "ab\n".
                QString crlf = s;
                crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
                int cut = UnitsOfGbkOffset(crlf, static_cast<int>(room));
                if (cut > 0 && cut < crlf.size() && crlf[cut - 1] == QLatin1Char('\r') &&
                    crlf[cut] == QLatin1Char('\n'))
                    --cut;
                units = cut - static_cast<int>(crlf.left(cut).count(QLatin1Char('\n')));
            }
            else
                units = UnitsOfGbkOffset(s, static_cast<int>(room));
            s.truncate(units);
            Notify(EN_MAXTEXT);
            if (!Alive())
                return false;
            if (s.isEmpty())
                return false;
        }
    }
    (void)user;
    // Both engines delete the selected text before inserting, so an empty s is a plain deletion.
    if (Multi())
        m_text->textCursor().insertText(s);
    else
        m_line->insert(s);
    return true;
}

// Follows an edit that changed the text. The flag and the window text are updated before the
// parent is told, since its handler may query them, and the notification comes last because that
// handler may destroy the edit.
void EditControl::Changed()
{
    m_modified = true;
    SyncWindowText();
    Invalidate();
    NotifyChange();
}

// A plain edit sends both notifications; a rich one sends those its event mask asks for.
void EditControl::NotifyChange()
{
    if (!m_rich || (m_eventMask & ENM_UPDATE))
        Notify(EN_UPDATE);
    // The EN_UPDATE handler may have destroyed the window, hence the second look at Alive().
    if (Alive() && (!m_rich || (m_eventMask & ENM_CHANGE)))
        Notify(EN_CHANGE);
}

// Enters one typed character through Transform and ReplaceSelection, and beeps when it is refused
// by style or for lack of room. The digit test covers typing only: WM_PASTE and EM_REPLACESEL go
// to ReplaceSelection directly.
void EditControl::TypeChar(QString c)
{
    DWORD style = Style();
    if (style & ES_READONLY)
    {
        MessageBeep(0);
        return;
    }
    if ((style & ES_NUMBER) && !(c.size() == 1 && c[0] >= '0' && c[0] <= '9'))
    {
        MessageBeep(0);
        return;
    }
    if (ReplaceSelection(Transform(c), true))
        Changed();
    else
        MessageBeep(0);
}

// Handles the editing and caret keys that do not arrive as WM_CHAR; other keys are ignored here.
void EditControl::OnKeyDown(UINT vk)
{
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    switch (vk)
    {
    case VK_DELETE:
        if (Style() & ES_READONLY)
            return;
        if (shift)
        {
            SendMessage(m_hwnd, WM_CUT, 0, 0);
            return;
        }
        {
            // The engine deletes by itself and does not report back, so the text is compared
            // before and after. Delete at the end of the text then sends no EN_CHANGE.
            QString before = Text();
            ForwardKey(Engine(), vk, true);
            if (Text() != before)
                Changed();
        }
        return;
    case VK_INSERT:
        if (ctrl)
            SendMessage(m_hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessage(m_hwnd, WM_PASTE, 0, 0);
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        // These move the caret or the selection and leave the text alone, so a repaint is enough.
        ForwardKey(Engine(), vk, true);
        Invalidate();
        return;
    }
}

// Translates edit messages into calls on the engine. Positions are converted on the way in and
// out, so the helpers work on indexes into Text(). Where a notification is sent it comes after the
// state changes, as the parent's handler may act on the edit.
LRESULT EditControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NCCREATE:
        // The engine has to exist before the handlers below can use it, so it is built in the
        // first creation step.
        Create(reinterpret_cast<const CREATESTRUCT*>(lParam));
        return Default(msg, wParam, lParam) ? TRUE : FALSE;
    case WM_SETTEXT:
    {
        const char* s = reinterpret_cast<const char*>(lParam);
        SetText(Transform(FromGbk(s ? s : "")));
        // Text set by the program does not count as an edit, so the flag is cleared before the
        // handlers of NotifyChange can ask for it.
        m_modified = false;
        Invalidate();
        NotifyChange();
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // Default answers from the window record, so the record is refreshed first.
        SyncWindowText();
        return Default(msg, wParam, lParam);
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(m_hwnd, &ps);
        DWORD style = Style();
        // Windows asks for a read-only or disabled edit's colours with the static control's
        // message.
        bool grey = (style & (ES_READONLY | WS_DISABLED));
        HBRUSH brush = CtlColor(grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, hdc);
        ApplyColors(hdc, brush, QPalette::Text, QPalette::Base);
        if (m_line)
        {
            // The margin is worked out from the widget's rectangle, so the geometry must be
            // current before centring, and centring must precede drawing.
            SyncEngineGeometry();
            CentreLineInk(m_line);
        }
        RenderEngine(hdc);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_GETDLGCODE:
    {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        // Claiming all keys keeps a dialog from taking Enter for its default button.
        if (Multi() && (Style() & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
    {
        // The engine learns of the Win32 focus through an event made here.
        QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(Engine(), &e);
        Invalidate();
        Notify(EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
    {
        // Drops a half-received character; otherwise the first byte typed after the focus returns
        // would be paired with it.
        m_lead = 0;
        QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(Engine(), &e);
        Invalidate();
        Notify(EN_KILLFOCUS);
        return 0;
    }
    case WM_CHAR:
    {
        auto b = static_cast<unsigned char>(wParam & 0xFF);
        // A two-byte GBK character arrives as two messages: 0xC4 is stored, then 0xE3 completes
        // it. This test must come before the others, because a second byte may itself look like a
        // lead byte or an ASCII character.
        if (m_lead)
        {
            char two[3] = {static_cast<char>(m_lead), static_cast<char>(b), 0};
            m_lead = 0;
            TypeChar(FromGbk(two));
            return 0;
        }
        if (b >= 0x81 && b <= 0xFE)
        {
            m_lead = b;
            return 0;
        }
        switch (b)
        {
        case 0x08: // backspace
            if (!(Style() & ES_READONLY))
            {
                // As with Delete, only a real change is announced: backspace at the very start
                // sends nothing.
                QString before = Text();
                ForwardKey(Engine(), VK_BACK, true);
                if (Text() != before)
                    Changed();
            }
            return 0;
        // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as control characters and share the handling of
        // the matching messages.
        case 0x03:
            SendMessage(m_hwnd, WM_COPY, 0, 0);
            return 0;
        case 0x16:
            SendMessage(m_hwnd, WM_PASTE, 0, 0);
            return 0;
        case 0x18:
            SendMessage(m_hwnd, WM_CUT, 0, 0);
            return 0;
        case 0x1A:
            SendMessage(m_hwnd, WM_UNDO, 0, 0);
            return 0;
        case '\r':
        case '\n':
            // Enter adds the lone '\n' that the engine stores; a single-line edit ignores it.
            if (Multi())
                TypeChar(QStringLiteral("\n"));
            return 0;
        case '\t':
            if (Multi())
                TypeChar(QStringLiteral("\t"));
            return 0;
        }
        // Remaining control characters, such as Escape (0x1B), insert nothing.
        if (b < 0x20 || b == 0x7F)
            return 0;
        TypeChar(QString(QChar(b)));
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        // Taking the focus notifies the parent, whose handler may have destroyed the edit.
        if (!Alive())
            return 0;
        // With the mouse captured, a drag that leaves the window goes on selecting. m_captured
        // marks the drag, and moves reach the engine only while it is set.
        SetCapture(m_hwnd);
        m_captured = true;
        ForwardMouse(MouseTarget(), msg, wParam, lParam);
        Invalidate();
        return 0;
    case WM_MOUSEMOVE:
        if (m_captured && (wParam & MK_LBUTTON))
        {
            ForwardMouse(MouseTarget(), msg, wParam, lParam);
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_captured)
        {
            m_captured = false;
            ForwardMouse(MouseTarget(), msg, wParam, lParam);
            // Released only if this window still holds it, so that another window's capture is
            // left alone.
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            Invalidate();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends the drag, so later moves are no longer forwarded.
        m_captured = false;
        return 0;
    case EM_GETSEL:
    {
        int s, e;
        SelectionUnits(s, e);
        QString t = Text();
        int bs = GbkOffsetOf(t, s), be = GbkOffsetOf(t, e);
        if (m_rich)
        {
            bs = s; // a rich edit counts characters
            be = e;
        }
        else if (Multi())
        {
            // Adds the CR of each line end before the position: with the 'b' of "a\nbc" selected,
            // 2 and 3 become 3 and 4.
            bs += static_cast<int>(t.left(s).count('\n'));
            be += static_cast<int>(t.left(e).count('\n'));
        }
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(bs);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(be);
        // The return value has 16 bits for each position, so larger ones are held at 65535; the
        // two pointers receive the full values.
        return MAKELRESULT(std::min(bs, 0xFFFF), std::min(be, 0xFFFF));
    }
    case EM_SETSEL:
    {
        auto start = static_cast<int>(static_cast<INT_PTR>(wParam));
        auto end = static_cast<int>(static_cast<INT_PTR>(lParam));
        QString t = Text();
        auto toUnits = [&](int bytes) { return UnitsOfPosition(bytes); };
        // A start of -1 removes the selection and leaves the caret at its end. A negative end
        // means the end of the text, so 0 and -1 select everything.
        if (start == -1)
        {
            int s, e;
            SelectionUnits(s, e);
            SetSelectionUnits(e, e);
        }
        else
        {
            int su = toUnits(start);
            int eu = end < 0 ? static_cast<int>(t.size()) : toUnits(end);
            SetSelectionUnits(su, eu);
        }
        Invalidate();
        return 0;
    }
    case EM_REPLACESEL:
    {
        const char* s = reinterpret_cast<const char*>(lParam);
        // The read-only style is not tested here: it stops the user's edits, not the program's.
        if (ReplaceSelection(Transform(FromGbk(s ? s : "")), false))
            Changed();
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. For a plain multi-line edit that is the value
        // ReplaceSelection takes as unlimited.
        if (m_rich)
            m_limit = wParam ? static_cast<UINT>(wParam) : 65536;
        else
            m_limit = wParam ? static_cast<UINT>(wParam) : (Multi() ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(m_limit);
    case EM_SCROLLCARET:
        if (Multi())
            m_text->ensureCursorVisible();
        Invalidate();
        return TRUE;
    case EM_GETMODIFY:
        return m_modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    case EM_SETREADONLY:
        // Both places must agree: the style is what the typing, cut and paste code here reads,
        // while the engine's own flag governs the keys forwarded to it.
        if (WindowRec* w = Win(m_hwnd))
            w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        if (Multi())
            m_text->setReadOnly(wParam != 0);
        else
            m_line->setReadOnly(wParam != 0);
        Invalidate();
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (m_line)
        {
            // The character is kept only to be reported by EM_GETPASSWORDCHAR; the echo mode
            // decides what is drawn. The style bit set below also makes WM_COPY refuse.
            m_passwordChar = static_cast<char>(wParam);
            m_line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
            if (WindowRec* w = Win(m_hwnd))
                w->style = wParam ? (w->style | ES_PASSWORD) : (w->style & ~ES_PASSWORD);
            Invalidate();
        }
        return 0;
    case EM_GETPASSWORDCHAR:
        return (Style() & ES_PASSWORD) ? static_cast<unsigned char>(m_passwordChar) : 0;
    case EM_CANUNDO:
        return Multi() ? m_text->document()->isUndoAvailable() : m_line->isUndoAvailable();
    case EM_UNDO:
    case WM_UNDO:
    {
        // Undo may have nothing to take back, so the change is announced only if the text differs.
        QString before = Text();
        if (Multi())
            m_text->undo();
        else
            m_line->undo();
        if (Text() != before)
            Changed();
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
        if (Multi())
        {
            m_text->document()->clearUndoRedoStacks();
        }
        else
        {
            // QLineEdit keeps its history until the text is set again.
            int s, e;
            // Setting the text moves the caret, so the selection is saved and put back around it.
            SelectionUnits(s, e);
            m_line->setText(m_line->text());
            SetSelectionUnits(s, e);
        }
        return 0;
    case EM_GETLINECOUNT:
        // An empty edit still has one line.
        return Multi() ? std::max<LRESULT>(1, static_cast<LRESULT>(VisualLines().size())) : 1;
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    {
        // Lines as shown: a wrapped paragraph is several lines.
        const auto arg = static_cast<int>(static_cast<INT_PTR>(wParam));
        int s, e;
        SelectionUnits(s, e);
        if (!Multi())
        {
            const int len = PositionOfUnits(static_cast<int>(Text().size()));
            if (msg == EM_LINELENGTH)
                return len;
            return msg == EM_LINEINDEX && arg > 0 ? -1 : 0;
        }
        const std::vector<VisualLine> lines = VisualLines();
        if (lines.empty())
            return msg == EM_LINEINDEX && arg > 0 ? -1 : 0;
        // A negative argument means the line where the selection starts.
        if (msg == EM_LINEFROMCHAR)
            return VisualLineOfUnits(lines, arg < 0 ? s : UnitsOfPosition(arg));
        int line = 0;
        if (msg == EM_LINEINDEX)
        {
            line = arg < 0 ? VisualLineOfUnits(lines, s) : arg;
            if (line >= static_cast<int>(lines.size()))
                return -1;
            return PositionOfUnits(lines[static_cast<size_t>(line)].start);
        }
        line = VisualLineOfUnits(lines, arg < 0 ? s : UnitsOfPosition(arg));
        const VisualLine& vl = lines[static_cast<size_t>(line)];
        QString piece = Text().mid(vl.start, vl.length);
        while (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        // A line of two Chinese characters is 4 long in a plain edit and 2 in a rich one.
        return m_rich ? piece.size() : GbkLength(piece);
    }
    case EM_POSFROMCHAR:
    {
        // The top-left of the character in client coordinates; -1 past the end.
        const QString t = Text();
        const int units = UnitsOfPosition(static_cast<int>(static_cast<INT_PTR>(wParam)));
        if (static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 || units >= t.size())
            return -1;
        int x = 0, y = 0;
        if (Multi())
        {
            const std::vector<VisualLine> lines = VisualLines();
            if (lines.empty())
                return -1;
            // In the GDI metrics of the edit's font (lines tmHeight apart, x the extent of the
            // line's text before it), so that text drawn beside the edit lines up with it.
            const int index = VisualLineOfUnits(lines, units);
            const VisualLine& vl = lines[static_cast<size_t>(index)];
            HDC hdc = ::GetDC(m_hwnd);
            HGDIOBJ old =
                ::SelectObject(hdc, FontHandle() ? FontHandle() : ::GetStockObject(SYSTEM_FONT));
            TEXTMETRIC tm{};
            ::GetTextMetrics(hdc, &tm);
            // Converted to GBK because the ANSI measuring call takes bytes and a byte count.
            const std::string before = ToGbk(t.mid(vl.start, units - vl.start));
            SIZE extent{};
            ::GetTextExtentPoint32(hdc, before.c_str(), static_cast<int>(before.size()), &extent);
            ::SelectObject(hdc, old);
            ::ReleaseDC(m_hwnd, hdc);
            x = extent.cx;
            y = (index - m_text->verticalScrollBar()->value()) * tm.tmHeight;
        }
        else
        {
            // From the caret's rectangle, moved by the advance between caret and character.
            const QRect caretRect = m_line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const QFontMetrics fm(m_line->font());
            const int caret = m_line->cursorPosition();
            // With the caret rectangle at 40, an advance of 28 up to the caret and 7 up to the
            // character, x is 40 + 7 - 28 = 19. This follows sideways scrolling, as the caret's
            // rectangle already includes it.
            x = caretRect.left() + fm.horizontalAdvance(t.left(units)) -
                fm.horizontalAdvance(t.left(caret));
            y = caretRect.top();
        }
        // Each coordinate is cut to 16 bits, so -16 is returned as 0xFFF0 and the caller has to
        // read the halves as signed.
        return MAKELRESULT(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    case EM_GETFIRSTVISIBLELINE:
        // The scroll bar's value is a line number, so it is the answer as it stands.
        return Multi() ? m_text->verticalScrollBar()->value() : 0;
    case EM_LINESCROLL:
        if (Multi())
            m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->value() +
                                                  static_cast<int>(lParam));
        Invalidate();
        return TRUE;
    case EM_SETMARGINS:
        if (m_line)
        {
            // Starts from the current margins so that the side not named in wParam, and the top
            // margin set by CentreLineInk, are kept.
            QMargins m = m_line->textMargins();
            if (wParam & EC_LEFTMARGIN)
                m.setLeft(LOWORD(lParam));
            if (wParam & EC_RIGHTMARGIN)
                m.setRight(HIWORD(lParam));
            m_line->setTextMargins(m);
            Invalidate();
        }
        return 0;
    case WM_COPY:
    {
        // Password text must not reach the clipboard in the clear.
        if (Style() & ES_PASSWORD)
            return 0;
        int s, e;
        SelectionUnits(s, e);
        if (e > s)
            QGuiApplication::clipboard()->setText(Text().mid(s, e - s));
        return 0;
    }
    case WM_CUT:
    case WM_CLEAR:
    {
        if (Style() & ES_READONLY)
            return 0;
        int s, e;
        SelectionUnits(s, e);
        if (e <= s)
            return 0;
        // WM_COPY reads the selection, so it has to run before the deletion.
        if (msg == WM_CUT)
            SendMessage(m_hwnd, WM_COPY, 0, 0);
        // An empty string fits any limit, so the result needs no test.
        ReplaceSelection(QString(), false);
        Changed();
        return 0;
    }
    case WM_PASTE:
    {
        if (Style() & ES_READONLY)
            return 0;
        QString clip = QGuiApplication::clipboard()->text();
        // An empty clipboard leaves the selection untouched instead of deleting it. Transform cuts
        // a paste into a single-line edit at the first line end.
        if (!clip.isEmpty() && ReplaceSelection(Transform(clip), true))
            Changed();
        return 0;
    }
    }
    return Control::WndProc(msg, wParam, lParam);
}

void RegisterEditClass()
{
    // Windows sends WM_LBUTTONDBLCLK, which WndProc forwards to the engine, only to classes with
    // CS_DBLCLKS.
    RegisterControlClass("Edit", ControlProc<EditControl>, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
}

} // namespace pelvar::win
