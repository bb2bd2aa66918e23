// Opens arbitrary bytes as a database and walks it (open_walk.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "open_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  fuzz::open_and_walk(std::string(reinterpret_cast<const char*>(bytes), size));
  return 0;
}
