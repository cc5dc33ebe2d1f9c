#pragma once
// CPageF10 ("page_f10"): the company information (F10) of one stock. Its layout places the tab
// strip "blockf10tab" above the text block "blockf10"; the page hands the section a tab posts
// (3066) to the text, steps through the goods list that was current when it was opened (3029
// previous, 3030 next), opens the chart of a goods (3027) and answers the local functions that
// the page scripts of its web blocks call by name. Opened with 2050 and the parameters
// "goodsid" and, optionally, "newstype" (the position of the section shown first).
#include "core/groups/Group.h"
#include "platform/wqframe/Page.h"
#include "shell/app/LocalFunctionCallback.h"

class CBlockF10;
class CBlockF10Tab;

// Messages the page takes (besides 3066 from the tab strip).
#define WM_F10_OPEN_CHART 3027
#define WM_F10_PREV_GOODS 3029
#define WM_F10_NEXT_GOODS 3030
#define WM_F10_SELECTION_MARKER 3090

class CPageF10 : public CPage, public ILocalFunctionCallback
{
    DECLARE_DYNAMIC(CPageF10)
public:
    // Item groups of the layout: 11 while a selection marker is set, 10 otherwise.
    static constexpr int kGroupPlain = 10;
    static constexpr int kGroupMarked = 11;

    CPageF10() = default;
    ~CPageF10() override;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    // The paging keys and the wheel scroll the text whichever block was clicked last.
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

    // ILocalFunctionCallback: the functions of the page scripts by name.
    VARIANT LocalFunction(const VARIANT& varName, const VARIANT& varArg) override;
    // The reply text of a function (what LocalFunction answers as a BSTR).
    CString CallLocalFunction(const CString& strName, const CString& strArg);

    const CGroup& GetGoodsList() const { return m_goodsList; }
    LPARAM GetSelectionMarker() const { return m_nSelectionMarker; }
    CBlockF10* GetTextBlock() const;
    CBlockF10Tab* GetTabBlock() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DWORD CurrentGoods() const;
    // Makes the goods the page's and the context's current one.
    void MoveTo(DWORD dwGoodsID);
    void ActivateGroupByMarker();
    // The sections posted to the page and not yet taken go with the window: their copies are
    // freed.
    void FreePostedSections();

    CGroup m_goodsList;
    LPARAM m_nSelectionMarker = 0;
};

CPage* NewPageF10();
// Enters the F10 blocks, the F10 page and the F10 comparison page into the page registry.
void RegisterF10Pages();
