#include "ui/dialogs/DlgNewsContent.h"

#include "core/base/ShellServices.h"

namespace
{
CDlgNewsContent* g_pNewsContent = nullptr;
} // namespace

IMPLEMENT_DYNAMIC(CDlgNewsContent, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgNewsContent, CDialogExt)
END_MESSAGE_MAP()

CDlgNewsContent::CDlgNewsContent() : m_arTitles(1) {}

CDlgNewsContent::~CDlgNewsContent()
{
    if (IsWindow())
        DestroyWindow();
}

CDlgNewsContent* CDlgNewsContent::GetInstance()
{
    if (g_pNewsContent == nullptr)
        g_pNewsContent = new CDlgNewsContent;
    if (!g_pNewsContent->IsWindow())
        g_pNewsContent->CreatePopup();
    return g_pNewsContent;
}

void CDlgNewsContent::DestroyInstance()
{
    delete g_pNewsContent;
    g_pNewsContent = nullptr;
}

BOOL CDlgNewsContent::CreatePopup()
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    t.cx = 400;
    t.cy = 260;
    t.caption = "新闻资讯";
    t.items.push_back(
        {"Static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 10, 380, 24, IDC_NEWS_TITLE});
    t.items.push_back(
        {"Static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 38, 380, 12, IDC_NEWS_TIME});
    m_nIDHelp = IDD;
    return CreateIndirect(t, CWnd::FromHandle(GetMainFrameHwnd()));
}

const news::CNewsTitle* CDlgNewsContent::GetCurrentNews() const
{
    if (m_nCurrent < 0 || m_nCurrent >= m_arTitles.GetSize())
        return nullptr;
    return &m_arTitles[m_nCurrent];
}

void CDlgNewsContent::ShowNews(HWND hNotifyWnd, const CSortArray<news::CNewsTitle>& arTitles,
                               int nIndex)
{
    if (arTitles.GetSize() == 0)
        return;
    m_arTitles = arTitles;
    m_hNotifyWnd = hNotifyWnd;
    m_nLayoutMode = arTitles.GetSize() >= 2 ? LAYOUT_LIST : LAYOUT_ARTICLE;
    m_nCurrent = nIndex >= 0 && nIndex < arTitles.GetSize() ? nIndex : 0;
    if (!IsWindow() && !CreatePopup())
        return;
    const news::CNewsTitle& item = m_arTitles[m_nCurrent];
    SetDlgItemText(IDC_NEWS_TITLE, item.m_strTitle);
    SetDlgItemText(IDC_NEWS_TIME, item.m_strDateTime);
    ShowWindow(SW_SHOW);
}

void CDlgNewsContent::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CDlgNewsContent::OnCancel()
{
    ShowWindow(SW_HIDE);
}
