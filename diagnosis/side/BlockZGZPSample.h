#pragma once
// CBlockZGZPSample ("blockzgzpsample"): the rating sample beside a chart: the operation hint
// and the overall comment of the stock's rating document (40000) in two text controls, and
// under them the six-dimension score graph in its sample look. A goods outside the A shares
// shows the no-data placeholder instead (its document is still asked for).
#include "core/diagnosis/DoctorRequest.h"
#include "platform/wqframe/Page.h"
#include "ui/controls/BlockTextCtrl.h"

class CBlockZGZPSample : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockZGZPSample)
public:
    // Below this many pixels under the two texts the graph gets no room.
    static constexpr int kMinGraphHeight = 106;

    CBlockZGZPSample(CPage* pPage, CPageItem* pItem);
    ~CBlockZGZPSample() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    // Shown with nothing asked for the goods yet, the block asks; a new login asks again (the
    // new connection knows nothing of the old requests).
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    virtual void LayoutControls();
    virtual void DrawNoData(CDC* pDC);
    virtual void GetTextColors(COLORREF& clrTitle, COLORREF& clrBody, COLORREF& clrBack) const;

    void ShowHint(const CString& strText);
    void ShowComment(const CString& strText);
    void ShowDocument(const CString& strText, DWORD dwGoodsID, int nType);

    BOOL IsOutsideAShares() const { return m_bNotAShare; }
    const CRect& GetHintRect() const { return m_rcHint; }
    const CRect& GetCommentRect() const { return m_rcComment; }
    const CRect& GetGraphRect() const { return m_rcGraph; }
    CBlockTextCtrl& GetHint() { return m_hint; }
    CBlockTextCtrl& GetComment() { return m_comment; }
    CDS_DoctorInfoData* GetPendingRequest() const { return m_request.Get(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    CBlockTextCtrl m_hint;
    CBlockTextCtrl m_comment;
    CDoctorRequest m_request;
    // The texts of the last rating document, in the order the parser gives them.
    CString m_strSummarize, m_strHowToDo, m_strCon, m_strTotalScore, m_strIndustryType;
    CString m_strTechText, m_strTechTitle, m_strTextureText, m_strTextureTitle;
    BOOL m_bNotAShare = TRUE;
    CRect m_rcClient, m_rcHint, m_rcComment, m_rcGraph;
};

CBlockWnd* NewBlockZGZPSample(CPage* pPage, CPageItem* pItem);
