#pragma once
// CBlockAssetsIncome: "当日持仓总盈亏" of the positions view ("blockchicangshouyi"): today's
// gain or loss of the current holdings in percent, minute by minute, drawn against the CSI 300.
// Each held stock and the index get a private minute series; the index's minutes are the
// chart's clock (a minute counts once the index has it and the clock has passed it). Fresh quotes
// of the holdings (3095, from the positions grid) and of the index extend the lines.
#include "core/goods/Data.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"

#include <map>
#include <vector>

class CMinuteData;

class CBlockAssetsIncome : public CBlockWnd, public IDataListener, public IValueDataCallback
{
public:
    static constexpr int kMinutes = 240;
    static constexpr DWORD kIndexID = 300;
    // An empty index reply after 09:31 is asked again on this timer, not at once.
    static constexpr UINT_PTR kRetryTimer = 7;
    static constexpr UINT kRetryMs = 3000;

    struct MinutePoint
    {
        int nTime = 0;  // HHMM; 0 no data
        int nPrice = 0; // thousandths of a yuan
        int nPreClose = 0;
        int nShares = 0;
    };
    struct LinePoint
    {
        int nTime = 0; // HHMM; 0 not drawn
        double dValue = 0;
    };

    CBlockAssetsIncome(CPage* pPage, CPageItem* pItem);
    ~CBlockAssetsIncome() override;

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;

    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData* pData) override;
    void OnDataNotify(CData* pData, int nNotified) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // Message 3095: the holdings' quotes were refreshed.
    void OnChiCangQuoteRefreshed();

    // The axis ticks (fractions) from min to max with at most nMost steps.
    static std::vector<double> CalcAxisTicks(double dMin, double dMax, int nMost);

    const std::vector<LinePoint>& GetChiCangLine() const { return m_lineChiCang; }
    const std::vector<LinePoint>& Get300Line() const { return m_line300; }
    const std::vector<double>& GetTicks() const { return m_ticks; }
    double GetAxisMax() const { return m_dMax; }
    double GetAxisMin() const { return m_dMin; }
    const std::vector<CMinuteData*>& GetPending() const { return m_pending; }
    const std::map<DWORD, std::vector<MinutePoint>>& GetPoints() const { return m_points; }
    bool IsRetryArmed() const { return m_bRetryArmed; }
    const RECT& GetChartRect() const { return m_rcChart; }

    // The steps after the data changed, for the page and tests.
    bool FillPreviousCloses();
    void Calc300Line();
    void CalcChiCangLine();
    void CalcValueAxis();
    void UpdateCloseAndPriceData(DWORD dwGoodsID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ResetLines();
    void DropPending();
    void OnRetryTimer();
    int CurrentMinute() const;
    int XOf(int i) const;
    int YOf(double dValue) const;
    void DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr) const;
    void DrawPolyline(CDC* pDC, const std::vector<LinePoint>& line, int nWidth, COLORREF clr) const;

    std::map<DWORD, std::vector<MinutePoint>> m_points;
    std::vector<CMinuteData*> m_pending;
    // The pending series that have answered: each counts once, however often it pushes.
    std::vector<CData*> m_arrived;
    std::vector<LinePoint> m_lineChiCang;
    std::vector<LinePoint> m_line300;
    double m_dMax = 0;
    double m_dMin = 0;
    std::vector<double> m_ticks;
    int m_nLastDate = 0;
    RECT m_rcTitle{0, 0, 0, 0};
    RECT m_rcLegend{0, 0, 0, 0};
    RECT m_rcChart{0, 0, 0, 0};
    bool m_bRetryArmed = false;
};

// The creator of the page factory ("blockchicangshouyi").
CBlockWnd* NewBlockAssetsIncome(CPage* pPage, CPageItem* pItem);
