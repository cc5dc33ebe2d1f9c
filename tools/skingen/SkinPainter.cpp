/*
 * Paints strips of button, tab and icon frames from small text recipes. PaintStrip asks
 * LayoutStates for one FrameState per frame, cuts the strip into boxes and has PaintFrame run the
 * recipe on each box. A recipe is a list of steps parted by ';', painted in order so that later
 * ones lie on top; conditions after '@' limit a step to certain states, and StateColour shifts the
 * palette colours to suit the state. Most steps end in PaintShape, which samples a shape and
 * blends it into the pixels. Faults in a recipe, layout or palette name throw std::runtime_error.
 * The hard-edge flag is a shared global, so frames must be painted one at a time.
 */
#include "tools/skingen/SkinPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace skingen
{

namespace
{

using Shape = std::function<bool(double x, double y)>;

// A frame's edges in strip pixels. x1 and y1 lie just past the last pixel, so neighbouring frames
// share an edge without sharing pixels.
struct Box
{
    double x0, y0, x1, y1;
};

// t = 0 gives a and t = 1 gives b; alpha stays that of a, so callers that need it blended must do
// so themselves. Mixing 200 towards 255 by 0.16 gives 208.8, rounded to 209.
Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    auto m = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), a.a};
}

// The weights add up to 1, so the brightness stays in 0-255 and a grey keeps its own value.
int Luma(const Rgb& c)
{
    return int(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
}

// "over" with straight alpha; coverage scales the source alpha.
void Blend(Rgb& dst, const Rgb& src, double coverage)
{
    // Without source alpha the pixel is left alone. That also keeps the division by oa below off
    // zero, as oa is at least sa.
    const double sa = src.a / 255.0 * coverage;
    if (sa <= 0)
        return;
    const double da = dst.a / 255.0;
    const double oa = sa + da * (1 - sa);
    // Weighting by alpha keeps a transparent pixel's colour out of the result: half coverage of
    // opaque red over a fully transparent pixel gives pure red with alpha 128, not a darker red.
    auto ch = [&](int s, int d) { return int(std::lround((s * sa + d * da * (1 - sa)) / oa)); };
    dst = Rgb{ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), int(std::lround(oa * 255))};
}

// Set while a frame is drawn over the transparent key colour: shapes then have hard edges, since
// an edge pixel blended with the key would be neither transparent nor the shape's colour.
bool g_bHardEdges = false;

// 4 x 4 samples a pixel: the share of them inside the shape (with hard edges: all or nothing).
void PaintShape(Pixels& p, const Box& frame, const Shape& inside,
                const std::function<Rgb(double x, double y)>& colour)
{
    // The loops stay inside the frame, so a shape that reaches past its box is clipped and cannot
    // spill into the next frame.
    for (int y = int(frame.y0); y < int(frame.y1); ++y)
        for (int x = int(frame.x0); x < int(frame.x1); ++x)
        {
            int hits = 0;
            // The samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel each way. Shapes get
            // coordinates counted from the frame's corner, so the same recipe works at any place
            // in the strip.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4 - frame.x0, y + (sy + 0.5) / 4 - frame.y0);
            // With hard edges a pixel at least half covered is painted in full and the others not
            // at all.
            if (g_bHardEdges)
                hits = hits >= 8 ? 16 : 0;
            // The colour is taken once, at the pixel's centre, and the share of hits scales its
            // alpha.
            if (hits)
                Blend(p.at(x, y), colour(x + 0.5 - frame.x0, y + 0.5 - frame.y0), hits / 16.0);
        }
}

// Clamping finds the nearest point of the rectangle shrunk by r; the point is inside if that lies
// within r. In a 16 x 16 box with r = 4, (1, 1) is measured from (4, 4): 9 + 9 = 18 exceeds 16, so
// the corner is cut. With r = 0 it is a plain rectangle. r must not exceed half of either side, or
// the clamp bounds cross.
bool InRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r)
{
    if (x < x0 || y < y0 || x > x1 || y > y1)
        return false;
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Distance to the nearest point of the segment, not of the endless line: t is held to 0-1, which
// gives strokes round ends. A segment of no length counts as a point, which avoids dividing by
// zero.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len = dx * dx + dy * dy;
    const double t = len == 0 ? 0 : std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0);
    const double px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// Even-odd rule: each edge crossed to the right of the point flips the answer. The test on yi and
// yj counts a shared corner once and skips level edges, so yj - yi is not zero where it divides.
// An empty list gives false.
bool InPolygon(double x, double y, const std::vector<std::pair<double, double>>& pts)
{
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
    {
        const auto [xi, yi] = pts[i];
        const auto [xj, yj] = pts[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

// A glyph in a square of side s centred at (cx, cy): segments of stroke width w and polygons,
// in unit coordinates from -0.5 to 0.5.
struct Glyph
{
    // Start x, start y, end x, end y; the strokes of a glyph share the one width below.
    std::vector<std::array<double, 4>> strokes;
    // Corner lists, closed from the last corner to the first.
    std::vector<std::vector<std::pair<double, double>>> polygons;
    std::vector<std::array<double, 3>> discs; // x, y, radius
    std::vector<std::array<double, 4>> rings; // x, y, radius, width
    // A full width in unit coordinates, so InGlyph compares against half of it.
    double stroke = 0.16;
};

// Builds the shape for a name used in recipes; y grows downwards, so negative values are up. An
// unknown name throws, so a misspelt glyph does not leave an empty frame.
Glyph MakeGlyph(const std::string& name)
{
    Glyph g;
    // Adds a polygon of any number of corners, not just triangles, to those already there.
    auto tri = [&](std::vector<std::pair<double, double>> p)
    { g.polygons.push_back(std::move(p)); };
    if (name == "arrowup")
        tri({{-0.45, 0.25}, {0.45, 0.25}, {0, -0.25}});
    else if (name == "arrowdown")
        tri({{-0.45, -0.25}, {0.45, -0.25}, {0, 0.25}});
    else if (name == "arrowleft")
        tri({{0.25, -0.45}, {0.25, 0.45}, {-0.25, 0}});
    else if (name == "arrowright")
        tri({{-0.25, -0.45}, {-0.25, 0.45}, {0.25, 0}});
    else if (name == "chevronup")
        g.strokes = {{-0.35, 0.18, 0, -0.17}, {0, -0.17, 0.35, 0.18}};
    else if (name == "chevrondown")
        g.strokes = {{-0.35, -0.18, 0, 0.17}, {0, 0.17, 0.35, -0.18}};
    else if (name == "chevronleft")
        g.strokes = {{0.18, -0.35, -0.17, 0}, {-0.17, 0, 0.18, 0.35}};
    else if (name == "chevronright")
        g.strokes = {{-0.18, -0.35, 0.17, 0}, {0.17, 0, -0.18, 0.35}};
    else if (name == "cross")
        g.strokes = {{-0.32, -0.32, 0.32, 0.32}, {-0.32, 0.32, 0.32, -0.32}};
    else if (name == "check")
        g.strokes = {{-0.38, 0.0, -0.1, 0.28}, {-0.1, 0.28, 0.38, -0.3}}, g.stroke = 0.18;
    else if (name == "plus")
        g.strokes = {{-0.38, 0, 0.38, 0}, {0, -0.38, 0, 0.38}};
    else if (name == "minus")
        g.strokes = {{-0.38, 0, 0.38, 0}};
    else if (name == "smile" || name == "frown")
    {
        // A face: its outline, two eyes and the mouth as an arc bent up or down.
        g.rings = {{0, 0, 0.42, 0.1}};
        g.discs = {{-0.15, -0.12, 0.075}, {0.15, -0.12, 0.075}};
        const bool smile = name == "smile";
        // The smile is an arc round the face's centre, lowest at y = 0.24. The frown's centre lies
        // 0.38 below, so its arc peaks at 0.38 - 0.24 = 0.14.
        const double cy = smile ? 0.0 : 0.38, r = 0.24;
        double px = 0, py = 0;
        for (int i = 0; i <= 6; ++i)
        {
            // Six steps of 20 degrees: 30 to 150 is the lower part of a circle, 210 to 330 the
            // upper.
            const double a = (smile ? 30.0 : 210.0) + i * 20.0;
            const double x = r * std::cos(a * M_PI / 180), y = cy + r * std::sin(a * M_PI / 180);
            // The first point only starts the line; each later one closes a piece from the point
            // before it.
            if (i > 0)
                g.strokes.push_back({px, py, x, y});
            px = x, py = y;
        }
        g.stroke = 0.1;
    }
    else if (name == "dot")
        g.discs = {{0, 0, 0.28}};
    else if (name == "dots")
        g.discs = {{-0.34, 0, 0.11}, {0, 0, 0.11}, {0.34, 0, 0.11}};
    else if (name == "vdots")
        g.discs = {{0, -0.34, 0.11}, {0, 0, 0.11}, {0, 0.34, 0.11}};
    else if (name == "menu")
        g.strokes = {{-0.38, -0.28, 0.38, -0.28}, {-0.38, 0, 0.38, 0}, {-0.38, 0.28, 0.38, 0.28}},
        g.stroke = 0.12;
    else if (name == "grip")
        g.strokes = {{-0.2, -0.35, -0.2, 0.35}, {0, -0.35, 0, 0.35}, {0.2, -0.35, 0.2, 0.35}},
        g.stroke = 0.08;
    else if (name == "hgrip")
        g.strokes = {{-0.35, -0.2, 0.35, -0.2}, {-0.35, 0, 0.35, 0}, {-0.35, 0.2, 0.35, 0.2}},
        g.stroke = 0.08;
    else if (name == "max")
        g.strokes = {{-0.35, -0.3, 0.35, -0.3},
                     {-0.35, -0.3, -0.35, 0.35},
                     {0.35, -0.3, 0.35, 0.35},
                     {-0.35, 0.35, 0.35, 0.35}},
        g.stroke = 0.1;
    else if (name == "min")
        g.strokes = {{-0.35, 0.25, 0.35, 0.25}}, g.stroke = 0.12;
    else if (name == "restore")
        g.strokes = {{-0.38, -0.1, 0.18, -0.1},  {-0.38, -0.1, -0.38, 0.4},
                     {0.18, -0.1, 0.18, 0.4},    {-0.38, 0.4, 0.18, 0.4},
                     {-0.15, -0.35, 0.4, -0.35}, {0.4, -0.35, 0.4, 0.15}},
        g.stroke = 0.1;
    else if (name == "ring")
        g.rings = {{0, 0, 0.34, 0.12}};
    else if (name == "search")
        g.rings = {{-0.08, -0.08, 0.26, 0.1}}, g.strokes = {{0.12, 0.12, 0.38, 0.38}},
        g.stroke = 0.12;
    else if (name == "help")
        g.strokes = {{-0.2, -0.2, -0.1, -0.36},
                     {-0.1, -0.36, 0.1, -0.36},
                     {0.1, -0.36, 0.2, -0.2},
                     {0.2, -0.2, 0.0, 0.0},
                     {0.0, 0.0, 0.0, 0.14}},
        g.discs = {{0, 0.34, 0.08}}, g.stroke = 0.12;
    else if (name == "pointer")
        tri({{-0.5, -0.5},
             {-0.5, 0.22},
             {-0.33, 0.06},
             {-0.2, 0.36},
             {-0.1, 0.31},
             {-0.23, 0.02},
             {0.0, 0.02}});
    else if (name == "noentry")
        g.rings = {{0, 0, 0.38, 0.14}}, g.strokes = {{-0.26, 0.26, 0.26, -0.26}}, g.stroke = 0.14;
    else if (name == "dottedbox")
    {
        for (int i = 0; i < 4; ++i)
        {
            // Gives -0.4, -0.16, 0.08 and 0.32 along all four sides. The run starts on three of
            // the corners but does not reach 0.4 on both axes, so the last corner is added after
            // the loop.
            const double a = -0.4 + i * 0.24;
            g.discs.push_back({a, -0.4, 0.06});
            g.discs.push_back({a, 0.4, 0.06});
            g.discs.push_back({-0.4, a, 0.06});
            g.discs.push_back({0.4, a, 0.06});
        }
        g.discs.push_back({0.4, 0.4, 0.06});
    }
    else if (name == "updown")
        tri({{-0.22, -0.22}, {0.22, -0.22}, {0, -0.48}}),
            tri({{-0.22, 0.22}, {0.22, 0.22}, {0, 0.48}}), g.strokes = {{0, -0.3, 0, 0.3}},
                                                           g.stroke = 0.1;
    else if (name == "leftright")
        tri({{-0.22, -0.22}, {-0.22, 0.22}, {-0.48, 0}}),
            tri({{0.22, -0.22}, {0.22, 0.22}, {0.48, 0}}), g.strokes = {{-0.3, 0, 0.3, 0}},
                                                           g.stroke = 0.1;
    else if (name == "rowresize")
        tri({{-0.22, -0.2}, {0.22, -0.2}, {0, -0.46}}), tri({{-0.22, 0.2}, {0.22, 0.2}, {0, 0.46}}),
            g.strokes = {{0, -0.3, 0, 0.3}, {-0.42, 0, 0.42, 0}}, g.stroke = 0.1;
    else if (name == "colresize")
        tri({{-0.2, -0.22}, {-0.2, 0.22}, {-0.46, 0}}), tri({{0.2, -0.22}, {0.2, 0.22}, {0.46, 0}}),
            g.strokes = {{-0.3, 0, 0.3, 0}, {-0.06, -0.42, -0.06, 0.42}, {0.06, -0.42, 0.06, 0.42}},
            g.stroke = 0.07;
    else if (name == "diagonal")
        tri({{-0.46, -0.46}, {-0.1, -0.46}, {-0.46, -0.1}}),
            tri({{0.46, 0.46}, {0.1, 0.46}, {0.46, 0.1}}), g.strokes = {{-0.3, -0.3, 0.3, 0.3}},
                                                           g.stroke = 0.1;
    else if (name == "move")
        tri({{-0.16, -0.3}, {0.16, -0.3}, {0, -0.5}}), tri({{-0.16, 0.3}, {0.16, 0.3}, {0, 0.5}}),
            tri({{-0.3, -0.16}, {-0.3, 0.16}, {-0.5, 0}}),
            tri({{0.3, -0.16}, {0.3, 0.16}, {0.5, 0}}),
            g.strokes = {{0, -0.36, 0, 0.36}, {-0.36, 0, 0.36, 0}}, g.stroke = 0.09;
    else if (name == "hand" || name == "openhand")
    {
        // A palm with fingers: the pointing hand raises the index finger only.
        const bool open = name == "openhand";
        g.polygons = {
            {{-0.3, -0.02}, {0.34, -0.02}, {0.34, 0.28}, {0.2, 0.48}, {-0.16, 0.48}, {-0.3, 0.28}}};
        // Tops at -0.34 and -0.42 stretch the fingers; -0.06 and -0.1 leave them as knuckles just
        // above the palm's edge at -0.02. The second stroke, up to -0.48, is the same for both
        // hands, and the last one is the thumb.
        g.strokes = {{-0.2, open ? -0.34 : -0.06, -0.2, 0.1},
                     {0.03, -0.48, 0.03, 0.1},
                     {0.24, open ? -0.34 : -0.06, 0.24, 0.1},
                     {0.14, open ? -0.42 : -0.1, 0.14, 0.1},
                     {-0.3, 0.16, -0.46, -0.02}};
        g.stroke = 0.12;
    }
    else if (name == "eraser")
        tri({{-0.46, 0.16}, {0.06, -0.36}, {0.42, 0.0}, {-0.1, 0.52}});
    else if (name == "pencil")
        tri({{0.3, -0.46}, {0.46, -0.3}, {-0.26, 0.42}, {-0.48, 0.48}, {-0.42, 0.26}});
    else if (name == "gear")
        g.rings = {{0, 0, 0.26, 0.14}},
        g.strokes = {{0, -0.45, 0, 0.45},
                     {-0.45, 0, 0.45, 0},
                     {-0.32, -0.32, 0.32, 0.32},
                     {-0.32, 0.32, 0.32, -0.32}},
        g.stroke = 0.12;
    else if (name == "user")
        g.discs = {{0, -0.18, 0.18}},
        g.polygons = {{{-0.36, 0.42}, {0.36, 0.42}, {0.22, 0.08}, {-0.22, 0.08}}};
    else if (name == "skin")
        g.polygons = {{{-0.4, -0.25},
                       {-0.15, -0.4},
                       {0.15, -0.4},
                       {0.4, -0.25},
                       {0.28, -0.05},
                       {0.2, -0.1},
                       {0.2, 0.4},
                       {-0.2, 0.4},
                       {-0.2, -0.1},
                       {-0.28, -0.05}}};
    else if (name == "mail")
        g.strokes = {{-0.4, -0.25, 0.4, -0.25}, {-0.4, 0.28, 0.4, 0.28}, {-0.4, -0.25, -0.4, 0.28},
                     {0.4, -0.25, 0.4, 0.28},   {-0.4, -0.25, 0, 0.05},  {0, 0.05, 0.4, -0.25}},
        g.stroke = 0.08;
    else if (name == "pen")
        g.polygons = {{{0.3, -0.42}, {0.42, -0.3}, {-0.22, 0.34}, {-0.4, 0.4}, {-0.34, 0.22}}};
    else if (name == "star")
    {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < 10; ++i)
        {
            // Ten corners 36 degrees apart, from the top on, alternate between radius 0.46 for the
            // points and 0.2 for the notches.
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 0.2 : 0.46;
            p.push_back({r * std::cos(a), r * std::sin(a)});
        }
        tri(p);
    }
    else
        throw std::runtime_error("unknown glyph " + name);
    return g;
}

// The point is in the glyph if it is in any of its parts, so overlapping parts merge and do not
// cut holes in each other. x and y are unit coordinates; callers convert from pixels first.
bool InGlyph(const Glyph& g, double x, double y)
{
    for (const auto& s : g.strokes)
        if (SegmentDistance(x, y, s[0], s[1], s[2], s[3]) <= g.stroke / 2)
            return true;
    for (const auto& p : g.polygons)
        if (InPolygon(x, y, p))
            return true;
    for (const auto& d : g.discs)
        if ((x - d[0]) * (x - d[0]) + (y - d[1]) * (y - d[1]) <= d[2] * d[2])
            return true;
    for (const auto& r : g.rings)
    {
        // A ring is a band round its radius: with radius 0.34 and width 0.12 it covers distances
        // from 0.28 to 0.40.
        const double dist = std::sqrt((x - r[0]) * (x - r[0]) + (y - r[1]) * (y - r[1]));
        if (std::abs(dist - r[2]) <= r[3] / 2)
            return true;
    }
    return false;
}

// An arc of a circle as strokes, angles in degrees (y grows downwards).
void AddArc(Glyph& g, double cx, double cy, double r, double from, double to)
{
    constexpr int kSteps = 12;
    double px = 0, py = 0;
    for (int i = 0; i <= kSteps; ++i)
    {
        // Twelve straight pieces stand in for the curve. From -90 to 90 each spans 15 degrees, and
        // the line runs from the top through the right to the bottom.
        const double a = (from + (to - from) * i / kSteps) * M_PI / 180;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i > 0)
            g.strokes.push_back({px, py, x, y});
        px = x, py = y;
    }
}

// The letters of a rating, A to D, in the unit square.
Glyph GradeLetter(int letter)
{
    Glyph g;
    g.stroke = 0.13;
    // 0 to 2 are A to C; other values give D, so the caller has to rule out a letter that is not
    // set.
    switch (letter)
    {
    case 0:
        g.strokes = {{-0.32, 0.42, 0, -0.42}, {0, -0.42, 0.32, 0.42}, {-0.19, 0.1, 0.19, 0.1}};
        break;
    case 1:
        g.strokes = {{-0.26, -0.42, -0.26, 0.42},
                     {-0.26, -0.42, 0.06, -0.42},
                     {0.06, 0, -0.26, 0},
                     {-0.26, 0, 0.09, 0},
                     {0.09, 0.42, -0.26, 0.42}};
        // The bowls meet at the middle: the upper one spans -0.42 to 0 and the lower 0 to 0.42,
        // where the short level strokes join them to the stem.
        AddArc(g, 0.06, -0.21, 0.21, -90, 90);
        AddArc(g, 0.09, 0.21, 0.21, -90, 90);
        break;
    case 2:
        // Stopping at 40 and 320 leaves a gap of 80 degrees on the right, the opening of the C.
        AddArc(g, 0.04, 0, 0.4, 40, 320);
        break;
    default:
        g.strokes = {
            {-0.26, -0.42, -0.26, 0.42}, {-0.26, -0.42, -0.04, -0.42}, {-0.04, 0.42, -0.26, 0.42}};
        // The radius is half the stem's height, so the arc's ends meet the two level strokes.
        AddArc(g, -0.04, 0, 0.42, -90, 90);
        break;
    }
    return g;
}

// Unlike Words this keeps empty parts between separators, while a separator at the very end adds
// none; PaintFrame passes over the empty steps.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// Whether a primitive's conditions ("@checked", "@hover", ...) hold for the frame.
bool Holds(const std::string& cond, const FrameState& s)
{
    // mark is the tick of a check or radio frame: 0 off, 1 on, 2 mixed. It is independent of
    // state, so "@marked @hover" can name a ticked frame under the pointer.
    if (cond == "checked")
        return s.mark == 1;
    if (cond == "mixed")
        return s.mark == 2;
    if (cond == "unchecked")
        return s.mark == 0;
    if (cond == "marked")
        return s.mark != 0;
    if (cond == "normal")
        return s.state == 0;
    if (cond == "hover")
        return s.state == 1;
    if (cond == "pressed")
        return s.state == 2;
    // State 5 is selected with unchanged colours, state 2 is pressed and darkened by StateColour;
    // both count as selected here.
    if (cond == "selected")
        return s.state == 2 || s.state == 5;
    if (cond == "notselected")
        return s.state != 2 && s.state != 5;
    if (cond == "disabled")
        return s.state == 3;
    if (cond == "enabled")
        return s.state != 3;
    if (cond == "focused")
        return s.state == 4;
    // The inactive flag belongs to the window and is separate from state.
    if (cond == "active")
        return !s.inactive;
    if (cond == "inactive")
        return s.inactive;
    // A misspelt condition stops the run rather than silently dropping its step.
    throw std::runtime_error("unknown condition @" + cond);
}

double Number(const std::string& s)
{
    try
    {
        size_t n = 0;
        const double v = std::stod(s, &n);
        // The whole word must be a number: for "12px" stod reads 2 of 4 characters, so it falls
        // through to the same error as text without digits.
        if (n == s.size())
            return v;
    }
    catch (const std::exception&)
    {
    }
    throw std::runtime_error("not a number: " + s);
}

// A coordinate: pixels from the start, negative from the end, "50%" of the length.
double Coord(const std::string& s, double length)
{
    // The percent form is used as it stands and does not count from the end. With length 16, "50%"
    // gives 8 and "-3" gives 13.
    if (!s.empty() && s.back() == '%')
        return length * Number(s.substr(0, s.size() - 1)) / 100;
    const double v = Number(s);
    return v < 0 ? length + v : v;
}

// Runs the recipe's steps on one frame. The state both picks the steps, through their conditions,
// and shifts their colours, so one recipe serves the whole strip.
void PaintFrame(Pixels& p, const Box& box, const std::string& recipe, const FrameState& state,
                const Template& pal)
{
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    // An earlier frame may have left this set by its "key" step; without the reset its hard edges
    // would carry over to this one.
    g_bHardEdges = false;
    for (const std::string& step : Split(recipe, ';'))
    {
        std::vector<std::string> a = Words(step);
        if (a.empty())
            continue;
        bool skip = false;
        // Conditions stand at the end of a step and must all hold. They are removed here so that
        // the counts and optional values below see the real arguments alone. The loop goes on
        // after a failed one, so an unknown name further left is still reported.
        while (!a.empty() && a.back()[0] == '@')
        {
            if (!Holds(a.back().substr(1), state))
                skip = true;
            a.pop_back();
        }
        if (skip)
            continue;
        const std::string& op = a[0];
        // Call this before reading a[1] to a[n]: col indexes without a check of its own. Values
        // past n are optional and go through arg, which supplies a default.
        auto need = [&](size_t n)
        {
            if (a.size() < n + 1)
                throw std::runtime_error("\"" + step + "\": " + op + " needs " + std::to_string(n) +
                                         " values");
        };
        auto col = [&](size_t i) { return StateColour(pal, a[i], state); };
        auto arg = [&](size_t i, double def) { return a.size() > i ? Number(a[i]) : def; };
        if (op == "clear")
        {
            // Pixels are assigned, not blended, since blending a fully transparent colour changes
            // nothing.
            for (int y = int(box.y0); y < int(box.y1); ++y)
                for (int x = int(box.x0); x < int(box.x1); ++x)
                    p.at(x, y) = Rgb{0, 0, 0, 0};
        }
        else if (op == "key")
        {
            // The window's key colour, or a palette colour taken exactly (no state change).
            const Rgb key =
                a.size() > 1 ? StateColour(pal, a[1], FrameState{}) : Rgb{5, 3, 94, 255};
            // Stays on for the rest of the frame, so the shapes of later steps get hard edges
            // against this ground.
            g_bHardEdges = true;
            for (int y = int(box.y0); y < int(box.y1); ++y)
                for (int x = int(box.x0); x < int(box.x1); ++x)
                    p.at(x, y) = key;
        }
        else if (op == "fill")
        {
            need(1);
            // Looked up once for the step rather than for each pixel; the same goes for the other
            // steps.
            const Rgb c = col(1);
            PaintShape(
                p, box, [](double, double) { return true; }, [&](double, double) { return c; });
        }
        else if (op == "vgrad" || op == "hgrad")
        {
            need(2);
            const Rgb c0 = col(1), c1 = col(2);
            const bool v = op == "vgrad";
            PaintShape(
                p, box, [](double, double) { return true; },
                [&](double x, double y)
                {
                    // y is a pixel centre, so y - 0.5 is the row number: with 5 rows t is 0, 0.25,
                    // 0.5, 0.75 and 1, and the end rows have the exact colours. A single row or
                    // column would divide by zero and takes the first colour.
                    const double t =
                        v ? (h > 1 ? (y - 0.5) / (h - 1) : 0) : (w > 1 ? (x - 0.5) / (w - 1) : 0);
                    Rgb m = Mix(c0, c1, t);
                    // Mix keeps the alpha of c0, so a fade between two alphas has to be worked out
                    // here.
                    m.a = int(std::lround(c0.a + (c1.a - c0.a) * t));
                    return m;
                });
        }
        else if (op == "round" || op == "border" || op == "roundgrad")
        {
            // round P R [inset]; border P R [inset]; roundgrad P1 P2 R [inset]
            const bool grad = op == "roundgrad";
            need(grad ? 3 : 2);
            // Position of the radius: a second colour moves it from word 2 to word 3, and the
            // optional inset follows it.
            const size_t k = grad ? 3 : 2;
            const double r = Number(a[k]), in = arg(k + 1, 0);
            // Without a gradient both ends are the same colour, so the one mixing call below
            // serves all three steps.
            const Rgb c0 = col(1), c1 = grad ? col(2) : c0;
            const double x0 = in, y0 = in, x1 = w - in, y1 = h - in;
            Shape shape = [=](double x, double y) { return InRoundRect(x, y, x0, y0, x1, y1, r); };
            if (op == "border")
                shape = [=](double x, double y)
                {
                    // Inside the outer outline but not inside one a pixel smaller leaves a line
                    // one pixel wide. The inner radius shrinks too, to keep the line even round
                    // the corners, but not below zero.
                    return InRoundRect(x, y, x0, y0, x1, y1, r) &&
                           !InRoundRect(x, y, x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(0.0, r - 1));
                };
            // The gradient runs over the inset shape's height, not the frame's. Its alpha is that
            // of the first colour from top to bottom, unlike in "vgrad".
            PaintShape(
                p, box, shape,
                [&](double, double y)
                { return Mix(c0, c1, h > 1 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0); });
        }
        else if (op == "rect")
        {
            // rect P x y w h: coordinates as Coord, sizes in pixels or percent
            need(5);
            const Rgb c = col(1);
            const double x = Coord(a[2], w), y = Coord(a[3], h);
            // Sizes go through Coord as well, so a negative one means the frame's length less that
            // much: in a frame 20 wide, x = 2 and width -4 give 16 pixels with 2 free on each
            // side.
            const double rw = Coord(a[4], w), rh = Coord(a[5], h);
            PaintShape(
                p, box,
                [=](double px, double py)
                { return px >= x && px < x + rw && py >= y && py < y + rh; },
                [&](double, double) { return c; });
        }
        else if (op == "hline" || op == "vline")
        {
            need(2);
            const Rgb c = col(1);
            const bool hz = op == "hline";
            // -1 names the last row or column: with a height of 16 it gives 15, and the line
            // covers 15 to 16.
            const double at = Coord(a[2], hz ? h : w);
            PaintShape(
                p, box,
                [=](double x, double y)
                { return hz ? (y >= at && y < at + 1) : (x >= at && x < at + 1); },
                [&](double, double) { return c; });
        }
        else if (op == "glyph")
        {
            // glyph NAME P [size%] [dx dy]
            need(2);
            const Glyph g = MakeGlyph(a[1]);
            const Rgb c = col(2);
            // The size is a percentage of the shorter side, so the glyph keeps its proportions in
            // a long frame: at 60 in a frame of 40 x 16 it is 9.6 pixels.
            const double side = std::min(w, h) * arg(3, 60) / 100;
            const double cx = w / 2 + arg(4, 0), cy = h / 2 + arg(5, 0);
            // Each sample is taken back to the glyph's unit square by removing the centre and
            // dividing by the side, so a size of 0 has no meaning here.
            PaintShape(
                p, box,
                [&](double x, double y) { return InGlyph(g, (x - cx) / side, (y - cy) / side); },
                [&](double, double) { return c; });
        }
        else if (op == "outline")
        {
            // outline NAME P [size%] [dx dy] [width]: the glyph grown by width pixels, drawn
            // under the glyph itself so it shows on any background
            need(2);
            const Glyph g = MakeGlyph(a[1]);
            const Rgb c = col(2);
            const double side = std::min(w, h) * arg(3, 60) / 100;
            const double cx = w / 2 + arg(4, 0), cy = h / 2 + arg(5, 0), grow = arg(6, 1.2);
            PaintShape(
                p, box,
                [&](double x, double y)
                {
                    // A point belongs to the outline if the glyph lies grow pixels away in one of
                    // eight directions. The steps are in pixels, so the rim keeps its width
                    // whatever the glyph's size.
                    for (int k = 0; k < 8; ++k)
                    {
                        const double ang = k * M_PI / 4;
                        if (InGlyph(g, (x + grow * std::cos(ang) - cx) / side,
                                    (y + grow * std::sin(ang) - cy) / side))
                            return true;
                    }
                    // The glyph itself counts too, so the outline is a solid ground and not a
                    // hollow rim.
                    return InGlyph(g, (x - cx) / side, (y - cy) / side);
                },
                [&](double, double) { return c; });
        }
        else if (op == "level")
        {
            // level P: slice k of n filled with P, fainter the lower the level
            need(1);
            Rgb c = col(1);
            // Replaces any alpha from the palette or the recipe. With 4 levels the values are 64,
            // 128, 191 and 255, so the top level is opaque and the lowest still shows.
            c.a = int(std::lround(255.0 * (state.level + 1) / std::max(1, state.levels)));
            PaintShape(
                p, box, [](double, double) { return true; }, [&](double, double) { return c; });
        }
        else if (op == "grade")
        {
            // grade PA PB PC PD [size%]: the frame's rating letter in the colour of its letter,
            // its plus or minus after it (layout "grades12")
            need(4);
            // LayoutStates sets grades for "grades12" alone; without this test a negative grade
            // would pick the wrong word as the colour.
            if (state.grade < 0)
                throw std::runtime_error("\"" + step + "\": the layout has no grades");
            const Rgb c = col(1 + size_t(state.grade));
            const double side = std::min(w, h) * arg(5, 70) / 100;
            const Glyph letter = GradeLetter(state.grade);
            // A plain grade gets a minus here as well, but bMark keeps it from being drawn.
            const Glyph mark = MakeGlyph(state.gradeSign > 0 ? "plus" : "minus");
            const double markSide = side * 0.5;
            // The letter and its mark side by side, the pair centred.
            const double pair = state.gradeSign != 0 ? side * 0.9 + markSide : side * 0.9;
            // With side 10 a plain letter is 9 wide and sits on the centre. With a mark of 5 the
            // pair is 14: the letter's centre moves 2.5 to the left and the mark's centre lies 5
            // to the right of the middle.
            const double lx = w / 2 - pair / 2 + side * 0.45, cy = h / 2;
            const double mx = lx + side * 0.5 + markSide / 2;
            const bool bMark = state.gradeSign != 0;
            PaintShape(
                p, box,
                [&](double x, double y)
                {
                    // Letter and mark are one shape, so a translucent colour is laid down once
                    // even where they touch.
                    return InGlyph(letter, (x - lx) / side, (y - cy) / side) ||
                           (bMark && InGlyph(mark, (x - mx) / markSide, (y - cy) / markSide));
                },
                [&](double, double) { return c; });
        }
        else
            throw std::runtime_error("unknown step \"" + step + "\"");
    }
}

} // namespace

// Gives the frames' states in strip order; frame i of the picture is painted from entry i. The
// state numbers are those Holds and StateColour test: 0 normal, 1 hover, 2 pressed, 3 disabled, 4
// focused, 5 selected.
std::vector<FrameState> LayoutStates(const std::string& layout, int frames)
{
    std::vector<FrameState> s;
    // Appends one frame for each listed state, all with the same mark, so a layout can be built
    // from several runs.
    auto states = [&](std::initializer_list<int> list, int mark = 0)
    {
        for (int st : list)
            s.push_back(FrameState{st, mark, false, 0, 1});
    };
    if (layout == "plain")
        s.assign(size_t(frames), FrameState{});
    else if (layout == "btn2")
        states({0, 1});
    else if (layout == "btn3")
        states({0, 1, 2});
    else if (layout == "btn4")
        states({0, 1, 2, 3});
    else if (layout == "tab4")
        states({0, 1, 5, 3}); // a selected tab keeps its colours
    else if (layout == "tab2")
        states({0, 5}); // tabs selected by pointing: no hover or disabled frame
    else if (layout == "radio3")
    {
        // Two unmarked frames, then the chosen one with its mark set, so "@checked" applies to the
        // third frame only.
        states({0, 1});
        states({5}, 1);
    }
    else if (layout == "btn5")
        states({0, 1, 2, 3, 2}); // the spare fifth frame shows pressed
    else if (layout == "push5")
        states({0, 1, 2, 3, 4});
    else if (layout == "check12")
        for (int m = 0; m < 3; ++m)
            states({0, 1, 2, 3}, m);
    else if (layout == "radio8")
        for (int m = 0; m < 2; ++m)
            states({0, 1, 2, 3}, m);
    else if (layout == "caption2")
    {
        s.push_back(FrameState{});
        s.push_back(FrameState{0, 0, true, 0, 1});
    }
    else if (layout == "levels")
        for (int i = 0; i < frames; ++i)
            s.push_back(FrameState{0, 0, false, i, frames});
    else if (layout == "grades12")
    {
        // The rating strip's frame order: the plus grades, the minus grades, the plain grades,
        // each from A to D.
        for (int sign : {1, -1, 0})
            for (int letter = 0; letter < 4; ++letter)
                s.push_back(FrameState{0, 0, false, 0, 1, letter, sign});
    }
    else if (layout == "marks2")
        for (int m = 0; m < 2; ++m)
            s.push_back(FrameState{0, m, false, 0, 1});
    else
        throw std::runtime_error("unknown layout " + layout);
    // PaintStrip indexes this list by frame, so a shorter one would be read past its end. "plain"
    // and "levels" are built from the frame count and fit by themselves; the others have a fixed
    // length.
    if (int(s.size()) != frames)
        throw std::runtime_error("layout " + layout + " has " + std::to_string(s.size()) +
                                 " frames, the key lists " + std::to_string(frames));
    return s;
}

// spec is a palette name with an optional alpha, as in "accent/128". The order is state, then
// inactive, then alpha.
Rgb StateColour(const Template& pal, const std::string& spec, const FrameState& s)
{
    std::string name = spec;
    // -1 means no alpha was given, since 0 is a real value: fully transparent.
    int alpha = -1;
    const size_t slash = spec.find('/');
    if (slash != std::string::npos)
    {
        name = spec.substr(0, slash);
        alpha = int(Number(spec.substr(slash + 1)));
    }
    const auto it = pal.palette.find(name);
    if (it == pal.palette.end())
        throw std::runtime_error("template " + pal.name + " has no colour " + name);
    Rgb c = it->second;
    switch (s.state)
    {
    case 1:
    {
        // Lighter where there is room for it; light colours take a tint of the accent instead.
        const auto accent = pal.palette.find("accent");
        // White hardly changes a light colour: 240 would become 242, while 40 becomes 74. A
        // palette without "accent" falls back to white even for light colours.
        if (Luma(c) > 170 && accent != pal.palette.end())
            c = Mix(c, accent->second, 0.14);
        else
            c = Mix(c, Rgb{255, 255, 255}, 0.16);
        break;
    }
    case 2:
        // A fifth of the way to black: 200 becomes 160.
        c = Mix(c, Rgb{0, 0, 0}, 0.2);
        break;
    case 3:
    {
        // The hue is dropped first, then the grey is pulled towards the middle, which flattens
        // contrast: 200 becomes 168 and 20 becomes 69.
        const int g = Luma(c);
        c = Mix(Rgb{g, g, g, c.a}, Rgb{128, 128, 128}, 0.45);
        break;
    }
    case 4:
        c = Mix(c, Rgb{255, 255, 255}, 0.08);
        break;
    // States 0 and 5 keep the palette colour.
    default:
        break;
    }
    if (s.inactive)
    {
        // Works on the colour the state has already changed. Pulling towards its own brightness
        // fades the hue but not the lightness: (200, 0, 0) has brightness 60 and becomes (116, 36,
        // 36).
        const int g = Luma(c);
        c = Mix(c, Rgb{g, g, g, c.a}, 0.6);
    }
    // Set last, so it replaces the palette's alpha, which the mixing above carries along
    // unchanged.
    if (alpha >= 0)
        c.a = alpha;
    return c;
}

// Paints a whole strip. frames must be at least 1 and divide the stacked length evenly, as
// ReadKeys ensures for listed image keys.
Pixels PaintStrip(const std::string& recipe, const std::string& layout, int width, int height,
                  int frames, bool vertical, const Template& pal)
{
    Pixels p;
    p.width = width;
    p.height = height;
    // Starts fully transparent, so what a recipe does not paint stays see-through.
    p.px.assign(size_t(width) * height, Rgb{0, 0, 0, 0});
    const std::vector<FrameState> states = LayoutStates(layout, frames);
    // Whole division: a remainder would leave a bare edge after the last frame.
    const int fw = vertical ? width : width / frames, fh = vertical ? height / frames : height;
    for (int i = 0; i < frames; ++i)
    {
        // Frames follow each other down or across: in a 16 x 64 strip of 4 stacked frames, frame 2
        // covers rows 32 to 47.
        const Box box{double(vertical ? 0 : i * fw), double(vertical ? i * fh : 0),
                      double(vertical ? fw : (i + 1) * fw), double(vertical ? (i + 1) * fh : fh)};
        PaintFrame(p, box, recipe, states[size_t(i)], pal);
    }
    return p;
}

// Compares the light of two colours, in either order and without regard to alpha. The result runs
// from 1 for equal colours to 21 for black and white: 1.05 / 0.05.
double ContrastRatio(const Rgb& a, const Rgb& b)
{
    auto lin = [](int v)
    {
        const double c = v / 255.0;
        // Undoes the sRGB curve, since the weights below hold for linear light and not for stored
        // values.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto lum = [&](const Rgb& c)
    { return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b); };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace skingen
