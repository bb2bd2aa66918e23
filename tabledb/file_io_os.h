// The platform's half of the file layer: one implementation for POSIX
// (file_io_posix.cpp) and one for Windows (file_io_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tabledb/file_io.h"

namespace tabledb::io::os {

status create(const std::string& path, std::intptr_t& handle);
status open(const std::string& path, std::intptr_t& handle, std::uint64_t& size);
bool read(std::intptr_t handle, std::uint64_t offset, char* to, std::size_t n);
// Maps the first n bytes read-only; false where the platform doesn't (the
// caller reads them instead).
bool map(std::intptr_t handle, std::size_t n, const char*& data);
void unmap(const char* data, std::size_t n);
bool write(std::intptr_t handle, std::uint64_t offset, const char* data, std::size_t n);
bool sync(std::intptr_t handle);
bool truncate(std::intptr_t handle, std::uint64_t size);
void close(std::intptr_t handle);
// Removes the held file; it goes when its handle is closed.
void remove(std::intptr_t handle, const std::string& path);

}  // namespace tabledb::io::os
