/*
 * Builds the status row's child blocks from an XML layout, places them and paints them over one
 * shared background picture. OnCreate loads that picture and LoadLayout makes the blocks with
 * empty rectangles, so they get a place only when OnSize runs CalcLayout. An index block registers
 * with the value-data service under its goods id; a change callback merely invalidates it, and
 * Draw then reads the figures afresh from the goods table. Blocks without a picture of their own
 * call back into the pane through PaintBackgroundUnder, which makes them look transparent. An
 * index block takes its callback out of the service before it dies, and the pane frees its index
 * blocks in OnDestroy or, failing that, in its destructor.
 */
#include "shell/frame/ViewStatus.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/settings/DlgSetting.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "ui/xml/ControlUI.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

namespace viewstatus
{

constexpr int kActionIndexClick = 3602;
constexpr UINT kHandCursor = 339;
const char kBackgroundKey[] = "viewstatusbar_bk";

// The field ids an index block shows, by quarter.
enum : int
{
    kFieldName = -1,
    kFieldPrice = 4,
    kFieldChange = -120,
    kFieldChangePercent = -140,
};

// Stretches an image item over a rectangle when it is loaded.
void StretchImage(CDC* pDC, const _tagImageItem& item, const CRect& rcDest)
{
    if (!IsImagePresent(item))
        return;
    DrawUIImage(pDC, item.pImage, RECT{0, 0, item.pImage->GetWidth(), item.pImage->GetHeight()},
                rcDest, UI_IMAGE_FILL);
}

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on which the network block's way into
// the settings depends. There is no class brush, because the blocks paint their own background.
LPCTSTR BlockClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, GetSkinCursor(kHandCursor),
                               nullptr, nullptr);
}

// The alarm tip block until the watchlist brings its own: nothing but the row's background.
class CEmptyAlarmTip : public CBlockWnd
{
public:
    CEmptyAlarmTip() : CBlockWnd(nullptr, nullptr) {}
    void Draw(CDC* pDC) override
    {
        if (auto* pPane = dynamic_cast<CViewStatus*>(GetParent()))
            pPane->PaintBackgroundUnder(this, pDC);
    }
};

// A block's own background, or the row's under it when the block has none loaded: every
// paint covers what the block showed before.
void PaintBlockBackground(CBlockWnd* pBlock, CDC* pDC, const _tagImageItem& item)
{
    // The block's own picture wins, then the pane's; the plain colour is left for a block whose
    // parent is not a CViewStatus.
    CRect rc;
    pBlock->GetClientRect(&rc);
    if (IsImagePresent(item))
        StretchImage(pDC, item, rc);
    else if (auto* pPane = dynamic_cast<CViewStatus*>(pBlock->GetParent()))
        pPane->PaintBackgroundUnder(pBlock, pDC);
    else
        pDC->FillSolidRect(&rc, GetSkinColor("grid_title_bk"));
}

// Draws value and unit on one line in a quarter.
void DrawQuarter(CDC* pDC, const CString& strText, const CRect& rc, UINT nAlign, CFont* pFont,
                 COLORREF clr)
{
    // A null font keeps the one already selected in the DC. DT_NOPREFIX makes an "&" in a name
    // show as a character instead of underlining the next one. The text colour is not put back, so
    // each caller has to pass its own.
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetTextColor(clr);
    CRect rcText = rc;
    pDC->DrawText(strText, &rcText, nAlign | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (pOld)
        pDC->SelectObject(pOld);
}

} // namespace viewstatus

// ---------------------------------------------------------------------------------------------
// CBlockIndex

IMPLEMENT_DYNAMIC(CBlockIndex, CBlockWnd)

CBlockIndex::~CBlockIndex()
{
    // The service holds a raw pointer to this block, so it must be taken out before the object is
    // gone.
    _DeleteSocketData();
}

// Can be called again for another index: the old callback is removed before the id changes, and
// _RequestData registers the new id once the fields are set.
void CBlockIndex::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    _DeleteSocketData();
    // Text that does not start with a number gives 0, which _RequestData takes as "no index" and
    // does not register.
    m_dwIndexID = static_cast<DWORD>(std::strtoul(_GetParameter("id"), nullptr, 10));
    m_dwGoodsID = m_dwIndexID;
    m_imgBack.strKey = _GetParameter("background");
    // Cleared so that a block without a background key does not keep the picture of earlier
    // parameters.
    m_imgBack.pImage = nullptr;
    if (!m_imgBack.strKey.IsEmpty())
        CResourceManager::getInstance()->GetAppImage(m_imgBack);
    int l = 0, t = 0, r = 0, b = 0;
    // All four margins or none: "4,2,4" yields three numbers, so every margin becomes 0.
    if (std::sscanf(_GetParameter("margins"), "%d,%d,%d,%d", &l, &t, &r, &b) != 4)
        l = t = r = b = 0;
    m_rcMargins.SetRect(l, t, r, b);
    _RequestData();
}

void CBlockIndex::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    if (!m_imgBack.strKey.IsEmpty())
        CResourceManager::getInstance()->GetAppImage(m_imgBack);
}

void CBlockIndex::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection starts the value-data service empty: the block asks again.
    _RequestData();
}

void CBlockIndex::_RequestData()
{
    if (m_dwIndexID != 0)
        CValueDataManager::GetInstance().AddCallback(m_dwIndexID, this);
}

void CBlockIndex::_DeleteSocketData()
{
    // GetExisting may return null; then there is no service and nothing to remove.
    if (CValueDataManager* pService = CValueDataManager::GetExisting())
        pService->RemoveCallback(this);
}

// The id is not needed, as Draw looks the goods up itself. No erase is asked for, because Draw
// covers the whole client area.
void CBlockIndex::OnValueDataChanged(DWORD)
{
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// The sign of the parsed number decides, not the character: "+1.25" becomes "↑1.25" and "-0.30"
// becomes "↓0.30", while "+0.00" keeps its plus and "1.25" has none to replace.
CString CBlockIndex::ArrowChangeText(const CString& strText)
{
    if (strText.Find("--") >= 0)
        return strText;
    char* pEnd = nullptr;
    const char* psz = strText.GetString();
    const double dValue = std::strtod(psz, &pEnd);
    // strtod consumed nothing, so the text does not start with a number.
    if (pEnd == psz)
        return strText;
    CString strShown = strText;
    if (dValue > 0)
        strShown.Replace("+", "↑");
    else if (dValue < 0)
        strShown.Replace("-", "↓");
    return strShown;
}

void CBlockIndex::Draw(CDC* pDC)
{
    if (!IsWindowVisible())
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    viewstatus::PaintBlockBackground(this, pDC, m_imgBack);
    CRect rcText(rcClient.left + m_rcMargins.left, rcClient.top + m_rcMargins.top,
                 rcClient.right - m_rcMargins.right, rcClient.bottom - m_rcMargins.bottom);
    // The midpoints cut the text area into four quarters. With a 120 by 40 client and margins
    // 4,2,4,2 the area is (4,2)-(116,38), xMid is 60 and yMid 20, so the name gets (4,2)-(60,20)
    // and the price (60,2)-(116,20).
    const int xMid = (rcText.left + rcText.right) / 2;
    const int yMid = (rcText.top + rcText.bottom) / 2;
    // The background is already painted here, so an index missing from the goods table leaves an
    // empty block rather than old figures.
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwIndexID, FALSE);
    if (pGoods == nullptr)
        return;
    struct Quarter
    {
        int nField;
        CRect rc;
        UINT nAlign;
        const char* pszFont;
        const char* pszColor; // null: the value's own colour
    };
    const Quarter quarters[] = {
        {viewstatus::kFieldName, CRect(rcText.left, rcText.top, xMid, yMid), DT_LEFT, "smalltext",
         "title"},
        {viewstatus::kFieldPrice, CRect(xMid, rcText.top, rcText.right, yMid), DT_RIGHT,
         "smallintb", "equal"},
        {viewstatus::kFieldChange, CRect(rcText.left, yMid, xMid, rcText.bottom), DT_LEFT,
         "smallintb", nullptr},
        {viewstatus::kFieldChangePercent, CRect(xMid, yMid, rcText.right, rcText.bottom), DT_RIGHT,
         "smallintb", nullptr},
    };
    // Transparent mode keeps the text from painting boxes over the background picture.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    for (const Quarter& q : quarters)
    {
        CString strValue, strUnit;
        COLORREF clr = 0;
        GetFieldText(pGoods, q.nField, strValue, strUnit, clr);
        // Only the change gets an arrow; the percentage keeps its sign.
        if (q.nField == viewstatus::kFieldChange)
            strValue = ArrowChangeText(strValue);
        viewstatus::DrawQuarter(pDC, strValue + strUnit, q.rc, q.nAlign, GetSkinFont(q.pszFont),
                                q.pszColor ? GetSkinColor(q.pszColor) : clr);
    }
    pDC->SetBkMode(nOldMode);
}

void CBlockIndex::LButtonUp(UINT, CPoint)
{
    CountUserAction(viewstatus::kActionIndexClick, static_cast<int>(m_dwIndexID));
    // The map travels through the message queue: once the post succeeds it belongs to the
    // receiver, and it is deleted here only if the post fails. The page name may go as a bare
    // pointer because a string literal outlives the message.
    auto* pParams = new PageParamMap;
    CString strId;
    strId.Format("%u", static_cast<unsigned>(m_dwIndexID));
    (*pParams)["goodsid"] = strId;
    if (!PostToMainFrame(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                         reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

// ---------------------------------------------------------------------------------------------
// CBlockNetwork

IMPLEMENT_DYNAMIC(CBlockNetwork, CBlockWnd)

CBlockNetwork::CBlockNetwork() : CBlockWnd(nullptr, nullptr)
{
    // Only the key is set here; LoadIcons fetches the picture.
    m_imgBack.strKey = viewstatus::kBackgroundKey;
}

CBlockNetwork::~CBlockNetwork()
{
    delete m_pNormal;
    delete m_pAbnormal;
}

// The block owns both icons, and freeing the old pair first allows repeated calls. Either pointer
// may be null afterwards, which Draw allows for.
void CBlockNetwork::LoadIcons()
{
    delete m_pNormal;
    delete m_pAbnormal;
    m_pNormal = CResourceManager::LoadPngFromResource(kNormalIconPng);
    m_pAbnormal = CResourceManager::LoadPngFromResource(kAbnormalIconPng);
    CResourceManager::getInstance()->GetAppImage(m_imgBack);
}

// The icons come from the program's resources, not from the skin, so only the background is
// fetched again.
void CBlockNetwork::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    CResourceManager::getInstance()->GetAppImage(m_imgBack);
}

CString CBlockNetwork::GetTipText() const
{
    // Every state but 3 counts as abnormal, including the initial 1.
    return m_nState == kConnectedState ? "网络正常" : "网络异常,双击图标设置";
}

void CBlockNetwork::MouseMove(UINT, CPoint)
{
    CRect rc;
    GetClientRect(&rc);
    ShowSystemTips(GetTipText(), rc);
}

void CBlockNetwork::Draw(CDC* pDC)
{
    if (!IsWindowVisible())
        return;
    // The row's picture as it lies under the icon: stretched over the icon's own small
    // rectangle, its border line would cross the row.
    if (auto* pPane = dynamic_cast<CViewStatus*>(GetParent()))
        pPane->PaintBackgroundUnder(this, pDC);
    else
        viewstatus::PaintBlockBackground(this, pDC, m_imgBack);
    // Drawn at its own size from the top left corner, not scaled to the block; without an icon
    // only the background shows.
    CImage* pIcon = m_nState == kConnectedState ? m_pNormal : m_pAbnormal;
    if (pIcon != nullptr && !pIcon->IsNull())
        pIcon->Draw(pDC->GetSafeHdc(), 0, 0, pIcon->GetWidth(), pIcon->GetHeight());
}

LRESULT CBlockNetwork::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The double click ends here and does not reach the base class.
    if (message == WM_LBUTTONDBLCLK)
    {
        // The network page of the settings, unless a settings dialog is open already.
        if (!CDlgSetting::IsOpen())
        {
            CDlgSetting dlg(nullptr);
            dlg.m_nFirstTab = CDlgSetting::TAB_NETWORK;
            dlg.DoModal();
        }
        return 0;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CViewStatus

IMPLEMENT_DYNCREATE(CViewStatus, CView)

BEGIN_MESSAGE_MAP(CViewStatus, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewStatus::CViewStatus()
{
    m_imgBack.strKey = viewstatus::kBackgroundKey;
}

CViewStatus::~CViewStatus()
{
    // Does nothing after OnDestroy, which has already emptied the list.
    DeleteIndexBlocks();
}

int CViewStatus::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // OnDraw fills the whole row; without this style it would paint over the child blocks.
    ModifyStyle(0, WS_CLIPCHILDREN);
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    CResourceManager::getInstance()->GetAppImage(m_imgBack);
    LoadLayout();
    return 0;
}

void CViewStatus::LoadLayout()
{
    CDebugger& log = CDebugger::GetInstance();
    const CString strPath = GetConfigPath() + "ViewStatus.xml";
    TiXmlDocument doc;
    bool bLoaded = false;
    if (FILE* pFile = pelvar::OpenStdFile(strPath, "rb"))
    {
        // TinyXML does not close a file handed to it, so it is closed here whether or not the
        // parsing succeeded.
        bLoaded = doc.LoadFile(pFile);
        std::fclose(pFile);
    }
    if (!bLoaded)
        log.Log(CDebugger::LEVEL_WARN, "CViewStatus: %s not loaded, no index blocks\r\n",
                strPath.GetString());
    else
    {
        const TiXmlElement* pRoot = doc.RootElement();
        if (pRoot == nullptr)
        {
            log.Log(CDebugger::LEVEL_WARN, "CViewStatus: %s has no root, no blocks\r\n",
                    strPath.GetString());
            return;
        }
        // A missing attribute leaves the width at 0, and the index blocks then have no visible
        // area.
        if (const TiXmlElement* pParams = pRoot->FirstChildElement("params"))
            pParams->QueryIntAttribute("index_width", &m_nIndexWidth);
        for (const TiXmlElement* pIndex = pRoot->FirstChildElement("blockindex"); pIndex;
             pIndex = pIndex->NextSiblingElement("blockindex"))
        {
            auto* pBlock = new CBlockIndex;
            // The child id is the block's position in m_arrIndex. A block whose window fails is
            // dropped and its id goes to the next one, so the ids stay without gaps.
            if (!pBlock->CreateEx(
                    0, viewstatus::BlockClass(), "index", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_arrIndex.size()))))
            {
                delete pBlock;
                continue;
            }
            PageParamMap params;
            // Each child element becomes one parameter, its tag the key and its text the value; an
            // empty element gives "". SetParamers reads "id", "background" and "margins" from
            // these.
            for (const TiXmlElement* pParam = pIndex->FirstChildElement(); pParam;
                 pParam = pParam->NextSiblingElement())
                params[pParam->Value()] = pParam->GetText() ? pParam->GetText() : "";
            pBlock->SetParamers(params);
            m_arrIndex.push_back(pBlock);
        }
    }
    // Takes the id right after the last index block.
    m_blockNetwork.CreateEx(0, viewstatus::BlockClass(), "NetworkStatus", WS_CHILD | WS_VISIBLE, 0,
                            0, 0, 0, m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_arrIndex.size())));
    m_blockNetwork.LoadIcons();
    const auto& create = GetShellSeams().watchlist.createAlarmTipBlock;
    // The factory may be unset or may return null; both cases end in the empty placeholder, so
    // m_pAlarmTip is set before its window is made.
    m_pAlarmTip.reset(create ? create() : nullptr);
    if (!m_pAlarmTip)
        m_pAlarmTip = std::make_unique<viewstatus::CEmptyAlarmTip>();
    m_pAlarmTip->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "BlockAlarmTip",
                          WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kAlarmTipId)));
}

void CViewStatus::CalcLayout(int cx, int cy, int nIndexWidth, size_t nIndexCount,
                             std::vector<CRect>& arrIndex, CRect& rcNetwork, CRect& rcAlarm)
{
    arrIndex.clear();
    for (size_t i = 0; i < nIndexCount; ++i)
    {
        // With a width of 160 the first block spans 10 to 170 and the second 180 to 340.
        const int x = kIndexGap + static_cast<int>(i) * (nIndexWidth + kIndexGap);
        arrIndex.emplace_back(x, 0, x + nIndexWidth, cy);
    }
    // Both rectangles hang on the bottom right corner, the alarm tip directly above the network
    // icon. For a 1000 by 50 row they are (943,23)-(990,35) and (957,5)-(973,23).
    rcNetwork.SetRect(cx - 57, cy - 27, cx - 10, cy - 15);
    rcAlarm.SetRect(cx - 43, cy - 45, cx - 27, cy - 27);
}

void CViewStatus::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    std::vector<CRect> arrIndex;
    CRect rcNetwork, rcAlarm;
    CalcLayout(cx, cy, m_nIndexWidth, m_arrIndex.size(), arrIndex, rcNetwork, rcAlarm);
    // CalcLayout returned exactly one rectangle per block, so the same index fits both lists.
    for (size_t i = 0; i < m_arrIndex.size(); ++i)
        m_arrIndex[i]->SetRect(arrIndex[i]);
    if (::IsWindow(m_blockNetwork.GetSafeHwnd()))
        m_blockNetwork.SetRect(rcNetwork);
    if (m_pAlarmTip && ::IsWindow(m_pAlarmTip->GetSafeHwnd()))
        m_pAlarmTip->SetRect(rcAlarm);
    Invalidate(FALSE);
}

BOOL CViewStatus::OnEraseBkgnd(CDC*)
{
    // Reported as erased because OnDraw covers the whole client area; erasing first would only
    // flicker.
    return TRUE;
}

void CViewStatus::PaintBackgroundUnder(CWnd* pChild, CDC* pDC)
{
    CRect rcPane, rcChild;
    GetClientRect(&rcPane);
    pChild->GetWindowRect(&rcChild);
    ScreenToClient(&rcChild);
    // Moves the pane's rectangle into the child's coordinates, so the picture is stretched as for
    // the whole row and the child shows just its own cut-out. For a child at (943,23) in a 1000 by
    // 50 pane the rectangle becomes (-943,-23)-(57,27).
    rcPane.OffsetRect(-rcChild.left, -rcChild.top);
    if (IsImagePresent(m_imgBack))
        viewstatus::StretchImage(pDC, m_imgBack, rcPane);
    else
        pDC->FillSolidRect(&rcPane, GetSkinColor("grid_title_bk"));
}

void CViewStatus::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    if (IsImagePresent(m_imgBack))
        viewstatus::StretchImage(pDC, m_imgBack, rc);
    else
        pDC->FillSolidRect(&rc, GetSkinColor("grid_title_bk"));
    // A separator after every index block but the last.
    for (size_t i = 0; i + 1 < m_arrIndex.size(); ++i)
    {
        // The lines lie in the gap between two blocks, which the pane itself paints: after a block
        // ending at 170 they stand at 177 and 178, and the next block starts at 180. In a row 50
        // high they run from 13 to 37; at 26 or less there is no room and they are left out.
        CRect rcBlock = m_arrIndex[i]->GetRect();
        const int y0 = rcBlock.top + kSeparatorInset;
        const int y1 = rcBlock.bottom - kSeparatorInset;
        if (y1 <= y0)
            continue;
        pDC->FillSolidRect(rcBlock.right + 8, y0, 1, y1 - y0,
                           GetSkinColor("no_main_them_border_line_2"));
        pDC->FillSolidRect(rcBlock.right + 7, y0, 1, y1 - y0,
                           GetSkinColor("no_main_them_border_line_1"));
    }
}

void CViewStatus::OnSkinChanged()
{
    // The row's picture is renewed before the blocks are told, since they may paint from it.
    CResourceManager::getInstance()->GetAppImage(m_imgBack);
    for (CBlockIndex* pBlock : m_arrIndex)
        pBlock->OnSkinChanged();
    if (::IsWindow(m_blockNetwork.GetSafeHwnd()))
        m_blockNetwork.OnSkinChanged();
    if (m_pAlarmTip && ::IsWindow(m_pAlarmTip->GetSafeHwnd()))
        m_pAlarmTip->OnSkinChanged();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CViewStatus::SetNetworkState(int nState)
{
    m_blockNetwork.SetState(nState);
    m_blockNetwork.UpdateWindow();
}

void CViewStatus::OnAfterLogin(int nFlag)
{
    for (CBlockIndex* pBlock : m_arrIndex)
        pBlock->OnAfterLogin(nFlag);
}

void CViewStatus::DeleteIndexBlocks()
{
    // Each block's destructor also takes its callback out of the value-data service. The list is
    // cleared so that no deleted block can be reached or freed twice.
    for (CBlockIndex* pBlock : m_arrIndex)
        delete pBlock;
    m_arrIndex.clear();
}

void CViewStatus::OnDestroy()
{
    // This empties the shared service as a whole, not just this pane's entries. The index blocks
    // and the alarm tip are then freed while the pane's window still exists; OnSize and
    // OnSkinChanged cope with an empty list and a null alarm tip.
    CValueDataManager::GetInstance().Clear();
    DeleteIndexBlocks();
    m_pAlarmTip.reset();
    CView::OnDestroy();
}
