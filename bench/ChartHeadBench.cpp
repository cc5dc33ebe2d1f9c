// The chart header's paint of an eight-column stock header, which runs on every quote push,
// beside drawing the same sixteen fields with the field drawing routine alone in the same run
// ("vs_ref" is how many field-only passes fit into one header paint's time), both into a memory
// DC of the header's size.
#include "bench/Reference.h"
#include "chart/blocks/BlockHead.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldDraw.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr int kW = 1200;
constexpr int kH = 60;
constexpr DWORD kStock = 600000;

void BM_HeadDrawBesideFieldValues(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CGoods* pGoods = GetGoodsTable()->GetGoods(kStock, TRUE);
    std::memcpy(pGoods->m_szName, "浦发银行", 8);
    pGoods->m_nPreClose = 10000;
    pGoods->m_nOpen = 10010;
    pGoods->m_nHigh = 10280;
    pGoods->m_nLow = 9960;
    pGoods->m_nLast = 10230;
    pGoods->m_xVolume = 1234567;
    pGoods->m_xAmount = 987654321;
    pGoods->m_xFloatShares = 2934567890LL;
    pGoods->m_nLimitUp = 11000;
    pGoods->m_nLimitDown = 9000;
    {
        CWnd host;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr);
        CBlockHead head;
        head.CreateBlock(&host, 100);
        head.SetRect(CRect(0, 0, kW, kH));
        head.SetVisible(TRUE);
        head.OnSkinChanged();
        head.SetGoods(kStock);

        CClientDC screen(&head);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, kW, kH);
        CBitmap* pOld = dc.SelectObject(&bitmap);

        // The same sixteen fields as cells of the header's column widths.
        std::vector<CField> cells;
        int x = head.GetFieldRect().left;
        for (const CBlockHead::Column& column : head.GetColumns())
        {
            int y = head.GetFieldRect().top;
            for (const auto& row : column.rows)
            {
                CField cell;
                cell.m_rect = RECT{x, y, x + column.nWidth, y + 25};
                cell.m_nID = static_cast<int>(kStock);
                cell.m_nFieldID = static_cast<short>(row.second);
                cells.push_back(cell);
                y += 25;
            }
            x += column.nWidth;
        }
        benchref::RunBeside(
            state, [&] { head.Draw(&dc); }, 1,
            [&]
            {
                for (const CField& cell : cells)
                    DrawFieldValue(&dc, &cell);
            },
            1);
        state.counters["fields"] = static_cast<double>(cells.size());
        dc.SelectObject(pOld);
        head.DestroyWindow();
        host.DestroyWindow();
    }
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_HeadDrawBesideFieldValues)->UseManualTime();
