// Our table database on the work of sqlite_bench.cpp: every change durable
// (synced before the call returns), a group synced once at commit_batch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tabledb/tabledb.h"
#include "workload.h"

namespace {

using namespace bench;

// For calls that answer with a status: anything but DB_OK ends the run, so no benchmark times work
// that failed.
void must(int result, const std::string& what) {
  if (result != tabledb::DB_OK) fail(what + " answered " + std::to_string(result));
}

// A new database holding the standard tables, filled or empty; made in one
// batch and closed.
void make_file(const std::string& path, bool filled) {
  remove_file(path);
  must(tabledb::create_database(path), "create_database " + path);
  tabledb::begin_batch();
  const auto& keys = standard_keys();
  for (int t = 0; t < table_count; ++t) {
    // The records that follow go into the table just created, as insert_record isn't told which
    // table it is for.
    must(tabledb::create_table(table_name(t)), "create_table");
    if (filled)
      for (int r = 0; r < records_per_table; ++r)
        must(tabledb::insert_record(keys[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)], standard_data(t, r)),
             "insert_record");
  }
  tabledb::commit_batch();
  tabledb::close_database();
}

// Made at the first call, once per process. Making it opens and closes a database, and the tabledb
// calls take no handle, so it must be called while no other database is open; the benchmarks call
// it before, or as the argument of, open_database.
const std::string& standard_file() {
  static const std::string path = [] {
    std::string p = work_path("standard.tdb");
    make_file(p, true);
    return p;
  }();
  return path;
}

void open_read(benchmark::State& state) {
  const std::string& path = standard_file();
  for (auto _ : state) {
    must(tabledb::open_database(path), "open_database");
    std::size_t count = 0;
    for (const std::string& name : tabledb::table_list()) {
      must(tabledb::select_table(name), "select_table");
      int n = tabledb::table_size();
      // Record numbers run from 1 to n, both included.
      for (int i = 1; i <= n; ++i) benchmark::DoNotOptimize(tabledb::record_key(i));
      count += static_cast<std::size_t>(n);
    }
    tabledb::close_database();
    if (count != std::size_t{table_count} * records_per_table) fail("wrong number of keys");
  }
}

// Selects the record's table and returns the key's number in it. The number means something only
// while that table stays selected, so callers pass it straight on to record_data or replace_data.
int find(const Change& r) {
  must(tabledb::select_table(r.name), "select_table");
  int n = tabledb::find_key(r.key);
  if (n <= 0) fail("key not found");
  return n;
}

void lookups(benchmark::State& state) {
  must(tabledb::open_database(standard_file()), "open_database");
  std::vector<Change> records = random_records(lookup_count, 2);
  for (auto _ : state)
    for (const Change& r : records) benchmark::DoNotOptimize(tabledb::record_data(find(r)));
  tabledb::close_database();
}

void durable_replaces(benchmark::State& state) {
  std::string path = work_path("replace.tdb");
  remove_file(path);
  copy_file(standard_file(), path);
  must(tabledb::open_database(path), "open_database");
  std::vector<Change> records = random_records(replace_count, 3);
  // Counts on through all iterations, so that no replace repeats bytes written before.
  std::uint64_t serial = 1;
  for (auto _ : state)
    for (Change& r : records) {
      stamp(r.data, serial++);
      tabledb::replace_data(find(r), r.data);
    }
  tabledb::close_database();
}

// Selecting the table is part of each timed insert, because consecutive records usually belong to
// different random tables.
void insert(const Change& r) {
  must(tabledb::select_table(r.name), "select_table");
  must(tabledb::insert_record(r.key, r.data), "insert_record");
}

void durable_inserts(benchmark::State& state) {
  std::string path = work_path("insert.tdb");
  std::vector<Change> records = new_records(durable_insert_count, 5);
  for (auto _ : state) {
    state.PauseTiming();
    remove_file(path);
    // The same records are inserted in each iteration, so each starts from an unchanged copy of
    // the standard file, made while the clock is stopped.
    copy_file(standard_file(), path);
    must(tabledb::open_database(path), "open_database");
    state.ResumeTiming();
    for (const Change& r : records) insert(r);
    state.PauseTiming();
    tabledb::close_database();
    state.ResumeTiming();
  }
}

void batch_inserts(benchmark::State& state) {
  std::string path = work_path("batch.tdb");
  std::vector<Change> records = new_records(batch_insert_count, 6);
  for (auto _ : state) {
    state.PauseTiming();
    make_file(path, false);
    // make_file leaves its database closed, so the empty tables have to be opened again before the
    // clock resumes.
    must(tabledb::open_database(path), "open_database");
    state.ResumeTiming();
    tabledb::begin_batch();
    for (const Change& r : records) insert(r);
    // The group's single sync happens here, so it has to come before the clock is paused.
    tabledb::commit_batch();
    state.PauseTiming();
    tabledb::close_database();
    state.ResumeTiming();
  }
}

}  // namespace

// The names have the form work/engine, so open_read/tabledb pairs with open_read/sqlite and one
// filter on the work selects both.
BENCHMARK(open_read)->Name("open_read/tabledb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lookups)->Name("lookups/tabledb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(durable_replaces)->Name("durable_replaces/tabledb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(durable_inserts)->Name("durable_inserts/tabledb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(batch_inserts)->Name("batch_inserts/tabledb")->Unit(benchmark::kMillisecond)->UseRealTime();
