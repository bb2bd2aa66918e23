// Writes a few small valid databases into the folder named on the command
// line: the seed corpus that lets the open fuzzer start from real files and
// reach past the header into every kind of entry.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tabledb/tabledb.h"

namespace {

void make(const std::string& dir, const std::string& name, const std::function<void()>& edits) {
  std::string path = dir + "/" + name;
  std::filesystem::remove(path);
  if (tabledb::create_database(path) != tabledb::DB_OK) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  edits();
  tabledb::close_database();
}

void fill(const std::string& table, int records, int data_size) {
  tabledb::create_table(table);
  for (int i = 0; i < records; ++i)
    tabledb::insert_record("key " + std::to_string(i * 7919 % 1000), std::string(static_cast<std::size_t>(data_size), 'a' + i % 26));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::filesystem::create_directories(dir);

  make(dir, "empty.tdb", [] {});
  make(dir, "one-table.tdb", [] { fill("Settings", 3, 10); });
  make(dir, "odd-bytes.tdb", [] {
    tabledb::create_table(std::string("\0\xff name", 7));
    tabledb::insert_record("", "empty key");
    tabledb::insert_record(std::string("\0", 1), std::string("\0\x01\x80\xff", 4));
    tabledb::insert_record("\xff\xff", "");
    tabledb::create_table("");
  });
  // Every kind of change, one durable change at a time.
  make(dir, "edits.tdb", [] {
    fill("Alpha", 8, 20);
    fill("Beta", 5, 3);
    tabledb::select_table("Alpha");
    tabledb::replace_data(2, "new data");
    tabledb::delete_record(1);
    tabledb::rename_table("Beta", "Gamma");
    fill("Delta", 2, 1);
    tabledb::delete_table("Alpha");
    tabledb::select_table("Gamma");
    tabledb::insert_record("late", "x");
  });
  make(dir, "batch.tdb", [] {
    tabledb::begin_batch();
    fill("One", 10, 5);
    fill("Two", 10, 5);
    tabledb::commit_batch();
    tabledb::select_table("One");
    tabledb::replace_data(3, "after the batch");
  });
  // Rewrites the same records until the file has had to make room.
  make(dir, "rewritten.tdb", [] {
    fill("Big", 4, 200);
    for (int round = 0; round < 20; ++round) tabledb::replace_data(1 + round % 4, std::string(200, 'A' + round % 26));
  });
  // Compacted: a large record shrunk leaves over 1 MiB of dead bytes, so
  // the file is rewritten as whole tables, and a few changes follow.
  make(dir, "compacted.tdb", [] {
    fill("Kept", 6, 30);
    fill("Other", 3, 2);
    tabledb::insert_record("big", std::string(1100u << 10, 'b'));
    tabledb::replace_data(tabledb::find_key("big"), "small now");
    tabledb::select_table("Kept");
    tabledb::delete_record(2);
    tabledb::insert_record("after", "the compaction");
  });
  return 0;
}
