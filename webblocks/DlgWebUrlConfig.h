#pragma once
// CDlgWebUrlConfig: the modal dialog in which the user adds custom web tabs, typed (a name of at
// most four double-byte characters and an address) or picked from the recommended addresses, and
// removes picked ones again. Changes reach CWebUrlManager at once; the owner block hears of each
// through WM_BLOCKBROWSER_URL and refreshes, saves and, on deletion, stops the tab's page.
#include "ui/controls/StaticExt.h"
#include "ui/controls/WebButton.h"
#include "ui/controls/XEditPrompt.h"
#include "ui/dialogs/DialogExt.h"
#include "webblocks/WebUrlManager.h"

#include <array>
#include <memory>
#include <vector>

class CBlockBrowser;

// One recommended address as the dialog offers it; added: the user's list holds its name.
struct AdviceUrlItem
{
    CString name;
    CString url;
    int added = 0;
};

class CDlgWebUrlConfig : public CDialogExt
{
public:
    enum
    {
        IDD = 401,
        IDC_URL_NAME = 402,
        IDC_URL_ADDRESS = 403,
        IDC_URL_ADD = 404,
        IDC_URL_ADDRESS_LABEL = 405,
        IDC_URL_NAME_LABEL = 406,
        IDC_URL_ADVICE_LABEL = 407,
        IDC_URL_STATUS = 408,
        IDC_URL_SLOGAN = 409,
        IDC_URL_CELL_FIRST = 420,
    };
    static constexpr int kGridRows = 3;
    static constexpr int kGridColumns = 4;
    static constexpr int kCellCount = kGridRows * kGridColumns;
    static constexpr UINT_PTR kStatusTimer = 100;
    static constexpr UINT kStatusMs = 5000;
    // The name box holds at most this many bytes.
    static constexpr int kNameBytes = 8;

    explicit CDlgWebUrlConfig(CWnd* pOwnerBlock = nullptr);
    ~CDlgWebUrlConfig() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void LoadSkin() override;
    void DrawBackground(CDC* pDC) override;

    // A cell's click: adds its recommendation, or (after the question unless silenced) deletes it.
    void OnClickAdvice(CWebButton* pCell);
    void OnAdd();
    void OnChangeName();
    void OnChangeUrl();
    // The checks of an addition (a modal warning for each refusal), then the addition.
    WebUrlItem* AddUrl(const CString& strUrl, const CString& strName);
    void ShowStatus(const CString& strText);

    // A name cut to at most kNameBytes bytes, never inside a double-byte character.
    static CString CutTabName(const CString& strName);

    const std::vector<AdviceUrlItem>& GetAdvice() const { return m_arrAdvice; }
    CWebButton* GetCell(int n) const { return m_arrCells[n].get(); }
    // The record a cell shows; null for a hidden cell.
    const AdviceUrlItem* GetCellRecord(int n) const;
    CImage* GetCellImage(int n) const { return m_arrCellImages[n]; }
    int GetDeleteWarning() const { return m_nDeleteWarning; }
    CXEditPrompt& GetNameEdit() { return m_editName; }
    CXEditPrompt& GetUrlEdit() { return m_editUrl; }
    COLORREF GetBorderColor() const { return m_clrBorder; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void _FillAdviceGrid();
    void _Warn(const CString& strText);
    void _UpdateAddButton();
    // The edit's text, empty while it shows its prompt, trimmed.
    static CString EditText(CXEditPrompt& edit);
    int CellIndex(WPARAM wParam) const;

    CWnd* m_pOwnerBlock;
    std::vector<AdviceUrlItem> m_arrAdvice;
    std::array<std::unique_ptr<CWebButton>, kCellCount> m_arrCells;
    std::array<int, kCellCount> m_arrCellRecord{};
    std::array<CImage*, kCellCount> m_arrCellImages{};
    int m_nPage = 0;
    int m_nClickedCell = -1;
    UINT_PTR m_nTimer = 0;
    COLORREF m_clrBorder = RGB(255, 255, 255);
    int m_nDeleteWarning = 1;
    CImage* m_pAddImage = nullptr;
    CImage* m_pDelImage = nullptr;
    CImage* m_pSplitter = nullptr;
    CXEditPrompt m_editName;
    CXEditPrompt m_editUrl;
    CStaticExt m_staticAddressLabel;
    CStaticExt m_staticNameLabel;
    CStaticExt m_staticAdviceLabel;
    CStaticExt m_staticStatus;
    CStaticExt m_staticSlogan;
};
