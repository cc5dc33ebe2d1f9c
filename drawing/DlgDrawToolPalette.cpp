/*
 * Builds and runs the line and note palettes from a table of tools and a spec: a row of common
 * tools picked by a bit mask, an extension that unfolds to the right with the remaining tools, and
 * a bottom row for clearing and unfolding. Button changes arrive as messages whose lParam is the
 * new state; the handlers pass commands for the chart to the drawing manager and note the tool at
 * work in m_nActiveCommand. That field, the checked radio slot and the pressed face describe the
 * same button, so code that changes one has to change the others. The items belong to the popup;
 * the palette's own pointers to them are dropped whenever they are deleted.
 */
#include "drawing/DlgDrawToolPalette.h"

#include "drawing/DrawChartHost.h"
#include "drawing/DrawPaletteHost.h"
#include "drawing/DrawToolManager.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <iterator>

// The buttons made in BuildItems send these messages; wParam holds a command where the button has
// one.
BEGIN_MESSAGE_MAP(CDlgDrawToolPalette, CDlgFloat)
ON_MESSAGE(WM_DRAWPALETTE_TOOL, OnTool)
ON_MESSAGE(WM_DRAWPALETTE_CLEAR_ONE, OnClearOne)
ON_MESSAGE(WM_DRAWPALETTE_CLEAR_ALL, OnClearAll)
ON_MESSAGE(WM_DRAWPALETTE_ADD, OnAdd)
ON_MESSAGE(WM_DRAWPALETTE_CLOSE, OnClose)
END_MESSAGE_MAP()

namespace drawpalette
{

const char* const kLineGroups[] = {"线条", "通道", "时空", "形态"};
// First mask bit of each group. With steps of 8 a group has room for the position digits 0 to 7; a
// tool at digit 8 would share its bit with the next group's first tool.
const int kLineGroupBits[] = {0, 8, 16, 24};
// The first number is the tool's position: the tens are its group, the last digit its place there,
// so 21 is the second tool of the third group. Gaps are allowed. Positions must be unique, because
// FindTool stops at the first match.
const DrawPaletteTool kLineTools[] = {
    {0, 34952, "drawtool_line01", "压/撑"},     {1, 34953, "drawtool_line02", "趋势"},
    {2, 34954, "drawtool_line03", "射线"},      {3, 34955, "drawtool_line04", "线段"},
    {10, 34960, "drawtool_line11", "通道"},     {11, 34959, "drawtool_line12", "矩形"},
    {12, 34956, "drawtool_line13", "线性回归"}, {13, 34957, "drawtool_line14", "回归带"},
    {14, 34958, "drawtool_line15", "回归射线"}, {20, 34961, "drawtool_line21", "黄金分割"},
    {21, 34962, "drawtool_line22", "百分比"},   {22, 34963, "drawtool_line23", "波段"},
    {23, 34964, "drawtool_line24", "菲波拉契"}, {24, 34965, "drawtool_line25", "周期线"},
    {30, 34966, "drawtool_line31", "弧形"},     {31, 34967, "drawtool_line32", "速阻线"},
    {32, 34968, "drawtool_line33", "费氏圆"},   {33, 34969, "drawtool_line34", "甘氏线"},
};
// The text tool of the line palette's common row.
const DrawPaletteTool kTextTool = {-1, 34972, "drawtool_notetext", "文本"};

const char* const kNoteGroups[] = {"基础标注", "数字标注", "符号箭头"};
// The second group has ten tools and takes bits 8 to 17, so the third starts at 20 and its ten
// take bits 20 to 29. All of them fit a 32-bit mask.
const int kNoteGroupBits[] = {0, 8, 20};
// The second group's images run 1, 6, 2, 7 and so on because the extension fills columns of two
// from the top: 1 then stands over 6, 2 over 7, and the rows read 1 to 5 and 6 to 10. This holds
// as long as none of them is moved to the common row.
const DrawPaletteTool kNoteTools[] = {
    {0, 34972, "drawtool_notetext", nullptr},     {1, 35054, "drawtool_noteprice", nullptr},
    {2, 34973, "drawtool_notearrowup", nullptr},  {3, 34970, "drawtool_notearrowdown", nullptr},
    {10, 35065, "drawtool_noten1", nullptr},      {11, 35070, "drawtool_noten6", nullptr},
    {12, 35066, "drawtool_noten2", nullptr},      {13, 35071, "drawtool_noten7", nullptr},
    {14, 35067, "drawtool_noten3", nullptr},      {15, 35072, "drawtool_noten8", nullptr},
    {16, 35068, "drawtool_noten4", nullptr},      {17, 35073, "drawtool_noten9", nullptr},
    {18, 35069, "drawtool_noten5", nullptr},      {19, 35074, "drawtool_noten10", nullptr},
    {20, 35085, "drawtool_notestar1", nullptr},   {21, 35086, "drawtool_notestar2", nullptr},
    {22, 35088, "drawtool_notearrowu", nullptr},  {23, 35090, "drawtool_notearrowd", nullptr},
    {24, 35087, "drawtool_notearrowl", nullptr},  {25, 35089, "drawtool_notearrowr", nullptr},
    {26, 35091, "drawtool_notearrowlu", nullptr}, {27, 35094, "drawtool_notearrowld", nullptr},
    {28, 35092, "drawtool_notearrowru", nullptr}, {29, 35093, "drawtool_notearrowrd", nullptr},
};

// Null stands for a missing image and for an empty one; callers then leave the button out or count
// its size as 0.
CImage* PaletteImage(const char* pszKey)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    return pImage != nullptr && !pImage->IsNull() ? pImage : nullptr;
}

int PaletteImageHeight(const char* pszKey)
{
    const CImage* pImage = PaletteImage(pszKey);
    return pImage != nullptr ? pImage->GetHeight() : 0;
}

} // namespace drawpalette

// Starts folded, at the base width.
CDlgDrawToolPalette::CDlgDrawToolPalette(IDrawPaletteHost* pHost, const DrawPaletteSpec& spec)
    : m_pHost(pHost), m_spec(spec), m_nWidth(spec.nBaseWidth)
{
}

CDlgDrawToolPalette::~CDlgDrawToolPalette() = default;

BOOL CDlgDrawToolPalette::CreatePalette()
{
    if (::IsWindow(m_hWnd))
        return TRUE;
    return Create(m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr, WS_POPUP);
}

// Null for a position without a tool; BuildItems tries all ten digits of each group and skips the
// gaps this way.
const DrawPaletteTool* CDlgDrawToolPalette::FindTool(int nPosition) const
{
    for (int i = 0; i < m_spec.nTools; ++i)
        if (m_spec.pTools[i].nPosition == nPosition)
            return &m_spec.pTools[i];
    return nullptr;
}

// Turns a position into its mask bit. In the line palette position 21 is in group 2, whose bits
// start at 16, so bit 17 decides whether the tool stands in the common row or in the extension.
bool CDlgDrawToolPalette::InCommonRow(int nPosition) const
{
    const int nGroup = nPosition / 10;
    if (nGroup < 0 || nGroup >= m_spec.nGroups)
        return false;
    const int nBit = m_spec.pnGroupBits[nGroup] + nPosition % 10;
    // The test against 32 comes first because a shift by the full width of the mask or more is
    // undefined.
    return nBit < 32 && (m_spec.dwMask >> nBit & 1) != 0;
}

// Adds one tool to the shared radio group. Without an image no button is made and null comes back;
// the callers do not count it, so the next tool takes its place and no hole is left.
CFloatButton* CDlgDrawToolPalette::AddToolButton(const DrawPaletteTool& tool, int x, int y,
                                                 bool bLabelShown)
{
    CImage* pImage = drawpalette::PaletteImage(tool.pszImage);
    if (pImage == nullptr)
        return nullptr;
    CFloatButton* pButton = AddButton(nullptr, y, x, pImage, 4, CFloatButton::GROUP_RADIO_FIRST,
                                      this, WM_DRAWPALETTE_TOOL, tool.nCommand);
    if (m_spec.bLabels && tool.pszLabel != nullptr)
    {
        pButton->SetText(tool.pszLabel, m_clrText);
        // The text is set in either case and just its label hidden, which is how the extension's
        // buttons differ from those of the common row.
        pButton->m_label.m_bVisible = bLabelShown ? TRUE : FALSE;
    }
    return pButton;
}

// Clears pointers and deletes nothing: the objects belong to m_items. It has to run whenever those
// items are deleted, or the members would point at freed buttons.
void CDlgDrawToolPalette::ForgetButtons()
{
    m_common.RemoveAll();
    for (CArray<CFloatButton*>& group : m_groups)
        group.RemoveAll();
    std::fill(std::begin(m_headings), std::end(m_headings), nullptr);
    std::fill(std::begin(m_separators), std::end(m_separators), nullptr);
    m_pExtendSplit = nullptr;
    m_pTitle = nullptr;
    m_pClearOne = m_pClearAll = m_pAdd = nullptr;
}

// Lays out the whole palette from the spec, as often as needed. The active command is reset here,
// so a caller that wants the tool to stay chosen must save it first, as Rebuild does.
void CDlgDrawToolPalette::BuildItems()
{
    // A skin change builds everything anew: the old items may show images of another size.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    // These slots point at buttons just deleted and must not outlive them.
    for (CFloatButton*& pSlot : m_pCheckedRadio)
        pSlot = nullptr;
    ForgetButtons();
    m_nActiveCommand = 0;

    CResourceManager* pSkin = CResourceManager::getInstance();
    m_clrText = pSkin->GetAppColor("not_main_theme_text");
    // No more than four groups are laid out, whatever the spec says.
    const int nGroups = std::min(m_spec.nGroups, 4);

    // The frame at the current width, the close button at its top right.
    static const char* const kFrameKeys[CFloatFrame::IMAGE_COUNT] = {
        "drawtool_frametopl",    "drawtool_frametopm",    "drawtool_frametopr",
        "drawtool_framemidl",    "drawtool_framemidm",    "drawtool_framemidr",
        "drawtool_framebottoml", "drawtool_framebottomm", "drawtool_framebottomr"};
    CImage* frame[CFloatFrame::IMAGE_COUNT] = {};
    for (int i = 0; i < CFloatFrame::IMAGE_COUNT; ++i)
        frame[i] = drawpalette::PaletteImage(kFrameKeys[i]);
    m_frame.SetFrameImages(CRect(0, 0, 0, 0), CSize(m_nWidth, HEIGHT), frame, nullptr, 0);
    CImage* pClose = drawpalette::PaletteImage("drawtool_frameclose");
    // The close button is a member and not one of m_items, so it survives the deletion above and
    // gets its target window and message by hand.
    m_closeButton.SetImage(pClose, 2, CFloatButton::GROUP_PUSH);
    m_closeButton.MoveTo(m_nWidth - (pClose != nullptr ? pClose->GetWidth() : 0), 0);
    m_closeButton.m_hTarget = m_hWnd;
    m_closeButton.m_nMessage = WM_DRAWPALETTE_CLOSE;
    m_closeButton.m_wParam = 0;

    m_pTitle = AddText(nullptr, 10, 10, m_spec.pszTitle, m_clrText, FALSE);

    // The tool buttons' size: the first tool's face.
    m_buttonSize = CSize(DEFAULT_BUTTON_SIZE, DEFAULT_BUTTON_SIZE);
    // The image holds four faces one above the other, hence the division. All tools are placed by
    // this one size, so their faces should match the first tool's; without its image the default
    // size stays.
    if (m_spec.nTools > 0)
        if (CImage* pFirst = drawpalette::PaletteImage(m_spec.pTools[0].pszImage))
            m_buttonSize = CSize(pFirst->GetWidth(), pFirst->GetHeight() / 4);
    const int cx = m_buttonSize.cx;
    const int cy = m_buttonSize.cy;

    // Common row: the mask's tools group by group, each group's bits in order.
    auto commonX = [&](int k) { return 12 + k * (m_spec.nSpacing + cx); };
    // The x of a button follows from the number already in the row, not from its position, so the
    // chosen tools stand side by side. With a spacing of 10 and faces 30 wide the third one is at
    // 12 + 2 * 40 = 92.
    for (int g = 0; g < nGroups; ++g)
    {
        for (int i = 0; i < 10 && m_common.GetSize() < MAX_COMMON; ++i)
        {
            const int nPosition = g * 10 + i;
            const DrawPaletteTool* pTool = FindTool(nPosition);
            if (pTool == nullptr || !InCommonRow(nPosition))
                continue;
            if (CFloatButton* pButton = AddToolButton(
                    *pTool, commonX(static_cast<int>(m_common.GetSize())), COMMON_ROW_Y, true))
                m_common.Add(pButton);
        }
        // Looked at after each group: when exactly five buttons stand in the row, the text tool
        // becomes the sixth. The count is then 6, so a later group does not add it again.
        if (m_spec.bTextButton && m_common.GetSize() == 5)
            if (CFloatButton* pButton =
                    AddToolButton(drawpalette::kTextTool, commonX(5), COMMON_ROW_Y, true))
                m_common.Add(pButton);
    }

    // Extension: the other tools of each group in columns of two under the group's heading.
    CImage* pSplit = drawpalette::PaletteImage("drawtool_linesplit");
    const int nSplitY = HEIGHT - drawpalette::PaletteImageHeight("drawtool_linesplit");
    int x = m_spec.nExtensionX;
    m_nExtensionWidth = 0;
    bool bPreviousHasTools = false;
    // x is the left edge of the current group and moves on by the group's width, so the groups
    // must be laid out in order.
    for (int g = 0; g < nGroups; ++g)
    {
        int nCount = 0;
        for (int i = 0; i < 10; ++i)
        {
            const int nPosition = g * 10 + i;
            const DrawPaletteTool* pTool = FindTool(nPosition);
            if (pTool == nullptr || InCommonRow(nPosition))
                continue;
            // Even counts go to the upper row and odd ones to the lower: the third tool has nCount
            // 2 and opens column 1 at the top, the fourth comes under it.
            const int nColumn = nCount / 2;
            const int y = nCount % 2 == 0 ? EXTENSION_ROW_Y : EXTENSION_ROW_Y + cy + EXTENSION_GAP;
            if (CFloatButton* pButton =
                    AddToolButton(*pTool, x + nColumn * (cx + EXTENSION_GAP), y, false))
            {
                m_groups[g].Add(pButton);
                ++nCount;
            }
        }
        const int nColumns = (nCount + 1) / 2;
        // Gaps lie between columns, not after the last: five tools make three columns, thus three
        // faces and two gaps. A group without tools has width 0.
        const int nWidth = nColumns > 0 ? nColumns * cx + (nColumns - 1) * EXTENSION_GAP : 0;
        const bool bEmpty = m_spec.bHideEmptyGroups && nCount == 0;
        if (g > 0)
        {
            // Stands 10 px left of its group, inside the gap that ended the one before. The first
            // group has none, so m_separators[0] stays null. Where empty groups are hidden, it
            // shows if this group and the one just before it both have tools.
            m_separators[g] = AddImage(new CFloatImage(this), nSplitY, x - 10, pSplit);
            m_separators[g]->m_bVisible =
                !m_spec.bHideEmptyGroups || (bPreviousHasTools && nCount > 0) ? TRUE : FALSE;
        }
        // Centres the heading over the group's columns. Without labels it is taken as 48 px wide,
        // so a group 100 px wide puts it at x + 26; with labels it starts 10 px left of the
        // middle, at x + 40.
        const int nHeadingX = m_spec.bLabels ? x + nWidth / 2 - 10 : x + (nWidth - 48) / 2;
        m_headings[g] = AddText(new CFloatText(this), HEIGHT - 20, nHeadingX, m_spec.ppszGroups[g],
                                m_clrText, FALSE);
        m_headings[g]->m_bVisible = bEmpty ? FALSE : TRUE;
        // Set before the jump below, so that an empty group also counts as the previous one for
        // the next separator.
        bPreviousHasTools = nCount > 0;
        if (bEmpty)
            continue;
        x += nWidth + GROUP_GAP;
        // Grows in step with x and includes the gap after the last group. A hidden empty group
        // adds nothing, so the next group takes its place.
        m_nExtensionWidth += nWidth + GROUP_GAP;
    }
    // Placed right at the base width, where the folded window ends, so it comes into view when the
    // palette is unfolded.
    m_pExtendSplit =
        AddImage(nullptr, HEIGHT - drawpalette::PaletteImageHeight("drawtool_frameextendsplit"),
                 m_spec.nBaseWidth, drawpalette::PaletteImage("drawtool_frameextendsplit"));

    // Bottom row: clear one, clear all, add.
    auto bottomY = [](const char* pszKey)
    { return BOTTOM_ROW_BOTTOM - drawpalette::PaletteImageHeight(pszKey) / 3; };
    // The bottom images hold three faces, not four. Each button's top is the common bottom line
    // less one face, so buttons of different heights stand on the same line: an image 60 high
    // starts 20 px above it.
    CImage* pClearOne = drawpalette::PaletteImage("drawtool_clearone");
    // In the same radio group as the tools, since deleting one by one is a mode like drawing: it
    // stays pressed until another button takes over.
    m_pClearOne =
        AddButton(nullptr, bottomY("drawtool_clearone"), 10, pClearOne, 3,
                  CFloatButton::GROUP_RADIO_FIRST, this, WM_DRAWPALETTE_CLEAR_ONE, DRAWCMD_DELETE);
    m_pClearOne->SetText("选择性删除", m_clrText);
    m_pClearOne->m_label.m_bVisible = FALSE;
    // The first button starts at 10, so its width plus 15 leaves 5 px between the two.
    m_pClearAll =
        AddButton(nullptr, bottomY("drawtool_clearall"), m_pClearOne->m_nWidth + 15,
                  drawpalette::PaletteImage("drawtool_clearall"), 3, CFloatButton::GROUP_PUSH, this,
                  WM_DRAWPALETTE_CLEAR_ALL, m_spec.nClearAllCommand);
    m_pClearAll->SetText(m_spec.pszClearAllTip, m_clrText);
    m_pClearAll->m_label.m_bVisible = FALSE;
    CImage* pAdd = drawpalette::PaletteImage("drawtool_add");
    // Set by its right edge: the image's width is taken off nAddRight.
    m_pAdd = AddButton(nullptr, bottomY("drawtool_add"),
                       m_spec.nAddRight - (pAdd != nullptr ? pAdd->GetWidth() : 0), pAdd, 3,
                       CFloatButton::GROUP_CHECK, this, WM_DRAWPALETTE_ADD, 0);
    // The button's state follows the width, so a palette rebuilt while unfolded still shows it
    // pressed.
    m_pAdd->SetState(m_nWidth > m_spec.nBaseWidth ? CFloatButton::STATE_PRESSED
                                                  : CFloatButton::STATE_NORMAL,
                     TRUE, FALSE);
}

// Uses m_nWidth, which outlives the window: a palette unfolded when its window was destroyed is
// created unfolded again.
BOOL CDlgDrawToolPalette::SetupWindow()
{
    SetWindowPos(nullptr, 0, 0, m_nWidth, HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EnableButtonTips();
    SetDragMovable(TRUE);
    return TRUE;
}

void CDlgDrawToolPalette::OnFloatDestroy()
{
    // The popup deletes its items with the window.
    ForgetButtons();
    m_nActiveCommand = 0;
}

// Follows the window's new size; a size without area is ignored. SetSize takes the height first.
void CDlgDrawToolPalette::LayoutItems(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return;
    m_frame.SetSize(cy, cx);
    if (m_closeButton.m_pImage != nullptr)
        m_closeButton.MoveTo(cx - m_closeButton.m_nWidth, 0);
    // Null before the items are built and after the window is destroyed.
    if (m_pAdd != nullptr)
        m_pAdd->SetState(cx > m_spec.nBaseWidth ? CFloatButton::STATE_PRESSED
                                                : CFloatButton::STATE_NORMAL,
                         TRUE, FALSE);
}

// Builds the items anew for another skin and puts the chosen button back without sending a
// command, so the manager's state is not disturbed.
void CDlgDrawToolPalette::Rebuild()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The new faces keep the button at work pressed in: the manager still draws with it.
    const UINT nActive = m_nActiveCommand;
    BuildItems();
    // The delete command needs its own case because its button sends another message and
    // FindToolButton passes over it. With nothing at work nActive is 0, which no tool carries, so
    // no button is pressed.
    CFloatButton* pActive = nActive == DRAWCMD_DELETE ? m_pClearOne : FindToolButton(nActive);
    if (pActive != nullptr)
    {
        pActive->SetState(CFloatButton::STATE_PRESSED, TRUE, FALSE);
        // The radio slot must name the new button too, or the group would not know which one to
        // let go at the next choice.
        m_pCheckedRadio[pActive->m_nGroup - CFloatButton::GROUP_RADIO_FIRST] = pActive;
        m_nActiveCommand = nActive;
    }
    RedrawNow();
}

// Tests the message as well as the command, because the clear buttons also carry a command in
// wParam.
CFloatButton* CDlgDrawToolPalette::FindToolButton(UINT nCommand) const
{
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
    {
        CFloatItem* pItem = m_items[i];
        if (pItem == nullptr || pItem->m_dwKind != FLOAT_ITEM_BUTTON)
            continue;
        auto* pButton = static_cast<CFloatButton*>(pItem);
        if (pButton->m_nMessage == WM_DRAWPALETTE_TOOL && pButton->m_wParam == nCommand)
            return pButton;
    }
    return nullptr;
}

// The add button is among them while the palette is unfolded, since its pressed state stands for
// the width.
std::vector<CFloatButton*> CDlgDrawToolPalette::GetPressedButtons() const
{
    std::vector<CFloatButton*> pressed;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
    {
        CFloatItem* pItem = m_items[i];
        if (pItem != nullptr && pItem->m_dwKind == FLOAT_ITEM_BUTTON &&
            static_cast<CFloatButton*>(pItem)->m_nState == CFloatButton::STATE_PRESSED)
            pressed.push_back(static_cast<CFloatButton*>(pItem));
    }
    return pressed;
}

// Moves and sizes the palette, keeping it on the primary screen: at 1920 wide, a palette of 214
// wanted at 1800 goes to 1706. The cast gives std::min two arguments of the same type.
void CDlgDrawToolPalette::PlaceWithin(int x, int y, int cx)
{
    const int nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    x = std::max(0, std::min(x, nScreenWidth - cx));
    y = std::max(0, std::min(y, nScreenHeight - static_cast<int>(HEIGHT)));
    SetWindowPos(nullptr, x, y, cx, HEIGHT, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgDrawToolPalette::ShowPalette()
{
    if (!::IsWindow(m_hWnd))
        return;
    // Every button back to normal without a word: nothing is being drawn from here yet.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
    {
        CFloatItem* pItem = m_items[i];
        if (pItem == nullptr || pItem->m_dwKind != FLOAT_ITEM_BUTTON)
            continue;
        auto* pButton = static_cast<CFloatButton*>(pItem);
        // The add button is left out: pressed, it says that the palette is unfolded, and the width
        // does not change here.
        if (pButton != m_pAdd && pButton->m_nState == CFloatButton::STATE_PRESSED)
            pButton->SetState(CFloatButton::STATE_NORMAL, TRUE, FALSE);
    }
    // The buttons were reset without messages, so the group's memory and the active command have
    // to be cleared by hand.
    for (CFloatButton*& pSlot : m_pCheckedRadio)
        pSlot = nullptr;
    m_nActiveCommand = 0;

    CPoint pt;
    CWnd* pOwner = m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr;
    if (pOwner != nullptr && ::IsWindow(pOwner->GetSafeHwnd()))
    {
        CRect rcOwner;
        pOwner->GetWindowRect(&rcOwner);
        pt = CPoint(rcOwner.right, rcOwner.top);
    }
    else
    {
        ::GetCursorPos(&pt);
        pt.x -= 40;
    }
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Uses the window's present width, so an unfolded palette is kept on the screen at its full
    // size.
    PlaceWithin(pt.x, pt.y, rcWindow.Width());
    ShowWindow(SW_SHOWNOACTIVATE);
    RedrawNow();
}

// Without a manager or a chart the command is dropped silently; the handlers still set their own
// state.
void CDlgDrawToolPalette::SendCommand(UINT nCommand)
{
    CDrawToolManager* pManager = CDrawToolManager::GetInstance();
    IDrawChartHost* pChart = m_pHost != nullptr ? m_pHost->GetPaletteChart() : nullptr;
    if (pManager != nullptr && pChart != nullptr)
        pManager->Command(pChart, nCommand);
}

// Starts a tool when its button goes in and returns to selecting when it comes out. Changing from
// tool A to tool B works in either order of messages: if A's release comes second, A is no longer
// the active command and is ignored, so it cannot cancel B.
LRESULT CDlgDrawToolPalette::OnTool(WPARAM wParam, LPARAM lParam)
{
    const UINT nCommand = static_cast<UINT>(wParam);
    if (lParam == CFloatButton::STATE_PRESSED)
    {
        // A command the palette does not list as a tool leaves the manager and the active command
        // as they were.
        if (IsToolCommand(nCommand))
        {
            SendCommand(nCommand);
            m_nActiveCommand = nCommand;
        }
    }
    else if (lParam == CFloatButton::STATE_NORMAL && nCommand == m_nActiveCommand &&
             m_nActiveCommand != 0)
    {
        SendCommand(DRAWCMD_SELECT);
        m_nActiveCommand = 0;
    }
    return 0;
}

LRESULT CDlgDrawToolPalette::OnClearOne(WPARAM, LPARAM lParam)
{
    if (lParam == CFloatButton::STATE_PRESSED)
    {
        // Selecting comes first, so that the delete mode does not follow directly on a drawing
        // tool.
        SendCommand(DRAWCMD_SELECT);
        SendCommand(DRAWCMD_DELETE);
        m_nActiveCommand = DRAWCMD_DELETE;
    }
    else if (lParam == CFloatButton::STATE_NORMAL)
    {
        SendCommand(DRAWCMD_SELECT);
        m_nActiveCommand = 0;
    }
    return 0;
}

LRESULT CDlgDrawToolPalette::OnClearAll(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_PRESSED)
        return 0;
    // The pressed tool is let go before the command goes out, so the palette does not show a tool
    // at work after the removal.
    ReleaseCheckedButtons();
    SendCommand(m_spec.nClearAllCommand);
    return 0;
}

// Folds and unfolds by changing the window's width; no item is made or deleted. States other than
// pressed and normal are ignored.
LRESULT CDlgDrawToolPalette::OnAdd(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_PRESSED && lParam != CFloatButton::STATE_NORMAL)
        return 0;
    m_nWidth = lParam == CFloatButton::STATE_PRESSED ? GetExtendedWidth() : m_spec.nBaseWidth;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The wider window may pass the screen's edge, so unfolding can move it: at 1920 wide, 600 px
    // from a left edge of 1500 puts it at 1320. Folding keeps the place, so it does not go back to
    // 1500.
    if (lParam == CFloatButton::STATE_PRESSED)
        PlaceWithin(rcWindow.left, rcWindow.top, m_nWidth);
    else
        SetWindowPos(nullptr, 0, 0, m_nWidth, HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawNow();
    return 0;
}

// Hides the window and keeps it, so ShowPalette can bring it back. The buttons are let go first,
// as a hidden palette should not leave a tool chosen.
LRESULT CDlgDrawToolPalette::OnClose(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_PRESSED)
        return 0;
    ReleaseCheckedButtons();
    ShowWindow(SW_HIDE);
    return 0;
}

// ---------------------------------------------------------------------------------------------

namespace drawpalette
{

// The values are matched to the spec's fields by order alone, so a field added to the struct must
// be added here at the same place. The tool count follows the table, but the group count 4 has to
// agree with kLineGroups and kLineGroupBits by hand.
DrawPaletteSpec LineSpec(DWORD dwMask)
{
    return DrawPaletteSpec{214,
                           234,
                           kLineGroups,
                           4,
                           kLineGroupBits,
                           dwMask,
                           10,
                           "常用线形",
                           "删除所有画线",
                           DRAWCMD_REMOVE_LINES,
                           204,
                           kLineTools,
                           static_cast<int>(std::size(kLineTools)),
                           true,
                           true,
                           false};
}

// Same order of values as LineSpec; here the group count is 3 and must agree with the two note
// group tables.
DrawPaletteSpec NoteSpec(DWORD dwMask)
{
    return DrawPaletteSpec{200,
                           220,
                           kNoteGroups,
                           3,
                           kNoteGroupBits,
                           dwMask,
                           7,
                           "常用标注",
                           "删除所有标注",
                           DRAWCMD_REMOVE_NOTES,
                           190,
                           kNoteTools,
                           static_cast<int>(std::size(kNoteTools)),
                           false,
                           false,
                           true};
}

} // namespace drawpalette

CDlgDrawToolLine::CDlgDrawToolLine(IDrawPaletteHost* pHost, DWORD dwMask)
    : CDlgDrawToolPalette(pHost, drawpalette::LineSpec(dwMask))
{
}

// One unbroken range: a tool added to the table with a command outside it would get a button that
// goes in but starts nothing.
bool CDlgDrawToolLine::IsToolCommand(UINT nCommand) const
{
    return nCommand >= DRAWCMD_FIRST && nCommand <= DRAWCMD_LAST;
}

CDlgDrawToolNote::CDlgDrawToolNote(IDrawPaletteHost* pHost, DWORD dwMask)
    : CDlgDrawToolPalette(pHost, drawpalette::NoteSpec(dwMask))
{
}

// The first four commands of the note table are listed singly and the rest fall in the range. The
// range is wider than the table: 35060 passes, though no button sends it.
bool CDlgDrawToolNote::IsToolCommand(UINT nCommand) const
{
    return nCommand == 34970 || nCommand == 34972 || nCommand == 34973 || nCommand == 35054 ||
           (nCommand >= 35055 && nCommand <= 35094);
}
