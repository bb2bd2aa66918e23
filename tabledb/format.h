// The database file, byte for byte. All numbers are little-endian.
//
//   offset 0     header slot 0 (40 bytes), the rest of its 4 KiB page zeros
//   offset 4096  header slot 1 (40 bytes), the rest of its page zeros
//   offset 8192  free space left by a compaction, then the log from log_start:
//                frames, then zeros (space made ahead) to the end of the file
//
// Header slot:
//   +0  magic        8 bytes  89 'T' 'D' 'B' 0D 0A 1A 0A
//   +8  version      u32      2
//   +12 sequence     u32      the valid slot of higher sequence is in force
//   +16 log_start    u64      where the log begins
//   +24 sealed_end   u64      the log up to here was on the disk before this
//                             slot was written: whole frames, no tear
//   +32 reserved     u32      0
//   +36 crc          u32      CRC-32C of bytes +0 .. +35
//
// Version 1, still read and written in its own files: slots of 32 bytes at
// 0 and 32 (no sealed_end: reserved at +24, crc at +28), the log from 64 to
// the end of the file, no space made ahead.
//
// The log is a run of frames; each frame is one durable change:
//   +0  body_size    u32      at least 1
//   +4  body_crc     u32      CRC-32C of the body
//   +8  head_crc     u32      CRC-32C of bytes +0 .. +7
//   +12 body         body_size bytes: one or more entries
//
// Entries (sizes u32, each name, key and data at most 64 MiB):
//   1 create table   name_size, name                      the table gets the next id
//   2 rename table   id, name_size, name
//   3 delete table   id
//   4 insert         id, key_size, data_size, key, data
//   5 delete         id, key_size, key
//   6 replace        id, key_size, data_size, key, data
//   7 checkpoint     (nothing)                            forget every table; ids start again at 0
//   8 table          name_size, count, name, then count times (key_size, data_size, key, data)
//                    with the keys strictly ascending     a whole table, as compaction writes it
//   9 end            (nothing, alone in its frame)        the log ends here; what follows is dropped
#pragma once

#include <cstdint>
#include <cstring>

namespace tabledb::format {

constexpr unsigned char magic[8] = {0x89, 'T', 'D', 'B', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t version = 2;
constexpr std::uint64_t page_size = 4096;
constexpr std::uint64_t slot_size = 40;
constexpr std::uint64_t slot_offset[2] = {0, page_size};
constexpr std::uint64_t header_size = 2 * page_size;
// A frame that passes the end of the file grows it by this much beyond
// itself (to a whole page), written as zeros and synced with the frame, so
// that the frames after it overwrite blocks that are on the disk already.
constexpr std::uint64_t space_ahead = 1u << 20;

namespace v1 {
constexpr std::uint32_t version = 1;
constexpr std::uint64_t slot_size = 32;
constexpr std::uint64_t slot_offset[2] = {0, slot_size};
constexpr std::uint64_t header_size = 2 * slot_size;
}  // namespace v1

constexpr std::uint64_t frame_head_size = 12;

constexpr std::uint32_t max_item = 64u << 20;

enum entry : unsigned char {
    table_created = 1,
    table_renamed = 2,
    table_deleted = 3,
    record_inserted = 4,
    record_erased = 5,
    data_replaced = 6,
    checkpoint = 7,
    whole_table = 8,
    end_of_log = 9,
};

// Bytes a compacted file spends beside the names, keys and data: its header,
// then the checkpoint frame's head and entry.
constexpr std::uint64_t snapshot_base = frame_head_size + 1;
constexpr std::uint64_t compacted_base = header_size + snapshot_base;
constexpr std::uint64_t table_overhead = 1 + 4 + 4;
constexpr std::uint64_t record_overhead = 4 + 4;
constexpr std::uint64_t end_frame_size = frame_head_size + 1;

inline void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i));
}
inline void put64(char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = char(v >> (8 * i));
}
inline std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
inline std::uint64_t get64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

}  // namespace tabledb::format
