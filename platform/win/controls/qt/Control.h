#pragma once
// The framework of the standard controls. A control is a window class whose class procedure is
// ControlProc<T>: every window of the class owns a T (a Control) made at WM_NCCREATE and
// dropped after WM_NCDESTROY. Messages reach the control the Win32 way (SendMessage, input
// from the window's own WinWidget, through any subclass procedures first); the control keeps
// its state and may drive a hidden Qt widget (the engine) that does the editing and drawing:
// input messages become Qt events sent to the engine, WM_PAINT renders the engine into the
// window's DC. Notifications go to the parent as WM_COMMAND/WM_NOTIFY. See docs/gui-layer.md.
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/win/controls/Controls.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

class Control
{
public:
    explicit Control(HWND hwnd) : m_hwnd(hwnd) {}
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The class procedure's work; what a control leaves goes to Default.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND Hwnd() const { return m_hwnd; }
    bool Alive() const { return Win(m_hwnd) != nullptr; }

protected:
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProc(m_hwnd, msg, wParam, lParam);
    }
    DWORD Style() const;
    int Id() const;
    // The window notifications go to: the parent, or the owner of a pop-up.
    HWND NotifyTarget() const;
    // WM_COMMAND (id, code) to the parent.
    void Notify(WORD code);
    LRESULT NotifyNM(NMHDR& hdr);
    // Asks the parent for the colours (WM_CTLCOLOR*); sets up hdc and returns the brush.
    HBRUSH CtlColor(UINT msg, HDC hdc);
    void Invalidate();
    QSize ClientSize() const;
    // The font of WM_SETFONT, or the default GUI font.
    HFONT FontHandle() const;
    QFont QtFont() const;

    // ---- engine ----
    // The hidden Qt widget behind the control (owned; never shown on screen).
    void SetEngine(QWidget* engine);
    QWidget* Engine() const { return m_engine.get(); }
    // Renders the engine into the DC at its origin; without its background it draws only its
    // own marks (a check box's box and label) over what the DC holds.
    void RenderEngine(HDC hdc, bool bBackground = true);
    // Colours from a WM_CTLCOLOR* answer: text colour of hdc, background of the brush.
    void ApplyColors(HDC hdc, HBRUSH brush, QPalette::ColorRole textRole,
                     QPalette::ColorRole backRole);
    // Input messages as Qt events to the engine (or a child of it, such as a viewport).
    void ForwardMouse(QWidget* target, UINT msg, WPARAM wParam, LPARAM lParam);
    bool ForwardKey(QWidget* target, UINT vk, bool down);
    // Keeps the engine's size, font and enabled state in step with the window.
    void SyncEngineGeometry();

    HWND m_hwnd;
    HFONT m_font = nullptr;

private:
    std::unique_ptr<QWidget> m_engine;
};

using ControlFactory = Control* (*)(HWND);
// Runs one message for a control window (creation, dispatch, clean-up).
LRESULT RunControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ControlFactory make);

template <class T> LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return RunControl(hwnd, msg, wParam, lParam, [](HWND h) -> Control* { return new T(h); });
}

// The control object of a window (null when the window is not a control).
Control* ControlOf(HWND hwnd);
template <class T> T* ControlAs(HWND hwnd)
{
    return dynamic_cast<T*>(ControlOf(hwnd));
}

// Registers a system control class (global, as the system's classes are).
void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, LPCTSTR cursor);
// Registers every standard control class; called once when the application starts.
void RegisterStandardControls();

// Per-class registration functions, listed in RegisterStandardControls.
void RegisterEditClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterListBoxClass(); // "ListBox" and the combo boxes' "ComboLBox"
void RegisterComboBoxClass();
void RegisterProgressClass();
void RegisterUpDownClass();
// The list view and its header.
void RegisterHeaderClass();
void RegisterListViewClass();

// The plain vertical bar the lists draw inside their client area: a track and a thumb whose
// size and place show the visible share of the rows. A click on the track pages towards it.
struct ListScrollBar
{
    static constexpr int kWidth = 16;
    RECT track{};    // the bar's rectangle in client coordinates
    int count = 0;   // rows in all
    int visible = 1; // rows a page shows
    int top = 0;     // the first row shown
    int ThumbHeight() const;
    int ThumbOffset() const; // from the top of the track
    void Paint(HDC hdc) const;
    // The first row after a click at y (client coordinates) on the track.
    int PageTo(int y) const;
};

// Tooltips, rich edits, date-time pickers.
void RegisterToolTipClass();
void RegisterDateTimeClass();
void RegisterRichEditClass();

// The picture behind a bitmap or icon handle (BM_SETIMAGE, STM_SETIMAGE, ...).
bool ImageOfHandle(HANDLE h, QImage& out);

// Item texts compared as the lists do (lstrcmpi on GBK texts): ASCII letters without case,
// other bytes as they are; with n, only the first n bytes.
int CompareNoCase(const std::string& a, const std::string& b, size_t n = std::string::npos);

// GBK byte offsets <-> UTF-16 positions of a text.
int GbkOffsetOf(const QString& s, int units);
int UnitsOfGbkOffset(const QString& s, int bytes);
int GbkLength(const QString& s);

} // namespace pelvar::win
