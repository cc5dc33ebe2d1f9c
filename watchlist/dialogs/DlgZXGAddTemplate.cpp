/*
 * Collects picked goods in twelve slots and adds them to the watchlist in one call. A pick arrives
 * as a message, AddPick checks it and puts it into a slot, and RefreshChips copies the slots to
 * the chips and enables the add button. A chip's remove button comes back as a posted message that
 * leads to RemoveChip. The slots are the master data: used ones stand first without gaps, 0 marks
 * a free one, and chip i mirrors slot i. AddPick and RemoveChip both keep this order, and each
 * change must be followed by RefreshChips.
 */
#include "watchlist/dialogs/DlgZXGAddTemplate.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "watchlist/DataZiXuanGu.h"

#include <algorithm>

namespace
{
// Posted to the dialog itself: the code box takes the focus once the pick's handling is over.
constexpr UINT kMsgAddZXGFocusInput = WM_USER + 0x1E3;

// Yields null for ID 0 and while there is no goods table, so callers need only one test.
CGoods* FindAddZXGGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return (pTable && dwGoodsID != 0) ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

CFont* AddZXGSmallFont()
{
    return CResourceManager::getInstance()->GetAppFont("smalltext");
}
} // namespace

// ---- CAddZXGSubDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAddZXGSubDlg, CDialogExt)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAddZXGSubDlg::CAddZXGSubDlg(CWnd* pOwner, UINT nMessage)
    : CDialogExt(IDD, pOwner), m_pOwner(pOwner), m_nMessage(nMessage)
{
}

BOOL CAddZXGSubDlg::CreateChip()
{
    return Create(IDD, m_pOwner);
}

BOOL CAddZXGSubDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    LoadSkin();
    m_btnRemove.SubclassDlgItem(IDC_CHIP_REMOVE, this);
    if (CImage* pImage = CResourceManager::getInstance()->GetAppImage("zxg_dlg_del_btn");
        pImage && !pImage->IsNull())
    {
        m_btnRemove.SetImage(pImage);
        // The button takes the image's full width but a quarter of its height, at a fixed place 60
        // pixels from the chip's left edge.
        m_btnRemove.SetWindowPos(nullptr, 60, 4, pImage->GetWidth(), pImage->GetHeight() / 4,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void CAddZXGSubDlg::SetGoods(DWORD dwGoodsID)
{
    m_dwGoodsID = dwGoodsID;
    m_strName.Empty();
    if (CGoods* pGoods = FindAddZXGGoods(dwGoodsID))
        m_strName = pGoods->GetName();
    // The window can be missing when CreateChip failed; the goods is stored all the same. Hiding
    // leaves it to RefreshChips to decide which chips appear.
    if (::IsWindow(GetSafeHwnd()))
    {
        ShowWindow(SW_HIDE);
        Invalidate();
    }
}

BOOL CAddZXGSubDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_CHIP_REMOVE && HIWORD(wParam) == BN_CLICKED)
    {
        // Posted and not sent: the button's click handling ends before the owner hides or refills
        // this chip. The pointer in wParam tells the owner which chip it was.
        if (m_pOwner && ::IsWindow(m_pOwner->GetSafeHwnd()))
            m_pOwner->PostMessage(m_nMessage, reinterpret_cast<WPARAM>(this), 0);
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

void CAddZXGSubDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CFont* pFont = AddZXGSmallFont();
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    // The skin's text colour: the chips stand on the skin's panel colour, dark in the dark
    // skins, where black would not read.
    dc.SetTextColor(CResourceManager::getInstance()->GetAppColor("text"));
    dc.DrawText(m_strName, &rcClient, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        dc.SelectObject(pOld);
}

// ---- CDlgZXGAddTemplate -----------------------------------------------------------------------

CDlgZXGAddTemplate::CDlgZXGAddTemplate(CWnd* pParent)
    : CDialogExt(IDD, pParent),
      m_crAreaBack(CResourceManager::getInstance()->GetAppColor("dlg_add_zxg_bk")),
      m_crAreaBorder(CResourceManager::getInstance()->GetAppColor("dlg_add_zxg_border"))
{
}

// Chip windows that went with the dialog's own window fail the test; any still standing is
// destroyed here, before its object goes.
CDlgZXGAddTemplate::~CDlgZXGAddTemplate()
{
    for (auto& pChip : m_chips)
        if (::IsWindow(pChip->GetSafeHwnd()))
            pChip->DestroyWindow();
}

BOOL CDlgZXGAddTemplate::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    m_staticTitle.SubclassDlgItem(IDC_TITLE, this);
    m_staticMessage.SubclassDlgItem(IDC_MESSAGE, this);
    LoadSkin();
    CenterWindow();

    // The code box offers goods only: the indicator codes mean nothing here.
    m_pKeyBoardData = std::make_unique<CKeyBoardData>();
    m_pKeyBoardData->m_nMode = CKeyBoardData::kModeGoods;
    CImage* pEditBack = CResourceManager::getInstance()->GetAppImage("zxg_keyborad_editbk");
    m_codeBox.m_pBackImage = (pEditBack && !pEditBack->IsNull()) ? pEditBack : nullptr;
    m_codeBox.SetMargins(10, 4, 30, 4);
    CRect rcClient;
    GetClientRect(&rcClient);
    m_codeBox.SetRect(
        CRect(rcClient.left + 118, rcClient.top + 12, rcClient.left + 250, rcClient.top + 34));
    m_codeBox.Create(this, m_pKeyBoardData.get(), this);
    if (m_codeBox.m_pBackImage)
        m_codeBox.UpdateBackBrush();

    m_arrChosen.fill(0);
    // All twelve chips are made once and then only shown, hidden and refilled. A chip whose window
    // could not be made still takes its place, so chip and slot numbers stay equal.
    for (int i = 0; i < kMaxChosen; ++i)
    {
        auto pChip = std::make_unique<CAddZXGSubDlg>(this, WM_ZXG_CHIP_REMOVE);
        if (pChip->CreateChip())
            pChip->ShowWindow(SW_HIDE);
        m_chips.push_back(std::move(pChip));
    }
    LayoutChips();
    m_staticMessage.SetOverrideTextColor(RGB(255, 0, 0));
    if (CWnd* pAdd = GetDlgItem(IDC_ADD))
        pAdd->EnableWindow(FALSE);
    // The code box gets the focus through a posted message, and FALSE keeps the dialog manager
    // from putting it on the first control.
    FocusInput();
    return FALSE;
}

CRect CDlgZXGAddTemplate::ChipAreaRect() const
{
    CRect rc;
    if (CWnd* pArea = GetDlgItem(IDC_CHIP_AREA))
    {
        pArea->GetWindowRect(&rc);
        ScreenToClient(&rc);
    }
    return rc;
}

// Integer division drops the remainder, which stays as spare pixels at the right and bottom. An
// area of (10, 50, 310, 170) shrinks to (20, 60, 300, 160), with columns of 93 and rows of 25;
// chip 7 is in column 1, row 2, at (113, 110).
CPoint CDlgZXGAddTemplate::ChipOrigin(const CRect& rcArea, int nIndex)
{
    CRect rc = rcArea;
    rc.DeflateRect(10, 10);
    const int nColumnWidth = rc.Width() / kColumns;
    const int nRowHeight = rc.Height() / kRows;
    return CPoint(rc.left + (nIndex % kColumns) * nColumnWidth,
                  rc.top + (nIndex / kColumns) * nRowHeight);
}

void CDlgZXGAddTemplate::LayoutChips()
{
    const CRect rcArea = ChipAreaRect();
    for (int i = 0; i < static_cast<int>(m_chips.size()); ++i)
    {
        if (!::IsWindow(m_chips[i]->GetSafeHwnd()))
            continue;
        const CPoint pt = ChipOrigin(rcArea, i);
        m_chips[i]->SetWindowPos(nullptr, pt.x, pt.y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

CAddZXGSubDlg* CDlgZXGAddTemplate::GetChip(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_chips.size()))
        return nullptr;
    return m_chips[nIndex].get();
}

CString CDlgZXGAddTemplate::GetMessageText() const
{
    CString strText;
    if (::IsWindow(m_staticMessage.GetSafeHwnd()))
        m_staticMessage.GetWindowText(strText);
    return strText;
}

void CDlgZXGAddTemplate::ShowMessage(const CString& strText)
{
    if (::IsWindow(m_staticMessage.GetSafeHwnd()))
        m_staticMessage.SetWindowText(strText);
    // Setting the same timer again restarts it, so a second message gets its full 5 seconds and is
    // not wiped by the first one's timer.
    if (::IsWindow(GetSafeHwnd()))
        SetTimer(kMessageTimer, kMessageMs, nullptr);
}

BOOL CDlgZXGAddTemplate::AddPick(DWORD dwGoodsID)
{
    if (zxg::IsInWatchlist(dwGoodsID))
    {
        ShowMessage("您的自选股中已经存在该股票。");
        return FALSE;
    }
    // Because the used slots stand first, the first 0 proves that no later slot holds the goods.
    // The ID must not be 0, which would match a free slot and be reported as already chosen;
    // WindowProc filters it out.
    for (DWORD& dwSlot : m_arrChosen)
    {
        if (dwSlot == dwGoodsID)
        {
            ShowMessage("您已经在列表中添加了该股票。");
            return FALSE;
        }
        if (dwSlot == 0)
        {
            dwSlot = dwGoodsID;
            return TRUE;
        }
    }
    ShowMessage("一次最多只能添加12只股票。");
    return FALSE;
}

void CDlgZXGAddTemplate::RefreshChips()
{
    // Drawing is held back while the chips change. Switching it on again paints nothing by itself,
    // hence the RedrawWindow at the end.
    SetRedraw(FALSE);
    for (int i = 0; i < static_cast<int>(m_chips.size()); ++i)
        m_chips[i]->SetGoods(m_arrChosen[i]);
    SetRedraw(TRUE);
    BOOL bAny = FALSE;
    for (auto& pChip : m_chips)
    {
        const BOOL bHolds = pChip->GetGoodsID() != 0;
        bAny = bAny || bHolds;
        if (::IsWindow(pChip->GetSafeHwnd()))
            pChip->ShowWindow(bHolds ? SW_SHOW : SW_HIDE);
    }
    if (CWnd* pAdd = GetDlgItem(IDC_ADD))
        pAdd->EnableWindow(bAny);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CDlgZXGAddTemplate::RemoveChip(const CAddZXGSubDlg* pChip)
{
    // The pointer comes out of a message, so it is looked up among the chips before it is used. A
    // chip that holds nothing is ignored.
    const auto itChip = std::find_if(m_chips.begin(), m_chips.end(),
                                     [&](const auto& p) { return p.get() == pChip; });
    if (itChip == m_chips.end() || pChip->GetGoodsID() == 0)
        return;
    const auto it = std::find(m_arrChosen.begin(), m_arrChosen.end(), pChip->GetGoodsID());
    if (it == m_arrChosen.end())
        return;
    // Closes the gap by moving the later slots down and freeing the last: A, B, C, 0 without B
    // becomes A, C, 0, 0. The chips after the removed one each take over their neighbour's goods.
    std::move(it + 1, m_arrChosen.end(), it);
    m_arrChosen.back() = 0;
    RefreshChips();
}

void CDlgZXGAddTemplate::AddChosen()
{
    // Free slots and goods that have left the table since the pick drop out here, as the lookup
    // gives null for both.
    std::vector<DWORD> arrIds;
    for (DWORD dwGoodsID : m_arrChosen)
        if (FindAddZXGGoods(dwGoodsID))
            arrIds.push_back(dwGoodsID);
    if (!arrIds.empty())
        zxg::AddManyToWatchlist(arrIds, TRUE);
    // Calls the base version directly: this class's OnOK would take text still in the code box for
    // a pick and keep the dialog open.
    CDialogExt::OnOK();
}

void CDlgZXGAddTemplate::FocusInput()
{
    // Posted, so that the focus moves only after the current message has been handled.
    if (::IsWindow(GetSafeHwnd()))
        PostMessage(kMsgAddZXGFocusInput, 0, 0);
}

void CDlgZXGAddTemplate::OnOK()
{
    CInputEdit& edit = m_codeBox.m_edit;
    // The cue is a hint shown in the box, not input, so Enter then counts as pressed in an empty
    // box and adds the chosen goods.
    if (::IsWindow(edit.GetSafeHwnd()) && !edit.IsCueShown() && edit.GetWindowTextLength() > 0)
    {
        // Enter in the code box takes the wizard's match, as in the caption's box.
        if (CInputResultListDlg* pList = edit.GetResultList())
            pList->PickCurrent();
        edit.ResetInput();
        FocusInput();
        return;
    }
    AddChosen();
}

BOOL CDlgZXGAddTemplate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ADD && HIWORD(wParam) == BN_CLICKED)
    {
        AddChosen();
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

BOOL CDlgZXGAddTemplate::PreTranslateMessage(MSG* pMsg)
{
    // Alt would open the system menu of a dialog that has no use for it.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

LRESULT CDlgZXGAddTemplate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PELVAR_KEYBOARDPICK:
    {
        // The pick belongs to this handler from here on and is freed on every path, also when it
        // is refused or names no goods. The sender has to allocate it with new and must not touch
        // it afterwards.
        std::unique_ptr<InputResult_t> pPick(reinterpret_cast<InputResult_t*>(wParam));
        if (pPick && pPick->dwGoodsID != 0 && AddPick(pPick->dwGoodsID))
            RefreshChips();
        FocusInput();
        return 0;
    }
    case WM_PELVAR_INPUTESCAPE:
        OnCancel();
        return 0;
    case WM_ZXG_CHIP_REMOVE:
        RemoveChip(reinterpret_cast<const CAddZXGSubDlg*>(wParam));
        return 0;
    case kMsgAddZXGFocusInput:
        if (::IsWindow(m_codeBox.m_edit.GetSafeHwnd()))
            m_codeBox.m_edit.SetFocus();
        return 0;
    case WM_TIMER:
        if (wParam == kMessageTimer)
        {
            // The timer would go on firing every 5 seconds; one run is enough to clear the
            // message.
            KillTimer(kMessageTimer);
            if (::IsWindow(m_staticMessage.GetSafeHwnd()))
                m_staticMessage.SetWindowText("");
            return 0;
        }
        break;
    case WM_NCLBUTTONDOWN:
        // A press on the frame or caption may begin a move, so the result list is closed first.
        // The message still goes on to the base, which does the moving.
        m_codeBox.m_edit.CloseResultList();
        break;
    default:
        break;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

void CDlgZXGAddTemplate::DrawBackground(CDC* pDC)
{
    const CRect rcArea = ChipAreaRect();
    if (!rcArea.IsRectEmpty())
    {
        CBrush brush(m_crAreaBack);
        CPen pen(PS_SOLID, 1, m_crAreaBorder);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->RoundRect(rcArea.left, rcArea.top, rcArea.right, rcArea.bottom, 5, 5);
        // Pen and brush are taken out of the DC before they are destroyed at the end of the block.
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
    }
    if (m_codeBox.m_pBackImage)
        m_codeBox.m_pBackImage->Draw(pDC->GetSafeHdc(), m_codeBox.m_rcFrame);
}
