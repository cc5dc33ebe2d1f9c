#pragma once
// CPelvarApp: the program's application object. InitInstance lets only one copy run, loads the
// settings and the local stores, unpacks the skin and shows the main window; ExitInstance saves
// and frees in an order of its own. A second copy raises the running window and writes nothing.
#include "core/text/SortArray.h"
#include "platform/win/mfc/WinApp.h"

class CGoods;

class CPelvarApp : public CWinApp
{
public:
    CPelvarApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The single-instance mutex and the title string the second copy looks for.
    static constexpr const char* kMutexName = "L2Pelvar2.01";
    static constexpr UINT kTitleStringId = 128;

    // Writes the default custom groups: an empty watchlist at every start, recently viewed
    // when its file is missing or empty, the three index groups when they do not exist.
    static void CreateDefaultGroups();
    // The stores of the core, in start-up order: dividends and splits, fundamentals, goods
    // table with its initials, block groups. Each loader logs its own failures.
    static void LoadCoreStores();

    // The application's sorted array of goods records (ascending), emptied at exit.
    CSortArray<CGoods*>& GetGoodsArray() { return m_arrGoods; }
    // The standard about command of the application's menus.
    static constexpr UINT kAboutCommand = 57664;

protected:
    // Raises the running copy's window (found by its title); TRUE when the mutex was taken.
    BOOL TakeSingleInstance();
    // The platform's libraries and window classes the program relies on (start-up steps 2 to
    // 5 but the log writer).
    void InitPlatform();
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    HANDLE m_hMutex = nullptr;
    CSortArray<CGoods*> m_arrGoods;
    BOOL m_bStarted = FALSE; // FALSE in a second copy: its shut-down touches nothing
};
