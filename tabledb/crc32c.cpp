#include "tabledb/crc32c.h"

#include <array>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <nmmintrin.h>
#define TABLEDB_X86 1
#endif

namespace tabledb {

namespace {

constexpr std::uint32_t reflected_polynomial = 0x82F63B78u;

// tables[k][b] is the CRC of byte b followed by k zero bytes, so eight bytes
// are folded in with eight table lookups and no loop over bits.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ reflected_polynomial : c >> 1;
        t[0][b] = c;
    }
    for (std::uint32_t b = 0; b < 256; ++b)
        for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr Tables tables = make_tables();

std::uint32_t load32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t crc_tables(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    while (n >= 8) {
        std::uint32_t lo = load32(p) ^ crc;
        std::uint32_t hi = load32(p + 4);
        crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
              tables[4][lo >> 24] ^ tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^
              tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#ifdef TABLEDB_X86
__attribute__((target("sse4.2"))) std::uint32_t crc_hardware(std::uint32_t crc, const unsigned char* p,
                                                              std::size_t n) {
#ifdef __x86_64__
    std::uint64_t c = crc;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
        p += 8;
        n -= 8;
    }
    crc = std::uint32_t(c);
#else
    while (n >= 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        crc = _mm_crc32_u32(crc, v);
        p += 4;
        n -= 4;
    }
#endif
    while (n--) crc = _mm_crc32_u8(crc, *p++);
    return crc;
}

bool cpu_has_crc32() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2);
}

const bool use_hardware = cpu_has_crc32();
#endif

}  // namespace

std::uint32_t crc32c(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
#ifdef TABLEDB_X86
    if (use_hardware) return ~crc_hardware(crc, p, size);
#endif
    return ~crc_tables(crc, p, size);
}

std::uint32_t crc32c_portable(std::uint32_t crc, const void* data, std::size_t size) {
    return ~crc_tables(~crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace tabledb
