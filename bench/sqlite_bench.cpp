// The same work on SQLite, with the same durability as ours: WAL journal,
// synchronous=FULL (the log is synced at every commit), exclusive locking.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "workload.h"

namespace {

using namespace bench;

// How our tables become SQL: all records in one table keyed by (table, key),
// or one SQL table per table.
enum class Mapping { one_table, table_per_table };

// Owns one prepared statement and finalizes it. Copying is disabled because two owners would
// finalize the same handle twice, and every Statement must be gone before its connection closes.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
  // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so `bytes` must live unchanged
  // until the stepping is done. Parameters count from 1. Binding as a blob keeps zero bytes in
  // keys and data.
  void bind(int i, const std::string& bytes) {
    sqlite3_bind_blob(stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }
  // True means a row is ready to read, false that the statement has finished; any other result
  // ends the run.
  bool step() {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(sqlite3_errmsg(sqlite3_db_handle(stmt)));
    return false;
  }
  // Columns count from 0, unlike parameters. The bytes are copied because SQLite's pointer dies at
  // the next step or reset, and the explicit length keeps embedded zeros.
  std::string column(int i) {
    return std::string(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
  }
};

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) fail(error ? error : "sqlite3_exec");
}

// Quoting is needed because names such as Table 0007 contain a space.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The search goes on behind the inserted text, so a replacement that contains `from` isn't
// replaced again. `from` must not be empty.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The statements the work uses. In their text "{from}" stands for the SQL
// table that holds a table's records and "{tab}" for the condition that
// picks its rows; ?1 is the table name, ?2 a key, ?3 data.
enum Kind { read_keys_sql, find_sql, replace_sql, insert_sql, kind_count };
// Row 0 serves one_table and row 1 table_per_table, with columns in the order of Kind; a new kind
// needs an entry in both. The second row leaves out ?1 but keeps the numbers ?2 and ?3, so callers
// bind key and data alike for both mappings.
const char* const patterns[2][kind_count] = {
    {"SELECT key FROM records WHERE tab=?1 ORDER BY key", "SELECT data FROM records WHERE tab=?1 AND key=?2",
     "UPDATE records SET data=?3 WHERE tab=?1 AND key=?2", "INSERT INTO records(tab, key, data) VALUES(?1, ?2, ?3)"},
    {"SELECT key FROM {from} ORDER BY key", "SELECT data FROM {from} WHERE key=?2",
     "UPDATE {from} SET data=?3 WHERE key=?2", "INSERT INTO {from}(key, data) VALUES(?2, ?3)"},
};

// An open database with its statements prepared once, as an application
// would keep them.
struct Db {
  Mapping mapping;
  sqlite3* db = nullptr;
  using Statements = std::array<std::unique_ptr<Statement>, kind_count>;
  // Used with one_table, where one statement of each kind serves all tables and the name is bound
  // as ?1.
  Statements shared;
  // Used with table_per_table: a table name can't be a bound parameter, so each table needs
  // statements of its own.
  std::unordered_map<std::string, Statements> per_table;

  // Exclusive locking is set before WAL is first used, which lets SQLite keep the WAL index in its
  // own memory instead of a shared-memory file. The map limit is 256 MiB; a negative cache size
  // counts KiB, so -131072 is 128 MiB.
  Db(Mapping m, const std::string& path) : mapping(m) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      fail("cannot open " + path);
    // Reads through a memory map and a page cache that holds the whole
    // file: the fastest settings found for this work.
    exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
             "PRAGMA mmap_size=268435456; PRAGMA cache_size=-131072");
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db() {
    // The members would be destroyed only after this body, and sqlite3_close refuses to close a
    // connection that still has unfinalized statements. So they are released by hand first.
    shared = {};
    per_table.clear();
    sqlite3_close(db);
  }

  // Returns the cached statement for this kind and table, preparing it at first use, so that first
  // use costs more than the later ones. Callers bind ?2 and ?3 themselves. The same statement is
  // handed out each time, so one use must end before the next begins.
  Statement& statement(Kind kind, const std::string& table) {
    bool one = mapping == Mapping::one_table;
    std::unique_ptr<Statement>& s = one ? shared[kind] : per_table[table][kind];
    if (!s) {
      std::string sql = patterns[one ? 0 : 1][kind];
      replace_all(sql, "{from}", quoted(table));
      s = std::make_unique<Statement>(db, sql);
    }
    // Binding to a statement that has been stepped and not reset is an error. insert and replace
    // leave their statement unreset and rely on this call.
    sqlite3_reset(s->stmt);
    if (one) s->bind(1, table);
    return *s;
  }

  void create_table(const std::string& name) {
    if (mapping == Mapping::one_table) {
      Statement s(db, "INSERT INTO tables(name) VALUES(?1)");
      s.bind(1, name);
      s.step();
    } else {
      exec(db, "CREATE TABLE " + quoted(name) + "(key BLOB PRIMARY KEY, data BLOB) WITHOUT ROWID");
    }
  }

  // Both queries give the tables in the order they were created: seq grows with each insert, and
  // so does the schema's rowid as tables are added.
  std::vector<std::string> table_list() {
    Statement s(db, mapping == Mapping::one_table
                        ? "SELECT name FROM tables ORDER BY seq"
                        : "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY rowid");
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.column(0));
    return names;
  }

  std::size_t read_keys(const std::string& table) {
    Statement& s = statement(read_keys_sql, table);
    std::size_t count = 0;
    // Each key handed over as a string, as record_key hands it.
    while (s.step()) {
      benchmark::DoNotOptimize(s.column(0));
      ++count;
    }
    sqlite3_reset(s.stmt);
    return count;
  }

  std::string find(const std::string& table, const std::string& key) {
    Statement& s = statement(find_sql, table);
    s.bind(2, key);
    if (!s.step()) fail("key not found");
    std::string data = s.column(0);
    // Only one step was made, so the statement still stands on its row and holds its read open
    // until this reset. The data has to be copied out before it.
    sqlite3_reset(s.stmt);
    return data;
  }

  void replace(const std::string& table, const std::string& key, const std::string& data) {
    Statement& s = statement(replace_sql, table);
    s.bind(2, key);
    s.bind(3, data);
    s.step();
    // An UPDATE that matches no row still succeeds, so the count is what reveals a missing key.
    // Outside a BEGIN each replace is a transaction of its own and syncs by itself.
    if (sqlite3_changes(db) != 1) fail("replace changed no row");
  }

  // A key that is already in the table violates the primary key, and step() then ends the run.
  void insert(const std::string& table, const std::string& key, const std::string& data) {
    Statement& s = statement(insert_sql, table);
    s.bind(2, key);
    s.bind(3, data);
    s.step();
  }
};

// The two mappings get separate files: "replace" becomes replace.sqlite or replace.tables.sqlite.
std::string file_name(Mapping mapping, const std::string& what) {
  return work_path(what + (mapping == Mapping::one_table ? ".sqlite" : ".tables.sqlite"));
}

// The log goes with the file, since a leftover WAL could be taken for the log of a new database at
// the same path.
void remove_database(const std::string& path) {
  remove_file(path);
  remove_file(path + "-wal");
  remove_file(path + "-shm");
}

// A new database holding the standard tables, filled or empty.
void make_file(Mapping mapping, const std::string& path, bool filled) {
  remove_database(path);
  Db db(mapping, path);
  if (mapping == Mapping::one_table)
    exec(db.db,
         "CREATE TABLE tables(seq INTEGER PRIMARY KEY, name BLOB UNIQUE);"
         "CREATE TABLE records(tab BLOB, key BLOB, data BLOB, PRIMARY KEY(tab, key)) WITHOUT ROWID");
  // One transaction for everything; otherwise each of the 100,000 records would be synced alone.
  exec(db.db, "BEGIN");
  const auto& keys = standard_keys();
  for (int t = 0; t < table_count; ++t) {
    db.create_table(table_name(t));
    if (filled)
      for (int r = 0; r < records_per_table; ++r)
        db.insert(table_name(t), keys[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)], standard_data(t, r));
  }
  // When `db` closes at the end of the function, SQLite moves the log's content into the main
  // file. The benchmarks copy only that file, so a copy has to be taken after the close.
  exec(db.db, "COMMIT");
}

// Builds the file at the first request for each mapping and reuses it for the rest of the run.
// References into a std::map stay valid when another mapping is added.
const std::string& standard_file(Mapping mapping) {
  static std::map<Mapping, std::string> made;
  std::string& path = made[mapping];
  if (path.empty()) {
    path = file_name(mapping, "standard");
    make_file(mapping, path, true);
  }
  return path;
}

void open_read(benchmark::State& state, Mapping mapping) {
  const std::string& path = standard_file(mapping);
  for (auto _ : state) {
    // Opening, preparing the statements and closing are all part of the time, since the Db lives
    // for exactly one iteration.
    Db db(mapping, path);
    std::size_t count = 0;
    for (const std::string& name : db.table_list()) count += db.read_keys(name);
    if (count != std::size_t{table_count} * records_per_table) fail("wrong number of keys");
  }
}

void lookups(benchmark::State& state, Mapping mapping) {
  Db db(mapping, standard_file(mapping));
  std::vector<Change> records = random_records(lookup_count, 2);
  for (auto _ : state)
    for (const Change& r : records) benchmark::DoNotOptimize(db.find(r.name, r.key));
}

void durable_replaces(benchmark::State& state, Mapping mapping) {
  std::string path = file_name(mapping, "replace");
  remove_database(path);
  copy_file(standard_file(mapping), path);
  Db db(mapping, path);
  std::vector<Change> records = random_records(replace_count, 3);
  // The serial runs on across iterations, so a later pass over the same records still writes
  // different bytes.
  std::uint64_t serial = 1;
  for (auto _ : state)
    for (Change& r : records) {
      stamp(r.data, serial++);
      db.replace(r.name, r.key, r.data);
    }
}

void durable_inserts(benchmark::State& state, Mapping mapping) {
  std::string path = file_name(mapping, "insert");
  std::vector<Change> records = new_records(durable_insert_count, 5);
  for (auto _ : state) {
    state.PauseTiming();
    remove_database(path);
    // Every iteration inserts the same records, so each needs a fresh copy; a second pass into one
    // file would meet duplicate keys.
    copy_file(standard_file(mapping), path);
    auto db = std::make_unique<Db>(mapping, path);
    state.ResumeTiming();
    for (const Change& r : records) db->insert(r.name, r.key, r.data);
    state.PauseTiming();
    // Closes the database while the clock is stopped, and before the next iteration removes its
    // file.
    db.reset();
    state.ResumeTiming();
  }
}

void batch_inserts(benchmark::State& state, Mapping mapping) {
  std::string path = file_name(mapping, "batch");
  std::vector<Change> records = new_records(batch_insert_count, 6);
  for (auto _ : state) {
    state.PauseTiming();
    make_file(mapping, path, false);
    auto db = std::make_unique<Db>(mapping, path);
    state.ResumeTiming();
    exec(db->db, "BEGIN");
    for (const Change& r : records) db->insert(r.name, r.key, r.data);
    exec(db->db, "COMMIT");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
}

}  // namespace

// The second argument completes the name, here open_read/sqlite. Real time is measured because
// waiting for a sync uses hardly any processor time.
BENCHMARK_CAPTURE(open_read, sqlite, Mapping::one_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(open_read, sqlite_tables, Mapping::table_per_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(lookups, sqlite, Mapping::one_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(lookups, sqlite_tables, Mapping::table_per_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(durable_replaces, sqlite, Mapping::one_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(durable_replaces, sqlite_tables, Mapping::table_per_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(durable_inserts, sqlite, Mapping::one_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(durable_inserts, sqlite_tables, Mapping::table_per_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(batch_inserts, sqlite, Mapping::one_table)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(batch_inserts, sqlite_tables, Mapping::table_per_table)->Unit(benchmark::kMillisecond)->UseRealTime();
