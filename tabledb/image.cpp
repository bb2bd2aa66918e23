/*
 * Keeps a loaded prefix and an owned tail; growth reallocates only the tail. size_ and capacity_
 * count owned bytes, while reserve and keep_prefix take totals.
 */
#include "tabledb/image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tabledb {

void image::keep_prefix(std::size_t n) {
    std::unique_ptr<char[]> kept(new char[n == 0 ? 1 : n]);
    // Copied before base_ is replaced, since at(0) may point into that view.
    std::memcpy(kept.get(), at(0), std::min(n, loaded_));
    if (n > loaded_) std::memcpy(kept.get() + loaded_, owned_.get(), n - loaded_);
    base_ = io::view();
    loaded_ = 0;
    owned_ = std::move(kept);
    size_ = capacity_ = n;
}

void image::reserve(std::size_t n) {
    std::size_t owned = n > loaded_ ? n - loaded_ : 0;
    if (owned <= capacity_) return;
    if (!io::fault::reservation_allowed()) throw std::bad_alloc();
    std::unique_ptr<char[]> fresh(new char[owned]);
    if (size_ > 0) std::memcpy(fresh.get(), owned_.get(), size_);
    // Pointers into the old tail die here; offsets stay valid.
    owned_ = std::move(fresh);
    capacity_ = owned;
}

char* image::grow(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / 4 - size()) throw std::bad_alloc();
    // A full tail of 4096 asked for 100 more becomes 8192.
    if (n > capacity_ - size_) reserve(loaded_ + std::max({size_ + n, 2 * capacity_, std::size_t(4096)}));
    char* p = owned_.get() + size_;
    size_ += n;
    return p;
}

void image::append(const char* p, std::size_t n) {
    if (n > 0) std::memcpy(grow(n), p, n);
}

}  // namespace tabledb
