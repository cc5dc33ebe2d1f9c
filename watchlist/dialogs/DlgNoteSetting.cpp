/*
 * Edits the dated notes of one goods in a list that serves as the working copy. SetGoods has to
 * run before the dialog opens: it loads the record, and OnInitDialog fills the rows from it with
 * the newest in row 0. Adding, deleting and clearing change the list alone; Save, run on closing,
 * rebuilds the record from the rows and hands it to SetNote with a command for the service.
 * AddNote and Save read text and date back out of the cells, so both depend on the column order.
 */
#include "watchlist/dialogs/DlgNoteSetting.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/CodePage.h"
#include "core/text/UrlRoutines.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgWarning.h"
#include "watchlist/DataZiXuanGuAlarm.h"

namespace
{
CGoods* FindNoteSettingGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return (pTable && dwGoodsID != 0) ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

// Runs the warning dialog over the note dialog; IDOK when the user agreed.
INT_PTR AskNoteWarning(CWnd* pOver, const char* pszText, int* pCheck)
{
    CDlgWarning warning(pOver);
    warning.SetText(pszText);
    pOver->GetWindowRect(&warning.m_rcCenter);
    // A null pCheck asks without a check box; otherwise the box starts from the caller's value.
    if (pCheck)
    {
        warning.m_bShowCheck = 1;
        warning.m_nCheck = *pCheck;
    }
    const INT_PTR nResult = warning.DoModal();
    // The tick goes back only with IDOK, so a cancelled question leaves the caller's value as it
    // was.
    if (pCheck && nResult == IDOK)
        *pCheck = warning.m_nCheck;
    return nResult;
}
} // namespace

CDlgNoteSetting::CDlgNoteSetting(CWnd* pParent) : CDialogExt(IDD, pParent) {}

void CDlgNoteSetting::SetGoods(DWORD dwGoodsID)
{
    CGoods* pGoods = FindNoteSettingGoods(dwGoodsID);
    if (pGoods == nullptr)
        return;
    m_note = CZXGNote();
    m_note.m_dwGoodsID = dwGoodsID;
    GetNote(m_note, TRUE);
    // GetNote gets the whole record to fill; setting the ID again makes sure Save finds this goods
    // in it, whatever the call left there.
    m_note.m_dwGoodsID = dwGoodsID;
    m_strName = pGoods->GetName();
}

BOOL CDlgNoteSetting::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    m_edit.SubclassDlgItem(IDC_EDIT, this);
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_labelLimit.SubclassDlgItem(IDC_LIMIT_LABEL, this);
    m_labelList.SubclassDlgItem(IDC_LIST_LABEL, this);
    LoadSkin();
    m_edit.LimitText(kMaxChars);

    m_list.InsertColumn(0, "内容", LVCFMT_LEFT);
    m_list.InsertColumn(1, "时间", LVCFMT_CENTER);
    m_list.InsertColumn(2, "删除", LVCFMT_CENTER);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_NOTE_MARK)))
    {
        SetIcon(hIcon, TRUE);
        SetIcon(hIcon, FALSE);
    }
    CString strTitle = "备注";
    if (!m_strName.IsEmpty())
        strTitle.Format("%s的备注", m_strName.GetString());
    SetWindowText(strTitle);

    // The array holds the notes oldest first: each goes in at the top.
    for (int i = 0; i < m_note.m_arrNotes.GetSize(); ++i)
        InsertRow(m_note.m_arrNotes[i].strText, FormatNoteTime(m_note.m_arrNotes[i].tTime));
    SetColumnWidths();
    return FALSE;
}

// Inserting at 0 pushes the older rows down, so row 0 is the newest note. Save relies on that when
// it picks the text for the service.
void CDlgNoteSetting::InsertRow(const CString& strText, const CString& strTime)
{
    m_list.InsertItem(0, strText);
    m_list.SetItemText(0, 1, strTime);
    m_list.SetItemText(0, 2, "×");
}

// The delete column keeps its 20 pixels and the rest is split 3 to 1: a client width of 420 gives
// 300, 100 and 20. AddNote runs this again because a new row can bring in a scroll bar, which
// narrows the client area.
void CDlgNoteSetting::SetColumnWidths()
{
    CRect rcList;
    m_list.GetClientRect(&rcList);
    const int nText = rcList.Width() - kDeleteColumnWidth;
    m_list.SetColumnWidth(0, nText * 3 / 4);
    m_list.SetColumnWidth(1, nText / 4);
    m_list.SetColumnWidth(2, kDeleteColumnWidth);
}

void CDlgNoteSetting::AddNote()
{
    CString strText;
    m_edit.GetWindowText(strText);
    // Emptied before any test, so blank or repeated text also leaves the box clear for the next
    // note.
    m_edit.SetWindowText("");
    strText.Trim();
    // The half-width tilde separates the fields of the service's command.
    strText.Replace("~", "～");
    if (!strText.IsEmpty())
    {
        // A note counts as a repeat only with the same text on the same day; yesterday's equal
        // text does not stop a new row. The tildes are replaced before this comparison, so the
        // text is compared in the form in which it would be stored.
        const CString strToday = FormatNoteTime(GetNoteTodayMidnight());
        bool bThere = false;
        for (int i = 0; i < m_list.GetItemCount() && !bThere; ++i)
            bThere = m_list.GetItemText(i, 0) == strText &&
                     m_list.GetItemText(i, 1).Left(strToday.GetLength()) == strToday;
        if (!bThere)
            InsertRow(strText, strToday);
    }
    SetColumnWidths();
}

void CDlgNoteSetting::OnListClick(int nRow, int nColumn)
{
    // A click below the last row arrives with row -1.
    if (nRow < 0 || nRow >= m_list.GetItemCount())
        return;
    if (nColumn == 2)
    {
        // Only the row goes here; the store follows when Save runs at closing.
        if (AskNoteWarning(this, "确定要删除这条记录？", nullptr) == IDOK)
            m_list.DeleteItem(nRow);
    }
    else if (nColumn == 0)
        m_edit.SetWindowText(m_list.GetItemText(nRow, 0));
}

void CDlgNoteSetting::ClearAll()
{
    if (m_list.GetItemCount() == 0)
        return;
    CSystemInfo& settings = CSystemInfo::GetInstance();
    int nCheck = settings.m_bZXGNoWarn;
    if (AskNoteWarning(this, "请确认是否删除全部备注？", &nCheck) != IDOK)
        return;
    // The tick is remembered only after the user agreed; the emptied list reaches the store
    // through Save.
    settings.m_bZXGNoWarn = nCheck;
    m_list.DeleteAllItems();
}

void CDlgNoteSetting::Save()
{
    m_strSent.Empty();
    if (m_note.m_dwGoodsID == 0)
        return;
    m_note.m_arrNotes.RemoveAll();
    CString strNewest;
    const int nCount = m_list.GetItemCount();
    // Walks from the bottom row up, the reverse of OnInitDialog, to store oldest first. With three
    // rows, rows 2, 1, 0 become entries 0, 1, 2, and the last one carries bCurrent.
    for (int nRow = nCount - 1; nRow >= 0; --nRow)
    {
        CZXGNoteInfo info;
        info.strText = m_list.GetItemText(nRow, 0);
        // The date goes through its displayed text, so ParseNoteTime has to understand what
        // FormatNoteTime writes.
        ParseNoteTime(m_list.GetItemText(nRow, 1), info.tTime);
        info.bCurrent = nRow == 0 ? 1 : 0;
        if (nRow == 0)
            strNewest = info.strText;
        m_note.m_arrNotes.Add(info);
    }
    // A newest row without text stops the save. An empty list passes: it is stored, and the
    // command for the service then carries an empty text.
    if (strNewest.IsEmpty() && nCount != 0)
        return;
    // The service keeps Shanghai and Shenzhen goods only; the others' notes stay on this
    // machine.
    CString strCommand;
    const CString strCode = GetZXGCodeText(m_note.m_dwGoodsID);
    if (!strCode.IsEmpty())
    {
        CString strText = strNewest;
        strText.Replace("~", "～");
        // The conversion to UTF-8 must come before UrlEncode, so that the escapes stand for UTF-8
        // bytes and not for those of code page 936.
        ConvertCodePage(strText, 936, CP_UTF8);
        strCommand.Format("updnoteszxg~%s~%s", strCode.GetString(), UrlEncode(strText).GetString());
    }
    // Called with an empty command too: a goods without a code text still gets its notes stored.
    SetNote(strCommand, m_note);
    m_strSent = strCommand;
}

void CDlgNoteSetting::OnOK() {}

void CDlgNoteSetting::OnCancel()
{
    Save();
    EndDialog(IDCANCEL);
}

BOOL CDlgNoteSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_ADD:
            AddNote();
            return TRUE;
        case IDC_CLEAR:
            ClearAll();
            return TRUE;
        case IDC_CLOSE:
            Save();
            EndDialog(IDOK);
            return TRUE;
        default:
            break;
        }
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

BOOL CDlgNoteSetting::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    // The ID and code are tested first because only then does lParam point to the larger
    // NMITEMACTIVATE.
    if (pHeader && pHeader->idFrom == IDC_LIST && pHeader->code == NM_CLICK)
    {
        const auto* pItem = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        OnListClick(pItem->iItem, pItem->iSubItem);
        *pResult = 0;
        return TRUE;
    }
    return CDialogExt::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgNoteSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An owner-drawn list asks its parent for the row height and for the drawing of each row; both
    // are answered here, before the base class sees them.
    if (message == WM_MEASUREITEM && wParam == IDC_LIST)
    {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kRowHeight;
        return TRUE;
    }
    if (message == WM_DRAWITEM && wParam == IDC_LIST)
    {
        DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

void CDlgNoteSetting::DrawRow(const DRAWITEMSTRUCT& item)
{
    CDC* pDC = CDC::FromHandle(item.hDC);
    const int nRow = static_cast<int>(item.itemID);
    CResourceManager* pSkin = CResourceManager::getInstance();
    const BOOL bSelected = (item.itemState & ODS_SELECTED) != 0;
    CRect rcRow = item.rcItem;
    // The list's own colours: the rows lie on the list's light background.
    pDC->FillSolidRect(&rcRow, ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    CFont* pFont = pSkin->GetAppFont("smalltext");
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const UINT kFormats[] = {DT_LEFT, DT_CENTER, DT_CENTER};
    // The cells follow the current column widths from the row's left edge, so they stay under
    // their headers after a column is resized.
    int x = rcRow.left;
    for (int nColumn = 0; nColumn < 3; ++nColumn)
    {
        const int nWidth = m_list.GetColumnWidth(nColumn);
        CRect rcCell(x, rcRow.top, x + nWidth, rcRow.bottom);
        rcCell.DeflateRect(4, 0);
        const CString strText = m_list.GetItemText(nRow, nColumn);
        pDC->DrawText(strText, &rcCell,
                      kFormats[nColumn] | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS |
                          DT_NOPREFIX);
        x += nWidth;
    }
    CPen pen(PS_SOLID, 1, pSkin->GetAppColor("dlg_add_zxg_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(rcRow.left, rcRow.bottom - 1);
    pDC->LineTo(rcRow.right, rcRow.bottom - 1);
    // The pen must leave the DC before it is destroyed at the end of the method.
    pDC->SelectObject(pOldPen);
    if (pOld)
        pDC->SelectObject(pOld);
}
