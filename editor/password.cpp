// Password records: PBKDF2-HMAC-SHA256 through CNG, with a random salt.
#include "editor/password.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace editor {

namespace {

using Bytes = std::vector<unsigned char>;

const std::string method = "pbkdf2-sha256";
constexpr std::size_t salt_size = 16;
constexpr std::size_t hash_size = 32;
// A record that asks for more work than this was not written by us: reading it
// as a hash would let a crafted file freeze the window. A little above the
// records we write, and well within the five seconds after which Windows
// calls a window not responding.
constexpr unsigned long most_iterations = 1000000;
constexpr std::size_t most_count_digits = 7;
static_assert(most_iterations <= 9999999, "a count within the cap has at most 7 digits");
constexpr std::size_t most_salt = 1024;
// method$ITERATIONS$SALTHEX$HASHHEX at its longest: anything longer is no hash.
const std::size_t longest_record = method.size() + 1 + most_count_digits + 1 + 2 * most_salt + 1 + 2 * hash_size;

const char hex_digits[] = "0123456789abcdef";

// High half first: the byte 0xAF becomes "af". from_hex depends on this order.
std::string to_hex(const Bytes& bytes) {
    std::string hex;
    for (unsigned char b : bytes) {
        hex += hex_digits[b >> 4];
        hex += hex_digits[b & 15];
    }
    return hex;
}

// Gives -1 for anything else, capital letters included.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Lower-case hex of an even length, as to_hex writes it.
bool from_hex(const std::string& hex, Bytes& bytes) {
    if (hex.empty() || hex.size() % 2 != 0) return false;
    // On a false return after this point, bytes may hold the part decoded so far.
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_value(hex[i]), low = hex_value(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// The count that text[begin, end) writes in decimal, without a leading zero.
bool parse_iterations(const std::string& text, std::size_t begin, std::size_t end, unsigned long& iterations) {
    if (begin == end || end - begin > most_count_digits || text[begin] == '0') return false;
    unsigned long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > most_iterations) return false;
    iterations = value;
    return true;
}

struct HashRecord {
    unsigned long iterations = 0;
    Bytes salt, hash;
};

// The record comes from a file that anyone may have written: its length is
// checked before anything is taken from it, and its parts are found in place,
// so a record of any size costs no more than a look at its length.
bool parse_record(const std::string& record, HashRecord& parsed) {
    const std::string start = method + "$";
    if (record.size() > longest_record || record.compare(0, start.size(), start) != 0) return false;
    const std::size_t count_at = start.size();
    const std::size_t count_end = record.find('$', count_at);
    if (count_end == std::string::npos) return false;
    const std::size_t salt_at = count_end + 1;
    const std::size_t salt_end = record.find('$', salt_at);
    if (salt_end == std::string::npos) return false;
    const std::size_t hash_at = salt_end + 1;
    return record.find('$', hash_at) == std::string::npos &&
           parse_iterations(record, count_at, count_end, parsed.iterations) &&
           from_hex(record.substr(salt_at, salt_end - salt_at), parsed.salt) && parsed.salt.size() <= most_salt &&
           from_hex(record.substr(hash_at), parsed.hash) && parsed.hash.size() == hash_size;
}

// Gives false when the provider can't be opened or the derivation fails; key is to be used only
// after true.
bool derive(const std::string& typed, const Bytes& salt, unsigned long iterations, Bytes& key) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    // The size set here is also the number of bytes requested from the derivation.
    key.assign(hash_size, 0);
    NTSTATUS status = BCryptDeriveKeyPBKDF2(
        algorithm, reinterpret_cast<PUCHAR>(const_cast<char*>(typed.data())), static_cast<ULONG>(typed.size()),
        const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, key.data(),
        static_cast<ULONG>(key.size()), 0);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return BCRYPT_SUCCESS(status);
}

// Equal contents, in a time that does not depend on where they differ.
bool same_bytes(const unsigned char* a, const unsigned char* b, std::size_t size) {
    // Differing bits pile up and are never cleared: 0x41 against 0x43 leaves 2, whatever follows.
    // The loop therefore has no early exit.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < size; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void wipe(Bytes& bytes) {
    // Must come before clear, which only sets the size to 0 and leaves the old bytes in the
    // storage.
    if (!bytes.empty()) SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

// The empty text gives an empty record, the same value that stands for no password in the
// settings. When random bytes or the derivation fail it throws, so the caller never stores a
// half-made record.
std::string password_record(const std::string& typed, unsigned long iterations) {
    if (typed.empty()) return "";
    Bytes salt(salt_size), key;
    // A fresh salt for each call makes two records of the same password differ.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt.data(), static_cast<ULONG>(salt.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)) ||
        !derive(typed, salt, iterations, key))
        throw std::runtime_error("the system's cryptography is not available");
    // The field order is the one parse_record expects: method, iterations, 32 hex digits of salt,
    // 64 of hash.
    std::string record = method + "$" + std::to_string(iterations) + "$" + to_hex(salt) + "$" + to_hex(key);
    wipe(key);
    return record;
}

bool password_matches(const std::string& record, const std::string& typed) {
    HashRecord parsed;
    // A stored value that doesn't parse as a hash record, one over the iteration limit included,
    // is compared as plain text. The sizes are compared first because same_bytes reads the same
    // count from both sides.
    if (!parse_record(record, parsed))
        return record.size() == typed.size() &&
               same_bytes(reinterpret_cast<const unsigned char*>(record.data()),
                          reinterpret_cast<const unsigned char*>(typed.data()), record.size());
    // We never hash the empty text, so a cancelled prompt is refused at once.
    if (typed.empty()) return false;
    Bytes key;
    // The comparison runs only if derive succeeded, when key holds hash_size bytes; parse_record
    // has already checked that the stored hash has that length.
    bool matches = derive(typed, parsed.salt, parsed.iterations, key) && same_bytes(key.data(), parsed.hash.data(), hash_size);
    wipe(key);
    return matches;
}

void wipe(std::string& text) {
    // Growing to the full capacity doesn't reallocate, and it brings the storage past the current
    // end, where a longer earlier text may have left characters, within reach of the zeroing.
    text.resize(text.capacity());
    if (!text.empty()) SecureZeroMemory(text.data(), text.size());
    text.clear();
}

}  // namespace editor
