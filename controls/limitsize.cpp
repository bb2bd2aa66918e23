#include "controls/limitsize.h"

#include <cmath>

namespace controls {

std::vector<SizeLimit> size_limits;
int limitsize_type = 0;

void limitsize_startup() {
    size_limits.clear();
    limitsize_type = new_control_type();
    register_control_type(limitsize_type, limitsize);
}

double limitsize(const std::string&, tk::Id window, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy, long long,
                 const Extended&) {
    // Control ids start at 1; anything below, or the largest id, would be
    // written outside the table.
    require_table_slot(window, "window");
    size_limits = pad_sequence(std::move(size_limits), window + 1, SizeLimit{});
    SizeLimit& record = size_limits[window];
    // Fractions below 1 and negative values mean no maximum; the minimum is
    // taken as it comes.
    record.min_width = x.value;
    record.min_height = y.value;
    record.max_width = cx.value >= 1 ? cx.value : NO_MAXIMUM;
    record.max_height = cy.value >= 1 ? cy.value : NO_MAXIMUM;
    const HWND handle = tk::getHandle(window);
    // A window whose chain still holds us keeps the procedure saved before:
    // saving the chain again would make every message loop back to us.
    if (record.handle != handle || !record.in_chain) {
        record.handle = handle;
        record.saved_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(LS_SetLimits)));
        record.in_chain = true;
    }
    record.limited = true;
    return window;
}

LRESULT CALLBACK LS_SetLimits(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::size_t k = 0;
    while (k < size_limits.size() && size_limits[k].handle != hwnd) ++k;
    if (k == size_limits.size()) return DefWindowProcA(hwnd, message, wParam, lParam);
    SizeLimit& record = size_limits[k];
    const WNDPROC saved = record.saved_procedure;

    if (message == WM_GETMINMAXINFO && record.limited) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = static_cast<LONG>(std::trunc(record.min_width));
        info->ptMinTrackSize.y = static_cast<LONG>(std::trunc(record.min_height));
        info->ptMaxTrackSize.x = static_cast<LONG>(std::trunc(record.max_width));
        info->ptMaxTrackSize.y = static_cast<LONG>(std::trunc(record.max_height));
    }
    if (message == WM_CLOSE) {
        record.limited = false;
        // Only when nobody has subclassed the window after us: putting ours
        // back over theirs would cut them out. Otherwise we stay in the chain
        // and only pass messages on.
        if (reinterpret_cast<WNDPROC>(GetWindowLongA(hwnd, GWL_WNDPROC)) == LS_SetLimits) {
            SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(saved));
            record.in_chain = false;
            // Out of the chain we never see the window's WM_NCDESTROY: a later
            // window given the same handle must not match this record. It
            // keeps the procedure it put back.
            record.handle = nullptr;
        }
    }
    if (message == WM_NCDESTROY) {
        // The window's last message: its handle may be given to a later
        // window, which this record must never match.
        record = SizeLimit{};
    }
    return CallWindowProcA(saved, hwnd, message, wParam, lParam);
}

}  // namespace controls
