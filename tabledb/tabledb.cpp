// The public calls: the process's open databases and the current one, the
// checks that turn misuse into a fatal error, and batches.
#include "tabledb/tabledb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "tabledb/format.h"
#include "tabledb/storage.h"

namespace tabledb {

namespace {

// Null means no routine is set: fatal then prints the message to stderr. It throws fatal_error in
// either case.
fatal_routine fatal_handler = nullptr;
std::vector<std::unique_ptr<database>> databases;
// Null or a pointer to an entry of databases. close_database clears it and picks no successor,
// even if others are open.
database* current_db = nullptr;

bool in_fatal_routine = false;

// While the fatal routine runs, a misuse it makes itself would call it again,
// and again: the process ends with the message instead.
[[noreturn]] void fatal_within_fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers and may leave streams unflushed, hence the
    // flush before it.
    std::_Exit(fatal_exit_code);
}

// Clears the flag in its destructor, so it is also reset when the routine leaves by throwing.
struct running_fatal_routine {
    running_fatal_routine() { in_fatal_routine = true; }
    ~running_fatal_routine() { in_fatal_routine = false; }
};

// Drops only the current database's batch; batches open in other databases stay as they are. The
// batch is undone before the routine runs, so the routine already sees the tables without it.
[[noreturn]] void fatal(const std::string& message) {
    if (in_fatal_routine) fatal_within_fatal(message);
    // The group the failing call belongs to goes with it.
    if (current_db && current_db->in_batch) {
        try {
            abandon_frame(*current_db);
        } catch (const std::bad_alloc&) {
            current_db->lost = current_db->broken = true;  // half undone
            current_db->in_batch = false;
        }
    }
    if (fatal_handler) {
        running_fatal_routine running;
        fatal_handler(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
    }
    // Reached only if the routine returns. The throw passes through guarded, which catches nothing
    // but bad_alloc.
    throw fatal_error(message);
}

database& need_database() {
    if (!current_db) fatal("no current database");
    // A lost database is refused here, by every call that needs one; select_database and
    // close_database don't come this way, so it can still be selected and closed.
    if (current_db->lost) fatal("out of memory");
    return *current_db;
}

// Runs a public call; memory running out becomes a fatal error before
// anything is written. A change may then have left the tables in memory half
// made, so its database is lost: the file keeps every change that returned,
// and the database answers nothing more until it is closed.
template <class Call>
auto guarded(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Outside a change the tables are whole, so a failed read, say, leaves the database
        // usable, though fatal still abandons its open batch.
        if (current_db && current_db->changing) {
            current_db->lost = current_db->broken = true;
            current_db->in_batch = false;  // its undo could need memory too
        }
        fatal("out of memory");
    }
}

// The selection is kept per database, so switching to another database and back finds the same
// table selected.
table& need_table() {
    database& db = need_database();
    if (!db.current) fatal("no table selected");
    return *db.current;
}

// Turns a record number, counted from 1, into a position: with 3 records, 1 to 3 give 0 to 2. Zero
// has to be refused by the first test, as it would pass the second and then wrap to the largest
// size_t.
std::size_t need_record(const table& t, int n) {
    if (n < 1 || std::size_t(n) > t.records.size()) fatal("bad record number");
    return std::size_t(n) - 1;
}

void need_size(const std::string& item, const char* what) {
    if (item.size() > format::max_item) fatal(std::string(what) + " longer than 64 MiB");
}

// Checks that a change of `entry` bytes may be made, and opens its frame
// unless a batch has one open already.
void begin_change(database& db, std::uint64_t entry) {
    if (db.broken) fatal("the database file could not be written");
    if (db.in_batch) {
        // Only a batch can grow this far: a single entry holds at most a key and data of 64 MiB
        // each and a few bytes more. The fatal error drops the whole batch, not just this change.
        if (frame_body_after(db, entry) > 0xFFFFFFFFu) fatal("batch too large for one change");
    }
    // Set only once the checks have passed: from here until end_change, running out of memory
    // makes the database lost.
    db.changing = true;
    if (!db.in_batch) open_frame(db);
}

void end_change(database& db) {
    db.changing = false;
    // Inside a batch the entry just stays in the open frame. When the commit fails, commit_frame
    // has already undone the frame in memory.
    if (!db.in_batch && !commit_frame(db)) fatal("the database file could not be written");
}

// Compares paths as text, so callers have to use the same spelling they opened the file with.
database* held(const std::string& path) {
    for (auto& db : databases)
        if (db->path == path) return db.get();
    return nullptr;
}

// Any result but DB_OK leaves the list and the current database as they were. The pointer is taken
// before the move, which empties db.
int adopt(int result, std::unique_ptr<database>& db) {
    if (result == DB_OK) {
        current_db = db.get();
        databases.push_back(std::move(db));
    }
    return result;
}

}  // namespace

int create_database(const std::string& path) {
    if (held(path)) return DB_EXISTS_ALREADY;
    try {
        databases.reserve(databases.size() + 1);  // so that adopting it cannot fail
        std::unique_ptr<database> db;
        return adopt(create_file(path, db), db);
    } catch (const std::bad_alloc&) {
        return DB_OPEN_FAIL;
    }
}

int open_database(const std::string& path) {
    // A file this process already has open is answered like a locked one; select_database is the
    // way back to it.
    if (held(path)) return DB_LOCK_FAIL;
    try {
        databases.reserve(databases.size() + 1);
        std::unique_ptr<database> db;
        return adopt(open_file(path, db), db);
    } catch (const std::bad_alloc&) {
        return DB_OPEN_FAIL;
    }
}

int select_database(const std::string& path) {
    database* db = held(path);
    if (!db) return DB_OPEN_FAIL;
    current_db = db;
    return DB_OK;
}

void close_database() {
    if (!current_db) return;
    auto it = std::find_if(databases.begin(), databases.end(),
                           [](const std::unique_ptr<database>& db) { return db.get() == current_db; });
    close_file(**it);  // releases the lock
    current_db = nullptr;
    databases.erase(it);
}

int create_table(const std::string& name) {
    return guarded([&] {
        database& db = need_database();
        need_size(name, "table name");
        if (find_table(db, name)) return DB_EXISTS_ALREADY;
        begin_change(db, 5 + name.size());
        table& t = add_table(db, name);
        end_change(db);
        // Selected only after end_change: a failed commit throws there and undoes the new table,
        // and the old selection stays.
        db.current = &t;
        return DB_OK;
    });
}

int select_table(const std::string& name) {
    return guarded([&] {
        database& db = need_database();
        table* t = find_table(db, name);
        if (!t) return DB_OPEN_FAIL;
        db.current = t;
        return DB_OK;
    });
}

void rename_table(const std::string& old_name, const std::string& new_name) {
    guarded([&] {
        database& db = need_database();
        table* t = find_table(db, old_name);
        if (!t) fatal("Source table doesn't exist");
        // Renaming a table to its own name is fatal too, since the search finds the table itself.
        if (find_table(db, new_name)) fatal("Target table name already exists");
        need_size(new_name, "table name");
        begin_change(db, 9 + new_name.size());
        rename(db, *t, new_name);
        end_change(db);
    });
}

void delete_table(const std::string& name) {
    guarded([&] {
        database& db = need_database();
        table* t = find_table(db, name);
        // An unknown name is no error, and no frame is opened for it.
        if (!t) return;
        begin_change(db, 5);
        drop_table(db, *t);
        end_change(db);
    });
}

std::vector<std::string> table_list() {
    return guarded([&] {
        database& db = need_database();
        std::vector<std::string> names;
        names.reserve(db.tables.size());
        for (const auto& t : db.tables) names.push_back(t->name);
        return names;
    });
}

int find_key(const std::string& key) {
    table& t = need_table();
    bool found;
    std::size_t position = t.records.lower_bound(current_db->bytes, key, found);
    // Never 0: a key found at position 0 gives 1, and a missing key that belongs at position 2
    // gives -3, the negated number it would get if inserted.
    return found ? int(position) + 1 : -(int(position) + 1);
}

int insert_record(const std::string& key, const std::string& data) {
    return guarded([&] {
        table& t = need_table();
        database& db = *current_db;
        need_size(key, "key");
        need_size(data, "data");
        bool found;
        std::size_t position = t.records.lower_bound(db.bytes, key, found);
        if (found) return DB_EXISTS_ALREADY;
        // Keeps find_key's answers within an int: with 0x7FFFFFFE records, the last insert
        // position plus 1 is 0x7FFFFFFF.
        if (t.records.size() >= std::size_t(0x7FFFFFFE)) fatal("table full");
        begin_change(db, 13 + key.size() + data.size());
        add_record(db, t, position, key, data);
        end_change(db);
        return DB_OK;
    });
}

void delete_record(int n) {
    guarded([&] {
        table& t = need_table();
        database& db = *current_db;
        std::size_t position = need_record(t, n);
        // The entry's size counts the key, so a 6-byte key makes 15 bytes.
        begin_change(db, 9 + t.records.at(position).key_size);
        remove_record(db, t, position);
        end_change(db);
    });
}

void replace_data(int n, const std::string& data) {
    guarded([&] {
        table& t = need_table();
        database& db = *current_db;
        std::size_t position = need_record(t, n);
        need_size(data, "data");
        // The key counts although only the data changes: a 4-byte key and 100 bytes of data make
        // 117. The old data's length plays no part.
        begin_change(db, 13 + t.records.at(position).key_size + data.size());
        set_data(db, t, position, data);
        end_change(db);
    });
}

std::string record_key(int n) {
    return guarded([&] {
        table& t = need_table();
        const image& bytes = current_db->bytes;
        // Returns a string of its own, which stays valid when the image changes later.
        return std::string(key_of(bytes, t.records.reading(need_record(t, n), bytes)));
    });
}

std::string record_data(int n) {
    return guarded([&] {
        table& t = need_table();
        return std::string(data_of(current_db->bytes, t.records.at(need_record(t, n))));
    });
}

int table_size() { return int(need_table().records.size()); }

void set_fatal_routine(fatal_routine routine) { fatal_handler = routine; }

void compact_database() {
    guarded([&] {
        database& db = need_database();
        // This fatal error also abandons the batch, as any other does.
        if (db.in_batch) fatal("compaction inside a batch");
        if (db.broken) fatal("the database file could not be written");
        if (!compact_file(db)) fatal("the database file could not be written");
    });
}

void begin_batch() {
    guarded([&] {
        database& db = need_database();
        if (db.in_batch) fatal("batch already begun");
        if (db.broken) fatal("the database file could not be written");
        open_frame(db);
        // Set after open_frame, so that if memory runs out there, fatal doesn't try to abandon a
        // batch that never began.
        db.in_batch = true;
    });
}

void commit_batch() {
    guarded([&] {
        database& db = need_database();
        if (!db.in_batch) fatal("no batch begun");
        // Cleared before the commit: a failed commit_frame has undone the frame itself, and fatal
        // would otherwise abandon it a second time.
        db.in_batch = false;
        if (!commit_frame(db)) fatal("the database file could not be written");
    });
}

}  // namespace tabledb
