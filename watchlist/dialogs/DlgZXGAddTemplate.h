#pragma once
// CDlgZXGAddTemplate: the modal dialog "添加自选股". The user picks up to 12 stocks with the
// keyboard wizard's code box; each stands as a chip (CAddZXGSubDlg) with a remove button in a
// grid of three columns and four rows, and "添加" (or Enter with an empty box) puts them all into
// the watchlist at once. A pick the dialog cannot take (already in the watchlist, already
// chosen, a 13th) leaves the chips as they are and says why in red for 5 s.
#include "shell/keyboard/InputEdit.h"
#include "ui/controls/HoverButton.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

#include <array>
#include <memory>
#include <vector>

class CKeyBoardData;

// Posted by a chip to its owner when its remove button is pressed: wParam the chip.
constexpr UINT WM_ZXG_CHIP_REMOVE = 1034;

class CAddZXGSubDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 379,
        IDC_CHIP_NAME = 1270,
        IDC_CHIP_REMOVE = 1067,
    };

    CAddZXGSubDlg(CWnd* pOwner, UINT nMessage);

    // A child of the owner from the chip's template, hidden until it holds a goods.
    BOOL CreateChip();
    // Takes a goods (0: none); the window hides until the owner shows it again.
    void SetGoods(DWORD dwGoodsID);
    DWORD GetGoodsID() const { return m_dwGoodsID; }
    const CString& GetGoodsName() const { return m_strName; }
    CHoverButton& GetRemoveButton() { return m_btnRemove; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_dwGoodsID = 0;
    CString m_strName;
    CHoverButton m_btnRemove;
    CWnd* m_pOwner;
    UINT m_nMessage;
};

class CDlgZXGAddTemplate : public CDialogExt
{
public:
    enum
    {
        IDD = 330,
        IDC_TITLE = 1110,
        IDC_UNUSED_EDIT = 1263,
        IDC_CHIP_AREA = 1264,
        IDC_ADD = 1265,
        IDC_MESSAGE = 1355,
        kMaxChosen = 12,
        kColumns = 3,
        kRows = 4,
        kMessageTimer = 100,
        kMessageMs = 5000,
    };

    explicit CDlgZXGAddTemplate(CWnd* pParent = nullptr);
    ~CDlgZXGAddTemplate() override;

    // A pick: taken into the first free slot, or refused with its message shown. TRUE when
    // taken.
    BOOL AddPick(DWORD dwGoodsID);
    // The chosen goods that the goods table holds go into the watchlist; the dialog closes
    // with OK whether or not one was added.
    void AddChosen();

    // The 12 slots: the chosen goods first, 0 for the free ones.
    const std::array<DWORD, kMaxChosen>& GetChosen() const { return m_arrChosen; }
    CAddZXGSubDlg* GetChip(int nIndex) const;
    CInputEdit& GetInputEdit() { return m_codeBox.m_edit; }
    CString GetMessageText() const;
    // Where chip i stands in client coordinates: its column i % 3 and row i / 3 of the chip
    // area less 10 pixels on every side.
    static CPoint ChipOrigin(const CRect& rcArea, int nIndex);

    void DrawBackground(CDC* pDC) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RefreshChips();
    void LayoutChips();
    void RemoveChip(const CAddZXGSubDlg* pChip);
    void ShowMessage(const CString& strText);
    void FocusInput();
    CRect ChipAreaRect() const;

    std::vector<std::unique_ptr<CAddZXGSubDlg>> m_chips;
    std::array<DWORD, kMaxChosen> m_arrChosen{};
    CStaticExt m_staticTitle;
    CStaticExt m_staticMessage;
    CInputEditBox m_codeBox;
    COLORREF m_crAreaBack;
    COLORREF m_crAreaBorder;
    std::unique_ptr<CKeyBoardData> m_pKeyBoardData;
};
