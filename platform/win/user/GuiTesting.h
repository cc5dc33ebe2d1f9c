#pragma once
// What tests (and tools) use to drive the GUI without a person: answers for modal dialogs and
// message boxes, synthesized input that travels Qt's own event delivery, and pixel access.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/user/WinUser.h"

namespace pelvar
{

enum class ModalKind
{
    Dialog,
    MessageBox,
    Menu,
    // The colour chooser (ChooseColor): the colour it opens with in type, its custom colours in
    // colors; the answer is the colour chosen (a COLORREF), or a negative result for a cancel.
    ColorChooser
};

struct ModalRequest
{
    ModalKind kind;
    UINT id;             // dialog template id (0 for a message box or a template-less dialog)
    HWND hwnd;           // the dialog window (a message box's too, made but not shown yet)
    std::string text;    // message box text (GBK)
    std::string caption; // message box caption (GBK)
    UINT type;           // MB_* flags of a message box
    // A menu (TrackPopupMenu; the result is the command chosen, 0 for none): asked once the
    // pop-up's menu window ("#32768", in hwnd) is shown; the pop-up, its item texts one a line
    // in text, its TPM_* flags in type, and where it pops up (screen). Answering false lets the
    // menu run: the answerer may first drive it (keys and mouse sent or posted to the menu
    // window, screenshots), and the menu loop then handles what was posted.
    HMENU menu = nullptr;
    POINT pt{};
    // A colour chooser's sixteen custom colours as it offers them; empty when it has none.
    std::vector<COLORREF> colors{};
};

// Answers a modal dialog or message box instead of a person: return true with a result to
// answer it. A dialog answered IDOK or IDCANCEL gets that button's WM_COMMAND first (so its
// OnOK/OnCancel run), then is ended with the result if it did not end itself. Return false to
// let the modal loop run (a test then ends it through timers or posted messages).
using ModalAnswerer = std::function<bool(const ModalRequest& request, INT_PTR& result)>;
void SetModalAnswerer(ModalAnswerer answerer);
// Asks the installed answerer; used by the modal loops.
bool TryAnswerModal(const ModalRequest& request, INT_PTR& result);
// Whether an answerer is installed (without one, the offscreen platform dismisses menus).
bool HasModalAnswerer();

class ScopedModalAnswerer
{
public:
    explicit ScopedModalAnswerer(ModalAnswerer answerer) { SetModalAnswerer(std::move(answerer)); }
    ~ScopedModalAnswerer() { SetModalAnswerer(nullptr); }
    ScopedModalAnswerer(const ScopedModalAnswerer&) = delete;
    ScopedModalAnswerer& operator=(const ScopedModalAnswerer&) = delete;
};

// The pixel of a window's own backing image at client coordinates (CLR_INVALID outside).
COLORREF GetWindowPixel(HWND hwnd, int x, int y);
// The same at window coordinates (from the window rectangle's corner): the non-client frame
// that the window painted through GetWindowDC, or its client image inside it.
COLORREF GetWindowFramePixel(HWND hwnd, int x, int y);
// The pixel as the screen shows it, as 0xAARRGGBB (not premultiplied): for a layered window
// with its colour key, constant alpha or per-pixel alpha applied. 0 outside the window.
DWORD GetComposedWindowPixel(HWND hwnd, int x, int y);
// What the window system is handed for a layered top-level window: the pixel of its surface at
// window coordinates (0xAARRGGBB, not premultiplied; its frame, when it has one, around the
// client) and the opacity asked for the whole window. The constant alpha is that opacity, the
// colour key and per-pixel alpha are in the surface.
DWORD GetSurfaceWindowPixel(HWND hwnd, int x, int y);
double GetWindowOpacity(HWND hwnd);
// Whether the window system blends see-through windows with what lies under them (a compositing
// desktop; every platform but an X server without a compositing manager). Where it does not, a
// layered window with a constant alpha below 255 or per-pixel alpha paints itself as that blend
// over a picture of the program's windows below it, taken again when it is shown, moved or
// sized and soon after those windows change.
bool WindowSystemBlends();
// Stands in for the desktop's answer to that question (tests); an empty function asks the
// desktop again. Layered windows shown at the time follow the new answer.
void SetCompositorQuery(std::function<bool()> query);
// The pixel a top-level window's widget puts on the screen at window coordinates (0xAARRGGBB,
// not premultiplied): where the window blends over what lies below, the blend; 0 outside.
DWORD GetShownWindowPixel(HWND hwnd, int x, int y);
// Whether the window system takes a point of a top-level window (widget coordinates, its top-left
// corner at 0, 0) as the window's own: a colour-keyed layered window is shaped to its pixels other
// than the key, which show and take the mouse of what lies under them.
bool WindowShapeContains(HWND hwnd, int x, int y);
// Saves a window with its visible children composed over it as a PNG (UTF-8 path); a layered
// window keeps its transparency.
bool SaveWindowPng(HWND hwnd, const std::string& path);

// The window the window system keeps hwnd above (its transient parent): the owner of an owned
// top-level window once it was shown; nullptr for none.
HWND TransientOwner(HWND hwnd);

// Synthesized input, delivered to the top-level window's Qt window so that Qt picks the child
// under the point as it would for a real mouse. The point is in hwnd's client coordinates.
// msg is one of WM_MOUSEMOVE, WM_LBUTTONDOWN/UP/DBLCLK, WM_RBUTTONDOWN/UP, WM_MBUTTONDOWN/UP;
// mk gives the buttons and keys held (MK_*) besides the one the message implies.
void SimulateMouse(HWND hwnd, UINT msg, POINT clientPt, UINT mk = 0);
void SimulateWheel(HWND hwnd, POINT clientPt, int delta, UINT mk = 0);
// Stands in for the window manager's own move and resize of a top-level window (tests): called
// with the window and the hit-test code (HTCAPTION, HTLEFT, ...) when a drag of its caption or
// border is handed over; true when it took it. An empty function gives the platform's back.
void SetSystemMoveSizeStarter(std::function<bool(HWND, int)> starter);
// A key press or release to the focus window. text is what the key types (GBK), if anything.
// mods: MK_SHIFT, MK_CONTROL, and MK_ALT below.
constexpr UINT MK_ALT = 0x1000;
void SimulateKey(UINT vk, bool down, const char* text = nullptr, UINT mods = 0);
// Text committed by an input method to the focus window (GBK).
void SimulateTextInput(const char* text);

} // namespace pelvar

namespace pelvar
{

// One drawing call made on a window's DCs while recording: the operation ("FillRect",
// "Rectangle", "Line", "Polyline", "Polygon", "Ellipse", "TextOut", "DrawText", "BitBlt",
// "FrameRect", ...), its rectangle in the window's client coordinates, its points, its text
// (GBK) and its colour (brush, pen or text colour).
struct DrawCall
{
    std::string op;
    RECT rect;
    std::vector<POINT> points;
    std::string text;
    COLORREF color;
};

// Records the drawing calls of every DC opened on the window from now on, so that geometry
// tests do not depend on font rasterisation.
void StartDrawRecording(HWND hwnd);
// Returns what was recorded so far and clears it; recording goes on.
std::vector<DrawCall> TakeDrawRecording(HWND hwnd);
void StopDrawRecording(HWND hwnd);

// GDI text and its floor, for benchmarks and tests. The layout cache of GDI text is on by
// default; off, every call lays its text out again as the toolkit's plain text drawing does
// (what the cache must match pixel for pixel). Switching it drops what every thread kept.
void SetTextLayoutCache(bool on);
// Text and solid fills on 32-bit images are written straight into the image by default, with
// the pixels the toolkit's painter gives; off (or PELVAR_GLYPH_BLIT=0 at start), the painter
// draws everything.
void SetGlyphBlitter(bool on);
// Texts the glyph blitter has drawn on this thread so far: tests check that it took theirs.
uint64_t GlyphBlitTexts();
// Simple texts (one glyph a character, no kerning between them) are laid out from what the
// toolkit gave their font's characters and pairs of characters before, without shaping them;
// off (or PELVAR_OWN_TEXT_LAYOUT=0 at start), the toolkit lays out every new text. The first
// texts of each font are checked against the toolkit's layout unless checkFirstTexts is false
// (tests compare the own layout alone).
void SetOwnTextLayout(bool on, bool checkFirstTexts = true);
// Texts laid out that way on this thread so far.
uint64_t OwnLayoutTexts();

// A text laid out once in a DC's current font and drawn from the toolkit's prepared glyphs,
// with none of GDI's per-call work: what text drawing can at best cost.
class PreparedText
{
public:
    PreparedText(HDC hdc, const char* text, int len = -1);
    ~PreparedText();
    PreparedText(const PreparedText&) = delete;
    PreparedText& operator=(const PreparedText&) = delete;
    int Width() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    friend void DrawPreparedTexts(HDC, const PreparedText* const*, const POINT*, int);
};

// Draws n prepared texts, each with its top-left corner at its point (logical coordinates), in
// the DC's text colour, all in one painter on the DC's target.
void DrawPreparedTexts(HDC hdc, const PreparedText* const* texts, const POINT* at, int n);

} // namespace pelvar
