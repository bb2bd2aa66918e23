// Menus with pictures: a drop-down menu, and menu items that this module draws
// itself (owner-drawn), a 17 x 17 picture from a .bmp or .ico file in a cell
// at their left and their text beside it.
//
// Every picture lives in one image list shared by all the items. DrawMenuItem,
// an Event handler of each window that holds a picture item, answers Windows'
// WM_MEASUREITEM and WM_DRAWITEM for the menu items of that window. An item's
// caption may hold a tab: the text after it is drawn at the item's right side.
#pragma once

#include <string>
#include <vector>

#include "controls/registry.h"

namespace controls {

// Made at start, 17 x 17 images drawn through their masks; pictures are only
// ever added to it.
extern HIMAGELIST menu_image_list;
// The image of each picture item by control id, -1 for none; grown to each new
// item's id and never shrunk.
extern std::vector<int> menu_image_index;
// The control type numbers the registry gave the menu and the item.
extern int picmenu_type;
extern int picmenuitem_type;

void picmenu_startup();
// The constructor of the drop-down menu. Reads caption and parent (a window or
// a menu); returns the menu's control id.
double picmenu(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
               long long style, const Extended& extended);
// The constructor of the item. Reads caption, parent (its menu) and, in the
// last slot, the picture file: a name holding ".bmp" or ".ico"; anything else,
// a number included, gives an item without a picture.
double picmenuitem(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                   long long style, const Extended& picture);
// Appends an owner-drawn item of the control class to parent with the picture
// of the file, and returns its control id. x, y, cx, cy and style are ignored.
tk::Id picmenu_add_item(tk::Class control_class, const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y,
                        tk::Pos cx, tk::Pos cy, long long style, const Extended& picture);
// The Event handler: params are {message, wParam, lParam}. Measures and draws
// the window's owner-drawn menu items; any other message, an item of another
// kind of control, or a menu item beyond menu_image_index (made owner-drawn by
// other code after the last picture item) goes on unanswered.
void DrawMenuItem(tk::Id window, tk::Event event, const tk::Params& params);

}  // namespace controls
