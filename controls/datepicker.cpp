#include "controls/datepicker.h"

namespace controls {

void datepicker_startup() {}

}  // namespace controls
