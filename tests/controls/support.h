// What the controls' tests share: rectangles stated as numbers, real resizes
// of real windows, and the screen's own pixels.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "toolkit/toolkit.h"

namespace support {

// A control's place in its parent's client area, as setRect takes it.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

// Where the control really is: its window's rectangle read back.
Box box_of(tk::Id control);

// Resizes a top-level window until its client area (above a status bar)
// reaches right and bottom; the real WM_SIZE that this sends runs its Resize.
void set_client_size(tk::Id window, int right, int bottom);

// Handles every message waiting, then lets every window paint.
void pump();

// The screen's pixels in a w x h block from screen x, y, row by row, as
// 0x00RRGGBB.
std::vector<std::uint32_t> screen_pixels(int x, int y, int w, int h);

// Which way the drag bar lies in a block of screen pixels.
enum class Strip { Columns, Rows };

// The drag bar in a block of pixels, width across, that starts at screen
// column x0, row y0: over the 7 columns (or rows) from first the pixels of
// one parity of (x + y) are inverted and those of the other unchanged, a 50 %
// checkerboard; every other pixel is unchanged.
void expect_checkerboard(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& during,
                         int width, int x0, int y0, int first, Strip strip);

}  // namespace support
