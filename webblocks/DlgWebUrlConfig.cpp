/*
 * Lets the user add and remove tabs of the browser block, either from a grid of suggested sites or
 * by typing a name and an address. Both ways of adding go through AddUrl, which checks and enters
 * the tab in CWebUrlManager; the owner block is then told by WM_BLOCKBROWSER_URL, with the entry
 * in wParam and 1 for added or 0 for delete. The grid works on copies of the suggestions made in
 * OnInitDialog, each with its own added flag. WindowProc routes button clicks, edit changes and
 * the status timer to the handlers.
 */
#include "webblocks/DlgWebUrlConfig.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgWarning.h"
#include "ui/draw/SkinImage.h"
#include "webblocks/BlockBrowser.h"

namespace
{

constexpr COLORREF kWebUrlPromptGrey = RGB(0x99, 0x99, 0x99);
constexpr COLORREF kWebUrlStatusRed = RGB(255, 0, 0);
constexpr COLORREF kWebUrlSloganColor = RGB(0x5F, 0x67, 0x70);

// The first byte of a two-byte GBK character.
bool WebUrlIsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

} // namespace

CDlgWebUrlConfig::CDlgWebUrlConfig(CWnd* pOwnerBlock)
    : CDialogExt(IDD, pOwnerBlock), m_pOwnerBlock(pOwnerBlock)
{
    // -1 means no record; 0 would be a valid index into m_arrAdvice.
    m_arrCellRecord.fill(-1);
}

CDlgWebUrlConfig::~CDlgWebUrlConfig() = default;

// Cuts to kNameBytes without splitting a two-byte character: when one byte is left and the next
// character needs two, that character is dropped. A lead byte at the very end of the text counts
// as one byte, so the loop never reads past it.
CString CDlgWebUrlConfig::CutTabName(const CString& strName)
{
    int nKeep = 0;
    while (nKeep < strName.GetLength())
    {
        const int nChar = WebUrlIsLeadByte(static_cast<unsigned char>(strName[nKeep])) &&
                                  nKeep + 1 < strName.GetLength()
                              ? 2
                              : 1;
        if (nKeep + nChar > kNameBytes)
            break;
        nKeep += nChar;
    }
    return strName.Left(nKeep);
}

CString CDlgWebUrlConfig::EditText(CXEditPrompt& edit)
{
    if (edit.IsPrompting())
        return CString();
    CString strText;
    edit.GetWindowText(strText);
    strText.Trim();
    return strText;
}

BOOL CDlgWebUrlConfig::OnInitDialog()
{
    m_editName.SubclassDlgItem(IDC_URL_NAME, this);
    m_editUrl.SubclassDlgItem(IDC_URL_ADDRESS, this);
    m_staticAddressLabel.SubclassDlgItem(IDC_URL_ADDRESS_LABEL, this);
    m_staticNameLabel.SubclassDlgItem(IDC_URL_NAME_LABEL, this);
    m_staticAdviceLabel.SubclassDlgItem(IDC_URL_ADVICE_LABEL, this);
    m_staticStatus.SubclassDlgItem(IDC_URL_STATUS, this);
    m_staticSlogan.SubclassDlgItem(IDC_URL_SLOGAN, this);
    CDialogExt::OnInitDialog();
    SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));

    CWebUrlManager* pManager = CWebUrlManager::GetInstance();
    pManager->LoadAdviceUrls(GetAppPath() + "adviceurl.xml");
    // Copies, so a record's name and address stay usable after the manager's entry for the tab is
    // deleted. The flag starts at 1 for names already in the user's list.
    for (const auto& pAdvice : pManager->GetAdviceUrls())
        m_arrAdvice.push_back(
            {pAdvice->name, pAdvice->url, pManager->ContainsName(pAdvice->name) ? 1 : 0});

    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pAddImage = pSkin->GetAppImage("custom_addtab_bk");
    m_pDelImage = pSkin->GetAppImage("custom_deltab_bk");
    // Without the picture there is no cell size, so no cells are made and their slots stay null;
    // later code has to allow for that.
    if (m_pAddImage != nullptr && !m_pAddImage->IsNull())
    {
        CRect rcClient;
        GetClientRect(&rcClient);
        const int W = m_pAddImage->GetWidth();
        const int H = m_pAddImage->GetHeight() / 5;
        // Centres a row of four cells with three gaps of 18, 54 in all. For W = 100 in a client
        // width of 600 the margin is (600 - 400 - 54) / 2 = 73, and the fourth cell ends at 73 + 3
        // * 118 + 100 = 527, again 73 from the edge.
        const int nLeft = rcClient.left + (rcClient.Width() - 4 * W - 54) / 2;
        const int nTop = rcClient.top + 135;
        CFont* pFont = pSkin->GetAppFont("smalltext");
        for (int j = 0; j < kCellCount; ++j)
        {
            const int x = nLeft + (j % kGridColumns) * (W + 18);
            const int y = nTop + (j / kGridColumns) * (H + 12);
            auto pCell = std::make_unique<CWebButton>();
            if (!pCell->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, y, x + W, y + H),
                               this, static_cast<UINT>(IDC_URL_CELL_FIRST + j)))
                continue;
            if (pFont != nullptr)
                pCell->SetFont(pFont);
            // Makes this dialog the receiver of the cell's click message, which WindowProc
            // handles.
            pCell->SetNotifyWindow(this);
            m_arrCells[j] = std::move(pCell);
        }
    }
    m_nPage = 0;
    // Needs both the records and the cells made above.
    _FillAdviceGrid();

    m_clrBorder = ReadThemeColor("Colours", "UserBorder",
                                 GetSkinWindowImagePath(pSkin->GetTemplateName()) + "theme.ini",
                                 RGB(255, 255, 255));
    m_nDeleteWarning = static_cast<int>(GetProfileIntA("System", "BrowserUrlDeleteWarning", 1));
    m_staticStatus.SetOverrideTextColor(kWebUrlStatusRed);
    m_staticSlogan.SetOverrideTextColor(kWebUrlSloganColor);

    m_editName.SetPromptText("不多于四个汉字");
    m_editName.SetPromptColor(kWebUrlPromptGrey);
    m_editName.SetWindowPos(nullptr, 0, 0, 160, 21, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_editName.LimitText(kNameBytes);
    m_editName.ShowPrompt();
    m_editUrl.SetPromptText("http://");
    m_editUrl.SetPromptColor(kWebUrlPromptGrey);
    m_editUrl.SetWindowPos(nullptr, 0, 0, 293, 21, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_editUrl.ShowPrompt();
    // Both fields show their prompts now, so there is nothing to add yet.
    if (CWnd* pAdd = GetDlgItem(IDC_URL_ADD))
        pAdd->EnableWindow(FALSE);
    return TRUE;
}

void CDlgWebUrlConfig::LoadSkin()
{
    m_pSplitter = CResourceManager::getInstance()->GetAppImage("window_splitter_long");
    CDialogExt::LoadSkin();
}

void CDlgWebUrlConfig::DrawBackground(CDC* pDC)
{
    if (m_pSplitter != nullptr && !m_pSplitter->IsNull())
        DrawImageBuffered(m_pSplitter, pDC, 2, 105);
    for (CXEditPrompt* pEdit : {&m_editName, &m_editUrl})
    {
        // The background can be asked for when an edit has no window.
        if (!::IsWindow(pEdit->GetSafeHwnd()))
            continue;
        CRect rc;
        pEdit->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The frame is drawn on the dialog just outside the edit: one of 160 x 21 gets a frame of
        // 162 x 23.
        rc.InflateRect(1, 1);
        pDC->Draw3dRect(&rc, m_clrBorder, m_clrBorder);
    }
}

// n must be a valid cell number, as it is not checked. The result points into m_arrAdvice, or is
// null for a cell that shows nothing.
const AdviceUrlItem* CDlgWebUrlConfig::GetCellRecord(int n) const
{
    const int nRecord = m_arrCellRecord[n];
    return nRecord >= 0 ? &m_arrAdvice[nRecord] : nullptr;
}

void CDlgWebUrlConfig::_FillAdviceGrid()
{
    for (int j = 0; j < kCellCount; ++j)
    {
        CWebButton* pCell = m_arrCells[j].get();
        const int nRecord = m_nPage * kCellCount + j;
        // Reset before the exits below, so a cell that ends up hidden keeps no record from an
        // earlier fill and a click on it does nothing.
        m_arrCellRecord[j] = -1;
        m_arrCellImages[j] = nullptr;
        if (pCell == nullptr)
            continue;
        if (nRecord >= static_cast<int>(m_arrAdvice.size()) || m_arrAdvice[nRecord].name.IsEmpty())
        {
            pCell->ShowWindow(SW_HIDE);
            continue;
        }
        const AdviceUrlItem& record = m_arrAdvice[nRecord];
        m_arrCellRecord[j] = nRecord;
        // The picture tells what a click will do: delete for a site already in the list, add for
        // the others.
        m_arrCellImages[j] = record.added ? m_pDelImage : m_pAddImage;
        pCell->SetWindowText(record.name);
        pCell->SetImages(nullptr, m_arrCellImages[j]);
        pCell->SetState(CWebButton::STATE_NORMAL);
        pCell->ShowWindow(SW_SHOW);
    }
}

int CDlgWebUrlConfig::CellIndex(WPARAM wParam) const
{
    // The pointer is only compared, never followed, so an unknown value simply gives -1. The null
    // test keeps a wParam of 0 from matching an empty slot.
    for (int j = 0; j < kCellCount; ++j)
        if (m_arrCells[j] && reinterpret_cast<WPARAM>(m_arrCells[j].get()) == wParam)
            return j;
    return -1;
}

void CDlgWebUrlConfig::_Warn(const CString& strText)
{
    CDlgWarning warning(this);
    warning.SetText(strText);
    GetWindowRect(&warning.m_rcCenter);
    warning.DoModal();
}

void CDlgWebUrlConfig::OnClickAdvice(CWebButton* pCell)
{
    const int j = CellIndex(reinterpret_cast<WPARAM>(pCell));
    if (j < 0 || m_arrCellRecord[j] < 0)
        return;
    m_nClickedCell = j;
    // A reference into m_arrAdvice, held across modal dialogs and messages. It stays good because
    // the vector grows only in OnInitDialog; adding records elsewhere could move it.
    AdviceUrlItem& record = m_arrAdvice[m_arrCellRecord[j]];
    CString strText;
    if (record.added)
    {
        CDlgWarning question(this);
        strText.Format("您是否要删除[%s]", record.name.GetString());
        question.SetText(strText);
        question.m_bShowCheck = 1;
        // The stored setting presets the check box. It is written back only after OK and only when
        // the user changed it.
        question.m_nCheck = m_nDeleteWarning;
        GetWindowRect(&question.m_rcCenter);
        if (question.DoModal() == IDOK)
        {
            strText.Format("删除[%s]成功", record.name.GetString());
            ShowStatus(strText);
            WebUrlItem* pEntry = CWebUrlManager::GetInstance()->FindUrlByName(record.name);
            // The block deletes it (and stops its page); without the block nothing is deleted.
            if (pEntry != nullptr && m_pOwnerBlock != nullptr &&
                ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
                m_pOwnerBlock->SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(pEntry),
                                           0);
            record.added = 0;
            m_arrCellImages[j] = m_pAddImage;
            pCell->SetImages(nullptr, m_pAddImage);
            if (question.m_nCheck != m_nDeleteWarning)
            {
                m_nDeleteWarning = question.m_nCheck;
                CString strValue;
                strValue.Format("%d", m_nDeleteWarning);
                WriteProfileStringA("System", "BrowserUrlDeleteWarning", strValue);
            }
        }
    }
    else if (WebUrlItem* pEntry = AddUrl(record.url, record.name))
    {
        if (m_pOwnerBlock != nullptr && ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
            m_pOwnerBlock->SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(pEntry), 1);
        // The cell changes only when AddUrl gave an entry. After a refusal the warning has been
        // shown and the cell stays ready to be clicked again.
        m_arrCellImages[j] = m_pDelImage;
        pCell->SetImages(nullptr, m_pDelImage);
        strText.Format("添加[%s]成功", record.name.GetString());
        ShowStatus(strText);
        record.added = 1;
    }
    // The window is tested again because modal dialogs and the block's handler have run since the
    // click.
    if (::IsWindow(pCell->GetSafeHwnd()))
        pCell->SetState(CWebButton::STATE_NORMAL);
}

// The gate for both ways of adding. Each refusal warns the user and returns null, so callers need
// no message of their own. The count comes first: a full list is reported even when the name or
// address is also unusable.
WebUrlItem* CDlgWebUrlConfig::AddUrl(const CString& strUrl, const CString& strName)
{
    CWebUrlManager* pManager = CWebUrlManager::GetInstance();
    if (pManager->GetUserUrlCount() >= CWebUrlManager::kMaxUserUrls)
    {
        _Warn("网址数量已经达到最大值。");
        return nullptr;
    }
    if (strName.IsEmpty() || strUrl.IsEmpty())
    {
        _Warn("名称或者网址不允许为空，请重新输入。");
        return nullptr;
    }
    if (pManager->ContainsName(strName))
    {
        _Warn("该名称已经存在，请换一个名称。");
        return nullptr;
    }
    return pManager->AddUserUrl(strName, strUrl);
}

void CDlgWebUrlConfig::OnAdd()
{
    const CString strName = EditText(m_editName);
    const CString strUrl = EditText(m_editUrl);
    // A rough test for a dot, so "localhost" is refused. It also catches an empty address, which
    // therefore gets this warning and not the one about empty fields.
    if (strUrl.Find('.') < 0)
    {
        _Warn("网址输入不正确，请重新输入。");
        return;
    }
    if (strName.IsEmpty() || strUrl.IsEmpty())
    {
        _Warn("名称或网址不允许为空。请重新输入");
        return;
    }
    if (CWebUrlManager::GetInstance()->ContainsName(strName))
    {
        _Warn("该名称已经存在，请换一个名称。");
        return;
    }
    if (WebUrlItem* pEntry = AddUrl(strUrl, strName))
    {
        if (m_pOwnerBlock != nullptr && ::IsWindow(m_pOwnerBlock->GetSafeHwnd()))
            m_pOwnerBlock->SendMessage(WM_BLOCKBROWSER_URL, reinterpret_cast<WPARAM>(pEntry), 1);
        CString strText;
        strText.Format("添加[%s]成功", strName.GetString());
        ShowStatus(strText);
        // The fields go back to their prompts only after success; after a warning the typed text
        // remains for correction.
        m_editName.ShowPrompt();
        m_editUrl.ShowPrompt();
        _UpdateAddButton();
    }
}

void CDlgWebUrlConfig::_UpdateAddButton()
{
    if (CWnd* pAdd = GetDlgItem(IDC_URL_ADD))
        pAdd->EnableWindow(!m_editName.IsPrompting() && !m_editUrl.IsPrompting() &&
                           m_editName.GetWindowTextLength() > 0 &&
                           m_editUrl.GetWindowTextLength() > 0);
}

void CDlgWebUrlConfig::OnChangeName()
{
    if (!m_editName.IsPrompting())
    {
        CString strText;
        m_editName.GetWindowText(strText);
        // A shorter text cannot need cutting.
        if (strText.GetLength() >= kNameBytes)
        {
            const CString strCut = CutTabName(strText);
            if (strCut != strText)
            {
                // Setting the text can raise EN_CHANGE and bring us here again; that ends at once
                // because a text already cut comes back from CutTabName unchanged. The caret is
                // then put back at the end, as setting the text moves it to the start.
                m_editName.SetWindowText(strCut);
                m_editName.SetSel(strCut.GetLength(), strCut.GetLength());
            }
        }
    }
    _UpdateAddButton();
}

void CDlgWebUrlConfig::OnChangeUrl()
{
    _UpdateAddButton();
}

void CDlgWebUrlConfig::ShowStatus(const CString& strText)
{
    // Restarts the time, so a new message gets its full kStatusMs instead of being wiped by the
    // timer of the one before.
    if (m_nTimer != 0)
        KillTimer(m_nTimer);
    m_staticStatus.SetWindowText(strText);
    m_nTimer = SetTimer(kStatusTimer, kStatusMs, nullptr);
}

BOOL CDlgWebUrlConfig::PreTranslateMessage(MSG* pMsg)
{
    // Swallows the Alt key itself, which would otherwise put the dialog into menu mode. Alt with
    // another key passes, because wParam then names the other key.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

LRESULT CDlgWebUrlConfig::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
    {
        const UINT nId = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (nId == IDC_URL_ADD && nCode == BN_CLICKED)
        {
            OnAdd();
            return 0;
        }
        if (nCode == EN_CHANGE && nId == IDC_URL_NAME)
        {
            OnChangeName();
            return 0;
        }
        if (nCode == EN_CHANGE && nId == IDC_URL_ADDRESS)
        {
            OnChangeUrl();
            return 0;
        }
        // Other commands, such as Enter and Escape, go on to the base class.
        break;
    }
    case WM_WEBBUTTON_CLICKED:
        if (const int j = CellIndex(wParam); j >= 0)
            OnClickAdvice(m_arrCells[j].get());
        return 0;
    case WM_TIMER:
        // Timers with other identifiers are left to the base class.
        if (wParam == kStatusTimer)
        {
            KillTimer(kStatusTimer);
            m_nTimer = 0;
            m_staticStatus.SetWindowText("");
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}
