#pragma once
// CDlgNoteSetting: the modal dialog "备注设置" of one watchlist goods' dated notes: a text of at
// most 120 characters, "添加备注" that adds it dated today, and the list of all notes, newest at
// the top, each with a delete mark. Every close (its button, the close box, Escape) writes the
// list back to the note store; the newest note goes to the partner service as the goods' note,
// for the Shanghai and Shenzhen goods it keeps.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"
#include "watchlist/DataZiXuanGuNote.h"

class CDlgNoteSetting : public CDialogExt
{
public:
    enum
    {
        IDD = 381,
        IDI_NOTE_MARK = 361,
        IDC_EDIT = 1125,
        IDC_LIMIT_LABEL = 1246,
        IDC_ADD = 1157,
        IDC_LIST_LABEL = 1247,
        IDC_LIST = 1075,
        IDC_CLEAR = 1266,
        IDC_CLOSE = 1129,
        kMaxChars = 120,
        kRowHeight = 22,
        kDeleteColumnWidth = 20,
    };

    explicit CDlgNoteSetting(CWnd* pParent = nullptr);

    // Takes the goods' notes (none: an empty list); before DoModal. A goods the goods table
    // does not hold leaves everything empty.
    void SetGoods(DWORD dwGoodsID);

    CListCtrl& GetList() { return m_list; }
    CRichEditCtrl& GetEdit() { return m_edit; }
    const CZXGNote& GetNoteRecord() const { return m_note; }
    // The command the last save sent; empty when none was sent.
    const CString& GetSentCommand() const { return m_strSent; }

protected:
    BOOL OnInitDialog() override;
    // Enter does not end the dialog: the note goes in with "添加备注".
    void OnOK() override;
    // The close box and Escape keep what the list holds, as the close button does.
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AddNote();
    void OnListClick(int nRow, int nColumn);
    void ClearAll();
    void SetColumnWidths();
    void InsertRow(const CString& strText, const CString& strTime);
    void Save();
    void DrawRow(const DRAWITEMSTRUCT& item);

    CRichEditCtrl m_edit;
    CZXGNote m_note;
    CString m_strName;
    CListCtrl m_list;
    CStaticExt m_labelLimit;
    CStaticExt m_labelList;
    CString m_strSent;
};
