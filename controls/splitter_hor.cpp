#include "controls/splitter_hor.h"

#include "controls/geometry.h"

namespace controls {

namespace {

// The bar from the left of the client area to its right, over the rows from
// to to - 1.
void hor_attach(tk::Id gm, tk::Id bar, int from, int to) {
    GM_Attach(gm, bar, {0, 0}, {0, from}, {1.0, 0}, {0, to});
}

}  // namespace

SplitterType hor_splitter(Axis::Y, hor_attach);
bool& hor_dragging = hor_splitter.dragging;
BarRect& hor_last_bar = hor_splitter.last_bar;
const std::uint8_t*& hor_pattern = hor_splitter.pattern;
int splitter_hor_type = 0;

void splitter_hor_startup() {
    splitter_type_startup(hor_splitter);
    splitter_hor_type = new_control_type();
    register_control_type(splitter_hor_type, splitter_hor);
}

double splitter_hor(const std::string&, tk::Id parent, tk::Pos, tk::Pos y, tk::Pos, tk::Pos cy, long long,
                    const Extended& gm) {
    const tk::Id manager = splitter_manager(gm);
    const tk::Id bar = create_splitter_bar(hor_splitter, parent, manager, hor_mouse_events);
    tk::setMousePointer(bar, 32645);  // IDC_SIZENS
    const std::vector<int> d = tk::resolveDimensions(bar, 0, y, 0, cy);
    const int height = d[3] == 0 ? 7 : d[3];
    hor_attach(manager, bar, d[1], d[1] + height);
    return bar;
}

void hor_mouse_events(tk::Id bar, tk::Event, const tk::Params& params) {
    splitter_mouse_events(hor_splitter, bar, params);
}

void hor_draw_bar(tk::Id, const BarRect& rectangle) { splitter_draw_bar(hor_splitter, rectangle); }

}  // namespace controls
