#pragma once
// CBlockDoctorJBZD_Tab ("blockdoctorjbzd_tab"): the vertical strip of the four fundamental
// diagnosis tabs (company operation, industry background, news evaluation, institutions), each
// with the goods' score in that dimension. Pointing at a tab selects it: the page hears 3601
// with the tab's index and shows the matching tab block. Moving off the tabs keeps the last
// selection.
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

class CBlockDoctorJBZD_Tab : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD_Tab)
public:
    class CTabItem
    {
    public:
        virtual ~CTabItem() = default;

        CRect m_rect;
        // Name, "|", score text ("公司运营|7.5"); empty before the first goods.
        CString m_strText;
        int m_nSelected = 0;
        _tagImageItem m_image;
    };

    static constexpr int kTabCount = 4;
    static constexpr int kTabWidth = 128;
    static constexpr int kTabHeight = 102;

    CBlockDoctorJBZD_Tab(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD_Tab() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    // After the framework's handling (hover and leave tracking): the tab under the point, if
    // another than the selected one, becomes the selected one.
    void MouseMove(UINT nFlags, CPoint pt) override;

    int GetTabCount() const { return static_cast<int>(m_arrTabs.GetSize()); }
    const CTabItem& GetTab(int i) const { return *static_cast<const CTabItem*>(m_arrTabs[i]); }
    int GetSelected() const { return m_nSelected; }

    // The score text of a stored score: 756 reads "7.5", the second decimal cut off.
    static CString ScoreText(int nValue);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CTabItem* Tab(int i) const { return static_cast<CTabItem*>(m_arrTabs[i]); }
    void PostToPage(int nTab);
    void DrawTab(CDC* pDC, const CTabItem& tab, bool bLast);

    CPtrArray m_arrTabs; // CTabItem*, owned
    int m_nSelected = 0;
    CRect m_rcBlock;
};

CBlockWnd* NewBlockDoctorJBZD_Tab(CPage* pPage, CPageItem* pItem);
