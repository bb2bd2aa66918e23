// Menus with pictures.
#pragma once

namespace controls {

void picmenu_startup();

}  // namespace controls
