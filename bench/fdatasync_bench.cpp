// The floor for a durable change: append a few bytes to a file and
// fdatasync it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "workload.h"

namespace {

void fdatasync_append(benchmark::State& state) {
  std::string path = bench::work_path("fdatasync.bin");
  bench::remove_file(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) bench::fail("cannot create " + path);
  char bytes[64] = {};
  for (auto _ : state) {
    if (::write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) bench::fail("write");
    if (::fdatasync(fd) != 0) bench::fail("fdatasync");
  }
  ::close(fd);
  bench::remove_file(path);
}

}  // namespace

BENCHMARK(fdatasync_append)->Name("fdatasync/append")->Unit(benchmark::kMicrosecond)->UseRealTime();
