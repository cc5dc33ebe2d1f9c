#pragma once
// CBlockDoctorJSZS ("blockdoctorjszs"): the technical trend of one stock on the stock doctor's
// detail page: the stock's and its sector's trend scores with the comments of the stock trend
// document (50000) and of the sector trend document (70000, keyed by the diagnosis industry),
// the today / short-term / long-term trend lines, and a table of the 5-, 10-, 20- and 30-day
// change and turnover beside the change of the market's main index. The table is recomputed
// from the goods table on every diagnosis quote reply and every value update of the stock or
// its index.
//
// CBlockDoctorJSZS_ChartHeader ("blockdoctorjszs_chartheader"): the one-line label over a chart
// of the same tab: "日K" (period type 1) or the curves of the trend overlay chart (period type 2).
#include "core/diagnosis/DoctorRequest.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/controls/BlockTextCtrl.h"

#include <utility>
#include <vector>

class CImage;

class CBlockDoctorJSZS : public CBlockWnd, public ISockDataListener, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockDoctorJSZS)
public:
    // Hundredths of a percent, in column order: stock change 5/10/20/30 days, stock turnover
    // 5/10/20/30, reference index change 5/10/20/30.
    class CDaysTable
    {
    public:
        static constexpr int kValueCount = 12;

        virtual ~CDaysTable() = default;

        void Draw(CDC* pDC);
        // Copies the values given over the first ones.
        void SetValues(const CArray<int, int>& arrValues);
        // Twelve zeros when fewer than twelve values are held.
        void EnsureValues();
        // The value at an index, 0 beyond the values held.
        int GetValue(int nIndex) const
        {
            return nIndex >= 0 && nIndex < m_arrValues.GetSize() ? m_arrValues[nIndex] : 0;
        }
        INT_PTR GetSize() const { return m_arrValues.GetSize(); }

        // The text of a change cell (two decimals, one beyond +-99.99%) and of a turnover cell.
        static CString ChangeText(int nValue);
        static CString TurnoverText(int nValue);
        // The cell of a row (0: headers) and column (0: day labels).
        CRect CellRect(int nRow, int nColumn) const;

        CRect m_rcOuter;
        CRect m_rcInner;

    private:
        CArray<int, int> m_arrValues;
    };

    CBlockDoctorJSZS(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJSZS() override;

    int SetGoods(DWORD dwGoodsID) override;
    // A goods set while another tab group showed has not been asked for yet: shown, the block
    // asks; a new login asks again (the new connection knows nothing of the old requests).
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // A document of the stock (50000) or its sector (70000); others only repaint.
    void ShowDocument(int nType, const CString& strText, DWORD dwGoodsID);
    // Empties the three text controls for the document type (0: all of them).
    void ClearContent(int nType = 0);
    // The twelve table values from the goods table.
    void UpdateDaysTable();

    // The 30-day change in hundredths of a percent of a price against the reference close,
    // rounded to the nearest hundredth with halves away from zero; 0 when either is 0.
    static int ThirtyDayChange(INT64 nPrice, INT64 nClose30);
    // The goods id of the main index of the goods' market.
    static DWORD ReferenceIndexOf(DWORD dwGoodsID);

    const CDaysTable& GetDaysTable() const { return m_table; }
    CBlockTextCtrl& GetStockComment() { return m_stockComment; }
    CBlockTextCtrl& GetTrendLines() { return m_trendLines; }
    CBlockTextCtrl& GetSectorComment() { return m_sectorComment; }
    const CString& GetStockScoreText() const { return m_strStockScore; }
    const CString& GetSectorScoreText() const { return m_strSectorScore; }
    CDS_DoctorInfoData* GetPendingDocuments() const { return m_documents.Get(); }
    CDS_DoctorHQData* GetPendingQuotes() const { return m_quotes.Get(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // The texts of one control as a line list in the tab's fonts and colours.
    void ShowLines(CBlockTextCtrl& control, const std::vector<CTextCtrlItem>& lines,
                   BOOL bLeadColumn);
    void Invalidate0();

    _tagImageItem m_titleImage;
    CString m_strStockScore;
    CString m_strSectorScore;
    CBlockTextCtrl m_stockComment;
    CBlockTextCtrl m_trendLines;
    CBlockTextCtrl m_sectorComment;
    CDaysTable m_table;
    CDoctorRequest m_documents;
    CDoctorQuoteRequest m_quotes;
    // The documents of the pending request still unanswered, in the order asked.
    std::vector<CDoctorRequest::Key> m_unanswered;
    bool m_bCallbacks = false;

    CRect m_rc0, m_rcA, m_rcB, m_rcC, m_rcD, m_rcE, m_rcF, m_rcG;
};

class CBlockDoctorJSZS_ChartHeader : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockDoctorJSZS_ChartHeader)
public:
    CBlockDoctorJSZS_ChartHeader(CPage* pPage, CPageItem* pItem);

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    void Draw(CDC* pDC) override;

    int GetPeriodType() const { return m_nPeriodType; }
    // The texts drawn, right to left, with their colours' cache keys.
    std::vector<std::pair<CString, const char*>> HeaderTexts() const;

private:
    int m_nPeriodType = 0;
};

CBlockWnd* NewBlockDoctorJSZS(CPage* pPage, CPageItem* pItem);
CBlockWnd* NewBlockDoctorJSZS_ChartHeader(CPage* pPage, CPageItem* pItem);
