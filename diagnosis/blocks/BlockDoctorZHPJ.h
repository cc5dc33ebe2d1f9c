#pragma once
// CBlockDoctorZHPJ ("blockdoctorzhpj"): the comprehensive rating of one stock on the stock
// doctor's detail page. It asks the server for the stock's rating document (40000) whenever the
// goods changes and shows its texts in six text controls: the verdict with the stock's standing,
// the operation hint, the overall comment, the trend and quality lines, and a fixed usage tip.
// The rating picture, the headings and the six-dimension score graph are painted by the block;
// the scores and the level come from the goods table, not from the document.
#include "diagnosis/blocks/DoctorScoreGraph.h"
#include "core/diagnosis/DoctorRequest.h"
#include "platform/wqframe/Page.h"
#include "ui/controls/BlockTextCtrl.h"

class CImage;

class CBlockDoctorZHPJ : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockDoctorZHPJ)
public:
    // The texts of the last rating document.
    class CDoctorZGZPData
    {
    public:
        virtual ~CDoctorZGZPData() = default;
        void Clear();

        CString m_strHowToDo;
        CString m_strSummarize;
        CString m_strTechTitle;
        CString m_strTechText;
        CString m_strTextureTitle;
        CString m_strTextureText;
    };

    // The six text controls.
    enum Control
    {
        kVerdict = 0,
        kHint,
        kComment,
        kTrendLines,
        kQualityLines,
        kTip,
        kControlCount
    };
    // The rectangles of the layout: client, verdict, hint, separator, comment, trend heading,
    // trend lines, quality heading, quality lines, tip, score graph.
    enum Area
    {
        R0 = 0,
        R1,
        R2,
        R3,
        R4,
        R5,
        R6,
        R7,
        R8,
        R9,
        R10,
        kAreaCount
    };

    CBlockDoctorZHPJ(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorZHPJ() override;

    int SetGoods(DWORD dwGoodsID) override;
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // The no-data message (bNoData) or the loading message; the A-share notice for any goods
    // outside the Shanghai and Shenzhen A shares.
    void ShowStatus(BOOL bNoData);
    // The texts of a rating document of the current goods; anything else changes nothing.
    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText);
    // The rectangles for a client size; the text controls are moved into theirs.
    void LayoutControls(int cx, int cy);

    CBlockTextCtrl& GetControl(Control n) { return m_controls[n]; }
    const CRect& GetArea(Area n) const { return m_rc[n]; }
    const CDoctorZGZPData& GetRecord() const { return m_record; }
    int GetRatingFrameIndex() const { return m_nRatingFrame; }
    CDS_DoctorInfoData* GetPendingRequest() const { return m_request.Get(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void LoadImages();
    void ApplyControlColours();
    // "走势" or "质地" with its title, after the dot.
    void DrawHeading(CDC* pDC, const CRect& rc, const char* pszWord, const CString& strTitle);

    CString m_strRatingKey = "doctor_testgoods_rating";
    CImage* m_pRatingImage = nullptr;
    CString m_strDotKey = "doctor_zgzp_dot";
    CImage* m_pDotImage = nullptr;
    CBlockTextCtrl m_controls[kControlCount];
    CDoctorZGZPData m_record;
    CDoctorRequest m_request;
    int m_nRatingFrame = 0;
    CRect m_rc[kAreaCount];
};

CBlockWnd* NewBlockDoctorZHPJ(CPage* pPage, CPageItem* pItem);
