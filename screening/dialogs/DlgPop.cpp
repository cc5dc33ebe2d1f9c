/*
 * Shows a bubble beside a condition, in which the user picks one of its values from a list or sets
 * a custom range on a slider. One object serves the whole process: the caller gives it the owners,
 * the condition's items and the source, then calls ShowAt, which lays out the window and marks the
 * values chosen already. A click on a value or on the confirm button sends the item to the owner
 * page and hides the bubble. Hiding resets the source, so it has to be set again before each show
 * that concerns a saved set.
 */
#include "screening/dialogs/DlgPop.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "screening/XGCondManager.h"
#include "screening/XGUserCondManager.h"
#include "screening/controls/RangeSlider.h"
#include "screening/controls/XGMessages.h"
#include "core/base/TrackMouse.h"
#include "ui/draw/MyMemDC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgPop, CDialog)

namespace dlgpop
{

// The unit that marks the custom item: Layout keeps it out of the list and offers the slider for
// it, and OnConfirm looks the item up by it.
constexpr const char* kCustomUnit = "自定义";
constexpr int kChoiceWidth = 390;
// Narrower by the 65 px Layout adds for the button: 325 + 65 = 390, the full width again.
constexpr int kChoiceWidthWithButton = 325;
constexpr int kRowHeight = 25;
constexpr COLORREF kButtonText = 0x080808;

// Made by GetInstance and never deleted; ForgetOwner reads it directly so as not to create a
// pop-up just to clear it.
CDlgPop* s_pInstance = nullptr;

// A missing image counts as 0 px, so the frame sums below need no tests of their own.
int ImageWidth(const CImage* p)
{
    return p != nullptr && !p->IsNull() ? p->GetWidth() : 0;
}
int ImageHeight(const CImage* p)
{
    return p != nullptr && !p->IsNull() ? p->GetHeight() : 0;
}
bool HasImage(const CImage* p)
{
    return p != nullptr && !p->IsNull();
}

} // namespace dlgpop

CDlgPop& CDlgPop::GetInstance()
{
    // Kept for the life of the process; its window goes with the main window and comes back.
    if (dlgpop::s_pInstance == nullptr)
        dlgpop::s_pInstance = new CDlgPop;
    CDlgPop& pop = *dlgpop::s_pInstance;
    // Create runs OnInitDialog before it returns, so the slider is made last, as a child of the
    // finished window; assigning it deletes the slider of an earlier window. If Create fails, the
    // object comes back without a window, and ShowAt and Hide then return at once.
    if (!::IsWindow(pop.m_hWnd) && pop.CDialog::Create(IDD_XG_POP, AfxGetMainWnd()))
        pop.CreateSlider();
    return pop;
}

// Only the block that owns the pop-up now can close it; a call from another block leaves the
// bubble and its owners alone. Both pointers are dropped, so no later layout or choice uses them.
void CDlgPop::ForgetOwner(CWnd* pBlock)
{
    CDlgPop* pPop = dlgpop::s_pInstance;
    if (pPop == nullptr || pPop->m_pOwnerBlock != pBlock)
        return;
    pPop->m_pOwnerBlock = nullptr;
    pPop->m_pOwnerPage = nullptr;
    pPop->Hide();
}

CDlgPop::CDlgPop() : CDialog(IDD_XG_POP)
{
    // Made before there is a window, because the other methods use every button without a null
    // test.
    for (auto& pButton : m_buttons)
        pButton = std::make_unique<CButtonUI>(this);
}

CDlgPop::~CDlgPop()
{
    // The slider goes first, while its parent window still exists.
    m_pSlider.reset();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CDlgPop::CreateSlider()
{
    m_pSlider = std::make_unique<CRangeSlider>();
    if (!m_pSlider->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(), this, IDC_XG_POP_SLIDER))
    {
        // A null m_pSlider is allowed from here on: the other methods test it, and the list of
        // values works without it.
        m_pSlider.reset();
        return;
    }
    m_pSlider->SetHistogramMode(TRUE);
    if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext"))
        m_pSlider->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), TRUE);
    m_pSlider->SetRange(0, 10);
    m_pSlider->SetNameUnit("", "");
    m_pSlider->SetSelection(0, 10);
    m_pSlider->ShowWindow(SW_HIDE);
}

BOOL CDlgPop::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, kKeyColor, 255, LWA_COLORKEY);
    // Indexed by the BTN_ values, so the order here has to follow them.
    const char* const pszCaptions[BTN_COUNT] = {"自定义", "确定", "返回"};
    for (int i = 0; i < BTN_COUNT; ++i)
    {
        CButtonUI& button = *m_buttons[i];
        button.SetAttribute("text_mode", "center");
        button.SetAttribute("text_font", i == BTN_RETURN ? "smalltextline" : "smalltext");
        button.SetText(pszCaptions[i]);
        button.SetVisible(false);
    }
    m_buttons[BTN_CUSTOM]->SetClickHandler(this, &CDlgPop::OnCustom);
    m_buttons[BTN_CONFIRM]->SetClickHandler(this, &CDlgPop::OnConfirm);
    m_buttons[BTN_RETURN]->SetClickHandler(this, &CDlgPop::OnReturn);
    LoadSkin();
    return FALSE;
}

void CDlgPop::LoadSkin()
{
    // The images belong to the resource manager and are only pointed to here. Their sizes feed
    // Layout, so a bubble that is already open keeps its old size until it is shown again.
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pMid = pSkin->GetAppImage("xuangu_tip_mid");
    m_pMidLeftRight = pSkin->GetAppImage("xuangu_tip_mid_leftright");
    m_pTop = pSkin->GetAppImage("xuangu_tip_top");
    m_pBottom = pSkin->GetAppImage("xuangu_tip_bottom");
    m_pArrow = pSkin->GetAppImage("xuangu_tip_arrow");
    m_pTopLeft = pSkin->GetAppImage("xuangu_tip_top_left");
    m_pTopRight = pSkin->GetAppImage("xuangu_tip_top_right");
    m_pBottomLeft = pSkin->GetAppImage("xuangu_tip_bottom_left");
    m_pBottomRight = pSkin->GetAppImage("xuangu_tip_bottom_right");
    m_pButtonImage = pSkin->GetAppImage("xuangu_selcond_btn");
    for (int i : {BTN_CUSTOM, BTN_CONFIRM})
    {
        m_buttons[i]->SetAttribute("background_image", "xuangu_selcond_btn");
        m_buttons[i]->OnSkinChanged();
        m_buttons[i]->SetTextColor(dlgpop::kButtonText);
    }
    CButtonUI& back = *m_buttons[BTN_RETURN];
    back.SetAttribute("text_color", "xuangu_pop_return");
    back.SetAttribute("text_color_hover", "xuangu_pop_return_sel");
    back.SetAttribute("text_color_selected", "xuangu_pop_return_sel");
    back.OnSkinChanged();
    // Null when the first window is being created, as OnInitDialog comes before CreateSlider.
    if (m_pSlider)
        m_pSlider->LoadSkin();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Invalidate(FALSE);
}

void CDlgPop::SetOwners(CWnd* pPage, CWnd* pBlock)
{
    m_pOwnerPage = pPage;
    m_pOwnerBlock = pBlock;
}

void CDlgPop::SetConditionSet(const CXGCondSet& set)
{
    // m_strName is the condition's name, by which the items, the stock data and the unit scale are
    // looked up later.
    m_set.m_cType = set.m_cType;
    m_set.m_cSelMode = set.m_cSelMode;
    m_set.m_strName = set.m_strName;
    m_set.m_nID = set.m_nID;
    m_set.m_arrItems = set.m_arrItems;
}

// Source 1 means the saved set of this name; with another value MarkChoices asks the page for its
// current set. SendChosen reads both members, so they may be reset only after it.
void CDlgPop::SetSource(int nSource, const CString& strName)
{
    m_nSource = nSource;
    m_strSetName = strName;
}

int CDlgPop::TopFrameHeight() const
{
    return dlgpop::ImageHeight(m_pArrow) + dlgpop::ImageHeight(m_pTop);
}

int CDlgPop::BottomFrameHeight() const
{
    return dlgpop::ImageHeight(m_pBottom);
}

CRect CDlgPop::AnchorOnScreen() const
{
    // The anchor is kept in the block's client coordinates and converted at each call, so it
    // follows a block that has moved. Without a live block the rectangle is taken as screen
    // coordinates.
    CRect rc(m_rcAnchor);
    if (m_pOwnerBlock != nullptr && ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
        m_pOwnerBlock->ClientToScreen(&rc);
    return rc;
}

// Keeps the arrow on the anchor when the bubble could not be centred on it. With the anchor's
// centre at 500 and a width of 300 the centred left edge is 350; a bubble pushed to 380 gets 150 +
// (350 - 380) = 120, and 380 + 120 is 500 again. The result is never below 0.
int CDlgPop::ArrowFor(int nBubbleLeft, int nWidth) const
{
    const CRect rcAnchor = AnchorOnScreen();
    const int nCentred = rcAnchor.CenterPoint().x - nWidth / 2;
    return std::max(0, nWidth / 2 + (nCentred - nBubbleLeft));
}

// Has no effect while the bubble is visible, so it must be hidden before it can show another
// condition. The order counts: Layout appends to m_choices, which must be empty, and MarkChoices
// needs the filled list.
void CDlgPop::ShowAt(const RECT& rcAnchor, int nOffset)
{
    if (!::IsWindow(m_hWnd) || IsWindowVisible())
        return;
    m_rcAnchor = rcAnchor;
    m_choices.clear();
    Layout(nOffset);
    m_buttons[BTN_CUSTOM]->SetText("自定义");
    MarkChoices();
    Invalidate(FALSE);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void CDlgPop::Hide()
{
    if (!::IsWindow(m_hWnd) || !IsWindowVisible())
        return;
    ::SetRectEmpty(&m_rcAnchor);
    SetSource(0, "");
    ShowWindow(SW_HIDE);
}

// Chooses one of three faces: the slider alone when the set has a custom item and fewer than two
// items, the list with a button for the slider when it has a custom item among others, and the
// plain list when it has none. Then it computes width, position, arrow and height, in this order,
// as each needs the one before.
void CDlgPop::Layout(int nOffset)
{
    m_bRangeMode = false;
    m_bListWithButton = false;
    if (m_pSlider)
        m_pSlider->ShowWindow(SW_HIDE);
    for (auto& pButton : m_buttons)
        pButton->SetVisible(false);
    int W = dlgpop::kChoiceWidth;
    m_nContentHeight = 0;
    const int nTop = TopFrameHeight();
    const int nFrames = nTop + BottomFrameHeight();

    CXGCondItem custom;
    if (m_set.FindItem(m_set.m_strName, dlgpop::kCustomUnit, custom))
    {
        if (m_pSlider)
        {
            m_pSlider->SetNameUnit(m_set.m_strName, dlgpop::kCustomUnit);
            CWordArray arrCounts;
            int nLargest = 0;
            int nLow = 0;
            int nHigh = 0;
            // The lowest and highest stock values become both limits and selection, so the slider
            // opens with the whole range chosen.
            if (CXGCondManager::GetInstance().GetStockData(m_set.m_strName, arrCounts, nLargest,
                                                           nLow, nHigh))
            {
                m_pSlider->SetRange(nLow, nHigh);
                m_pSlider->SetSelection(nLow, nHigh);
                m_pSlider->SetDistribution(nLargest, arrCounts);
            }
            else
                m_pSlider->SetDistribution(0, CWordArray());
        }
        if (m_set.GetCount() < 2)
        {
            m_bRangeMode = true;
            if (m_pSlider)
                m_pSlider->ShowWindow(SW_SHOWNOACTIVATE);
            m_nContentHeight = 50;
        }
        else
        {
            m_bListWithButton = true;
            W = dlgpop::kChoiceWidthWithButton;
        }
    }
    else if (m_pSlider)
        m_pSlider->SetNameUnit("", "");

    bool bWrapped = false;
    if (!m_bRangeMode)
    {
        std::vector<int> widths;
        // Measured in the font Paint draws with, or the rectangles would not fit the texts.
        CClientDC dc(this);
        CFont* pOld = nullptr;
        if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext"))
            pOld = dc.SelectObject(pFont);
        for (const CXGCondItem& item : m_set.m_arrItems)
            if (item.GetUnit() != dlgpop::kCustomUnit)
            {
                // Both vectors grow together, so index i means the same value in each;
                // PlaceChoices depends on it.
                m_choices.push_back(Choice{item.GetUnit(), CRect(), false});
                widths.push_back(dc.GetTextExtent(item.GetUnit()).cx);
            }
        // The old font goes back before the DC is released at the end of the block.
        if (pOld != nullptr)
            dc.SelectObject(pOld);
        int nRows = 0;
        bWrapped = PlaceChoices(widths, nFrames, nTop, W, nRows, m_choices);
        m_nContentHeight = nRows * dlgpop::kRowHeight;
    }
    if (m_pSlider)
        m_pSlider->MoveWindow(10, nTop + 30, 350, 30, FALSE);

    int nWidth = W;
    // A single row shrinks the bubble to its values: text widths 40, 60 and 50 give A = 75 and a
    // width of 225. A wrapped list keeps W, which PlaceChoices may have enlarged.
    if (!bWrapped && !m_bRangeMode)
    {
        int A = 0;
        for (const Choice& c : m_choices)
            A = std::max(A, c.rect.Width() + 15);
        nWidth = static_cast<int>(m_choices.size()) * A;
    }
    const int nButtonWidth = dlgpop::HasImage(m_pButtonImage) ? m_pButtonImage->GetWidth() : 64;
    const int nButtonHeight =
        dlgpop::HasImage(m_pButtonImage) ? m_pButtonImage->GetHeight() / 4 : 22;
    if (m_bListWithButton)
    {
        // The button ends 10 px before the right edge: with a list of 225 px its right side is at
        // 280 and the bubble becomes 290 wide. OnReturn relies on this margin.
        const int nRight = nWidth + 55;
        const CRect rcButton(nRight - nButtonWidth, nTop + 5, nRight, nTop + 5 + nButtonHeight);
        m_buttons[BTN_CUSTOM]->SetPos(rcButton);
        m_buttons[BTN_CUSTOM]->SetVisible(true);
        // Confirm and return get places here but stay hidden until OnCustom moves and shows them.
        m_buttons[BTN_CONFIRM]->SetPos(rcButton);
        m_buttons[BTN_RETURN]->SetPos(
            CRect(rcButton.left - 12 - 25, rcButton.top, rcButton.left - 12, rcButton.bottom));
        nWidth += 65;
    }

    const CRect rcAnchor = AnchorOnScreen();
    int x = rcAnchor.CenterPoint().x - nWidth / 2;
    CRect rcOwner;
    if (m_pOwnerBlock != nullptr && ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
    {
        m_pOwnerBlock->GetWindowRect(&rcOwner);
        // The left edge wins: a bubble wider than its block hangs out on the right, never off
        // the block's left, where the captions are.
        if (nWidth <= dlgpop::kChoiceWidth && x + nWidth > rcOwner.right - 4)
            x = rcOwner.right - 4 - nWidth;
        if (x < rcOwner.left + 4)
            x = rcOwner.left + 4;
    }
    // Comes after the fit to the block, so the monitor has the last word; the arrow is computed
    // from the final x.
    x = KeptOnScreen(x, nWidth, rcAnchor.CenterPoint());
    m_nArrowX = ArrowFor(x, nWidth);
    const int y = rcAnchor.bottom - nOffset;
    const int nHeight = std::max(nFrames + m_nContentHeight, dlgpop::ImageHeight(m_pMid));
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The list's place on the screen, kept so that OnReturn can restore it after OnCustom has
    // moved and resized the window.
    m_rcList.SetRect(x, y, x + nWidth, y + nHeight);
}

// Moves the left edge so that the bubble stays in the work area of the monitor nearest to the
// point. With a work area from 0 to 1920, x = 1700 and a width of 390 give 1530. The left limit is
// applied last and wins when the bubble is wider than the area; if the monitor can't be read, x is
// returned as it came.
int CDlgPop::KeptOnScreen(int x, int nWidth, CPoint ptNear)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!::GetMonitorInfo(::MonitorFromPoint(ptNear, MONITOR_DEFAULTTONEAREST), &mi))
        return x;
    const CRect rcWork(mi.rcWork);
    if (x + nWidth > rcWork.right)
        x = rcWork.right - nWidth;
    // The explicit int is needed because rcWork.left is a LONG and std::max would not deduce one
    // type.
    return std::max<int>(x, rcWork.left);
}

// Lays the values out in cells of equal width, the widest text plus 15 px, from left to right and
// then down. W is the width to fill and may come back larger; the result tells whether more than
// one row was used. No widths give 0 rows and false. The vector of choices must be at least as
// long as that of widths.
bool CDlgPop::PlaceChoices(const std::vector<int>& widths, int nFrames, int nTop, int& W,
                           int& nRows, std::vector<Choice>& choices)
{
    nRows = 0;
    if (widths.empty())
        return false;
    int A = 0;
    for (int cx : widths)
        A = std::max(A, cx + 15);
    const int nCount = static_cast<int>(widths.size());
    const int nPerRow = A > 0 ? W / A : 0;
    const int nRowsFit = (400 - nFrames) / dlgpop::kRowHeight;
    // Widens the bubble when the list would be too tall. With 100 values, A = 100 and W = 390
    // there are 3 per row, and 100 / 3 = 33 is over 15; frames of 50 px leave (400 - 50) / 25 = 14
    // rows, so W becomes 100 * (100 / 14) + 20 = 720. That holds 7 per row, and the list takes 15
    // rows.
    if (nPerRow > 0 && nCount / nPerRow > 15 && nRowsFit > 0)
        W = A * (nCount / nRowsFit) + 20;
    int x = 10;
    int y = nTop;
    nRows = 1;
    bool bWrapped = false;
    for (int i = 0; i < nCount; ++i)
    {
        // The test for x > 10 lets a cell wider than W stay in a row of its own; without it an
        // empty row would come first.
        if (x + A > W && x > 10)
        {
            x = 10;
            y += dlgpop::kRowHeight;
            ++nRows;
            bWrapped = true;
        }
        // As wide as the text, not the cell: the gaps between values don't react to clicks, and
        // Layout gets A back by adding 15 to the width.
        choices[i].rect.SetRect(x, y, x + widths[i], y + dlgpop::kRowHeight);
        x += A;
    }
    return bWrapped;
}

void CDlgPop::MarkChoices()
{
    CXGCondSet relevant;
    bool bHave = false;
    if (m_nSource == 1)
        bHave = CXGUserCondManager::GetInstance().FindSet(m_strSetName, relevant) != FALSE;
    else if (auto* pSource = dynamic_cast<IXGChosenSetSource*>(m_pOwnerPage))
        bHave = pSource->GetCurrentChosenSet(relevant);
    for (Choice& c : m_choices)
        c.selected = bHave && relevant.HasItem(m_set.m_strName, c.caption);
}

// Hands the item to the page, which takes over the heap objects. The set's name is sent and so
// handled at once, while the item is posted and arrives after it; the page thus has the saved set
// loaded before the choice comes, and handles the choice after the caller has finished with the
// bubble.
void CDlgPop::SendChosen(const CXGCondItem& item)
{
    HWND hPage = m_pOwnerPage != nullptr ? m_pOwnerPage->GetSafeHwnd() : nullptr;
    if (hPage == nullptr)
        return;
    if (m_nSource == 1)
    {
        auto* pName = new CString(m_strSetName);
        ::SendMessage(hPage, WM_XG_SAVED_SET_SOURCE, 0, reinterpret_cast<LPARAM>(pName));
    }
    auto* pItem = new CXGCondItem(item);
    // A message that could not be posted has no receiver, so the item is freed here.
    if (!::PostMessage(hPage, WM_XG_CONDITION_CHOSEN, 0, reinterpret_cast<LPARAM>(pItem)))
        delete pItem;
}

void CDlgPop::OnRelease(CPoint pt)
{
    for (auto& pButton : m_buttons)
        if (pButton->IsVisible())
            pButton->OnLButtonUp(0, pt);
    // Tested after the buttons, since OnCustom turns on the range mode and OnConfirm hides the
    // window; the same release must not pick a value as well.
    if (m_bRangeMode || !IsWindowVisible())
        return;
    for (const Choice& c : m_choices)
    {
        if (!c.rect.PtInRect(pt))
            continue;
        CXGCondItem item;
        // SendChosen needs the source, so the reset follows it.
        if (m_set.FindItem(m_set.m_strName, c.caption, item))
            SendChosen(item);
        SetSource(0, "");
        Hide();
        return;
    }
}

// Turns the list into the slider face without a new Layout: the window's top and the arrow's place
// on the screen stay, while left edge, width and height change. m_rcList is left alone for the way
// back.
void CDlgPop::OnCustom(CButtonUI*)
{
    m_bRangeMode = true;
    const int nTop = TopFrameHeight();
    if (m_pSlider)
    {
        m_pSlider->MoveWindow(5, 40, 350, 30, FALSE);
        m_pSlider->ShowWindow(SW_SHOWNOACTIVATE);
    }
    const CRect rcCustom = m_buttons[BTN_CUSTOM]->GetRect();
    const int nButtonWidth = rcCustom.Width();
    // The right side at 380 leaves 10 px in the 390 px window; a 64 px button takes 316 to 380 and
    // the return button 279 to 304.
    const CRect rcConfirm(380 - nButtonWidth, rcCustom.top, 380, rcCustom.bottom);
    m_buttons[BTN_CONFIRM]->SetPos(rcConfirm);
    m_buttons[BTN_RETURN]->SetPos(
        CRect(rcConfirm.left - 12 - 25, rcConfirm.top, rcConfirm.left - 12, rcConfirm.bottom));
    m_buttons[BTN_CUSTOM]->SetVisible(false);
    m_buttons[BTN_CONFIRM]->SetVisible(true);
    m_buttons[BTN_RETURN]->SetVisible(true);
    const bool bImages = dlgpop::HasImage(m_pMid);
    const int nHeight = bImages ? nTop + BottomFrameHeight() + 60 : 70;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Taken before the window moves. With the left edge at 200 and the arrow at 150 it is 350; at
    // a new left edge of 104 the arrow gets 246 and points to the same spot.
    const int nArrowScreen = rcWindow.left + m_nArrowX;
    int x = rcWindow.left;
    if (m_pOwnerBlock != nullptr && ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
    {
        CRect rcOwner;
        m_pOwnerBlock->GetWindowRect(&rcOwner);
        x = rcOwner.left + 4;
    }
    x = KeptOnScreen(x, dlgpop::kChoiceWidth, CPoint(nArrowScreen, rcWindow.top));
    m_nArrowX = std::max(0, nArrowScreen - x);
    SetWindowPos(nullptr, x, rcWindow.top, dlgpop::kChoiceWidth, nHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(FALSE);
}

void CDlgPop::OnConfirm(CButtonUI*)
{
    double dLow = m_pSlider ? m_pSlider->m_dLow : 0;
    double dHigh = m_pSlider ? m_pSlider->m_dHigh : 0;
    // Negating turns the range round, so the ends change places: 2 to 5 becomes -5 to -2, still
    // low before high.
    if (m_bInverted)
    {
        const double d = dLow;
        dLow = -dHigh;
        dHigh = -d;
    }
    const int nScale = CXGCondManager::GetInstance().GetUnitScale(m_set.m_strName);
    CXGCondItem item;
    if (m_set.FindItem(m_set.m_strName, dlgpop::kCustomUnit, item))
    {
        CString str;
        // The cast cuts toward zero: a scale of 100 and 1.239 give 123.
        str.Format("%d", static_cast<int>(nScale * dLow));
        item.SetValue1(str);
        str.Format("%d", static_cast<int>(nScale * dHigh));
        item.SetValue2(str);
        SendChosen(item);
    }
    SetSource(0, "");
    Hide();
}

// Goes back to the list as Layout left it. The rectangles of the values are still valid because
// the window gets its old size again, so nothing is measured anew.
void CDlgPop::OnReturn(CButtonUI*)
{
    m_bRangeMode = false;
    const CRect rcCustom = m_buttons[BTN_CUSTOM]->GetRect();
    const int nRight = m_rcList.Width() - 10;
    m_buttons[BTN_CUSTOM]->SetPos(
        CRect(nRight - rcCustom.Width(), rcCustom.top, nRight, rcCustom.bottom));
    SetWindowPos(nullptr, m_rcList.left, m_rcList.top, m_rcList.Width(), m_rcList.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    m_nArrowX = ArrowFor(m_rcList.left, m_rcList.Width());
    m_buttons[BTN_CUSTOM]->SetVisible(true);
    m_buttons[BTN_CONFIRM]->SetVisible(false);
    m_buttons[BTN_RETURN]->SetVisible(false);
    if (m_pSlider)
        m_pSlider->ShowWindow(SW_HIDE);
    Invalidate(FALSE);
}

void CDlgPop::PaintBubble(CDC* pDC, const CRect& rc)
{
    using dlgpop::ImageHeight;
    using dlgpop::ImageWidth;
    const HDC hdc = pDC->GetSafeHdc();
    const int nArrowH = ImageHeight(m_pArrow);
    const int nTopH = ImageHeight(m_pTop);
    const int nBottomH = ImageHeight(m_pBottom);
    // The wider of the two left pieces, so that the middle begins to the right of both.
    const int nLeftW = std::max(ImageWidth(m_pTopLeft), ImageWidth(m_pMidLeftRight));
    const int nRightW = ImageWidth(m_pTopRight);
    // Leaves out missing images and areas without size, which a small window can produce by
    // subtraction.
    auto stretch = [hdc](CImage* p, int x, int y, int cx, int cy)
    {
        if (dlgpop::HasImage(p) && cx > 0 && cy > 0)
            p->Draw(hdc, x, y, cx, cy, 0, 0, p->GetWidth(), p->GetHeight());
    };
    const int yTop = nArrowH;
    const int yBottom = rc.bottom - nBottomH;
    // The middle fills what the frame leaves: in a window 200 px high with an arrow of 8 and edges
    // of 10 each it starts at y 18 and is 190 - 8 - 10 = 172 high.
    stretch(m_pMid, nLeftW, yTop + nTopH, rc.Width() - nLeftW - nRightW, yBottom - yTop - nTopH);
    stretch(m_pTopLeft, 0, yTop, ImageWidth(m_pTopLeft), ImageHeight(m_pTopLeft));
    stretch(m_pTop, ImageWidth(m_pTopLeft), yTop,
            rc.Width() - ImageWidth(m_pTopLeft) - ImageWidth(m_pTopRight), nTopH);
    stretch(m_pTopRight, rc.Width() - ImageWidth(m_pTopRight), yTop, ImageWidth(m_pTopRight),
            ImageHeight(m_pTopRight));
    stretch(m_pBottomLeft, 0, yBottom, ImageWidth(m_pBottomLeft), ImageHeight(m_pBottomLeft));
    stretch(m_pBottom, ImageWidth(m_pBottomLeft), yBottom,
            rc.Width() - ImageWidth(m_pBottomLeft) - ImageWidth(m_pBottomRight), nBottomH);
    stretch(m_pBottomRight, rc.Width() - ImageWidth(m_pBottomRight), yBottom,
            ImageWidth(m_pBottomRight), ImageHeight(m_pBottomRight));
    const int nSideW = ImageWidth(m_pMidLeftRight);
    stretch(m_pMidLeftRight, 0, yTop + nTopH, nSideW, yBottom - yTop - nTopH);
    stretch(m_pMidLeftRight, rc.Width() - nSideW, yTop + nTopH, nSideW, yBottom - yTop - nTopH);
    // Drawn last and 2 px down, so its lower end covers the top edge instead of being covered by
    // it.
    if (dlgpop::HasImage(m_pArrow))
        m_pArrow->Draw(hdc, m_nArrowX - m_pArrow->GetWidth() / 2, 2);
}

void CDlgPop::Paint(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // What the bubble's images don't cover keeps the key colour and is not shown by the layered
    // window.
    pDC->FillSolidRect(&rc, kKeyColor);
    PaintBubble(pDC, rc);
    pDC->SetBkMode(TRANSPARENT);
    if (m_bRangeMode || m_bListWithButton)
        for (auto& pButton : m_buttons)
            if (pButton->IsVisible())
                pButton->Paint(pDC);
    // The slider is a child window that paints itself, so the values are left out in this mode.
    if (m_bRangeMode)
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pOld = nullptr;
    if (CFont* pFont = pSkin->GetAppFont("smalltext"))
        pOld = pDC->SelectObject(pFont);
    for (const Choice& c : m_choices)
    {
        pDC->SetTextColor(pSkin->GetAppColor(c.selected ? "stockname" : "not_main_theme_text"));
        CRect rcText = c.rect;
        pDC->DrawText(c.caption, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

LRESULT CDlgPop::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        // The CPaintDC has validated the window already, so leaving here brings no endless
        // WM_PAINT.
        if (rc.IsRectEmpty())
            return 0;
        CMyMemDC mem(rc, &dc);
        CBitmap* pOld = mem.SelectObject(mem.GetBitmap());
        Paint(&mem);
        mem.CopyTo(&dc);
        // The bitmap must be out of the DC before the buffer is destroyed.
        mem.SelectObject(pOld);
        return 0;
    }
    case WM_LBUTTONDOWN:
        for (auto& pButton : m_buttons)
            if (pButton->IsVisible())
                pButton->OnLButtonDown(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_LBUTTONUP:
        OnRelease(pt);
        return 0;
    case WM_MOUSEMOVE:
        // A leave request is used up by one WM_MOUSELEAVE, so the flag is cleared there and the
        // next move asks again.
        if (!m_bTracking)
            m_bTracking = TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd);
        for (auto& pButton : m_buttons)
            if (pButton->IsVisible())
                pButton->OnMouseMove(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_MOUSELEAVE:
    {
        m_bTracking = FALSE;
        for (auto& pButton : m_buttons)
            pButton->OnMouseLeave();
        POINT ptCursor{};
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        // Moving onto the slider also counts as leaving this window, though the cursor is still
        // within its rectangle; only a cursor really outside closes the bubble.
        if (::GetCursorPos(&ptCursor) && !rcWindow.PtInRect(ptCursor))
            Hide();
        return 0;
    }
    case WM_XG_SLIDER_BACKGROUND:
    {
        auto* pDC = reinterpret_cast<CDC*>(wParam);
        const auto* pRect = reinterpret_cast<const RECT*>(lParam);
        if (pDC != nullptr && pRect != nullptr && dlgpop::HasImage(m_pMid))
        {
            // The middle image as the bubble's inside shows it under the slider.
            const int cx = pRect->right - pRect->left;
            // Only the size of the rectangle is used: the DC is the slider's own buffer, which
            // starts at 0, 0.
            const int cy = pRect->bottom - pRect->top;
            m_pMid->Draw(pDC->GetSafeHdc(), 0, 0, cx, cy, 0, 0, m_pMid->GetWidth(),
                         m_pMid->GetHeight());
        }
        return 0;
    }
    case WM_XG_RANGE_RELEASED:
        // A released thumb chooses nothing yet; OnConfirm reads the range from the slider.
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
