// Like open_fuzz, but first makes every checksum right: each header slot's,
// and each frame's along the log, as far as the frame sizes lead. Random
// bytes then pass the checksums and reach the entries themselves: unknown
// kinds, sizes past the end, duplicate keys, records of missing tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "open_walk.h"
#include "tabledb/crc32c.h"
#include "tabledb/format.h"

namespace {

using namespace tabledb::format;

void fix_checksums(std::string& file) {
  if (file.size() < v1::header_size) return;
  char* p = file.data();
  // The layout the first slot's version names: the current one, or the first.
  bool current = get32(p + 8) == version && file.size() >= header_size;
  const std::uint64_t* slots = current ? slot_offset : v1::slot_offset;
  std::uint64_t crc_at = current ? slot_size - 4 : v1::slot_size - 4;
  for (int i = 0; i < 2; ++i) put32(p + slots[i] + crc_at, tabledb::crc32c(0, p + slots[i], crc_at));
  // The log starts where the slot of higher sequence says.
  int newer = get32(p + slots[0] + 12) >= get32(p + slots[1] + 12) ? 0 : 1;
  std::uint64_t at = get64(p + slots[newer] + 16);
  while (at <= file.size() && file.size() - at >= frame_head_size) {
    std::uint64_t body = get32(p + at);
    if (body > file.size() - at - frame_head_size) break;
    put32(p + at + 4, tabledb::crc32c(0, p + at + frame_head_size, body));
    put32(p + at + 8, tabledb::crc32c(0, p + at, 8));
    at += frame_head_size + body;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string file(reinterpret_cast<const char*>(bytes), size);
  fix_checksums(file);
  fuzz::open_and_walk(file);
  return 0;
}
