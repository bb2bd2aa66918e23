// The geometry manager: keeps the child controls of one window in place by
// their attachment edges whenever that window changes size.
//
// A manager is named by the control id of the window it manages. Controls are
// placed one after another in the order of their first attachment, so a
// control that others anchor on is attached before them; attaching a control
// again replaces its entry where it stands.
#pragma once

#include <array>
#include <vector>

#include "controls/registry.h"

namespace controls {

// One side of a control. An anchor above 1 is a control id: the base is that
// control's opposite side as last placed (a left edge takes its right side).
// An anchor of 1 or less is a fraction of the layout width (left, right) or
// height (top, bottom): 0 the near side, 1 the far side; the base is floored.
// The offset, in pixels, is added to the base.
struct Edge {
    double anchor = 0;
    int offset = 0;

    Edge() = default;
    // A control id, or 0 or 1 for the near or the far side.
    Edge(int anchor, int offset) : anchor(anchor), offset(offset) {}
    // A fraction of the layout size.
    Edge(double anchor, int offset) : anchor(anchor), offset(offset) {}
    bool operator==(const Edge&) const = default;
};

enum Side { LEFT, TOP, RIGHT, BOTTOM };
// left, top, right, bottom in the layout coordinates of the manager.
using Sides = std::array<int, 4>;

struct Attachment {
    tk::Id control = 0;
    std::array<Edge, 4> edges;  // by Side
};

// The attachment list of each manager, by manager id.
extern std::vector<std::vector<Attachment>> attachment_lists;
// The sides of every attached control as the latest pass computed them, by
// control id; {0, 0, 0, 0} until the control is first placed.
extern std::vector<Sides> last_edges;
// The control type number the registry gave the geometry manager.
extern int geometry_type;

void geometry_startup();
// The constructor: sets up the manager of parent and returns parent's id. A
// parent that fits_table refuses throws std::out_of_range.
double geometry(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                long long style, const Extended& extended);
// A manager or control id that fits_table refuses throws std::out_of_range.
void GM_Attach(tk::Id manager, tk::Id control, Edge left, Edge top, Edge right, Edge bottom);
// Lays the manager's window out now.
void GM_Apply(tk::Id manager);
// The layout pass, the managed window's Resize handler: parameters are
// {wParam of WM_SIZE, width, height}; a minimized window is left alone.
void GM_Manager(tk::Id manager, tk::Event event, const tk::Params& parameters);

}  // namespace controls
