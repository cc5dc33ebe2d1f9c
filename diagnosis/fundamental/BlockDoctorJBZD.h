#pragma once
// CBlockDoctorJBZD: what the four fundamental diagnosis tabs of the stock doctor's detail page
// share. Each is a block that asks the server for its documents whenever its goods changes (and
// when it is shown with a goods it has not asked for, and after a new login), shows a headline
// with an arrow icon at the top, a loading or no-data message while nothing is there, and its
// own text controls, tables and graphs below a separator.
//
// A request with several documents is answered one document at a time: a good document shows
// what it carries; an empty one empties only what that document fills, and the headline reads
// "no data" only when the headline's own document came back empty. An empty reply does not name
// its document: it answers the first one asked for that has no answer yet, as the server
// answers in the order asked.
#include "core/diagnosis/DoctorRequest.h"
#include "platform/wqframe/Page.h"
#include "ui/controls/BlockTextCtrl.h"

#include <vector>

class CImage;

class CBlockDoctorJBZD : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD)
public:
    static constexpr const char* kLoadingText = "诊股数据正在加载...";
    static constexpr const char* kNoDataText = "该股票暂无诊股数据";
    static constexpr const char* kNotAShareText = "该功能只针对A股个股！";

    CBlockDoctorJBZD(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD() override;

    int SetGoods(DWORD dwGoodsID) override;
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // The loading message (or, with bNoData, the no-data message) in the headline, the rest
    // emptied. Outside the A shares the headline says what the tabs are for.
    virtual void ShowStatus(BOOL bNoData);
    // A document of the block's goods: what it carries is shown; anything else changes nothing.
    virtual void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) = 0;

    CBlockTextCtrl& GetHeadline() { return m_headline; }
    CDS_DoctorInfoData* GetPendingRequest() const { return m_request.Get(); }
    const CRect& GetHeadlineRect() const { return m_rcHeadline; }
    const CRect& GetClientArea() const { return m_rcClient; }

protected:
    // The documents the block asks for, in order.
    virtual std::vector<CDoctorRequest::Key> WantedDocuments() const = 0;
    // The document whose text the headline shows.
    virtual int HeadlineDocumentType() const = 0;
    // Empties what a document of the type fills (the headline aside).
    virtual void ClearDocument(int nType) = 0;
    // The block's own rectangles below the headline for a client size; the frame moves the
    // controls that CreateControls registered.
    virtual void LayoutBody(int cx, int cy) = 0;
    // The block's own painting after the background and separators.
    virtual void DrawBody(CDC* /*pDC*/) {}
    // Makes the block's text controls (children of the block) and registers each with its
    // rectangle through AddControl.
    virtual void CreateControls() {}
    // Skin images of the block's own (graphs).
    virtual void LoadBodySkin() {}

    // A content control, moved into its rectangle on every size change; titled controls take
    // the title colour on a skin change.
    void AddControl(CBlockTextCtrl* pControl, const CRect* pRect, bool bTitled);
    // Title and body of a content control in the tabs' fonts and colours.
    void SetControlText(CBlockTextCtrl& control, const CString& strTitle, const CString& strBody);
    // The body of the headline (the text of the headline document).
    void SetHeadlineText(const CString& strText);
    // An empty body (line breaks on) in the content colours.
    void ClearControl(CBlockTextCtrl& control);
    // The headline's status text and colour.
    void SetHeadlineStatus(BOOL bNoData);
    bool IsCurrentGoods(DWORD dwGoodsID) const
    {
        return dwGoodsID != 0 && dwGoodsID == m_dwGoodsID;
    }

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

protected:
    CRect m_rcClient;
    CRect m_rcHeadline;
    // Separators: horizontal ones get two lines along their top, vertical ones along their left.
    std::vector<CRect> m_rcHSeparators;
    std::vector<CRect> m_rcVSeparators;

private:
    struct ControlSlot
    {
        CBlockTextCtrl* pControl;
        const CRect* pRect;
        bool bTitled;
    };

    void ApplyHeadlineStyle();
    void LayoutAll(int cx, int cy);

    CBlockTextCtrl m_headline;
    CString m_strArrowKey = "doctor_jbzd_rarrow";
    CImage* m_pArrow = nullptr;
    CDoctorRequest m_request;
    // The documents of the pending request still unanswered, in the order asked.
    std::vector<CDoctorRequest::Key> m_unanswered;
    std::vector<ControlSlot> m_controls;
};
