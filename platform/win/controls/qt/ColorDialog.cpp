// The colour chooser on Qt's colour dialog, modal over the owner's window.
#include "platform/win/controls/ColorDialog.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"

#include <QColor>
#include <QColorDialog>

#include <cstdio>

namespace
{

// Lets the user pick a colour and passes it back through a CHOOSECOLOR structure. ChooseColor
// first offers the request to TryAnswerModal and shows the Qt dialog only if no answer comes and
// the platform is not offscreen. CColorDialog fills the structure and maps the result to IDOK or
// IDCANCEL.
QColor ToQColor(COLORREF clr)
{
    return QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr));
}

COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace

BOOL ChooseColor(LPCHOOSECOLOR lpcc)
{
    if (lpcc == nullptr)
        return FALSE;
    pelvar::EnsureGuiApplication();
    // Without CC_RGBINIT the caller's rgbResult is ignored and the choice starts at black.
    const COLORREF clrInit = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : RGB(0, 0, 0);
    pelvar::ModalRequest req{pelvar::ModalKind::ColorChooser, 0, lpcc->hwndOwner, {}, {},
                             static_cast<UINT>(clrInit)};
    // lpCustColors must point to 16 colours, as 16 are read here without a check.
    if (lpcc->lpCustColors)
        req.colors.assign(lpcc->lpCustColors, lpcc->lpCustColors + 16);
    INT_PTR answer = 0;
    if (pelvar::TryAnswerModal(req, answer))
    {
        // A negative answer means cancel. Otherwise the low 24 bits are the colour, so 255 gives
        // pure red.
        if (answer < 0)
            return FALSE;
        lpcc->rgbResult = static_cast<COLORREF>(answer) & 0xFFFFFF;
        return TRUE;
    }
    if (pelvar::IsOffscreenPlatform())
    {
        std::fprintf(stderr, "ChooseColor without an answer: cancelled\n");
        return FALSE;
    }
    // Qt keeps its custom colours for the whole process, so the caller's set is loaded before the
    // dialog opens.
    if (lpcc->lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, ToQColor(lpcc->lpCustColors[i]));
    QColorDialog dialog(ToQColor(clrInit));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    const bool bChosen = dialog.exec() == QDialog::Accepted;
    // Copied back even after a cancel, so custom colours the user defined are kept while rgbResult
    // stays unchanged.
    if (lpcc->lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            lpcc->lpCustColors[i] = FromQColor(QColorDialog::customColor(i));
    if (!bChosen)
        return FALSE;
    lpcc->rgbResult = FromQColor(dialog.currentColor());
    return TRUE;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
{
    m_cc.hwndOwner = pParentWnd ? CWnd::SafeHwnd(pParentWnd) : nullptr;
    m_cc.rgbResult = clrInit;
    // Black needs no flag, since ChooseColor starts at black without it.
    m_cc.Flags = dwFlags | (clrInit != 0 ? CC_RGBINIT : 0);
    m_cc.lpCustColors = GetSavedCustomColors();
}

INT_PTR CColorDialog::DoModal()
{
    return ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}

// One array, white at first, is shared by the CColorDialog objects and lasts as long as the
// process.
COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF s_custom[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return s_custom;
}
