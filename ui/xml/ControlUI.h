#pragma once
// Windowless controls described in XML: a control is a plain object with a rectangle in the
// client area of a host window; it paints into the host's DC, is hit-tested by the host and gets
// the host's mouse input as calls. Colours, fonts and images are skin keys, resolved again on
// every skin change. docs/ui-controls.md has the XML vocabulary.
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"

#include <vector>

class TiXmlElement;
class CWindowUI;

// Control kind codes: the group rule and the host's enable, disable and select look at them.
enum
{
    UI_KIND_CONTROL = 0, // plain controls, edits and the containers
    UI_KIND_LABEL = 1,
    UI_KIND_BUTTON = 2,
    UI_KIND_PUSHBUTTON = 3,
    UI_KIND_CHECK = 4,
    UI_KIND_SPARE = 5, // accepted by the host's enable and disable; no control carries it
    UI_KIND_TAB = 6,
    UI_KIND_HITBUTTON = 7,
    UI_KIND_EXTIMGBUTTON = 8,
};

// Image drawing modes.
enum
{
    UI_IMAGE_NORMAL = 0,  // unscaled at the destination's top-left corner
    UI_IMAGE_FILL = 2,    // stretched onto the destination
    UI_IMAGE_SQUARED = 3, // nine parts around a fixed 4-pixel border
};

// A control reports a click to its host as this message plus its message number.
#define WM_UI_NOTIFY_BASE 3049

// Text modes (DrawText formats): single line, vertically centred.
#define UI_TEXT_LEFT (DT_LEFT | DT_VCENTER | DT_SINGLELINE)
#define UI_TEXT_CENTER (DT_CENTER | DT_VCENTER | DT_SINGLELINE)
#define UI_TEXT_RIGHT (DT_RIGHT | DT_VCENTER | DT_SINGLELINE)

// Whether an image item holds a resolved, non-empty image.
bool IsImagePresent(const _tagImageItem& item);
// Draws the part rcSrc of an image into rcDest in one of the modes above, with the image's own
// transparency (its transparent colour, else its alpha channel, else a plain copy).
void DrawUIImage(CDC* pDC, CImage* pImage, const RECT& rcSrc, const RECT& rcDest, int nMode);

class CControlUI
{
public:
    explicit CControlUI(CWnd* pHost);
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Takes one attribute (name compared without case); false when the name is not known here,
    // so that a derived class can take it.
    virtual bool SetAttribute(const char* pszName, const char* pszValue);
    virtual void Paint(CDC* pDC) = 0;
    // Reads the attributes of every "param" child, in document order.
    virtual bool LoadXml(const TiXmlElement* pElement);
    // Resolves the skin items again and repaints.
    virtual void OnSkinChanged();
    virtual void OnMouseMove(UINT nFlags, POINT pt);
    virtual void OnMouseHover(UINT nFlags, POINT pt);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(UINT nFlags, POINT pt);
    virtual void OnLButtonUp(UINT nFlags, POINT pt);
    // The control that takes the point (a container answers with its child), or null.
    virtual CControlUI* HitTest(POINT pt);
    virtual void SetFocus();
    virtual void KillFocus();
    // The control of that name (compared without case), or null.
    virtual CControlUI* FindControl(const char* pszName);
    virtual void SetPos(const RECT& rc);
    virtual void SetText(const CString& strText);
    // A text colour of its own (not a skin key); the next skin change resolves the key again.
    void SetTextColor(COLORREF clr) { m_clrText.clrValue = clr; }

    CString GetText() const { return m_strText; }
    CString GetName() const { return m_strName; }
    void SetName(const CString& strName) { m_strName = strName; }
    void SetVisible(bool bVisible);
    bool IsVisible() const { return m_bVisible != 0; }
    // Invalidates the rectangle in the host (no erase), when the host window exists.
    void Invalidate();
    // Sends WM_UI_NOTIFY_BASE + nMessage to the host window.
    void NotifyHost(int nMessage, WPARAM wParam, LPARAM lParam);

    const RECT& GetRect() const { return m_rcItem; }
    CWnd* GetHost() const { return m_pHost; }
    void SetHost(CWnd* pHost) { m_pHost = pHost; }
    int GetType() const { return m_nType; }
    int GetID() const { return m_nID; }
    int GetNotifyID() const { return m_nNotifyID; }
    int GetData() const { return m_nData; }
    void SetData(int nData) { m_nData = nData; }
    int GetMessageNumber() const { return m_nMessage; }
    UINT GetTextMode() const { return m_nTextMode; }
    const RECT& GetMargin() const { return m_rcMargin; }
    POINT GetLayoutPos() const { return m_ptPos; }
    SIZE GetLayoutSize() const { return m_szSize; }
    bool IsFocused() const { return m_bFocused != 0; }
    bool IsContainer() const { return m_bContainer != 0; }
    bool HasBackground() const { return m_bHasBackground != 0; }
    CString GetToolTips() const { return m_strToolTips; }
    const _tagColorItem& GetTextColorItem() const { return m_clrText; }
    const _tagColorItem& GetBackColorItem() const { return m_clrBack; }
    const _tagFontItem& GetTextFontItem() const { return m_fontText; }
    const _tagImageItem& GetBackImageItem() const { return m_imgBack; }
    int GetBackImageMode() const { return m_nBackImageMode; }

    // The rectangle the layout gives this control in a parent rectangle: a negative position
    // measures from the far edge, fill takes the parent's far edge.
    RECT PlaceIn(const RECT& rcParent) const;
    // Whether the host window exists.
    bool IsHostValid() const;

protected:
    // Draws the background image from rcSrc into rcDest in the image mode, or fills rcDest with
    // the background colour when there is no image.
    void DrawBackground(CDC* pDC, const RECT& rcSrc, const RECT& rcDest);
    // The background from the whole image (or the colour) over the control's rectangle.
    void DrawWholeBackground(CDC* pDC);

    RECT m_rcItem{};
    CWnd* m_pHost = nullptr;
    RECT m_rcMargin{};
    _tagImageItem m_imgBack;
    int m_nBackImageMode = UI_IMAGE_NORMAL;
    _tagColorItem m_clrBack;
    _tagFontItem m_fontText;
    _tagColorItem m_clrText;
    CString m_strText;
    UINT m_nTextMode = UI_TEXT_CENTER;
    POINT m_ptPos{};
    SIZE m_szSize{};
    int m_bVisible = 1;
    int m_nType = UI_KIND_CONTROL;
    int m_nID = -999999;
    int m_bFocused = 0;
    int m_nMessage = 0;
    int m_nNotifyID = 0;
    int m_nData = 0;
    int m_bFillX = 0;
    int m_bFillY = 0;
    int m_bHasBackground = 0;
    CString m_strName;
    BYTE m_bContainer = 0;
    CString m_strToolTips;
};

// A control that owns children (deleted with it) and passes paint, hit tests, skin changes and
// name look-ups on to them.
class CControlContainerUI : public CControlUI
{
public:
    explicit CControlContainerUI(CWnd* pHost) : CControlUI(pHost) {}
    ~CControlContainerUI() override;

    void Paint(CDC* pDC) override;
    void OnSkinChanged() override;
    CControlUI* HitTest(POINT pt) override;
    CControlUI* FindControl(const char* pszName) override;

    // Appends a child (owned from now on) unless it is already there.
    void Add(CControlUI* pControl);
    const std::vector<CControlUI*>& GetChildren() const { return m_children; }
    CControlUI* GetHotChild() const { return m_pHot; }
    CControlUI* GetPressedChild() const { return m_pPressed; }

protected:
    void PaintChildren(CDC* pDC);

    std::vector<CControlUI*> m_children;
    CControlUI* m_pHot = nullptr;
    CControlUI* m_pPressed = nullptr;
};

// A container that lays out its children in its own rectangle, draws a background under them,
// builds them from its "controls" element and passes the mouse on to them.
class CPaneUI : public CControlContainerUI
{
public:
    explicit CPaneUI(CWnd* pHost) : CControlContainerUI(pHost) {}

    void Paint(CDC* pDC) override;
    bool LoadXml(const TiXmlElement* pElement) override;
    void OnMouseMove(UINT nFlags, POINT pt) override;
    void OnMouseHover(UINT nFlags, POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;
    void SetPos(const RECT& rc) override;

private:
    // The child under the point becomes hot (told with pfnTell); the one before hears it left.
    void TrackHot(UINT nFlags, POINT pt, void (CControlUI::*pfnTell)(UINT, POINT));
};

// The caption bar of a dialog: the upper half of its image strip, the host's title, its
// buttons; a press beside the buttons drags the window.
class CCaptionUI : public CPaneUI
{
public:
    explicit CCaptionUI(CWnd* pHost) : CPaneUI(pHost) {}

    void Paint(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
};

// The body of a dialog: fills its parent both ways.
class CBodyUI : public CPaneUI
{
public:
    explicit CBodyUI(CWnd* pHost);
};

// Makes a new control for an XML element name (compared without case), or null for a name that
// is no control.
CControlUI* CreateControl(CWnd* pHost, const char* pszElement);

// Turns the host window's size and mouse messages into calls on its controls; called by the
// host's window procedure for every message before the normal processing. Always 0.
LRESULT RelayMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, CWindowUI* pWindow);
