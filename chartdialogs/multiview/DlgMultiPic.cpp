/*
 * Implements two popups and the grid control inside one of them. Each popup fits itself to its
 * background picture, paints itself and reports a choice to its page with a posted message. In the
 * period popup, mouse handlers turn a point into an item index, which also indexes the table of
 * posted values. In the size popup, the grid child tracks a drag and sends its parent progress
 * messages, and the parent reads the selection back from the child. Losing the focus hides a popup
 * unless the cursor position gives a reason to keep it open.
 */
#include "chartdialogs/multiview/DlgMultiPic.h"

#include "chartdialogs/multiview/BlockMultiView.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/draw/SkinImage.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgMultiPicRadioGroup, CDialog)
IMPLEMENT_DYNAMIC(CMultiPicSelGridView, CWnd)
IMPLEMENT_DYNAMIC(CDlgMultiPicSetting, CDialog)

namespace dlgmultipic
{

// One row of the period chooser: the text drawn and the two numbers posted to the page when the
// row is clicked.
struct PeriodItem
{
    const char* pszText;
    short nDataType;
    short nPeriod;
};

// The position here is the item index used as key in m_items, and CPageMultiView::OnPeriod selects
// items 0 and 1 by number, so reordering the rows means changing that method too. A row missing
// from the list would leave a null text.
const PeriodItem kPeriodItems[CDlgMultiPicRadioGroup::kItemCount] = {
    {"分时", 2, 0}, {"日K", 4, 1}, {"周K", 4, 2}, {"月K", 4, 3}, {"30分", 3, 30}, {"60分", 3, 60},
};

// The hand cursor over what can be clicked, the arrow elsewhere.
BOOL SetHandOrArrow(bool bHand)
{
    HCURSOR hCursor = bHand ? GetSkinCursor(344) : nullptr;
    // Covers both the arrow case, where no skin cursor is asked for, and a skin without the hand
    // cursor.
    if (hCursor == nullptr)
        hCursor = ::LoadCursor(nullptr, bHand ? IDC_HAND : IDC_ARROW);
    ::SetCursor(hCursor);
    // TRUE tells Windows that the cursor is set; otherwise default handling could replace it with
    // the class cursor.
    return TRUE;
}

// PtInRect leaves out the right and bottom edges, and an empty rectangle holds no point. An anchor
// that has not been set yet therefore counts as not under the cursor.
bool CursorIn(const CRect& rcScreen)
{
    POINT pt{};
    return ::GetCursorPos(&pt) && rcScreen.PtInRect(pt);
}

bool CursorOver(CWnd* pWnd)
{
    // Callers may pass a window that is null or has no handle; neither is under the cursor.
    if (pWnd == nullptr || !pWnd->GetSafeHwnd())
        return false;
    CRect rc;
    pWnd->GetWindowRect(&rc);
    return CursorIn(rc);
}

// The popups are layered: the key colour of their pictures shows what lies under them.
void MakeLayered(CWnd* pWnd)
{
    // The style has to come first, because SetLayeredWindowAttributes fails on a window that is
    // not layered. With LWA_COLORKEY alone the alpha value 255 is not used.
    pWnd->ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(pWnd->GetSafeHwnd(), kMultiPicColorKey, 255, LWA_COLORKEY);
}

void SizeToImage(CWnd* pWnd, CImage* pImage)
{
    // Without a picture the window keeps the size it was created with.
    if (pImage == nullptr)
        return;
    pWnd->SetWindowPos(nullptr, 0, 0, pImage->GetWidth(), pImage->GetHeight(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Posting lets the popup's own handler finish before the page reacts. The two values travel in
// wParam and lParam, so no memory has to outlive the call.
void PostToPage(CWnd* pPage, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (pPage && pPage->GetSafeHwnd())
        pPage->PostMessage(nMsg, wParam, lParam);
}

int TextHeight(CDC* pDC, CFont* pFont)
{
    // With a null font the text is measured in whatever font the DC already holds. A font that was
    // selected is swapped out again before returning, so the DC is left as it came.
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    const int nHeight = pDC->GetTextExtent("益").cy;
    if (pOld)
        pDC->SelectObject(pOld);
    return nHeight;
}

} // namespace dlgmultipic

// ---- Period popup ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgMultiPicRadioGroup, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CDlgMultiPicRadioGroup::CDlgMultiPicRadioGroup(CWnd* pPage) : CDialog(IDD, pPage), m_pPage(pPage) {}

CDlgMultiPicRadioGroup::~CDlgMultiPicRadioGroup() = default;

// Fetches the pictures again on each call; OnSkinChanged relies on this to replace the pointers of
// the former skin.
void CDlgMultiPicRadioGroup::LoadImages()
{
    CResourceManager* pResources = CResourceManager::getInstance();
    m_pBack = pResources->GetAppImage("multipic_tipbk");
    m_pRadio = pResources->GetAppImage("multipic_tipradio");
}

BOOL CDlgMultiPicRadioGroup::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgmultipic::MakeLayered(this);
    LoadImages();
    // The window must have its final size before LayoutItems, which derives the rows from the
    // client rectangle.
    dlgmultipic::SizeToImage(this, m_pBack);
    m_items.clear();
    for (int i = 0; i < kItemCount; ++i)
    {
        Item& item = m_items[i];
        item.nIndex = i;
        // m_nSelected exists before the window does, so the first paint already shows the current
        // item as chosen.
        item.nState = i == m_nSelected ? STATE_SELECTED : STATE_NORMAL;
        item.pRadio = m_pRadio;
        item.strText = dlgmultipic::kPeriodItems[i].pszText;
    }
    LayoutItems();
    return TRUE;
}

// Computes the radio and text rectangles of the items from the client size, the radio picture and
// the font, so it has to run again when one of these changes. The empty check also keeps the
// division by the item count below from dividing by zero.
void CDlgMultiPicRadioGroup::LayoutItems()
{
    if (!GetSafeHwnd() || m_items.empty())
        return;
    CRect rcInner;
    GetClientRect(&rcInner);
    rcInner.DeflateRect(1, 1);
    CClientDC dc(this);
    const int nTextHeight = dlgmultipic::TextHeight(&dc, GetSkinFont("smalltext"));
    const int nCount = static_cast<int>(m_items.size());
    // Shares the height among the rows, but never less than a line of text. With an inner height
    // of 141, six items and a text height of 12, (141 - 21) / 6 = 20 wins over 12, and the pitch
    // becomes 21.
    const int nPitch = std::max((rcInner.Height() - 21) / nCount, nTextHeight) + 1;
    int nTop = rcInner.top + 13;
    for (auto& [nIndex, item] : m_items)
    {
        (void)nIndex;
        // The picture holds three frames on top of each other, so one radio is a third of its
        // height: a 14 by 42 picture gives a 14 by 14 radio. Without a picture the rectangle is
        // empty and OnPaint skips it.
        if (item.pRadio)
            item.rcRadio.SetRect(rcInner.left + 15, nTop,
                                 rcInner.left + 15 + item.pRadio->GetWidth(),
                                 nTop + item.pRadio->GetHeight() / 3);
        else
            item.rcRadio.SetRect(rcInner.left + 15, nTop, rcInner.left + 15, nTop);
        item.rcText.left = item.rcRadio.right + 9;
        // Keeps the width from going negative in a narrow window.
        item.rcText.right = std::max<int>(item.rcText.left, rcInner.right - 24);
        item.rcText.bottom = item.rcRadio.bottom;
        // Text and radio share their bottom edge. A radio from 14 to 28 with a text height of 16
        // puts the text at 12 to 28.
        item.rcText.top = item.rcText.bottom - nTextHeight;
        nTop += nPitch;
    }
}

// The pointer leads into m_items and stays valid until OnInitDialog clears the map. An unknown
// index gives null.
const CDlgMultiPicRadioGroup::Item* CDlgMultiPicRadioGroup::GetItem(int nIndex) const
{
    auto it = m_items.find(nIndex);
    return it == m_items.end() ? nullptr : &it->second;
}

// Changes the state without repainting, so callers invalidate the window themselves. An unknown
// index is ignored.
void CDlgMultiPicRadioGroup::SetItemState(int nIndex, int nState)
{
    if (auto it = m_items.find(nIndex); it != m_items.end())
        it->second.nState = nState;
}

void CDlgMultiPicRadioGroup::SelectItem(int nIndex)
{
    // Before OnInitDialog has filled the map every index is unknown, so an early call leaves
    // m_nSelected as it was.
    if (m_items.find(nIndex) == m_items.end())
        return;
    // Reset first, then set: choosing the item that is already selected still ends in the selected
    // state.
    SetItemState(m_nSelected, STATE_NORMAL);
    m_nSelected = nIndex;
    SetItemState(m_nSelected, STATE_SELECTED);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

int CDlgMultiPicRadioGroup::ItemAt(CPoint pt) const
{
    for (const auto& [nIndex, item] : m_items)
    {
        CRect rc;
        // The union also covers the space between radio and text, so a click there hits the item.
        // UnionRect ignores an empty radio rectangle, which leaves the text alone as the target.
        rc.UnionRect(&item.rcRadio, &item.rcText);
        if (rc.PtInRect(pt))
            return nIndex;
    }
    return -1;
}

void CDlgMultiPicRadioGroup::OnSkinChanged()
{
    LoadImages();
    for (auto& [nIndex, item] : m_items)
    {
        (void)nIndex;
        // Each item keeps its own copy of the picture pointer, so refreshing m_pRadio alone would
        // leave the items drawing the old picture.
        item.pRadio = m_pRadio;
    }
    // The new skin may bring another radio size or font height.
    LayoutItems();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

BOOL CDlgMultiPicRadioGroup::OnEraseBkgnd(CDC*)
{
    return TRUE; // the background picture covers the window
}

void CDlgMultiPicRadioGroup::OnPaint()
{
    CPaintDC dc(this);
    DrawImageAt(m_pBack, 0, &dc, 0);
    CFont* pFont = GetSkinFont("smalltext");
    CFont* pOldFont = pFont ? dc.SelectObject(pFont) : nullptr;
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    for (const auto& [nIndex, item] : m_items)
    {
        (void)nIndex;
        if (item.pRadio && !item.rcRadio.IsRectEmpty())
        {
            // The state values 1, 2 and 4 are not frame numbers, so they are mapped to frames 0, 1
            // and 2. With a radio height of 14 the selected frame is read from rows 28 to 42.
            const int nFrame =
                item.nState == STATE_SELECTED ? 2 : (item.nState == STATE_HOVER ? 1 : 0);
            const int nHeight = item.rcRadio.Height();
            const CRect rcSrc(0, nFrame * nHeight, item.pRadio->GetWidth(), (nFrame + 1) * nHeight);
            DrawSkinImage(rcSrc, SKINIMAGE_NATURAL, item.pRadio, item.rcRadio, &dc);
        }
        dc.SetTextColor(GetSkinColor(item.nState == STATE_SELECTED ? "stockname" : "text"));
        CRect rcText = item.rcText;
        dc.DrawText(item.strText, &rcText, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SetBkMode(nOldMode);
    if (pOldFont)
        dc.SelectObject(pOldFont);
}

// Moves the hover mark from one item to the next and repaints only when the item under the cursor
// changes. The selected item keeps its selected look while hovered, and gets it back when the
// cursor moves on.
void CDlgMultiPicRadioGroup::OnMouseMove(UINT nFlags, CPoint point)
{
    CDialog::OnMouseMove(nFlags, point);
    const int nHover = ItemAt(point);
    if (nHover == m_nHover)
        return;
    if (m_nHover >= 0)
        SetItemState(m_nHover, m_nHover == m_nSelected ? STATE_SELECTED : STATE_NORMAL);
    m_nHover = nHover;
    if (m_nHover >= 0)
        SetItemState(m_nHover, m_nHover == m_nSelected ? STATE_SELECTED : STATE_HOVER);
    Invalidate(FALSE);
}

void CDlgMultiPicRadioGroup::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    const int nItem = ItemAt(point);
    // A click beside the items or on the current one changes nothing and leaves the popup open.
    if (nItem < 0 || nItem == m_nSelected)
        return;
    SelectItem(nItem);
    ShowWindow(SW_HIDE);
    // The item index picks the values: a click on item 4, "30分", posts 3 and 30.
    dlgmultipic::PostToPage(m_pPage, WM_MULTIVIEW_PERIOD,
                            static_cast<WPARAM>(dlgmultipic::kPeriodItems[nItem].nDataType),
                            static_cast<LPARAM>(dlgmultipic::kPeriodItems[nItem].nPeriod));
}

BOOL CDlgMultiPicRadioGroup::OnSetCursor(CWnd*, UINT, UINT)
{
    // The message carries no cursor position, so it is read from the system and converted for
    // ItemAt, which expects client coordinates.
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    return dlgmultipic::SetHandOrArrow(ItemAt(pt) >= 0);
}

void CDlgMultiPicRadioGroup::OnKillFocus(CWnd* pNewWnd)
{
    CDialog::OnKillFocus(pNewWnd);
    // Once hidden there is nothing left to close, and the popup must not take the focus back.
    if (!IsWindowVisible())
        return;
    // With the cursor on the anchor button or on the popup itself, the popup stays open and takes
    // the focus again, so that a later loss of focus still reaches this handler.
    if (!dlgmultipic::CursorIn(m_rcAnchor) && !dlgmultipic::CursorOver(this))
        ShowWindow(SW_HIDE);
    else
        SetFocus();
}

// ---- Grid window ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMultiPicSelGridView, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CMultiPicSelGridView::Create(CWnd* pParent, const CRect& rc, UINT nID, int nCols, int nRows,
                                  int nGap)
{
    // At least one column and one row, because GetCellArea and GetCellRect divide by these counts.
    m_nCols = std::max(1, nCols);
    m_nRows = std::max(1, nRows);
    m_nGap = std::max(0, nGap);
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    // For a child window the menu argument of CreateEx carries the control id.
    if (!CreateEx(0, lpszClass, "", WS_CHILD | WS_VISIBLE, rc.left, rc.top, rc.Width(), rc.Height(),
                  CWnd::SafeHwnd(pParent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID))))
        return FALSE;
    LoadImage();
    return TRUE;
}

void CMultiPicSelGridView::LoadImage()
{
    m_pImage = CResourceManager::getInstance()->GetAppImage("multipic_settinggrid");
}

// Takes a 3 pixel margin off the client area and then trims what does not divide evenly among the
// cells, half on each side. For a height of 135 with 4 rows and gap 2: 129 remain, less 6 for gaps
// is 123, the rest is 3, so the top moves by 1 and the bottom by 2. That leaves 126, or four cells
// of 30.
CRect CMultiPicSelGridView::GetCellArea() const
{
    CRect rc;
    if (GetSafeHwnd())
        GetClientRect(&rc);
    rc.DeflateRect(3, 3);
    if (m_nCols >= 2 && m_nRows >= 2)
    {
        const int nRestX = std::max(0, rc.Width() - m_nGap * (m_nCols - 1)) % m_nCols;
        rc.left += nRestX / 2;
        rc.right -= nRestX - nRestX / 2;
        const int nRestY = std::max(0, rc.Height() - m_nGap * (m_nRows - 1)) % m_nRows;
        rc.top += nRestY / 2;
        rc.bottom -= nRestY - nRestY / 2;
    }
    return rc;
}

// Cells are placed one step apart, a step being the cell size plus the gap. With cells 30 high,
// gap 2 and the area starting at 4, row 2 runs from 68 to 98. Column and row are not checked
// against the grid.
CRect CMultiPicSelGridView::GetCellRect(int nCol, int nRow) const
{
    const CRect rcArea = GetCellArea();
    const int nWidth = std::max(0, rcArea.Width() - m_nGap * (m_nCols - 1)) / m_nCols;
    const int nHeight = std::max(0, rcArea.Height() - m_nGap * (m_nRows - 1)) / m_nRows;
    const int x = rcArea.left + nCol * (nWidth + m_nGap);
    const int y = rcArea.top + nRow * (nHeight + m_nGap);
    return CRect(x, y, x + nWidth, y + nHeight);
}

bool CMultiPicSelGridView::CellAt(CPoint pt, int& nCol, int& nRow) const
{
    // The gap after a cell counts to it, so that a drag across the grid never loses its cell.
    const CRect rcArea = GetCellArea();
    if (!rcArea.PtInRect(pt))
        return false;
    const CRect rcFirst = GetCellRect(0, 0);
    const int nStepX = rcFirst.Width() + m_nGap;
    const int nStepY = rcFirst.Height() + m_nGap;
    // Cells without size in a grid without gaps would give a step of zero and a division by zero
    // below.
    if (nStepX <= 0 || nStepY <= 0)
        return false;
    // The limit catches leftover pixels beyond the last step. Vertically, with the area at 4 and a
    // step of 32, y = 35 lies in the first gap and gives row 0, while y = 36 gives row 1.
    nCol = std::min((pt.x - rcArea.left) / nStepX, m_nCols - 1);
    nRow = std::min((pt.y - rcArea.top) / nStepY, m_nRows - 1);
    return true;
}

BOOL CMultiPicSelGridView::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CMultiPicSelGridView::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    // The popup's picture under the cells, so that the gaps show it.
    if (CWnd* pParent = GetParent())
    {
        CRect rcInParent = rcClient;
        // The popup expects the rectangle in its own client coordinates. The message must be sent,
        // not posted, since both the DC and the local rectangle end with this paint.
        MapWindowPoints(pParent, &rcInParent);
        pParent->SendMessage(WM_MULTIPIC_COPY_BACKGROUND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                             reinterpret_cast<LPARAM>(&rcInParent));
    }
    if (m_pImage == nullptr)
        return;
    // The upper half of the picture is a normal cell and the lower half a selected one. An odd
    // height drops its last row: 61 gives two halves of 30.
    const int nHalf = m_pImage->GetHeight() / 2;
    const CRect rcNormal(0, 0, m_pImage->GetWidth(), nHalf);
    const CRect rcSelected(0, nHalf, m_pImage->GetWidth(), 2 * nHalf);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            DrawSkinImage(rcNormal, SKINIMAGE_STRETCH, m_pImage, GetCellRect(c, r), &dc);
    if (m_nSelCol < 0 || m_nSelRow < 0)
        return;
    // The selection is a block from the top left cell to the selected one: column 2 and row 1 mark
    // 3 by 2 cells. The extra limits matter because SetSelection accepts sizes larger than the
    // grid.
    for (int r = 0; r <= m_nSelRow && r < m_nRows; ++r)
        for (int c = 0; c <= m_nSelCol && c < m_nCols; ++c)
            DrawSkinImage(rcSelected, SKINIMAGE_STRETCH, m_pImage, GetCellRect(c, r), &dc);
}

void CMultiPicSelGridView::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    // A press discards the old selection without choosing a cell; that is left to OnMouseMove. If
    // no move hits a cell before the release, the selection stays at -1 and the popup ignores the
    // release.
    m_nSelCol = -1;
    m_nSelRow = -1;
    m_bDragging = true;
    // With the capture, moves and the release arrive here even when the cursor has left the grid.
    SetCapture();
}

void CMultiPicSelGridView::OnMouseMove(UINT nFlags, CPoint point)
{
    CWnd::OnMouseMove(nFlags, point);
    if (!m_bDragging || ::GetCapture() != m_hWnd)
        return;
    int nCol = -1;
    int nRow = -1;
    // Outside the cells the last selection stands, and moves within the same cell cause neither a
    // repaint nor a message.
    if (!CellAt(point, nCol, nRow) || (nCol == m_nSelCol && nRow == m_nSelRow))
        return;
    m_nSelCol = nCol;
    m_nSelRow = nRow;
    Invalidate(FALSE);
    // Sent after the selection is stored, because the popup's label reads it through GetSelRow and
    // GetSelCol.
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_MULTIPIC_GRID_SELECT, 0, 0);
}

void CMultiPicSelGridView::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    // The capture is given up before the popup is told, since the popup may hide itself, and this
    // window with it, while handling the message.
    if (::GetCapture() == m_hWnd)
    {
        ::ReleaseCapture();
        m_bDragging = false;
    }
    Invalidate(FALSE);
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_MULTIPIC_GRID_SELECT, 1, 0);
}

BOOL CMultiPicSelGridView::OnSetCursor(CWnd*, UINT, UINT)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    return dlgmultipic::SetHandOrArrow(GetCellArea().PtInRect(pt) != FALSE);
}

void CMultiPicSelGridView::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    CWnd* pParent = GetParent();
    // When the popup itself gets the focus there is nothing to do here; its own OnKillFocus
    // watches from then on.
    if (pParent == nullptr || pNewWnd == pParent || !IsWindowVisible())
        return;
    // A cursor still over the popup keeps it open with the focus back on the grid.
    if (dlgmultipic::CursorOver(pParent))
        SetFocus();
    else
        pParent->ShowWindow(SW_HIDE);
}

// ---- Grid popup -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgMultiPicSetting, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
ON_MESSAGE(WM_MULTIPIC_GRID_SELECT, OnGridSelect)
ON_MESSAGE(WM_MULTIPIC_COPY_BACKGROUND, OnCopyBackground)
END_MESSAGE_MAP()

CDlgMultiPicSetting::CDlgMultiPicSetting(CWnd* pPage) : CDialog(IDD, pPage), m_pPage(pPage)
{
    // The starting size comes from the system settings; OnShowWindow turns it into the grid's
    // selection when the popup is shown.
    const CSystemInfo& info = CSystemInfo::GetInstance();
    m_nRows = info.m_nMultiRow;
    m_nCols = info.m_nMultiCol;
}

CDlgMultiPicSetting::~CDlgMultiPicSetting()
{
    // A window destroyed without its WM_DESTROY reaching us still leaves the grid object.
    delete m_pGrid;
}

BOOL CDlgMultiPicSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgmultipic::MakeLayered(this);
    m_pBack = CResourceManager::getInstance()->GetAppImage("multipic_settingbk");
    dlgmultipic::SizeToImage(this, m_pBack);
    CRect rcClient;
    GetClientRect(&rcClient);
    m_pGrid = new CMultiPicSelGridView;
    // The grid takes a band 135 pixels high, ending just above the size label, which GetLabelRect
    // starts at 140.
    const CRect rcGrid(rcClient.left + 1, rcClient.top + 4, rcClient.right - 1, rcClient.top + 139);
    if (!m_pGrid->Create(this, rcGrid, 1, kGridCols, kGridRows, 2))
    {
        // The popup goes on without its grid; the methods that use m_pGrid test it for null.
        delete m_pGrid;
        m_pGrid = nullptr;
    }
    return TRUE;
}

void CDlgMultiPicSetting::OnDestroy()
{
    if (m_pGrid)
    {
        if (m_pGrid->GetSafeHwnd())
            m_pGrid->DestroyWindow();
        delete m_pGrid;
        // Cleared so that the destructor's delete finds null and does not free the grid a second
        // time.
        m_pGrid = nullptr;
    }
    CDialog::OnDestroy();
}

void CDlgMultiPicSetting::OnSkinChanged()
{
    m_pBack = CResourceManager::getInstance()->GetAppImage("multipic_settingbk");
    if (m_pGrid)
    {
        // The grid holds its own picture pointer and has to fetch the new one itself.
        m_pGrid->LoadImage();
        if (m_pGrid->GetSafeHwnd())
            m_pGrid->Invalidate(FALSE);
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

CString CDlgMultiPicSetting::GetSizeText() const
{
    // The selection counts from 0 and the text from 1. Row 1 and column 2 give "2行 X 3列"; the -1
    // of an empty selection gives 0.
    const int nRows = m_pGrid ? std::max(0, m_pGrid->GetSelRow() + 1) : 0;
    const int nCols = m_pGrid ? std::max(0, m_pGrid->GetSelCol() + 1) : 0;
    CString str;
    str.Format("%d行 X %d列", nRows, nCols);
    return str;
}

CRect CDlgMultiPicSetting::GetLabelRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left, rc.top + 140, rc.right, rc.top + 160);
}

CRect CDlgMultiPicSetting::GetHintRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left, rc.bottom - 20, rc.right, rc.bottom - 2);
}

BOOL CDlgMultiPicSetting::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// Draws everything into a bitmap in memory and copies it in one step, so that the window does not
// flicker while the label follows a drag.
void CDlgMultiPicSetting::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rcClient.Width(), rcClient.Height());
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    // Pixels the picture leaves uncovered get the key colour and so appear transparent instead of
    // holding random content.
    memDC.FillSolidRect(&rcClient, kMultiPicColorKey);
    DrawImageAt(m_pBack, 0, &memDC, 0);

    CFont* pFont = GetSkinFont("smalltext");
    CFont* pOldFont = pFont ? memDC.SelectObject(pFont) : nullptr;
    memDC.SetBkMode(TRANSPARENT);
    // The size label: "显示：" and the size, centred as one line.
    const CString strLead = "显示：";
    const CString strSize = GetSizeText();
    const int nLead = memDC.GetTextExtent(strLead).cx;
    const int nSize = memDC.GetTextExtent(strSize).cx;
    const CRect rcLabel = GetLabelRect();
    // For a client width of 200 and texts 36 and 60 wide, the line starts at (200 - 96) / 2 = 52
    // and the size text at 88. Texts wider than the window start at 0.
    const int nLeft = std::max(0, (rcClient.Width() - nLead - nSize) / 2);
    CRect rcLead(nLeft, rcLabel.top, std::min<int>(nLeft + nLead, rcClient.right), rcLabel.bottom);
    memDC.SetTextColor(GetSkinColor("text"));
    memDC.DrawText(strLead, &rcLead, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    CRect rcSize(rcLead.right, rcLabel.top, rcClient.right, rcLabel.bottom);
    memDC.SetTextColor(GetSkinColor("stockname"));
    memDC.DrawText(strSize, &rcSize, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The hint.
    CRect rcHint = GetHintRect();
    memDC.SetTextColor(GetSkinColor("text"));
    memDC.DrawText("提示:按住并拖动鼠标选择行列", &rcHint,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (pOldFont)
        memDC.SelectObject(pOldFont);

    // Copies just the part to be repainted; after OnGridSelect has invalidated the label, that can
    // be as little as the label band.
    CRect rcClip;
    dc.GetClipBox(&rcClip);
    dc.BitBlt(rcClip.left, rcClip.top, rcClip.Width(), rcClip.Height(), &memDC, rcClip.left,
              rcClip.top, SRCCOPY);
    // The bitmap is declared after the DC and destroyed before it, and GDI does not delete a
    // bitmap that is still selected.
    memDC.SelectObject(pOldBitmap);
}

LRESULT CDlgMultiPicSetting::OnCopyBackground(WPARAM wParam, LPARAM lParam)
{
    const auto* pRect = reinterpret_cast<const RECT*>(lParam);
    HDC hDC = reinterpret_cast<HDC>(wParam);
    if (hDC == nullptr || pRect == nullptr || m_pBack == nullptr)
        return 0;
    CDC* pDC = CDC::FromHandle(hDC);
    // Same size as the source rectangle but moved to the origin, so the stretch does not scale and
    // the picture continues without a seam under the grid.
    const CRect rcDest(0, 0, pRect->right - pRect->left, pRect->bottom - pRect->top);
    DrawSkinImage(*pRect, SKINIMAGE_STRETCH, m_pBack, rcDest, pDC);
    return 1;
}

LRESULT CDlgMultiPicSetting::OnGridSelect(WPARAM wParam, LPARAM)
{
    InvalidateRect(GetLabelRect(), FALSE);
    // During the drag only the label is refreshed. A release without a selected cell leaves the
    // popup open for another try.
    if (wParam != 1 || m_pGrid == nullptr || m_pGrid->GetSelCol() < 0 || m_pGrid->GetSelRow() < 0)
        return 0;
    // Hiding takes the selection as the new size.
    ShowWindow(SW_HIDE);
    // OnShowWindow has already run inside ShowWindow and updated both members; posting before
    // hiding would send the old size. A selection of column 2 and row 1 posts 2 rows and 3
    // columns.
    dlgmultipic::PostToPage(m_pPage, WM_MULTIVIEW_GRID, static_cast<WPARAM>(m_nRows),
                            static_cast<LPARAM>(m_nCols));
    return 0;
}

void CDlgMultiPicSetting::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (m_pGrid == nullptr)
        return;
    if (bShow)
    {
        // Sizes count from 1 and selections from 0, hence the -1. SetSelection takes the column
        // first.
        m_pGrid->SetSelection(m_nCols - 1, m_nRows - 1);
        if (m_pGrid->GetSafeHwnd())
            m_pGrid->Invalidate(FALSE);
    }
    else if (m_pGrid->GetSelCol() >= 0 && m_pGrid->GetSelRow() >= 0)
    {
        // An empty selection does not get here, so an abandoned press keeps the previous size for
        // the next showing.
        m_nRows = m_pGrid->GetSelRow() + 1;
        m_nCols = m_pGrid->GetSelCol() + 1;
    }
}

void CDlgMultiPicSetting::OnKillFocus(CWnd* pNewWnd)
{
    CDialog::OnKillFocus(pNewWnd);
    if (!IsWindowVisible())
        return;
    // The popup's own grid taking the focus is no leaving.
    if (m_pGrid && pNewWnd && pNewWnd->GetSafeHwnd() == m_pGrid->GetSafeHwnd())
        return;
    // A cursor on the popup's button keeps the popup open and returns the focus to it, so that the
    // next loss of focus is noticed too.
    if (!dlgmultipic::CursorIn(m_rcAnchor))
        ShowWindow(SW_HIDE);
    else
        SetFocus();
}
