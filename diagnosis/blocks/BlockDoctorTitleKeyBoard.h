#pragma once
// CBlockDoctorTitleKeyBoard ("blockdoctortitlekeyboard"): the bar over the stock doctor pages.
// A code entry with the keyboard wizard (A shares only) and three buttons: start the diagnosis
// of the wizard's selected row, back to the doctor home page, and back to the goods' chart. A
// picked goods, or a goods change from the page, shows "code name" in the entry and tells the
// owning page (3600) to switch to it.
#include "platform/wqframe/Page.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/xml/ButtonUI.h"

#include <memory>

class CImage;
class CKeyBoardData;

class CBlockDoctorTitleKeyBoard : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockDoctorTitleKeyBoard)
public:
    enum Button
    {
        kBeginTest = 0,
        kBackToHome,
        kBackToQuotes,
        kButtonCount
    };

    CBlockDoctorTitleKeyBoard(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorTitleKeyBoard() override;

    // Nothing for 0 or the goods shown; else the entry shows the goods and the page is told
    // (3600), unless the page's context holds that goods already. Returns 1.
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // The entry text last set (empty for a goods the goods table does not know).
    const CString& GetEntryText() const { return m_strEntry; }
    CInputEditBox& GetInputBox() { return m_inputBox; }
    CButtonUI& GetButton(Button n) { return *m_buttons[n]; }
    CKeyBoardData* GetKeyBoardData() const { return m_pKeyBoardData; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void OnBeginTest(CButtonUI*);
    void OnBackToHome(CButtonUI*);
    void OnBackToQuotes(CButtonUI*);
    void LoadSkin();

    std::unique_ptr<CButtonUI> m_buttons[kButtonCount];
    CInputEditBox m_inputBox;
    CKeyBoardData* m_pKeyBoardData = nullptr;
    CString m_strKeyboardKey = "doctor_keyboard";
    CImage* m_pKeyboardImage = nullptr;
    CString m_strEntry;
};

CBlockWnd* NewBlockDoctorTitleKeyBoard(CPage* pPage, CPageItem* pItem);
