#include "controls/ipaddress.h"

namespace controls {

void ipaddress_startup() {}

}  // namespace controls
