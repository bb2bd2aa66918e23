// The IP-address control class.
#pragma once

namespace controls {

void ipaddress_startup();

}  // namespace controls
