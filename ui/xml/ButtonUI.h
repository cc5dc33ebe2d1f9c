#pragma once
// The label with coloured runs and the button family of the windowless controls: plain, push,
// hit, check box, check button and the button with an extra image.
#include "ui/xml/ControlUI.h"

#include <functional>
#include <memory>
#include <span>

// A text that may hold coloured runs: "<c #RRGGBB text/>" draws the text in that colour.
class CLabelUI : public CControlUI
{
public:
    explicit CLabelUI(CWnd* pHost);

    void Paint(CDC* pDC) override;
    // Labels never take the mouse.
    CControlUI* HitTest(POINT) override { return nullptr; }

    // One run of a label text: what to draw and in which colour (bDefault: the text colour).
    // A run without a leading '#' is dropped (it yields no run).
    struct TextRun
    {
        CString strText;
        COLORREF clr = 0;
        bool bDefault = true;
    };
    // Splits a text at its "<c" markers. Stops at the end of the text whatever the markers
    // look like: a run without its "/>" reaches the end, fewer than six hex digits after '#'
    // give the colour of the digits there are.
    static std::vector<TextRun> SplitRuns(const CString& strText);

protected:
    // Draws the text (with runs when it has markers) in rcText, font and colour selected.
    void DrawLabelText(CDC* pDC, const RECT& rcText);
};

class CButtonUI : public CLabelUI
{
public:
    explicit CButtonUI(CWnd* pHost);

    bool SetAttribute(const char* pszName, const char* pszValue) override;
    void Paint(CDC* pDC) override;
    void OnSkinChanged() override;
    void OnMouseMove(UINT nFlags, POINT pt) override;
    void OnMouseHover(UINT nFlags, POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;
    CControlUI* HitTest(POINT pt) override;

    // Binds the click to a member function of an owner; the click then sends no message.
    // A null owner or function unbinds.
    template <class T> void SetClickHandler(T* pOwner, void (T::*pfn)(CButtonUI*))
    {
        if (pOwner == nullptr || pfn == nullptr)
            m_fnClick = nullptr;
        else
            m_fnClick = [pOwner, pfn](CButtonUI* pButton) { (pOwner->*pfn)(pButton); };
    }
    void SetClickHandler(std::function<void(CButtonUI*)> fn) { m_fnClick = std::move(fn); }
    bool HasClickHandler() const { return static_cast<bool>(m_fnClick); }

    void SetSelected(bool bSelected);
    void SetHover(bool bHover);
    void SetDisabled(bool bDisabled);
    // Clears disabled, hover and selected; repaints.
    void SetNormal();
    // Fits the rectangle to the text and the image (only with size-to-content on).
    void SizeToContent();

    bool IsSelected() const { return m_bSelected != 0; }
    bool IsHover() const { return m_bHover != 0; }
    bool IsDisabled() const { return m_bDisabled != 0; }
    bool IsPressed() const { return m_bPressed != 0; }
    int GetGroupID() const { return m_nGroupID; }
    bool IsEnableDisable() const { return m_bEnableDisable != 0; }
    bool IsSizeToContent() const { return m_bSizeToContent != 0; }
    // The frame of the image strip: disabled 3, selected 2, hover 1, else 0.
    int GetStateIndex() const;
    CFont* GetStateFont() const;
    COLORREF GetStateColor() const;

protected:
    // Calls the bound handler, else sends the notification (buttons send none for message 0
    // unless bAlways).
    void ReportClick(bool bAlways);
    // Background from the state's frame of a four-frame strip, then the text.
    void PaintButton(CDC* pDC);
    void DrawStateText(CDC* pDC, const RECT& rcText);
    bool Inside(POINT pt) const { return ::PtInRect(&m_rcItem, pt) != FALSE; }

    std::function<void(CButtonUI*)> m_fnClick;
    int m_bEnableDisable = 0;
    int m_nGroupID = -1;
    BYTE m_bSizeToContent = 0;
    BYTE m_bSelected = 0;
    BYTE m_bDisabled = 0;
    BYTE m_bHover = 0;
    _tagFontItem m_fontHover;
    _tagFontItem m_fontSelected;
    _tagFontItem m_fontDisabled;
    _tagColorItem m_clrHover;
    _tagColorItem m_clrSelected;
    _tagColorItem m_clrDisabled;
    int m_bPressed = 0;
};

// Stays selected after its click until its group or its owner sets it back.
class CPushButtonUI : public CButtonUI
{
public:
    explicit CPushButtonUI(CWnd* pHost);

    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;

protected:
    // Selected, no hover, the click reported.
    void ReportPushed();
    // A hovered button that is neither pushed nor disabled goes back to normal.
    void NormalUnlessPushed();
};

// Reports every click.
class CHitButtonUI : public CPushButtonUI
{
public:
    explicit CHitButtonUI(CWnd* pHost);

    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;
};

// A push button with a second four-frame image centred over its face.
class CExtImgButtonUI : public CPushButtonUI
{
public:
    explicit CExtImgButtonUI(CWnd* pHost);

    bool SetAttribute(const char* pszName, const char* pszValue) override;
    void Paint(CDC* pDC) override;
    void OnSkinChanged() override;

    const _tagImageItem& GetExtImageItem() const { return m_imgExt; }

protected:
    _tagImageItem m_imgExt;
    int m_nExtImageMode = UI_IMAGE_NORMAL;
};

// A check box: a twelve-frame image at the left, the text beside it; selected means checked.
class CCheckUI : public CButtonUI
{
public:
    explicit CCheckUI(CWnd* pHost);

    void Paint(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, POINT pt) override;
    void OnMouseHover(UINT nFlags, POINT pt) override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;

    bool IsChecked() const { return IsSelected(); }
    // The frame of the twelve-frame strip for the current state.
    int GetCheckFrame() const;
};

// A button that toggles on each press and reports at once.
class CCheckButtonUI : public CCheckUI
{
public:
    explicit CCheckButtonUI(CWnd* pHost);

    void Paint(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;
};

// A window's mouse messages for windowless buttons it holds itself: a move asks once for the
// leave (bTracking keeps whether it was asked), moves and left-button presses go to every button,
// the leave too. FALSE for any other message; the window goes on with its default handling.
BOOL RouteMouseToButtons(HWND hWnd, BOOL& bTracking, UINT message, WPARAM wParam, LPARAM lParam,
                         std::span<const std::unique_ptr<CButtonUI>> buttons);
