#include "controls/picmenu.h"

namespace controls {

void picmenu_startup() {}

}  // namespace controls
