// The date picker: an edit with a calendar button.
#pragma once

namespace controls {

void datepicker_startup();

}  // namespace controls
