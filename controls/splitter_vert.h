// The vertical splitter: a thin bar that divides a window laid out by a
// geometry manager into a left and a right side.
//
// The user drags the bar with the left button. While the button is held an
// inverted, checkered drag bar follows the pointer straight on the screen and
// nothing is laid out; at the release the bar attaches itself anew at the
// pointer and makes its window lay itself out, so that every control attached
// to the bar follows it.
#pragma once

#include <cstdint>

#include "controls/registry.h"

namespace controls {

// Where the drag bar is drawn, in screen pixels: centred on column x, from
// the top of the parent's client area, height rows down.
struct BarRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const BarRect&) const = default;
};

// Shared by every vertical splitter of the process: one drag at a time.
extern bool vert_dragging;
extern BarRect vert_last_bar;
// The 8 x 8 checkerboard the drag bar is drawn with; made by the first
// splitter and kept until the program ends.
extern const std::uint8_t* vert_pattern;
// The control type number the registry gave the vertical splitter.
extern int splitter_vert_type;

void splitter_vert_startup();
// The constructor. Reads parent, x (the bar's left edge), cx (its width, 0
// for 7) and, in the last slot, the geometry manager of parent; returns the
// bar's control id.
double splitter_vert(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                     long long style, const Extended& gm);
// The bar's Mouse handler: params[0] is the mouse message; the pointer comes
// from the toolkit's pointer position.
void vert_mouse_events(tk::Id bar, tk::Event event, const tk::Params& params);
// Inverts the drag bar on the screen; drawing the same rectangle twice leaves
// the screen as it was.
void vert_draw_bar(tk::Id bar, const BarRect& rectangle);

}  // namespace controls
