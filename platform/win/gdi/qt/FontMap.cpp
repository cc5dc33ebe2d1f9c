// Fonts from LOGFONT: the face names the program uses map to installed faces, and the
// metrics GDI reports follow the requested face so that layouts keep their proportions.
#include <QFontMetrics>
#include <QGuiApplication>

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// The installed face that draws the glyphs, with the metrics reported in place of its own. Ascent
// plus descent is the cell height per em: kYaHei gives 1.058 + 0.262 = 1.32, so an em of 12 has a
// cell of 15.84.
struct FaceModel
{
    const char* installed;
    double ascent;  // in em
    double descent; // in em
};

// Song faces have half-width Latin and full-width Chinese glyphs; the monospaced CJK face keeps
// exactly those advances.
const FaceModel kSong{"Noto Sans Mono CJK SC", 0.88, 0.12};
const FaceModel kYaHei{"Noto Sans CJK SC", 1.058, 0.262};
const FaceModel kHei{"Noto Sans CJK SC", 0.88, 0.12};
const FaceModel kKai{"Noto Serif CJK SC", 0.88, 0.12};
const FaceModel kTahoma{"Noto Sans CJK SC", 1.0, 0.207};
const FaceModel kShellDlg{"Noto Sans CJK SC", 1.0, 0.21};
const FaceModel kSegoe{"Noto Sans CJK SC", 1.077, 0.251};
const FaceModel kArial{"Noto Sans CJK SC", 0.905, 0.212};
const FaceModel kTimes{"Noto Serif CJK SC", 0.891, 0.216};
const FaceModel kCourier{"DejaVu Sans Mono", 0.833, 0.300};

// Matches the whole name after trimming and lower-casing. The table is UTF-8, so a GBK name must
// be converted first. An empty or unlisted name gets kSong; "arial black" does too, as there is no
// prefix match.
const FaceModel& ModelFor(const QString& face)
{
    const QString f = face.trimmed().toLower();
    struct Entry
    {
        const char* name;
        const FaceModel* model;
    };
    static const Entry table[] = {
        {"宋体", &kSong},
        {"新宋体", &kSong},
        {"simsun", &kSong},
        {"nsimsun", &kSong},
        {"system", &kSong},
        {"fixedsys", &kSong},
        {"terminal", &kSong},
        {"微软雅黑", &kYaHei},
        {"雅黑", &kYaHei},
        {"microsoft yahei", &kYaHei},
        {"microsoft yahei ui", &kYaHei},
        {"黑体", &kHei},
        {"simhei", &kHei},
        {"楷体", &kKai},
        {"楷体_gb2312", &kKai},
        {"kaiti", &kKai},
        {"仿宋", &kKai},
        {"仿宋_gb2312", &kKai},
        {"fangsong", &kKai},
        {"tahoma", &kTahoma},
        {"verdana", &kTahoma},
        {"ms shell dlg", &kShellDlg},
        {"ms shell dlg 2", &kShellDlg},
        {"ms sans serif", &kShellDlg},
        {"microsoft sans serif", &kShellDlg},
        {"segoe ui", &kSegoe},
        {"arial", &kArial},
        {"helvetica", &kArial},
        {"times new roman", &kTimes},
        {"courier new", &kCourier},
        {"courier", &kCourier},
        {"consolas", &kCourier},
        {"lucida console", &kCourier},
    };
    for (const Entry& e : table)
        if (f == QString::fromUtf8(e.name))
            return *e.model;
    return kSong;
}

} // namespace

std::shared_ptr<FontInfo> MakeFontInfo(const LOGFONT& lf)
{
    // QFont and QFontMetrics need a running QGuiApplication, so this comes before any font work.
    pelvar::EnsureGuiApplication();
    static std::atomic<uint64_t> serials{0};
    auto info = std::make_shared<FontInfo>();
    info->serial = ++serials;
    info->lf = lf;
    // One byte longer than the field, so a name that fills lfFaceName without a terminator still
    // ends.
    char face[LF_FACESIZE + 1];
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    face[LF_FACESIZE] = 0;
    const FaceModel& m = ModelFor(FromGbk(face));
    double cell = m.ascent + m.descent;
    int em;
    // A negative height is the em size, a positive one the cell height. With kYaHei, -12 gives 12,
    // and 16 gives 16 / 1.32 = 12.12, also 12.
    if (lf.lfHeight < 0)
        em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        em = std::max(1, static_cast<int>(std::lround(lf.lfHeight / cell)));
    else
        em = 12;
    info->em = em;
    // Taking off 0.3 keeps a small excess from costing a whole pixel: kYaHei at em 12 has 3.144,
    // which gives 3 and not 4.
    info->descent = std::max(1, static_cast<int>(std::ceil(m.descent * em - 0.3)));
    // A positive request is reported back exactly. Otherwise the cell is rounded and kept at least
    // em: kYaHei at -12 gets height 16, ascent 13 and internal leading 4.
    int height =
        lf.lfHeight > 0 ? lf.lfHeight : std::max(em, static_cast<int>(std::lround(cell * em)));
    info->ascent = height - info->descent;
    info->height = height;
    info->internalLeading = height - em;

    QFont font(QString::fromLatin1(m.installed));
    font.setPixelSize(em);
    // Weight 0 in a LOGFONT means no preference.
    int weight = lf.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    info->font = font;

    QFontMetrics fm(font);
    int x = fm.horizontalAdvance(QLatin1Char('x'));
    int avg = fm.averageCharWidth();
    // Qt's average is capped at em / 2 + 1 but never goes below the width of 'x': at em 12, an 'x'
    // of 6 and an average of 9 give 7.
    info->aveCharWidth = std::max(1, std::max(x, avg > 0 ? std::min(avg, em / 2 + 1) : x));
    // Compared by address, so unlisted faces that fell back to kSong are included. Half an em
    // rounded up: 12 gives 6, 13 gives 7.
    if (&m == &kSong)
        info->aveCharWidth = std::max(1, (em + 1) / 2);
    info->maxCharWidth = std::max(em, fm.maxWidth());
    return info;
}

} // namespace pelvar::win
