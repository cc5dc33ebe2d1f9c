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

CDlgNewsContent* CDlgNewsContent::FindInstance()
{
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
    t.items.push_back(
        {"Edit", "",
         WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 10,
         56, 380, 194, IDC_NEWS_BODY});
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
    m_strArticleHtml.Empty();
    SetDlgItemText(IDC_NEWS_TITLE, item.m_strTitle);
    SetDlgItemText(IDC_NEWS_TIME, item.m_strDateTime);
    SetDlgItemText(IDC_NEWS_BODY, "");
    ShowWindow(SW_SHOW);
}

void CDlgNewsContent::ShowArticle(const CString& strTitle, const CString& strDate,
                                  const CString& strBodyHtml)
{
    if (!IsWindow() && !CreatePopup())
        return;
    m_arTitles.RemoveAll();
    m_nCurrent = -1;
    m_hNotifyWnd = nullptr;
    m_nLayoutMode = LAYOUT_ARTICLE;
    m_strArticleHtml = strBodyHtml;
    SetDlgItemText(IDC_NEWS_TITLE, strTitle);
    SetDlgItemText(IDC_NEWS_TIME, strDate);
    SetDlgItemText(IDC_NEWS_BODY, HtmlToText(strBodyHtml));
    ShowWindow(SW_SHOW);
}

CString CDlgNewsContent::GetBodyText() const
{
    CString strText;
    if (CWnd* pBody = GetDlgItem(IDC_NEWS_BODY))
        pBody->GetWindowText(strText);
    return strText;
}

CString CDlgNewsContent::HtmlToText(const CString& strHtml)
{
    CString strText = strHtml;
    // Tag names compared without case; '<' never is the second byte of a GBK character.
    for (const char* pszBreak : {"</p>", "</P>", "<br>", "<BR>", "<br/>", "<BR/>", "<br />"})
        strText.Replace(pszBreak, "\r\n");
    CString strOut;
    const int nLength = strText.GetLength();
    for (int i = 0; i < nLength;)
    {
        if (strText[i] == '<')
        {
            const int nEnd = strText.Find('>', i);
            if (nEnd < 0)
            {
                strOut += strText.Mid(i);
                break;
            }
            i = nEnd + 1;
            continue;
        }
        strOut += strText[i];
        ++i;
    }
    strOut.Replace("&lt;", "<");
    strOut.Replace("&gt;", ">");
    strOut.Replace("&quot;", "\"");
    strOut.Replace("&nbsp;", " ");
    // Last, so that an escaped entity ("&amp;lt;") stays the text it was.
    strOut.Replace("&amp;", "&");
    strOut.TrimRight("\r\n");
    return strOut;
}

void CDlgNewsContent::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CDlgNewsContent::OnCancel()
{
    ShowWindow(SW_HIDE);
}
