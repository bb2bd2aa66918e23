// The vertical splitter: a thin bar that divides a window laid out by a
// geometry manager into a left and a right side.
//
// The user drags the bar with the left button. While the button is held an
// inverted, checkered drag bar follows the pointer straight on the screen and
// nothing is laid out; at the release the bar attaches itself anew at the
// pointer and makes its window lay itself out, so that every control attached
// to the bar follows it. The drag itself is the splitters' shared one
// (controls/splitter.h), along x.
#pragma once

#include <cstdint>

#include "controls/splitter.h"

namespace controls {

// Shared by every vertical splitter of the process: one drag at a time, one
// pattern. The names below stand for its members.
extern SplitterType vert_splitter;
extern bool& vert_dragging;
extern BarRect& vert_last_bar;
extern const std::uint8_t*& vert_pattern;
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
// Inverts the drag bar, a strip 7 columns wide, on the screen; drawing the
// same rectangle twice leaves the screen as it was.
void vert_draw_bar(tk::Id bar, const BarRect& rectangle);

}  // namespace controls
