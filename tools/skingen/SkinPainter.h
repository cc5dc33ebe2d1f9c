#pragma once
// Draws image recipes (docs/skin.md) into pixel strips: one frame per state the layout names,
// each drawn by the recipe with the state's colour rule.
#include "tools/skingen/SkinDescription.h"

#include <string>
#include <vector>

namespace skingen
{

// Straight (not premultiplied) RGBA, top-down.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb& at(int x, int y) { return px[size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// The state a frame shows.
struct FrameState
{
    int state = 0;         // 0 normal, 1 hover, 2 pressed, 3 disabled, 4 focused, 5 selected
    int mark = 0;          // 0 unchecked, 1 checked, 2 indeterminate
    bool inactive = false; // the lower half of a caption
    int level = 0;         // slices of a level strip
    int levels = 1;
    int grade = -1;    // a rating's letter, 0 for A to 3 for D; -1 none
    int gradeSign = 0; // its mark: 1 plus, -1 minus, 0 none
};

// The states of a layout's frames, in frame order; throws for a layout it does not know.
std::vector<FrameState> LayoutStates(const std::string& layout, int frames);

// Draws a strip of width x height, frames stacked as given, with the palette. Throws
// std::runtime_error naming the recipe's fault.
Pixels PaintStrip(const std::string& recipe, const std::string& layout, int width, int height,
                  int frames, bool vertical, const Template& palette);

// The colour of a palette name under a state's rule ("name" or "name/alpha").
Rgb StateColour(const Template& palette, const std::string& name, const FrameState& state);

// Relative luminance contrast ratio of two colours (1 to 21).
double ContrastRatio(const Rgb& a, const Rgb& b);

} // namespace skingen
