// The layout that the editor's main window and the help viewer share.
#pragma once

#include "toolkit/toolkit.h"

namespace editor {

// The tree from the left edge to the splitter bar, top to bottom; the title
// line right of the bar, 2 pixels below the top and 18 high, in bold; the text
// box below it down to the status bar. Attaches the three to the window's
// geometry manager, lays the window out once and gives them their fonts.
void lay_out_tree_and_text(tk::Id manager, tk::Id tree, tk::Id bar, tk::Id label, tk::Id text);

}  // namespace editor
