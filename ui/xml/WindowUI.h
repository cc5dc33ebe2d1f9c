#pragma once
// Hosts of the windowless controls: CWindowUI gives a set of controls a real window (lays them
// out in its client area, paints them, routes its mouse input to them, finds them by name);
// CDialogUI adds a caption bar and two rounded borders read from a dialog layout merged with
// the frame template (XML resource 325).
#include "ui/xml/ControlUI.h"

#include <map>
#include <vector>

// The frame template every XML dialog layout is merged with.
#define IDR_XML_DIALOG_FRAME 325

class CCaptionUI;

class CWindowUI
{
public:
    CWindowUI() = default;
    virtual ~CWindowUI();
    CWindowUI(const CWindowUI&) = delete;
    CWindowUI& operator=(const CWindowUI&) = delete;

    CWnd* GetHost() const { return m_pHost; }
    // Set before loading, once the host window exists.
    void SetHost(CWnd* pHost) { m_pHost = pHost; }

    // Builds the controls of a layout file; 1 on success, 0 when it cannot be read or parsed.
    int LoadFromFile(const char* pszPath);
    // Builds one control per element name with its attributes (name to value); false (and
    // nothing built) when the lists are empty or differ in length.
    bool BuildControls(std::vector<CString> names,
                       std::vector<std::map<CString, CString>> attributes);
    // Deletes every control.
    void RemoveAll();
    // Appends a control made in code (owned from now on).
    void AddControl(CControlUI* pControl);

    // The first visible top-level control that takes the point (a container answers with its
    // child), or null.
    CControlUI* ControlFromPoint(POINT pt) const;
    // Selects a button-family control by name and runs the group rule for it.
    void SelectControl(const char* pszName);
    void Enable(CControlUI* pControl);
    void Disable(CControlUI* pControl);

    virtual void OnSkinChanged();
    virtual void SetPos(const RECT& rc);
    virtual void Paint(CDC* pDC);
    virtual BOOL OnMouseMove(UINT nFlags, int x, int y);
    virtual BOOL OnMouseHover(UINT nFlags, int x, int y);
    virtual void OnMouseLeave();
    virtual BOOL OnLButtonDblClk(UINT nFlags, int x, int y);
    virtual BOOL OnLButtonDown(UINT nFlags, int x, int y);
    virtual BOOL OnLButtonUp(UINT nFlags, int x, int y);
    virtual CControlUI* FindControl(const char* pszName);

    const std::vector<CControlUI*>& GetControls() const { return m_controls; }
    CControlUI* GetHotControl() const { return m_pHot; }
    CControlUI* GetPressedControl() const { return m_pPressed; }
    const RECT& GetRect() const { return m_rcItem; }
    const _tagImageItem& GetBackgroundImage() const { return m_imgBack; }

protected:
    // After the release of a control: other members of its group go back to normal.
    void ApplyGroupRule(CControlUI* pControl);
    // The control under the point becomes hot (told with pfnTell); the one before hears it left.
    BOOL TrackHot(UINT nFlags, POINT pt, bool bForgetPressed,
                  void (CControlUI::*pfnTell)(UINT, POINT));

    CWnd* m_pHost = nullptr;
    std::vector<CControlUI*> m_controls;
    CControlUI* m_pHot = nullptr;
    CControlUI* m_pPressed = nullptr;
    _tagImageItem m_imgBack;
    int m_nBackImageMode = UI_IMAGE_NORMAL;
    RECT m_rcItem{};
};

class CDialogUI : public CWindowUI
{
public:
    CDialogUI() = default;
    ~CDialogUI() override;

    // Merges a dialog layout with the frame template (either may be null; without the dialog
    // the template serves as the dialog). 1 on success, 0 when the dialog text (or, without
    // it, the template text) does not parse or has no root element.
    int LoadDialog(const char* pszTemplate, const char* pszDialog);
    // LoadDialog with the XML resource of that id and the frame template resource.
    int LoadResourceDialog(UINT nResourceId);

    void OnSkinChanged() override;
    void SetPos(const RECT& rc) override;
    void Paint(CDC* pDC) override;
    BOOL OnMouseMove(UINT nFlags, int x, int y) override;
    BOOL OnMouseHover(UINT nFlags, int x, int y) override;
    void OnMouseLeave() override;
    BOOL OnLButtonDblClk(UINT nFlags, int x, int y) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    BOOL OnLButtonUp(UINT nFlags, int x, int y) override;
    CControlUI* FindControl(const char* pszName) override;

    CCaptionUI* GetCaptionBar() const { return m_pCaption; }
    const _tagColorItem& GetInnerBorderColor() const { return m_clrInner; }
    const _tagColorItem& GetOuterBorderColor() const { return m_clrOuter; }
    int GetInnerBorderWidth() const { return m_nInnerWidth; }
    int GetOuterBorderWidth() const { return m_nOuterWidth; }

private:
    bool InCaption(int x, int y) const;
    // Gives a mouse event in the caption bar to the caption bar; false when it lies elsewhere.
    bool ToCaption(UINT nFlags, int x, int y, void (CControlUI::*pfnTell)(UINT, POINT));

    CCaptionUI* m_pCaption = nullptr;
    _tagColorItem m_clrInner;
    int m_nInnerWidth = 1;
    _tagColorItem m_clrOuter;
    int m_nOuterWidth = 1;
};
