#include "controls/geometry.h"

#include <cmath>

namespace controls {

std::vector<std::vector<Attachment>> attachment_lists;
std::vector<Sides> last_edges;
int geometry_type = 0;

using LockWindowUpdateFn = BOOL(WINAPI*)(HWND);
static LockWindowUpdateFn lock_window_update = nullptr;

void geometry_startup() {
    attachment_lists.clear();
    last_edges.clear();
    lock_window_update = tk::bindSystem<LockWindowUpdateFn>("user32.dll", "LockWindowUpdate");
    geometry_type = new_control_type();
    register_control_type(geometry_type, geometry);
}

double geometry(const std::string&, tk::Id parent, tk::Pos, tk::Pos, tk::Pos, tk::Pos, long long,
                const Extended&) {
    // Control ids start at 1, as type numbers do; anything below, or the
    // largest id, would index outside the tables.
    require_table_slot(parent, "geometry manager");
    attachment_lists = pad_sequence(std::move(attachment_lists), parent + 1, {});
    tk::registerHandler(parent, tk::Event::Resize, GM_Manager);
    return parent;
}

void GM_Attach(tk::Id manager, tk::Id control, Edge left, Edge top, Edge right, Edge bottom) {
    require_table_slot(manager, "geometry manager");
    require_table_slot(control, "control");
    last_edges = pad_sequence(std::move(last_edges), control + 1, Sides{});
    // A manager that geometry never set up still gets a list rather than a
    // write past the table's end.
    attachment_lists = pad_sequence(std::move(attachment_lists), manager + 1, {});
    const Attachment entry{control, {left, top, right, bottom}};
    for (Attachment& existing : attachment_lists[manager]) {
        if (existing.control == control) {
            existing = entry;
            return;
        }
    }
    attachment_lists[manager].push_back(entry);
}

void GM_Apply(tk::Id manager) {
    const tk::Rect r = tk::getClientRect(manager);
    GM_Manager(manager, tk::Event::Resize, {0, r.right - r.left, r.top + r.height});
}

// The side of a control as last placed; an id never attached reads 0.
static int placed_side(tk::Id control, Side side) {
    if (control < 0 || static_cast<std::size_t>(control) >= last_edges.size()) return 0;
    return last_edges[control][side];
}

void GM_Manager(tk::Id manager, tk::Event, const tk::Params& parameters) {
    int offset_x = 0, offset_y = 0;
    tk::Rect r = tk::getClientRect(manager);
    const int family = tk::controlFamily(manager);
    if (family == tk::FAMILY_BUTTON) {
        // A group box's caption runs along its top.
        r.top += 12;
        r.bottom -= 12;
        r.height -= 12;
        offset_y = 12;
    } else if (family == tk::FAMILY_COMMON) {
        // A tab control's pages fill its display area, not its client area.
        RECT area{r.left, r.top, r.right, r.bottom};
        tk::sendMessage(manager, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&area));
        r.left = area.left;
        r.top = area.top;
        r.right = area.right;
        r.bottom = area.bottom;
        offset_x = r.left;
        offset_y = r.top;
        r.bottom -= r.top;
        r.right -= r.left;
        r.left = 0;
        r.top = 0;
    }
    const int width = r.right;
    const int height = r.top == 0 ? r.bottom : r.height;
    const tk::Params params{parameters.empty() ? 0 : parameters[0], width, height};

    if (tk::Handler fallback = tk::fallbackResize(manager)) fallback(manager, tk::Event::Resize, params);
    if (params[0] == SIZE_MINIMIZED) return;
    if (manager < 0 || static_cast<std::size_t>(manager) >= attachment_lists.size() ||
        attachment_lists[manager].empty())
        return;

    lock_window_update(tk::getHandle(manager));
    constexpr Side opposite[4] = {RIGHT, BOTTOM, LEFT, TOP};
    const std::size_t count = attachment_lists[manager].size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy: a nested pass (setRect resizes a managed window at once) may
        // attach controls and move the lists.
        const Attachment entry = attachment_lists[manager][i];
        for (Side side : {LEFT, TOP, RIGHT, BOTTOM}) {
            const Edge& edge = entry.edges[side];
            const int size = side == LEFT || side == RIGHT ? width : height;
            const int base = edge.anchor > 1 ? placed_side(static_cast<tk::Id>(edge.anchor), opposite[side])
                                             : static_cast<int>(std::floor(size * edge.anchor));
            // Written at once: the sides after it may anchor on this control.
            last_edges[entry.control][side] = base + edge.offset;
        }
        const Sides s = last_edges[entry.control];
        const int cx = s[RIGHT] - s[LEFT];
        int cy = s[BOTTOM] - s[TOP];
        if (cy > r.bottom) cy = r.bottom;
        tk::setRect(entry.control, s[LEFT] + offset_x, s[TOP] + offset_y, cx, cy, truth_value);
        if (tk::controlFamily(entry.control) == tk::FAMILY_COMBO)
            tk::sendMessage(entry.control, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(cx), 0);
    }
    lock_window_update(nullptr);
}

}  // namespace controls
