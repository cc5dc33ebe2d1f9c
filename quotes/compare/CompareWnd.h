#pragma once
// CCompareWnd: the small popup from which the user picks a second stock to compare with the
// one a page shows. It heads with the name of the page's stock, holds a code box of the
// keyboard wizard (A-share codes only) with a search button, and proposes up to six stocks
// related to the page's stock, read from the diagnosis rating document (type 40000, its member
// root[0].GoodStock[0].data), from the local store first and else from the data server
// (31901). Whatever is picked goes to the owner page as message 3460 with the goods id; the
// owner decides what to do with it (its own stock, for one, is refused there).
//
// The window is a hidden layered tool window keyed on RGB(5, 3, 94), sized by the skin image
// "compare_tip_bk". Owners create it once, then for each showing: LoadSkin, set the primary
// and second goods, RequestRelatedGoods, move it beside their button and ShowAt.
#include "core/diagnosis/InfoFile.h"
#include "core/text/SortArray.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqc/NetworkData.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/xml/ButtonUI.h"

#include <vector>

class CDS_DoctorInfoData;
class CImage;
class CKeyBoardData;

// To the owner: wParam the picked goods id, lParam 0.
#define WM_COMPARE_PICKED 3460
// To the picker: hide.
#define WM_COMPARE_HIDE 2072

class CCompareWnd : public CWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CCompareWnd)
public:
    static constexpr COLORREF kColorKey = RGB(5, 3, 94);
    // The diagnosis rating document, which lists the related stocks.
    static constexpr int kInfoType = 40000;
    enum : int
    {
        kMaxProposals = 6,
        kCellCount = 6,
        kHeightOneRow = 140,
        kRowHeight = 20,
        kHoverMs = 200,
    };

    struct Proposal
    {
        DWORD dwGoodsID = 0;
        CString strName;
    };

    CCompareWnd();
    ~CCompareWnd() override;

    // The hidden popup owned by the page; FALSE when the window cannot be made.
    BOOL Create(CWnd* pOwner);
    // A picker made and created for an owner page; null when it cannot be allocated.
    static CCompareWnd* MakeFor(CWnd* pOwner);
    // The skin images again, the search button sized to its picture, the code box's list
    // reskinned. Owners call it before every showing.
    void LoadSkin();
    // Proposals of the second goods (else the primary goods): the stored document, else a
    // request to the data server when it is connected; without either the proposals stay.
    void RequestRelatedGoods();
    // Shows the window where it stands, the code box focused; the anchor is the screen
    // rectangle of the button that opened it.
    void ShowAt(const CRect& rcAnchor);

    // Reads an answer text into the proposals and fits the window's height to them. An empty
    // text changes nothing; text that is no JSON leaves no proposals; a missing level of the
    // path ends the reading with what was added so far.
    void ParseAnswer(const CString& strText);
    // The goods id of a six-digit code: a Shanghai code (6xxxxx) is its own id, any other is
    // a Shenzhen one (code + 1000000).
    static DWORD GoodsIdOfCode(int nCode);

    // ISockDataListener
    void OnSockDataRefreshed(CNetworkData* pData) override;

    DWORD m_dwPrimaryGoodsID = 0;
    DWORD m_dwSecondGoodsID = 0;

    // State, for the owners and tests.
    const std::vector<Proposal>& GetProposals() const { return m_proposals; }
    const CRect& GetCellRect(int i) const { return m_rcCells[i]; }
    int GetHoverIndex() const { return m_nHover; }
    const CRect& GetAnchorRect() const { return m_rcAnchor; }
    CDS_DoctorInfoData* GetRequest() const { return m_pRequest; }
    const CSortArray<CNewsIndex>& GetKeys() const { return m_arrKeys; }
    CInputEditBox& GetCodeBox() { return m_codeBox; }
    CButtonUI& GetSearchButton() { return m_btnSearch; }
    CWnd* GetOwnerPage() const { return m_pOwner; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void OnSearchClick(CButtonUI* pButton);
    // WM_KILLFOCUS, of the window or passed on by its edit (wParam 0).
    void OnFocusLost(HWND hNewFocus);
    void Pick(DWORD dwGoodsID);
    void DropRequest();
    int CellFromPoint(CPoint point) const;
    void FitHeight();
    void Paint(CDC* pDC, const CRect& rcClient);

    CImage* m_pBackImage = nullptr;
    CImage* m_pRelateImage = nullptr;
    CImage* m_pEditImage = nullptr;
    CWnd* m_pOwner = nullptr;
    CInputEditBox m_codeBox;
    CKeyBoardData* m_pKeyBoardData = nullptr;
    CButtonUI m_btnSearch;
    BOOL m_bTracking = FALSE;
    CRect m_rcCells[kCellCount];
    int m_nHover = -1;
    std::vector<Proposal> m_proposals;
    CDS_DoctorInfoData* m_pRequest = nullptr;
    CSortArray<CNewsIndex> m_arrKeys;
    CRect m_rcAnchor{0, 0, 0, 0};
};
