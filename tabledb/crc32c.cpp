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
// The processor's instruction has a latency of three cycles and a throughput
// of one, so long buffers are cut in three lanes checksummed side by side,
// whose results are then joined: the register after a lane followed by L
// more bytes is the lane's register moved on by L zero bytes, xor the
// register of those L bytes alone. Moving on by L zero bytes is linear, so
// four tables of 256 do it.
constexpr std::size_t lane = 4096;

struct lane_shift {
    std::uint32_t t[4][256];
};

// The register after `n` zero bytes, for the register `crc`.
std::uint32_t shift_by_zeros(std::uint32_t crc, std::size_t n) {
    while (n--) crc = (crc >> 8) ^ tables[0][crc & 0xFF];
    return crc;
}

const lane_shift& shift_tables() {
    static const lane_shift shift = [] {
        lane_shift s{};
        std::uint32_t bit[32];
        for (int i = 0; i < 32; ++i) bit[i] = shift_by_zeros(1u << i, lane);
        for (int k = 0; k < 4; ++k)
            for (std::uint32_t v = 0; v < 256; ++v) {
                std::uint32_t r = 0;
                for (int i = 0; i < 8; ++i)
                    if (v >> i & 1) r ^= bit[8 * k + i];
                s.t[k][v] = r;
            }
        return s;
    }();
    return shift;
}

std::uint32_t shift_lane(const lane_shift& s, std::uint32_t crc) {
    return s.t[0][crc & 0xFF] ^ s.t[1][(crc >> 8) & 0xFF] ^ s.t[2][(crc >> 16) & 0xFF] ^ s.t[3][crc >> 24];
}

#ifdef __x86_64__
using word = std::uint64_t;
__attribute__((target("sse4.2"))) inline std::uint32_t step(std::uint32_t crc, word v) {
    return std::uint32_t(_mm_crc32_u64(crc, v));
}
#else
using word = std::uint32_t;
__attribute__((target("sse4.2"))) inline std::uint32_t step(std::uint32_t crc, word v) { return _mm_crc32_u32(crc, v); }
#endif

__attribute__((target("sse4.2"))) std::uint32_t crc_hardware(std::uint32_t crc, const unsigned char* p,
                                                              std::size_t n) {
    if (n >= 3 * lane) {
        const lane_shift& shift = shift_tables();
        while (n >= 3 * lane) {
            std::uint32_t a = crc, b = 0, c = 0;
            for (std::size_t i = 0; i < lane; i += sizeof(word)) {
                word x, y, z;
                std::memcpy(&x, p + i, sizeof x);
                std::memcpy(&y, p + lane + i, sizeof y);
                std::memcpy(&z, p + 2 * lane + i, sizeof z);
                a = step(a, x);
                b = step(b, y);
                c = step(c, z);
            }
            crc = shift_lane(shift, shift_lane(shift, a) ^ b) ^ c;
            p += 3 * lane;
            n -= 3 * lane;
        }
    }
    while (n >= sizeof(word)) {
        word v;
        std::memcpy(&v, p, sizeof v);
        crc = step(crc, v);
        p += sizeof v;
        n -= sizeof v;
    }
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
