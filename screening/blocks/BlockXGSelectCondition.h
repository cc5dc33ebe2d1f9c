#pragma once
// CBlockXGSelectCondition ("blockxgselcondition"): the strip above a screening tab's result grid
// listing the conditions chosen so far ("name : value", each with a delete icon) and the buttons
// "保存" and "清除". It grows with its entries, hides itself when there are none and tells the
// page its height (3550) after every change; the page mirrors its set into it with AddEntry and
// RemoveEntry, and hears the block's requests: save (3552), cleared (3554) and remove one entry
// (3555, a heap CXGCondItem the page frees).
#include "platform/wqframe/Page.h"
#include "screening/blocks/CondDisplay.h"
#include "ui/xml/ButtonUI.h"

#include <memory>
#include <vector>

class CImage;
class CXGCondItem;

class CBlockXGSelectCondition : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockXGSelectCondition)
public:
    CBlockXGSelectCondition(CPage* pPage, CPageItem* pItem);
    ~CBlockXGSelectCondition() override;

    void OnSkinChanged() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // 1 when an entry was added; choosing a shown non-custom value again takes it away.
    int AddEntry(const CXGCondItem& item);
    int RemoveEntry(const CXGCondItem& item);
    void ClearEntries();
    // Places the entries and buttons; the block's height (0 when it hid itself).
    int Layout();

    const std::vector<std::unique_ptr<CCondDisplayExt>>& GetEntries() const { return m_entries; }
    CButtonUI& GetSaveButton() { return m_save; }
    CButtonUI& GetClearButton() { return m_clear; }

private:
    void OnSave(CButtonUI*);
    void OnClear(CButtonUI*);
    void LoadSkinImages();
    void PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void ApplyHeight(bool bShown, int nHeight);

    CImage* m_pDelete = nullptr;
    CImage* m_pButton = nullptr;
    std::vector<std::unique_ptr<CCondDisplayExt>> m_entries;
    CButtonUI m_save;
    CButtonUI m_clear;
};

CBlockWnd* NewBlockXGSelectCondition(CPage* pPage, CPageItem* pItem);
