// The one layer through which the storage code touches a file: open with the
// exclusive lock, read, write (append, replace bytes in place, extend with
// zeros), sync, truncate. The platform's calls stay behind it
// (file_io_posix.cpp, file_io_win32.cpp), and tests can make it tear a write
// and lose everything after it, as a crash would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tabledb::io {

enum class status { ok, exists, locked, failed };

class view;

// An open database file, held with the exclusive lock until it is closed or
// the process ends. `size` is the file's length as this layer has made it.
class file {
public:
    file() = default;
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    ~file();

    bool is_open() const { return handle_ != invalid; }
    std::uint64_t size() const { return size_; }

    static constexpr std::intptr_t invalid = -1;

private:
    friend status create(const std::string& path, file& f);
    friend status open(const std::string& path, file& f);
    friend bool write(file& f, std::uint64_t offset, const char* data, std::size_t n);
    friend bool extend(file& f, std::uint64_t size);
    friend bool append(file& f, const char* data, std::size_t n);
    friend bool replace(file& f, std::uint64_t offset, const char* data, std::size_t n);
    friend bool truncate(file& f, std::uint64_t size);
    friend bool read(const file& f, std::uint64_t offset, char* to, std::size_t n);
    friend bool load(const file& f, view& v);
    friend bool sync(file& f);
    friend void close(file& f);
    friend void remove(file& f, const std::string& path);

    std::intptr_t handle_ = invalid;
    std::uint64_t size_ = 0;
};

// The bytes of a file as they were when it was loaded, read-only: mapped
// where the platform allows it, so that loading a file costs no copy,
// otherwise read into memory of its own.
class view {
public:
    view() = default;
    view(const view&) = delete;
    view& operator=(const view&) = delete;
    view(view&& other) noexcept;
    view& operator=(view&& other) noexcept;
    ~view();

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    friend bool load(const file& f, view& v);
    void release();

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// A new empty file, locked; exists when a file of that path is there already.
status create(const std::string& path, file& f);
// An existing regular file, opened for reading and writing and locked.
status open(const std::string& path, file& f);

bool read(const file& f, std::uint64_t offset, char* to, std::size_t n);
// The whole file. The view must not outlive a cut of the file below its size.
bool load(const file& f, view& v);
// Writes at an offset within the file or at its end, growing it as far as
// the bytes reach.
bool write(file& f, std::uint64_t offset, const char* data, std::size_t n);
bool append(file& f, const char* data, std::size_t n);
// Overwrites bytes that lie within the file.
bool replace(file& f, std::uint64_t offset, const char* data, std::size_t n);
// Grows the file to `size` with zeros that are written, not left as a hole,
// so that later writes there land on blocks the disk has already given.
bool extend(file& f, std::uint64_t size);
// Everything written before is on the disk when it returns true.
bool sync(file& f);
bool truncate(file& f, std::uint64_t size);
// Releases the lock. The file is closed also when `f` is destroyed.
void close(file& f);
// Removes the file while it is still held, then closes it: no other open can
// slip in between.
void remove(file& f, const std::string& path);

// The crash seam for tests. Writes (appends, replaces, extends) and
// truncates are counted from the last reset; the one numbered `index` (from
// 0) writes only its first `keep` bytes (a truncate is not done), and from
// then on nothing more reaches any file while the calls go on answering
// success, as if the process had died at that moment and the library didn't
// know.
//
// fail_at makes the change numbered `index` write its first `keep` bytes and
// answer false (a truncate fails undone), while the changes after it work: a
// disk that was full for a moment. fail_memory_from makes the image's
// reservations, counted from the last reset, throw std::bad_alloc from the one
// numbered `index` on.
namespace fault {
void reset();
void crash_at(long long index, std::size_t keep);
void fail_at(long long index, std::size_t keep);
void fail_memory_from(long long index);
long long changes();
long long reservations();
bool crashed();
// Counts one reservation; false when it is to fail.
bool reservation_allowed();

// The recorder: while it is on, every write, sync and truncate that reaches
// a file is kept in order, with the bytes written, so that a test can build
// what a disk may hold after a power cut at any moment.
struct event {
    enum kind_t { write, sync, truncate } kind;
    std::uint64_t offset;  // of a write; a truncate's new size
    std::string bytes;     // written
};
void record(bool on);
std::vector<event> take_recorded();
}  // namespace fault

}  // namespace tabledb::io
