/*
 * Runs a small bar with a code entry and three buttons that keeps one current goods and tells its
 * page when that goods changes. A goods can come from a keyboard pick, which WindowProc unpacks,
 * or from a direct call; both go through SetGoods, which drops repeats, fills the entry and posts
 * a switch message to the page. The other two buttons leave the page by posting a page name to the
 * main window. Skin loading sizes the buttons and OnSize then places them, so a skin change has to
 * run both in that order.
 */
#include "diagnosis/blocks/BlockDoctorTitleKeyBoard.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/PageController.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorTitleKeyBoard, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorTitleKeyBoard, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctortitle
{

struct ButtonLook
{
    const char* pszImage;
    // The skin pictures carry no words: the button says what it does.
    const char* pszText;
};

// The order must match the button enumerators: OnCreate takes look i for button i, while the click
// handlers are attached by enumerator.
const ButtonLook kButtons[CBlockDoctorTitleKeyBoard::kButtonCount] = {
    {"doctor_begintest", "开始诊断"},
    {"doctor_backtohome", "诊股首页"},
    {"doctor_backtohq", "返回行情"},
};

// Posts 2050 to the main window of this thread; the parameters are freed there, or here when the
// post fails.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    // The page name travels as a bare pointer and is read after this call has returned, so callers
    // must pass text that lives on, as the literals here do. Null parameters are allowed, since
    // deleting null does nothing.
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

} // namespace blockdoctortitle

CBlockWnd* NewBlockDoctorTitleKeyBoard(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorTitleKeyBoard(pPage, pItem);
}

CBlockDoctorTitleKeyBoard::CBlockDoctorTitleKeyBoard(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem)
{
    // The buttons exist from construction on, so the painting, skin and mouse code uses them
    // without null checks.
    for (auto& pButton : m_buttons)
        pButton = std::make_unique<CButtonUI>(this);
}

CBlockDoctorTitleKeyBoard::~CBlockDoctorTitleKeyBoard()
{
    // The window goes first, while the members are still alive; the keyboard data follows because
    // the input box was given a pointer to it.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pKeyBoardData;
    m_pKeyBoardData = nullptr;
}

int CBlockDoctorTitleKeyBoard::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pKeyBoardData = new CKeyBoardData;
    m_pKeyBoardData->m_nMode = CKeyBoardData::kModeAShares;
    m_inputBox.Create(this, m_pKeyBoardData, this);
    m_inputBox.SetMargins(6, 6, 6, 6);
    for (int i = 0; i < kButtonCount; ++i)
    {
        CButtonUI& button = *m_buttons[i];
        button.SetAttribute("background_image", blockdoctortitle::kButtons[i].pszImage);
        button.SetAttribute("text_mode", "center");
        button.SetAttribute("sizetocontent", "true");
        for (const char* pszAttribute : {"text_color", "text_color_hover", "text_color_selected"})
            button.SetAttribute(pszAttribute, "btn_ex_text");
        for (const char* pszAttribute : {"text_font", "text_font_hover", "text_font_selected"})
            button.SetAttribute(pszAttribute, "normaltext");
        button.SetText(blockdoctortitle::kButtons[i].pszText);
    }
    m_buttons[kBeginTest]->SetClickHandler(this, &CBlockDoctorTitleKeyBoard::OnBeginTest);
    m_buttons[kBackToHome]->SetClickHandler(this, &CBlockDoctorTitleKeyBoard::OnBackToHome);
    m_buttons[kBackToQuotes]->SetClickHandler(this, &CBlockDoctorTitleKeyBoard::OnBackToQuotes);
    // Comes last because the sizing in LoadSkin needs each button's picture, font and text to be
    // set already.
    LoadSkin();
    return 0;
}

// Runs at creation and at every skin change. The entry picture is shared with the input box, so
// both pointers are renewed together; the result list is reloaded only if its window exists.
void CBlockDoctorTitleKeyBoard::LoadSkin()
{
    m_pKeyboardImage = CResourceManager::getInstance()->GetAppImage(m_strKeyboardKey);
    m_inputBox.m_pBackImage = m_pKeyboardImage;
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
    {
        m_inputBox.UpdateBackBrush();
        m_inputBox.m_edit.Invalidate();
    }
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->LoadSkin();
    for (auto& pButton : m_buttons)
    {
        pButton->OnSkinChanged();
        pButton->SizeToContent();
    }
}

void CBlockDoctorTitleKeyBoard::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadSkin();
    if (::IsWindow(m_hWnd))
    {
        CRect rc;
        GetClientRect(&rc);
        // The client size has not changed, so Windows sends no WM_SIZE; the layout is run by hand
        // because the new pictures may have changed the button sizes.
        OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    }
}

void CBlockDoctorTitleKeyBoard::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    // The entry is 190 by 25 pixels. With the client origin at 0,0 it spans x 4 to 194 and y 12 to
    // 37, which puts the first button at 198,12 and the second row at y 41.
    const CRect rcEntry(rc.left + 4, rc.top + 12, rc.left + 194, rc.top + 37);
    m_inputBox.SetRect(rcEntry);
    // Moves a button and keeps the size it got in LoadSkin.
    auto place = [](CButtonUI& button, int x, int y)
    {
        const RECT& r = button.GetRect();
        button.SetPos(RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
    };
    place(*m_buttons[kBeginTest], rcEntry.right + 4, rc.top + 12);
    place(*m_buttons[kBackToHome], rc.left + 4, rcEntry.bottom + 4);
    // Must follow the placing of the home button, whose new right edge it reads: a home button 80
    // wide ends at 84, so this one starts at 96.
    place(*m_buttons[kBackToQuotes], m_buttons[kBackToHome]->GetRect().right + 12,
          rcEntry.bottom + 4);
    Invalidate(FALSE);
}

int CBlockDoctorTitleKeyBoard::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == 0 || dwGoodsID == m_dwGoodsID)
        return 1;
    // Stored before anything is posted, so a later call with the same id stops at the check above.
    m_dwGoodsID = dwGoodsID;
    CString strText;
    // The entry shows the last six digits, zero-padded: id 1000001 gives "000001" and the name.
    // For a goods missing from the table the text stays empty, which clears the entry.
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE))
        strText.Format("%06d %s", static_cast<int>(dwGoodsID % 1000000),
                       pGoods->GetName().GetString());
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
    {
        m_strEntry = strText;
        m_inputBox.m_edit.SetInputText(strText);
    }
    // A goods the page shows already came from the page: telling it again would queue a stale
    // switch that, after a quick second change, sends page and bar back and forth for ever.
    CContext* pContext = m_pPage != nullptr ? m_pPage->GetContext() : nullptr;
    // A page without a context counts as not showing the goods, so it is still told.
    const bool bPageShowsIt = pContext != nullptr && pContext->GetCurGoodsID() == dwGoodsID;
    if (!bPageShowsIt && m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_DOCTOR_SWITCH_GOODS, dwGoodsID, 0);
    return 1;
}

LRESULT CBlockDoctorTitleKeyBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PELVAR_KEYBOARDPICK)
        return CBlockWnd::WindowProc(message, wParam, lParam);
    // The message hands over ownership of the pick: the id is copied out before the delete, and a
    // null pick is ignored.
    auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
    if (pPick != nullptr)
    {
        const DWORD dwGoodsID = pPick->dwGoodsID;
        delete pPick;
        SetGoods(dwGoodsID);
    }
    return 0;
}

// Sets no goods itself: the pick returns through WindowProc to SetGoods, so testing the goods
// already shown changes nothing.
void CBlockDoctorTitleKeyBoard::OnBeginTest(CButtonUI*)
{
    // The pick comes back as 2070; with no row selected nothing comes.
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (pList->GetResultCount() > 0)
            pList->PickCurrent();
}

void CBlockDoctorTitleKeyBoard::OnBackToHome(CButtonUI*)
{
    blockdoctortitle::PostGotoPage("page_doctorhome", nullptr);
}

// Sends the whole id, not the six digits of the entry: 1600000 goes out as "1600000". Ownership of
// the map passes to PostGotoPage; if it cannot be allocated, the click does nothing.
void CBlockDoctorTitleKeyBoard::OnBackToQuotes(CButtonUI*)
{
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    CString strID;
    strID.Format("%d", static_cast<int>(m_dwGoodsID));
    (*pParams)["goodsid"] = strID;
    blockdoctortitle::PostGotoPage("page_chart", pParams);
}

void CBlockDoctorTitleKeyBoard::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC);
    for (auto& pButton : m_buttons)
        pButton->Paint(pDC);
    // The picture fills the frame around the edit control, and is skipped when the skin has none
    // loaded.
    if (m_pKeyboardImage != nullptr && !m_pKeyboardImage->IsNull())
        m_pKeyboardImage->Draw(pDC->GetSafeHdc(), m_inputBox.m_rcFrame);
}

void CBlockDoctorTitleKeyBoard::MouseMove(UINT nFlags, CPoint pt)
{
    // Buttons the pointer has left are reset before any button handles the move, so the old
    // highlight is gone before a new one is set.
    for (auto& pButton : m_buttons)
        if (!::PtInRect(&pButton->GetRect(), pt))
            pButton->SetNormal();
    for (auto& pButton : m_buttons)
        pButton->OnMouseMove(nFlags, pt);
    CBlockWnd::MouseMove(nFlags, pt);
}

void CBlockDoctorTitleKeyBoard::MouseLeave()
{
    for (auto& pButton : m_buttons)
        pButton->OnMouseLeave();
    CBlockWnd::MouseLeave();
}

// The first button containing the point takes the press and the base class does not see it.
// PtInRect leaves out the right and bottom edges, so a point on those lines misses the button.
void CBlockDoctorTitleKeyBoard::LButtonDown(UINT nFlags, CPoint pt)
{
    for (auto& pButton : m_buttons)
        if (::PtInRect(&pButton->GetRect(), pt))
        {
            pButton->OnLButtonDown(nFlags, pt);
            return;
        }
    CBlockWnd::LButtonDown(nFlags, pt);
}

// Routed by the point of release alone, since the block keeps no record of which button was
// pressed; a release outside the buttons goes to the base class.
void CBlockDoctorTitleKeyBoard::LButtonUp(UINT nFlags, CPoint pt)
{
    for (auto& pButton : m_buttons)
        if (::PtInRect(&pButton->GetRect(), pt))
        {
            pButton->OnLButtonUp(nFlags, pt);
            return;
        }
    CBlockWnd::LButtonUp(nFlags, pt);
}
