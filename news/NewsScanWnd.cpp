/*
 * Implements three child-window strips in which the user picks a goods, a news type or a range of
 * dates. During WM_CREATE a strip makes its controls, loads the skin and lays itself out; WM_SIZE
 * later stores the new area and lays out again. Choices reach the parent as posted messages that
 * carry no goods, type or dates, so the parent has to read those from the strip. A goods picked in
 * the entry arrives as a heap object which the receiving strip frees. The newsscanwnd helpers hold
 * what the strips share: window creation, gradient, buffered painting and parameter lookup.
 */
#include "news/NewsScanWnd.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Image.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "ui/dialogs/MessageBox.h"
#include "core/base/TrackMouse.h"
#include "ui/draw/MyMemDC.h"

#include <cmath>
#include <cstdlib>
#include <functional>

IMPLEMENT_DYNAMIC(CNewsScanWnd, CWnd)
IMPLEMENT_DYNAMIC(CNewsScanWnd_ZX, CWnd)
IMPLEMENT_DYNAMIC(CNewsScanWnd_GG, CWnd)

namespace newsscanwnd
{

// The skinned radio buttons take their text colour from this message.
constexpr UINT kSetRadioTextColour = WM_USER + 1;

// The picker's look: the control style bit the strips have always set.
constexpr DWORD kPickerStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP | 0x80;

// Makes the window with an empty rectangle; it becomes visible once the parent sizes it and
// WM_SIZE leads to Layout. A null parent, or one without a window yet, gives FALSE.
BOOL CreateStripWindow(CWnd& wnd, CWnd* pParent)
{
    if (pParent == nullptr || !::IsWindow(pParent->GetSafeHwnd()))
        return FALSE;
    LPCTSTR pszClass =
        AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    return wnd.CreateEx(0, pszClass, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, 0);
}

// Sets the keys on each call and has the resource manager look the values up again, so a repeat
// after a skin change brings the new colours.
void ResolveGradient(_tagColorItem& clrBegin, _tagColorItem& clrEnd)
{
    clrBegin.strKey = "bk_ground_level2_begin";
    clrEnd.strKey = "bk_ground_level2_end";
    CResourceManager::getInstance()->GetAppColor(clrBegin);
    CResourceManager::getInstance()->GetAppColor(clrEnd);
}

// The gradient runs from the begin colour at the top to the end colour at the bottom.
void FillGradient(CDC* pDC, const CRect& rcArea, const _tagColorItem& clrBegin,
                  const _tagColorItem& clrEnd)
{
    DrawGradientLines(clrEnd.clrValue, clrBegin.clrValue, pDC, rcArea, TRUE);
}

// The two-pixel line along the bottom edge: the outer line on the last row.
CRect BottomLineRect(const CRect& rcArea)
{
    // For an area whose bottom is 70 the rectangle runs from 68 to 69, which leaves room for the
    // outer line on row 69, the last one inside the area.
    return CRect(rcArea.left, rcArea.bottom - 2, rcArea.right, rcArea.bottom - 1);
}

void DrawBottomLine(CDC* pDC, const CRect& rcLine)
{
    DrawBorderLine(pDC, rcLine, GetSkinColor("no_main_them_border_line_2"),
                   GetSkinColor("no_main_them_border_line_1"), 1);
}

// A skinned child asks for the strip's background under it by sending WM_ERASEBKGND with its
// screen rectangle in lParam: the gradient goes into its DC, shifted to its place. Without a
// rectangle nothing is erased: the strip paints every pixel itself.
LRESULT EraseForChild(CWnd& wnd, WPARAM wParam, LPARAM lParam, const CRect& rcArea,
                      const _tagColorItem& clrBegin, const _tagColorItem& clrEnd)
{
    if (lParam == 0)
        return 1;
    CRect rc(*reinterpret_cast<const RECT*>(lParam));
    // Returning 0 reports the background as not erased.
    if (rc.IsRectEmpty() || wParam == 0)
        return 0;
    wnd.ScreenToClient(&rc);
    CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    // The DC belongs to the child, so its origin is put back before returning.
    const int nSaved = pDC->SaveDC();
    // Moves the strip's origin to where it lies as seen from the child. For a child at (12, 40)
    // the origin becomes (-12, -40), so the gradient at strip row 40 lands on the child's row 0
    // and the two join without a seam.
    pDC->OffsetViewportOrg(-rc.left, -rc.top);
    FillGradient(pDC, rcArea, clrBegin, clrEnd);
    pDC->RestoreDC(nSaved);
    return 1;
}

void DoubleBufferedPaint(CWnd& wnd, const std::function<void(CDC*)>& paint)
{
    // Constructed before the check for an empty area: CPaintDC validates the update region, and
    // without that Windows would go on sending WM_PAINT.
    CPaintDC dc(&wnd);
    CRect rc;
    wnd.GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    CMyMemDC mem(rc, &dc);
    CBitmap* pOld = mem.SelectObject(mem.GetBitmap());
    paint(&mem);
    mem.CopyTo(&dc);
    // The bitmap is selected out again before the memory DC goes away, as GDI requires.
    mem.SelectObject(pOld);
}

void ColourRadio(CButton& radio)
{
    // Lets the skin be loaded before the radio buttons exist; CreateRadio colours them itself once
    // they do.
    if (!::IsWindow(radio.GetSafeHwnd()))
        return;
    radio.SendMessage(kSetRadioTextColour, GetSkinColor("x_title"), 0);
    radio.Invalidate();
}

void CreateRadio(CButton& radio, const char* pszText, DWORD dwExtraStyle, CWnd* pParent, UINT nID)
{
    // BS_RADIOBUTTON, unlike the automatic style, does not change its check mark on a click. The
    // strips set both marks themselves, and so can still tell in the click handler whether the
    // button was already checked.
    radio.Create(pszText, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | dwExtraStyle, CRect(0, 0, 0, 0),
                 pParent, nID);
    ColourRadio(radio);
    // Without a skin font the button keeps its default one.
    if (CFont* pFont = CResourceManager::getInstance()->GetAppFont("normaltext"))
        radio.SetFont(pFont);
}

void DrawCentredText(CDC* pDC, const CString& strText, const CRect& rc)
{
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("normaltext");
    CFont* pOld = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetSkinColor("x_title"));
    CRect rcText(rc);
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so the texts drawn here have to
    // stay on one line.
    pDC->DrawText(strText, &rcText, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

void DrawImage(CDC* pDC, const _tagImageItem& item, const CRect& rc)
{
    // Tolerates a missing picture and an empty rectangle, so the Paint methods can call it without
    // checking which parts of the skin were found.
    if (item.pImage != nullptr && !item.pImage->IsNull() && !rc.IsRectEmpty())
        item.pImage->Draw(pDC->GetSafeHdc(), rc);
}

bool ImageLoaded(const _tagImageItem& item)
{
    return item.pImage != nullptr && !item.pImage->IsNull();
}

// The input's skin: the background picture, the edit's brush taken from it, the wizard's list.
void LoadInputSkin(CInputEditBox& box, _tagImageItem& imgBack)
{
    imgBack.strKey = "viewcaptionbar_inputbk";
    CResourceManager::getInstance()->GetAppImage(imgBack);
    // Handed over before the brush is rebuilt, since the brush is taken from this picture. With no
    // picture loaded the rebuild is skipped.
    box.m_pBackImage = imgBack.pImage;
    if (ImageLoaded(imgBack))
        box.UpdateBackBrush();
    if (::IsWindow(box.m_edit.GetSafeHwnd()))
        box.m_edit.Invalidate();
    if (CInputResultListDlg* pList = box.m_edit.GetResultList())
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->LoadSkin();
}

CString ParamValue(const PageParamMap& params, const char* pszKey)
{
    // A page that does not set the parameter gets an empty text, the same as one that sets it
    // empty.
    const auto it = params.find(pszKey);
    return it != params.end() ? it->second : CString();
}

void SetButtonImage(CButtonUI& button, const PageParamMap& params, const char* pszImageKey,
                    const char* pszModeKey)
{
    button.SetAttribute("background_image", ParamValue(params, pszImageKey));
    button.SetAttribute("background_image_mode", ParamValue(params, pszModeKey));
    button.SetAttribute("text_mode", "center");
    button.SetAttribute("sizetocontent", "true");
}

// "code name" of a goods the goods table knows; empty otherwise.
CString GoodsText(int nGoodsID)
{
    CString strText;
    // The number shown is the last six digits of the id, padded with zeros: 1000001 gives "000001"
    // and 600000 stays "600000". An id the table does not know leaves the text empty, which
    // SetGoods of CNewsScanWnd relies on for its hint.
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoodsID), FALSE))
        strText.Format("%06d %s", nGoodsID % 1000000, pGoods->GetName().GetString());
    return strText;
}

void PlaceAt(CButtonUI& button, int x, int y)
{
    // Moves the button without resizing it, so its size must have been settled before, as LoadSkin
    // does with SizeToContent.
    const RECT& r = button.GetRect();
    button.SetPos(RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
}

// Turns a date value into a number that compares by day: 5 March 2024, at whatever hour, gives
// 20240305. An invalid value formats as "-001-1-1", of which atoi reads the part before the second
// minus, so the result is -1.
int DayNumber(double dtValue)
{
    const COleDateTime value(dtValue);
    const int nYear = value.GetStatus() == COleDateTime::valid ? value.GetYear() : -1;
    const int nMonth = value.GetStatus() == COleDateTime::valid ? value.GetMonth() : -1;
    const int nDay = value.GetStatus() == COleDateTime::valid ? value.GetDay() : -1;
    CString strDay;
    strDay.Format("%04d%02d%02d", nYear, nMonth, nDay);
    return atoi(strDay);
}

void PostToParent(CWnd& wnd, UINT nMsg, WPARAM wParam)
{
    // Posted, not sent: the parent handles the message after the strip's current handler has
    // returned, so it finds the strip's fields in their final state. A strip without a parent
    // drops it.
    if (CWnd* pParent = wnd.GetParent())
        pParent->PostMessage(nMsg, wParam, 0);
}

bool IsIndexGoods(int nGoodsID)
{
    // Integer division picks whole ranges: anything below 1000, 1390000 to 1399999, and 5500000 to
    // 5500999. The first test also takes in 0 and negative ids.
    return nGoodsID < 1000 || nGoodsID / 10000 == 139 || nGoodsID / 1000 == 5500;
}

bool IsBlockGoods(int nGoodsID)
{
    // Covers 2001000 to 2003999, which does not overlap the ranges of IsIndexGoods.
    return nGoodsID / 1000 >= 2001 && nGoodsID / 1000 <= 2003;
}

} // namespace newsscanwnd

// ---------------------------------------------------------------------------------------------
// CNewsScanWnd

CNewsScanWnd::CNewsScanWnd() : m_btnSearch(this), m_btnClose(this)
{
    m_btnSearch.SetClickHandler(this, &CNewsScanWnd::OnSearch);
    m_btnClose.SetClickHandler(this, &CNewsScanWnd::OnClose);
}

CNewsScanWnd::~CNewsScanWnd()
{
    // The window is destroyed here because later, in the base destructor, messages would no longer
    // reach this class's WindowProc. The keyboard data is freed after it, as the input box was
    // created with a pointer to that data.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pKeyBoardData;
    m_pKeyBoardData = nullptr;
}

BOOL CNewsScanWnd::Create(CWnd* pParent)
{
    // WM_CREATE is handled inside this call, so the controls exist by the time it returns TRUE.
    return newsscanwnd::CreateStripWindow(*this, pParent);
}

void CNewsScanWnd::SetParams(const PageParamMap& params)
{
    newsscanwnd::SetButtonImage(m_btnSearch, params, "scanwnd_search_image",
                                "scanwnd_search_image_mode");
    newsscanwnd::SetButtonImage(m_btnClose, params, "scanwnd_close_image",
                                "scanwnd_close_image_mode");
    // Only the keys are stored here; LoadSkin fetches the pictures. When the parameters arrive
    // after Create, LoadSkin and then Layout have to run again for them to show.
    m_imgTitleLeft.strKey = newsscanwnd::ParamValue(params, "scanwnd_titlel_image");
    m_imgTitleMiddle.strKey = newsscanwnd::ParamValue(params, "scanwnd_titlem_image");
    m_imgTitleRight.strKey = newsscanwnd::ParamValue(params, "scanwnd_titler_image");
}

int CNewsScanWnd::OnCreateStrip()
{
    // The object may get a second window after its first was destroyed; the data of the earlier
    // one is freed here.
    delete m_pKeyBoardData;
    m_pKeyBoardData = new CKeyBoardData;
    // The entry names goods only: a command picked here would stand for no goods.
    m_pKeyBoardData->m_nMode = CKeyBoardData::kModeGoods;
    m_inputBox.SetMargins(6, 4, 6, 4);
    m_inputBox.Create(this, m_pKeyBoardData, this);
    newsscanwnd::CreateRadio(m_radioNews, "新闻", 0, this, IDC_RADIO_NEWS);
    // Set directly, so the starting choice is not posted to the parent.
    m_radioNews.SetCheck(BST_CHECKED);
    newsscanwnd::CreateRadio(m_radioNotice, "公告", WS_GROUP, this, IDC_RADIO_NOTICE);
    // The pickers have no options to switch off: they hold a plain date and time.
    m_dateBegin.Create(newsscanwnd::kPickerStyle, CRect(0, 0, 0, 0), this, IDC_DATE_BEGIN);
    m_dateEnd.Create(newsscanwnd::kPickerStyle, CRect(0, 0, 0, 0), this, IDC_DATE_END);
    // Zeros ask for the default range, which needs both pickers to exist already.
    SetDates(0, 0);
    // Comes before Layout, which takes the title bar's height and the buttons' sizes from the
    // loaded skin.
    LoadSkin();
    Layout();
    return 0;
}

void CNewsScanWnd::SetGoods(int nGoodsID)
{
    // Kept even when the table does not know the goods or the entry has no window yet; only the
    // text shown depends on those.
    m_nGoodsID = nGoodsID;
    CString strText = newsscanwnd::GoodsText(nGoodsID);
    if (strText.IsEmpty())
        strText = "股票代码/拼音";
    if (!::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
        return;
    // Shown as the cue: typing starts from an empty entry, leaving the box shows it again.
    m_inputBox.m_edit.m_strCue = strText;
    m_inputBox.m_edit.SetInputText(strText);
    m_inputBox.m_edit.PostMessage(WM_KILLFOCUS, 0, 0);
}

void CNewsScanWnd::SetDates(double dtBegin, double dtEnd)
{
    if (!::IsWindow(m_dateBegin.GetSafeHwnd()) || !::IsWindow(m_dateEnd.GetSafeHwnd()))
        return;
    // One zero is enough to replace both dates. The end becomes what its picker holds now and the
    // begin midnight 365 days before that day: 45000.75 gives 44635.0, since the fraction of a
    // date value is the time of day.
    if (dtBegin == 0 || dtEnd == 0)
    {
        dtEnd = m_dateEnd.GetValue();
        dtBegin = std::floor(dtEnd) - 365;
    }
    m_dateBegin.SetValue(dtBegin);
    m_dateEnd.SetValue(dtEnd);
}

void CNewsScanWnd::GetDates(double& dtBegin, double& dtEnd) const
{
    // A picker without a window reads as 0, the value SetDates takes as a request for its default
    // range.
    dtBegin = ::IsWindow(m_dateBegin.GetSafeHwnd()) ? m_dateBegin.GetValue() : 0;
    dtEnd = ::IsWindow(m_dateEnd.GetSafeHwnd()) ? m_dateEnd.GetValue() : 0;
}

void CNewsScanWnd::GetDateRange(int& nBegin, int& nEnd) const
{
    // Gives days as numbers like 20240305, without the time of day that GetDates keeps. Here 0
    // means that the picker has no window.
    nBegin =
        ::IsWindow(m_dateBegin.GetSafeHwnd()) ? newsscanwnd::DayNumber(m_dateBegin.GetValue()) : 0;
    nEnd = ::IsWindow(m_dateEnd.GetSafeHwnd()) ? newsscanwnd::DayNumber(m_dateEnd.GetValue()) : 0;
}

void CNewsScanWnd::UpdateTitle()
{
    // The title and both radio buttons follow from m_nNewsType alone. Notices can be chosen for
    // the types 102 and 700 only; any other type disables that button and checks the news one.
    // Nothing is posted to the parent, so this can be called after the type was set from outside.
    bool bNotice = false;
    bool bNoticeEnabled = false;
    switch (m_nNewsType)
    {
    case 102:
        m_strTitle = "个股公告";
        bNotice = true;
        bNoticeEnabled = true;
        break;
    case 700:
        m_strTitle = "个股新闻";
        bNoticeEnabled = true;
        break;
    case 701:
    case 706:
        m_strTitle = "今日新闻";
        break;
    case 805:
        m_strTitle = "行业快讯";
        break;
    case 806:
        m_strTitle = "盘面跟踪";
        break;
    default:
        m_strTitle = "新闻资讯";
        break;
    }
    if (::IsWindow(m_radioNotice.GetSafeHwnd()))
    {
        m_radioNotice.EnableWindow(bNoticeEnabled);
        m_radioNotice.SetCheck(bNotice ? BST_CHECKED : BST_UNCHECKED);
    }
    if (::IsWindow(m_radioNews.GetSafeHwnd()))
    {
        m_radioNews.EnableWindow(TRUE);
        m_radioNews.SetCheck(bNotice ? BST_UNCHECKED : BST_CHECKED);
    }
    if (::IsWindow(m_hWnd))
        InvalidateRect(m_rcTitleText, FALSE);
}

void CNewsScanWnd::LoadSkin()
{
    // Before creation there is nothing to size or colour; OnCreateStrip calls this again once the
    // controls exist.
    if (!::IsWindow(m_hWnd))
        return;
    for (CButtonUI* pButton : {&m_btnSearch, &m_btnClose})
    {
        pButton->OnSkinChanged();
        // The new skin's pictures may have another size. Layout keeps the size it finds, so it has
        // to run after this method for the buttons to sit right.
        pButton->SizeToContent();
    }
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->GetAppImage(m_imgTitleLeft);
    pSkin->GetAppImage(m_imgTitleMiddle);
    pSkin->GetAppImage(m_imgTitleRight);
    newsscanwnd::LoadInputSkin(m_inputBox, m_imgInputBack);
    newsscanwnd::ResolveGradient(m_clrBegin, m_clrEnd);
    newsscanwnd::ColourRadio(m_radioNews);
    newsscanwnd::ColourRadio(m_radioNotice);
}

void CNewsScanWnd::Layout()
{
    const int x = m_rcArea.left;
    const int y = m_rcArea.top;
    const int nBarHeight =
        newsscanwnd::ImageLoaded(m_imgTitleMiddle) ? m_imgTitleMiddle.pImage->GetHeight() : 0;
    // Without a middle picture the bar is empty, and Paint then leaves out the middle and right
    // pieces.
    m_rcTitleBar = nBarHeight > 0 ? CRect(x, y, m_rcArea.right, y + nBarHeight) : CRect();
    // The controls from here on sit at fixed offsets from the area's top left corner and do not
    // follow its width; the close button alone is placed from the right edge.
    m_rcTitleText.SetRect(x + 3, y + 4, x + 78, y + 24);
    m_inputBox.SetRect(CRect(x + 80, y + 5, x + 250, y + 26));
    m_rcRadioNews.SetRect(x + 12, y + 40, x + 57, y + 60);
    m_rcRadioNotice.SetRect(x + 76, y + 40, x + 121, y + 60);
    if (::IsWindow(m_radioNews.GetSafeHwnd()))
        m_radioNews.MoveWindow(m_rcRadioNews);
    if (::IsWindow(m_radioNotice.GetSafeHwnd()))
        m_radioNotice.MoveWindow(m_rcRadioNotice);
    m_rcFrom.SetRect(x + 152, y + 40, x + 167, y + 60);
    m_rcDateBegin.SetRect(x + 172, y + 40, x + 267, y + 61);
    m_rcTo.SetRect(x + 274, y + 40, x + 289, y + 60);
    m_rcDateEnd.SetRect(x + 294, y + 40, x + 389, y + 61);
    if (::IsWindow(m_dateBegin.GetSafeHwnd()))
        m_dateBegin.MoveWindow(m_rcDateBegin);
    if (::IsWindow(m_dateEnd.GetSafeHwnd()))
        m_dateEnd.MoveWindow(m_rcDateEnd);
    newsscanwnd::PlaceAt(m_btnSearch, x + 412, y + 40);
    const RECT& rcClose = m_btnClose.GetRect();
    // Leaves 10 pixels to the right of the button: with the area ending at 600 and a button 20
    // wide it spans 570 to 590.
    newsscanwnd::PlaceAt(m_btnClose, m_rcArea.right - 10 - (rcClose.right - rcClose.left), y + 6);
    m_rcSearch = m_btnSearch.GetRect();
    m_rcClose = m_btnClose.GetRect();
    m_rcBottomLine = newsscanwnd::BottomLineRect(m_rcArea);
    // FALSE saves the erase, since Paint covers the whole area from a buffer.
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CNewsScanWnd::Paint(CDC* pDC)
{
    // Drawn from back to front: the gradient covers the previous picture, and the title pieces,
    // texts and buttons go on top of it.
    newsscanwnd::FillGradient(pDC, m_rcArea, m_clrBegin, m_clrEnd);
    newsscanwnd::DrawImage(pDC, m_imgTitleMiddle, m_rcTitleBar);
    // Drawn at the window's origin, which is also the area's corner, as WM_SIZE starts the area at
    // (0, 0).
    if (newsscanwnd::ImageLoaded(m_imgTitleLeft))
        m_imgTitleLeft.pImage->Draw(pDC->GetSafeHdc(), 0, 0);
    if (newsscanwnd::ImageLoaded(m_imgTitleRight) && !m_rcTitleBar.IsRectEmpty())
    {
        // The right piece keeps its own width and takes the bar's height: 8 wide on a bar ending
        // at 600, it covers 592 to 600.
        const int cx = m_imgTitleRight.pImage->GetWidth();
        newsscanwnd::DrawImage(pDC, m_imgTitleRight,
                               CRect(m_rcTitleBar.right - cx, m_rcTitleBar.top, m_rcTitleBar.right,
                                     m_rcTitleBar.bottom));
    }
    newsscanwnd::DrawImage(pDC, m_imgInputBack, m_inputBox.m_rcFrame);
    newsscanwnd::DrawCentredText(pDC, m_strTitle, m_rcTitleText);
    newsscanwnd::DrawCentredText(pDC, "从", m_rcFrom);
    newsscanwnd::DrawCentredText(pDC, "到", m_rcTo);
    m_btnSearch.Paint(pDC);
    m_btnClose.Paint(pDC);
    newsscanwnd::DrawBottomLine(pDC, m_rcBottomLine);
}

void CNewsScanWnd::OnRadio(int nID)
{
    CButton& asked = nID == IDC_RADIO_NEWS ? m_radioNews : m_radioNotice;
    CButton& other = nID == IDC_RADIO_NEWS ? m_radioNotice : m_radioNews;
    // A click on the button already checked changes nothing, so the parent is not made to load the
    // same list again.
    if (asked.GetCheck() == BST_CHECKED)
        return;
    asked.SetCheck(BST_CHECKED);
    other.SetCheck(BST_UNCHECKED);
    // Title and type are set as a pair that matches UpdateTitle's cases for 700 and 102. Both
    // cases leave the notice button enabled, so the buttons need no further update here.
    m_strTitle = nID == IDC_RADIO_NEWS ? "个股新闻" : "个股公告";
    m_nNewsType = nID == IDC_RADIO_NEWS ? 700 : 102;
    InvalidateRect(m_rcTitleText, FALSE);
    // The 1 marks this strip; CNewsScanWnd_ZX posts the same message with a 2.
    newsscanwnd::PostToParent(*this, WM_NEWSSCAN_TYPE, 1);
}

void CNewsScanWnd::OnPick(WPARAM wParam)
{
    auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
    if (pPick == nullptr)
        return;
    // The id is copied out before the pick is freed; this strip owns the object from the moment
    // the message arrives.
    const int nGoodsID = static_cast<int>(pPick->dwGoodsID);
    delete pPick;
    // The goods decides the type first, the radio buttons only for the rest: id 1 gives 806,
    // 2001005 gives 805, and 600000 gives 700 or 102 depending on which button is checked.
    if (newsscanwnd::IsIndexGoods(nGoodsID))
        m_nNewsType = 806;
    else if (newsscanwnd::IsBlockGoods(nGoodsID))
        m_nNewsType = 805;
    else
        m_nNewsType = m_radioNews.GetCheck() == BST_CHECKED ? 700 : 102;
    SetGoods(nGoodsID);
    newsscanwnd::PostToParent(*this, WM_NEWSSCAN_GOODS, 0);
    // May follow the post, since the parent does not see the message before this method is done.
    // For 805 and 806 it also moves the check mark back to news, so an ordinary goods picked next
    // starts from type 700.
    UpdateTitle();
}

void CNewsScanWnd::OnSearch(CButtonUI*)
{
    // Compared by day: a range that begins and ends on one day is that day, whatever the
    // pickers' times of day.
    int nBegin = 0;
    int nEnd = 0;
    GetDateRange(nBegin, nEnd);
    // With 18:00 as the begin and 09:00 as the end of 5 March 2024, both numbers are 20240305 and
    // the search goes through. An end on an earlier day shows the message at the middle of the
    // strip and posts nothing.
    if (nEnd < nBegin)
    {
        CRect rc;
        GetWindowRect(&rc);
        CMessageBox::GetInstance()->PopupAt("提示", "开始日期需小于结束日期", rc.CenterPoint().x,
                                            rc.CenterPoint().y, 8, 8, 8, 8);
        return;
    }
    newsscanwnd::PostToParent(*this, WM_NEWSSCAN_SEARCH, 0);
}

void CNewsScanWnd::OnClose(CButtonUI*)
{
    // The strip does not close itself: it passes the main window an Escape key press and leaves
    // the rest to it.
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
}

LRESULT CNewsScanWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read for every message but meaningful only for the mouse ones. The macros keep the sign, so
    // positions left of or above the window stay negative.
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        // The base class comes first; its -1 is passed on, which makes the window's creation fail.
        if (lResult == -1)
            return -1;
        return OnCreateStrip();
    }
    case WM_SIZE:
        CWnd::WindowProc(message, wParam, lParam);
        m_rcArea.SetRect(0, 0, LOWORD(lParam), HIWORD(lParam));
        Layout();
        return 0;
    case WM_PAINT:
        newsscanwnd::DoubleBufferedPaint(*this, [this](CDC* pDC) { Paint(pDC); });
        return 0;
    case WM_ERASEBKGND:
        return newsscanwnd::EraseForChild(*this, wParam, lParam, m_rcArea, m_clrBegin, m_clrEnd);
    case WM_LBUTTONDOWN:
        // Any press on the strip's own surface closes the entry's open list, including one that
        // then goes to a button.
        if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
            m_inputBox.m_edit.CloseResultList();
        for (CButtonUI* pButton : {&m_btnSearch, &m_btnClose})
            if (::PtInRect(&pButton->GetRect(), pt))
            {
                pButton->OnLButtonDown(static_cast<UINT>(wParam), pt);
                // A press on a button ends here; other presses go on to the base class.
                return 0;
            }
        break;
    case WM_LBUTTONUP:
        for (CButtonUI* pButton : {&m_btnSearch, &m_btnClose})
            if (::PtInRect(&pButton->GetRect(), pt))
            {
                pButton->OnLButtonUp(static_cast<UINT>(wParam), pt);
                return 0;
            }
        break;
    case WM_MOUSEMOVE:
        // Windows reports the mouse leaving only when asked, and each request ends with that
        // report. The flag avoids asking again on every move, and WM_MOUSELEAVE clears it so that
        // the next entry asks anew. Without the request a button could stay highlighted after the
        // pointer has gone.
        if (!m_bTracking)
            m_bTracking = TrackMouse(TME_HOVER | TME_LEAVE, 200, m_hWnd);
        // The button the pointer is not on is reset before the move is passed on, so going
        // straight from one to the other leaves no highlight behind.
        for (CButtonUI* pButton : {&m_btnSearch, &m_btnClose})
            if (!::PtInRect(&pButton->GetRect(), pt))
                pButton->SetNormal();
        for (CButtonUI* pButton : {&m_btnSearch, &m_btnClose})
            pButton->OnMouseMove(static_cast<UINT>(wParam), pt);
        break;
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_btnSearch.OnMouseLeave();
        m_btnClose.OnMouseLeave();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDC_RADIO_NEWS || LOWORD(wParam) == IDC_RADIO_NOTICE))
        {
            OnRadio(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_PELVAR_KEYBOARDPICK:
        // The wParam carries the pick object, which OnPick frees.
        OnPick(wParam);
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CNewsScanWnd_ZX

CNewsScanWnd_ZX::CNewsScanWnd_ZX() = default;

CNewsScanWnd_ZX::~CNewsScanWnd_ZX()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CNewsScanWnd_ZX::Create(CWnd* pParent)
{
    return newsscanwnd::CreateStripWindow(*this, pParent);
}

void CNewsScanWnd_ZX::SelectType(int nWhich)
{
    // Takes 1 for news and 2 for notices and ignores other numbers. A real change sets type 707 or
    // 710 and tells the parent; choosing what is already checked does nothing, so repeated calls
    // post no second message.
    if (nWhich != 1 && nWhich != 2)
        return;
    CButton& asked = nWhich == 1 ? m_radioNews : m_radioNotice;
    CButton& other = nWhich == 1 ? m_radioNotice : m_radioNews;
    if (::IsWindow(asked.GetSafeHwnd()) && asked.GetCheck() == BST_CHECKED)
        return;
    if (::IsWindow(asked.GetSafeHwnd()))
        asked.SetCheck(BST_CHECKED);
    if (::IsWindow(other.GetSafeHwnd()))
        other.SetCheck(BST_UNCHECKED);
    m_nNewsType = nWhich == 1 ? 707 : 710;
    newsscanwnd::PostToParent(*this, WM_NEWSSCAN_TYPE, 2);
}

void CNewsScanWnd_ZX::LoadSkin()
{
    // Needs no window check of its own, as ColourRadio tests each button. The strip itself is not
    // repainted here; the Invalidate in Layout does that.
    newsscanwnd::ResolveGradient(m_clrBegin, m_clrEnd);
    newsscanwnd::ColourRadio(m_radioNews);
    newsscanwnd::ColourRadio(m_radioNotice);
}

void CNewsScanWnd_ZX::Layout()
{
    const int x = m_rcArea.left;
    const int y = m_rcArea.top;
    // Two buttons of 80 by 20 pixels with a gap of 10 between them, at fixed offsets from the
    // corner.
    m_rcRadioNews.SetRect(x + 16, y + 15, x + 96, y + 35);
    m_rcRadioNotice.SetRect(x + 106, y + 15, x + 186, y + 35);
    if (::IsWindow(m_radioNews.GetSafeHwnd()))
        m_radioNews.MoveWindow(m_rcRadioNews);
    if (::IsWindow(m_radioNotice.GetSafeHwnd()))
        m_radioNotice.MoveWindow(m_rcRadioNotice);
    m_rcBottomLine = newsscanwnd::BottomLineRect(m_rcArea);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CNewsScanWnd_ZX::Paint(CDC* pDC)
{
    // The radio buttons are windows of their own and not painted here; they fetch the gradient
    // beneath them through WM_ERASEBKGND.
    newsscanwnd::FillGradient(pDC, m_rcArea, m_clrBegin, m_clrEnd);
    newsscanwnd::DrawBottomLine(pDC, m_rcBottomLine);
}

LRESULT CNewsScanWnd_ZX::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        if (lResult == -1)
            return -1;
        newsscanwnd::CreateRadio(m_radioNews, "自选新闻", 0, this, IDC_RADIO_NEWS);
        // Checks the button without SelectType, so the parent gets no message about the starting
        // choice.
        m_radioNews.SetCheck(BST_CHECKED);
        newsscanwnd::CreateRadio(m_radioNotice, "自选公告", WS_GROUP, this, IDC_RADIO_NOTICE);
        LoadSkin();
        Layout();
        return 0;
    }
    case WM_SIZE:
        CWnd::WindowProc(message, wParam, lParam);
        m_rcArea.SetRect(0, 0, LOWORD(lParam), HIWORD(lParam));
        Layout();
        return 0;
    case WM_PAINT:
        newsscanwnd::DoubleBufferedPaint(*this, [this](CDC* pDC) { Paint(pDC); });
        return 0;
    case WM_ERASEBKGND:
        return newsscanwnd::EraseForChild(*this, wParam, lParam, m_rcArea, m_clrBegin, m_clrEnd);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDC_RADIO_NEWS || LOWORD(wParam) == IDC_RADIO_NOTICE))
        {
            // The control id itself serves as the choice, so the clicks depend on IDC_RADIO_NEWS
            // being 1 and IDC_RADIO_NOTICE being 2.
            SelectType(LOWORD(wParam));
            return 0;
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CNewsScanWnd_GG

CNewsScanWnd_GG::CNewsScanWnd_GG() : m_btnSearch(this)
{
    m_btnSearch.SetClickHandler(this, &CNewsScanWnd_GG::OnSearch);
}

CNewsScanWnd_GG::~CNewsScanWnd_GG()
{
    // The same order as in CNewsScanWnd: the window goes first, then the data its input box was
    // given.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pKeyBoardData;
    m_pKeyBoardData = nullptr;
}

BOOL CNewsScanWnd_GG::Create(CWnd* pParent)
{
    return newsscanwnd::CreateStripWindow(*this, pParent);
}

void CNewsScanWnd_GG::SetParams(const PageParamMap& params)
{
    newsscanwnd::SetButtonImage(m_btnSearch, params, "scanwnd_search_image",
                                "scanwnd_search_image_mode");
}

void CNewsScanWnd_GG::SetGoods(int nGoodsID)
{
    m_nGoodsID = nGoodsID;
    // An id unknown to the table empties the entry; there is no hint text as in CNewsScanWnd.
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
        m_inputBox.m_edit.SetInputText(newsscanwnd::GoodsText(nGoodsID));
}

void CNewsScanWnd_GG::LoadSkin()
{
    newsscanwnd::ResolveGradient(m_clrBegin, m_clrEnd);
    newsscanwnd::LoadInputSkin(m_inputBox, m_imgInputBack);
    // No SizeToContent here, because Layout gives this button a fixed rectangle.
    m_btnSearch.OnSkinChanged();
}

void CNewsScanWnd_GG::Layout()
{
    const int x = m_rcArea.left;
    const int y = m_rcArea.top;
    m_rcTitleText.SetRect(x + 3, y + 16, x + 83, y + 36);
    m_rcInput.SetRect(x + 85, y + 16, x + 255, y + 37);
    m_inputBox.SetRect(m_rcInput);
    // The button is always 52 by 21 pixels, in line with the entry's 21 pixel height.
    m_rcSearch.SetRect(x + 260, y + 16, x + 312, y + 37);
    m_btnSearch.SetPos(m_rcSearch);
    m_rcBottomLine = newsscanwnd::BottomLineRect(m_rcArea);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CNewsScanWnd_GG::Paint(CDC* pDC)
{
    newsscanwnd::FillGradient(pDC, m_rcArea, m_clrBegin, m_clrEnd);
    newsscanwnd::DrawCentredText(pDC, m_strTitle, m_rcTitleText);
    // Uses the rectangle handed to the input box in Layout, so the picture lies exactly behind the
    // entry.
    newsscanwnd::DrawImage(pDC, m_imgInputBack, m_rcInput);
    m_btnSearch.Paint(pDC);
    newsscanwnd::DrawBottomLine(pDC, m_rcBottomLine);
}

void CNewsScanWnd_GG::OnSearch(CButtonUI*)
{
    // The pick comes back as 2070; with no entry in the list nothing comes.
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (pList->GetResultCount() > 0)
            pList->PickCurrent();
}

LRESULT CNewsScanWnd_GG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        if (lResult == -1)
            return -1;
        delete m_pKeyBoardData;
        m_pKeyBoardData = new CKeyBoardData;
        // Set before the input box is created with this data, so the box works on goods from the
        // start.
        m_pKeyBoardData->m_nMode = CKeyBoardData::kModeGoods;
        m_inputBox.SetMargins(6, 4, 6, 4);
        m_inputBox.Create(this, m_pKeyBoardData, this);
        LoadSkin();
        Layout();
        return 0;
    }
    case WM_SIZE:
        CWnd::WindowProc(message, wParam, lParam);
        m_rcArea.SetRect(0, 0, LOWORD(lParam), HIWORD(lParam));
        Layout();
        return 0;
    case WM_PAINT:
        newsscanwnd::DoubleBufferedPaint(*this, [this](CDC* pDC) { Paint(pDC); });
        return 0;
    case WM_ERASEBKGND:
        return newsscanwnd::EraseForChild(*this, wParam, lParam, m_rcArea, m_clrBegin, m_clrEnd);
    case WM_LBUTTONDOWN:
        if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
            m_inputBox.m_edit.CloseResultList();
        if (::PtInRect(&m_btnSearch.GetRect(), pt))
            m_btnSearch.OnLButtonDown(static_cast<UINT>(wParam), pt);
        // Unlike in CNewsScanWnd, a press on the button is also passed on to the base class.
        break;
    case WM_LBUTTONUP:
        if (::PtInRect(&m_btnSearch.GetRect(), pt))
            m_btnSearch.OnLButtonUp(static_cast<UINT>(wParam), pt);
        break;
    case WM_MOUSEMOVE:
        if (!m_bTracking)
            m_bTracking = TrackMouse(TME_HOVER | TME_LEAVE, 1, m_hWnd);
        if (!::PtInRect(&m_btnSearch.GetRect(), pt))
            m_btnSearch.SetNormal();
        m_btnSearch.OnMouseMove(static_cast<UINT>(wParam), pt);
        break;
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_btnSearch.OnMouseLeave();
        return 0;
    case WM_PELVAR_KEYBOARDPICK:
    {
        auto* pPick = reinterpret_cast<InputResult_t*>(wParam);
        const int nGoodsID = pPick != nullptr ? static_cast<int>(pPick->dwGoodsID) : 0;
        delete pPick;
        // A null pick and a pick with id 0 are treated alike: the goods shown stays and the parent
        // hears nothing. Deleting a null pointer has no effect, so the delete above needs no
        // check.
        if (nGoodsID == 0)
            return 0;
        // The goods is stored before the post, so the parent finds the new id when it handles the
        // message.
        SetGoods(nGoodsID);
        newsscanwnd::PostToParent(*this, WM_NEWSSCAN_GOODS, 0);
        return 0;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
