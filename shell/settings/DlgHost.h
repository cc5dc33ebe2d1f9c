#pragma once
// CDlgHost: the small modal dialog that edits one load-balance server entry: name, address,
// port (one of four choices) and protocol. The caller fills the four values, runs it and reads
// them back on IDOK.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

#include <memory>
#include <vector>

class CDlgHost : public CDialogExt
{
public:
    enum
    {
        IDD = 503,
        IDC_NAME = 505,
        IDC_ADDRESS = 507,
        IDC_PORT = 509,
        IDC_HTTP = 511,
        IDC_TCP = 512,
    };
    // Both edits take at most this many characters.
    static constexpr int kMaxText = 20;
    // The port choices, in the order of the list.
    static constexpr WORD kPorts[] = {16801, 80, 4000, 5188};

    explicit CDlgHost(CWnd* pParent = nullptr);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strName;
    CString m_strAddress;
    WORD m_nPort = 0;
    int m_nProtocol = 0; // 1 HTTP, 0 TCP

    COLORREF GetBorderColor() const { return m_clrBorder; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DrawBackground(CDC* pDC) override;

    afx_msg void OnHttp();
    afx_msg void OnTcp();

    COLORREF m_clrBorder = 0;
    std::vector<std::unique_ptr<CStaticExt>> m_labels;

    DECLARE_MESSAGE_MAP()
};
