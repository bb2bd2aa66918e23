// Reads the input as a script of calls (create, select, rename and delete
// tables; insert, delete, replace and find records; groups; close and
// reopen) and runs it against the library and a plain in-memory model of
// what every call should have done. After each reopen the file must hold
// exactly the model, and stay within twice its live data plus 1 MiB. Misuse
// is part of the script: the expected fatal must come, and change nothing
// (inside a group: abandon the whole group).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_file.h"
#include "tabledb/tabledb.h"

namespace {

using fuzz::finding;

// The input, consumed byte by byte; zeros once it runs out.
struct Script {
  // Both pointers borrow the fuzzer's buffer, which must outlive the script.
  const std::uint8_t* at;
  const std::uint8_t* end;
  bool done() const { return at == end; }
  // Giving zeros at the end lets a step that began on the last byte still finish with full
  // arguments.
  int byte() { return at == end ? 0 : *at++; }
  // Short strings over a tiny alphabet, so that names and keys collide.
  std::string word() {
    // The zero byte and 0xff catch code that stops at a terminator or compares bytes as signed. Up
    // to three letters give 1 + 4 + 16 + 64 = 85 possible words.
    static const char alphabet[] = {'A', 'a', '\0', '\xff'};
    std::string text(static_cast<std::size_t>(byte() % 4), ' ');
    for (char& c : text) c = alphabet[byte() % 4];
    return text;
  }
  std::string bytes() {
    std::string text(static_cast<std::size_t>(byte() % 24), ' ');
    for (char& c : text) c = static_cast<char>(byte());
    return text;
  }
};

// Tables stay in creation order, which table_list must match, while the map keeps records in the
// key order that record numbers follow. The selection is held by name, so it stays valid when the
// model is copied or tables move.
struct Model {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> tables;
  std::optional<std::string> current;

  auto find(const std::string& name) {
    return std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == name; });
  }
  bool has(const std::string& name) { return find(name) != tables.end(); }
  // Requires a current table that exists; without one there is nothing to dereference.
  std::map<std::string, std::string>& records() { return find(*current)->second; }
  // Counts names, keys and data only, not what the file format adds around them.
  std::size_t live_bytes() const {
    std::size_t n = 0;
    for (const auto& [name, records] : tables) {
      n += name.size();
      for (const auto& [key, data] : records) n += key.size() + data.size();
    }
    return n;
  }
};

std::string last_fatal;
// Only notes the message and returns; expect_fatal relies on the library then throwing
// fatal_error.
void on_fatal(const std::string& message) { last_fatal = message; }

struct Run {
  std::string path;
  Model model;
  // The model as it stood when the open group began; it holds a value exactly while a group is
  // open.
  std::optional<Model> before_batch;
  // False when the library may have a table selected that the model can't name; record calls are
  // then skipped.
  bool selection_known = true;

  void check_size() {
    if (before_batch) return;
    std::uintmax_t size = std::filesystem::file_size(path);
    // For 1,000 live bytes the limit is 2,000 + 1,048,576 = 1,050,576 bytes.
    if (size > 2 * model.live_bytes() + (1u << 20))
      finding("file of " + std::to_string(size) + " bytes for " + std::to_string(model.live_bytes()) +
              " bytes of live data");
  }

  // Puts the library's selection where the model says, when it can.
  void reselect() {
    selection_known = false;
    if (model.current && model.has(*model.current)) {
      if (tabledb::select_table(*model.current) != tabledb::DB_OK) finding("select_table of an existing table");
      selection_known = true;
    } else {
      // With no table to select, the library's selection stays unknown until a script step creates
      // or selects one.
      model.current.reset();
    }
  }

  // Runs a call that must be fatal with `message`.
  template <class Call>
  void expect_fatal(const std::string& message, Call call) {
    // Cleared so that the message of an earlier fatal can't pass for this one.
    last_fatal.clear();
    try {
      call();
      // This aborts rather than throws, so the catch below can't swallow it.
      finding("no fatal where \"" + message + "\" was due");
    } catch (const tabledb::fatal_error&) {
    }
    if (last_fatal != message) finding("fatal \"" + last_fatal + "\" where \"" + message + "\" was due");
    // A fatal inside a group abandons the group, so the model goes back to the snapshot and the
    // library's selection is set to match it.
    if (before_batch) {
      model = *before_batch;
      before_batch.reset();
      reselect();
    }
  }

  void compare() {
    std::vector<std::string> names;
    for (const auto& t : model.tables) names.push_back(t.first);
    if (tabledb::table_list() != names) finding("table_list differs from the model");
    for (const auto& [name, records] : model.tables) {
      if (tabledb::select_table(name) != tabledb::DB_OK) finding("a table does not select");
      if (tabledb::table_size() != static_cast<int>(records.size())) finding("table_size differs from the model");
      int n = 0;
      for (const auto& [key, data] : records) {
        ++n;
        if (tabledb::record_key(n) != key || tabledb::record_data(n) != data) finding("a record differs from the model");
      }
    }
    // The loop above has moved the library's selection through all the tables.
    reselect();
  }

  void reopen() {
    tabledb::close_database();
    // Restored before the size check, which must measure the file against the content that
    // survived the close.
    if (before_batch) {
      model = *before_batch;  // closing abandons an unfinished group
      before_batch.reset();
    }
    check_size();
    int opened = tabledb::open_database(path);
    if (opened != tabledb::DB_OK) finding("the file does not reopen: " + std::to_string(opened));
    compare();
  }

  // A record call on the current table, or on none.
  template <class Call>
  void on_table(Call call) {
    if (!selection_known) return;
    if (!model.current) {
      // One call stands for all record calls here; the step's own call is not run.
      expect_fatal("no table selected", [] { tabledb::table_size(); });
      return;
    }
    call(model.records());
  }

  // A record number 0..n+1: the two ends are misuse.
  template <class Call>
  void on_record(Script& s, Call call) {
    on_table([&](auto& records) {
      // With 3 records, a byte of 9 gives 9 % 5 = 4, one past the last record.
      int n = s.byte() % (static_cast<int>(records.size()) + 2);
      if (n < 1 || n > static_cast<int>(records.size())) {
        // The callback gets the end iterator here, so it must call the library, which throws,
        // before it touches the record.
        expect_fatal("bad record number", [&] { call(n, records.end()); });
        // Inside a group the model has just been replaced, so the records reference may no longer
        // be used.
        return;
      }
      call(n, std::next(records.begin(), n - 1));
    });
  }

  void step(Script& s) {
    switch (s.byte() % 13) {
      case 0: {
        std::string name = s.word();
        int result = tabledb::create_table(name);
        if (model.has(name)) {
          if (result != tabledb::DB_EXISTS_ALREADY) finding("create_table of a taken name");
        } else {
          if (result != tabledb::DB_OK) finding("create_table failed");
          model.tables.push_back({name, {}});
          // A successful create also selects the new table; a taken name leaves the selection
          // alone.
          model.current = name;
          selection_known = true;
        }
        break;
      }
      case 1: {
        std::string name = s.word();
        int result = tabledb::select_table(name);
        if (result != (model.has(name) ? tabledb::DB_OK : tabledb::DB_OPEN_FAIL)) finding("select_table");
        if (result == tabledb::DB_OK) {
          model.current = name;
          selection_known = true;
        }
        break;
      }
      case 2: {
        std::string from = s.word(), to = s.word();
        // The source is checked first: when both names are wrong, its message is the one expected.
        if (!model.has(from)) {
          expect_fatal("Source table doesn't exist", [&] { tabledb::rename_table(from, to); });
        } else if (model.has(to) && to != from) {
          expect_fatal("Target table name already exists", [&] { tabledb::rename_table(from, to); });
        } else if (to != from) {
          tabledb::rename_table(from, to);
          // Renamed in place, because the table must keep its position in the list.
          model.find(from)->first = to;
          if (model.current == from) model.current = to;
        }
        break;
      }
      case 3: {
        std::string name = s.word();
        // Deleting a table that doesn't exist is no misuse: it must pass without a fatal and
        // change nothing.
        tabledb::delete_table(name);
        if (model.has(name)) model.tables.erase(model.find(name));
        if (model.current == name) {
          // Here the library is known to have no selection, so the next record call must be fatal.
          model.current.reset();
          selection_known = true;
        }
        break;
      }
      case 4:
      case 5: {
        // Read before the table check, so the script advances equally whether or not a table is
        // selected.
        std::string key = s.word(), data = s.bytes();
        on_table([&](auto& records) {
          int result = tabledb::insert_record(key, data);
          if (result != (records.count(key) ? tabledb::DB_EXISTS_ALREADY : tabledb::DB_OK)) finding("insert_record");
          // emplace keeps the old data of a key already present, just as a refused insert must.
          records.emplace(key, data);
        });
        break;
      }
      case 6:
        on_record(s, [&](int n, auto record) {
          tabledb::delete_record(n);
          model.records().erase(record);
        });
        break;
      case 7: {
        std::string data = s.bytes();
        on_record(s, [&](int n, auto record) {
          tabledb::replace_data(n, data);
          record->second = data;
        });
        break;
      }
      // A size byte of 255 makes 261,120 bytes, so a handful of these steps exceeds the 1 MiB
      // allowance.
      case 8: {
        // Large data, so that the file grows fast and has to be compacted.
        std::string data(static_cast<std::size_t>(s.byte()) * 1024, static_cast<char>(s.byte()));
        on_record(s, [&](int n, auto record) {
          tabledb::replace_data(n, data);
          record->second = data;
        });
        break;
      }
      case 9: {
        std::string key = s.word();
        on_table([&](auto& records) {
          // The first key not below the wanted one marks its position. With keys "A" and "a", "a"
          // gives 2, "Aa" gives -2 and "aa" gives -3.
          auto at = records.lower_bound(key);
          int position = static_cast<int>(std::distance(records.begin(), at)) + 1;
          bool present = at != records.end() && at->first == key;
          if (tabledb::find_key(key) != (present ? position : -position)) finding("find_key");
          if (present && tabledb::record_data(position) != at->second) finding("record_data");
        });
        break;
      }
      case 10:
        // One step both opens and commits, so groups never nest.
        if (before_batch) {
          tabledb::commit_batch();
          before_batch.reset();
        } else {
          before_batch = model;
          tabledb::begin_batch();
        }
        break;
      case 11:
        reopen();
        break;
      case 12:
        compare();
        break;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tabledb::set_fatal_routine(on_fatal);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // No table is current and the selection counts as known, so a record call before the first
  // create must be fatal.
  Run run{fuzz::temp_path("ops.tdb"), {}, {}, true};
  std::filesystem::remove(run.path);
  if (tabledb::create_database(run.path) != tabledb::DB_OK) finding("create_database failed");
  Script script{bytes, bytes + size};
  try {
    while (!script.done()) run.step(script);
    // Committed first, because the close in reopen would abandon the group and its changes would
    // go unchecked.
    if (run.before_batch) {
      tabledb::commit_batch();
      run.before_batch.reset();
    }
    run.reopen();
  } catch (const tabledb::fatal_error&) {
    // Expected fatals are caught in expect_fatal, so one that arrives here came from a call the
    // model held to be valid.
    finding("unexpected fatal: " + last_fatal);
  }
  // The final reopen leaves the database open; it is closed before the next input removes the
  // file.
  tabledb::close_database();
  return 0;
}
