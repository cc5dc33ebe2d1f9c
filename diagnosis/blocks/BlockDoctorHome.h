#pragma once
// CBlockDoctorHome ("blockdoctorhome"): the centre of the stock doctor's home page. A large code
// entry with the keyboard wizard and a test button, and under it three ranking lists
// (CBlockDoctorGrid child windows) read from the home-list document: stocks whose quality rises
// fast, the check-up stars and the most checked stocks, each with its live change. Choosing a
// Shanghai or Shenzhen A share opens its diagnosis (3602 to the page); other goods get a message
// that only those are diagnosed.
#include "core/diagnosis/DoctorRequest.h"
#include "platform/wqframe/Page.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/xml/ButtonUI.h"

#include <memory>
#include <vector>

class CDS_DoctorSynGroupData;
class CImage;
class CKeyBoardData;

// One ranking list. Its rows come from the home-list document (999999999, 90000); the changes
// of their goods from one quote request (23239) sorted by the change.
class CBlockDoctorGrid : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockDoctorGrid)
public:
    enum
    {
        kKindCount = 3,
        // Rows taken of each group of the document.
        kMaxRowsPerGroup = 6,
        kTitleHeight = 30,
        kHeaderHeight = 20,
        kRowHeight = 27,
    };

    // One row of a list.
    class CDoctorGridData
    {
    public:
        virtual ~CDoctorGridData() = default;

        int m_nKind = 0;
        DWORD m_dwGoodsID = 0;
        CString m_strName = "---";
        CString m_strChange = "+0.0%";
        CString m_strTotalScore = "0";
        CString m_strScoreChange = "0~0";
        CString m_strTestCount = "0";
        CRect m_rcRow;
    };

    // The document's name of a kind ("RisenTexture", "MedicalStar", "MostHot"), the list's title
    // and its three column headers; null for a kind outside 0-2.
    static const char* GetKindName(int nKind);
    static const char* GetKindTitle(int nKind);
    static const char* GetKindHeader(int nKind, int nColumn);

    CBlockDoctorGrid();
    ~CBlockDoctorGrid() override;

    // The list window inside the home block, control id and kind nKind.
    BOOL CreateList(CWnd* pParent, int nKind);

    void _RequestData() override;
    void _DeleteSocketData() override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;

    // Rows of the kind from a home-list document; a text JsonCpp cannot read leaves no rows.
    void LoadRows(const CString& strText);
    // Asks the server for the changes of the rows' goods.
    void RequestQuotes();
    // The rows' changes from the goods table.
    void UpdateChanges();
    // The rounded window shape and the rectangles of title, header and rows.
    void LayoutRows();
    // Chooses the goods of a row: an A share sends usage 1802 and 3602 to the home block, any
    // other goods shows the message that only those are diagnosed.
    void ChooseRow(int nRow);

    int GetKind() const { return m_nKind; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const CDoctorGridData& GetRow(int n) const { return *m_rows[n]; }
    int GetHoverRow() const { return m_nHoverRow; }
    CDS_DoctorSynGroupData* GetQuoteRequest() const { return m_pQuoteRequest; }
    CDS_DoctorInfoData* GetDocumentRequest() const { return m_docRequest.Get(); }
    const CRect& GetTitleRect() const { return m_rcTitle; }
    const CRect& GetHeaderRect() const { return m_rcHeader; }
    const CRect& GetRowArea() const { return m_rcRows; }

private:
    void LoadImages();
    void CancelQuotes();
    void DeleteRows();
    int RowFromPoint(CPoint pt) const;

    int m_nKind = 0;
    _tagImageItem m_imgBack;
    _tagImageItem m_imgTitle;
    _tagImageItem m_imgButton;
    CRect m_rcTitle;
    CRect m_rcHeader;
    CRect m_rcRows;
    std::vector<std::unique_ptr<CDoctorGridData>> m_rows;
    int m_nHoverRow = -1;
    CDoctorRequest m_docRequest;
    CDS_DoctorSynGroupData* m_pQuoteRequest = nullptr;
};

class CBlockDoctorHome : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockDoctorHome)
public:
    CBlockDoctorHome(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorHome() override;

    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // Chooses a goods from the entry (usage 1801) or a list (1802): 3602 to this block for an A
    // share, the message box for any other goods.
    void ChooseGoods(DWORD dwGoodsID, int nUsageAction, CWnd* pTarget);

    CBlockDoctorGrid& GetList(int nKind) { return *m_lists[nKind]; }
    CInputEditBox& GetInputBox() { return m_inputBox; }
    CButtonUI& GetTestButton() { return m_btnTest; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void OnTestClick(CButtonUI*);
    void LoadSkin();

    CString m_strBackKey = "doctor_home";
    CImage* m_pBackImage = nullptr;
    CString m_strEntryKey = "doctor_home_keyboard";
    CImage* m_pEntryImage = nullptr;
    CInputEditBox m_inputBox;
    CKeyBoardData* m_pKeyBoardData = nullptr;
    CButtonUI m_btnTest;
    std::unique_ptr<CBlockDoctorGrid> m_lists[CBlockDoctorGrid::kKindCount];
};

CBlockWnd* NewBlockDoctorHome(CPage* pPage, CPageItem* pItem);
