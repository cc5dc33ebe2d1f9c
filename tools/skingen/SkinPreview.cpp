// The preview of a template: a small terminal screen painted from the template folder through
// the resource manager, as the program would resolve its keys.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tools/skingen/SkinWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace skingen
{

namespace
{

// Draws on a borrowed device context, which must outlive the painter. Colours, fonts and pictures
// are looked up by key at each call, so the template has to be chosen in the resource manager
// before the first drawing.
class Painter
{
public:
    explicit Painter(CDC& dc) : m_dc(dc), m_rm(*CResourceManager::getInstance()) {}

    COLORREF C(const char* key) { return m_rm.GetAppColor(key); }
    void Fill(int x, int y, int w, int h, const char* key)
    {
        m_dc.FillSolidRect(x, y, w, h, C(key));
    }
    // Painted as rows one pixel high, each channel interpolated in whole numbers. Dividing by h -
    // 1 makes the last row exactly the bottom colour: a channel going from 100 to 200 over 30 rows
    // is 100 + 100 * 10 / 29 = 134 at row 10. The max keeps a height of 1 from dividing by zero
    // and gives the top colour.
    void Gradient(int x, int y, int w, int h, const char* top, const char* bottom)
    {
        const COLORREF a = C(top), b = C(bottom);
        for (int i = 0; i < h; ++i)
        {
            auto m = [&](int p, int q) { return p + (q - p) * i / std::max(1, h - 1); };
            m_dc.FillSolidRect(x, y + i, w, 1,
                               RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)),
                                   m(GetBValue(a), GetBValue(b))));
        }
    }
    void Text(int x, int y, int w, int h, const char* text, const char* colour, const char* font,
              UINT format = DT_LEFT)
    {
        // Without a font for the key, the text is drawn in whatever font the context already
        // holds, and nothing needs restoring afterwards.
        CFont* pFont = m_rm.GetAppFont(font);
        CFont* pOld = pFont != nullptr ? m_dc.SelectObject(pFont) : nullptr;
        m_dc.SetBkMode(TRANSPARENT);
        m_dc.SetTextColor(C(colour));
        CRect rc(x, y, x + w, y + h);
        // Vertical centring takes effect only together with DT_SINGLELINE, so callers pass just
        // the horizontal alignment. DT_NOPREFIX draws an ampersand as itself instead of
        // underlining the next letter.
        m_dc.DrawText(text, -1, &rc, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (pOld != nullptr)
            m_dc.SelectObject(pOld);
    }
    void Line(int x0, int y0, int x1, int y1, const char* key, int width = 1)
    {
        // The pen lives only for this call, so the old one is selected back before the destructor
        // deletes it. LineTo leaves out the end point itself.
        CPen pen(PS_SOLID, width, C(key));
        CPen* pOld = m_dc.SelectObject(&pen);
        m_dc.MoveTo(x0, y0);
        m_dc.LineTo(x1, y1);
        m_dc.SelectObject(pOld);
    }
    // Frame i of n (stacked vertically) of an image key, at its own size or stretched to w x h.
    void Image(const char* key, int i, int n, int x, int y, int w = 0, int h = 0)
    {
        // A key without a picture draws nothing, and the rest of the screen is still painted.
        CImage* pImage = m_rm.GetAppImage(key);
        if (pImage == nullptr)
            return;
        // n must be the strip's real frame count and not zero, as the frame height is derived from
        // it. A strip 72 high with n = 4 has frames of 18, and i = 1 reads from source row 18.
        const int fh = pImage->GetHeight() / n;
        pImage->Draw(m_dc.GetSafeHdc(), x, y, w ? w : pImage->GetWidth(), h ? h : fh, 0, i * fh,
                     pImage->GetWidth(), fh);
    }

private:
    CDC& m_dc;
    CResourceManager& m_rm;
};

// Later drawing covers earlier drawing, so each area fills its background before its contents. The
// list has a fixed width and the chart takes the rest: at 640 x 300 the chart starts at x 301 and
// is 339 wide and 218 high.
void PaintPreview(Painter& p, int W, int H)
{
    // Main window: caption bar with its buttons.
    p.Gradient(0, 0, W, 30, "bk_ground_level1_begin", "bk_ground_level1_end");
    p.Text(10, 0, 200, 30, "UbPelvar 行情终端", "title", "normaltextb");
    p.Image("caption_min", 0, 4, W - 84, 4);
    p.Image("caption_max", 1, 4, W - 58, 4);
    p.Image("caption_close", 0, 4, W - 32, 4);
    p.Fill(0, 30, W, 1, "frame_border");

    // Tab strip of the quote list.
    p.Fill(0, 31, W, 24, "background");
    const char* tabs[] = {"沪深A股", "自选股", "板块", "指数"};
    for (int i = 0; i < 4; ++i)
    {
        // Three different frames of the strip are shown: 2 for the first tab, 1 for the second, 0
        // for the others. Tabs are 80 wide at steps of 84, which leaves gaps of 4.
        p.Image("f10_tabitem", i == 0 ? 2 : (i == 1 ? 1 : 0), 4, 4 + i * 84, 33, 80, 22);
        p.Text(4 + i * 84, 33, 80, 22, tabs[i], i == 0 ? "text" : "plaintext", "normaltext",
               DT_CENTER);
    }

    // The quote list.
    const int gx = 0, gy = 56, gw = 300, rowH = 22;
    p.Fill(gx, gy, gw, H - gy - 26, "background");
    p.Fill(gx, gy, gw, rowH, "grid_title_bk");
    const char* heads[] = {"代码", "名称", "最新", "涨幅", "成交量"};
    // Left edges shared by the heading and the rows. The last column ends at 222 + 62 = 284, just
    // short of the scroll bar at 288.
    const int cols[] = {4, 56, 116, 168, 222};
    for (int c = 0; c < 5; ++c)
        p.Text(cols[c], gy, c == 4 ? 62 : 52, rowH, heads[c], "title", "normaltext",
               c >= 2 ? DT_RIGHT : DT_LEFT);
    struct Row
    {
        // The last member is a colour key, not a colour. It is set by hand to agree with the sign
        // of the change, so edit both together.
        const char *code, *name, *price, *change, *volume, *colour;
    };
    const Row rows[] = {{"600001", "示例钢铁", "12.36", "+3.52%", "12.5万", "rise"},
                        {"600002", "演示银行", "8.05", "-1.22%", "38.1万", "fall"},
                        {"000003", "样本科技", "25.80", "0.00%", "6.7万", "equal"},
                        {"000004", "模拟地产", "5.47", "+9.98%", "102万", "rise"},
                        {"300005", "测试医药", "41.22", "-4.06%", "9.9万", "fall"},
                        {"600006", "虚构能源", "17.30", "+0.58%", "21.3万", "rise"},
                        {"000007", "范例电子", "33.12", "-0.27%", "15.0万", "fall"}};
    for (int r = 0; r < 7; ++r)
    {
        // The heading takes the first row height, so row 0 starts at 56 + 22 = 78.
        const int y = gy + rowH * (r + 1);
        // The highlight has to be filled before the row's texts, or it would cover them.
        if (r == 1)
            p.Fill(gx, y, gw, rowH, "high_background");
        p.Text(cols[0], y, 56, rowH, rows[r].code, "stockcode", "normalint");
        p.Text(cols[1], y, 64, rowH, rows[r].name, "stockname", "normaltext");
        p.Text(cols[2], y, 52, rowH, rows[r].price, rows[r].colour, "normalint", DT_RIGHT);
        p.Text(cols[3], y, 52, rowH, rows[r].change, rows[r].colour, "normalint", DT_RIGHT);
        p.Text(cols[4], y, 62, rowH, rows[r].volume, "volume", "normalint", DT_RIGHT);
        p.Line(gx, y + rowH - 1, gx + gw, y + rowH - 1, "line");
    }
    // The track goes first because the arrows and the thumb lie on it. It runs from 78 to 232, and
    // the down arrow starts 12 above that end.
    p.Image("window_scrollv_bk", 0, 1, gw - 12, gy + rowH, 12, 7 * rowH);
    p.Image("window_scrollv_up", 0, 3, gw - 12, gy + rowH);
    p.Image("window_scrollv_thumb", 0, 1, gw - 12, gy + rowH + 20, 12, 40);
    p.Image("window_scrollv_down", 0, 3, gw - 12, gy + rowH * 8 - 12);

    // The minute chart.
    const int cx = gw + 1, cy = 56, cw = W - cx, ch = H - cy - 26;
    p.Fill(gw, cy, 1, ch, "frame_border");
    p.Fill(cx, cy, cw, ch, "chart_background");
    p.Fill(cx, cy, cw, 22, "chart_head_background");
    p.Text(cx + 6, cy, 150, 22, "示例钢铁 分时", "stockname", "normaltextb");
    p.Text(cx + 130, cy, 90, 22, "12.36", "price", "normalint");
    // With cy at 56 these are 86, 166 and 246. The price labels are boxes 16 high starting 8 above
    // their line, so the text is centred on it.
    const int top = cy + 30, mid = cy + 30 + 80, bottom = cy + 30 + 160;
    p.Line(cx + 40, top, cx + 40, bottom + 50, "pic_axe");
    p.Line(cx + 40, mid, W - 6, mid, "pic_bar");
    p.Line(cx + 40, bottom, W - 6, bottom, "pic_axe");
    p.Text(cx, top - 8, 36, 16, "12.60", "chart_rise", "smallint", DT_RIGHT);
    p.Text(cx, mid - 8, 36, 16, "11.94", "chart_equal", "smallint", DT_RIGHT);
    p.Text(cx, bottom - 8, 36, 16, "11.28", "chart_fall", "smallint", DT_RIGHT);
    int prevY = mid, prevA = mid;
    for (int i = 0; i < cw - 50; i += 3)
    {
        const int x = cx + 41 + i;
        // Subtracted from mid because y grows downwards. The wave starts at mid, its amplitude
        // grows from 24 pixels at the left, and i / 10 adds a slow rise. No random numbers are
        // used, so every run gives the same curve.
        const int y = mid - int(60 * std::sin(i / 23.0) * (0.4 + i / double(cw))) - i / 10;
        const int a = mid - int(25 * std::sin(i / 40.0)) - i / 12;
        if (i > 0)
        {
            p.Line(x - 3, prevY, x, y, "chart_dynamic");
            p.Line(x - 3, prevA, x, a, "chart_average");
        }
        prevY = y;
        prevA = a;
        // 7919 leaves 1 when divided by 37, so the bar height is 6 + i % 37: 6 at i = 0, 42 at i =
        // 36, 8 at i = 39. Every third bar, beginning with the first, takes the blue key.
        const int v = 6 + (i * 7919 % 37);
        p.Line(x, bottom + 50, x, bottom + 50 - v,
               (i / 3) % 3 ? "chart_dynamic_vol_red" : "chart_dynamic_vol_blue");
    }
    p.Text(cx + 44, bottom + 2, 120, 16, "VOL 12.5万", "pic_text", "smalltext");

    // Status bar with two buttons of the standard-window skin.
    p.Gradient(0, H - 26, W, 26, "bk_ground_level2_begin", "bk_ground_level2_end");
    p.Text(8, H - 26, 120, 26, "上证 3288.12", "chart_rise", "smallint");
    p.Text(130, H - 26, 120, 26, "深证 10422.40", "chart_fall", "smallint");
    p.Text(W - 150, H - 26, 140, 26, "2026-12-15 10:32", "datetime", "smallint", DT_RIGHT);
}

} // namespace

// Returns the PNG bytes. The template's files must already be in skinFolder, since keys are
// resolved from there. The resource manager is shared, and it keeps this path and template after
// the call.
std::string MakePreview(const Description&, const Template& t, const std::string& skinFolder)
{
    CResourceManager& rm = *CResourceManager::getInstance();
    rm.SetResourcePath(skinFolder.c_str());
    if (!rm.ChangeTemplate(t.name.c_str()))
        throw std::runtime_error("template name " + t.name + " is not a folder name");
    const int W = 640, H = 300;
    CImage image;
    if (!image.Create(W, H, 32))
        throw std::runtime_error("cannot create the preview");
    {
        // The CDC only borrows the image's handle. Detach comes before ReleaseDC so that the
        // wrapper's destructor does not delete a handle belonging to the image.
        CDC dc;
        dc.Attach(image.GetDC());
        Painter p(dc);
        PaintPreview(p, W, H);
        dc.Detach();
        image.ReleaseDC();
    }
    // The settings page shows it beside its buttons: the screen at half its size, smoothed.
    CImage preview;
    if (!preview.Create(W / 2, H / 2, 32))
        throw std::runtime_error("cannot create the preview");
    {
        CDC dc;
        dc.Attach(preview.GetDC());
        // HALFTONE averages the source pixels, here four into one, where the default mode would
        // drop rows and columns. It must be set on the destination context before the stretch.
        dc.SetStretchBltMode(HALFTONE);
        image.StretchBlt(dc.GetSafeHdc(), 0, 0, W / 2, H / 2, SRCCOPY);
        dc.Detach();
        preview.ReleaseDC();
    }
    // Saving goes to a path, so the bytes take a detour through a temporary file. The process id
    // keeps two running generators from sharing it.
    const fs::path tmp =
        fs::temp_directory_path() / ("skingen-preview-" + std::to_string(::getpid()) + ".png");
    if (FAILED(preview.Save(tmp.string().c_str())))
        throw std::runtime_error("cannot save the preview");
    std::ifstream in(tmp, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Closed before the removal, as some systems refuse to delete an open file.
    in.close();
    fs::remove(tmp);
    return s.str();
}

} // namespace skingen
