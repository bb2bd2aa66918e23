#include "tabledb/file_io.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "tabledb/file_io_os.h"

namespace tabledb::io {

namespace {

struct fault_state {
    long long changes = 0;
    long long crash_index = -1;
    std::size_t keep = 0;
    bool crashed = false;
};

fault_state faults;

// How many bytes of this change may reach the file: all of them, a torn
// prefix at the crash point, none after it.
std::size_t bytes_allowed(std::size_t n) {
    if (faults.crashed) return 0;
    if (faults.changes++ != faults.crash_index) return n;
    faults.crashed = true;
    return std::min(n, faults.keep);
}

// A truncate is done whole or, from the crash point on, not at all.
bool truncate_allowed() {
    if (faults.crashed) return false;
    if (faults.changes++ != faults.crash_index) return true;
    faults.crashed = true;
    return false;
}

}  // namespace

file::file(file&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), size_(std::exchange(other.size_, 0)) {}

file& file::operator=(file&& other) noexcept {
    if (this != &other) {
        close(*this);
        handle_ = std::exchange(other.handle_, invalid);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

file::~file() { close(*this); }

status create(const std::string& path, file& f) {
    close(f);
    status s = os::create(path, f.handle_);
    f.size_ = 0;
    return s;
}

status open(const std::string& path, file& f) {
    close(f);
    return os::open(path, f.handle_, f.size_);
}

bool read(const file& f, std::uint64_t offset, char* to, std::size_t n) {
    return offset <= f.size_ && n <= f.size_ - offset && os::read(f.handle_, offset, to, n);
}

view::view(view&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

view& view::operator=(view&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

view::~view() { release(); }

void view::release() {
    if (mapped_) os::unmap(data_, size_);
    else delete[] data_;
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

bool load(const file& f, view& v) {
    v.release();
    if (f.size_ > std::numeric_limits<std::size_t>::max() / 4) return false;
    std::size_t n = std::size_t(f.size_);
    if (n > 0 && os::map(f.handle_, n, v.data_)) {
        v.mapped_ = true;
        v.size_ = n;
        return true;
    }
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[n == 0 ? 1 : n]);
    if (!bytes || !os::read(f.handle_, 0, bytes.get(), n)) return false;
    v.data_ = bytes.release();
    v.size_ = n;
    return true;
}

bool append(file& f, const char* data, std::size_t n) {
    std::size_t allowed = bytes_allowed(n);
    if (allowed > 0 && !os::write(f.handle_, f.size_, data, allowed)) return false;
    f.size_ += n;
    return true;
}

bool replace(file& f, std::uint64_t offset, const char* data, std::size_t n) {
    if (offset > f.size_ || n > f.size_ - offset) return false;
    std::size_t allowed = bytes_allowed(n);
    return allowed == 0 || os::write(f.handle_, offset, data, allowed);
}

bool sync(file& f) { return faults.crashed || os::sync(f.handle_); }

bool truncate(file& f, std::uint64_t size) {
    if (size > f.size_) return false;
    if (truncate_allowed() && !os::truncate(f.handle_, size)) return false;
    f.size_ = size;
    return true;
}

void close(file& f) {
    if (f.handle_ != file::invalid) os::close(f.handle_);
    f.handle_ = file::invalid;
    f.size_ = 0;
}

namespace fault {

void reset() { faults = fault_state{}; }

void crash_at(long long index, std::size_t keep) {
    faults.crash_index = index;
    faults.keep = keep;
}

long long changes() { return faults.changes; }

bool crashed() { return faults.crashed; }

}  // namespace fault

}  // namespace tabledb::io
