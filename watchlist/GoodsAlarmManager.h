#pragma once
// GoodsAlarmManager: checks the watchlist's alarm records against live values and keeps the
// alarms that fired, one per type and goods, in the order they fired. The alarm store registers
// it for the live values of every goods with a record; 30 s after the watchlist loaded (a thread
// timer on the process clock) it switches checking on and checks every alarmed goods once. Each
// new alarm posts 3034 (wParam 1) to the main window; switching off empties the list and posts
// 3034 with wParam 0.
//
// User-interface thread; the list is nevertheless read and changed under its lock only.
#include "core/quotes/ValueDataManager.h"
#include "core/threads/MyMutex.h"
#include "platform/win/base/String.h"

#include <vector>

// Message to the main window: an alarm fired (wParam 1) or the fired list was cleared (0).
constexpr UINT WM_GOODS_ALARM = 3034;

class CGoods;
class CZXGAlarm;

struct GoodsAlarmItem
{
    int nGoodsID = 0;
    int nDate = 0; // yyyymmdd, the value date
    int nTime = 0; // hhmm of the goods' quote
    CString strName;
    CString strText;
    BYTE cType = 0; // 1 change, 2 price up, 3 price down, 4 turnover, 5-8 MACD and KDJ crosses
};

class GoodsAlarmManager : public IValueDataCallback
{
public:
    enum : UINT
    {
        CHECK_DELAY_MS = 30000,
    };

    static GoodsAlarmManager& GetInstance();

    GoodsAlarmManager();
    ~GoodsAlarmManager() override;
    GoodsAlarmManager(const GoodsAlarmManager&) = delete;
    GoodsAlarmManager& operator=(const GoodsAlarmManager&) = delete;

    void SetActive(int nActive);
    int IsActive() const { return m_nActive; }
    void OnValueDataChanged(DWORD dwGoodsID) override;
    // (Re)starts the one-shot wait after which checking goes on.
    void ArmCheckTimer();
    UINT_PTR GetTimerId() const { return m_nTimerId; }

    int CopyTriggered(std::vector<GoodsAlarmItem>& arrOut);
    int GetLastTriggered(GoodsAlarmItem& item);
    void ClearTriggered();

    void CheckGoods(const CZXGAlarm& alarm);
    // One alarm of a type for a goods; true when it was new and appended.
    bool RaiseAlarm(int nType, CGoods* pGoods, double dValue);

    // The alarm text of a type with its value; empty for a type outside 1 to 8.
    static CString FormatAlarmText(int nType, double dValue);

private:
    static void CALLBACK AlarmCheckTimerProc(HWND hWnd, UINT nMsg, UINT_PTR nIdEvent, DWORD dwTime);
    void KillCheckTimer();

    UINT_PTR m_nTimerId = 0;
    std::vector<GoodsAlarmItem> m_arrTriggered;
    CMyMutex m_listLock;
    int m_nActive = 0;
};
