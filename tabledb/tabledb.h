// The table database: one file per database, holding named tables of records
// (key, data), every record kept in ascending key order.
//
// The process has one current database, and each open database has one
// current table. Every call that changes a database has its change flushed to
// disk before it returns; begin_batch/commit_batch make a group of changes
// one change on disk. A database file is held with an exclusive lock from
// create/open until close or the end of the process.
//
// Names, keys and data are byte strings of any content, up to 64 MiB each,
// compared by unsigned byte value (capital letters before small ones, a prefix
// before the longer text), stored and given back unchanged.
//
// Misuse (no current database, no table selected, a record number outside
// 1..n, a bad rename, an item above 64 MiB, a failed write) is fatal: the
// message goes to the fatal routine (to standard error when none is set), and
// then the call throws fatal_error without writing anything more. A fatal
// inside a batch abandons the whole batch. A fatal routine may call the
// library; a misuse it makes itself ends the process at once, the message on
// standard error and fatal_exit_code its exit code.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tabledb {

enum : int {
    DB_OK = 0,
    DB_EXISTS_ALREADY = 1,
    DB_LOCK_FAIL = 2,
    DB_OPEN_FAIL = 3,
};

// Thrown by the failing call after the fatal routine has returned.
class fatal_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using fatal_routine = void (*)(const std::string& message);

constexpr int fatal_exit_code = 70;

// DB_OK: the new empty database is held and current. DB_EXISTS_ALREADY when a
// file of that path exists; DB_LOCK_FAIL or DB_OPEN_FAIL when it cannot be
// created or locked. The file is a database once its first change has
// returned or it has been closed: a crash before leaves a file that open
// refuses.
int create_database(const std::string& path);

// DB_OK: held and current. DB_OPEN_FAIL when the file is missing, unreadable,
// not a database or damaged (the file is left unchanged); DB_LOCK_FAIL when it
// is held by another process or already by this one.
int open_database(const std::string& path);

// DB_OK when this process holds a database opened under exactly this path
// (compared byte for byte) and makes it current; else DB_OPEN_FAIL and
// nothing changes.
int select_database(const std::string& path);

// Closes the current database and releases its lock; afterwards none is
// current. Does nothing when none is current. An unfinished batch of that
// database is abandoned.
void close_database();

// DB_OK and the new table is selected; DB_EXISTS_ALREADY when the name is
// taken (the selection stays as it was).
int create_table(const std::string& name);

// DB_OK; DB_OPEN_FAIL when there is no such table (the selection stays).
int select_table(const std::string& name);

// Fatal "Source table doesn't exist" / "Target table name already exists".
// The table keeps its place in table_list() and stays selected if it was.
void rename_table(const std::string& old_name, const std::string& new_name);

// Removes the table with its records; nothing when absent. When it was the
// current table, no table is selected afterwards.
void delete_table(const std::string& name);

// The table names in order of creation.
std::vector<std::string> table_list();

// On the current table. Records are numbered 1..table_size() in ascending key
// order. find_key gives the record number when the key is present, otherwise
// minus the position where it would be inserted (-1 before the first record,
// -(n + 1) after the last).
int find_key(const std::string& key);
int insert_record(const std::string& key, const std::string& data);  // DB_OK or DB_EXISTS_ALREADY
void delete_record(int n);
void replace_data(int n, const std::string& data);
std::string record_key(int n);
std::string record_data(int n);
int table_size();

void set_fatal_routine(fatal_routine routine);

// Rewrites the current database's file to hold its live contents alone: no
// byte of a deleted record or table, nor any earlier data of a replaced
// record, is left anywhere in the file, and it is on the disk when the call
// returns. Fatal inside a batch.
void compact_database();

// On the current database: the changes between begin_batch and commit_batch
// reach the disk together at commit_batch, or not at all. Batches don't nest.
void begin_batch();
void commit_batch();

}  // namespace tabledb
