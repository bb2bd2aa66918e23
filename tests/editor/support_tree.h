// Driving the editor's tree as a user does: the pointer placed over an item's
// label (or beside it), the mouse buttons pressed there, the context menu
// answered from inside its own loop; and the help file read back as lines.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support.h"

namespace support {

// Opens the help file in the editor with File Open, its dialog answered with
// the path; throws when any message box or prompt comes up.
void open_in_editor(const std::string& path);

// The item that the tree shows with this text: a topic, or one of its
// subjects; nullptr when there is none.
HTREEITEM find_item(tk::Id tree, const std::string& topic, const std::string& subject = "");
// The middle of the item's label, in the tree's client coordinates.
POINT on_label(tk::Id tree, const std::string& topic, const std::string& subject = "");
// Points that lie on no item: right of the label's end, in the indent left of
// it, and below the last item.
POINT right_of_label(tk::Id tree, const std::string& topic, const std::string& subject = "");
POINT in_indent(tk::Id tree, const std::string& topic, const std::string& subject);
POINT below_items(tk::Id tree);
// The toolkit's number of the item at that point (0 for none), as the tree's
// hit test finds it with the pointer there.
int item_at(tk::Id tree, POINT at);

// The left button pressed and released at the point, the pointer put there
// first; the messages that follow are dispatched.
void left_click(tk::Id tree, POINT at);

// What the context menu showed while it was open.
struct MenuSeen {
    bool shown = false;
    std::vector<MenuLine> lines;
    POINT corner{};   // the menu's top-left corner, screen coordinates
    POINT pointer{};  // where the pointer was, screen coordinates
    int selected_while_open = 0;  // the tree's selected item meanwhile
};
// The right button pressed and released at the point, the pointer put there
// first. When the menu opens, it is read and then left with the key: an
// item's mnemonic ('T', 'S', 'R', 'D') or VK_ESCAPE. The messages that
// follow, the chosen command's Click among them, are dispatched.
MenuSeen right_click(tk::Id tree, POINT at, UINT key);

// Characters typed into an edit one by one at the end of its text.
void type_at_end(HWND edit, const std::string& text);

// The help file's topics (every table but "Settings", in the file's order),
// each followed by its records in key order as "  key: data".
std::vector<std::string> file_lines(const std::string& path);

}  // namespace support
