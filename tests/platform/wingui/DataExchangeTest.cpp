// The MFC control wrappers and dialog data exchange on a dialog from a resource template.
#include "platform/win/mfc/AfxWin.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

class DataExchangeTest : public GuiTest
{
};

// The test resource 9500: edit 1001 (upper case), check box 1002, OK and Cancel.
class StockDialog : public CDialog
{
public:
    StockDialog() : CDialog(9500) {}
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1001, m_edit);
        DDX_Text(pDX, 1001, m_code);
        DDV_MaxChars(pDX, m_code, 8);
        DDX_Check(pDX, 1002, m_exRights);
        exchanges++;
    }
    CEdit m_edit;
    CString m_code = "SH600000";
    int m_exRights = BST_CHECKED;
    int exchanges = 0;
};

TEST_F(DataExchangeTest, ValuesGoToTheControlsAndBack)
{
    StockDialog dlg;
    ASSERT_TRUE(dlg.Create(9500));
    // OnInitDialog put the members into the controls.
    EXPECT_EQ(dlg.exchanges, 1);
    EXPECT_EQ(dlg.m_edit.GetSafeHwnd(), ::GetDlgItem(dlg.m_hWnd, 1001));
    CString text;
    dlg.m_edit.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "SH600000");
    EXPECT_EQ(dlg.IsDlgButtonChecked(1002), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.m_edit.GetLimitText(), 8u); // DDV_MaxChars limits the edit
    // The user changes them; the exchange reads them back.
    dlg.m_edit.SetSel(0, -1);
    dlg.m_edit.ReplaceSel("sz000001");
    ::SendMessage(::GetDlgItem(dlg.m_hWnd, 1002), BM_CLICK, 0, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_STREQ(dlg.m_code.GetString(), "SZ000001");
    EXPECT_EQ(dlg.m_exRights, BST_UNCHECKED);
    // A value too long fails the exchange; the user is told and the edit gets the focus.
    dlg.m_edit.SetWindowText("SH6000001");
    std::string told;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            told = r.text;
            result = IDOK;
            return r.kind == pelvar::ModalKind::MessageBox;
        });
    dlg.ShowWindow(SW_SHOW);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(told, "输入的内容不能超过 8 个字符。");
    EXPECT_EQ(::GetFocus(), dlg.m_edit.m_hWnd);
    EXPECT_EQ(dlg.m_exRights, BST_UNCHECKED); // the exchange stopped at the failure
    dlg.DestroyWindow();
}

class NumbersDialog : public CDialog
{
public:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 10, m_days);
        DDV_MinMaxInt(pDX, m_days, 1, 250);
        DDX_CBIndex(pDX, 11, m_period);
        DDX_Radio(pDX, 12, m_kind);
    }
    int m_days = 20;
    int m_period = 1;
    int m_kind = 1;
};

TEST_F(DataExchangeTest, NumbersIndexesAndRadioGroups)
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.items = {
        {"Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 5, 5, 40, 12, 10},
        {"ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 5, 20, 60, 80, 11},
        {"Button", "前复权", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0, 5, 40, 50,
         10, 12},
        {"Button", "后复权", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 52, 50, 10, 13},
        {"Button", "不复权", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 64, 50, 10, 14},
        {"Button", "确定", WS_CHILD | WS_VISIBLE | WS_GROUP, 0, 5, 80, 50, 14, IDOK},
    };
    NumbersDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t));
    HWND combo = ::GetDlgItem(dlg.m_hWnd, 11);
    for (const char* s : {"日线", "周线", "月线"})
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.GetDlgItemInt(10), 20u);
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(13), static_cast<UINT>(BST_CHECKED));
    dlg.SetDlgItemText(10, " 60 ");
    ::SendMessage(combo, CB_SETCURSEL, 2, 0);
    ::SendMessage(::GetDlgItem(dlg.m_hWnd, 14), BM_CLICK, 0, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_days, 60);
    EXPECT_EQ(dlg.m_period, 2);
    EXPECT_EQ(dlg.m_kind, 2);
    pelvar::ScopedModalAnswerer answer(
        [](const pelvar::ModalRequest&, INT_PTR& r)
        {
            r = IDOK;
            return true;
        });
    for (const char* bad : {"300", "0", "abc", "12x", ""})
    {
        dlg.SetDlgItemText(10, bad);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << bad;
    }
    // A number out of range is stored before it is refused (as MFC does); text that is no
    // number leaves the member alone.
    EXPECT_EQ(dlg.m_days, 0);
    dlg.DestroyWindow();
}

} // namespace
