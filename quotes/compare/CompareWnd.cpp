/*
 * A popup that offers stocks related to a primary goods and posts the chosen one to its owner. The
 * owner sets the goods ids, calls RequestRelatedGoods and then ShowAt. The answer comes from the
 * info file or, failing that, from a network request; both end in ParseAnswer, which fills the
 * proposals that painting and clicks index by cell. A cell click or a result from the code box
 * goes through Pick, which posts the goods id and hides the window. Losing the focus also hides
 * it, unless the mouse or the focus is still with the picker.
 */
#include "quotes/compare/CompareWnd.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorData.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/app/ShellMessages.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CCompareWnd, CWnd)

BEGIN_MESSAGE_MAP(CCompareWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace comparewnd
{

constexpr const char* kBackImage = "compare_tip_bk";
constexpr const char* kRelateImage = "compare_tip_relatebtn";
constexpr const char* kEditImage = "compare_tip_searchedit";
constexpr const char* kSearchImage = "compare_tip_searchbtn";
constexpr UINT kHandCursor = 339;
// The background's bands: its top rows and bottom rows keep their height, the rows between
// stretch over the rest.
constexpr int kBackTopRows = 100;
constexpr int kBackBottomRows = 10;
// The first proposal cell; the others are it moved right by 100 and down by 24 and 48.
constexpr RECT kFirstCell = {57, 108, 115, 127};
constexpr int kCellStepX = 100;
constexpr int kCellStepY = 24;

} // namespace comparewnd

CCompareWnd::CCompareWnd() : m_btnSearch(this)
{
    for (int i = 0; i < kCellCount; ++i)
        m_rcCells[i].SetRectEmpty();
}

CCompareWnd::~CCompareWnd()
{
    // The listener is detached first, so that an answer arriving later cannot call into a
    // destroyed picker.
    DropRequest();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    // The code box's list borrows the keyboard data: it goes after the windows.
    delete m_pKeyBoardData;
    m_pKeyBoardData = nullptr;
}

// A null result means only that memory ran out. The object is returned even if its window was not
// made, so callers test the window handle; the caller also deletes it.
CCompareWnd* CCompareWnd::MakeFor(CWnd* pOwner)
{
    auto* pPicker = new (std::nothrow) CCompareWnd;
    if (pPicker != nullptr)
        pPicker->Create(pOwner);
    return pPicker;
}

BOOL CCompareWnd::Create(CWnd* pOwner)
{
    m_pOwner = pOwner;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    // Made with no size and hidden: OnCreate gives it the background's size, and the owner places
    // it before showing it.
    return CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, lpszClass, "", WS_POPUP, 0, 0, 0, 0,
                    pOwner ? pOwner->GetSafeHwnd() : nullptr, nullptr);
}

// Codes from 600000 to 699999 are their own goods id; others are moved up by 1000000. So 600000
// stays 600000, and 1 becomes 1000001.
DWORD CCompareWnd::GoodsIdOfCode(int nCode)
{
    return nCode / 100000 == 6 ? static_cast<DWORD>(nCode) : static_cast<DWORD>(nCode) + 1000000;
}

int CCompareWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The skin comes first, because the window size and the code box below are taken from its
    // images.
    LoadSkin();
    ModifyStyleEx(0, WS_EX_LAYERED);
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ::SetLayeredWindowAttributes(m_hWnd, kColorKey, 0, LWA_COLORKEY);
    if (m_pBackImage != nullptr && !m_pBackImage->IsNull())
        SetWindowPos(nullptr, 0, 0, m_pBackImage->GetWidth(), m_pBackImage->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Made before the code box, which is handed the pointer; the picker stays the owner and
    // deletes it in its destructor.
    m_pKeyBoardData = new CKeyBoardData;
    m_pKeyBoardData->m_nMode = CKeyBoardData::kModeAShares;
    m_codeBox.m_pBackImage = m_pEditImage;
    if (!m_codeBox.Create(this, m_pKeyBoardData, this))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CCompareWnd: the code box could not be made\r\n");
    m_codeBox.SetMargins(6, 4, 6, 4);
    if (m_pEditImage != nullptr)
        m_codeBox.UpdateBackBrush();
    for (int i = 0; i < kCellCount; ++i)
    {
        m_rcCells[i] = comparewnd::kFirstCell;
        // Two cells to a row: cell 3 has column 1 and row 1, so it moves by 100 and 24 to {157,
        // 132, 215, 151}.
        m_rcCells[i].OffsetRect((i % 2) * comparewnd::kCellStepX, (i / 2) * comparewnd::kCellStepY);
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    // Called directly to place the code box and the button now that both are set up; OnSize
    // measures the client area itself and ignores its arguments.
    OnSize(SIZE_RESTORED, rcClient.Width(), rcClient.Height());
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return 0;
}

// Runs during creation and again before each showing by the owner, so it has to cope with children
// that do not exist yet as well as with a live window. The images come from the resource manager
// and are not deleted by this class.
void CCompareWnd::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pBackImage = pSkin->GetAppImage(comparewnd::kBackImage);
    m_pRelateImage = pSkin->GetAppImage(comparewnd::kRelateImage);
    m_pEditImage = pSkin->GetAppImage(comparewnd::kEditImage);
    m_codeBox.m_pBackImage = m_pEditImage;
    // On the first call the edit has no window yet; OnCreate updates the brush itself once the
    // code box is made.
    if (m_pEditImage != nullptr && ::IsWindow(m_codeBox.m_edit.GetSafeHwnd()))
        m_codeBox.UpdateBackBrush();
    m_btnSearch.SetAttribute("background_image", comparewnd::kSearchImage);
    m_btnSearch.SetAttribute("background_image_mode", "normal");
    m_btnSearch.SetAttribute("text_mode", "center");
    m_btnSearch.SetAttribute("sizetocontent", "true");
    m_btnSearch.OnSkinChanged();
    // The button must have its size before OnSize runs below, since OnSize reads the width and
    // height from its rectangle.
    m_btnSearch.SizeToContent();
    m_btnSearch.SetClickHandler(this, &CCompareWnd::OnSearchClick);
    if (CInputResultListDlg* pList = m_codeBox.m_edit.GetResultList())
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->LoadSkin();
    if (::IsWindow(m_hWnd))
    {
        CRect rcClient;
        GetClientRect(&rcClient);
        OnSize(SIZE_RESTORED, rcClient.Width(), rcClient.Height());
        Invalidate(FALSE);
    }
}

void CCompareWnd::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    m_codeBox.SetRect(CRect(rc.left + 60, rc.top + 43, rc.left + 184, rc.top + 66));
    const RECT& rcButton = m_btnSearch.GetRect();
    const int cx = rcButton.right - rcButton.left, cy = rcButton.bottom - rcButton.top;
    // The button keeps its size and ends 20 pixels from the right edge: in a client area 240 wide,
    // a button 40 wide starts at 180.
    const int nLeft = rc.right - 20 - cx, nTop = rc.top + 46;
    m_btnSearch.SetPos(RECT{nLeft, nTop, nLeft + cx, nTop + cy});
}

// Looks in the info file first and asks the network only when that gives no text. With no
// connection it ends quietly, and the proposals stay as they are.
void CCompareWnd::RequestRelatedGoods()
{
    m_arrKeys.RemoveAll();
    // One key is asked for: the second goods when one is set, otherwise the primary one.
    CNewsIndex key;
    key.nGoodsID =
        static_cast<INT32>(m_dwSecondGoodsID != 0 ? m_dwSecondGoodsID : m_dwPrimaryGoodsID);
    key.nType = kInfoType;
    m_arrKeys.Add(key);

    CStringArray arrTexts;
    CSortArray<CNewsIndex> arrFound;
    if (CInfoFile::GetInstance().ReadStrings(arrTexts, arrFound, m_arrKeys) == 0 &&
        arrTexts.GetSize() > 0)
    {
        ParseAnswer(arrTexts[0]);
        return;
    }

    INetwork* pNetwork = *GetDSNetworkSlot();
    if (pNetwork == nullptr || pNetwork->GetState() != WQC_STATE_CONNECTED)
        return;
    // A request still under way is given up, so that its late answer cannot replace the one asked
    // for now.
    DropRequest();
    auto* pRequest = new (std::nothrow) CDS_DoctorInfoData;
    if (pRequest == nullptr)
        return;
    pRequest->AddListener(this);
    // The creation reference goes to the connection; this one is the picker's.
    pRequest->AddRef();
    m_pRequest = pRequest;
    pRequest->m_arrKeys = m_arrKeys;
    pRequest->SetStatus(1);
    pNetwork->Send(pRequest);
}

void CCompareWnd::DropRequest()
{
    CDS_DoctorInfoData* pRequest = m_pRequest;
    if (pRequest == nullptr)
        return;
    // Cleared before the listener is removed, so that a notification arriving in between no longer
    // matches in OnSockDataRefreshed.
    m_pRequest = nullptr;
    pRequest->RemoveListener(this);
    pRequest->SetStatus(5);
    // Gives back the reference taken by AddRef in RequestRelatedGoods; the pointer must not be
    // used after this.
    pRequest->Release();
}

void CCompareWnd::OnSockDataRefreshed(CNetworkData* pData)
{
    // Only the current request counts. It stays referenced after its answer, until the next
    // request or the destructor drops it.
    if (pData == nullptr || pData != m_pRequest)
        return;
    ParseAnswer(m_pRequest->m_strText);
}

void CCompareWnd::ParseAnswer(const CString& strText)
{
    // An empty answer changes nothing; any other text, even one that does not parse, clears the
    // old proposals first.
    if (strText.IsEmpty())
        return;
    m_proposals.clear();
    m_nHover = -1;
    Json::Value document;
    if (!ParseJson(strText, document))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CCompareWnd: the related stocks are no JSON\r\n");
    }
    else
    {
        // root[0].GoodStock[0].data; a level that is missing, or of another kind, ends here.
        const Json::Value* pLevel = &document;
        for (const char* pszMember : {"root", "GoodStock"})
        {
            // The kind is tested before each step down, because jsoncpp does not allow member
            // access on a value that is no object. A missing member of a const value reads as
            // null, which is no array.
            if (!pLevel->isObject() || !(*pLevel)[pszMember].isArray() ||
                (*pLevel)[pszMember].empty())
            {
                pLevel = nullptr;
                break;
            }
            // The unsigned 0u selects the array index overload; a plain 0 could also be taken as a
            // null member name.
            pLevel = &(*pLevel)[pszMember][0u];
        }
        const Json::Value* pData = nullptr;
        if (pLevel != nullptr && pLevel->isObject() && (*pLevel)["data"].isArray())
            pData = &(*pLevel)["data"];
        for (Json::ArrayIndex i = 0; pData != nullptr && i < pData->size(); ++i)
        {
            // The limit counts accepted proposals, so skipped elements take up no place.
            if (m_proposals.size() >= static_cast<size_t>(kMaxProposals))
                break;
            const Json::Value& item = (*pData)[i];
            // An element that is no object, or whose code is no number, names no stock.
            if (!item.isObject())
                continue;
            const Json::Value& code = item["Code"];
            int nCode = 0;
            // Leading zeros are dropped: "000001" gives 1 and then goods id 1000001. Text that
            // does not start with a number gives 0 and is skipped below.
            if (code.isString())
                nCode = std::atoi(code.asCString());
            else if (code.isInt())
                nCode = code.asInt();
            if (nCode <= 0)
                continue;
            const DWORD dwGoodsID = GoodsIdOfCode(nCode);
            // The goods being compared are not offered again. An unset second id of 0 matches
            // nothing, as the ids here are positive.
            if (dwGoodsID == m_dwPrimaryGoodsID || dwGoodsID == m_dwSecondGoodsID)
                continue;
            // Of repeated stocks the first is kept, so the answer's order is the order of the
            // cells.
            if (std::any_of(m_proposals.begin(), m_proposals.end(),
                            [&](const Proposal& p) { return p.dwGoodsID == dwGoodsID; }))
                continue;
            Proposal proposal;
            proposal.dwGoodsID = dwGoodsID;
            const Json::Value& name = item["NAME"];
            if (name.isString())
                proposal.strName = name.asCString();
            m_proposals.push_back(proposal);
        }
    }
    if (!m_proposals.empty())
        FitHeight();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CCompareWnd::FitHeight()
{
    if (!::IsWindow(m_hWnd))
        return;
    const bool bImage = m_pBackImage != nullptr && !m_pBackImage->IsNull();
    const int nWidth = bImage ? m_pBackImage->GetWidth() : 0;
    const int nCount = static_cast<int>(m_proposals.size());
    // Rounded up, two proposals to a row: five proposals need three rows, while one or two use the
    // fixed one-row height.
    const int nRows = (nCount + 1) / 2;
    const int nHeight = nRows <= 1
                            ? static_cast<int>(kHeightOneRow)
                            : (bImage ? m_pBackImage->GetHeight() : 0) + kRowHeight * nRows + 5;
    SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only shows the window; the caller has already moved it into place.
void CCompareWnd::ShowAt(const CRect& rcAnchor)
{
    // In screen coordinates, as OnFocusLost compares it with the cursor position. Stored before
    // the window is shown, because showing it can already move the focus.
    m_rcAnchor = rcAnchor;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    if (::IsWindow(m_codeBox.m_edit.GetSafeHwnd()))
        m_codeBox.m_edit.SetFocus();
}

// Posted rather than sent, so the owner acts after this call has returned. The picker hides
// whatever the id; the owner has to deal with an id of 0.
void CCompareWnd::Pick(DWORD dwGoodsID)
{
    if (m_pOwner != nullptr && ::IsWindow(m_pOwner->GetSafeHwnd()))
        m_pOwner->PostMessage(WM_COMPARE_PICKED, dwGoodsID, 0);
    ShowWindow(SW_HIDE);
}

// The button does no lookup of its own: the code box's list picks its current entry.
void CCompareWnd::OnSearchClick(CButtonUI*)
{
    if (CInputResultListDlg* pList = m_codeBox.m_edit.GetResultList())
        pList->PickCurrent();
}

void CCompareWnd::OnFocusLost(HWND hNewFocus)
{
    if (!::IsWindow(m_hWnd) || !IsWindowVisible())
        return;
    const HWND hEdit = m_codeBox.m_edit.GetSafeHwnd();
    POINT pt{0, 0};
    ::GetCursorPos(&pt);
    if (m_rcAnchor.PtInRect(pt))
    {
        // Over the button that opened it: the user is still with the picker.
        if (hNewFocus != hEdit && ::IsWindow(hEdit))
            ::SetFocus(hEdit);
        return;
    }
    const HWND hFocus = ::GetFocus();
    CInputResultListDlg* pList = m_codeBox.m_edit.GetResultList();
    // The focus is tested for null below because a missing list also gives a null handle; two
    // nulls would otherwise count as a match and keep the picker open.
    const HWND hList = pList != nullptr ? pList->GetSafeHwnd() : nullptr;
    // The code box's own list is part of the picker.
    if (hFocus == m_hWnd || hFocus == hEdit || (hFocus != nullptr && hFocus == hList))
        return;
    ShowWindow(SW_HIDE);
}

// Finds cells whether or not a proposal fills them, so a caller that indexes the proposals must
// check the range too. The right and bottom edges lie outside: x = 115 is no longer in cell 0.
int CCompareWnd::CellFromPoint(CPoint point) const
{
    for (int i = 0; i < kCellCount; ++i)
        if (m_rcCells[i].PtInRect(point))
            return i;
    return -1;
}

// Painting covers the whole client area from a memory bitmap, so erasing first would only add
// flicker.
BOOL CCompareWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CCompareWnd::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CWnd::OnShowWindow(bShow, nStatus);
    if (!bShow)
        m_nHover = -1;
}

void CCompareWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_btnSearch.HitTest(point) != nullptr)
        m_btnSearch.OnLButtonDown(nFlags, point);
}

void CCompareWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_btnSearch.HitTest(point) != nullptr)
    {
        m_btnSearch.OnLButtonUp(nFlags, point);
        return;
    }
    const int nCell = CellFromPoint(point);
    // Cells past the last proposal are empty: with three proposals, a click in cell 3 does
    // nothing.
    if (nCell >= 0 && nCell < static_cast<int>(m_proposals.size()))
        Pick(m_proposals[nCell].dwGoodsID);
}

void CCompareWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    // Windows ends the tracking when it reports that the mouse left, so OnMouseLeave clears the
    // flag and the next move asks again. A failed request leaves it clear as well.
    if (!m_bTracking)
    {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = kHoverMs;
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    m_btnSearch.OnMouseMove(nFlags, point);
    const int nHover = CellFromPoint(point);
    // Repaints only when the cell changes, not on every mouse move.
    if (nHover != m_nHover)
    {
        m_nHover = nHover;
        Invalidate(FALSE);
    }
}

void CCompareWnd::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_btnSearch.OnMouseLeave();
}

BOOL CCompareWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The message carries no position, so the cursor is asked for and turned into client
    // coordinates, in which the cells are kept.
    POINT pt{0, 0};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (CellFromPoint(pt) >= 0)
    {
        if (HCURSOR hHand = GetSkinCursor(comparewnd::kHandCursor))
        {
            ::SetCursor(hHand);
            // TRUE ends the handling here, so the default does not replace the hand.
            return TRUE;
        }
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CCompareWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_KILLFOCUS:
    {
        // The default handling finishes before OnFocusLost, which may move the focus again or hide
        // the window.
        const LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        OnFocusLost(reinterpret_cast<HWND>(wParam));
        return lResult;
    }
    case WM_PELVAR_KEYBOARDPICK:
    {
        auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
        const DWORD dwGoodsID = pPick != nullptr ? pPick->dwGoodsID : 0;
        // The message hands over the result, so it is freed here, after its goods id has been
        // copied out. A null result is picked as id 0.
        delete pPick;
        Pick(dwGoodsID);
        return 0;
    }
    case WM_COMPARE_HIDE:
        ShowWindow(SW_HIDE);
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CCompareWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return;
    CDC dcMem;
    dcMem.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, rcClient.Width(), rcClient.Height());
    CBitmap* pOldBmp = dcMem.SelectObject(&bmp);
    Paint(&dcMem, rcClient);
    dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &dcMem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before it is destroyed, as GDI does not delete a
    // bitmap that is still selected.
    dcMem.SelectObject(pOldBmp);
}

void CCompareWnd::Paint(CDC* pDC, const CRect& rc)
{
    // What the background leaves uncovered is the colour key: transparent.
    pDC->FillSolidRect(&rc, kColorKey);
    const HDC hDC = pDC->GetSafeHdc();
    if (m_pBackImage != nullptr && !m_pBackImage->IsNull())
    {
        const int w = m_pBackImage->GetWidth(), h = m_pBackImage->GetHeight();
        // An image 200 high drawn into a window 260 high keeps 100 rows on top and 10 at the
        // bottom, and its 90 middle rows stretch to 150. An image 105 high gives a bottom of 5 and
        // no middle.
        const int nTop = std::min(comparewnd::kBackTopRows, h);
        const int nBottom = std::min(comparewnd::kBackBottomRows, h - nTop);
        const int nMiddle = h - nTop - nBottom;
        m_pBackImage->Draw(hDC, 0, 0, rc.Width(), nTop, 0, 0, w, nTop);
        if (nMiddle > 0 && rc.Height() - nTop - nBottom > 0)
            m_pBackImage->Draw(hDC, 0, nTop, rc.Width(), rc.Height() - nTop - nBottom, 0, nTop, w,
                               nMiddle);
        if (nBottom > 0)
            m_pBackImage->Draw(hDC, 0, rc.Height() - nBottom, rc.Width(), nBottom, 0, h - nBottom,
                               w, nBottom);
    }
    m_btnSearch.Paint(pDC);
    if (m_pEditImage != nullptr && !m_pEditImage->IsNull())
        m_pEditImage->Draw(hDC, m_codeBox.m_rcFrame,
                           CRect(0, 0, m_pEditImage->GetWidth(), m_pEditImage->GetHeight()));

    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = nullptr;
    if (CFont* pFont = GetSkinFont("smalltext"))
        pOldFont = pDC->SelectObject(pFont);
    CString strName;
    // Goods that the table does not hold leave the name empty.
    if (CGoodsTable* pTable = GetGoodsTable())
        if (const CGoods* pGoods = pTable->GetGoods(m_dwPrimaryGoodsID, FALSE))
            strName = pGoods->GetName();
    pDC->SetTextColor(GetSkinColor("stockname"));
    CRect rcName(rc.left + 10, rc.top + 10, rc.right, rc.top + 30);
    pDC->DrawText(strName, &rcName, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    if (m_proposals.empty())
    {
        pDC->SetTextColor(GetSkinColor("text"));
        CRect rcNone(60, 100, rc.right, 120);
        pDC->DrawText("无相关数据", &rcNone, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    else
    {
        const bool bRelate = m_pRelateImage != nullptr && !m_pRelateImage->IsNull();
        // The image holds three states of equal height, one below the other: at a height of 57,
        // rows 0 to 19 are drawn for a normal cell and 19 to 38 for the one under the mouse.
        const int nStateHeight = bRelate ? m_pRelateImage->GetHeight() / 3 : 0;
        pDC->SetTextColor(GetSkinColor("valueexplain"));
        for (int i = 0; i < static_cast<int>(m_proposals.size()) && i < kCellCount; ++i)
        {
            const CRect& rcCell = m_rcCells[i];
            if (bRelate)
                m_pRelateImage->Draw(hDC, rcCell,
                                     CRect(0, (i == m_nHover ? 1 : 0) * nStateHeight,
                                           m_pRelateImage->GetWidth(),
                                           (i == m_nHover ? 2 : 1) * nStateHeight));
            CRect rcText(rcCell.left + 5, rcCell.top, rcCell.right, rcCell.bottom);
            pDC->DrawText(m_proposals[i].strName, &rcText,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}
