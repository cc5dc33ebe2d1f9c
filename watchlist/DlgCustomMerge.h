#pragma once
// CDlgCustomMerge: the modal dialog "数据合并" with which a user who signs in after working as a
// guest agrees to merge the guest's data into the account. The caller passes the kinds that
// have guest data as flags (1 drawings, 2 trade plans, 4 watchlist, 0x20 custom news tabs, 0x40
// screening conditions); each of them shows a ticked box, so on a shared machine nothing of a
// guest goes into an account unasked. "上传" hands back the ticked kinds, "取消" none.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgCustomMerge : public CDialogExt
{
public:
    enum
    {
        IDD = 365,
        IDC_MERGE_CHOOSE = 1012,
        IDC_MERGE_TITLE = 1013,
        IDC_MERGE_ZXG = 1014,
        IDC_MERGE_XUANGU = 1015,
        IDC_MERGE_DESCRIPTION = 1016,
        IDC_MERGE_DRAWTOOL = 385,
        IDC_MERGE_CUSTOMNEWS = 386,
        IDC_MERGE_TRADEPLAN = 387,
    };

    explicit CDlgCustomMerge(int nFlags, CWnd* pParent = nullptr);

    // The kinds given; after OK the ticked ones, after cancel 0.
    int GetFlags() const { return m_nFlags; }
    // The check box of a kind bit, 0 for none.
    static int GetCheckBoxId(int nKind);

    void DrawBackground(CDC* pDC) override;
    // Where the image goes in a client area: horizontally centred, its top at a quarter of the
    // height left over below it (0 when the image is the taller).
    static CPoint GetImageOrigin(const CRect& rcClient, int nImageWidth, int nImageHeight);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The boxes' labels in the skin's text colour, which the statics use too: the default black
    // does not read on a dark skin.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nFlags;
    CStaticExt m_statics[3];
    CImage* m_pImage = nullptr;
};
