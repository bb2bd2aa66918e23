// The syntax-colouring edit.
#pragma once

namespace controls {

void syntax_startup();

}  // namespace controls
