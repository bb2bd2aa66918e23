// The window-size limiter: holds an existing window between a minimum and a
// maximum size while the user drags its frame.
//
// It creates no window: it puts its own window procedure in front of the
// window's and answers WM_GETMINMAXINFO with the limits. A limiter is named by
// the control id of the window it limits. WM_CLOSE takes it off again.
#pragma once

#include <vector>

#include "controls/registry.h"

namespace controls {

// No maximum in a direction: the window may grow to 9999 pixels.
constexpr int NO_MAXIMUM = 9999;

// One limited window. A slot of an id never limited holds zeros.
struct SizeLimit {
    HWND handle = nullptr;
    double min_width = 0, min_height = 0;
    double max_width = 0, max_height = 0;
    WNDPROC saved_procedure = nullptr;
    // The limits are written into WM_GETMINMAXINFO; false again after WM_CLOSE.
    bool limited = false;
    // LS_SetLimits stands in the window's chain of procedures.
    bool in_chain = false;
};

// The records by control id of the window; never shrunk.
extern std::vector<SizeLimit> size_limits;
// The control type number the registry gave the limiter.
extern int limitsize_type;

void limitsize_startup();
// The constructor. Reads window (the parent slot), x and y (the minimum
// width and height) and cx and cy (the maximum; below 1 for none); returns
// window. A window still limited only takes the new limits. A window id that
// fits_table refuses throws std::out_of_range.
double limitsize(const std::string& caption, tk::Id window, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                 long long style, const Extended& extended);
// The window procedure in front of every limited window's own.
LRESULT CALLBACK LS_SetLimits(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace controls
