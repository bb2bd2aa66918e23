// The "Password" record of a help file: a salted, slow hash of what the author
// typed, never the password itself.
//
// The stored form names its method, its iteration count and its salt:
//   pbkdf2-sha256$ITERATIONS$SALTHEX$HASHHEX
// (PBKDF2-HMAC-SHA256 through Windows' CNG, lower-case hex). The empty record
// means that the file has no password. A record in any other form was written
// by an older tool in plain text and is compared as it stands.
#pragma once

#include <string>

namespace editor {

// Iterations of new records: the figure recommended for PBKDF2-HMAC-SHA256.
constexpr unsigned long password_iterations = 600000;

// The record to store for a typed password, with a fresh random salt; the
// empty text for the empty password.
std::string password_record(const std::string& typed, unsigned long iterations = password_iterations);

// Whether the typed password is the one the record guards, compared exactly:
// letter case counts and nothing is trimmed.
bool password_matches(const std::string& record, const std::string& typed);

// Overwrites the text's bytes before it is emptied, so that a typed password
// does not linger in freed memory.
void wipe(std::string& text);

// Wipes the text when the scope ends, however it ends.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& text) : text_(text) {}
    ~WipedOnExit() { wipe(text_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& text_;
};

}  // namespace editor
