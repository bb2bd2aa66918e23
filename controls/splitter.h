// What the two splitters share: a thin bar that divides a window laid out by a
// geometry manager, dragged with the left button along one axis.
//
// While the button is held an inverted, checkered drag bar follows the pointer
// straight on the screen and nothing is laid out; at the release the bar
// attaches itself anew at the pointer and makes its window lay itself out, so
// that every control attached to the bar follows it. The vertical splitter's
// bar moves along x, the horizontal one's along y; everything else of a drag
// is the same, worked out here for either axis from the state of one type.
#pragma once

#include <array>
#include <cstdint>

#include "controls/registry.h"

namespace controls {

// The axis along which a splitter's bar moves: x for a vertical bar, y for a
// horizontal one.
enum class Axis { X, Y };

// Where the drag bar is drawn, in screen pixels: the parent's client area,
// the drag position on the bar's axis in place of that area's near side. A
// vertical bar is centred on column x, from row y down over height rows; a
// horizontal one on row y, from column x across width columns.
struct BarRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const BarRect&) const = default;
};

// Puts a bar into its manager's list, covering the client area across and
// the pixels from to to - 1 along the type's axis.
using BarAttachment = void (*)(tk::Id gm, tk::Id bar, int from, int to);

using CreatePatternBrushFn = HBRUSH(WINAPI*)(HBITMAP);
using PatBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, DWORD);

// What one splitter type holds once for all its bars. A drag of one type never
// reads or changes another type's state.
struct SplitterType {
    constexpr SplitterType(Axis axis, BarAttachment attach) : axis(axis), attach(attach) {}

    Axis axis;
    BarAttachment attach;
    // One drag at a time: from a left-button press on any bar of the type
    // until the next release on one.
    bool dragging = false;
    // The drag bar on the screen while a drag runs.
    BarRect last_bar;
    // The 8 x 8 checkerboard the drag bar is drawn with, made by the type's
    // first bar and kept until the program ends; none before.
    const std::uint8_t* pattern = nullptr;
    std::array<std::uint8_t, 16> pattern_block{};
    // The type's own bindings of the gdi32 functions it draws with.
    CreatePatternBrushFn create_pattern_brush = nullptr;
    PatBltFn pat_blt = nullptr;
};

// A type's start-up: no drag, no drag bar, no pattern, its gdi32 functions
// bound.
void splitter_type_startup(SplitterType& type);
// A new bar in parent for the manager gm, placed by none yet: the pattern made
// if the type has none, the manager kept in the bar's "GMID" property, mouse
// registered as the bar's Mouse handler.
tk::Id create_splitter_bar(SplitterType& type, tk::Id parent, tk::Id gm, tk::Handler mouse);
// The geometry manager a constructor's last slot names; one that fits_table
// refuses throws std::out_of_range.
tk::Id splitter_manager(const Extended& gm);
// A Mouse event of a bar of the type: params[0] is the mouse message; the
// pointer comes from the toolkit's pointer position.
void splitter_mouse_events(SplitterType& type, tk::Id bar, const tk::Params& params);
// Inverts the drag bar on the screen, a strip 7 pixels thick on the type's
// axis; drawing the same rectangle twice leaves the screen as it was.
void splitter_draw_bar(const SplitterType& type, const BarRect& rectangle);

}  // namespace controls
