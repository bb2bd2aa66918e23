/*
 * Ties the tree, title and text box to the bar's edges through the geometry manager, so the bar's
 * position alone divides the width.
 */
#include "editor/layout.h"

#include "controls/geometry.h"

namespace editor {

void lay_out_tree_and_text(tk::Id manager, tk::Id tree, tk::Id bar, tk::Id label, tk::Id text) {
    using controls::Edge;
    controls::GM_Attach(manager, tree, Edge(0, 0), Edge(0, 0), Edge(bar, 0), Edge(1.0, 0));
    // The bottom edge is measured from the label itself, keeping its height fixed.
    controls::GM_Attach(manager, label, Edge(bar, 0), Edge(0, 2), Edge(1.0, 0), Edge(label, 18));
    controls::GM_Attach(manager, text, Edge(bar, 0), Edge(label, 0), Edge(1.0, 0), Edge(1.0, 0));
    controls::GM_Apply(manager);

    tk::setFont(label, "Verdana", 12, 1);
    tk::setFont(text, "Verdana", 10, 0);
}

}  // namespace editor
