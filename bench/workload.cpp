/*
 * Produces the deterministic data that the benchmarks run on and handles their files. Keys, record
 * data and lists of changes all come from a seeded Random, so equal seeds give every engine the
 * same input. The standard keys are made once and shared: random_records picks from them, while
 * new_records draws fresh ones. Failures that would spoil a measurement end the process through
 * fail.
 */
#include "workload.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

std::uint64_t Random::next() {
  // splitmix64
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::string table_name(int table) {
  char name[32];
  std::snprintf(name, sizeof name, "Table %04d", table);
  return name;
}

std::string random_bytes(Random& random, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (char& c : bytes) c = static_cast<char>(random.next() & 0xff);
  return bytes;
}

// Lowest byte first: serial 258 writes 2, 1 and then six zeros. `data` must hold at least 8 bytes.
void stamp(std::string& data, std::uint64_t serial) {
  for (int i = 0; i < 8; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>(serial >> (8 * i));
}

const std::vector<std::vector<std::string>>& standard_keys() {
  static const std::vector<std::vector<std::string>> keys = [] {
    Random random{1};
    std::vector<std::vector<std::string>> all(table_count);
    for (auto& table : all)
      for (int r = 0; r < records_per_table; ++r) table.push_back(random_bytes(random, key_size));
    return all;
  }();
  return keys;
}

std::string standard_data(int table, int record) {
  // Each record has its own seed, table 2 record 5 getting 205, so its data can be made without
  // generating the others.
  Random random{static_cast<std::uint64_t>(table) * records_per_table + static_cast<std::uint64_t>(record)};
  return random_bytes(random, data_size);
}

std::vector<Change> random_records(int count, std::uint64_t seed) {
  Random random{seed};
  const auto& keys = standard_keys();
  std::vector<Change> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The draws go table, record, data; changing their order changes the work. The same record may
    // be picked more than once.
    int table = random.below(table_count);
    const std::string& key = keys[static_cast<std::size_t>(table)][static_cast<std::size_t>(random.below(records_per_table))];
    records.push_back({table, table_name(table), key, random_bytes(random, data_size)});
  }
  return records;
}

std::vector<Change> new_records(int count, std::uint64_t seed) {
  Random random{seed};
  std::vector<Change> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int table = random.below(table_count);
    // Not compared with existing keys: 16 random bytes make a duplicate practically impossible.
    std::string key = random_bytes(random, key_size);
    records.push_back({table, table_name(table), key, random_bytes(random, data_size)});
  }
  return records;
}

std::string work_dir() {
  static const std::string dir = [] {
    const char* env = std::getenv("TOMECRAFT_BENCH_DIR");
    // A variable that is set but empty counts as unset.
    std::string d = env && *env ? env : "bench-files";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string work_path(const std::string& name) { return work_dir() + "/" + name; }

void remove_file(const std::string& path) {
  // With an error code, remove doesn't throw, and a file that doesn't exist is no problem.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void copy_file(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // Synced now, so that the first durable change timed doesn't pay for
  // writing the whole copy out.
  int fd = ::open(to.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) fail("cannot sync " + to);
  ::close(fd);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::abort();
}

}  // namespace bench
