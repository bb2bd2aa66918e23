// Windows: the lock is the handle itself, opened with share mode 0, so every
// other open of the file, in this process or another, fails with a sharing
// violation until the handle is closed or the process ends.
#include <windows.h>

#include "tabledb/file_io_os.h"

namespace tabledb::io::os {

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool held_elsewhere(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return o;
}

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t chunk = 1u << 30;

}  // namespace

status create(const std::string& path, std::intptr_t& handle) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return status::exists;
    // DELETE too, so that a new file that never got its header can be removed
    // through the handle that holds it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return status::exists;
        return held_elsewhere(e) ? status::locked : status::failed;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return status::ok;
}

status open(const std::string& path, std::intptr_t& handle, std::uint64_t& size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return held_elsewhere(GetLastError()) ? status::locked : status::failed;
    LARGE_INTEGER length;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length)) {
        CloseHandle(h);
        return status::failed;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    size = std::uint64_t(length.QuadPart);
    return status::ok;
}

bool read(std::intptr_t handle, std::uint64_t offset, char* to, std::size_t n) {
    while (n > 0) {
        OVERLAPPED o = at(offset);
        DWORD done = 0;
        if (!ReadFile(as_handle(handle), to, DWORD(n < chunk ? n : chunk), &done, &o) || done == 0) return false;
        to += done;
        n -= done;
        offset += done;
    }
    return true;
}

// A mapped view would keep the file from being cut at open (SetEndOfFile
// fails on a mapped file), so the file is read instead.
bool map(std::intptr_t, std::size_t, const char*&) { return false; }

void unmap(const char*, std::size_t) {}

bool write(std::intptr_t handle, std::uint64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        OVERLAPPED o = at(offset);
        DWORD done = 0;
        if (!WriteFile(as_handle(handle), data, DWORD(n < chunk ? n : chunk), &done, &o) || done == 0)
            return false;
        data += done;
        n -= done;
        offset += done;
    }
    return true;
}

bool sync(std::intptr_t handle) { return FlushFileBuffers(as_handle(handle)) != 0; }

bool truncate(std::intptr_t handle, std::uint64_t size) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(size);
    return SetFilePointerEx(as_handle(handle), to, nullptr, FILE_BEGIN) && SetEndOfFile(as_handle(handle));
}

void close(std::intptr_t handle) { CloseHandle(as_handle(handle)); }

void remove(std::intptr_t handle, const std::string&) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(as_handle(handle), FileDispositionInfo, &gone, sizeof gone);
}

}  // namespace tabledb::io::os
