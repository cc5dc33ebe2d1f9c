/*
 * Draws a list of news titles with optional head, search strip, pager or scroll bar, and opens the
 * title the user picks. RequestTitles asks a provider for titles, or SetTitles is handed them;
 * both ways meet in RefreshList, which trims and filters, and Relayout, which places the parts and
 * fixes the visible rows. OpenTitle is the common way out, to the page or to a popup reader. The
 * cursor, top row and end row are indexes into the list GetShownList returns, with the end row
 * exclusive. Layout has to run before painting or hit testing, since both use its rectangles. The
 * derived big-event list gets its titles from the page and shares its selection with other blocks.
 */
#include "news/BlockNewsTitle.h"

#include "core/base/ShellServices.h"
#include "core/news/NewsContentCacher.h"
#include "core/news/NewsRecord.h"
#include "core/news/NewsShowData.h"
#include "platform/wqc/Buffer.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockNewsTitle, CBlockWnd)

namespace newstitle
{
// Broadcast to all pages when the watchlist changed.
constexpr UINT kWatchlistChanged = 3175;
// The usage action of an opened item.
constexpr int kUaOpenItem = 3000;
// Posted to itself when shown: the window is visible only once the show has been handled.
constexpr UINT kRequestShown = WM_APP + 0x3A1;
// Keys of the skin colours and fonts when a layout names none. The selected row keeps the text
// colour: the highlight is a tint of the list's ground in every template, so its text reads on it.
const char* const kDefaultColours[] = {"title",
                                       "text",
                                       "text",
                                       "valueexplain",
                                       "news_datetime_normal",
                                       "gridselback",
                                       "gridline",
                                       "high_background",
                                       "line"};
// Runs parallel to kDefaultColours and the CLR_ indexes, so a new colour must go in at the same
// place in both tables. An empty name marks a colour that no layout parameter can change;
// SetParamers skips it.
const char* const kColourParams[] = {
    "head_text_color", "text_color",      "select_text_color", "readed_text_color",   "",
    "select_bg_color", "splitline_color", "highlinebk_color",  "headBottomLine_color"};
// Indexed by the FONT_ constants, in the order head, text, date.
const char* const kDefaultFonts[] = {"normaltextb", "normaltext", "song_12"};
const char* const kLoadingText = "正在检索资讯 ...";
const char* const kEmptyText = "无相关资讯";

// Case does not matter, but anything else, including "1" and an empty string, counts as false.
bool IsTrue(const CString& str)
{
    return str.CompareNoCase("true") == 0;
}

// YYYYMMDD from the first ten characters of "YYYY-MM-DD ...".
int ItemDate(const CString& strDateTime)
{
    // A shorter text gives 0, which falls below any real lower bound of the date filter.
    if (strDateTime.GetLength() < 10)
        return 0;
    // "2024-05-06 09:30" gives 2024 * 10000 + 5 * 100 + 6 = 20240506, so dates compare as plain
    // integers.
    return atoi(strDateTime.Mid(0, 4)) * 10000 + atoi(strDateTime.Mid(5, 2)) * 100 +
           atoi(strDateTime.Mid(8, 2));
}

// Read anew for each row that draws a date, so the short form of dates follows a change of year
// while the program runs.
int CurrentYear()
{
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return st.wYear;
}

// Hands the parameter map to the main window along with a posted message. After a successful post
// the map belongs to the receiver and must not be touched here; with no main window or a failed
// post it is deleted. The page name travels as a bare pointer read after this call returns, so it
// has to be a string that outlives it, such as a literal.
void PostGoto(const char* pszPage, PageParamMap* pParams)
{
    const HWND hMain = GetMainFrameHwnd();
    if (hMain == nullptr ||
        !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                       reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

CString Number(long nValue)
{
    CString str;
    str.Format("%ld", nValue);
    return str;
}
} // namespace newstitle

// The pager's callbacks capture this block, which is sound because the pager is a member and goes
// with it. Skin keys get their defaults here, so a layout that names no colour or font still has
// keys for ResolveSkin to look up.
CBlockNewsTitle::CBlockNewsTitle(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_pager(this, {[this] { OnPrevPage(); }, [this] { OnNextPage(); },
                                              [this](CTabItemUI* pTab) { OnPageTab(pTab); }}),
      m_pMoreBtn(std::make_unique<CButtonUI>(this))
{
    m_strHeadTitle = "新闻标题";
    m_pMoreBtn->SetClickHandler(this, &CBlockNewsTitle::OnMoreClicked);
    // Hidden until SetParamers finds "show_more_btn" true; the button has no place before Relayout
    // anyway.
    m_pMoreBtn->SetVisible(false);
    for (int i = 0; i < CLR_COUNT; ++i)
        m_clrs[i].strKey = newstitle::kDefaultColours[i];
    for (int i = 0; i < FONT_COUNT; ++i)
        m_fonts[i].strKey = newstitle::kDefaultFonts[i];
}

CBlockNewsTitle::~CBlockNewsTitle() = default;

// Three ranges count: below 1000, 1390000 to 1399999, and 5500000 to 5500999. So 600, 1390005 and
// 5500123 pass while 1000 does not. Note that 0 passes too, which is why the drawing code tests
// for 0 separately.
bool CBlockNewsTitle::IsIndexGoods(DWORD dwGoodsID)
{
    return dwGoodsID < 1000 || dwGoodsID / 10000 == 139 || dwGoodsID / 1000 == 5500;
}

// Cuts "2024-05-06 09:30:00" to 16 characters with the time or 10 without. In the current year the
// year part goes, leaving "05-06 09:30"; in another year only the century goes, leaving "24-05-06
// 09:30". An empty text stays empty.
CString CBlockNewsTitle::DateText(const CString& strDateTime, bool bWithTime, int nCurYear)
{
    CString strDate = strDateTime.Left(bWithTime ? 16 : 10);
    const int nYear = atoi(strDate.Left(4));
    return strDate.Mid(nYear == nCurYear ? 5 : 2);
}

// Builds the text of a row by list type. Types 707 and 710 put the goods name in brackets, 801
// puts the extra text before the title, and the rest get a leading dot.
CString CBlockNewsTitle::TitleText(const news::CNewsTitle& item, int nType)
{
    CString strText;
    if ((nType == 707 || nType == 710) && !item.m_strGoodsName.IsEmpty())
    {
        CString strTitle = item.m_strTitle;
        // For 710 the name is cut from the front of the title so it does not appear twice: name
        // "ABC" and title "ABC：Results" give "[ABC] Results", where 707 would give "[ABC]
        // ABC：Results". The colon is looked for after the name has gone, as only then does it
        // stand first.
        if (nType == 710)
        {
            if (strTitle.Find(item.m_strGoodsName) == 0)
                strTitle = strTitle.Mid(item.m_strGoodsName.GetLength());
            // The full-width colon takes more than one byte in this narrow string, so its length
            // is measured rather than taken as 1.
            if (strTitle.Find("：") == 0)
                strTitle = strTitle.Mid(static_cast<int>(strlen("：")));
        }
        strTitle.Trim();
        strText.Format("[%s] %s", item.m_strGoodsName.GetString(), strTitle.GetString());
    }
    else if (nType == 707 || nType == 710)
        strText = item.m_strTitle;
    else if (nType == 801)
        strText.Format("·%s：%s", item.m_strExtra.GetString(), item.m_strTitle.GetString());
    else
        strText.Format("·%s", item.m_strTitle.GetString());
    return strText;
}

// ---------------------------------------------------------------------------------------------
// Parameters and data

void CBlockNewsTitle::SetParamers(const PageParamMap& params)
{
    using newstitle::IsTrue;
    // The base class goes first because the _GetParameter calls below read what it has been given.
    CBlockWnd::SetParamers(params);
    m_strHeadTitle = _GetParameter("head_title");
    m_bShowHead = IsTrue(_GetParameter("show_head"));
    m_nHeadStyle = static_cast<BYTE>(atoi(_GetParameter("head_style")));
    m_bShowMoreBtn = IsTrue(_GetParameter("show_more_btn"));
    const CString strMoreImage = _GetParameter("more_btn_image");
    m_pMoreBtn->SetAttribute("background_image", strMoreImage);
    m_pMoreBtn->SetAttribute("background_image_mode", _GetParameter("more_btn_image_mode"));
    // The same image is kept twice: the button paints it, while m_imgMore lets Relayout measure it
    // to size the button.
    m_imgMore.strKey = strMoreImage;
    m_pMoreBtn->SetVisible(m_bShowMoreBtn != 0);
    m_bShowScroll = IsTrue(_GetParameter("show_scroll"));
    m_bShowPage = IsTrue(_GetParameter("show_page"));
    m_pager.SetParams(params);
    m_bShowDate = IsTrue(_GetParameter("show_date"));
    m_bShowTime = IsTrue(_GetParameter("show_time"));
    // At least 20, which also keeps the division by the line height in Relayout from meeting zero
    // when the parameter is missing.
    m_nLineHeight = std::max(20, atoi(_GetParameter("line_height")));
    m_bHighlightAlways = atoi(_GetParameter("show_highlight_anyway")) == 0 ? 1 : 0;
    m_bPopup = _GetParameter("show_content_style") == "popup" ? 1 : 0;
    m_imgHead.strKey = _GetParameter("head_titlem_image");
    const int nHeadHeight = atoi(_GetParameter("head_height"));
    // A missing or too small height becomes 30, not 20: 15 gives 30, while 20 stays 20.
    m_nHeadHeight = nHeadHeight < 20 ? 30 : nHeadHeight;
    for (int i = 0; i < CLR_COUNT; ++i)
    {
        // An empty parameter value keeps the key already set, so repeated calls change just the
        // colours that are named.
        if (newstitle::kColourParams[i][0] == '\0')
            continue;
        const CString strKey = _GetParameter(newstitle::kColourParams[i]);
        if (!strKey.IsEmpty())
            m_clrs[i].strKey = strKey;
    }
    if (const CString strKey = _GetParameter("head_text_font"); !strKey.IsEmpty())
        m_fonts[FONT_HEAD].strKey = strKey;
    if (const CString strKey = _GetParameter("text_font"); !strKey.IsEmpty())
        m_fonts[FONT_TEXT].strKey = strKey;
    // Unlike the two fonts above, a missing date font goes back to the default instead of keeping
    // the earlier key.
    const CString strDateFont = _GetParameter("datetime_font");
    m_fonts[FONT_DATE].strKey = strDateFont.IsEmpty() ? CString("song_12") : strDateFont;
    m_bFilter = IsTrue(_GetParameter("filter_byDateTime"));
    const long nGoods = atol(_GetParameter("goodsid"));
    // 0 stands for no goods here, whether the parameter is missing, not a number or really 0.
    m_dwGoodsID = nGoods == 0 ? kNoGoods : static_cast<DWORD>(nGoods);
    m_nHeadAlign = static_cast<BYTE>(atoi(_GetParameter("head_draw_style")));
    // Without this parameter the strip kind stays as it was. GiveScanParams skips strips that have
    // no window yet; WM_CREATE calls it again for them.
    if (const auto it = params.find("scanwnd_style"); it != params.end())
    {
        m_nScanKind = static_cast<signed char>(atoi(it->second));
        if (m_nScanKind > 0)
            GiveScanParams();
    }
    // Comes last, so a provider created for the type receives a block whose other parameters are
    // already in place.
    SetNewsType(atoi(_GetParameter("news_type")));
}

// Swaps the provider for one of the new type without asking for titles; callers follow with
// RequestTitles when they want them. The same type again keeps the present provider, and type 0
// leaves the block with none.
void CBlockNewsTitle::SetNewsType(int nType)
{
    // Narrowed to 16 bits before the comparison, so the value compared is the one that is stored.
    const int nNew = static_cast<std::int16_t>(nType);
    if (nNew == m_nNewsType)
        return;
    m_nNewsType = nNew;
    m_pProvider.reset();
    if (nNew != 0)
        m_pProvider.reset(news::CreateNewsTitleData(this, nNew));
}

// Takes a list from outside in place of a provider's answer. The items are copied, and their read
// flags are set anew from the read records, whatever the caller had in them.
void CBlockNewsTitle::SetTitles(const CSortArray<news::CNewsTitle>& arTitles)
{
    m_bLoading = 0;
    m_arTitles.RemoveAll();
    // Direction is set on the empty array before the first Add. The lists built for a single item
    // or for the visible rows pass 1 to the constructor instead.
    m_arTitles.SetDirection(0);
    m_nCursor = 0;
    m_nTopRow = 0;
    news::CNewsRecord& marks = news::CNewsRecord::GetInstance();
    for (INT_PTR i = 0; i < arTitles.GetSize(); ++i)
    {
        news::CNewsTitle item = arTitles[i];
        item.m_bRead = marks.IsRead(item) >= 0 ? 1 : 0;
        m_arTitles.Add(item);
    }
    // A list handed in this way scrolls, even when the layout did not ask for a scroll bar.
    m_bShowScroll = 1;
    RefreshList();
}

// Gives the first title when the cursor is on no row, as in popup mode before a choice. With an
// empty list the argument is left untouched, so the caller should pass one in a known state.
void CBlockNewsTitle::GetCurrentTitle(news::CNewsTitle& out) const
{
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    if (list.GetSize() == 0)
        return;
    out = m_nCursor >= 0 && m_nCursor < list.GetSize() ? list[m_nCursor] : list[0];
}

// Returns 1 when the goods were taken over and 0 when nothing changed. The new ID has to be stored
// before RequestTitles, which writes it into the request.
int CBlockNewsTitle::SetGoods(DWORD dwGoodsID)
{
    if (m_nNewsType == 0 || dwGoodsID == m_dwGoodsID)
        return 0;
    CBlockWnd::SetGoods(dwGoodsID);
    m_dwGoodsID = dwGoodsID;
    // In popup mode no row is selected for the new goods until the user picks one.
    if (m_bPopup)
        m_nCursor = -1;
    // Lists 707 and 710 do not depend on the goods: their request carries no goods ID, so another
    // one would bring the same titles.
    if (m_nNewsType != 707 && m_nNewsType != 710)
        RequestTitles();
    return 1;
}

LRESULT CBlockNewsTitle::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == newstitle::kWatchlistChanged)
    {
        // Only lists 707 and 710 react, and only while visible; a hidden one does not note the
        // change for later.
        if ((m_nNewsType == 707 || m_nNewsType == 710) && ::IsWindow(m_hWnd) && IsWindowVisible())
            RequestTitles();
        return 0;
    }
    return CBlockWnd::DoMessage(nMsg, wParam, lParam);
}

// Sends the request for the present type and goods and returns at once; the titles are collected
// in OnTitlesUpdated. A hidden block just notes that it owes a request, which WM_SHOWWINDOW and
// kRequestShown pick up.
void CBlockNewsTitle::RequestTitles()
{
    if (!::IsWindow(m_hWnd) || m_nNewsType == 0)
        return;
    if (!IsWindowVisible())
    {
        m_bRequestWhenShown = TRUE;
        return;
    }
    m_bRequestWhenShown = FALSE;
    // Type 102 has no request for these goods, so the list is emptied and the loading mark
    // cleared; the block then shows the text for no news instead of waiting.
    if (IsIndexGoods(m_dwGoodsID) && m_nNewsType == 102)
    {
        m_arTitles.RemoveAll();
        m_bLoading = 0;
        RefreshList();
        RepaintList();
        return;
    }
    // Covers the case where the provider could not be created when the type was set.
    if (!m_pProvider)
        m_pProvider.reset(news::CreateNewsTitleData(this, m_nNewsType));
    if (!m_pProvider)
        return;
    // Set and painted before the request goes out, so an empty list shows the loading text while
    // it waits.
    m_bLoading = 1;
    RepaintList();
    CBuffer buffer;
    buffer.Initialize(1024, TRUE);
    // The fields and their order depend on the type, and the integer widths are part of the
    // layout. Types without a case send an empty body.
    switch (m_nNewsType)
    {
    case 101:
    case 102:
        buffer.WriteInt(static_cast<INT32>(m_dwGoodsID));
        buffer.WriteShort(1);
        buffer.WriteShort(kItemLimit);
        break;
    case 700:
        buffer.WriteInt(static_cast<INT32>(m_dwGoodsID));
        break;
    case 701:
        buffer.WriteShort(50);
        buffer.WriteShort(50);
        break;
    case 802:
        buffer.WriteShort(80);
        break;
    default:
        break;
    }
    m_pProvider->Request(buffer);
}

void CBlockNewsTitle::OnTitlesUpdated()
{
    // SetNewsType may have dropped the provider and created no other, and then there is nothing to
    // read from.
    if (!m_pProvider)
        return;
    m_bLoading = 0;
    m_arTitles.RemoveAll();
    m_arTitles.SetDirection(0);
    m_pProvider->GetTitles(m_arTitles);
    news::CNewsRecord& marks = news::CNewsRecord::GetInstance();
    // The read flags are looked up in the local records after the titles arrive and before
    // RefreshList, because the filtered list copies the items with their flags.
    for (INT_PTR i = 0; i < m_arTitles.GetSize(); ++i)
        m_arTitles[i].m_bRead = marks.IsRead(m_arTitles[i]) >= 0 ? 1 : 0;
    RefreshList();
}

// Brings everything derived from m_arTitles up to date: length limit, filtered copy, count, cursor
// and layout. It has to follow any change of the titles or the filter range. Outside popup mode it
// also opens the title under the cursor, so a refreshed list makes the page show an article
// without a click.
void CBlockNewsTitle::RefreshList()
{
    m_arFiltered.RemoveAll();
    m_arFiltered.SetDirection(0);
    // Cuts from the tail, so the first kItemLimit titles in list order remain.
    if (m_arTitles.GetSize() > kItemLimit)
        m_arTitles.RemoveAt(kItemLimit, m_arTitles.GetSize() - kItemLimit);
    // Both ends at 0 mean that no range has been chosen. Otherwise both ends count: 20240101 to
    // 20240131 keeps an item of 20240131 and drops one of 20240201.
    if (m_bFilter && (m_nFilterBegin != 0 || m_nFilterEnd != 0))
    {
        for (INT_PTR i = 0; i < m_arTitles.GetSize(); ++i)
        {
            const int nDate = newstitle::ItemDate(m_arTitles[i].m_strDateTime);
            if (nDate >= m_nFilterBegin && nDate <= m_nFilterEnd)
                m_arFiltered.Add(m_arTitles[i]);
        }
    }
    // Counted here as well as in Relayout, because Relayout returns early for a hidden block and
    // the cursor check below needs the new count.
    m_nCount = static_cast<int>(GetShownList().GetSize());
    if (!m_bPopup && (m_nCursor < 0 || m_nCursor >= m_nCount))
        m_nCursor = 0;
    Relayout();
    if (!m_bPopup)
        OpenTitle(m_nCursor, 1);
}

// Opens one title of the shown list. An index outside the list is ignored, so callers may pass a
// cursor of -1 or the cursor of an empty list unchecked. bShowReader matters in popup mode alone;
// in the other mode the page is told either way.
void CBlockNewsTitle::OpenTitle(int nIndex, int bShowReader)
{
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    if (nIndex < 0 || nIndex >= list.GetSize())
        return;
    // A copy, because the page or the reader may replace the list while it handles the title,
    // which would leave a reference into the array dangling.
    news::CNewsTitle item = list[nIndex];
    CountUserAction(newstitle::kUaOpenItem, 0);
    if (m_bPopup)
    {
        // The big-event list tells its page whatever name its layout gives it.
        if (dynamic_cast<CBlockBigEventNews*>(this) != nullptr && m_pPage != nullptr &&
            item.m_nSeq != 0)
            m_pPage->DoMessage(WM_NEWS_BIGEVENT_SELECTED, static_cast<WPARAM>(item.m_nSeq),
                               reinterpret_cast<LPARAM>(static_cast<CBlockWnd*>(this)));
        if (bShowReader == 1)
        {
            CSortArray<news::CNewsTitle> arOne(1);
            arOne.Add(item);
            if (CDlgNewsContent* pReader = CDlgNewsContent::GetInstance())
                pReader->ShowNews(m_hWnd, arOne, 0);
        }
        return;
    }
    // SendMessage returns after the page has handled the title, so passing the address of a local
    // is enough; a posted message would arrive after it had gone.
    if (m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->SendMessage(WM_NEWS_LIST_PICKED, reinterpret_cast<WPARAM>(&item), 0);
}

// Picks the page by type first and goods second. Types 707 and 710 go to the news page with tab
// 102, goods that pass IsIndexGoods go there with tab 101 unless the type is 806, and the rest go
// to the page for a single goods.
void CBlockNewsTitle::OnMoreClicked(CButtonUI*)
{
    if (m_nNewsType == 707 || m_nNewsType == 710)
    {
        auto* pParams =
            new (std::nothrow) PageParamMap{{"news_type", newstitle::Number(m_nNewsType)},
                                            {"news_tabid", "102"},
                                            {"scanwnd_style", "2"}};
        if (pParams)
            newstitle::PostGoto("page_news", pParams);
        return;
    }
    if (IsIndexGoods(m_dwGoodsID) && m_nNewsType != 806)
    {
        auto* pParams = new (std::nothrow)
            PageParamMap{{"news_type", newstitle::Number(m_nNewsType)}, {"news_tabid", "101"}};
        if (pParams)
            newstitle::PostGoto("page_news", pParams);
        return;
    }
    PostScanNewsPage(m_dwGoodsID);
}

// Chooses the type the target page opens with, the first match winning. Goods 5500001 give 806,
// goods 2002005 keep this block's type, other goods give 700 if this block shows 802 or 700, and
// everything else gives 102.
void CBlockNewsTitle::PostScanNewsPage(DWORD dwGoodsID)
{
    int nType = 102;
    if (IsIndexGoods(dwGoodsID))
        nType = 806;
    else if (dwGoodsID / 1000 >= 2001 && dwGoodsID / 1000 <= 2003)
        nType = m_nNewsType;
    else if (m_nNewsType == 802 || m_nNewsType == 700)
        nType = 700;
    auto* pParams = new (std::nothrow)
        PageParamMap{{"news_type", newstitle::Number(nType)},
                     {"goodsid", newstitle::Number(static_cast<long>(dwGoodsID))}};
    if (pParams)
        newstitle::PostGoto("page_scannews", pParams);
}

// ---------------------------------------------------------------------------------------------
// Window messages

LRESULT CBlockNewsTitle::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // A base result of -1 means the window will not be created, so no child is made for it.
        // The IsWindow tests keep a child that already exists from being created twice.
        if (lResult != -1 && !::IsWindow(m_scrollBar.GetSafeHwnd()))
            m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this,
                               static_cast<UINT>(-1));
        if (lResult != -1)
        {
            if (!::IsWindow(m_scan.GetSafeHwnd()))
                m_scan.Create(this);
            if (!::IsWindow(m_scanZX.GetSafeHwnd()))
                m_scanZX.Create(this);
            if (!::IsWindow(m_scanGG.GetSafeHwnd()))
                m_scanGG.Create(this);
            // Parameters given before the window was made reach the strips now.
            if (m_nScanKind > 0)
                GiveScanParams();
        }
        return lResult;
    }
    case WM_TIMER:
        if (wParam == kOpenTimer)
        {
            // A Windows timer repeats until it is killed, and this one should open a title once.
            // It is killed before OpenTitle, so it cannot fire again if opening the title runs a
            // message loop.
            KillTimer(kOpenTimer);
            OpenTitle(m_nCursor, 1);
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        if (wParam && m_bRequestWhenShown)
            PostMessage(newstitle::kRequestShown, 0, 0);
        break;
    case newstitle::kRequestShown:
        // Checked again because the block may have been hidden, or the request already sent,
        // between the post and now.
        if (m_bRequestWhenShown && IsWindowVisible())
            RequestTitles();
        return 0;
    case WM_VSCROLL:
        // The high word is turned into a signed number before it widens to the int position.
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        // The page hands the wheel to its active block; a block on its own scrolls itself.
        if (m_pPage == nullptr || m_pPage->GetSafeHwnd() == nullptr)
        {
            HandleMouseWheel(0, GET_WHEEL_DELTA_WPARAM(wParam), CPoint(0, 0));
            return 0;
        }
        break;
    case WM_NEWS_PREV_NEXT:
        return OnPrevNext(wParam, lParam);
    case WM_NEWS_ITEM_READ:
        return OnItemRead(wParam);
    case WM_NEWS_READER_CLOSED:
        SetFocus();
        // On this page the block gives up its active look when the reader closes; DrawRow then
        // drops the highlight unless m_bHighlightAlways is set.
        if (m_pPage != nullptr && m_pPage->GetPageName().CompareNoCase("page_chart") == 0)
        {
            m_bActive = 0;
            Invalidate(FALSE);
        }
        return 0;
    case WM_NEWS_SCAN_SEARCH:
        OnScanSearch();
        return 0;
    case WM_NEWS_SCAN_TYPE:
        OnScanType(wParam);
        return 0;
    case WM_NEWS_SCAN_GOODS:
        OnScanGoods();
        return 0;
    default:
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// Moves to the title before or after the one being read: lParam 0 means previous, 1 means next.
// The step starts from the item in the message, not from the cursor, which may have moved since.
LRESULT CBlockNewsTitle::OnPrevNext(WPARAM wParam, LPARAM lParam)
{
    news::CNewsTitle* pItem =
        news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(wParam));
    if (pItem == nullptr)
        return -1;
    // Once taken from the queue the item belongs to this call, and the pointer frees it on each
    // way out.
    std::unique_ptr<news::CNewsTitle> owned(pItem);
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    const int nFound = list.Find(*pItem);
    if (nFound < 0)
        return -1;
    if (lParam == 0 || lParam == 1)
    {
        // Stops at both ends without wrapping: in a list of 10, next from index 9 stays at 9 and
        // opens that title again.
        m_nCursor = lParam == 0 ? std::max(0, nFound - 1) : std::min(m_nCount - 1, nFound + 1);
        if (m_nRowsPerPage > 0)
        {
            // The page turns just when the new row lies on another one: with 10 rows to a page,
            // going from index 9 to 10 moves from page 0 to page 1.
            const int nPage = m_nCursor / m_nRowsPerPage;
            if (nPage != m_nPageIndex)
            {
                m_nPageIndex = nPage;
                UpdateVisibleRange();
            }
        }
        RepaintClient();
        OpenTitle(m_nCursor, 1);
    }
    return 0;
}

LRESULT CBlockNewsTitle::OnItemRead(WPARAM wParam)
{
    news::CNewsTitle* pItem =
        news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(wParam));
    if (pItem == nullptr)
        return -1;
    std::unique_ptr<news::CNewsTitle> owned(pItem);
    if (const int i = m_arTitles.Find(*pItem); i >= 0)
        m_arTitles[i].m_bRead = 1;
    // The filtered list holds copies, so the flag has to be set there too or the row on view would
    // keep its unread colour.
    if (m_bFilter)
        if (const int i = m_arFiltered.Find(*pItem); i >= 0)
            m_arFiltered[i].m_bRead = 1;
    return 0;
}

void CBlockNewsTitle::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (::IsWindow(m_hWnd))
        Relayout();
}

// Turns the keys stored by the constructor and SetParamers into images, colour values and fonts.
// It has to run again after a key or the skin changes, as drawing uses just the resolved values.
void CBlockNewsTitle::ResolveSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->GetAppImage(m_imgMore);
    pSkin->GetAppImage(m_imgHead);
    for (_tagColorItem& item : m_clrs)
        pSkin->GetAppColor(item);
    for (_tagFontItem& item : m_fonts)
        pSkin->GetAppFont(item);
}

// Resolves this block's own values first, then lets the children load theirs. Each child window is
// tested because it is created in WM_CREATE and may be missing.
void CBlockNewsTitle::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    ResolveSkin();
    Invalidate(FALSE);
    m_pMoreBtn->OnSkinChanged();
    if (::IsWindow(m_scrollBar.GetSafeHwnd()))
        m_scrollBar.LoadSkin();
    m_pager.OnSkinChanged();
    if (::IsWindow(m_scan.GetSafeHwnd()))
    {
        m_scan.LoadSkin();
        m_scan.Invalidate(FALSE);
    }
    if (::IsWindow(m_scanZX.GetSafeHwnd()))
    {
        m_scanZX.LoadSkin();
        m_scanZX.Invalidate(FALSE);
    }
    if (::IsWindow(m_scanGG.GetSafeHwnd()))
    {
        m_scanGG.LoadSkin();
        m_scanGG.Invalidate(FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void CBlockNewsTitle::Relayout()
{
    // A hidden block keeps its old rectangles and needs another Relayout once it is visible.
    if (!IsVisible() || !::IsWindow(m_hWnd))
        return;
    // An unset text colour shows that the skin has not been resolved yet. It must be done before
    // the head is laid out, since the button takes its size from the loaded image.
    if (m_clrs[CLR_TEXT].clrValue == SKIN_COLOR_UNSET)
        ResolveSkin();
    GetClientRect(&m_rcClient);
    m_rcList = m_rcClient;
    m_rcHead.SetRectEmpty();
    m_rcMore.SetRectEmpty();
    if (m_bShowHead)
    {
        m_rcHead = m_rcClient;
        m_rcHead.bottom = m_rcHead.top + m_nHeadHeight;
        m_rcList.top = m_rcHead.bottom;
        if (m_bShowMoreBtn && m_imgMore.pImage != nullptr && !m_imgMore.pImage->IsNull())
        {
            const int nWidth = m_imgMore.pImage->GetWidth();
            // A quarter of the image's height is the height of the button. With an image 80 high
            // and a head of 30 the button is 20 high and starts 5 below the top of the head.
            const int nHeight = m_imgMore.pImage->GetHeight() / 4;
            m_rcMore.right = m_rcClient.right - 11;
            m_rcMore.left = m_rcMore.right - nWidth;
            m_rcMore.top = m_rcHead.top + (m_nHeadHeight - nHeight) / 2;
            m_rcMore.bottom = m_rcMore.top + nHeight;
            m_pMoreBtn->SetPos(m_rcMore);
        }
    }
    m_rcScan.SetRectEmpty();
    // The strip is placed between the head and the list, so it needs the list's top after the head
    // has been taken off; only then does the list move down below the strip.
    PlaceScanWnd();
    if (m_nScanKind > 0 && !m_rcScan.IsRectEmpty())
        m_rcList.top = m_rcScan.bottom;
    m_rcPager.SetRectEmpty();
    if (m_bShowPage)
    {
        m_rcPager = m_rcClient;
        // The pager sits at the bottom but does not reach above the list's top, so in a very low
        // block the list height becomes 0 instead of negative.
        m_rcPager.top = std::max(m_rcList.top, m_rcClient.bottom - kPagerHeight);
        m_pager.SetArea(m_rcPager);
        m_pager.Layout();
        m_rcList.bottom = m_rcPager.top;
    }
    m_nCount = static_cast<int>(GetShownList().GetSize());
    if (m_nLineHeight != 0)
        m_nRowsPerPage = m_rcList.Height() / m_nLineHeight;
    // Without room for a single row the paging below would divide by zero, so the earlier visible
    // range is kept.
    if (m_nRowsPerPage < 1)
        return;
    // Pixels the rows leave over, to be shared out one to a row by GetRowRect. A list 205 high
    // with lines of 20 has 10 rows and 205 % 10 = 5 spare pixels.
    m_nSpare = m_rcList.Height() % m_nRowsPerPage;
    if (m_bShowScroll)
    {
        LayoutScrollBar();
        // The list gives up the width of the bar, so that dates and row fills do not run under it.
        if (m_bScrollShown)
            m_rcList.right = m_rcScroll.left;
    }
    // Follows the cursor, so a relayout shows the page with the selected title: cursor 23 with 10
    // rows to a page gives page 2, counted from 0.
    m_nPageIndex = m_nCursor >= 0 ? m_nCursor / m_nRowsPerPage : 0;
    UpdateVisibleRange();
    UpdateScrollBar();
    RepaintClient();
}

// Shows the one search strip that belongs to m_nScanKind. Nothing is placed until all three
// windows exist, and then the strip's rectangle stays empty and takes no room from the list.
void CBlockNewsTitle::PlaceScanWnd()
{
    CWnd* const strips[] = {&m_scan, &m_scanZX, &m_scanGG};
    for (CWnd* pStrip : strips)
        if (!::IsWindow(pStrip->GetSafeHwnd()))
            return;
    if (m_nScanKind > 0)
        m_rcScan = CRect(m_rcList.left + 2, m_rcList.top, m_rcList.right - 2,
                         m_rcList.top + (m_nScanKind == 1 ? CNewsScanWnd::kHeight : 48));
    // All are hidden first, so a changed kind does not leave the former strip on view.
    for (CWnd* pStrip : strips)
        pStrip->ShowWindow(SW_HIDE);
    if (m_nScanKind < 1 || m_nScanKind > 3)
        return;
    CWnd* pStrip = strips[m_nScanKind - 1];
    pStrip->MoveWindow(&m_rcScan, FALSE);
    pStrip->ShowWindow(SW_SHOW);
}

void CBlockNewsTitle::GiveScanParams()
{
    if (::IsWindow(m_scan.GetSafeHwnd()))
        m_scan.SetParams(m_mapParams);
    if (::IsWindow(m_scanGG.GetSafeHwnd()))
        m_scanGG.SetParams(m_mapParams);
}

// Searching filters the titles already held and asks for no new ones; the range comes from strip
// 1, so the other kinds are ignored.
void CBlockNewsTitle::OnScanSearch()
{
    if (m_nScanKind != 1 || !::IsWindow(m_scan.GetSafeHwnd()))
        return;
    int nBegin = 0;
    int nEnd = 0;
    m_scan.GetDateRange(nBegin, nEnd);
    SetFilterRange(nBegin, nEnd);
    RefreshList();
    Invalidate(FALSE);
}

// The message names the strip that sent it, and one that does not match the strip in use is
// dropped. Titles are asked for even when the type is the same as before.
void CBlockNewsTitle::OnScanType(WPARAM wKind)
{
    if (wKind == 1 && m_nScanKind == 1)
        SetNewsType(m_scan.GetNewsType());
    else if (wKind == 2 && m_nScanKind == 2)
        SetNewsType(m_scanZX.GetNewsType());
    else
        return;
    RequestTitles();
}

void CBlockNewsTitle::OnScanGoods()
{
    // Strip 1 changes this list in place, while strip 3 leaves it alone and goes to the page for
    // the goods picked. The type is set before the goods, because SetGoods sends the request with
    // the type in force.
    if (m_nScanKind == 1)
    {
        SetNewsType(m_scan.GetNewsType());
        // Forgotten first, so that the same goods picked again is asked for anew.
        m_dwGoodsID = static_cast<DWORD>(-1);
        SetGoods(static_cast<DWORD>(m_scan.GetGoodsID()));
    }
    else if (m_nScanKind == 3)
        PostScanNewsPage(static_cast<DWORD>(m_scanGG.GetGoodsID()));
}

void CBlockNewsTitle::LayoutScrollBar()
{
    m_bScrollShown = FALSE;
    m_rcScroll.SetRectEmpty();
    const int nBarWidth = ::GetSystemMetrics(SM_CXVSCROLL) - 3;
    // No bar when the titles fit on one page, or when the block is no wider than the bar itself.
    if (!m_bShowScroll || m_nRowsPerPage >= m_nCount || m_rcClient.Width() <= nBarWidth)
        return;
    m_bScrollShown = TRUE;
    m_rcScroll = CRect(m_rcClient.right - nBarWidth, m_bShowHead ? m_rcHead.bottom : m_rcClient.top,
                       m_rcClient.right, m_rcClient.bottom);
}

void CBlockNewsTitle::UpdateScrollBar()
{
    if (!::IsWindow(m_scrollBar.GetSafeHwnd()))
        return;
    // The unused bar is shrunk to nothing instead of hidden, so its window stays ready for the
    // next layout.
    if (!m_bScrollShown)
    {
        m_scrollBar.SetWindowPos(nullptr, 0, 0, 0, 0,
                                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOMOVE);
        return;
    }
    m_scrollBar.SetWindowPos(nullptr, m_rcScroll.left, m_rcScroll.top, m_rcScroll.Width(),
                             m_rcScroll.Height(), SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    // The highest top row that still fills the view: 25 titles with 10 rows give 15. OnVScroll
    // clamps to this value, so it has to follow each change of the count or the rows.
    m_nMaxTopRow = std::max(0, m_nCount - m_nRowsPerPage);
    if (m_nTopRow > m_nMaxTopRow)
        m_nTopRow = m_nMaxTopRow;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = m_nMaxTopRow;
    si.nPage = static_cast<UINT>(m_nRowsPerPage);
    si.nPos = std::max(0, m_nTopRow);
    m_scrollBar.SetScrollInfo(&si, TRUE);
}

// Works out the top and end rows for paging or for scrolling. When the range has changed, the
// titles now on view are passed to the content cache.
void CBlockNewsTitle::UpdateVisibleRange()
{
    if (m_nRowsPerPage <= 0)
        return;
    const int nOldTop = m_nTopRow;
    const int nOldEnd = m_nEndRow;
    if (m_bShowPage)
    {
        // Every item lies on some page: the page count follows the list.
        const int nPages = (m_nCount + m_nRowsPerPage - 1) / m_nRowsPerPage;
        m_pager.SetPageCount(nPages);
        // The list may have shrunk since the page was chosen. With 25 titles and 10 rows there are
        // 3 pages, so an index of 4 becomes 2, and rows 20 up to but not including 25 are shown.
        m_nPageIndex = nPages == 0 ? 0 : std::clamp(m_nPageIndex, 0, nPages - 1);
        m_pager.SetCurPage(m_nPageIndex);
        m_nTopRow = m_nPageIndex * m_nRowsPerPage;
        m_nEndRow = std::min(m_nCount, m_nTopRow + m_nRowsPerPage);
    }
    else
    {
        m_nPageIndex = 0;
        if (m_nCursor < 0 || m_nCursor >= m_nCount)
            m_nCursor = -1;
        if (m_nCursor == -1)
        {
            m_nTopRow = 0;
            m_nEndRow = std::min(m_nCount, m_nRowsPerPage);
        }
        else
        {
            // When scrolling, the top row is kept as it is, and the end row is worked out from it.
            m_nTopRow = std::max(m_nTopRow, 0);
            m_nEndRow = std::min(m_nCount, m_nTopRow + m_nRowsPerPage);
            if (m_nCursor >= m_nEndRow)
                m_nCursor = 0;
        }
    }
    if (m_nTopRow != nOldTop || m_nEndRow != nOldEnd)
        QueueVisibleTitles();
}

// Gives the visible titles to the content cache, so that their articles can be at hand before one
// is opened. An empty or inconsistent range is refused, which keeps the loop within the list.
void CBlockNewsTitle::QueueVisibleTitles()
{
    if (m_nTopRow < 0 || m_nTopRow > m_nEndRow || m_nEndRow > m_nCount || m_nTopRow == m_nEndRow)
        return;
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    CSortArray<news::CNewsTitle> arOnView(1);
    for (int i = m_nTopRow; i < m_nEndRow; ++i)
        arOnView.Add(list[i]);
    if (news::CNewsContentCacher* pCacher = news::CNewsContentCacher::GetInstance())
        pCacher->AddTitles(arOnView);
}

// Takes a row counted from the top of the view, not an index into the list. The first m_nSpare
// rows are one pixel taller, which spreads the leftover height.
CRect CBlockNewsTitle::GetRowRect(int nScreenRow) const
{
    CRect rc(m_rcList.left, 0, m_rcList.right, 0);
    if (nScreenRow < m_nSpare)
    {
        rc.top = m_rcList.top + nScreenRow * (m_nLineHeight + 1);
        rc.bottom = rc.top + m_nLineHeight + 1;
    }
    else
    {
        // The taller rows above add m_nSpare pixels in all. With lines of 20 and 5 spare pixels,
        // row 4 covers 84 to 105 and row 5 starts at 5 + 5 * 20 = 105, so no gap appears.
        rc.top = m_rcList.top + m_nSpare + nScreenRow * m_nLineHeight;
        rc.bottom = rc.top + m_nLineHeight;
    }
    rc.bottom = std::min(rc.bottom, m_rcList.bottom);
    return rc;
}

// Returns the index in the list, or -1 for no row. It uses the same rectangles as the drawing, so
// a click meets the row that is seen there.
int CBlockNewsTitle::HitTestRow(int x, int y) const
{
    for (int i = std::max(0, m_nTopRow); i < m_nEndRow; ++i)
        if (GetRowRect(i - m_nTopRow).PtInRect(CPoint(x, y)))
            return i;
    return -1;
}

// Turns the view without moving the cursor, so the selected title may lie on a page that is not on
// view.
void CBlockNewsTitle::OnPrevPage()
{
    if (m_nPageIndex < 1)
        return;
    --m_nPageIndex;
    UpdateVisibleRange();
    RepaintClient();
}

void CBlockNewsTitle::OnNextPage()
{
    if (m_nPageIndex >= m_pager.GetPageCount() - 1)
        return;
    ++m_nPageIndex;
    UpdateVisibleRange();
    RepaintClient();
}

// The position of a tab in the bar is its page index. A click on the current page finds no match
// and changes nothing.
void CBlockNewsTitle::OnPageTab(CTabItemUI* pItem)
{
    CTabUI& tabs = m_pager.GetTabs();
    for (int i = 0; i < tabs.GetItemCount(); ++i)
    {
        if (tabs.GetItem(i) == pItem && i != m_nPageIndex)
        {
            m_nPageIndex = i;
            UpdateVisibleRange();
            RepaintClient();
            return;
        }
    }
}

void CBlockNewsTitle::RepaintList()
{
    if (!::IsWindow(m_hWnd))
        return;
    InvalidateRect(&m_rcList, FALSE);
    // Paints at once instead of waiting for the queue, so the loading text and hover changes show
    // before the work that follows.
    CWnd::UpdateWindow();
}

void CBlockNewsTitle::RepaintClient()
{
    if (!::IsWindow(m_hWnd))
        return;
    Invalidate(FALSE);
    CWnd::UpdateWindow();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CBlockNewsTitle::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC);
    // Text is drawn without its own background, or it would paint over the fills of the hovered
    // and selected rows.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    DrawHead(pDC);
    DrawPager(pDC);
    DrawList(pDC);
    pDC->SetBkMode(nOldMode);
}

void CBlockNewsTitle::DrawHead(CDC* pDC)
{
    if (!m_bShowHead)
        return;
    CFont* pOld = m_fonts[FONT_HEAD].pFont ? pDC->SelectObject(m_fonts[FONT_HEAD].pFont) : nullptr;
    pDC->SetTextColor(m_clrs[CLR_HEAD_TEXT].clrValue);
    const UINT nAlign = m_nHeadAlign == 1 ? DT_CENTER : m_nHeadAlign == 2 ? DT_RIGHT : DT_LEFT;
    CRect rcText = m_rcHead;
    rcText.left += m_nIndent;
    // In style 1 the image is the ground of the head and has to be drawn before the title. An
    // image taller than the head is cut at the head's height.
    if (m_nHeadStyle == 1 && m_imgHead.pImage != nullptr && !m_imgHead.pImage->IsNull())
    {
        const CRect rcSrc(0, 0, m_imgHead.pImage->GetWidth(),
                          std::min(m_nHeadHeight, m_imgHead.pImage->GetHeight()));
        DrawUIImage(pDC, m_imgHead.pImage, rcSrc, m_rcHead, UI_IMAGE_FILL);
    }
    pDC->DrawText(m_strHeadTitle, &rcText,
                  nAlign | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (m_nHeadStyle != 1)
    {
        CPen pen(PS_SOLID, 1, m_clrs[CLR_HEAD_LINE].clrValue);
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(m_rcHead.left + m_nIndent + 1, m_rcHead.bottom - 1);
        pDC->LineTo(m_rcHead.right - 10, m_rcHead.bottom - 1);
        // The old pen goes back before the local one is destroyed at the end of this block, as GDI
        // does not delete a pen that is still selected.
        pDC->SelectObject(pOldPen);
    }
    if (pOld)
        pDC->SelectObject(pOld);
    if (m_bShowMoreBtn && m_pMoreBtn->IsVisible())
        m_pMoreBtn->Paint(pDC);
}

void CBlockNewsTitle::DrawPager(CDC* pDC)
{
    if (m_bShowPage)
        m_pager.Paint(pDC);
}

void CBlockNewsTitle::DrawList(CDC* pDC)
{
    // Too low for a readable line: with lines of 20 nothing is drawn below 15 pixels.
    if (m_rcList.Height() < m_nLineHeight - 5)
        return;
    if (GetShownList().GetSize() == 0)
    {
        CFont* pOld =
            m_fonts[FONT_TEXT].pFont ? pDC->SelectObject(m_fonts[FONT_TEXT].pFont) : nullptr;
        pDC->SetTextColor(m_clrs[CLR_TEXT].clrValue);
        CRect rc = m_rcList;
        pDC->DrawText(m_bLoading ? newstitle::kLoadingText : newstitle::kEmptyText, &rc,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (pOld)
            pDC->SelectObject(pOld);
        return;
    }
    for (int i = std::max(0, m_nTopRow); i < m_nEndRow; ++i)
        DrawRow(pDC, i);
}

// Paints one row in a fixed order: fills first, then the date, then the title in the width the
// date leaves.
void CBlockNewsTitle::DrawRow(CDC* pDC, int nIndex)
{
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    if (pDC == nullptr || nIndex < 0 || nIndex >= list.GetSize())
        return;
    const news::CNewsTitle& item = list[nIndex];
    CRect rc = GetRowRect(nIndex - m_nTopRow);
    if (nIndex == m_nHover)
        pDC->FillSolidRect(CRect(rc.left, rc.top + 1, rc.right, rc.bottom - 1),
                           m_clrs[CLR_HOVER_BG].clrValue);
    COLORREF clrDate = m_clrs[CLR_DATE].clrValue;
    COLORREF clrTitle = m_clrs[CLR_TEXT].clrValue;
    // Drawn after the hover fill, so a selected row under the mouse looks selected. The read
    // colour is used when the row is neither selected nor hovered.
    if (nIndex == m_nCursor && (m_bHighlightAlways || m_bActive))
    {
        pDC->FillSolidRect(&rc, m_clrs[CLR_SELECT_BG].clrValue);
        clrDate = clrTitle = m_clrs[CLR_SELECT_TEXT].clrValue;
    }
    else if (item.m_bRead && nIndex != m_nHover)
        clrDate = clrTitle = m_clrs[CLR_READ_TEXT].clrValue;
    rc.left += m_nIndent;
    if (m_bShowDate)
    {
        // Goods 0 would pass IsIndexGoods, so it is ruled out first. The time of day is dropped
        // for types 101, 102 and 803, and for index goods in any type but 701.
        const bool bIndex = m_dwGoodsID != 0 && IsIndexGoods(m_dwGoodsID);
        const bool bTime = m_bShowTime && m_nNewsType != 101 && m_nNewsType != 102 &&
                           m_nNewsType != 803 && (!bIndex || m_nNewsType == 701);
        const CString strDate = DateText(item.m_strDateTime, bTime, newstitle::CurrentYear());
        CFont* pOld =
            m_fonts[FONT_DATE].pFont ? pDC->SelectObject(m_fonts[FONT_DATE].pFont) : nullptr;
        pDC->SetTextColor(clrDate);
        CRect rcDate = rc;
        rcDate.right -= 10;
        pDC->DrawText(strDate, &rcDate, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Measured while the date font is still selected, as the title's font would give another
        // width. With a right edge of 300 and a date 60 wide, the date ends at 290 and the title
        // at 290 - 60 - 10 = 220.
        const CSize size = pDC->GetTextExtent(strDate);
        rc.right = rcDate.right - size.cx - 10;
        if (pOld)
            pDC->SelectObject(pOld);
    }
    CFont* pOld = m_fonts[FONT_TEXT].pFont ? pDC->SelectObject(m_fonts[FONT_TEXT].pFont) : nullptr;
    pDC->SetTextColor(clrTitle);
    pDC->DrawText(TitleText(item, m_nNewsType), &rc,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (pOld)
        pDC->SelectObject(pOld);
}

// ---------------------------------------------------------------------------------------------
// Input

int CBlockNewsTitle::HoverRowAtCursor() const
{
    POINT pt{};
    if (!::GetCursorPos(&pt) || !::IsWindow(m_hWnd))
        return -1;
    ::ScreenToClient(m_hWnd, &pt);
    if (!m_rcList.PtInRect(pt))
        return -1;
    return HitTestRow(pt.x, pt.y);
}

// Returns TRUE for keys it has dealt with. Home, End and the page keys work on the scrolled or the
// paged view; the arrows move the cursor and bring it into view.
BOOL CBlockNewsTitle::HandleKeyDown(UINT nChar, UINT, UINT)
{
    switch (nChar)
    {
    case VK_RETURN:
        if (m_bPopup)
            OpenTitle(m_nCursor, 1);
        return TRUE;
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    {
        if (m_bShowScroll && m_bScrollShown && m_nCount > 0 && m_nRowsPerPage > 0)
        {
            const int nOldTop = m_nTopRow, nOldEnd = m_nEndRow, nOldCursor = m_nCursor;
            if (nChar == VK_HOME)
            {
                m_nTopRow = 0;
                m_nEndRow = std::min(m_nCount, m_nRowsPerPage);
                m_nCursor = 0;
            }
            else if (nChar == VK_END)
            {
                m_nEndRow = m_nCount;
                m_nTopRow = std::max(0, m_nCount - m_nRowsPerPage);
                m_nCursor = m_nCount - 1;
            }
            else
            {
                // Page keys move by whole pages, even from a position between two. With 25 titles
                // and 10 rows, Page Down from top row 7 goes to 10, and Page Up from 15 goes to 0.
                // The cursor stays where it is.
                const int nPage = nChar == VK_PRIOR ? std::max(0, m_nTopRow / m_nRowsPerPage - 1)
                                                    : std::min(m_nTopRow / m_nRowsPerPage + 1,
                                                               (m_nCount - 1) / m_nRowsPerPage);
                m_nTopRow = nPage * m_nRowsPerPage;
                m_nEndRow = std::min(m_nCount, m_nTopRow + m_nRowsPerPage);
                m_nPageIndex = nPage;
            }
            if (m_nTopRow != nOldTop || m_nEndRow != nOldEnd)
            {
                UpdateScrollBar();
                RepaintClient();
                QueueVisibleTitles();
            }
            if (m_nCursor != nOldCursor)
            {
                // Painted again for the case where the cursor moved but the rows on view did not.
                RepaintClient();
                if (!m_bPopup)
                    OpenTitle(m_nCursor, 1);
            }
        }
        else if (m_bShowPage)
        {
            if (nChar == VK_PRIOR || nChar == VK_NEXT)
            {
                if (nChar == VK_PRIOR && m_nPageIndex >= 1)
                    --m_nPageIndex;
                else if (nChar == VK_NEXT && m_nPageIndex < m_pager.GetPageCount() - 1)
                    ++m_nPageIndex;
                // Sets the rows from the page index and queues the new titles itself, so nothing
                // is queued here.
                UpdateVisibleRange();
                RepaintClient();
            }
        }
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    {
        if (m_nCount <= 0 || m_nRowsPerPage <= 0)
            return FALSE;
        const int nOldTop = m_nTopRow, nOldEnd = m_nEndRow, nOldCursor = m_nCursor;
        // Works from a cursor of -1 too: both directions then land on row 0. At the ends the
        // cursor stays put.
        if (nChar == VK_LEFT || nChar == VK_UP)
            m_nCursor = std::max(0, m_nCursor - 1);
        else
            m_nCursor = std::min(m_nCount - 1, m_nCursor + 1);
        if (m_bShowScroll || m_bPopup)
        {
            // Scrolls just far enough to show the cursor. With rows 0 to 9 on view, moving to 10
            // gives an end row of 11 and a top row of 1.
            if (m_nCursor < m_nTopRow)
            {
                m_nTopRow = m_nCursor;
                m_nEndRow = std::min(m_nCount, m_nTopRow + m_nRowsPerPage);
            }
            else if (m_nCursor >= m_nEndRow)
            {
                m_nEndRow = std::min(m_nCount, m_nCursor + 1);
                m_nTopRow = std::max(0, m_nEndRow - m_nRowsPerPage);
            }
        }
        else
        {
            const int nPage = m_nCursor / m_nRowsPerPage;
            if (nPage != m_nPageIndex)
            {
                m_nPageIndex = nPage;
                UpdateVisibleRange();
            }
        }
        if (m_nTopRow != nOldTop || m_nEndRow != nOldEnd)
        {
            UpdateScrollBar();
            QueueVisibleTitles();
        }
        m_nHover = HoverRowAtCursor();
        RepaintList();
        // The title opens after a pause. Setting the same timer again restarts it, so holding an
        // arrow key opens the row it stops on and not each row passed.
        if (m_nCursor != nOldCursor && !m_bPopup && ::IsWindow(m_hWnd))
            SetTimer(kOpenTimer, kOpenDelayMs, nullptr);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Handles the bar's commands and, through SB_THUMBTRACK, any caller that names a target row in
// nPos. The target may lie outside the list, as it is clamped below.
void CBlockNewsTitle::OnVScroll(UINT nCode, int nPos)
{
    if (!m_bShowScroll || !m_bScrollShown)
        return;
    int nTop = m_nTopRow;
    switch (nCode)
    {
    case SB_LINEUP:
        --nTop;
        break;
    case SB_LINEDOWN:
        ++nTop;
        break;
    case SB_PAGEUP:
        nTop -= m_nRowsPerPage;
        break;
    case SB_PAGEDOWN:
        nTop += m_nRowsPerPage;
        break;
    case SB_TOP:
        nTop = 0;
        break;
    case SB_BOTTOM:
        nTop = m_nMaxTopRow;
        break;
    case SB_THUMBTRACK:
        nTop = nPos;
        break;
    default:
        break;
    }
    nTop = std::clamp(nTop, 0, std::max(0, m_nMaxTopRow));
    if (nTop == m_nTopRow)
        return;
    m_nTopRow = nTop;
    m_nEndRow = std::min(m_nCount, m_nTopRow + m_nRowsPerPage);
    if (::IsWindow(m_scrollBar.GetSafeHwnd()))
        m_scrollBar.SetScrollPos(m_nTopRow, TRUE);
    // The rows have moved under the mouse, so the hovered row is looked up again before painting.
    m_nHover = HoverRowAtCursor();
    RepaintList();
    QueueVisibleTitles();
}

BOOL CBlockNewsTitle::HandleMouseWheel(UINT, short zDelta, CPoint)
{
    if (!m_bShowScroll || !::IsWindow(m_scrollBar.GetSafeHwnd()))
        return FALSE;
    // One notch of the wheel moves one row. At top row 5 a delta of 240 gives 5 - 2 = 3, and
    // turning towards the user has a negative delta and moves down. A list that fits takes the
    // wheel without moving.
    if (m_bScrollShown)
        OnVScroll(SB_THUMBTRACK, m_nTopRow - zDelta / WHEEL_DELTA);
    return TRUE;
}

// Remembers the pressed row and opens nothing yet; LButtonUp does that. A press on the button
// returns early, so it does not make this block the active one.
void CBlockNewsTitle::LButtonDown(UINT nFlags, CPoint pt)
{
    if (m_bShowHead && m_rcHead.PtInRect(pt))
    {
        if (m_bShowMoreBtn && m_rcMore.PtInRect(pt))
        {
            m_pMoreBtn->OnLButtonDown(nFlags, pt);
            return;
        }
    }
    else if (m_bShowPage && m_rcPager.PtInRect(pt))
        m_pager.OnLButtonDown(nFlags, pt);
    else
        m_nPressed = HitTestRow(pt.x, pt.y);
    if (m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->SendMessage(WM_NEWSTITLE_ACTIVATED,
                             reinterpret_cast<WPARAM>(static_cast<CBlockWnd*>(this)), 0);
    CBlockWnd::LButtonDown(nFlags, pt);
}

void CBlockNewsTitle::LButtonUp(UINT nFlags, CPoint pt)
{
    if (!(m_bShowHead && m_rcHead.PtInRect(pt)))
    {
        if (m_bShowPage && m_rcPager.PtInRect(pt))
            m_pager.OnLButtonUp(nFlags, pt);
        else if (m_nPressed >= 0 && m_rcList.PtInRect(pt))
        {
            const int nRow = HitTestRow(pt.x, pt.y);
            // A title opens when the button is let go over the row where it went down, so dragging
            // off the row cancels the click.
            if (nRow == m_nPressed && nRow >= m_nTopRow && nRow < m_nEndRow)
            {
                m_nCursor = nRow;
                RepaintList();
                OpenTitle(m_nCursor, ClickShowsReader());
            }
        }
    }
    else if (m_bShowMoreBtn && m_rcMore.PtInRect(pt))
        m_pMoreBtn->OnLButtonUp(nFlags, pt);
    // Cleared after any release, so a later release without a press in the list cannot open a row.
    m_nPressed = -1;
    CBlockWnd::LButtonUp(nFlags, pt);
}

void CBlockNewsTitle::MouseMove(UINT nFlags, CPoint pt)
{
    // Cleared before the tests, so the hover goes out when the mouse is on the head, the pager or
    // an empty part of the list.
    m_nHover = -1;
    if (!(m_bShowHead && m_rcHead.PtInRect(pt)))
    {
        if (m_rcList.PtInRect(pt))
        {
            const int nRow = HitTestRow(pt.x, pt.y);
            if (nRow >= 0 && nRow < m_nCount)
                m_nHover = nRow;
        }
        else if (m_bShowPage)
            m_pager.OnMouseMove(nFlags, pt);
    }
    else if (m_bShowMoreBtn)
        m_pMoreBtn->OnMouseMove(nFlags, pt);
    RepaintList();
    CBlockWnd::MouseMove(nFlags, pt);
}

void CBlockNewsTitle::MouseLeave()
{
    m_nHover = -1;
    RepaintList();
    if (m_bShowMoreBtn)
        m_pMoreBtn->OnMouseLeave();
    if (m_bShowPage)
        m_pager.OnMouseLeave();
    CBlockWnd::MouseLeave();
}

// Gives null when there is no memory for the block; otherwise the caller gets a new object to look
// after.
CBlockWnd* NewBlockNewsTitle(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockNewsTitle(pPage, pItem);
}

// ---------------------------------------------------------------------------------------------
// CBlockBigEventNews

IMPLEMENT_DYNAMIC(CBlockBigEventNews, CBlockNewsTitle)

CBlockBigEventNews::CBlockBigEventNews(CPage* pPage, CPageItem* pItem)
    : CBlockNewsTitle(pPage, pItem)
{
    m_strHeadTitle = "重大事项";
}

// Does not ask for titles. The old events are cleared so that those of the former goods do not
// stay on view, and the loading text takes their place until the new list comes.
int CBlockBigEventNews::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 0;
    // The page brings the list of the new goods with SetTitles.
    m_bLoading = 1;
    m_arTitles.RemoveAll();
    m_arFiltered.RemoveAll();
    // Set by hand because Relayout, which would count the list, returns early while the block is
    // hidden.
    m_nCount = 0;
    Relayout();
    RepaintClient();
    return 0;
}

// Follows a selection made elsewhere, finding the event by its sequence number. It does not pass
// the selection on, so two lists cannot keep sending it to each other.
LRESULT CBlockBigEventNews::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg != WM_NEWS_BIGEVENT_SELECTED)
        return CBlockNewsTitle::DoMessage(nMsg, wParam, lParam);
    // This list's own selection coming back is dropped. Senders cast to CBlockWnd before storing
    // the pointer, and the same cast here makes the two comparable.
    if (reinterpret_cast<CBlockWnd*>(lParam) == static_cast<CBlockWnd*>(this))
        return 0;
    for (INT_PTR i = 0; i < m_arTitles.GetSize(); ++i)
    {
        if (m_arTitles[i].m_nSeq != static_cast<int>(wParam))
            continue;
        const int nFound = static_cast<int>(i);
        // A hidden list, or one already on this event, just records the cursor below and neither
        // scrolls nor repaints.
        if (nFound != m_nCursor && ::IsWindow(m_hWnd) && IsWindowVisible())
        {
            if (nFound < m_nTopRow)
                m_nTopRow = nFound;
            else if (nFound >= m_nEndRow)
            {
                m_nTopRow = nFound;
                // May run past the last title; RefreshList works the end row out again within the
                // count.
                m_nEndRow = nFound + m_nRowsPerPage;
            }
            m_nCursor = nFound;
            RefreshList();
            RepaintClient();
        }
        m_nCursor = nFound;
        break;
    }
    return 0;
}

// Tells the page which event is selected and names this list as the sender. A sequence number of 0
// identifies no event and is not sent.
void CBlockBigEventNews::TellPageOfCursor()
{
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    if (m_pPage == nullptr || m_nCursor < 0 || m_nCursor >= list.GetSize())
        return;
    if (const int nSeq = list[m_nCursor].m_nSeq; nSeq != 0)
        m_pPage->DoMessage(WM_NEWS_BIGEVENT_SELECTED, static_cast<WPARAM>(nSeq),
                           reinterpret_cast<LPARAM>(static_cast<CBlockWnd*>(this)));
}

BOOL CBlockBigEventNews::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Returned as unhandled, so the caller can use these keys for something else; Up and Down
    // still move through the list.
    if (nChar == VK_RETURN || nChar == VK_LEFT || nChar == VK_RIGHT)
        return FALSE;
    if (!CBlockNewsTitle::HandleKeyDown(nChar, nRepCnt, nFlags))
        return FALSE;
    // This list has no delayed open: the page hears of the new event at once.
    if (::IsWindow(m_hWnd))
        KillTimer(kOpenTimer);
    // Sent after the base class has moved the cursor, so the page hears of the new row.
    TellPageOfCursor();
    return TRUE;
}

LRESULT CBlockBigEventNews::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_LBUTTONDBLCLK:
    {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (m_nPressed >= 0 && m_rcList.PtInRect(pt))
        {
            const int nRow = HitTestRow(pt.x, pt.y);
            if (nRow >= m_nTopRow && nRow < m_nEndRow)
            {
                m_nCursor = nRow;
                RepaintList();
                OpenTitle(nRow, 1);
            }
        }
        return 0;
    }
    case WM_TIMER:
    case WM_NEWS_PREV_NEXT:
    case WM_NEWS_READER_CLOSED:
    case WM_NEWS_SCAN_SEARCH:
    case WM_NEWS_SCAN_TYPE:
    case WM_NEWS_SCAN_GOODS:
        // Not this list's messages.
        if (message == WM_TIMER && wParam == kOpenTimer)
            KillTimer(kOpenTimer);
        // Goes round the base class, whose handlers would open titles or change the filter, type
        // or goods of this list.
        return CWnd::DefWindowProc(message, wParam, lParam);
    default:
        return CBlockNewsTitle::WindowProc(message, wParam, lParam);
    }
}

// Differs from the base row in that the selected row is highlighted whether or not the block is
// active, its fill leaves 2 pixels free above and below, and a mark image stands in for the
// leading dot.
void CBlockBigEventNews::DrawRow(CDC* pDC, int nIndex)
{
    const CSortArray<news::CNewsTitle>& list = GetShownList();
    if (pDC == nullptr || nIndex < 0 || nIndex >= list.GetSize())
        return;
    const news::CNewsTitle& item = list[nIndex];
    CRect rc = GetRowRect(nIndex - m_nTopRow);
    if (nIndex == m_nHover)
        pDC->FillSolidRect(CRect(rc.left, rc.top + 2, rc.right, rc.bottom - 2),
                           m_clrs[CLR_HOVER_BG].clrValue);
    COLORREF clrText = m_clrs[CLR_TEXT].clrValue;
    if (nIndex == m_nCursor)
    {
        pDC->FillSolidRect(CRect(rc.left, rc.top + 2, rc.right, rc.bottom - 2),
                           m_clrs[CLR_SELECT_BG].clrValue);
        clrText = m_clrs[CLR_SELECT_TEXT].clrValue;
    }
    else if (item.m_bRead && nIndex != m_nHover)
        clrText = m_clrs[CLR_READ_TEXT].clrValue;
    rc.left += m_nIndent;
    rc.right -= 6;
    if (m_bShowDate)
    {
        const bool bIndex = m_dwGoodsID != 0 && IsIndexGoods(m_dwGoodsID);
        const bool bTime = m_bShowTime && m_nNewsType != 101 && m_nNewsType != 102 &&
                           m_nNewsType != 803 && (!bIndex || m_nNewsType == 701);
        const CString strDate = DateText(item.m_strDateTime, bTime, newstitle::CurrentYear());
        CFont* pOld =
            m_fonts[FONT_DATE].pFont ? pDC->SelectObject(m_fonts[FONT_DATE].pFont) : nullptr;
        pDC->SetTextColor(clrText);
        CRect rcDate = rc;
        rcDate.right -= 10;
        pDC->DrawText(strDate, &rcDate, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        rc.right = rcDate.right - pDC->GetTextExtent(strDate).cx - 10;
        if (pOld)
            pDC->SelectObject(pOld);
    }
    CFont* pOld = m_fonts[FONT_TEXT].pFont ? pDC->SelectObject(m_fonts[FONT_TEXT].pFont) : nullptr;
    pDC->SetTextColor(clrText);
    CString strText;
    if (nIndex == m_nCursor)
    {
        CImage* pMark = CResourceManager::getInstance()->GetAppImage("chart_bigevent_normal");
        if (pMark != nullptr && !pMark->IsNull())
        {
            const int nTop = rc.top + (rc.Height() - pMark->GetHeight()) / 2;
            pMark->Draw(pDC->GetSafeHdc(), rc.left + 3, nTop);
            // The title moves right by the mark's width plus 6, so a mark 10 wide shifts it by 16.
            // Without the image the title starts at the indent with no dot.
            rc.left += pMark->GetWidth() + 6;
        }
        strText = item.m_strTitle;
    }
    else
        strText = "·" + item.m_strTitle;
    pDC->DrawText(strText, &rc,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (pOld)
        pDC->SelectObject(pOld);
}

// Like NewBlockNewsTitle, gives null when memory for the object is short.
CBlockWnd* NewBlockBigEventNews(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockBigEventNews(pPage, pItem);
}
