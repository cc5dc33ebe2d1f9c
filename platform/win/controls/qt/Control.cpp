// The control framework: the object of each control window, its engine widget, and the class
// registration of the standard controls.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/win/controls/qt/Control.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/ResourceCore.h"

namespace pelvar::win
{

namespace
{

// Shared so that a control destroyed inside one of its own notifications stays alive until
// the outermost message of it returns.
std::unordered_map<HWND, std::shared_ptr<Control>>& Controls()
{
    // Being local to the function, the map is built on the first call, so a lookup made while
    // other statics are still being set up finds it ready.
    static std::unordered_map<HWND, std::shared_ptr<Control>> map;
    return map;
}

Qt::KeyboardModifiers KeyModifiers()
{
    // GetKeyState keeps the held state in the high bit and the toggle state in the low one, hence
    // the 0x8000 mask. The state belongs to the message being handled, not to the instant of the
    // call.
    Qt::KeyboardModifiers m;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= Qt::ControlModifier;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= Qt::AltModifier;
    return m;
}

// Gives 0 for a key without an entry. ForwardKey reads that 0 as "not mine" and returns false, so
// a key added here starts reaching the engines of the controls that forward it.
int QtKeyOf(UINT vk)
{
    switch (vk)
    {
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    }
    return 0;
}

} // namespace

Control::~Control() = default;

LRESULT Control::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_SETFONT:
        // The handle is stored without taking ownership, as Win32 expects: the program that sent
        // it deletes the font. It has to be stored before QtFont() runs, because that reads m_font
        // through FontHandle().
        m_font = reinterpret_cast<HFONT>(wParam);
        if (m_engine)
            m_engine->setFont(QtFont());
        if (LOWORD(lParam))
            Invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_SIZE:
        SyncEngineGeometry();
        Invalidate();
        return Default(msg, wParam, lParam);
    case WM_ENABLE:
        if (m_engine)
            m_engine->setEnabled(wParam != 0);
        Invalidate();
        return Default(msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // the paint fills everything
    }
    return Default(msg, wParam, lParam);
}

// Yields 0 once the window record is gone, so a style test made after destruction simply finds no
// bits set.
DWORD Control::Style() const
{
    WindowRec* w = Win(m_hwnd);
    return w ? w->style : 0;
}

int Control::Id() const
{
    WindowRec* w = Win(m_hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

HWND Control::NotifyTarget() const
{
    WindowRec* w = Win(m_hwnd);
    if (!w)
        return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

void Control::Notify(WORD code)
{
    // The send is synchronous, so the parent's handler runs to its end before this returns and may
    // destroy this control. A caller that goes on to touch the window should test Alive() first.
    HWND parent = NotifyTarget();
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code),
                    reinterpret_cast<LPARAM>(m_hwnd));
}

// Fills in the sender and its id; the caller sets the code beforehand. For a larger notification
// pass its leading NMHDR, since the receiver casts lParam back to the whole structure. Without a
// target the answer is 0.
LRESULT Control::NotifyNM(NMHDR& hdr)
{
    HWND parent = NotifyTarget();
    hdr.hwndFrom = m_hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(Id());
    return parent ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

HBRUSH Control::CtlColor(UINT msg, HDC hdc)
{
    HWND parent = NotifyTarget();
    LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(hdc),
                                     reinterpret_cast<LPARAM>(m_hwnd))
                       : 0;
    // A zero answer means that the parent chose no brush, or that there is no parent. The default
    // procedure is then asked the same question, so hdc also gets its default colours.
    if (!r)
        r = DefWindowProc(m_hwnd, msg, reinterpret_cast<WPARAM>(hdc),
                          reinterpret_cast<LPARAM>(m_hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

void Control::Invalidate()
{
    if (Alive())
        InvalidateRect(m_hwnd, nullptr, FALSE);
}

QSize Control::ClientSize() const
{
    WindowRec* w = Win(m_hwnd);
    // The qualified name picks the free function; unqualified, the call would find this member
    // instead.
    return w ? pelvar::win::ClientSize(w) : QSize();
}

HFONT Control::FontHandle() const
{
    return m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

QFont Control::QtFont() const
{
    // The font object is looked up again on each call, so a handle that no longer names a font
    // falls back to the application font.
    if (GdiObject* o = ObjOf(FontHandle(), GdiType::Font); o && o->fontInfo)
        return o->fontInfo->font;
    return QApplication::font();
}

void Control::SetEngine(QWidget* engine)
{
    // Takes ownership and deletes the previous engine; null just removes it. The pointer is stored
    // first because SyncEngineGeometry works on m_engine.
    m_engine.reset(engine);
    if (!engine)
        return;
    engine->setAttribute(Qt::WA_DontShowOnScreen);
    // Win32 focus stays with the control's window, and keys reach the engine through ForwardKey,
    // so the widget must not take Qt focus itself.
    engine->setFocusPolicy(Qt::NoFocus);
    engine->setFont(QtFont());
    SyncEngineGeometry();
}

void Control::SyncEngineGeometry()
{
    if (!m_engine)
        return;
    QSize size = ClientSize();
    if (m_engine->size() != size)
    {
        // Read before resize(), since the event has to carry the size the engine is leaving.
        QSize old = m_engine->size();
        m_engine->resize(size);
        // A widget that is never shown lays itself out only when told of its size.
        QResizeEvent e(size, old);
        QCoreApplication::sendEvent(m_engine.get(), &e);
    }
    // The enabled state is taken from the style bits each time, so an engine set on an already
    // disabled window starts out disabled without waiting for WM_ENABLE.
    if (WindowRec* w = Win(m_hwnd))
        m_engine->setEnabled(!(w->style & WS_DISABLED));
}

void Control::RenderEngine(HDC hdc, bool bBackground)
{
    if (!m_engine)
        return;
    DcRec* dc = Dc(hdc);
    if (!dc)
        return;
    // Size and enabled state are brought up to date before drawing, so the picture fits the client
    // area even if no WM_SIZE has passed through since it changed.
    SyncEngineGeometry();
    DcPainter painter(dc);
    if (!painter.ok())
        return;
    m_engine->render(&painter.p(), QPoint(0, 0), QRegion(),
                     bBackground ? QWidget::DrawWindowBackground | QWidget::DrawChildren
                                 : QWidget::RenderFlags(QWidget::DrawChildren));
}

void Control::ApplyColors(HDC hdc, HBRUSH brush, QPalette::ColorRole textRole,
                          QPalette::ColorRole backRole)
{
    if (!m_engine)
        return;
    QPalette pal = m_engine->palette();
    QColor text = ToQColor(GetTextColor(hdc));
    pal.setColor(textRole, text);
    if (GdiObject* b = ObjOf(brush, GdiType::Brush))
    {
        // A system colour brush holds an index and is resolved now, so it follows the current
        // scheme; other brushes carry their own colour.
        QColor back = ToQColor(b->sysColorIndex >= 0 ? SysColor(b->sysColorIndex) : b->color);
        // A hollow or pattern brush (a picture of what lies behind) sets no colour.
        if (b->brushStyle != BS_NULL && b->brushStyle != BS_PATTERN)
        {
            pal.setColor(backRole, back);
            if (backRole != QPalette::Window)
                pal.setColor(QPalette::Window, back);
        }
    }
    // Setting a palette makes Qt send change events and schedule an update. Skipping an equal one
    // keeps a control that calls this while painting from causing that work on each paint.
    if (pal != m_engine->palette())
        m_engine->setPalette(pal);
}

void Control::ForwardMouse(QWidget* target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return;
    // The words are signed: with the mouse captured, a point left of or above the window is
    // negative. A low word of 0xFFFB must become -5, not 65531.
    QPoint pos(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    // The message position is relative to the engine, which fills the client area. For a child
    // such as a viewport it is shifted by the child's place, so the target must be a descendant of
    // the engine.
    if (target != m_engine.get() && m_engine)
        pos = target->mapFrom(m_engine.get(), pos);
    // A message the switch does not list goes out as a move with no button. The buttons held down
    // are taken separately from wParam, so a drag still shows its button.
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg)
    {
    case WM_LBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        break;
    case WM_LBUTTONDBLCLK:
        type = QEvent::MouseButtonDblClick;
        button = Qt::LeftButton;
        break;
    case WM_LBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        break;
    case WM_RBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::RightButton;
        break;
    case WM_RBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::RightButton;
        break;
    }
    Qt::MouseButtons buttons;
    if (wParam & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (wParam & MK_RBUTTON)
        buttons |= Qt::RightButton;
    Qt::KeyboardModifiers mods;
    if (wParam & MK_SHIFT)
        mods |= Qt::ShiftModifier;
    if (wParam & MK_CONTROL)
        mods |= Qt::ControlModifier;
    QPointF local(pos);
    QPointF global(target->mapToGlobal(pos));
    QMouseEvent e(type, local, global, button, buttons, mods);
    QCoreApplication::sendEvent(target, &e);
}

// True means that the key has an entry and was sent, not that the engine made use of it.
bool Control::ForwardKey(QWidget* target, UINT vk, bool down)
{
    int key = QtKeyOf(vk);
    if (!target || !key)
        return false;
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, KeyModifiers());
    QCoreApplication::sendEvent(target, &e);
    return true;
}

LRESULT RunControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ControlFactory make)
{
    auto& map = Controls();
    // The object is made at WM_NCCREATE. Messages that come earlier, such as WM_GETMINMAXINFO,
    // find no entry below and get the default handling.
    if (msg == WM_NCCREATE && !map.count(hwnd))
    {
        std::shared_ptr<Control> c(make(hwnd));
        if (auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam))
            (void)cs;
        map[hwnd] = c;
    }
    auto it = map.find(hwnd);
    if (it == map.end())
        return DefWindowProc(hwnd, msg, wParam, lParam);
    std::shared_ptr<Control> keep = it->second;
    LRESULT r = keep->WndProc(msg, wParam, lParam);
    // Erased by handle rather than through the iterator: the control's own handling may have
    // created or destroyed other controls, and an insertion can rehash the map and invalidate it.
    // The local pointer keeps the object alive until this function returns.
    if (msg == WM_NCDESTROY)
        map.erase(hwnd);
    return r;
}

// The pointer is borrowed. It can dangle once the window is destroyed, so look it up again after
// sending a message instead of holding on to it.
Control* ControlOf(HWND hwnd)
{
    auto& map = Controls();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second.get();
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, LPCTSTR cursor)
{
    WNDCLASS wc{};
    // CS_GLOBALCLASS lets windows be created from the class whatever module instance the caller
    // passes.
    wc.style = classStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

void RegisterStandardControls()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a nested call returns at once.
    done = true;
    // One line per control class; a new control adds its own here.
    RegisterEditClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterProgressClass();
    RegisterUpDownClass();
    RegisterHeaderClass();
    RegisterListViewClass();
    // Tooltips, rich edits, date-time pickers.
    RegisterToolTipClass();
    RegisterDateTimeClass();
    RegisterRichEditClass();
    InstallResourceLoader();
}

int CompareNoCase(const std::string& a, const std::string& b, size_t n)
{
    // Compares the common length first, then lets length decide. With n = 3, "abcd" and "ABCx" are
    // equal, because three bytes matched; "ab" against "abc" gives -1, because the shorter text
    // ran out before n.
    size_t len = std::min({a.size(), b.size(), n});
    for (size_t i = 0; i < len; ++i)
    {
        int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca < 0x80)
            ca = std::tolower(ca);
        if (cb < 0x80)
            cb = std::tolower(cb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (n != std::string::npos && len == n)
        return 0;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int ListScrollBar::ThumbHeight() const
{
    const int len = track.bottom - track.top;
    // The thumb takes the visible share of the track, but at least 10 pixels. A 200 pixel track
    // with 50 rows, 10 of them visible, gives 200 * 10 / 50 = 40. When all rows fit, it fills the
    // track.
    return count > visible ? std::max(10, len * visible / std::max(1, count)) : len;
}

int ListScrollBar::ThumbOffset() const
{
    const int len = track.bottom - track.top;
    // The thumb travels over the track less its own height while top runs from 0 to count -
    // visible. With a track of 200, a thumb of 40, 50 rows and 10 visible, top = 20 gives 160 * 20
    // / 40 = 80.
    return count > visible ? (len - ThumbHeight()) * top / std::max(1, count - visible) : 0;
}

void ListScrollBar::Paint(HDC hdc) const
{
    FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (count <= visible)
        return;
    const int y = track.top + ThumbOffset();
    RECT t{track.left + 2, y, track.right - 2, y + ThumbHeight()};
    FillRect(hdc, &t, GetSysColorBrush(COLOR_BTNSHADOW));
}

int ListScrollBar::PageTo(int y) const
{
    // The result is not limited to the valid rows: top = 5 with 10 visible pages up to -5, so the
    // caller has to clamp it.
    return y - track.top < ThumbOffset() ? top - visible : top + visible;
}

bool ImageOfHandle(HANDLE h, QImage& out)
{
    // The handle is tried as a bitmap first, then as an icon. When neither fits, out is left as it
    // was.
    if (GdiObject* b = ObjOf(h, GdiType::Bitmap); b && !b->image.isNull())
    {
        out = b->image;
        return true;
    }
    if (const QImage* icon = IconImage(static_cast<HICON>(h), nullptr))
    {
        out = *icon;
        return true;
    }
    return false;
}

int GbkOffsetOf(const QString& s, int units)
{
    // Positions outside the text are clamped to its ends. In "a中b", position 2 gives 3 bytes: one
    // for the letter and two for the Chinese character.
    units = std::clamp(units, 0, static_cast<int>(s.size()));
    return static_cast<int>(ToGbk(s.left(units)).size());
}

int UnitsOfGbkOffset(const QString& s, int bytes)
{
    if (bytes <= 0)
        return 0;
    int acc = 0;
    for (int i = 0; i < s.size();)
    {
        // A surrogate pair is converted as one piece, so the returned position cannot fall between
        // its halves.
        int len = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        int b = static_cast<int>(ToGbk(s.mid(i, len)).size());
        // An offset inside a character goes back to its start: in "中b", byte 1 gives position 0
        // and byte 2 gives position 1. Offsets past the end give the full length.
        if (acc + b > bytes)
            return i;
        acc += b;
        i += len;
        if (acc == bytes)
            return i;
    }
    return static_cast<int>(s.size());
}

int GbkLength(const QString& s)
{
    return static_cast<int>(ToGbk(s).size());
}

} // namespace pelvar::win
