// CRC-32C (Castagnoli), the checksum of every header slot and frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabledb {

// Continues a checksum: crc32c(crc32c(0, a), b) == crc32c(0, a + b).
std::uint32_t crc32c(std::uint32_t crc, const void* data, std::size_t size);

// The same checksum by table lookups alone, whatever the processor offers.
std::uint32_t crc32c_portable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace tabledb
