/*
 * Runs a modal picker in which the user builds an ordered list of indicators. The list is
 * m_selected, a row of drawn buttons that can be dragged or deleted; the grid shows the indicators
 * of one category with a check mark for those in the list, and the search box adds by name. The
 * dialog paints these parts itself and forwards mouse messages to them. Changes to the list go
 * through AddSelected, RemoveSelected and MoveSelected, which set m_bChanged; PickIndicators fills
 * the list beforehand and reads it back after an OK.
 */
#include "chartdialogs/DlgIndExtention.h"

#include "chart/indicators/AvailableIndManager.h"
#include "chartdialogs/DialogTemplate.h"
#include "chartdialogs/DlgSetParam.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgTxt.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgIndExtention, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgIndExtention, CDialogExt)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_NCLBUTTONDOWN()
ON_MESSAGE(WM_PELVAR_KEYBOARDPICK, OnSearchPick)
ON_MESSAGE(WM_PELVAR_INPUTESCAPE, OnSearchEscape)
END_MESSAGE_MAP()

namespace dlgindextention
{

// These texts are both the tab names and the keys looked up in the indicator manager's category
// map, so they have to match its keys exactly.
const char* const kCategories[] = {"特色", "趋向", "量能", "压力", "其他"};
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 18;
constexpr int kFirstX = 72;
constexpr int kFirstY = 8;
constexpr int kRowStep = 22;
constexpr int kDeleteArea = 15;
constexpr int kDragWidth = 70;
constexpr int kDragHeight = 20;
constexpr BYTE kDragAlpha = 165;
constexpr COLORREF kOKTextColor = RGB(8, 8, 8);

// A missing image and an empty one both come back as null, so callers test just the pointer.
CImage* SkinImage(const char* pszKey)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    return pImage && !pImage->IsNull() ? pImage : nullptr;
}

} // namespace dlgindextention

CDlgIndExtention::CDlgIndExtention(CWnd* pParent)
    : m_strCategory("特色"), m_pTab(std::make_unique<CTabUI>(this)),
      m_pGrid(std::make_unique<CGridUI>()), m_pOK(std::make_unique<CButtonUI>(this))
{
    m_pParentWnd = pParent;
    // No font face is given, so the template carries no font part.
    m_pTemplate = new DialogTemplate(nullptr, "指标扩展",
                                     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 500, 400);
}

CDlgIndExtention::~CDlgIndExtention()
{
    delete m_pTemplate;
    m_selected.clear();
    delete m_pKeyData;
}

// Replaces the list without setting m_bChanged, so the starting selection does not count as an
// edit. It may run before the window exists; OnInitDialog then does the layout. Duplicates and the
// size limit are not checked here.
void CDlgIndExtention::SetSelected(const CStringArray& arrCodes)
{
    m_selected.clear();
    for (INT_PTR i = 0; i < arrCodes.GetSize(); ++i)
    {
        auto pButton = std::make_unique<CButtonUI>(this);
        pButton->SetName(arrCodes[i]);
        pButton->SetAttribute("text_font", "smalltext");
        pButton->SetAttribute("text_color", "black");
        pButton->SetAttribute("text", arrCodes[i]);
        pButton->SetAttribute("background_image", "char_ind_extdlg_indbtn");
        pButton->SetClickHandler([](CButtonUI*) {});
        pButton->OnSkinChanged();
        m_selected.push_back(std::move(pButton));
    }
    if (IsWindow())
        LayoutSelected();
}

void CDlgIndExtention::GetSelected(CStringArray& arrCodes) const
{
    arrCodes.RemoveAll();
    for (const auto& pButton : m_selected)
        arrCodes.Add(pButton->GetName());
}

int CDlgIndExtention::FindSelected(const CString& strCode) const
{
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i]->GetName() == strCode)
            return static_cast<int>(i);
    return -1;
}

INT_PTR CDlgIndExtention::DoModal()
{
    // A result of -1 differs from IDOK, so PickIndicators treats a failed start like a cancel.
    if (m_pTemplate == nullptr)
        return -1;
    if (!InitModalIndirect(m_pTemplate->GetTemplate(), m_pParentWnd))
        return -1;
    // CDialog's own modal loop: the logout's cancel-all leaves the picker alone.
    return CDialog::DoModal();
}

BOOL CDlgIndExtention::OnInitDialog()
{
    using namespace dlgindextention;
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    LoadSkin();

    CResourceManager* pSkin = CResourceManager::getInstance();
    m_clrFocus = pSkin->GetAppColor("ind_extdlg_focus");
    m_pCheckImage = SkinImage("window_checkbox");
    m_pBackImage = SkinImage("chart_ind_extdlg_bg");
    m_pSearchImage = SkinImage("chart_ind_extdlg_search");
    if (m_pBackImage)
    {
        CRect rcWindow, rcClient;
        GetWindowRect(&rcWindow);
        GetClientRect(&rcClient);
        // The frame's height is added so that the client area becomes as high as the image: a
        // frame of 29 pixels and an image of 350 give a window height of 379.
        const int nFrame = rcWindow.Height() - rcClient.Height();
        SetWindowPos(nullptr, 0, 0, kClientWidth, nFrame + m_pBackImage->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetForegroundWindow();
    CenterWindow();
    // Holds the picture of the dragged button; OnLButtonDown fills it at each press on a selected
    // button.
    m_imgDrag.Create(kDragWidth, kDragHeight, 32);

    CRect rcClient;
    GetClientRect(&rcClient);
    CTabUI& tab = *m_pTab;
    tab.SetAttribute("extra_topspace", "12");
    tab.SetAttribute("extra_width", "0");
    // The tabs' texts stand 12 pixels down in 31-pixel tabs: the small font keeps them inside.
    tab.SetFonts("smalltext", "smalltext", "smalltext", "smalltext");
    for (int i = 0; i < 5; ++i)
        tab.AddItem(kCategories[i], "chart_ind_extdlg_tab", 56, i + 1, 3);
    tab.SetClickHandler(this, &CDlgIndExtention::OnCategorySelected);
    tab.SetColors("black", "black", "black", "black");
    tab.OnSkinChanged();
    // The grid is not set up yet at this point, so its first cells come from the LoadCategory call
    // further down.
    tab.SelectTab(m_strCategory, false);
    tab.SetPos(RECT{6, 96, 460, 127});

    CGridUI& grid = *m_pGrid;
    grid.Init(m_hWnd, this);
    grid.m_nRowHeight = 26;
    grid.m_nHeaderHeight = 0;
    grid.m_bShowHeader = 0;
    grid.m_scrollBar.m_pBack = SkinImage("window_scrollv_dlgbk");
    grid.m_scrollBar.m_pThumb = SkinImage("window_scrollv_dlgthumb");
    grid.m_scrollBar.m_pArrow1 = SkinImage("window_scrollv_dlgup");
    grid.m_scrollBar.m_pArrow2 = SkinImage("window_scrollv_dlgdown");
    grid.m_scrollBar.m_pGrip = SkinImage("window_scrollv_dlgmark");
    // The grid is 308 - 127 = 181 pixels high: six whole rows of 26 and 25 pixels of a seventh.
    grid.SetRect(RECT{rcClient.left + 2, 127, rcClient.right - 2, 308});
    // Two equal columns inside the 2-pixel margins: a client width of 524 gives 520 / 2 = 260
    // each.
    const int nColumn = (rcClient.Width() - 4) / 2;
    grid.SetColumnWidths({nColumn, nColumn});
    LoadCategory(m_strCategory);

    LayoutSelected();

    CButtonUI& ok = *m_pOK;
    ok.SetClickHandler(this, &CDlgIndExtention::OnOkClick);
    ok.SetAttribute("background_image", "chart_ind_extdlg_btn");
    ok.SetAttribute("text", "确定");
    ok.SetAttribute("text_mode", "center");
    for (const char* pszFont :
         {"text_font", "text_font_hover", "text_font_selected", "text_font_disable"})
        ok.SetAttribute(pszFont, "smalltext");
    ok.OnSkinChanged();
    ok.SetTextColor(kOKTextColor);
    ok.SetPos(RECT{446, 318, 521, 340});

    // The mode is set before m_search.Create receives the data. The destructor deletes this
    // object.
    m_pKeyData = new CKeyBoardData;
    m_pKeyData->m_nMode = CKeyBoardData::kModeIndicators;
    m_search.m_pBackImage = m_pSearchImage;
    // The cue is the edit's first text.
    m_search.m_edit.m_strCue = "搜索指标";
    m_search.Create(this, m_pKeyData, this);
    if (m_pSearchImage)
        m_search.UpdateBackBrush();
    m_search.SetMargins(6, 4, 25, 4);
    m_search.SetRect(CRect(380, 102, 504, 123));

    // A hidden button that takes the keyboard focus away from the search edit: here at the start,
    // and again in OnLButtonUp and OnSearchEscape.
    m_btnFocusPark.Create("", WS_CHILD, CRect(0, 0, 5, 5), this, IDC_FOCUS_PARK);
    m_btnFocusPark.ShowWindow(SW_HIDE);
    m_btnFocusPark.SetFocus();
    // FALSE tells the dialog manager to leave the focus where it was just set.
    return FALSE;
}

// Fills m_cells with the code and name pairs of a category. An unknown category leaves the grid
// empty, since the cells are cleared before the lookup.
void CDlgIndExtention::LoadCategory(const CString& strCategory)
{
    m_cells.clear();
    const auto& categories = CAvailableIndManager::GetInstance().m_mapCategories;
    const auto it = categories.find(strCategory);
    if (it != categories.end())
        for (const auto& [strCode, strName] : it->second)
            m_cells.emplace_back(strCode, strName);
    // Two cells to a row, rounded up: 7 indicators give (7 + 1) / 2 = 4 rows with the last
    // right-hand cell blank, and none give 0 rows.
    m_pGrid->m_nRowCount = (static_cast<int>(m_cells.size()) + 1) / 2;
    m_pGrid->RecalcLayout();
}

// Places the buttons by their index, row by row, so it has to run after each change of the list's
// order or size. Hit tests and painting use the rectangles set here.
void CDlgIndExtention::LayoutSelected()
{
    using namespace dlgindextention;
    for (size_t i = 0; i < m_selected.size(); ++i)
    {
        // Index 0 stands at (72, 8); index kPerRow starts the second row at x 72, y 8 + 22 = 30.
        const int x = kFirstX + static_cast<int>(i % kPerRow) * kButtonWidth;
        const int y = kFirstY + static_cast<int>(i / kPerRow) * kRowStep;
        m_selected[i]->SetPos(RECT{x, y, x + kButtonWidth, y + kButtonHeight});
    }
    if (!IsWindow())
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcArea(kFirstX, kFirstY, rcClient.right - 20, 98);
    InvalidateRect(&rcArea, FALSE);
}

// Appends a button for the code, or tells the user that the list is full and returns FALSE.
// Duplicates are not tested here: both callers ask FindSelected first.
BOOL CDlgIndExtention::AddSelected(const CString& strCode)
{
    if (static_cast<int>(m_selected.size()) >= kMaxSelected)
    {
        // The message spells out the limit of 20, so it has to be kept in step with kMaxSelected.
        ShowDlgTxt("提示", "常用指标数额已满，请删减后再添加。\r\n\r\n\t（已选指标数量上限20个）",
                   CDlgTxt::TYPE_OK);
        return FALSE;
    }
    auto pButton = std::make_unique<CButtonUI>(this);
    pButton->SetName(strCode);
    pButton->SetAttribute("text_font", "smalltext");
    pButton->SetAttribute("text_color", "black");
    pButton->SetAttribute("text", strCode);
    pButton->SetAttribute("background_image", "char_ind_extdlg_indbtn");
    // The dialog handles the mouse of these buttons itself.
    pButton->SetClickHandler([](CButtonUI*) {});
    pButton->OnSkinChanged();
    m_selected.push_back(std::move(pButton));
    LayoutSelected();
    m_bChanged = TRUE;
    return TRUE;
}

BOOL CDlgIndExtention::RemoveSelected(const CString& strCode, BOOL bConfirm)
{
    // The question is skipped once m_bNoDelIndWarn is set; the message box gets the flag's address
    // for its check box. An answer other than OK keeps the indicator.
    if (bConfirm && !CSystemInfo::GetInstance().m_bNoDelIndWarn)
    {
        if (ShowDlgTxt("提示", "确认要删除该指标吗？", CDlgTxt::TYPE_OK_CANCEL_CHECK,
                       &CSystemInfo::GetInstance().m_bNoDelIndWarn) != IDOK)
            return FALSE;
    }
    const int i = FindSelected(strCode);
    if (i < 0)
        return FALSE;
    // m_pPressed and m_pDropTarget are plain pointers into m_selected. They are cleared before
    // erase destroys the button, or the next paint or mouse release would use freed memory.
    CButtonUI* pGone = m_selected[i].get();
    if (m_pPressed == pGone)
        m_pPressed = nullptr;
    if (m_pDropTarget == pGone)
        m_pDropTarget = nullptr;
    m_selected.erase(m_selected.begin() + i);
    LayoutSelected();
    if (IsWindow())
        Invalidate(FALSE);
    m_bChanged = TRUE;
    return TRUE;
}

// Moves a button to a gap between buttons: slot 0 is before the first, slot nCount after the last.
// The gaps on either side of the button itself, nFrom and nFrom + 1, would change nothing and
// return early without marking the list changed.
void CDlgIndExtention::MoveSelected(int nFrom, int nSlot)
{
    const int nCount = static_cast<int>(m_selected.size());
    if (nFrom < 0 || nFrom >= nCount || nSlot < 0 || nSlot > nCount || nSlot == nFrom ||
        nSlot == nFrom + 1)
        return;
    std::unique_ptr<CButtonUI> pMoved = std::move(m_selected[nFrom]);
    m_selected.erase(m_selected.begin() + nFrom);
    // Taking the button out shifts the later ones down by one. With A B C D, moving 0 to slot 3
    // leaves B C D and inserts at 2, giving B C A D; moving 3 to slot 1 needs no correction and
    // gives A D B C.
    const int nTo = nSlot > nFrom ? nSlot - 1 : nSlot;
    m_selected.insert(m_selected.begin() + nTo, std::move(pMoved));
    LayoutSelected();
    m_bChanged = TRUE;
}

void CDlgIndExtention::ShowCategoryOf(const CString& strCode)
{
    // An indicator without a category, or one whose category is already open, leaves the tab as it
    // is.
    const CString strCategory = CAvailableIndManager::GetInstance().GetIndCategory(strCode);
    if (!strCategory.IsEmpty() && strCategory != m_strCategory)
        m_pTab->SelectTab(strCategory, true);
}

void CDlgIndExtention::OnCategorySelected(CTabUI*, CTabItemUI* pItem)
{
    if (pItem == nullptr)
        return;
    m_strCategory = pItem->GetName();
    const auto& categories = CAvailableIndManager::GetInstance().m_mapCategories;
    if (categories.find(m_strCategory) != categories.end())
    {
        // The hover position is a row and column of the old cells; -1 matches no cell, so nothing
        // in the new category starts out highlighted.
        m_ptHover = POINT{-1, -1};
        m_pGrid->ScrollToTop();
        LoadCategory(m_strCategory);
    }
    if (IsWindow())
    {
        Invalidate(FALSE);
        // Paints at once instead of waiting for the next WM_PAINT.
        UpdateWindow();
    }
}

// ---- The grid ---------------------------------------------------------------------------------

void CDlgIndExtention::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    // A two-colour divider, one pixel each, down the middle between the two columns.
    const int x = l + (r - l) / 2;
    pDC->FillSolidRect(x, t, 1, b - t, pSkin->GetAppColor("ind_extdlg_lline"));
    pDC->FillSolidRect(x + 1, t, 1, b - t, pSkin->GetAppColor("ind_extdlg_rline"));
}

void CDlgIndExtention::DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b)
{
    // Cells run left to right, then down: row 3, column 1 is index 7. The index test below also
    // skips the blank right-hand cell of an odd count; OnSelectRow uses the same mapping.
    const size_t nIndex = static_cast<size_t>(2 * nRow + nCol);
    if (nRow < 0 || nCol < 0 || nCol > 1 || nIndex >= m_cells.size())
        return;
    const auto& [strCode, strName] = m_cells[nIndex];
    if (m_ptHover.x == nCol && m_ptHover.y == nRow)
        pDC->FillSolidRect(l, t, r - l, b - t, m_clrFocus);
    const int x0 = l + 25;
    if (m_pCheckImage)
    {
        // The image is a stack of 12 equal frames: frame 4 is drawn for a listed indicator, frame
        // 0 otherwise. An image 180 high has frames of 15, so the checked one starts at 60, and in
        // a 26-pixel row it is drawn 5 pixels down.
        const int nFrameHeight = m_pCheckImage->GetHeight() / 12;
        const int nFrame = FindSelected(strCode) >= 0 ? 4 : 0;
        const int y = t + (b - t - nFrameHeight) / 2;
        m_pCheckImage->Draw(pDC->GetSafeHdc(), x0, y, m_pCheckImage->GetWidth(), nFrameHeight, 0,
                            nFrame * nFrameHeight, m_pCheckImage->GetWidth(), nFrameHeight);
    }
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(pSkin->GetAppColor("black"));
    const UINT nFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
    CRect rcCode(x0 + 15, t, x0 + 60, b);
    pDC->DrawText(strCode, &rcCode, nFormat);
    pDC->SetTextColor(pSkin->GetAppColor("grey"));
    CRect rcName(x0 + 60, t, r, b);
    pDC->DrawText(strName, &rcName, nFormat | DT_END_ELLIPSIS);
    // Colour, mode and font are put back because the grid goes on drawing with the same DC.
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

void CDlgIndExtention::OnSelectRow(CGridUI*, int nRow, int nCol, int, int)
{
    const size_t nIndex = static_cast<size_t>(2 * nRow + nCol);
    if (nRow < 0 || nCol < 0 || nCol > 1 || nIndex >= m_cells.size())
        return;
    const CString strCode = m_cells[nIndex].first;
    // A click toggles the indicator. Removal here asks no question, unlike the delete area of a
    // selected button, since another click on the cell restores it at the end of the list.
    if (FindSelected(strCode) >= 0)
        RemoveSelected(strCode, FALSE);
    else
        AddSelected(strCode);
    m_pGrid->Invalidate();
}

void CDlgIndExtention::OnMouseMoveCell(CGridUI* pGrid, int nPageRow, int nCol, int, int)
{
    if (nPageRow < 0 || nCol < 0 || nCol > 1)
        return;
    // nPageRow counts from the top visible row, while DrawCell compares with rows of the whole
    // list: first row 2 and page row 3 give row 5.
    const int nRow = pGrid->GetFirstRow() + nPageRow;
    // Moves within the same cell cause no redraw.
    if (nRow == m_ptHover.y && nCol == m_ptHover.x)
        return;
    if (static_cast<size_t>(2 * nRow + nCol) >= m_cells.size())
        return;
    m_ptHover = POINT{nCol, nRow};
    pGrid->Invalidate();
}

// ---- Mouse ------------------------------------------------------------------------------------

int CDlgIndExtention::SelectedAt(POINT pt) const
{
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (::PtInRect(&m_selected[i]->GetRect(), pt))
            return static_cast<int>(i);
    return -1;
}

void CDlgIndExtention::OnLButtonDown(UINT nFlags, CPoint point)
{
    using namespace dlgindextention;
    // The selected buttons, tabs and grid are drawn, not windows, so a click on them does not
    // itself take the focus from the edit; it is told so by a posted message, handled after this
    // click.
    if (m_search.m_edit.IsWindow())
        m_search.m_edit.PostMessage(WM_KILLFOCUS, 0, 0);
    const int i = SelectedAt(point);
    if (i >= 0)
    {
        CButtonUI* pButton = m_selected[i].get();
        m_pPressed = pButton;
        const RECT& rc = pButton->GetRect();
        if (!m_imgDrag.IsNull())
        {
            CClientDC dc(this);
            // Copies the button's present pixels from the window; Paint blends them at the mouse
            // while dragging.
            const HDC hDrag = m_imgDrag.GetDC();
            ::BitBlt(hDrag, 0, 0, kDragWidth, kDragHeight, dc.GetSafeHdc(), rc.left, rc.top,
                     SRCCOPY);
            m_imgDrag.ReleaseDC();
        }
        m_bDragging = TRUE;
        m_ptMouse = point;
        pButton->OnLButtonDown(nFlags, point);
        // The right 15 pixels of a button delete it: for a button from 72 to 144, a press at x 129
        // or beyond.
        if (point.x >= rc.right - kDeleteArea)
        {
            // The press and drag state is reset before RemoveSelected, because its question can
            // open a modal box and the mouse release may then not arrive here.
            pButton->SetNormal();
            m_bDragging = FALSE;
            m_pPressed = nullptr;
            // A copy of the name, since RemoveSelected destroys the button that holds it.
            const CString strCode = pButton->GetName();
            RemoveSelected(strCode, TRUE);
        }
    }
    m_pTab->OnLButtonDown(nFlags, point);
    m_pGrid->OnLButtonDown(nFlags, point);
    m_pOK->OnLButtonDown(nFlags, point);
}

void CDlgIndExtention::OnMouseMove(UINT nFlags, CPoint point)
{
    // While dragging, the whole client area is redrawn at each move to carry the picture along,
    // and the other controls do not see the move.
    if (m_bDragging && (nFlags & MK_LBUTTON))
    {
        m_ptMouse = point;
        const int i = SelectedAt(point);
        m_pDropTarget = i >= 0 ? m_selected[i].get() : nullptr;
        Invalidate(FALSE);
        return;
    }
    // A move without the left button means that the release was not seen here, so dragging stops.
    if (m_bDragging)
    {
        m_bDragging = FALSE;
        Invalidate(FALSE);
        m_pGrid->OnMouseMove(nFlags, point);
        return;
    }
    for (const auto& pButton : m_selected)
        pButton->OnMouseMove(nFlags, point);
    m_pTab->OnMouseMove(nFlags, point);
    m_pGrid->OnMouseMove(nFlags, point);
}

void CDlgIndExtention::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_btnFocusPark.SetFocus();
    // Slot 0 also stands for a release outside the selected buttons, which puts the pressed button
    // first.
    int nSlot = 0;
    const int i = SelectedAt(point);
    if (i >= 0)
    {
        const RECT& rc = m_selected[i]->GetRect();
        // The half of the button under the mouse decides the gap. For index 1 from 144 to 216 the
        // middle is 180: a release at 150 gives slot 1, at 190 slot 2. A plain click on a button
        // therefore yields its own index or the next, which MoveSelected ignores.
        nSlot = i + (point.x >= rc.left + (rc.right - rc.left) / 2 ? 1 : 0);
        CountUserAction(kUsageDrop, 0);
    }
    // The handlers of these buttons are empty, so the list does not change during this loop.
    for (const auto& pButton : m_selected)
        pButton->OnLButtonUp(nFlags, point);
    if (m_pPressed)
    {
        const int nFrom = FindSelected(m_pPressed->GetName());
        MoveSelected(nFrom, nSlot);
    }
    // The grid comes after the move because its click can add or remove selected buttons.
    m_pTab->OnLButtonUp(nFlags, point);
    m_pGrid->OnLButtonUp(nFlags, point);
    m_pOK->OnLButtonUp(nFlags, point);
    m_pPressed = nullptr;
    m_pDropTarget = nullptr;
    m_bDragging = FALSE;
    if (IsWindow())
        Invalidate(FALSE);
}

BOOL CDlgIndExtention::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // The wheel scrolls the grid wherever the mouse stands in the dialog.
    m_pGrid->OnMouseWheel(zDelta);
    return TRUE;
}

void CDlgIndExtention::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    // The result list is closed first, as a press on the caption can start moving the dialog.
    m_search.m_edit.CloseResultList();
    CDialogExt::OnNcLButtonDown(nHitTest, point);
}

// ---- Search, OK -------------------------------------------------------------------------------

LRESULT CDlgIndExtention::OnSearchPick(WPARAM wParam, LPARAM)
{
    // The message hands over ownership of a heap object: the unique_ptr frees it on each return
    // path, so the sender must not use it afterwards.
    std::unique_ptr<InputResult_t> pPick(reinterpret_cast<InputResult_t*>(wParam));
    CountUserAction(kUsageSearchPick, 0);
    if (pPick == nullptr)
        return 0;
    // An indicator already in the list is just brought into view. Otherwise it is added first, and
    // when the list is full AddSelected has told the user and the category stays.
    if (FindSelected(pPick->strCode) >= 0)
    {
        ShowCategoryOf(pPick->strCode);
        Invalidate(FALSE);
    }
    else if (AddSelected(pPick->strCode))
    {
        ShowCategoryOf(pPick->strCode);
        Invalidate(FALSE);
        m_search.m_edit.SetFocus();
    }
    return 0;
}

LRESULT CDlgIndExtention::OnSearchEscape(WPARAM, LPARAM)
{
    m_search.m_edit.CloseResultList();
    m_btnFocusPark.SetFocus();
    return 0;
}

// Reached by the Enter key. While the search edit holds typed text, Enter picks the current result
// and the dialog stays open; with the edit empty or showing its cue, it closes with OK.
void CDlgIndExtention::OnOK()
{
    CInputEdit& edit = m_search.m_edit;
    if (edit.IsWindow() && !edit.IsCueShown())
    {
        CString strText;
        edit.GetWindowText(strText);
        if (!strText.IsEmpty())
        {
            if (CInputResultListDlg* pList = edit.GetResultList())
                pList->PickCurrent();
            // Tested again, because the pick has run other code in between.
            if (edit.IsWindow())
                edit.SetFocus();
            return;
        }
    }
    CDialogExt::OnOK();
}

void CDlgIndExtention::OnOkClick(CButtonUI*)
{
    CountUserAction(kUsageOK, 0);
    // Calls the base class directly, so the drawn button closes the dialog even when text is left
    // in the search edit.
    CDialogExt::OnOK();
}

// ---- Painting ---------------------------------------------------------------------------------

LRESULT CDlgIndExtention::OnEraseBkgndMsg(WPARAM, LPARAM)
{
    // Reports the background as erased: Paint covers the whole client area, and a separate erase
    // would flicker.
    return 1;
}

void CDlgIndExtention::OnPaint()
{
    // Constructed before the early returns, since it validates the update region; without that
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return;
    CDibMgr dib;
    if (!dib.Create(&dc, rcClient.Width(), rcClient.Height()))
        return;
    Paint(CDC::FromHandle(dib.GetSafeHdc()));
    dib.DrawTo(&dc);
}

// Draws from back to front: background, controls and texts, then the drop mark and the dragged
// picture, which have to lie above the buttons.
void CDlgIndExtention::Paint(CDC* pDC)
{
    using namespace dlgindextention;
    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->SetBkMode(TRANSPARENT);
    if (m_pBackImage)
        m_pBackImage->Draw(pDC->GetSafeHdc(), rcClient);
    else
        pDC->FillSolidRect(&rcClient, CResourceManager::getInstance()->GetAppColor("white"));
    for (const auto& pButton : m_selected)
        pButton->Paint(pDC);
    m_pTab->Paint(pDC);
    m_pGrid->Draw(pDC);
    m_pOK->Paint(pDC);
    if (m_pSearchImage)
        m_pSearchImage->Draw(pDC->GetSafeHdc(), m_search.m_rcFrame);
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(CResourceManager::getInstance()->GetAppColor("black"));
    pDC->TextOut(16, 10, "已选指标:");
    pDC->TextOut(360, 76, "(选中指标可进行拖动排序)");
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    // No mark over the pressed button itself, as a drop there leaves the order unchanged.
    if (m_pDropTarget && m_pDropTarget != m_pPressed)
    {
        const RECT& rc = m_pDropTarget->GetRect();
        CRect rcFocus(rc.right - 1, rc.top, rc.right + 1, rc.bottom);
        pDC->DrawFocusRect(&rcFocus);
    }
    // Blended at 165 of 255, so the buttons beneath show through, with its corner at the mouse.
    if (m_bDragging && !m_imgDrag.IsNull())
        m_imgDrag.AlphaBlend(pDC->GetSafeHdc(), m_ptMouse.x, m_ptMouse.y, kDragAlpha);
}

// ---- The tab bar's entry ------------------------------------------------------------------------

BOOL PickIndicators(CWnd* pParent, CStringArray& arrCodes)
{
    CDlgIndExtention dlg(pParent);
    dlg.SetSelected(arrCodes);
    // arrCodes is both input and result. After a cancel, or an OK without edits, it stays
    // untouched; an indicator added and then removed again still counts as a change.
    if (dlg.DoModal() != IDOK || !dlg.IsChanged())
        return FALSE;
    dlg.GetSelected(arrCodes);
    return TRUE;
}
