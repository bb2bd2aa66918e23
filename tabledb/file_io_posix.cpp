// POSIX: the lock is flock(LOCK_EX) on the open file description, which
// conflicts with any other open of the file, in this process or another, and
// goes with the descriptor when it is closed or the process ends.
//
// A loaded file is mapped: its pages come straight from the page cache. The
// lock is advisory here, so a program that ignores it and cuts the file short
// behind our back would make a read of the lost pages fault; every program
// that opens the file through this library is kept out.
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tabledb/file_io_os.h"

namespace tabledb::io::os {

namespace {

// Only a lock held elsewhere is `locked`; any other failure of flock (a file
// system without locks, no memory for one) is `failed`.
status lock(int fd) {
    int r;
    do r = flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) return status::ok;
    return errno == EWOULDBLOCK ? status::locked : status::failed;
}

// Makes the new directory entry itself durable.
void sync_directory_of(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

status create(const std::string& path, std::intptr_t& handle) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return status::exists;
    if (errno != ENOENT) return status::failed;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? status::exists : status::failed;
    if (status locked = lock(fd); locked != status::ok) {
        // Someone opened the empty file in the instant since it was made, or
        // the file system gives no lock.
        ::close(fd);
        ::unlink(path.c_str());
        return locked;
    }
    sync_directory_of(path);
    handle = fd;
    return status::ok;
}

status open(const std::string& path, std::intptr_t& handle, std::uint64_t& size) {
    // O_NONBLOCK so that a FIFO named by mistake doesn't hang the open.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return status::failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return status::failed;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (status locked = lock(fd); locked != status::ok) {
        ::close(fd);
        return locked;
    }
    handle = fd;
    size = std::uint64_t(st.st_size);
    return status::ok;
}

bool read(std::intptr_t handle, std::uint64_t offset, char* to, std::size_t n) {
    while (n > 0) {
        ssize_t r = pread(int(handle), to, n, off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        to += r;
        n -= std::size_t(r);
        offset += std::uint64_t(r);
    }
    return true;
}

bool map(std::intptr_t handle, std::size_t n, const char*& data) {
    void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, int(handle), 0);
    if (p == MAP_FAILED) return false;
    data = static_cast<const char*>(p);
    return true;
}

void unmap(const char* data, std::size_t n) { munmap(const_cast<char*>(data), n); }

bool write(std::intptr_t handle, std::uint64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t r = pwrite(int(handle), data, n, off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        n -= std::size_t(r);
        offset += std::uint64_t(r);
    }
    return true;
}

bool sync(std::intptr_t handle) {
    int r;
    do r = fdatasync(int(handle));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool truncate(std::intptr_t handle, std::uint64_t size) {
    int r;
    do r = ftruncate(int(handle), off_t(size));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

void close(std::intptr_t handle) { ::close(int(handle)); }

void remove(std::intptr_t, const std::string& path) { ::unlink(path.c_str()); }

}  // namespace tabledb::io::os
