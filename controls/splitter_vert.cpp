#include "controls/splitter_vert.h"

#include "controls/geometry.h"

namespace controls {

namespace {

// The bar from the top of the client area to its bottom, over the columns
// from to to - 1.
void vert_attach(tk::Id gm, tk::Id bar, int from, int to) {
    GM_Attach(gm, bar, {0, from}, {0, 0}, {0, to}, {1.0, 0});
}

}  // namespace

SplitterType vert_splitter(Axis::X, vert_attach);
bool& vert_dragging = vert_splitter.dragging;
BarRect& vert_last_bar = vert_splitter.last_bar;
const std::uint8_t*& vert_pattern = vert_splitter.pattern;
int splitter_vert_type = 0;

void splitter_vert_startup() {
    splitter_type_startup(vert_splitter);
    splitter_vert_type = new_control_type();
    register_control_type(splitter_vert_type, splitter_vert);
}

double splitter_vert(const std::string&, tk::Id parent, tk::Pos x, tk::Pos, tk::Pos cx, tk::Pos, long long,
                     const Extended& gm) {
    const tk::Id manager = splitter_manager(gm);
    const tk::Id bar = create_splitter_bar(vert_splitter, parent, manager, vert_mouse_events);
    tk::setMousePointer(bar, 32644);  // IDC_SIZEWE
    const std::vector<int> d = tk::resolveDimensions(bar, x, 0, cx, 0);
    const int width = d[2] == 0 ? 7 : d[2];
    vert_attach(manager, bar, d[0], d[0] + width);
    return bar;
}

void vert_mouse_events(tk::Id bar, tk::Event, const tk::Params& params) {
    splitter_mouse_events(vert_splitter, bar, params);
}

void vert_draw_bar(tk::Id, const BarRect& rectangle) { splitter_draw_bar(vert_splitter, rectangle); }

}  // namespace controls
