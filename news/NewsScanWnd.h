#pragma once
// The search strips a news list block shows between its head and its rows, chosen by the block
// parameter "scanwnd_style": CNewsScanWnd (1) picks a goods, news or announcements and a date
// range; CNewsScanWnd_ZX (2) switches a watchlist list between its news and its announcements;
// CNewsScanWnd_GG (3) picks a related goods. Each is a plain child of the block, made with an
// empty rectangle, and tells the block what happened only by posting to its parent:
// 2025 search (kind 1), 2026 type switched (wParam 1 or 2, the kind), 2027 goods picked.
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/controls/DBCGDateTime.h"
#include "ui/xml/ButtonUI.h"

class CKeyBoardData;

// The messages the strips post to their parent.
constexpr UINT WM_NEWSSCAN_SEARCH = 2025;
constexpr UINT WM_NEWSSCAN_TYPE = 2026;
constexpr UINT WM_NEWSSCAN_GOODS = 2027;

class CNewsScanWnd : public CWnd
{
    DECLARE_DYNAMIC(CNewsScanWnd)
public:
    enum : int
    {
        kHeight = 70,
        IDC_RADIO_NEWS = 1,
        IDC_RADIO_NOTICE = 2,
        IDC_DATE_BEGIN = 3,
        IDC_DATE_END = 4
    };

    CNewsScanWnd();
    ~CNewsScanWnd() override;

    // A visible child with control id 0 and an empty rectangle; the parent places it.
    BOOL Create(CWnd* pParent);

    // The block's parameters: the button images and the title images.
    void SetParams(const PageParamMap& params);
    // Stores the goods and shows "code name" (or the cue "股票代码/拼音" for a goods the goods
    // table does not know) as the entry's cue.
    void SetGoods(int nGoodsID);
    // OLE dates. Either one 0: the year up to the end picker's day.
    void SetDates(double dtBegin, double dtEnd);
    // The pickers' values; 0 for a picker without window.
    void GetDates(double& dtBegin, double& dtEnd) const;
    // The pickers' days as YYYYMMDD numbers; 0 for a picker without window.
    void GetDateRange(int& nBegin, int& nEnd) const;
    // The title and the radio buttons' states follow the news type.
    void UpdateTitle();
    void LoadSkin();
    void Layout();
    // The search button: a range that ends before it begins is refused with a notice.
    void OnSearch(CButtonUI* = nullptr);
    // The close button: the main window is sent the Escape key.
    void OnClose(CButtonUI* = nullptr);

    int GetNewsType() const { return m_nNewsType; }
    void SetNewsType(int nType) { m_nNewsType = nType; }
    int GetGoodsID() const { return m_nGoodsID; }
    const CString& GetTitle() const { return m_strTitle; }
    CButton& GetNewsRadio() { return m_radioNews; }
    CButton& GetNoticeRadio() { return m_radioNotice; }
    CDBCGDateTime& GetBeginPicker() { return m_dateBegin; }
    CDBCGDateTime& GetEndPicker() { return m_dateEnd; }
    CButtonUI& GetSearchButton() { return m_btnSearch; }
    CButtonUI& GetCloseButton() { return m_btnClose; }
    CInputEditBox& GetInputBox() { return m_inputBox; }
    const CRect& GetTitleBarRect() const { return m_rcTitleBar; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreateStrip();
    void OnRadio(int nID);
    void OnPick(WPARAM wParam);
    void Paint(CDC* pDC);

    CInputEditBox m_inputBox;
    CKeyBoardData* m_pKeyBoardData = nullptr;
    CButton m_radioNotice;
    CButton m_radioNews;
    CDBCGDateTime m_dateBegin;
    CDBCGDateTime m_dateEnd;
    CRect m_rcTitleBar;
    CRect m_rcTitleText;
    CRect m_rcRadioNews;
    CRect m_rcRadioNotice;
    CRect m_rcFrom;
    CRect m_rcTo;
    CRect m_rcDateBegin;
    CRect m_rcDateEnd;
    CRect m_rcSearch;
    CRect m_rcClose;
    CRect m_rcBottomLine;
    CButtonUI m_btnSearch;
    CButtonUI m_btnClose;
    _tagImageItem m_imgTitleLeft;
    _tagImageItem m_imgTitleMiddle;
    _tagImageItem m_imgTitleRight;
    _tagImageItem m_imgInputBack;
    CString m_strTitle = "新闻资讯";
    int m_nNewsType = 0;
    int m_nGoodsID = 0;
    CRect m_rcArea;
    _tagColorItem m_clrBegin;
    _tagColorItem m_clrEnd;
    BOOL m_bTracking = FALSE;
};

class CNewsScanWnd_ZX : public CWnd
{
    DECLARE_DYNAMIC(CNewsScanWnd_ZX)
public:
    enum : int
    {
        kHeight = 48,
        IDC_RADIO_NEWS = 1,
        IDC_RADIO_NOTICE = 2
    };

    CNewsScanWnd_ZX();
    ~CNewsScanWnd_ZX() override;

    BOOL Create(CWnd* pParent);
    // 1 the watchlist's news (707), 2 its announcements (710); the parent hears of a real
    // switch only.
    void SelectType(int nWhich);
    void LoadSkin();
    void Layout();

    int GetNewsType() const { return m_nNewsType; }
    CButton& GetNewsRadio() { return m_radioNews; }
    CButton& GetNoticeRadio() { return m_radioNotice; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(CDC* pDC);

    CButton m_radioNotice;
    CButton m_radioNews;
    CRect m_rcRadioNews;
    CRect m_rcRadioNotice;
    CRect m_rcBottomLine;
    int m_nNewsType = 0;
    CRect m_rcArea;
    _tagColorItem m_clrBegin;
    _tagColorItem m_clrEnd;
};

class CNewsScanWnd_GG : public CWnd
{
    DECLARE_DYNAMIC(CNewsScanWnd_GG)
public:
    enum : int
    {
        kHeight = 48
    };

    CNewsScanWnd_GG();
    ~CNewsScanWnd_GG() override;

    BOOL Create(CWnd* pParent);
    void SetParams(const PageParamMap& params);
    // Stores the goods and shows "code name" in the entry (nothing for an unknown goods).
    void SetGoods(int nGoodsID);
    void LoadSkin();
    void Layout();
    // The search button: the wizard's current entry is taken as Enter would take it.
    void OnSearch(CButtonUI* = nullptr);

    int GetGoodsID() const { return m_nGoodsID; }
    CButtonUI& GetSearchButton() { return m_btnSearch; }
    CInputEditBox& GetInputBox() { return m_inputBox; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(CDC* pDC);

    _tagImageItem m_imgInputBack;
    CInputEditBox m_inputBox;
    CKeyBoardData* m_pKeyBoardData = nullptr;
    CRect m_rcTitleText;
    CRect m_rcInput;
    CRect m_rcSearch;
    CRect m_rcBottomLine;
    CString m_strTitle = "相关股票";
    int m_nGoodsID = 0;
    CButtonUI m_btnSearch;
    CRect m_rcArea;
    _tagColorItem m_clrBegin;
    _tagColorItem m_clrEnd;
    BOOL m_bTracking = FALSE;
};
