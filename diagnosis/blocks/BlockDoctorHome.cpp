/*
 * Shows the diagnosis home page: a goods entry with a start button above three ranked lists of
 * shares. The lists ask for one shared document, pick their own part of it by kind, then request
 * quotes for the shares found and fill in the change column when these arrive. A pick in the entry
 * or in a list ends in ChooseDoctorGoods, which posts the goods id to the home block, and that
 * block hands it on to its page. Rows must be loaded before quotes are requested and laid out
 * before they are drawn or hit-tested.
 */
#include "diagnosis/blocks/BlockDoctorHome.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/diagnosis/DoctorSynGroupData.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/JsonRoutines.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "ui/dialogs/DlgTxt.h"

#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

IMPLEMENT_DYNAMIC(CBlockDoctorGrid, CBlockWnd)
IMPLEMENT_DYNAMIC(CBlockDoctorHome, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorHome, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctorhome
{

// The category bits of the Shanghai and Shenzhen A shares.
constexpr DWORD kAShareMask = 0x12002002;
// The outline of the lists' rounded shape.
constexpr COLORREF kListOutline = RGB(187, 196, 202);
constexpr int kListWidth = 240;
constexpr int kListHeight = 217;

// What sets one list apart from the others: the type text that marks its items in the document,
// its title and its three column headings.
struct KindText
{
    const char* pszType;
    const char* pszTitle;
    const char* pszHeaders[3];
};

// The position in this table is the kind number. LoadRows and Draw test for 0 and 1 and treat the
// rest as the third kind, so a new order here needs the same change there.
const KindText kKinds[CBlockDoctorGrid::kKindCount] = {
    {"RisenTexture", "质地快速上升股", {"股票名称", "涨跌幅", "总分变化"}},
    {"MedicalStar", "体检明星股", {"股票名称", "涨跌幅", "总 分"}},
    {"MostHot", "体检最热股", {"股票名称", "涨跌幅", "体检次数"}},
};

// Looked up at the time of painting and not kept, so a new skin's colours show with the next
// repaint.
COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// One line of text in a font and colour; the DC's font and colour come back.
void DrawLine(CDC* pDC, const CString& strText, const CRect& rc, CFont* pFont, COLORREF clr,
              UINT nFormat)
{
    // Without a font the text is drawn in whatever font the DC holds, and there is nothing to put
    // back afterwards.
    CFont* pOld = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(clr);
    // DrawText takes a rectangle it may write to, so it gets a copy and the caller's stays as it
    // was.
    CRect rcText = rc;
    pDC->DrawText(strText, strText.GetLength(), &rcText, nFormat | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(clrOld);
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

// A skin may lack a picture; the callers then fall back to a plain fill or leave the picture out.
bool IsImageLoaded(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

// A goods picked in the entry or a list: an A share goes on as 3602 to the target, any other
// goods gets the message that only those shares are diagnosed.
void ChooseDoctorGoods(DWORD dwGoodsID, int nUsageAction, HWND hTarget)
{
    // The lookup can come back empty. A goods the table does not know is treated like one that is
    // no A share; one matching bit of the mask is enough to pass.
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods != nullptr && (pGoods->m_dwCategory & kAShareMask) != 0)
    {
        // Counted before the target is tested, so the pick counts even when there is no window
        // left to open the detail.
        CountUserAction(nUsageAction, static_cast<int>(dwGoodsID));
        if (hTarget != nullptr && ::IsWindow(hTarget))
            ::PostMessage(hTarget, WM_DOCTOR_OPEN_DETAIL, dwGoodsID, 0);
        return;
    }
    // For a goods missing from the table the name stays empty and the message begins with the id
    // in brackets.
    CString strText;
    strText.Format("%s[%d] 目前只针对沪深A股诊断。",
                   pGoods != nullptr ? pGoods->GetName().GetString() : "",
                   static_cast<int>(dwGoodsID));
    ShowDlgTxt("", strText, CDlgTxt::TYPE_OK);
}

// The integer value of a member: a number as it stands, a text by its leading digits.
int IntegerOf(const Json::Value& value)
{
    if (value.isIntegral())
        return value.asInt();
    if (value.isString())
        return std::atoi(value.asCString());
    return 0;
}

// A number is not converted: anything but a text gives an empty string, and the column stays
// blank.
CString TextOf(const Json::Value& value)
{
    return value.isString() ? CString(value.asCString()) : CString();
}

} // namespace blockdoctorhome

// Gives null when there is no memory for the block.
CBlockWnd* NewBlockDoctorHome(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorHome(pPage, pItem);
}

// ---------------------------------------------------------------------------------------------
// CBlockDoctorGrid

const char* CBlockDoctorGrid::GetKindName(int nKind)
{
    return nKind >= 0 && nKind < kKindCount ? blockdoctorhome::kKinds[nKind].pszType : nullptr;
}

const char* CBlockDoctorGrid::GetKindTitle(int nKind)
{
    return nKind >= 0 && nKind < kKindCount ? blockdoctorhome::kKinds[nKind].pszTitle : nullptr;
}

const char* CBlockDoctorGrid::GetKindHeader(int nKind, int nColumn)
{
    if (nKind < 0 || nKind >= kKindCount || nColumn < 0 || nColumn > 2)
        return nullptr;
    return blockdoctorhome::kKinds[nKind].pszHeaders[nColumn];
}

// The list belongs to no page or page item; CBlockDoctorHome owns it and places it. The keys must
// be set before LoadImages, which finds the pictures by them.
CBlockDoctorGrid::CBlockDoctorGrid() : CBlockWnd(nullptr, nullptr)
{
    m_imgBack.strKey = "doctor_home_gridbk";
    m_imgTitle.strKey = "doctor_home_gridTitle";
    m_imgButton.strKey = "doctor_home_gridbtn";
    LoadImages();
}

// The requests go first so that no reply reaches a list half destroyed. The window goes here,
// while the object still is a CBlockDoctorGrid.
CBlockDoctorGrid::~CBlockDoctorGrid()
{
    _DeleteSocketData();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// Makes the child window with an empty rectangle; the home block's OnSize gives it its place. The
// kind serves as the child id too. The window class has no background brush, so the picture comes
// from Draw alone.
BOOL CBlockDoctorGrid::CreateList(CWnd* pParent, int nKind)
{
    m_nKind = nKind;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CreateEx(0, lpszClass, "blockdoctorgrid", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                  pParent, static_cast<UINT>(nKind)))
        return FALSE;
    // The flags are set by hand because a list that does not count as visible asks for no data.
    m_bVisible = TRUE;
    m_bShow = TRUE;
    DeleteRows();
    return TRUE;
}

void CBlockDoctorGrid::LoadImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->GetAppImage(m_imgBack);
    pSkin->GetAppImage(m_imgTitle);
    pSkin->GetAppImage(m_imgButton);
}

void CBlockDoctorGrid::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadImages();
}

// The hover row is an index into m_rows and would point at nothing once they are gone.
void CBlockDoctorGrid::DeleteRows()
{
    m_rows.clear();
    m_nHoverRow = -1;
}

// The three lists send the same goods id and document name; which part a list shows is decided in
// LoadRows. The old rows stay on screen until a reply with text arrives.
void CBlockDoctorGrid::_RequestData()
{
    if (!::IsWindow(m_hWnd) || !IsVisible())
        return;
    m_docRequest.Send(this, {{doctor::kHomeListsGoodsID, doctor::kHomeListsDocument}});
}

void CBlockDoctorGrid::CancelQuotes()
{
    CDS_DoctorSynGroupData* pRequest = m_pQuoteRequest;
    if (pRequest == nullptr)
        return;
    // The member is cleared first, so a call that comes back in here meanwhile finds nothing to
    // cancel. The listener is removed before the status changes, so this list is not told of its
    // own cancelling. Release gives back the reference taken in RequestQuotes.
    m_pQuoteRequest = nullptr;
    pRequest->RemoveListener(this);
    pRequest->SetStatus(4);
    pRequest->Release();
}

// Drops the rows along with both requests, so the list is empty until the next document is loaded.
void CBlockDoctorGrid::_DeleteSocketData()
{
    m_docRequest.Cancel();
    CancelQuotes();
    DeleteRows();
}

void CBlockDoctorGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    if (pData == nullptr)
        return;
    if (CDS_DoctorInfoData* pReply = m_docRequest.ReplyOf(pData))
    {
        // An empty reply leaves the present rows and their quotes as they are.
        if (pReply->m_strText.IsEmpty())
            return;
        // A copy keeps the text valid whatever becomes of the reply while the rows are built.
        const CString strText = pReply->m_strText;
        LoadRows(strText);
        // Comes after LoadRows because the goods to ask for are taken from the rows. LayoutRows
        // follows because new rows have no place on screen yet.
        RequestQuotes();
        LayoutRows();
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return;
    }
    // Comparing with the current request leaves out a late reply to one that was cancelled or
    // replaced.
    if (pData == m_pQuoteRequest)
        UpdateChanges();
}

// Walks the document from root through item and group down to data, keeping items whose type is
// this list's kind. Elements of the wrong shape are passed over and the rest still loads. The old
// rows go before parsing, so a document that cannot be read leaves an empty list.
void CBlockDoctorGrid::LoadRows(const CString& strText)
{
    DeleteRows();
    Json::Value document;
    std::string errors;
    if (!ParseJsonText(strText.GetString(), strText.GetString() + strText.GetLength(), document,
                       &errors))
    {
        std::printf("Failed to parse configuration\n%s", errors.c_str());
        std::fflush(stdout);
        return;
    }
    const char* pszKind = GetKindName(m_nKind);
    const Json::Value* pRoot = nullptr;
    if (pszKind == nullptr || !document.isObject() || !GetJsonArray("root", pRoot, document))
        return;
    for (const Json::Value& element : *pRoot)
    {
        const Json::Value* pItems = nullptr;
        if (!element.isObject() || !GetJsonArray("item", pItems, element))
            continue;
        for (const Json::Value& item : *pItems)
        {
            CString strType;
            if (!item.isObject() || !GetJsonString("type", strType, item) || strType != pszKind)
                continue;
            const Json::Value* pGroups = nullptr;
            if (!GetJsonArray("group", pGroups, item))
                continue;
            for (const Json::Value& group : *pGroups)
            {
                const Json::Value* pData = nullptr;
                if (!group.isObject() || !GetJsonArray("data", pData, group))
                    continue;
                // The limit holds per group and counts entries, not rows: a skipped entry uses up
                // a place, and an item with two groups can give twice the limit.
                const Json::ArrayIndex nUsed =
                    std::min<Json::ArrayIndex>(pData->size(), kMaxRowsPerGroup);
                for (Json::ArrayIndex i = 0; i < nUsed; ++i)
                {
                    const Json::Value& entry = (*pData)[i];
                    if (!entry.isObject() || entry.size() != 4)
                    {
                        CDebugger::GetInstance().Log(
                            CDebugger::LEVEL_DEBUG,
                            "CBlockDoctorGrid::LoadRows: entry %u of list %s skipped: not four "
                            "members\r\n",
                            static_cast<unsigned>(i), pszKind);
                        continue;
                    }
                    auto pRow = std::make_unique<CDoctorGridData>();
                    pRow->m_nKind = m_nKind;
                    // Turns the exchange code into the goods id. 600519 stays as it is, while
                    // "000001" becomes 1 and then 1000001, and "300750" becomes 1300750.
                    int nCode = blockdoctorhome::IntegerOf(entry["SecuCode"]);
                    // Shenzhen codes are below 600000.
                    if (nCode < 600000)
                        nCode += 1000000;
                    pRow->m_dwGoodsID = static_cast<DWORD>(nCode);
                    pRow->m_strName = blockdoctorhome::TextOf(entry["SecuName"]);
                    // The kind decides which text fills the third column; Draw makes the same
                    // choice, so the two must agree.
                    switch (m_nKind)
                    {
                    case 0:
                        pRow->m_strScoreChange = blockdoctorhome::TextOf(entry["Change"]);
                        break;
                    case 1:
                    {
                        pRow->m_strTotalScore = blockdoctorhome::TextOf(entry["Value"]);
                        // The rating in the goods table takes the place of the document's value,
                        // which stays for goods the table does not know.
                        if (CGoods* pGoods = GetGoodsTable()->GetGoods(pRow->m_dwGoodsID, FALSE))
                            pRow->m_strTotalScore = pGoods->GetRatingText();
                        break;
                    }
                    default:
                        pRow->m_strTestCount = blockdoctorhome::TextOf(entry["Value"]);
                        break;
                    }
                    // Rows keep the order of the document, which is their order on screen.
                    m_rows.push_back(std::move(pRow));
                }
            }
        }
    }
}

// Asks for the quotes of the goods now in m_rows. Without a connection it leaves before touching
// an earlier request, and the change column of new rows stays blank; OnAfterLogin starts the round
// again from the document.
void CBlockDoctorGrid::RequestQuotes()
{
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return;
    CancelQuotes();
    auto* pRequest = new (std::nothrow) CDS_DoctorSynGroupData;
    if (pRequest == nullptr)
        return;
    // The creation reference goes to the connection; this one is the list's.
    pRequest->AddRef();
    // CancelQuotes undoes both steps, the reference and the listener, so they have to stay in
    // pairs.
    pRequest->AddListener(this);
    CGroup& group = pRequest->m_group;
    group.m_strCategory = GROUP_CATEGORY_USER;
    group.m_strName = GROUP_NAME_WATCHLIST;
    group.m_nSortField = FIELD_CHANGEPCT;
    // As a signed char this is -1.
    group.m_cDirection = static_cast<signed char>(0xFF);
    // Goods missing from the table are left out of the request; their rows keep a blank change.
    for (const auto& pRow : m_rows)
        if (CGoods* pGoods = GetGoodsTable()->GetGoods(pRow->m_dwGoodsID, FALSE))
            group.AddGoods(pGoods);
    // Stored before Send, since OnSockDataRefreshed knows the reply by this pointer and would pass
    // over one that came before it was set.
    m_pQuoteRequest = pRequest;
    (*ppNetwork)->Send(pRequest);
}

// The reply is just the signal: the values are read from the goods table, where a row's goods may
// also be missing, and then its text stays as it was.
void CBlockDoctorGrid::UpdateChanges()
{
    for (const auto& pRow : m_rows)
        if (CGoods* pGoods = GetGoodsTable()->GetGoods(pRow->m_dwGoodsID, FALSE))
        {
            INT64 nChange = 0;
            {
                // The lock covers the reading alone; formatting works on the local copy.
                CSingleLock lock(&pGoods->m_lock, TRUE);
                nChange = pGoods->GetValue(FIELD_CHANGEPCT);
            }
            // The value is in hundredths of a percent and is shown with its sign and one decimal:
            // 523 becomes "+5.2%", -80 becomes "-0.8%" and 0 becomes "+0.0%".
            pRow->m_strChange.Format("%+.01f%%", static_cast<double>(nChange) / 100);
        }
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// Sets the window's rounded shape and the rectangles that Draw and RowFromPoint share. It has to
// run after the rows are loaded and after the window changes size. The system owns the region once
// SetWindowRgn has taken it, so it is not deleted here.
void CBlockDoctorGrid::LayoutRows()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, rc.Width(), rc.Height(), 5, 5), FALSE);
    m_rcTitle.SetRect(rc.left, rc.top, rc.right, rc.top + kTitleHeight);
    m_rcHeader.SetRect(rc.left, rc.top + kTitleHeight, rc.right,
                       rc.top + kTitleHeight + kHeaderHeight);
    m_rcRows.SetRect(rc.left, m_rcHeader.bottom, rc.right, rc.bottom);
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        // Rows are stacked without regard to the client's height; those past the bottom edge are
        // cut off by the window.
        const int nTop = m_rcRows.top + kRowHeight * static_cast<int>(i);
        m_rows[i]->m_rcRow.SetRect(rc.left, nTop, rc.right, nTop + kRowHeight);
    }
}

// Gives -1 over the title, the header and the space below the last row. PtInRect leaves out the
// bottom edge, so a point on the border between two rows belongs to the lower one.
int CBlockDoctorGrid::RowFromPoint(CPoint pt) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->m_rcRow.PtInRect(pt))
            return static_cast<int>(i);
    return -1;
}

// Paints from back to front: background, outline, title, column headings, then the rows with their
// buttons. What comes later covers what lies beneath.
void CBlockDoctorGrid::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    if (blockdoctorhome::IsImageLoaded(m_imgBack.pImage))
        m_imgBack.pImage->Draw(pDC->GetSafeHdc(), m_rcRows);
    else
        pDC->FillSolidRect(&m_rcRows, blockdoctorhome::AppColor("color_ex0"));
    {
        // The inner block ends the pen's life after the old pen is back in the DC; a pen still
        // selected could not be deleted.
        CPen pen(PS_SOLID, 1, blockdoctorhome::kListOutline);
        CPen* pOldPen = pDC->SelectObject(&pen);
        CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
        pDC->RoundRect(0, 0, rc.Width(), rc.Height(), 5, 5);
        pDC->SelectObject(pOldBrush);
        pDC->SelectObject(pOldPen);
    }

    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    if (blockdoctorhome::IsImageLoaded(m_imgTitle.pImage))
        m_imgTitle.pImage->Draw(pDC->GetSafeHdc(), m_rcTitle);
    const CString strTitle = GetKindTitle(m_nKind) ? GetKindTitle(m_nKind) : "";
    CFont* pNormal = GetSkinFont("normaltext");
    // The title is drawn twice: first one pixel right and down in the low colour, then in place in
    // the high colour, so the first shows as a shadow.
    CRect rcShadow = m_rcTitle;
    rcShadow.OffsetRect(1, 1);
    blockdoctorhome::DrawLine(pDC, strTitle, rcShadow, pNormal,
                              blockdoctorhome::AppColor("doctorgrid_titlelow"),
                              DT_CENTER | DT_VCENTER);
    blockdoctorhome::DrawLine(pDC, strTitle, m_rcTitle, pNormal,
                              blockdoctorhome::AppColor("doctorgrid_titlehigh"),
                              DT_CENTER | DT_VCENTER);

    pDC->FillSolidRect(&m_rcHeader, blockdoctorhome::AppColor("doctorgrid_contenttitlebk"));
    CFont* pSmall = GetSkinFont("smalltext");
    const COLORREF clrText = blockdoctorhome::AppColor("doctorgrid_contenttitle");
    const int L = m_rcRows.left;
    // 30 pixels at the right are kept for the button. A list 240 wide gives columns of 70: 5 to
    // 70, 70 to 140 and 140 to 210, the first one indented by 5.
    const int c = (m_rcRows.Width() - 30) / 3;
    auto column = [&](const CRect& rcLine, int n)
    { return CRect(n == 0 ? L + 5 : L + n * c, rcLine.top, L + (n + 1) * c, rcLine.bottom); };
    for (int n = 0; n < 3; ++n)
        blockdoctorhome::DrawLine(pDC, GetKindHeader(m_nKind, n) ? GetKindHeader(m_nKind, n) : "",
                                  column(m_rcHeader, n), pSmall, clrText, DT_LEFT | DT_VCENTER);

    CImage* pButton = m_imgButton.pImage;
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const CDoctorGridData& row = *m_rows[i];
        const bool bHover = static_cast<int>(i) == m_nHoverRow;
        if (bHover)
            pDC->FillSolidRect(&row.m_rcRow, blockdoctorhome::AppColor("doctorgrid_selectrow"));
        const CString& strThird = m_nKind == 0   ? row.m_strScoreChange
                                  : m_nKind == 1 ? row.m_strTotalScore
                                                 : row.m_strTestCount;
        const CString* pTexts[3] = {&row.m_strName, &row.m_strChange, &strThird};
        for (int n = 0; n < 3; ++n)
            blockdoctorhome::DrawLine(pDC, *pTexts[n], column(row.m_rcRow, n), pSmall, clrText,
                                      DT_LEFT | DT_VCENTER);
        if (blockdoctorhome::IsImageLoaded(pButton))
        {
            const int w = pButton->GetWidth();
            // The picture holds four states of equal height, one below the other. With a height of
            // 80 a state is 20 high: the plain one is taken from 0 to 20, the hover one from 20 to
            // 40.
            const int h = pButton->GetHeight() / 4;
            const int nState = bHover ? 1 : 0;
            const int x = row.m_rcRow.right - 5 - w;
            const int y = row.m_rcRow.top + (row.m_rcRow.Height() - h) / 2;
            pButton->Draw(pDC->GetSafeHdc(), CRect(x, y, x + w, y + h),
                          CRect(0, nState * h, w, nState * h + h));
        }
    }
    pDC->SetBkMode(nOldMode);
}

void CBlockDoctorGrid::MouseMove(UINT nFlags, CPoint pt)
{
    CBlockWnd::MouseMove(nFlags, pt);
    const int nRow = RowFromPoint(pt);
    // Moving within one row changes nothing on screen, so no repaint is asked for.
    if (nRow == m_nHoverRow)
        return;
    m_nHoverRow = nRow;
    Invalidate(FALSE);
}

void CBlockDoctorGrid::MouseLeave()
{
    CBlockWnd::MouseLeave();
    m_nHoverRow = -1;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockDoctorGrid::LButtonDown(UINT nFlags, CPoint pt)
{
    CBlockWnd::LButtonDown(nFlags, pt);
    const int nRow = RowFromPoint(pt);
    if (nRow < 0)
        return;
    // A click can arrive without a move before it, so the highlight is brought to the clicked row
    // first.
    if (nRow != m_nHoverRow)
    {
        m_nHoverRow = nRow;
        Invalidate(FALSE);
    }
    ChooseRow(nRow);
}

void CBlockDoctorGrid::ChooseRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount())
        return;
    // The home block gets the message, not the page, because the list has no page of its own.
    CWnd* pParent = GetParent();
    blockdoctorhome::ChooseDoctorGoods(m_rows[static_cast<size_t>(nRow)]->m_dwGoodsID, 1802,
                                       pParent != nullptr ? pParent->GetSafeHwnd() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// CBlockDoctorHome

CBlockDoctorHome::CBlockDoctorHome(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_btnTest(this)
{
}

// The lists go first, while their parent window still exists. The keyboard data goes last because
// the input box was given a pointer to it and its window lives until DestroyWindow.
CBlockDoctorHome::~CBlockDoctorHome()
{
    for (auto& pList : m_lists)
        pList.reset();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pKeyBoardData;
    m_pKeyBoardData = nullptr;
}

int CBlockDoctorHome::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pKeyBoardData = new CKeyBoardData;
    // The mode is set before the box receives the data, so the entry works in this mode from the
    // start.
    m_pKeyBoardData->m_nMode = CKeyBoardData::kModeAShares;
    m_inputBox.Create(this, m_pKeyBoardData, this);
    m_inputBox.SetMargins(6, 8, 6, 8);
    m_btnTest.SetAttribute("background_image", "doctor_home_test");
    m_btnTest.SetAttribute("text_mode", "center");
    m_btnTest.SetAttribute("sizetocontent", "true");
    for (const char* pszAttribute : {"text_color", "text_color_hover", "text_color_selected"})
        m_btnTest.SetAttribute(pszAttribute, "btn_ex_text");
    for (const char* pszAttribute : {"text_font", "text_font_hover", "text_font_selected"})
        m_btnTest.SetAttribute(pszAttribute, "normaltextb");
    // The skin picture carries no word: the button says what it does.
    m_btnTest.SetText("开始诊断");
    m_btnTest.SetClickHandler(this, &CBlockDoctorHome::OnTestClick);
    // The array index is the kind, so m_lists[i] shows the entry kKinds[i].
    for (int i = 0; i < CBlockDoctorGrid::kKindCount; ++i)
    {
        m_lists[i] = std::make_unique<CBlockDoctorGrid>();
        m_lists[i]->CreateList(this, i);
    }
    // Comes after the controls are made: it sets the edit's font and measures the button, which
    // needs its text and attributes.
    LoadSkin();
    // The page is made when the user goes to it: the lists are asked for at once.
    _RequestData();
    return 0;
}

void CBlockDoctorHome::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pBackImage = pSkin->GetAppImage(m_strBackKey);
    m_pEntryImage = pSkin->GetAppImage(m_strEntryKey);
    // The box holds the same picture pointer and must get the new one before UpdateBackBrush runs.
    m_inputBox.m_pBackImage = m_pEntryImage;
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
    {
        if (CFont* pFont = GetSkinFont("largetext"))
            m_inputBox.m_edit.SetFont(pFont);
        m_inputBox.UpdateBackBrush();
        m_inputBox.m_edit.Invalidate();
    }
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->LoadSkin();
    m_btnTest.OnSkinChanged();
    // A new picture or font can change the button's size; OnSize later keeps this size and moves
    // the button only.
    m_btnTest.SizeToContent();
}

void CBlockDoctorHome::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadSkin();
    for (auto& pList : m_lists)
        if (pList)
            pList->OnSkinChanged();
    // The client area is the same, but the button may have a new size, so the layout is run by
    // hand.
    if (::IsWindow(m_hWnd))
    {
        CRect rc;
        GetClientRect(&rc);
        OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    }
}

// Places everything from the middle of the client. For 1000 by 600 the middle is 500, 300: the
// entry spans 360 to 617 across and 122 to 155 down, the button starts at 625, and the lists start
// at 205.
void CBlockDoctorHome::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    const int x = rc.Width() / 2, y = rc.Height() / 2;
    const CRect rcEntry(x - 140, y - 178, x + 117, y - 145);
    m_inputBox.SetRect(rcEntry);
    const RECT& rcButton = m_btnTest.GetRect();
    const int nLeft = rcEntry.right + 8;
    m_btnTest.SetPos(RECT{nLeft, rcEntry.top, nLeft + (rcButton.right - rcButton.left),
                          rcEntry.top + (rcButton.bottom - rcButton.top)});
    const int nTop = rcEntry.bottom + 50;
    // The steps of 266 are a list's width of 240 and a gap of 26. With the middle at 500 the lists
    // start at 114, 380 and 646 and end at 886, leaving 114 on both sides.
    const int kLefts[CBlockDoctorGrid::kKindCount] = {x - 386, x - 120, x + 146};
    // A size message can come before the lists are made, hence the tests.
    for (int i = 0; i < CBlockDoctorGrid::kKindCount; ++i)
        if (m_lists[i] && ::IsWindow(m_lists[i]->GetSafeHwnd()))
        {
            m_lists[i]->MoveWindow(kLefts[i], nTop, blockdoctorhome::kListWidth,
                                   blockdoctorhome::kListHeight, TRUE);
            m_lists[i]->LayoutRows();
        }
    Invalidate(FALSE);
}

void CBlockDoctorHome::SetVisible(BOOL bVisible)
{
    // Read before the base class changes it, as the request depends on going from hidden to shown.
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // Each visit shows the lists as the server has them now.
    if (bVisible && !bWasVisible)
        _RequestData();
}

void CBlockDoctorHome::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection knows nothing of the old requests.
    _RequestData();
}

// Does nothing while the block is hidden; SetVisible asks when it is shown.
void CBlockDoctorHome::_RequestData()
{
    if (!IsVisible())
        return;
    for (auto& pList : m_lists)
        if (pList)
            pList->_RequestData();
}

void CBlockDoctorHome::_DeleteSocketData()
{
    for (auto& pList : m_lists)
        if (pList)
            pList->_DeleteSocketData();
}

void CBlockDoctorHome::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, blockdoctorhome::AppColor("color_ex0"));
    if (blockdoctorhome::IsImageLoaded(m_pBackImage))
    {
        // A cut-out of the picture centred on the client, as large as the client; where the
        // client is the larger the picture shows whole in its middle.
        const int w = m_pBackImage->GetWidth(), h = m_pBackImage->GetHeight();
        // Per axis: a picture 1920 wide on a client of 1000 is cut from 460 and fills the width;
        // one 800 wide is taken whole and starts at 100.
        const int sx = std::max(0, (w - rc.Width()) / 2), sy = std::max(0, (h - rc.Height()) / 2);
        const int cw = std::min(w, rc.Width()), ch = std::min(h, rc.Height());
        const int dx = rc.left + (rc.Width() - cw) / 2, dy = rc.top + (rc.Height() - ch) / 2;
        m_pBackImage->Draw(pDC->GetSafeHdc(), CRect(dx, dy, dx + cw, dy + ch),
                           CRect(sx, sy, sx + cw, sy + ch));
    }
    if (blockdoctorhome::IsImageLoaded(m_pEntryImage))
        m_pEntryImage->Draw(pDC->GetSafeHdc(), m_inputBox.m_rcFrame);
    // The button is no window of its own: it is painted here, and the mouse handlers below pass it
    // the events.
    m_btnTest.Paint(pDC);
}

void CBlockDoctorHome::ChooseGoods(DWORD dwGoodsID, int nUsageAction, CWnd* pTarget)
{
    blockdoctorhome::ChooseDoctorGoods(dwGoodsID, nUsageAction,
                                       pTarget != nullptr ? pTarget->GetSafeHwnd() : nullptr);
}

LRESULT CBlockDoctorHome::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PELVAR_KEYBOARDPICK:
    {
        // The message carries a heap object that this handler has to delete, so the id is copied
        // out first.
        auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
        if (pPick == nullptr)
            return 0;
        const DWORD dwGoodsID = pPick->dwGoodsID;
        delete pPick;
        ChooseGoods(dwGoodsID, 1801, this);
        return 0;
    }
    // Comes from a list or from this block's own pick and goes on to the page with its parameters
    // unchanged. Without a page window it is dropped.
    case WM_DOCTOR_OPEN_DETAIL:
        if (m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->PostMessage(message, wParam, lParam);
        return 0;
    default:
        return CBlockWnd::WindowProc(message, wParam, lParam);
    }
}

// Takes the same way as a pick made in the result list itself, so the choice is checked and
// counted in WindowProc's branch for it.
void CBlockDoctorHome::OnTestClick(CButtonUI*)
{
    // The pick comes back as 2070; with no row selected nothing comes.
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (pList->GetResultCount() > 0)
            pList->PickCurrent();
}

// Outside its rectangle the button is put back to normal by hand, since no window tells it that
// the pointer has left.
void CBlockDoctorHome::MouseMove(UINT nFlags, CPoint pt)
{
    if (!::PtInRect(&m_btnTest.GetRect(), pt))
        m_btnTest.SetNormal();
    m_btnTest.OnMouseMove(nFlags, pt);
    CBlockWnd::MouseMove(nFlags, pt);
}

void CBlockDoctorHome::MouseLeave()
{
    m_btnTest.OnMouseLeave();
    CBlockWnd::MouseLeave();
}

// A press on the button stays with the button; the base class sees those beside it.
void CBlockDoctorHome::LButtonDown(UINT nFlags, CPoint pt)
{
    if (::PtInRect(&m_btnTest.GetRect(), pt))
        m_btnTest.OnLButtonDown(nFlags, pt);
    else
        CBlockWnd::LButtonDown(nFlags, pt);
}

// Goes by where the button is released, not where it was pressed: a release beside the test button
// goes to the base class.
void CBlockDoctorHome::LButtonUp(UINT nFlags, CPoint pt)
{
    if (::PtInRect(&m_btnTest.GetRect(), pt))
        m_btnTest.OnLButtonUp(nFlags, pt);
    else
        CBlockWnd::LButtonUp(nFlags, pt);
}
