// Opens bytes as a database and checks what it reads. A file that opens must
// read back whole and consistent: every table selectable, keys strictly
// ascending, find_key agreeing with the record numbers, and a second open
// giving the same content. A file that doesn't open must be left as it was.
#pragma once

#include <string>

namespace fuzz {

void open_and_walk(const std::string& bytes);

}  // namespace fuzz
