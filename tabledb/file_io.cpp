/*
 * Puts bounds checks, a cached length and a fault seam in front of the platform calls in os. A
 * change is first numbered and judged by the fault state, then passed on for as many bytes as that
 * allows, then recorded if the recorder is on; size_ moves only when the change answers true. The
 * fault state and the recorder are globals shared by all open files, so change numbers run across
 * files, not per file.
 */
#include "tabledb/file_io.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "tabledb/file_io_os.h"

namespace tabledb::io {

namespace {

// An index of -1 means switched off, because the counters start at 0 and only go up.
struct fault_state {
    long long changes = 0;
    long long crash_index = -1;
    std::size_t keep = 0;
    bool crashed = false;
    long long fail_index = -1;
    std::size_t fail_keep = 0;
    long long reservations = 0;
    long long memory_index = -1;
};

fault_state faults;
bool recording = false;
std::vector<fault::event> recorded;

void note_write(std::uint64_t offset, const char* data, std::size_t n) {
    if (recording && n > 0) recorded.push_back({fault::event::write, offset, std::string(data, n)});
}

// How many bytes of this change may reach the file: all of them, a torn
// prefix at the crash point or the failing change, none after a crash.
// `fails` tells the change to answer false.
std::size_t bytes_allowed(std::size_t n, bool& fails) {
    // After crash_at(2, 5), a third change of 12 bytes has index 2 and gets 5 with `fails` still
    // false, so its caller reports success. Later changes get 0 and are no longer counted.
    fails = false;
    if (faults.crashed) return 0;
    long long index = faults.changes++;
    if (index == faults.fail_index) {
        fails = true;
        return std::min(n, faults.fail_keep);
    }
    if (index != faults.crash_index) return n;
    faults.crashed = true;
    return std::min(n, faults.keep);
}

// A truncate is done whole or, from the crash point on, not at all.
bool truncate_allowed(bool& fails) {
    fails = false;
    if (faults.crashed) return false;
    long long index = faults.changes++;
    // Sets `fails` and returns false in one step, so the caller skips the cut and reports the
    // failure.
    if (index == faults.fail_index) return !(fails = true);
    if (index != faults.crash_index) return true;
    faults.crashed = true;
    return false;
}

}  // namespace

file::file(file&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), size_(std::exchange(other.size_, 0)) {}

file& file::operator=(file&& other) noexcept {
    // Without this test a self-move would close the very handle it is meant to keep.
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
    // Drops the old lock first; reopening the path that `f` already holds would otherwise collide
    // with its own lock.
    close(f);
    return os::open(path, f.handle_, f.size_);
}

bool read(const file& f, std::uint64_t offset, char* to, std::size_t n) {
    // Compares by subtraction because offset + n could wrap. With size 100 and offset 90, n = 10
    // passes and n = 11 doesn't.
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
    // Released up front, so a failed load leaves the view empty.
    v.release();
    if (f.size_ > std::numeric_limits<std::size_t>::max() / 4) return false;
    std::size_t n = std::size_t(f.size_);
    if (n > 0 && os::map(f.handle_, n, v.data_)) {
        v.mapped_ = true;
        v.size_ = n;
        return true;
    }
    // An empty file can't be mapped, so it gets a one-byte buffer and data() is still non-null.
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[n == 0 ? 1 : n]);
    if (!bytes || !os::read(f.handle_, 0, bytes.get(), n)) return false;
    v.data_ = bytes.release();
    v.size_ = n;
    return true;
}

bool write(file& f, std::uint64_t offset, const char* data, std::size_t n) {
    if (offset > f.size_) return false;
    bool fails;
    std::size_t allowed = bytes_allowed(n, fails);
    if (allowed > 0 && !os::write(f.handle_, offset, data, allowed)) return false;
    note_write(offset, data, allowed);
    if (fails) return false;
    // Counts all n bytes even if a simulated crash kept fewer: at size 100, an append of 20 with
    // keep 5 leaves 105 bytes on disk and size_ at 120.
    f.size_ = std::max(f.size_, offset + n);
    return true;
}

bool append(file& f, const char* data, std::size_t n) { return write(f, f.size_, data, n); }

bool replace(file& f, std::uint64_t offset, const char* data, std::size_t n) {
    if (offset > f.size_ || n > f.size_ - offset) return false;
    return write(f, offset, data, n);
}

bool extend(file& f, std::uint64_t size) {
    static const char zeros[64 << 10] = {};
    if (size < f.size_ || size - f.size_ > std::numeric_limits<std::size_t>::max()) return false;
    std::size_t n = std::size_t(size - f.size_);
    bool fails;
    std::size_t allowed = bytes_allowed(n, fails);
    // 150000 zeros go out as 65536, 65536 and 18928 bytes, yet count as one change and one
    // recorded event.
    for (std::size_t done = 0; done < allowed;) {
        std::size_t part = std::min(allowed - done, sizeof zeros);
        if (!os::write(f.handle_, f.size_ + done, zeros, part)) return false;
        done += part;
    }
    if (recording && allowed > 0) recorded.push_back({fault::event::write, f.size_, std::string(allowed, '\0')});
    if (fails) return false;
    f.size_ = size;
    return true;
}

bool sync(file& f) {
    // A sync takes no change number, so adding one doesn't shift the crash points of a test.
    if (faults.crashed) return true;
    if (!os::sync(f.handle_)) return false;
    if (recording) recorded.push_back({fault::event::sync, 0, {}});
    return true;
}

bool truncate(file& f, std::uint64_t size) {
    if (size > f.size_) return false;
    bool fails;
    bool allowed = truncate_allowed(fails);
    if (allowed && !os::truncate(f.handle_, size)) return false;
    if (allowed && recording) recorded.push_back({fault::event::truncate, size, {}});
    if (fails) return false;
    f.size_ = size;
    return true;
}

void close(file& f) {
    // The guard lets close run repeatedly, as the destructor, moves, open and create all rely on.
    if (f.handle_ != file::invalid) os::close(f.handle_);
    f.handle_ = file::invalid;
    f.size_ = 0;
}

void remove(file& f, const std::string& path) {
    // After a simulated crash the file stays on disk for the test to reopen.
    if (f.handle_ != file::invalid && !faults.crashed) os::remove(f.handle_, path);
    close(f);
}

namespace fault {

// Leaves the recorder's switch and its events alone.
void reset() { faults = fault_state{}; }

void crash_at(long long index, std::size_t keep) {
    faults.crash_index = index;
    faults.keep = keep;
}

void fail_at(long long index, std::size_t keep) {
    faults.fail_index = index;
    faults.fail_keep = keep;
}

void fail_memory_from(long long index) { faults.memory_index = index; }

long long changes() { return faults.changes; }

long long reservations() { return faults.reservations; }

bool reservation_allowed() {
    long long index = faults.reservations++;
    // With memory_index 2, reservations 0 and 1 pass and all from 2 on fail, until the index is
    // changed or reset.
    return faults.memory_index < 0 || index < faults.memory_index;
}

bool crashed() { return faults.crashed; }

void record(bool on) { recording = on; }

std::vector<event> take_recorded() { return std::exchange(recorded, {}); }

}  // namespace fault

}  // namespace tabledb::io
