// One open database: its file, held and locked, and its tables in memory,
// whose records point into an image of the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabledb/file_io.h"
#include "tabledb/image.h"
#include "tabledb/records.h"

namespace tabledb {

struct table {
    std::string name;
    std::uint32_t id = 0;          // its number in the log since the last checkpoint
    record_list records;
    std::uint64_t compacted = 0;   // its bytes in a compacted file
};

// What the open frame has changed, so that an abandoned frame can be undone.
struct undo_step {
    enum kind : unsigned char { created, renamed, dropped, inserted, erased, replaced } what;
    table* t;
    std::size_t index;   // record position, or the table's place in the list, or its old name in undo_names
    std::size_t kept;    // a dropped table's slot in undo_tables
    record old;
};

struct database {
    std::string path;
    io::file file;
    image bytes;                       // the file, plus the open frame beyond its end
    std::vector<std::unique_ptr<table>> tables;     // in order of creation
    std::unordered_map<std::string, table*> by_name;
    std::vector<table*> by_id;         // null where a table was deleted
    table* current = nullptr;

    std::uint32_t version = 0;         // of the file's format
    std::uint64_t header_size = 0;     // of that version
    std::uint64_t log_start = 0;
    std::uint64_t sealed_end = 0;      // the slot in force's: the log before it is whole
    int newer_slot = 0;
    std::uint32_t sequence = 0;
    std::uint64_t compacted = 0;       // the size the file would have after a compaction
    std::uint64_t record_count = 0;    // in all tables

    bool frame_open = false;
    bool in_batch = false;
    std::size_t frame_start = 0;
    std::vector<undo_step> undo;
    std::vector<std::string> undo_names;
    std::vector<std::unique_ptr<table>> undo_tables;

    bool header_unwritten = false;     // a new file: its header goes with the first change
    bool changing = false;             // within a change, between its checks and its end
    bool broken = false;               // a write failed: nothing more is written
    bool lost = false;                 // memory ran out during a change: nothing more is read or written
};

// DB_OK, DB_EXISTS_ALREADY, DB_LOCK_FAIL or DB_OPEN_FAIL, as the public calls answer.
int create_file(const std::string& path, std::unique_ptr<database>& db);
int open_file(const std::string& path, std::unique_ptr<database>& db);
// Writes the header of a new file that no change has reached, then closes
// the file; a new file whose header cannot be written is removed.
void close_file(database& db);

table* find_table(database& db, std::string_view name);

// Changes. Each one adds its entry to the open frame and makes it in memory;
// nothing reaches the file before commit_frame.
void open_frame(database& db);
table& add_table(database& db, std::string_view name);
void rename(database& db, table& t, std::string_view name);
void drop_table(database& db, table& t);
void add_record(database& db, table& t, std::size_t position, std::string_view key, std::string_view data);
void remove_record(database& db, table& t, std::size_t position);
void set_data(database& db, table& t, std::size_t position, std::string_view data);

// The open frame as one durable change: written, synced, and the file
// compacted when it has grown past its bound. False when the frame's write
// failed: the database is then broken and the frame undone in memory. A
// compaction that fails doesn't undo the change, which is on the disk: one
// that failed in its first step is cut away, and one that failed later
// breaks the database for the changes after it.
bool commit_frame(database& db);
// Compacts the file now, whatever its dead bytes: afterwards it holds the
// header and one frame of the live content, and no other byte. False when a
// write failed (the database is broken unless the first append could be cut
// away); std::bad_alloc, before anything is written, when there is no memory
// for the compacted copy. No frame may be open.
bool compact_file(database& db);
// Undoes every change of the open frame.
void abandon_frame(database& db);
// Bytes the open frame's body would have after an entry of `more` bytes.
std::uint64_t frame_body_after(const database& db, std::uint64_t more);

}  // namespace tabledb
