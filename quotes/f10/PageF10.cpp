/*
 * Runs the page that shows one stock's company information. Requests reach it three ways: page
 * parameters through SetParams, posted messages through WindowProc, and script calls through
 * LocalFunction, which turns its variants into text and leaves the work to CallLocalFunction.
 * Script calls that step to another goods or open a chart post the page's own messages, so they
 * end in the same WindowProc cases as other senders. Stepping starts from the context's current
 * goods and looks for a neighbour in m_goodsList, which SetParams fills from the context. Section
 * titles arrive as heap copies that the page has to delete, whether they are handled or still
 * waiting when the window goes.
 */
#include "quotes/f10/PageF10.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/text/CodePage.h"
#include "platform/win/base/TextCodec.h"
#include "quotes/f10/BlockF10.h"
#include "quotes/f10/BlockF10Tab.h"
#include "quotes/grid/GridSeams.h"
#include "quotes/compare/PageF10Compare.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CPageF10, CPage)

namespace pagef10
{

// The index goods of the concept, industry and region blocks (2001000 to 2003999).
bool IsBlockIndexGoods(DWORD dwGoodsID)
{
    // Integer division drops the last three digits: 2001000 and 2001999 both give 2001, while
    // 2004000 gives 2004 and is refused.
    const DWORD n = dwGoodsID / 1000;
    return n >= 2001 && n <= 2003;
}

// A decimal goods id as the functions and parameters give it; text that is no number gives 0.
DWORD GoodsIdOf(const CString& strText)
{
    // strtoul stops at the first character that is no digit, so "600000,x" still reads as 600000.
    return static_cast<DWORD>(std::strtoul(strText.GetString(), nullptr, 10));
}

// Takes ownership of pParams: once posted it belongs to the receiver, and with no main window or a
// failed post it is deleted here. The page name travels as a bare pointer, so it must outlive the
// post, as a string literal does.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

// Makes a BSTR variant from GBK text; the caller owns it and frees it with VariantClear. The
// length is passed explicitly, so the copy does not stop at an embedded zero.
VARIANT TextVariant(const CString& strText)
{
    VARIANT v;
    VariantInit(&v);
    const std::u16string text = pelvar::GbkToUtf16(strText.StdString());
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                  static_cast<UINT>(text.size()));
    return v;
}

// Gives null for id 0 and while there is no goods table, so callers test one result for both.
const CGoods* FindGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return dwGoodsID != 0 && pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

} // namespace pagef10

CPage* NewPageF10()
{
    return new (std::nothrow) CPageF10;
}

// The block names must stay the same as those GetTextBlock and GetTabBlock look up.
void RegisterF10Pages()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockf10"] = &NewBlockF10;
    registry.blockCreators["blockf10tab"] = &NewBlockF10Tab;
    registry.pageCreators["page_f10"] = &NewPageF10;
    registry.pageCreators["page_f10compare"] = &NewPageF10Compare;
}

CPageF10::~CPageF10()
{
    FreePostedSections();
}

// A posted section carries its heap copy in wParam. Windows drops the messages still queued for a
// destroyed window, so without this call nobody would delete those copies.
void CPageF10::FreePostedSections()
{
    FreePostedF10Sections(GetSafeHwnd());
}

// Null when the layout has no such block or the name belongs to another type; callers have to
// check.
CBlockF10* CPageF10::GetTextBlock() const
{
    return dynamic_cast<CBlockF10*>(GetBlockByName("blockf10"));
}

CBlockF10Tab* CPageF10::GetTabBlock() const
{
    return dynamic_cast<CBlockF10Tab*>(GetBlockByName("blockf10tab"));
}

DWORD CPageF10::CurrentGoods() const
{
    CContext* pContext = GetContext();
    return pContext ? pContext->GetCurGoodsID() : 0;
}

void CPageF10::ActivateGroupByMarker()
{
    SetGroupActive(m_nSelectionMarker != 0 ? kGroupMarked : kGroupPlain);
}

BOOL CPageF10::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    // The layout must be loaded first, because the item groups and the text block come from it.
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    ActivateGroupByMarker();
    if (CBlockF10* pText = GetTextBlock())
        SetActiveBlock(pText);
    return TRUE;
}

// A parameter that is missing or empty leaves its setting alone. The goods is set before the
// section, so the tab is chosen for the new stock.
void CPageF10::SetParams(const PageParamMap& params)
{
    CPage::SetParams(params);
    auto it = params.find("goodsid");
    if (it != params.end() && !it->second.IsEmpty())
        SetGoods(pagef10::GoodsIdOf(it->second));
    it = params.find("newstype");
    if (it != params.end() && !it->second.IsEmpty())
    {
        if (CBlockF10Tab* pTab = GetTabBlock())
        {
            pTab->SelectTab(std::atoi(it->second.GetString()), TRUE);
            // The marker is cleared together with the group, or the next ActivateGroupByMarker
            // would act on an old selection.
            m_nSelectionMarker = 0;
            SetGroupActive(kGroupPlain);
        }
    }
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
    {
        // With a context of another type the list stays as it was, and on a new page that is
        // empty.
        m_goodsList = pContext->m_group;
        // The list steps through stocks: the index goods of the blocks are left out.
        for (INT_PTR i = m_goodsList.m_arrGoods.GetSize() - 1; i >= 0; --i)
        {
            // The walk runs from the end because RemoveAt shifts the later items, which have been
            // checked by then.
            const CGoods* pGoods = m_goodsList.m_arrGoods[i];
            if (pGoods == nullptr || pagef10::IsBlockIndexGoods(pGoods->GetID()))
                m_goodsList.m_arrGoods.RemoveAt(i);
        }
    }
}

int CPageF10::SetGoods(DWORD dwGoodsID)
{
    CPage::SetGoods(dwGoodsID);
    return 0;
}

// Sets the context too, since the next step is counted from there. In a list A, B, C, leaving the
// context at A would make a second "next" find B again.
void CPageF10::MoveTo(DWORD dwGoodsID)
{
    SetGoods(dwGoodsID);
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
}

BOOL CPageF10::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (CPage::HandleKeyDown(nChar, nRepCnt, nFlags))
        return TRUE;
    // The text block gets a key the base did not take, unless it is the active block, which has
    // had its turn there.
    CBlockF10* pText = GetTextBlock();
    return pText && pText != GetActiveBlock() && pText->HandleKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CPageF10::HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (CPage::HandleMouseWheel(nFlags, zDelta, pt))
        return TRUE;
    CBlockF10* pText = GetTextBlock();
    return pText && pText != GetActiveBlock() && pText->HandleMouseWheel(nFlags, zDelta, pt);
}

LRESULT CPageF10::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_F10_SECTION_CHOSEN:
        if (auto* pTitle = reinterpret_cast<news::CNewsTitle*>(wParam))
        {
            // The title is lent to the block for this call and deleted afterwards, even when the
            // layout has no text block.
            if (CBlockF10* pText = GetTextBlock())
                pText->SetNewsTitle(*pTitle);
            delete pTitle;
        }
        return 0;
    case WM_F10_OPEN_CHART:
    {
        // The message is handled after this function returns, so the parameters live on the heap;
        // PostGotoPage takes them over.
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams)
        {
            CString strID;
            strID.Format("%d", static_cast<int>(wParam));
            (*pParams)["goodsid"] = strID;
            pagef10::PostGotoPage("page_chart", pParams);
        }
        return 0;
    }
    case WM_F10_PREV_GOODS:
    {
        const DWORD dwCur = CurrentGoods();
        const DWORD dwPrev = m_goodsList.GetPrevGoods(dwCur);
        // The context follows as it does for the next goods, so that repeated presses walk on.
        if (dwPrev != 0 && dwPrev != dwCur)
            MoveTo(dwPrev);
        return 0;
    }
    case WM_F10_NEXT_GOODS:
    {
        const DWORD dwCur = CurrentGoods();
        const DWORD dwNext = m_goodsList.GetNextGoods(dwCur);
        if (dwNext != 0 && dwNext != dwCur && !pagef10::IsBlockIndexGoods(dwNext))
            MoveTo(dwNext);
        return 0;
    }
    case WM_F10_SELECTION_MARKER:
        m_nSelectionMarker = lParam;
        ActivateGroupByMarker();
        return 0;
    case WM_DESTROY:
        // Done before the base handles the message, while the window handle can still be used to
        // find the queued sections.
        FreePostedSections();
        break;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Local functions

VARIANT CPageF10::LocalFunction(const VARIANT& varName, const VARIANT& varArg)
{
    // A name that is no BSTR or cannot be converted gives an empty variant; an unknown name gives
    // an empty string instead.
    if (varName.vt != VT_BSTR)
        return Empty();
    CString strName, strArg;
    try
    {
        strName = VariantToString(varName);
    }
    catch (const _com_error&)
    {
        return Empty();
    }
    try
    {
        strArg = VariantToString(varArg);
    }
    catch (const _com_error&)
    {
        // An argument that has no text form reads as empty.
        strArg.Empty();
    }
    return pagef10::TextVariant(CallLocalFunction(strName, strArg));
}

CString CPageF10::CallLocalFunction(const CString& strName, const CString& strArg)
{
    CString strReply;
    if (strName == "WQ_FUNC_GET_GOODS")
    {
        if (strArg == "1")
        {
            const DWORD dwCur = CurrentGoods();
            // The reply starts with "0" and adds the neighbours that are found, ids padded to
            // seven digits: "0,[0600000,Name]".
            strReply = "0";
            for (const DWORD dwID :
                 {m_goodsList.GetPrevGoods(dwCur), m_goodsList.GetNextGoods(dwCur)})
            {
                if (const CGoods* pGoods = pagef10::FindGoods(dwID))
                {
                    CString strItem;
                    strItem.Format(",[%07d,%s]", static_cast<int>(dwID),
                                   pGoods->GetName().GetString());
                    strReply += strItem;
                }
            }
        }
        else if (strArg == "2")
        {
            CArray<DWORD, DWORD> arrIDs;
            GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIDs);
            // The count comes first, then the ids: two members give "2,600000,1000001", an empty
            // watchlist "0".
            strReply.Format("%d", static_cast<int>(arrIDs.GetSize()));
            for (INT_PTR i = 0; i < arrIDs.GetSize(); ++i)
            {
                CString strItem;
                strItem.Format(",%d", static_cast<int>(arrIDs[i]));
                strReply += strItem;
            }
        }
        else if (strArg == "3")
        {
            const DWORD dwCur = CurrentGoods();
            if (const CGoods* pGoods = pagef10::FindGoods(dwCur))
                strReply.Format("1,[%d,%s]", static_cast<int>(dwCur),
                                pGoods->GetName().GetString());
        }
    }
    else if (strName == "WQ_FUNC_KEY_DOWN")
    {
        // Posted, so the script's call returns before the page changes its goods.
        if (strArg == "VK_NEXT")
            PostMessage(WM_F10_NEXT_GOODS, 0, 0);
        else if (strArg == "VK_PRIOR")
            PostMessage(WM_F10_PREV_GOODS, 0, 0);
    }
    else if (strName == "WQ_FUNC_SET_GOODS")
        SetGoods(pagef10::GoodsIdOf(strArg));
    else if (strName == "WQ_FUNC_GOTO_TECH_VIEW")
    {
        // Something must stand before the comma; that part is not used, the code is what follows
        // it.
        const int nComma = strArg.Find(',');
        if (nComma > 0)
        {
            CString strCode = strArg.Mid(nComma + 1);
            DWORD dwID = 0;
            if (strCode.Find("BK") >= 0)
            {
                // A board's code names its index goods of market 2.
                strCode.Replace("BK", "");
                // "BK1036" becomes "1036" and then 2001036.
                dwID = 2000000 + pagef10::GoodsIdOf(strCode);
            }
            else
                dwID = pagef10::GoodsIdOf(strCode);
            PostMessage(WM_F10_OPEN_CHART, dwID, 0);
        }
    }
    else if (strName == "WQ_FUNC_DELETE_SELF_GOODS")
    {
        // Through the watchlist, so that the synced list carries the change.
        strReply = RemoveFromWatchlist(CurrentGoods(), 1) ? "1" : "0";
    }
    else if (strName == "WQ_FUNC_ADD_SELF_GOODS")
    {
        const DWORD dwID = pagef10::GoodsIdOf(strArg);
        // A goods that is unknown or already in the watchlist answers "0", as does a failed add.
        strReply = "0";
        if (pagef10::FindGoods(dwID) != nullptr && !IsInWatchlist(dwID) && AddToWatchlist(dwID))
            strReply = "1";
    }
    return strReply;
}
