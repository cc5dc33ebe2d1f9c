// One drag step of the indicator picker: a move with the button down over its chosen
// indicators, which paints the whole 530-pixel dialog off screen with the dragged button's
// picture blended over it and copies it to the window, beside one BitBlt of a picture of the
// same size onto the same window.
#include "bench/Reference.h"
#include "chart/indicators/AvailableIndManager.h"
#include "chartdialogs/DlgIndExtention.h"
#include "core/base/ShellServices.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_PickerDragStep(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CAvailableIndManager::GetInstance().BuildCatalogue();
    CStringArray codes;
    for (const char* psz :
         {"MACD", "KDJ", "RSI", "BOLL", "VOL", "OBV", "DMI_QL", "WR", "BIAS", "CCI", "ROC", "SAR"})
        codes.Add(psz);
    CDlgIndExtention dlg;
    dlg.SetSelected(codes);
    bool bRan = false;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            auto* pDlg = dynamic_cast<CDlgIndExtention*>(CWnd::FromHandle(r.hwnd));
            if (pDlg == nullptr)
                return false;
            pDlg->ShowWindow(SW_SHOW);
            pDlg->UpdateWindow();
            CRect rcClient;
            pDlg->GetClientRect(&rcClient);
            CImage picture;
            picture.Create(rcClient.Width(), rcClient.Height(), 32);
            const RECT rcFirst = pDlg->GetSelectedButton(0)->GetRect();
            const POINT ptDown{rcFirst.left + 10, rcFirst.top + 8};
            pDlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptDown.x, ptDown.y));
            int nStep = 0;
            CClientDC dc(pDlg);
            benchref::RunBeside(
                state,
                [&]
                {
                    const int x = 80 + (nStep++ % 300);
                    pDlg->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 40));
                    pDlg->UpdateWindow();
                },
                1, [&] { picture.BitBlt(dc.GetSafeHdc(), 0, 0); }, 1);
            bRan = pDlg->IsDragging() != FALSE;
            pDlg->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptDown.x, ptDown.y));
            result = IDCANCEL;
            return true;
        });
    dlg.DoModal();
    if (!bRan)
        state.SkipWithError("the picker was not dragging");
}

} // namespace

BENCHMARK(BM_PickerDragStep)->Unit(benchmark::kMicrosecond)->UseManualTime();
