#pragma once
// CTabUI: a windowless row (or stack) of tab items; a menu tab drops a menu whose chosen entry
// becomes the tab's text and user data. A selection is reported to the bound handler or posted
// to the host as WM_UI_NOTIFY_BASE + the item's message id.
#include "ui/xml/ControlUI.h"

#include <functional>
#include <utility>

class CTabUI;

class CTabItemUI
{
public:
    CTabItemUI() = default;
    virtual ~CTabItemUI() = default;
    CTabItemUI(const CTabItemUI&) = delete;
    CTabItemUI& operator=(const CTabItemUI&) = delete;

    // 0 normal, 1 hover, 2 selected, 3 disabled.
    virtual void SetState(int nState) { m_nState = nState; }
    // "tabitem" for every item; a menu tab also answers "tabitemmenu".
    virtual bool IsKindOf(const char* pszKind) const;
    // The item's name (compared without case); a menu tab also matches its entries' names.
    virtual bool FindByName(const char* pszName) const;

    CString GetName() const { return m_strName; }
    CString GetText() const { return m_strText; }
    int GetUserData() const { return m_nUserData; }
    int GetState() const { return m_nState; }
    int GetMsgID() const { return m_nMsgID; }
    const RECT& GetRect() const { return m_rcItem; }
    bool IsMenu() const { return IsKindOf("tabitemmenu"); }

    void Paint(CDC* pDC);

protected:
    friend class CTabUI;

    CRgn m_rgnHit;
    int m_nUserData = 0;
    RECT m_rcItem{};
    int m_nState = 0;
    CString m_strText;
    _tagImageItem m_img;
    CFont* m_pFonts[4]{};
    COLORREF m_clrs[4]{SKIN_COLOR_UNSET, SKIN_COLOR_UNSET, SKIN_COLOR_UNSET, SKIN_COLOR_UNSET};
    int m_nImageMode = 3; // anything but 0: three parts
    int m_nExtraWidth = 0;
    int m_nMsgID = 0;
    CString m_strName;
    int m_nExtraTop = 0;
};

class CTabItemMenuUI : public CTabItemUI
{
public:
    CTabItemMenuUI();
    ~CTabItemMenuUI() override;

    bool IsKindOf(const char* pszKind) const override;
    bool FindByName(const char* pszName) const override;

    CString GetTitle() const { return m_strTitle; }
    CMenu& GetMenu() { return m_menu; }
    const std::vector<std::pair<CString, UINT>>& GetEntries() const { return m_entries; }
    // The command id of the checked entry; 0 for none.
    UINT GetCheckedCommand() const { return m_nChecked; }

protected:
    friend class CTabUI;

    void AddEntry(const CString& strText, UINT nCommand, const CString& strName);
    // Checks and greys the entry of the command and unchecks the previous one; the item takes
    // the entry's text and the command as its user data.
    void CheckEntry(UINT nCommand);
    // The title comes back as the text and no entry is checked.
    void ResetToTitle();

    CMenu m_menu;
    CString m_strTitle;
    std::vector<std::pair<CString, UINT>> m_entries;
    UINT m_nChecked = 0;
};

class CTabUI : public CControlUI
{
public:
    explicit CTabUI(CWnd* pHost);
    ~CTabUI() override;

    bool SetAttribute(const char* pszName, const char* pszValue) override;
    void Paint(CDC* pDC) override;
    bool LoadXml(const TiXmlElement* pElement) override;
    void OnSkinChanged() override;
    void OnMouseMove(UINT nFlags, POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, POINT pt) override;
    void OnLButtonUp(UINT nFlags, POINT pt) override;
    CControlUI* HitTest(POINT pt) override;
    void SetPos(const RECT& rc) override;

    template <class T> void SetClickHandler(T* pOwner, void (T::*pfn)(CTabUI*, CTabItemUI*))
    {
        if (pOwner == nullptr || pfn == nullptr)
            m_fnClick = nullptr;
        else
            m_fnClick = [pOwner, pfn](CTabUI* pTab, CTabItemUI* pItem)
            { (pOwner->*pfn)(pTab, pItem); };
    }
    void SetClickHandler(std::function<void(CTabUI*, CTabItemUI*)> fn)
    {
        m_fnClick = std::move(fn);
    }

    // Appends an item named and titled strText; its width (height when stacked) is the text's
    // width plus 4 when a font is known, at least nMinSize. Returns its index.
    int AddItem(const CString& strText, const CString& strImageKey, int nMinSize, int nUserData,
                int nImageMode);
    void RemoveAll();
    // Selects by index without notification; an index out of range changes nothing.
    void SetCurSel(int nIndex);
    int GetCurSel() const;
    // Selects the first item (or menu entry) of that name; nothing when no item knows it.
    void SelectTab(const char* pszName, bool bNotify);
    void SetFonts(const CString& strNormal, const CString& strHover, const CString& strSelected,
                  const CString& strDisabled);
    void SetColors(const CString& strNormal, const CString& strHover, const CString& strSelected,
                   const CString& strDisabled);
    void RecalcItemRects();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CTabItemUI* GetItem(int nIndex) const;
    CTabItemUI* GetSelectedItem() const { return m_pSelected; }
    CTabItemUI* GetHotItem() const { return m_pHot; }
    int GetExtraWidth() const { return m_nExtraWidth; }
    int GetExtraTopSpace() const { return m_nExtraTop; }
    bool IsStacked() const { return m_bStacked != 0; }

private:
    CTabItemUI* ItemFromPoint(POINT pt) const;
    // Old selected item to normal, the new one selected; then the handler or the posted
    // notification.
    void SelectItem(CTabItemUI* pItem, bool bNotify);
    void GiveSkinTo(CTabItemUI* pItem);

    std::function<void(CTabUI*, CTabItemUI*)> m_fnClick;
    std::vector<CTabItemUI*> m_items;
    CTabItemUI* m_pSelected = nullptr;
    CTabItemUI* m_pHot = nullptr;
    CTabItemUI* m_pPressed = nullptr;
    CTabItemUI* m_pRelease = nullptr;
    _tagFontItem m_fonts[4];
    _tagColorItem m_clrs[4];
    int m_nExtraWidth = 0;
    int m_nExtraTop = 0;
    CDC m_dcMeasure;
    int m_bStacked = 0;
    CString m_strDefaultImage;
};
