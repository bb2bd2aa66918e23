#include "controls/syntax.h"

namespace controls {

void syntax_startup() {}

}  // namespace controls
