#pragma once
// CDlgHisDynamic: the one small modeless window with the minute chart of one goods for one day,
// today's or a past day's. The main view creates its window hidden; the K-line block shows it
// for a day bar and hides it again on its own events. It hosts a minute chart block outside any
// page, with a page context of its own.
#include "shell/pages/XContext.h"
#include "ui/dialogs/DialogExt.h"

class CBlockDynamic;

class CDlgHisDynamic : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgHisDynamic)
public:
    // The template's size in dialog units, and the window's in pixels.
    static constexpr int kWidth = 490;
    static constexpr int kHeight = 330;

    // The one popup, made (without a window) on first use.
    static CDlgHisDynamic* GetInstance();
    // Destroys the popup and its window (at exit).
    static void DestroyInstance();
    // Builds the template in memory and creates the hidden modeless window from it; the
    // template's bytes are freed once the window exists.
    static BOOL CreateIndirectDlg(CDlgHisDynamic* pDlg, CWnd* pParent);

    // Shows the goods' minutes of a day (yyyymmdd): today's when the date is the value date.
    // A goods the goods table does not hold, or a popup without its chart, changes nothing.
    void ShowGoods(int nDate, DWORD dwGoodsID);
    // After a login: the data-server link of the caller's context, and the chart asks its
    // series again while the popup shows.
    void AfterLogin(CXContext* pFrom);

    BOOL OnInitDialog() override;
    void LoadSkin() override;

    CBlockDynamic* GetBlock() const { return m_pBlock; }
    CXContext& GetContext() { return m_context; }

protected:
    CDlgHisDynamic();
    ~CDlgHisDynamic() override;

    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    CBlockDynamic* m_pBlock = nullptr;
    CXContext m_context;
};

// The one popup as the chart's dialog seam reaches it (nothing while it has no window): shown for
// a goods on a date (yyyymmdd), hidden, asked whether it shows, and told of a login with the
// data-server link of the caller's context.
void ShowHistoryChart(int nDate, DWORD dwGoodsID);
void HideHistoryChart();
bool IsHistoryChartVisible();
void HistoryChartAfterLogin(CXContext* pFrom);
