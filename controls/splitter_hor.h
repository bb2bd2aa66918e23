// The horizontal splitter: a thin bar across a window laid out by a geometry
// manager that divides it into an upper and a lower side.
//
// It is the vertical splitter turned on its side: the user drags the bar up
// and down with the left button, a checkered drag bar follows the pointer
// straight on the screen, and at the release the bar attaches itself anew at
// the pointer's row and makes its window lay itself out. The drag is the
// splitters' shared one (controls/splitter.h), along y; its drag state and
// its pattern are its own: a drag of one kind never touches the other's.
#pragma once

#include <cstdint>

#include "controls/splitter.h"

namespace controls {

// Shared by every horizontal splitter of the process: one drag at a time, one
// pattern. The names below stand for its members.
extern SplitterType hor_splitter;
extern bool& hor_dragging;
extern BarRect& hor_last_bar;
extern const std::uint8_t*& hor_pattern;
// The control type number the registry gave the horizontal splitter.
extern int splitter_hor_type;

void splitter_hor_startup();
// The constructor. Reads parent, y (the bar's top edge), cy (its height, 0
// for 7) and, in the last slot, the geometry manager of parent; returns the
// bar's control id.
double splitter_hor(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                    long long style, const Extended& gm);
// The bar's Mouse handler: params[0] is the mouse message; the pointer comes
// from the toolkit's pointer position.
void hor_mouse_events(tk::Id bar, tk::Event event, const tk::Params& params);
// Inverts the drag bar, a strip 7 rows high, on the screen; drawing the same
// rectangle twice leaves the screen as it was.
void hor_draw_bar(tk::Id bar, const BarRect& rectangle);

}  // namespace controls
