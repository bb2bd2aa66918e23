// The two floors for a durable change, each a write of a change's size
// followed by fdatasync: appended at the end of the file, which grows it
// (the sync carries the new size and extents as well), and written over
// blocks of the file that were written and synced before (the sync carries
// the data alone).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "workload.h"

namespace {

// About one durable change of the workloads: a record of 16 + 300 bytes and
// its frame.
constexpr std::size_t change_size = 400;
// The blocks made ahead for the overwrites; they are written over from the
// start again when used up.
constexpr off_t overwrite_area = 16 << 20;

void write_at(int fd, const char* bytes, std::size_t size, off_t at) {
  if (::pwrite(fd, bytes, size, at) != static_cast<ssize_t>(size)) bench::fail("pwrite");
}

void fdatasync_append(benchmark::State& state) {
  std::string path = bench::work_path("fdatasync.bin");
  bench::remove_file(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) bench::fail("cannot create " + path);
  char bytes[change_size] = {};
  for (auto _ : state) {
    if (::write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) bench::fail("write");
    if (::fdatasync(fd) != 0) bench::fail("fdatasync");
  }
  ::close(fd);
  bench::remove_file(path);
}

void fdatasync_overwrite(benchmark::State& state) {
  std::string path = bench::work_path("fdatasync-overwrite.bin");
  bench::remove_file(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) bench::fail("cannot create " + path);
  // Real bytes written and synced, not a hole or preallocated extents,
  // whose first write would change the file's metadata too.
  std::vector<char> block(1 << 20, 'x');
  for (off_t at = 0; at < overwrite_area; at += static_cast<off_t>(block.size()))
    write_at(fd, block.data(), block.size(), at);
  if (::fsync(fd) != 0) bench::fail("fsync");
  char bytes[change_size] = {};
  off_t at = 0;
  for (auto _ : state) {
    if (at + static_cast<off_t>(change_size) > overwrite_area) at = 0;
    write_at(fd, bytes, sizeof bytes, at);
    if (::fdatasync(fd) != 0) bench::fail("fdatasync");
    at += static_cast<off_t>(change_size);
  }
  ::close(fd);
  bench::remove_file(path);
}

}  // namespace

BENCHMARK(fdatasync_append)->Name("fdatasync/append")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(fdatasync_overwrite)->Name("fdatasync/overwrite")->Unit(benchmark::kMicrosecond)->UseRealTime();
