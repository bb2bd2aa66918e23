/*
 * Stores the input as a file, opens it as a database and copies its whole content into memory
 * twice, once per open, so that the two copies can be compared. The walk checks key order and
 * lookups while it copies. A refused file ends the run early, once its bytes are found unchanged.
 * Each failed check ends in finding, which aborts, so the code after a check can rely on it.
 */
#include "open_walk.h"

#include <utility>
#include <vector>

#include "fuzz_file.h"
#include "tabledb/tabledb.h"

namespace fuzz {

namespace {

struct Table {
  std::string name;
  std::vector<std::pair<std::string, std::string>> records;
  // Compares names and records in order, which lets two whole walks be compared with one operator.
  bool operator==(const Table&) const = default;
};

// Every call here is valid, so a fatal is a fault of the library.
void on_fatal(const std::string& message) { finding("fatal: " + message); }

std::vector<Table> walk() {
  std::vector<Table> tables;
  std::vector<std::string> names = tabledb::table_list();
  for (const std::string& name : names) {
    for (const Table& seen : tables)
      if (seen.name == name) finding("table listed twice");
    if (tabledb::select_table(name) != tabledb::DB_OK) finding("a listed table does not select");
    Table table{name, {}};
    int n = tabledb::table_size();
    if (n < 0) finding("negative table size");
    // Record numbers start at 1 and the vector at 0, so record i is kept at index i - 1.
    for (int i = 1; i <= n; ++i) table.records.emplace_back(tabledb::record_key(i), tabledb::record_data(i));
    for (int i = 1; i <= n; ++i) {
      const std::string& key = table.records[static_cast<std::size_t>(i - 1)].first;
      if (i > 1 && !(table.records[static_cast<std::size_t>(i - 2)].first < key)) finding("keys out of order");
      if (tabledb::find_key(key) != i) finding("find_key disagrees with record_key");
      // The smallest key above this one goes just after it, unless present.
      std::string next = key + '\0';
      // Index i holds record i + 1, the successor of the current one.
      bool present = i < n && table.records[static_cast<std::size_t>(i)].first == next;
      // An absent key gives its insertion position, negated. With keys "a" and "c" and i = 1, the
      // key "a\0" gives -2; if it were itself the second record, it would give 2.
      if (tabledb::find_key(next) != (present ? i + 1 : -(i + 1))) finding("find_key of an absent key");
    }
    // The empty key sorts before every other, so it is either record 1 or would be inserted there.
    if (n > 0 && tabledb::find_key("") != (table.records[0].first.empty() ? 1 : -1))
      finding("find_key of the empty key");
    tables.push_back(std::move(table));
  }
  return tables;
}

}  // namespace

void open_and_walk(const std::string& bytes) {
  tabledb::set_fatal_routine(on_fatal);
  const std::string path = temp_path("input.tdb");
  write_file(path, bytes);
  int opened = tabledb::open_database(path);
  // Nothing is open after a refusal, so this path returns without closing.
  if (opened == tabledb::DB_OPEN_FAIL) {
    if (read_file(path) != bytes) finding("a refused file was changed");
    return;
  }
  if (opened != tabledb::DB_OK) finding("open_database answered " + std::to_string(opened));
  std::vector<Table> first = walk();
  tabledb::close_database();

  // Whatever the first open cut away, the file now opens as it read.
  if (tabledb::open_database(path) != tabledb::DB_OK) finding("a file that opened once does not open again");
  if (walk() != first) finding("a second open reads different content");
  tabledb::close_database();
}

}  // namespace fuzz
