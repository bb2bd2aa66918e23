// The work both engines do: the same tables, keys and data, the same
// random picks, and the folder the files live in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int table_count = 1000;
constexpr int records_per_table = 100;
constexpr int key_size = 16;
constexpr int data_size = 300;

constexpr int lookup_count = 100000;
constexpr int replace_count = 1000;
constexpr int durable_insert_count = 10000;
constexpr int batch_insert_count = 100000;

// A small, fast generator with a fixed seed, so every run does the same work.
struct Random {
  std::uint64_t state;
  std::uint64_t next();
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

std::string table_name(int table);
// Random bytes of any value, zero included: keys are byte strings.
std::string random_bytes(Random& random, int size);
// Writes `serial` into the first bytes of `data`, so that no two changes
// write the same bytes (SQLite skips an overwrite with identical content).
void stamp(std::string& data, std::uint64_t serial);

// The standard file: table_count tables of records_per_table records.
// Its keys, table by table, in the order inserted, and the data of each.
const std::vector<std::vector<std::string>>& standard_keys();
std::string standard_data(int table, int record);

// One record to find, replace or insert, made before the clock starts.
struct Change {
  int table;
  std::string name;
  std::string key;
  std::string data;
};
// `count` random existing records of the standard file, with new data.
std::vector<Change> random_records(int count, std::uint64_t seed);
// `count` new records with random keys, in random tables.
std::vector<Change> new_records(int count, std::uint64_t seed);

// Where the benchmark files are made: $TOMECRAFT_BENCH_DIR, else
// ./bench-files. Not /tmp, which may be a memory file system where a sync
// costs nothing.
std::string work_dir();
std::string work_path(const std::string& name);
void remove_file(const std::string& path);
// Copies a file and syncs the copy.
void copy_file(const std::string& from, const std::string& to);

[[noreturn]] void fail(const std::string& what);

}  // namespace bench
