#pragma once
// Overlay marks: small clickable marks a chart draws over its price pane at the bar of a date
// (news mines, report and big-event icons, ex-rights marks, position dots). COverlayItem is the
// abstract mark; COverlayItemManager keeps the marks of one chart, lays them out, paints them
// and routes the mouse to them; COverlayBigEventManager adds the selection of one big event.
// Mark times are bar times of the chart (a day yyyymmdd or a MINUTEKEY) and compare unsigned:
// minute keys from 2022 on lie above INT32_MAX.
#include "core/news/NewsTitle.h"
#include "core/goods/TradingMinutes.h"
#include "platform/win/mfc/AfxWin.h"

#include <vector>

class CBlockChart;
class COverlayTradePlan;

// Mark kinds.
enum : int
{
    OVERLAY_MINE = 0,
    OVERLAY_REPORT = 1,
    OVERLAY_CQ = 2,
    OVERLAY_TRADEPLAN = 3,
    OVERLAY_BIGEVENT = 4,
    OVERLAY_CHICANG = 7,
};

// Hover states of a mark.
enum : int
{
    OVERLAY_NORMAL = 0,
    OVERLAY_HOT = 1,
    OVERLAY_SELECTED = 2, // kept across mouse moves (big events)
};

// Whether the chart display switch of a kind is on ("showmine", "showreport", "showcq",
// "showtradeplan", "showevent" of the settings); position marks always show, other kinds never.
bool IsOverlayKindShown(int nKind);

class COverlayItem
{
public:
    virtual ~COverlayItem() = default;

    // Whether the point lies in the mark's rectangle. A miss takes a hot mark back to normal;
    // a selected one stays selected.
    virtual BOOL HitTest(CPoint pt);
    virtual void Draw(CBlockChart* pChart, CDC* pDC) = 0;
    // Places the mark in the price pane's plot rectangle; sets the laid-out flag on success and
    // clears it otherwise.
    virtual void Layout(CBlockChart* pChart, const CRect& rcPlot) = 0;
    virtual void OnMouseMove(CBlockChart*, UINT, int, int) {}
    virtual void OnLButtonDown(CBlockChart*, UINT, int, int) {}
    virtual void OnLButtonUp(CBlockChart*, UINT, int, int) {}

    int m_nKind = OVERLAY_MINE;
    CRect m_rc; // where the mark is drawn and hit; empty until laid out
    int m_nHover = OVERLAY_NORMAL;
    MINUTEKEY m_dwTime = 0; // the date or time the mark belongs to
    // The trade plan being made on the chart, which has no date of its own yet.
    bool m_bDraft = false;
    bool m_bLaidOut = true;
};

class COverlayItemManager
{
public:
    COverlayItemManager() = default;
    virtual ~COverlayItemManager();
    COverlayItemManager(const COverlayItemManager&) = delete;
    COverlayItemManager& operator=(const COverlayItemManager&) = delete;

    // A new mark appended to the list: 0 mine, 1 report, 2 ex-rights, 3 trade plan, 4 big event;
    // 7 returns the position mark of the same time when there is one (one per date). Null for
    // any other kind.
    COverlayItem* CreateItem(MINUTEKEY dwTime, int nKind);
    // The mark of the trade plan being made (time key -100), made when missing.
    COverlayTradePlan* GetDraftPlan();
    // Forgets the hot and captured marks and deletes every mark.
    virtual void Clear();
    // Places the marks in the price pane's plot rectangle; only the first mine of a bar is
    // laid out. Nothing without a chart block.
    void Layout(const CRect& rcPlot);
    // Every mark from the last to the first, the hot one last so that it lies on top.
    void Draw(CDC* pDC);
    // The shown mark under the point (the captured one first), which becomes the hot mark.
    COverlayItem* HitTest(int x, int y);
    // Whether a mark took the event.
    bool OnMouseMove(UINT nFlags, int x, int y);
    bool OnLButtonDown(UINT nFlags, int x, int y);
    bool OnLButtonUp(UINT nFlags, int x, int y);
    // The captured mark when its kind is shown, else null.
    COverlayItem* GetCaptured() const;
    // The news titles of the mine marks whose bar has the given time, added to the sorted list.
    void CollectMineTitles(MINUTEKEY dwBarTime, CSortArray<news::CNewsTitle>& arrTitles);

    void SetChart(CBlockChart* pChart) { m_pChart = pChart; }
    CBlockChart* GetChart() const { return m_pChart; }
    const std::vector<COverlayItem*>& GetItems() const { return m_items; }
    COverlayItem* GetHot() const { return m_pHot; }

protected:
    // Takes the hover state of a mark back to normal unless it is selected.
    static void Calm(COverlayItem* pItem);

    std::vector<COverlayItem*> m_items; // owned, in creation order
    CBlockChart* m_pChart = nullptr;    // not owned
    COverlayItem* m_pHot = nullptr;
    COverlayItem* m_pCaptured = nullptr;
};

class COverlayBigEventManager : public COverlayItemManager
{
public:
    ~COverlayBigEventManager() override = default;

    // Also forgets the selected mark, which goes with the others.
    void Clear() override;

    // The selected big event's news item; its date is the selected time. The selected mark is
    // forgotten.
    void SetSelectedEvent(const news::CNewsTitle& title);
    // The mark under the point becomes the selected one when it is not yet and belongs to the
    // selected time; whether this press selected it (a press elsewhere, or on the mark already
    // selected, is left to the chart).
    bool SelectAt(int x, int y);
    // The selected mark under the point becomes the captured one; whether it did.
    bool CaptureSelectedAt(int x, int y);
    // On a day K-line whose drawn bars hold the selected time: the last mark of that time
    // drawn selected.
    void DrawSelected(CDC* pDC);
    // The rectangle of the last mark of the selected time (same conditions), else empty.
    CRect GetSelectedRect();

    const news::CNewsTitle& GetSelectedTitle() const { return m_title; }
    MINUTEKEY GetSelectedTime() const { return static_cast<MINUTEKEY>(m_title.m_nDate); }
    COverlayItem* GetSelected() const { return m_pSelected; }

private:
    // Whether the chart shows day bars and its drawn bars hold the selected time.
    bool SelectedTimeDrawn();

    news::CNewsTitle m_title;
    COverlayItem* m_pSelected = nullptr;
};
