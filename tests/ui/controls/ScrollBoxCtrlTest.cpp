// The parameter box of an indicator dialog: rows of edits and spin buttons at the placeholders
// of the description (ids 569 + 2p and 570 + 2p), the text for an indicator without
// parameters, placeholders moved whole to the next line, the row messages of each row mode,
// scrolling, and a screenshot of the box beside hover buttons.
#include "core/base/AppPath.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/controls/HoverButton.h"
#include "ui/controls/ScrollBoxCtrl.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

enum
{
    IDC_BOX = 2000,
    IDC_TPL_STATIC = 2001,
    IDC_TPL_MULTI = 2002,
    IDC_TPL_EDIT = 2003,
    IDC_TPL_SPIN = 2004,
};

struct ScrollBoxReceived
{
    UINT message;
    WPARAM wParam;
    CString text;
};

class CParamDialog : public CDialog
{
public:
    std::vector<ScrollBoxReceived> received;
    CScrollBoxCtrl* pBox = nullptr;

protected:
    LRESULT OnRow(WPARAM wParam, LPARAM)
    {
        received.push_back({AfxGetCurrentMessage()->message, wParam,
                            pBox ? pBox->GetInner().GetLastText() : CString()});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParamDialog, CDialog)
ON_MESSAGE(WM_SCROLLBOX_VALUE_CHANGED, OnRow)
ON_MESSAGE(WM_SCROLLBOX_ROW_CLICKED, OnRow)
END_MESSAGE_MAP()

class ScrollBoxCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
        t.fontFace = "宋体";
        t.pointSize = 9;
        t.cx = 200;
        t.cy = 140;
        auto item = [&](const char* cls, DWORD style, int x, int y, int cx, int cy, int id)
        { t.AddItem(cls, "", style, x, y, cx, cy, id); };
        item("Static", SS_LEFT, 4, 4, 40, 8, IDC_TPL_STATIC);
        t.items.back().style &= ~WS_VISIBLE; // a template only
        item("Edit", ES_MULTILINE, 4, 4, 150, 40, IDC_TPL_MULTI);
        item("Edit", WS_BORDER | ES_AUTOHSCROLL, 4, 50, 24, 12, IDC_TPL_EDIT);
        item("msctls_updown32", UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_AUTOBUDDY, 30, 50, 8, 12,
             IDC_TPL_SPIN);
        ASSERT_TRUE(m_dlg.CreateIndirect(t, nullptr));
        ASSERT_TRUE(m_tplStatic.SubclassDlgItem(IDC_TPL_STATIC, &m_dlg));
        ASSERT_TRUE(m_tplMulti.SubclassDlgItem(IDC_TPL_MULTI, &m_dlg));
        ASSERT_TRUE(m_tplEdit.SubclassDlgItem(IDC_TPL_EDIT, &m_dlg));
        ASSERT_TRUE(m_tplSpin.SubclassDlgItem(IDC_TPL_SPIN, &m_dlg));
        m_dlg.pBox = &m_box;
        ASSERT_TRUE(m_box.Create("MFCScrollBoxCtrl", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                                 &m_dlg, IDC_BOX));
        m_box.Setup(CRect(6, 6, 6 + kBoxWidth, 6 + kBoxHeight));
        // The multi-line template as wide as the box's inner window, so that it wraps the same.
        CRect rcInner;
        m_box.GetInner().GetClientRect(&rcInner);
        Template(IDC_TPL_MULTI)->MoveWindow(CRect(6, 6, 6 + rcInner.Width() - 5, 206));
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        m_box.DestroyWindow();
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    CWnd* Template(int nID) { return m_dlg.GetDlgItem(nID); }
    void Load(const char* pszDescription, CQNIndBase* pInd)
    {
        m_box.LoadParams(&m_dlg, pszDescription, pInd, &m_tplStatic, &m_tplMulti, &m_tplEdit,
                         &m_tplSpin);
        pelvar::ProcessPendingEvents();
    }
    CWnd* Row(int nID) { return m_box.GetInner().GetDlgItem(nID); }
    CString TextOf(CWnd* pWnd)
    {
        CString s;
        if (pWnd)
            pWnd->GetWindowText(s);
        return s;
    }
    // An indicator with parameters of the given text ("NAME,MIN,MAX,DEFAULT;...").
    static std::unique_ptr<CQNIndBase> Indicator(const char* pszName, const char* pszParams)
    {
        auto pInd = std::make_unique<CQNIndBase>();
        pInd->m_strName = pszName;
        CString strError;
        int nPos = 0, nLen = 0;
        if (*pszParams)
        {
            EXPECT_TRUE(pInd->Str2Param(pszParams, strError, nPos, nLen)) << strError.GetString();
        }
        return pInd;
    }

    static constexpr int kBoxWidth = 260;
    static constexpr int kBoxHeight = 120;
    CParamDialog m_dlg;
    CStatic m_tplStatic;
    CEdit m_tplMulti;
    CEdit m_tplEdit;
    CSpinButtonCtrl m_tplSpin;
    CScrollBoxCtrl m_box;
};

TEST_F(ScrollBoxCtrlTest, RowsOfEditAndSpinAtThePlaceholdersOfExistingParameters)
{
    auto pInd = Indicator("MACD", "SHORT,2,200,12;LONG,2.5,250.5,26;MID,2,200,9;");
    pInd->m_aParam[1].SetValue(30.7);
    Load("短周期PARAM#1日,长周期PARAM#2日\r\n第五PARAM#5无,零PARAM#0无,坏PARAM#x", pInd.get());

    // The label, and an edit and a spin button for parameters 1 and 2 (#5 is beyond the count,
    // #0 is no parameter).
    ASSERT_EQ(m_box.GetControlCount(), 5);
    CWnd* pLabel = Row(IDC_SCROLLBOX_LABEL);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(m_box.GetControl(0), pLabel);
    struct Expect
    {
        int p;
        const char* text;
        int nMin, nMax, nPos;
    } rows[] = {{0, "12", 2, 200, 12}, {1, "30.7", 2, 251, 30}};
    for (const Expect& r : rows)
    {
        SCOPED_TRACE(r.p);
        CWnd* pEdit = Row(569 + 2 * r.p);
        auto* pSpin = static_cast<CSpinButtonCtrl*>(Row(570 + 2 * r.p));
        ASSERT_NE(pEdit, nullptr);
        ASSERT_NE(pSpin, nullptr);
        EXPECT_EQ(TextOf(pEdit), r.text);
        int nMin = 0, nMax = 0;
        pSpin->GetRange32(nMin, nMax);
        EXPECT_EQ(nMin, r.nMin);
        EXPECT_EQ(nMax, r.nMax);
        EXPECT_EQ(pSpin->GetPos32(), r.nPos);
        EXPECT_TRUE(pEdit->GetStyle() & WS_TABSTOP);
        EXPECT_TRUE(pEdit->IsWindowVisible());
        // The edit as wide as the template edit and spin together, the spin right of it.
        CRect rcEdit, rcSpin, rcTplEdit, rcTplSpin;
        pEdit->GetWindowRect(&rcEdit);
        pSpin->GetWindowRect(&rcSpin);
        Template(IDC_TPL_EDIT)->GetWindowRect(&rcTplEdit);
        Template(IDC_TPL_SPIN)->GetWindowRect(&rcTplSpin);
        EXPECT_EQ(rcEdit.Width(), rcTplEdit.Width() + rcTplSpin.Width());
        EXPECT_EQ(rcEdit.Height(), rcTplEdit.Height());
        EXPECT_EQ(rcSpin.left, rcEdit.right);
        EXPECT_EQ(rcSpin.Width(), rcTplSpin.Width());
    }
    for (int nID : {569 + 2 * 4, 570 + 2 * 4, 569 + 2 * 2})
        EXPECT_EQ(Row(nID), nullptr) << nID;
    // The first placeholder's edit has the focus.
    EXPECT_EQ(::GetFocus(), Row(569)->m_hWnd);
    // The label shows blanks where the placeholders were; a placeholder without a digit stays.
    const CString strLabel = TextOf(pLabel);
    EXPECT_EQ(strLabel.Find("PARAM#1"), -1);
    EXPECT_EQ(strLabel.Find("PARAM#5"), -1);
    EXPECT_GE(strLabel.Find("短周期         "), 0) << strLabel.GetString();
    EXPECT_GE(strLabel.Find("PARAM#x"), 0);
    // The line break is followed by an empty line.
    EXPECT_GE(strLabel.Find("日\r\n\r\n第五"), 0) << strLabel.GetString();
    // The templates are hidden and disabled.
    for (int nID : {IDC_TPL_MULTI, IDC_TPL_EDIT, IDC_TPL_SPIN})
    {
        EXPECT_FALSE(Template(nID)->IsWindowVisible()) << nID;
        EXPECT_FALSE(Template(nID)->IsWindowEnabled()) << nID;
    }
    EXPECT_EQ(m_box.GetInner().GetNotifyWnd(), &m_dlg);

    // Loading again replaces the rows.
    Load("只有PARAM#3", pInd.get());
    EXPECT_EQ(m_box.GetControlCount(), 3);
    EXPECT_EQ(Row(569), nullptr);
    EXPECT_NE(Row(569 + 4), nullptr);
    EXPECT_EQ(TextOf(Row(569 + 4)), "9");
}

TEST_F(ScrollBoxCtrlTest, IndicatorWithoutParametersSaysSo)
{
    auto pNamed = Indicator("VOL", "");
    Load("成交量指标", pNamed.get());
    ASSERT_EQ(m_box.GetControlCount(), 1);
    EXPECT_EQ(TextOf(Row(IDC_SCROLLBOX_LABEL)), "本指标没有参数需要设置!");
    // Placeholders of parameters it does not have give no rows either.
    Load("周期PARAM#1", pNamed.get());
    EXPECT_EQ(TextOf(Row(IDC_SCROLLBOX_LABEL)), "本指标没有参数需要设置!");
    // No indicator (or one without a name): the description stays.
    auto pUnnamed = Indicator("", "");
    Load("成交量指标", pUnnamed.get());
    EXPECT_EQ(TextOf(Row(IDC_SCROLLBOX_LABEL)), "成交量指标");
    Load("周期PARAM#1", nullptr);
    EXPECT_EQ(m_box.GetControlCount(), 1);
}

TEST_F(ScrollBoxCtrlTest, PlaceholderThatWouldNotFitMovesWholeToTheNextLine)
{
    auto pInd = Indicator("MA", "N,1,100,5;");
    CRect rcInner;
    m_box.GetInner().GetClientRect(&rcInner);
    const int nLimit = rcInner.Width() - 5;
    int cxNine = 0;
    {
        CClientDC dc(&m_dlg);
        CFont* pOld = dc.SelectObject(m_dlg.GetFont());
        cxNine = dc.GetTextExtent("         ").cx;
        dc.SelectObject(pOld);
    }
    int nMoved = 0;
    std::string strPrefix;
    for (int k = 0; k < 48; ++k)
    {
        SCOPED_TRACE(k);
        strPrefix += "ab ";
        Load((strPrefix + "PARAM#1").c_str(), pInd.get());
        CWnd* pEdit = Row(569);
        ASSERT_NE(pEdit, nullptr);
        CRect rc;
        pEdit->GetWindowRect(&rc);
        m_box.GetInner().ScreenToClient(&rc);
        EXPECT_LE(rc.left + cxNine, nLimit);
        nMoved += rc.top > 0 ? 1 : 0;
    }
    EXPECT_GT(nMoved, 0); // some prefixes pushed it to a later line
}

TEST_F(ScrollBoxCtrlTest, RowMessagesFollowTheRowMode)
{
    CScrollBoxStatic& inner = m_box.GetInner();
    inner.SetNotifyWnd(&m_dlg);
    // Controls of the ids the cases use, each with its id as text.
    std::vector<std::unique_ptr<CEdit>> controls;
    for (int nID : {569, 570, 571, 572, 573, 574, 575, 576, 1140})
    {
        controls.push_back(std::make_unique<CEdit>());
        ASSERT_TRUE(controls.back()->Create(WS_CHILD, CRect(0, 0, 10, 10), &inner, nID));
        CString s;
        s.Format("%d", nID);
        controls.back()->SetWindowText(s);
    }
    m_dlg.received.clear();
    struct Case
    {
        short mode;
        int id;
        UINT code;
        std::optional<ScrollBoxReceived> expected;
    } cases[] = {
        // mode 0: edits at even i, the row is i / 2 (parameter 3's edit is i = 6)
        {0, 575, EN_CHANGE, ScrollBoxReceived{WM_SCROLLBOX_VALUE_CHANGED, 3, "575"}},
        {0, 576, EN_CHANGE, std::nullopt},
        {0, 575, BN_CLICKED, std::nullopt},
        // mode 1: values from the third of five, the check box second
        {1, 572, EN_CHANGE, ScrollBoxReceived{WM_SCROLLBOX_VALUE_CHANGED, 3, "572"}},
        {1, 570, EN_CHANGE, std::nullopt},
        {1, 575, BN_CLICKED, ScrollBoxReceived{WM_SCROLLBOX_VALUE_CHANGED, 6, "0"}},
        // mode 2: value second of four, button fourth; high ids are sent as they are
        {2, 574, EN_CHANGE, ScrollBoxReceived{WM_SCROLLBOX_VALUE_CHANGED, 1, "574"}},
        {2, 576, BN_CLICKED, ScrollBoxReceived{WM_SCROLLBOX_ROW_CLICKED, 1, ""}},
        {2, 1140, BN_CLICKED, ScrollBoxReceived{WM_SCROLLBOX_ROW_CLICKED, 1140, ""}},
        {2, 573, BN_CLICKED, std::nullopt},
        // ids below 569 are no rows
        {0, 567, EN_CHANGE, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.id << " " << c.code);
        inner.SetRowMode(c.mode);
        m_dlg.received.clear();
        inner.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
        if (!c.expected)
        {
            EXPECT_TRUE(m_dlg.received.empty());
            continue;
        }
        ASSERT_EQ(m_dlg.received.size(), 1u);
        EXPECT_EQ(m_dlg.received[0].message, c.expected->message);
        EXPECT_EQ(m_dlg.received[0].wParam, c.expected->wParam);
        if (c.expected->message == WM_SCROLLBOX_VALUE_CHANGED)
        {
            EXPECT_EQ(m_dlg.received[0].text, c.expected->text);
        }
    }
}

TEST_F(ScrollBoxCtrlTest, TypingInAParametersEditTellsTheDialog)
{
    auto pInd = Indicator("KDJ", "N,1,100,9;M1,1,100,3;M2,1,100,3;M3,1,100,5;");
    Load("PARAM#1 PARAM#2 PARAM#3 PARAM#4", pInd.get());
    CWnd* pEdit = Row(569 + 2 * 3);
    ASSERT_NE(pEdit, nullptr);
    m_dlg.received.clear();
    pEdit->SetFocus();
    pEdit->SendMessage(EM_SETSEL, 0, -1);
    pelvar::SimulateTextInput("7");
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(m_dlg.received.empty());
    EXPECT_EQ(m_dlg.received.back().message, static_cast<UINT>(WM_SCROLLBOX_VALUE_CHANGED));
    EXPECT_EQ(m_dlg.received.back().wParam, 3u);
    EXPECT_EQ(m_dlg.received.back().text, "7");
}

TEST_F(ScrollBoxCtrlTest, LongDescriptionScrollsAndTheScreenshotShowsTheRows)
{
    // A skin whose label text is light on the box's dark background.
    CResourceManager* pManager = CResourceManager::getInstance();
    const CString strOldTemplate = pManager->GetTemplateName();
    ASSERT_TRUE(pManager->ChangeTemplate("scrollboxtheme"));
    const CString strFolder = GetSkinPath("scrollboxtheme");
    const CString strTheme = strFolder + "theme.ini";
    ::CreateDirectory(GetSkinRootPath(), nullptr);
    ::CreateDirectory(strFolder, nullptr);
    ASSERT_TRUE(::WritePrivateProfileString("Colours", "ButtonText", "230 230 230", strTheme));

    auto pInd = Indicator("MACD", "SHORT,2,200,12;LONG,2,250,26;MID,2,200,9;");
    std::string strDescription = "DIF线: 收盘价的PARAM#1日指数平均减PARAM#2日指数平均\r\n"
                                 "DEA线: DIF的PARAM#3日指数平均\r\n";
    for (int i = 0; i < 8; ++i)
        strDescription += "说明行 line of text\r\n";
    Load(strDescription.c_str(), pInd.get());
    ASSERT_EQ(m_box.GetControlCount(), 7);
    EXPECT_GT(m_box.GetContentHeight(), kBoxHeight);
    EXPECT_EQ(m_box.GetLastVertPos(), (m_box.GetContentHeight() - kBoxHeight) / 4);
    int nMin = -1, nMax = -1;
    m_box.GetScrollRange(SB_VERT, &nMin, &nMax);
    EXPECT_EQ(nMax, m_box.GetLastVertPos());

    // Hover buttons below the box: OK checked (radio leader), Cancel plain.
    CImage strip;
    ASSERT_TRUE(strip.Create(60, 4 * 20, 32));
    const COLORREF frames[4] = {RGB(70, 110, 170), RGB(90, 140, 210), RGB(40, 70, 120),
                                RGB(150, 150, 150)};
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const bool edge = x == 0 || x == 59 || y % 20 == 0 || y % 20 == 19;
            strip.SetPixel(x, y, edge ? RGB(20, 30, 50) : frames[y / 20]);
        }
    CHoverButton ok, cancel;
    ASSERT_TRUE(ok.Create("", WS_CHILD | WS_VISIBLE, CRect(60, 130, 120, 150), &m_dlg, 3001));
    ASSERT_TRUE(cancel.Create("", WS_CHILD | WS_VISIBLE, CRect(130, 130, 190, 150), &m_dlg, 3002));
    for (CHoverButton* p : {&ok, &cancel})
    {
        p->SetImage(&strip);
        p->SetMode(CHoverButton::MODE_RADIO);
    }
    cancel.SetGroupLeader(&ok);
    ok.SetCaption("确定");
    cancel.SetCaption("取消");
    ok.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ok.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ::SetCursorPos(1000, 1000);
    m_dlg.RedrawWindow(nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_dlg.m_hWnd, testsupport::ScreenshotPath("scroll_box.png")));

    // Each row in its own space: the unit after a placeholder starts right of its spin button
    // and shows (light label pixels there), the second line's too, whose row starts the line.
    auto isLight = [](COLORREF p)
    { return GetRValue(p) > 150 && GetGValue(p) > 150 && GetBValue(p) > 150; };
    int nLineHeight = 0;
    {
        CClientDC dc(&m_dlg);
        CFont* pOld = dc.SelectObject(m_dlg.GetFont());
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        nLineHeight = tm.tmHeight;
        dc.SelectObject(pOld);
    }
    ASSERT_GT(nLineHeight, 0);
    CWnd* pLabel = Row(IDC_SCROLLBOX_LABEL);
    CRect rcLabel;
    pLabel->GetWindowRect(&rcLabel);
    m_box.GetInner().ScreenToClient(&rcLabel);
    for (int p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        CRect rcEdit, rcSpin;
        Row(569 + 2 * p)->GetWindowRect(&rcEdit);
        Row(570 + 2 * p)->GetWindowRect(&rcSpin);
        EXPECT_EQ(rcSpin.left, rcEdit.right);
        int nUnitPixels = 0;
        CRect rcSpinInDlg = rcSpin;
        m_dlg.ScreenToClient(&rcSpinInDlg);
        for (int x = rcSpinInDlg.right + 1; x < rcSpinInDlg.right + 12; ++x)
            for (int y = rcSpinInDlg.top; y < rcSpinInDlg.bottom; ++y)
                nUnitPixels += isLight(pelvar::GetWindowPixel(m_dlg.m_hWnd, x, y)) ? 1 : 0;
        EXPECT_GT(nUnitPixels, 6) << "the unit beside the spin button";
        // The label's line centres on the edit's row.
        m_box.GetInner().ScreenToClient(&rcEdit);
        const int nLine = rcEdit.top / nLineHeight;
        const int nLineMiddle = rcLabel.top + nLine * nLineHeight + nLineHeight / 2;
        EXPECT_NEAR((rcEdit.top + rcEdit.bottom) / 2, nLineMiddle, 1);
    }
    // Values sit in the middle of their edits, not on the bottom border.
    for (int p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        CWnd* pEdit = Row(569 + 2 * p);
        CRect rc;
        pEdit->GetClientRect(&rc);
        int nInkTop = rc.bottom, nInkBottom = -1;
        for (int y = 2; y < rc.bottom - 2; ++y)
            for (int x = 3; x < rc.right - 3; ++x)
            {
                const COLORREF px = pelvar::GetWindowPixel(pEdit->m_hWnd, x, y);
                if (GetRValue(px) < 100 && GetGValue(px) < 100 && GetBValue(px) < 100)
                {
                    nInkTop = std::min(nInkTop, y);
                    nInkBottom = std::max(nInkBottom, y);
                }
            }
        ASSERT_GE(nInkBottom, nInkTop) << "the value is drawn";
        EXPECT_NEAR(nInkTop + nInkBottom, rc.bottom - 1, 2) << nInkTop << ".." << nInkBottom;
    }
    // The checked OK button's caption is in the skin's button text colour, not black.
    int nCaptionPixels = 0;
    CRect rcOk;
    ok.GetClientRect(&rcOk);
    for (int x = 0; x < rcOk.right; ++x)
        for (int y = 0; y < rcOk.bottom; ++y)
            nCaptionPixels += isLight(pelvar::GetWindowPixel(ok.m_hWnd, x, y)) ? 1 : 0;
    EXPECT_GT(nCaptionPixels, 10);

    // The wheel moves the rows with the inner window.
    CRect rcBefore, rcAfter;
    Row(569)->GetWindowRect(&rcBefore);
    m_box.DoMouseWheel(-120);
    Row(569)->GetWindowRect(&rcAfter);
    EXPECT_EQ(m_box.GetVertPos(), std::min(12, m_box.GetLastVertPos()));
    EXPECT_EQ(rcBefore.top - rcAfter.top, 4 * m_box.GetVertPos());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_dlg.m_hWnd,
                                      testsupport::ScreenshotPath("scroll_box_scrolled.png")));
    ok.DestroyWindow();
    cancel.DestroyWindow();

    ::DeleteFile(strTheme);
    ::RemoveDirectory(strFolder);
    ::RemoveDirectory(GetSkinRootPath()); // only when nothing else is in it
    pManager->ChangeTemplate(strOldTemplate);
}

} // namespace
