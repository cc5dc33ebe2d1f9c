#pragma once
// The line and note palettes: floating popups of tool buttons. A common row of the tools the
// mask picks (with their labels in the line palette), an extension of the other tools in
// column pairs under their group headings that the add button unfolds to the right, and a
// bottom row to delete one object by click, delete through the remove dialog and unfold.
// Pressing a tool commands the chart's drawing manager to draw it; releasing it (by hand, by
// another tool or by the manager once the object is finished) returns the manager to select.
#include "ui/popups/DlgFloat.h"

#include <vector>

class IDrawPaletteHost;

// The messages the palettes' buttons post to their palette.
enum : UINT
{
    WM_DRAWPALETTE_CLOSE = WM_FLOAT_CLOSE, // 34137
    WM_DRAWMENU_LINE = 34139,
    WM_DRAWMENU_NOTE = 34140,
    WM_DRAWPALETTE_TOOL = 34141, // parameter: the command
    WM_DRAWPALETTE_CLEAR_ONE = 34142,
    WM_DRAWPALETTE_CLEAR_ALL = 34143,
    WM_DRAWPALETTE_ADD = 34144,
    WM_DRAWMENU_TRADE_PLAN = 34146,
    WM_DRAWMENU_OVERLAY = 34148,
};

// One tool of a palette: position = group * 10 + index.
struct DrawPaletteTool
{
    int nPosition;
    UINT nCommand;
    const char* pszImage;
    const char* pszLabel; // null: no label
};

// What makes a line palette or a note palette.
struct DrawPaletteSpec
{
    int nBaseWidth;
    int nExtensionX;
    const char* const* ppszGroups;
    int nGroups;
    const int* pnGroupBits; // the first mask bit of each group
    DWORD dwMask;           // set bits: tools of the common row
    int nSpacing;           // between the common row's buttons
    const char* pszTitle;
    const char* pszClearAllTip;
    UINT nClearAllCommand;
    int nAddRight;
    const DrawPaletteTool* pTools;
    int nTools;
    bool bLabels;     // line tools show their labels
    bool bTextButton; // the text tool follows five common buttons
    bool bHideEmptyGroups;
};

class CDlgDrawToolPalette : public CDlgFloat
{
public:
    enum
    {
        HEIGHT = 114,
        COMMON_ROW_Y = 34,
        EXTENSION_ROW_Y = 20,
        EXTENSION_GAP = 5,
        GROUP_GAP = 20,
        BOTTOM_ROW_BOTTOM = 112,
        MAX_COMMON = 6,
        DEFAULT_BUTTON_SIZE = 23,
    };

    CDlgDrawToolPalette(IDrawPaletteHost* pHost, const DrawPaletteSpec& spec);
    ~CDlgDrawToolPalette() override;

    // Creates the hidden palette owned by the chart's window.
    BOOL CreatePalette();
    // Returns every button to normal without a word, forgets the active command, and shows the
    // palette beside the chart (or the cursor) within the screen.
    void ShowPalette();
    // The faces anew (another skin).
    void Rebuild();
    // Whether the manager takes this id from this palette.
    virtual bool IsToolCommand(UINT nCommand) const = 0;

    void BuildItems() override;
    BOOL SetupWindow() override;
    void OnFloatDestroy() override;
    void LayoutItems(int cx, int cy) override;

    // State, for the chart and for tests.
    const DrawPaletteSpec& GetSpec() const { return m_spec; }
    UINT GetActiveCommand() const { return m_nActiveCommand; }
    int GetCurrentWidth() const { return m_nWidth; }
    int GetExtendedWidth() const { return m_spec.nExtensionX + m_nExtensionWidth; }
    CSize GetButtonSize() const { return m_buttonSize; }
    // The common row in order; the tool buttons of a group's extension.
    const CArray<CFloatButton*>& GetCommonButtons() const { return m_common; }
    const CArray<CFloatButton*>& GetGroupButtons(int nGroup) const { return m_groups[nGroup]; }
    CFloatButton* FindToolButton(UINT nCommand) const;
    CFloatText* GetHeading(int nGroup) const { return m_headings[nGroup]; }
    CFloatImage* GetSeparator(int nGroup) const { return m_separators[nGroup]; }
    CFloatText* GetTitle() const { return m_pTitle; }
    CFloatButton* GetClearOne() const { return m_pClearOne; }
    CFloatButton* GetClearAll() const { return m_pClearAll; }
    CFloatButton* GetAdd() const { return m_pAdd; }
    // Every button pressed in.
    std::vector<CFloatButton*> GetPressedButtons() const;

protected:
    afx_msg LRESULT OnTool(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClearOne(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClearAll(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAdd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClose(WPARAM wParam, LPARAM lParam);

    void SendCommand(UINT nCommand);
    // Places the window at (x, y) kept within the screen, with the given width.
    void PlaceWithin(int x, int y, int cx);
    CFloatButton* AddToolButton(const DrawPaletteTool& tool, int x, int y, bool bLabelShown);
    const DrawPaletteTool* FindTool(int nPosition) const;
    bool InCommonRow(int nPosition) const;
    void ForgetButtons();

    IDrawPaletteHost* m_pHost;
    DrawPaletteSpec m_spec;
    CArray<CFloatButton*> m_common;
    CArray<CFloatButton*> m_groups[4];
    CFloatText* m_headings[4] = {};
    CFloatImage* m_separators[4] = {};
    CFloatImage* m_pExtendSplit = nullptr;
    CFloatText* m_pTitle = nullptr;
    CFloatButton* m_pClearOne = nullptr;
    CFloatButton* m_pClearAll = nullptr;
    CFloatButton* m_pAdd = nullptr;
    COLORREF m_clrText = 0;
    CSize m_buttonSize{DEFAULT_BUTTON_SIZE, DEFAULT_BUTTON_SIZE};
    UINT m_nActiveCommand = 0;
    int m_nExtensionWidth = 0;
    int m_nWidth = 0;

    DECLARE_MESSAGE_MAP()
};

class CDlgDrawToolLine : public CDlgDrawToolPalette
{
public:
    static constexpr DWORD kDefaultMask = 0x01000A03;
    explicit CDlgDrawToolLine(IDrawPaletteHost* pHost, DWORD dwMask = kDefaultMask);
    // 34950 to 35095.
    bool IsToolCommand(UINT nCommand) const override;
};

class CDlgDrawToolNote : public CDlgDrawToolPalette
{
public:
    static constexpr DWORD kDefaultMask = 0x0030000F;
    explicit CDlgDrawToolNote(IDrawPaletteHost* pHost, DWORD dwMask = kDefaultMask);
    // 34970, 34972, 34973, 35054 and 35055 to 35094.
    bool IsToolCommand(UINT nCommand) const override;
};
