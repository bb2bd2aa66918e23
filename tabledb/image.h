// The bytes of a database's file in memory: the file as it was loaded at
// open (a view the file layer lends, often a mapping), followed by the bytes
// appended since, which the image owns. Records point into it by offset; no
// item lies across the boundary, because what is appended is whole frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tabledb/file_io.h"

namespace tabledb {

class image {
public:
    const char* at(std::uint64_t offset) const {
        return offset < loaded_ ? base_.data() + offset : owned_.get() + (offset - loaded_);
    }
    // Bytes that the image owns (at or after the loaded part) may be changed.
    char* writable(std::uint64_t offset) { return owned_.get() + (offset - loaded_); }
    std::size_t size() const { return loaded_ + size_; }

    // The loaded file becomes the first bytes; the image must be empty.
    void adopt(io::view loaded) {
        base_ = std::move(loaded);
        loaded_ = base_.size();
    }
    // Only the first n loaded bytes are the image's (the rest of the file is
    // space made ahead); nothing may be owned yet.
    void use_loaded(std::size_t n) { loaded_ = n; }
    // Keeps the first n bytes only, copied into memory of the image's own so
    // that the loaded view can go.
    void keep_prefix(std::size_t n);

    // Room for n more bytes at the end; the caller fills them.
    char* grow(std::size_t n);
    void append(const char* p, std::size_t n);
    // Drops owned bytes from the end, down to `n` (not below the loaded part).
    void shrink(std::size_t n) { size_ = n - loaded_; }
    // Makes room for n bytes in all, so that growing up to it moves nothing.
    void reserve(std::size_t n);

private:
    io::view base_;
    std::size_t loaded_ = 0;  // bytes of base_ in the image
    std::unique_ptr<char[]> owned_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tabledb
