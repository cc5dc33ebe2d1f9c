#pragma once
// CDlgDrawToolRemove: the dialog that clears a chart's drawings: "删除所有【画线】" and
// "删除所有【标注】", both ticked when it opens. Its choice is 1 for lines, 2 for notes, 3 for
// both, 0 for nothing ticked or a cancel.
#include "ui/dialogs/DialogExt.h"

class CDlgDrawToolRemove : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgDrawToolRemove)
public:
    enum
    {
        IDD = 382,
        IDC_LINES = 383,
        IDC_NOTES = 384,
    };
    enum
    {
        CHOICE_NONE = 0,
        CHOICE_LINES = 1,
        CHOICE_NOTES = 2,
        CHOICE_BOTH = 3,
    };

    explicit CDlgDrawToolRemove(CWnd* pParent = nullptr);
    ~CDlgDrawToolRemove() override;

    int GetChoice() const { return m_nChoice; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    int m_nChoice = CHOICE_NONE;
};
