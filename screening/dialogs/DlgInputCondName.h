#pragma once
// CDlgInputCondName: names the chosen conditions before they are saved ("保存条件"). OK is
// refused, with a warning, for an empty name, a name a saved set has already, or a name holding
// a control character (the condition files cannot carry one); when the same conditions are
// saved already the user confirms. At most 60 bytes can be typed.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CXGCondSet;

#define IDD_XG_INPUT_COND_NAME 686
#define IDC_XG_COND_NAME_EDIT 687
#define IDC_XG_COND_NAME_PROMPT 688
#define IDC_XG_COND_NAME_LIMIT 689

class CDlgInputCondName : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgInputCondName)
public:
    static constexpr int kMaxTypedBytes = 60;

    // The set to save (may be null): compared with the saved sets on OK.
    explicit CDlgInputCondName(const CXGCondSet* pSet = nullptr, CWnd* pParent = nullptr);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A character typed into the name that already holds nHeldBytes: refused at the limit,
    // backspace never.
    static bool RefusesTypedChar(UINT nChar, int nHeldBytes);
    // Whether a message is a character for the name edit that RefusesTypedChar refuses.
    bool IsTypingRefused(const MSG* pMsg);

    CString m_strName;

    // Why a name is refused; empty when it is taken. bSameConditions: the given set's
    // conditions are saved already (the user is asked, not refused).
    CString CheckName(const CString& strName, bool& bSameConditions) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // A warning with the text; 1 when it ended with OK.
    INT_PTR Warn(const CString& strText);

    const CXGCondSet* m_pSet;
    CStaticExt m_prompt;
    CStaticExt m_limit;
};
