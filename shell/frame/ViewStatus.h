#pragma once
// CViewStatus: the bottom row of the main window. It shows a row of small index quote blocks
// (CBlockIndex, one per "blockindex" of "Config\ViewStatus.xml"), the connection state icon
// (CBlockNetwork) and the watchlist's alarm tip block. The blocks live outside any page: the
// pane creates them as its own child windows, hands them their parameters and lays them out.
#include "core/quotes/ValueDataManager.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/View.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <memory>
#include <vector>

// One index: its name and latest price above, its change and change percent below.
class CBlockIndex : public CBlockWnd, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockIndex)
public:
    CBlockIndex() : CBlockWnd(nullptr, nullptr) {}
    ~CBlockIndex() override;

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void OnAfterLogin(int nFlag) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // The change as shown: a rise gets "↑" for its "+", a fall "↓" for its "-"; zero, "--"
    // and texts that are no number stay as they are.
    static CString ArrowChangeText(const CString& strText);

    DWORD GetGoodsID() const { return m_dwIndexID; }
    CRect GetMargins() const { return m_rcMargins; }

protected:
    DWORD m_dwIndexID = 0;
    _tagImageItem m_imgBack;
    CRect m_rcMargins; // left, top, right, bottom distances to the text area
};

// The data-server connection's state: the normal icon in state 3 (connected), else the
// abnormal one.
class CBlockNetwork : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockNetwork)
public:
    enum : UINT
    {
        kNormalIconPng = 320,
        kAbnormalIconPng = 321,
    };
    static constexpr int kConnectedState = 3;

    CBlockNetwork();
    ~CBlockNetwork() override;

    void OnSkinChanged() override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;

    void SetState(int nState) { m_nState = nState; }
    int GetState() const { return m_nState; }
    // The tip shown for the state.
    CString GetTipText() const;
    // Loads the two icons (done when the window is made).
    void LoadIcons();
    CImage* GetIcon(BOOL bNormal) const { return bNormal ? m_pNormal : m_pAbnormal; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nState = 1;
    _tagImageItem m_imgBack;
    CImage* m_pNormal = nullptr;
    CImage* m_pAbnormal = nullptr;
};

class CViewStatus : public CView
{
    DECLARE_DYNCREATE(CViewStatus)
public:
    enum : int
    {
        kAlarmTipId = 3333,
        kIndexGap = 10,
        kSeparatorInset = 13,
    };

    CViewStatus();
    ~CViewStatus() override;

    void OnDraw(CDC* pDC) override;

    // After a skin change: the background again and every block's skin.
    void OnSkinChanged();
    // The network block's state, repainted at once.
    void SetNetworkState(int nState);
    int GetNetworkState() const { return m_blockNetwork.GetState(); }
    // OnAfterLogin of every index block.
    void OnAfterLogin(int nFlag);

    int GetIndexWidth() const { return m_nIndexWidth; }
    const std::vector<CBlockIndex*>& GetIndexBlocks() const { return m_arrIndex; }
    CBlockNetwork& GetNetworkBlock() { return m_blockNetwork; }
    CBlockWnd* GetAlarmTipBlock() const { return m_pAlarmTip.get(); }
    // The rectangles laid out for a client size (index blocks in order, then network and
    // alarm tip); used by the sizing and by tests.
    static void CalcLayout(int cx, int cy, int nIndexWidth, size_t nIndexCount,
                           std::vector<CRect>& arrIndex, CRect& rcNetwork, CRect& rcAlarm);
    // Paints the pane's background as it lies under a child window into that child's DC.
    void PaintBackgroundUnder(CWnd* pChild, CDC* pDC);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void LoadLayout();
    void DeleteIndexBlocks();

    int m_nIndexWidth = 0;
    std::vector<CBlockIndex*> m_arrIndex;
    _tagImageItem m_imgBack;
    CBlockNetwork m_blockNetwork;
    std::unique_ptr<CBlockWnd> m_pAlarmTip;
};
