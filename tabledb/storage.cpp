// The storage of one database: its file's format (format.h), the replay of
// the log at open, durable changes, and compaction.
//
// Invariants of the file. They hold at every instant, so they hold for
// whatever a crash leaves on the disk:
//  F1. Bytes 0..63 hold two header slots whose magic and version are right.
//      At least one slot is valid (its checksum matches); the valid slot of
//      higher sequence is in force. A slot is only written when the other one
//      is in force, so a torn slot write leaves the one in force intact.
//      A new file stays empty until its first change (or its close): that
//      frame is written behind zeros and synced, and only then the header
//      over the zeros. Until the header is on the disk a crash leaves a file
//      whose header is not ours, which is no database at all.
//  F2. The log runs from the log_start of the slot in force to the end of the
//      file. It is a run of complete frames, except that a crash may leave an
//      incomplete last frame (the file ends within it, or its unwritten rest
//      reads as zeros) or an end frame followed by leftovers; open cuts
//      either away. Any other fault is damage, and open refuses the file.
//  F3. Replaying the log gives the state after the last change that
//      returned, or after the change that was in flight. A change is one frame,
//      appended with one write and followed by one sync before its call
//      returns; a batch is one frame too.
//  F4. Nothing overwrites a byte the log in force relies on. Compaction
//      appends the snapshot (a checkpoint frame) and syncs; moves the log to
//      it and syncs; copies it, with an end frame behind it, to the front,
//      into bytes the log in force no longer covers, and syncs; moves the log
//      to the front and syncs; then cuts the file after the copy and syncs.
//      When the first step fails, what it left is cut away and the tables
//      keep their ids; when a later one fails, nothing more is written.
//  F5. When no call is in progress the file is at most twice its live
//      bytes (names, keys, data) plus 1 MiB long; only a file of very many
//      tiny records, whose framing outweighs them, may reach 1.25 times (plus
//      64 KiB) the size a compaction would write.
//
// Invariants of the lock:
//  L1. A database's file is opened and locked in one step of the file layer,
//      before any byte is read, and stays locked until the database is
//      closed or the process ends.
//  L2. While it is open the file is never closed, renamed or replaced:
//      compaction rewrites it in place through the held handle, so there is
//      no instant at which another open could succeed.
//  L3. Every other open of a held file fails, from this process or another:
//      the public layer answers DB_LOCK_FAIL.
//
// In memory, the image holds the file's bytes from the log start on, and the
// open frame beyond its end; records point into the image, so opening a file
// costs one mapping (or read), one checksum pass and one pass that files the
// records.
#include "tabledb/storage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "tabledb/crc32c.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

namespace tabledb {

using namespace format;

namespace {

constexpr std::uint64_t compaction_slack = 1u << 20;
constexpr std::uint64_t minimum_dead = 64u << 10;
// Record numbers are ints, and a missing key is answered with -(n + 1).
constexpr std::size_t max_records = std::size_t(std::numeric_limits<int>::max()) - 1;

// ---- header slots ----

void encode_slot(char* p, std::uint32_t sequence, std::uint64_t log_start) {
    std::memcpy(p, magic, sizeof magic);
    put32(p + 8, version);
    put32(p + 12, sequence);
    put64(p + 16, log_start);
    put32(p + 24, 0);
    put32(p + 28, crc32c(0, p, 28));
}

struct slot {
    bool ours;   // magic and version
    bool valid;  // and the checksum
    std::uint32_t sequence;
    std::uint64_t log_start;
};

slot decode_slot(const char* p) {
    slot s{};
    s.ours = std::memcmp(p, magic, sizeof magic) == 0 && get32(p + 8) == version;
    s.valid = s.ours && get32(p + 28) == crc32c(0, p, 28) && get32(p + 24) == 0;
    s.sequence = get32(p + 12);
    s.log_start = get64(p + 16);
    return s;
}

// Writes the slot that is not in force and makes it the one in force.
bool move_log(database& db, std::uint64_t log_start) {
    int slot_index = 1 - db.newer_slot;
    char p[slot_size];
    encode_slot(p, db.sequence + 1, log_start);
    if (!io::replace(db.file, slot_index * slot_size, p, slot_size) || !io::sync(db.file)) return false;
    db.newer_slot = slot_index;
    db.sequence += 1;
    db.log_start = log_start;
    return true;
}

// ---- the tables in memory ----

void forget_tables(database& db) {
    db.tables.clear();
    db.by_name.clear();
    db.by_id.clear();
    db.current = nullptr;
    db.compacted = compacted_base;
    db.record_count = 0;
}

table* table_by_id(database& db, std::uint32_t id) { return id < db.by_id.size() ? db.by_id[id] : nullptr; }

table& make_table(database& db, std::string_view name) {
    auto t = std::make_unique<table>();
    t->name = std::string(name);
    t->id = std::uint32_t(db.by_id.size());
    t->compacted = table_overhead + name.size();
    db.compacted += t->compacted;
    table& made = *t;
    db.by_id.push_back(&made);
    db.by_name.emplace(made.name, &made);
    db.tables.push_back(std::move(t));
    return made;
}

void set_name(database& db, table& t, std::string_view name) {
    db.by_name.erase(t.name);
    t.compacted = t.compacted - t.name.size() + name.size();
    db.compacted = db.compacted - t.name.size() + name.size();
    t.name = std::string(name);
    db.by_name.emplace(t.name, &t);
}

std::size_t place_of(const database& db, const table& t) {
    for (std::size_t i = 0; i < db.tables.size(); ++i)
        if (db.tables[i].get() == &t) return i;
    return db.tables.size();
}

std::unique_ptr<table> unlink_table(database& db, table& t, std::size_t& place) {
    place = place_of(db, t);
    std::unique_ptr<table> owned = std::move(db.tables[place]);
    db.tables.erase(db.tables.begin() + std::ptrdiff_t(place));
    db.by_name.erase(t.name);
    db.by_id[t.id] = nullptr;
    db.compacted -= t.compacted;
    db.record_count -= t.records.size();
    if (db.current == &t) db.current = nullptr;
    return owned;
}

std::uint64_t record_bytes(const record& r) { return record_overhead + r.key_size + r.data_size; }

void count_record(database& db, table& t, const record& r) {
    t.compacted += record_bytes(r);
    db.compacted += record_bytes(r);
    db.record_count += 1;
}

void file_record(database& db, table& t, std::size_t position, record r) {
    r.prefix = key_prefix(key_of(db.bytes, r));
    t.records.insert(position, r);
    count_record(db, t, r);
}

// A record whose key is above every key of the table.
void file_last_record(database& db, table& t, record r) {
    r.prefix = key_prefix(key_of(db.bytes, r));
    t.records.push_back(r);
    count_record(db, t, r);
}

void unfile_record(database& db, table& t, std::size_t position) {
    std::uint64_t bytes = record_bytes(t.records.at(position));
    t.records.erase(position);
    t.compacted -= bytes;
    db.compacted -= bytes;
    db.record_count -= 1;
}

void swap_data(database& db, table& t, record& r, std::uint64_t data_at, std::uint32_t data_size) {
    t.compacted = t.compacted - r.data_size + data_size;
    db.compacted = db.compacted - r.data_size + data_size;
    r.data_at = data_at;
    r.data_size = data_size;
}

// ---- replay ----

// Bounded reading of one frame body; every size is checked before use.
struct reader {
    const char* base;
    std::size_t at;
    std::size_t end;
    bool ok = true;

    unsigned char byte() {
        if (end - at < 1) return ok = false, 0;
        return static_cast<unsigned char>(base[at++]);
    }
    std::uint32_t u32() {
        if (end - at < 4) return ok = false, 0;
        std::uint32_t v = get32(base + at);
        at += 4;
        return v;
    }
    // An item of `size` bytes; its offset in the image.
    std::size_t item(std::uint32_t size) {
        if (size > max_item || end - at < size) return ok = false, 0;
        std::size_t where = at;
        at += size;
        return where;
    }
};

bool replay_insert(database& db, table& t, const record& r) {
    std::string_view key = key_of(db.bytes, r);
    if (t.records.size() >= max_records) return false;
    if (t.records.ends_below(db.bytes, key)) {
        file_last_record(db, t, r);
        return true;
    }
    bool found;
    std::size_t position = t.records.lower_bound(db.bytes, key, found);
    if (found) return false;
    file_record(db, t, position, r);
    return true;
}

// Applies the entries of one frame body. False when they are not what the
// writer can have written: the file is damaged. The log being replayed lies
// wholly in the loaded part of the image, so `base` reaches all of it.
bool replay_body(database& db, std::size_t at, std::size_t end) {
    const char* base = db.bytes.at(0);
    reader in{base, at, end};
    while (in.ok && in.at < end) {
        unsigned char kind = in.byte();
        switch (kind) {
        case table_created: {
            std::uint32_t size = in.u32();
            std::size_t name = in.item(size);
            if (!in.ok || find_table(db, {base + name, size})) return false;
            make_table(db, {base + name, size});
            break;
        }
        case table_renamed: {
            table* t = table_by_id(db, in.u32());
            std::uint32_t size = in.u32();
            std::size_t name = in.item(size);
            if (!in.ok || !t || find_table(db, {base + name, size})) return false;
            set_name(db, *t, {base + name, size});
            break;
        }
        case table_deleted: {
            table* t = table_by_id(db, in.u32());
            if (!in.ok || !t) return false;
            std::size_t place;
            unlink_table(db, *t, place);
            break;
        }
        case record_inserted:
        case data_replaced: {
            table* t = table_by_id(db, in.u32());
            record r;
            r.key_size = in.u32();
            r.data_size = in.u32();
            r.key_at = in.item(r.key_size);
            r.data_at = in.item(r.data_size);
            if (!in.ok || !t) return false;
            if (kind == record_inserted) {
                if (!replay_insert(db, *t, r)) return false;
            } else {
                bool found;
                std::size_t position = t->records.lower_bound(db.bytes, key_of(db.bytes, r), found);
                if (!found) return false;
                swap_data(db, *t, t->records.at(position), r.data_at, r.data_size);
            }
            break;
        }
        case record_erased: {
            table* t = table_by_id(db, in.u32());
            std::uint32_t size = in.u32();
            std::size_t key = in.item(size);
            if (!in.ok || !t) return false;
            bool found;
            std::size_t position = t->records.lower_bound(db.bytes, {base + key, size}, found);
            if (!found) return false;
            unfile_record(db, *t, position);
            break;
        }
        case checkpoint:
            forget_tables(db);
            break;
        case whole_table: {
            std::uint32_t size = in.u32();
            std::uint32_t count = in.u32();
            std::size_t name = in.item(size);
            if (!in.ok || find_table(db, {base + name, size})) return false;
            table& t = make_table(db, {base + name, size});
            for (std::uint32_t i = 0; i < count; ++i) {
                record r;
                r.key_size = in.u32();
                r.data_size = in.u32();
                r.key_at = in.item(r.key_size);
                r.data_at = in.item(r.data_size);
                if (!in.ok) return false;
                if (t.records.size() >= max_records || !t.records.ends_below(db.bytes, key_of(db.bytes, r)))
                    return false;
                file_last_record(db, t, r);
            }
            break;
        }
        default:  // an unknown entry, or an end frame's entry among others
            return false;
        }
    }
    return in.ok;
}

bool all_zero(const char* p, std::size_t n) {
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

constexpr std::size_t no_cut = std::numeric_limits<std::size_t>::max();

// Replays the log; the offset where the file is to be cut (no_cut when it
// ends cleanly). False when the file is damaged.
bool replay_log(database& db, std::size_t& cut) {
    const char* base = db.bytes.at(0);
    std::size_t size = db.bytes.size();
    std::size_t at = std::size_t(db.log_start);
    cut = no_cut;
    while (at < size) {
        std::size_t left = size - at;
        const char* head = base + at;
        if (left < frame_head_size) {
            cut = at;  // a frame head torn by a crash
            return true;
        }
        if (get32(head + 8) != crc32c(0, head, 8)) {
            if (!all_zero(head, left)) return false;
            cut = at;  // space the file system gave but the crash didn't fill
            return true;
        }
        std::uint32_t body = get32(head);
        if (body == 0) return false;
        if (body > left - frame_head_size) {
            cut = at;  // the last frame, not all written
            return true;
        }
        std::size_t after = at + frame_head_size + body;
        if (get32(head + 4) != crc32c(0, head + frame_head_size, body)) {
            // The file system had made room for the whole frame, but the
            // crash came before the rest of it was written: it reads as zeros.
            if (base[after - 1] != 0 || !all_zero(base + after, size - after)) return false;
            cut = at;
            return true;
        }
        if (body == 1 && static_cast<unsigned char>(head[frame_head_size]) == end_of_log) {
            cut = at;  // a compaction's leftovers
            return true;
        }
        if (!replay_body(db, at + frame_head_size, after)) return false;
        at = after;
    }
    return true;
}

// Chooses the slot in force. False when the header is not ours or damaged.
bool read_header(database& db) {
    slot s[2] = {decode_slot(db.bytes.at(0)), decode_slot(db.bytes.at(slot_size))};
    if (!s[0].ours || !s[1].ours) return false;
    int newer;
    if (s[0].valid && s[1].valid) {
        if (s[0].sequence == s[1].sequence + 1) newer = 0;
        else if (s[1].sequence == s[0].sequence + 1) newer = 1;
        else return false;
    } else if (s[0].valid || s[1].valid) {
        newer = s[0].valid ? 0 : 1;
    } else {
        return false;
    }
    if (s[newer].log_start < header_size || s[newer].log_start > db.bytes.size()) return false;
    db.newer_slot = newer;
    db.sequence = s[newer].sequence;
    db.log_start = s[newer].log_start;
    return true;
}

// ---- compaction ----

// Names, keys and data: what the file holds beside its own framing.
std::uint64_t live_bytes(const database& db) {
    return db.compacted - compacted_base - table_overhead * db.tables.size() - record_overhead * db.record_count;
}

// When the dead bytes reach the compacted size (or 1 MiB), or the file
// passes twice its live bytes plus 1 MiB; the latter only once the dead
// bytes are a quarter of the compacted size (and 64 KiB), so that a file of
// very many tiny records, whose framing outweighs them, doesn't compact at
// every change.
bool needs_compaction(const database& db) {
    std::uint64_t size = db.file.size();
    if (size <= db.compacted ||
        db.compacted - header_size - frame_head_size > std::numeric_limits<std::uint32_t>::max())
        return false;
    std::uint64_t dead = size - db.compacted;
    return dead >= std::max(db.compacted, compaction_slack) ||
           (size > 2 * live_bytes(db) + compaction_slack && dead >= std::max(db.compacted / 4, minimum_dead));
}

// Builds the compacted image: the header as it is, then one checkpoint frame
// holding every table whole, in order of creation. It changes nothing else,
// so that a compaction that goes no further leaves the database as it was.
void build_compacted(const database& db, image& fresh) {
    fresh.reserve(std::size_t(db.compacted));
    const image& old = db.bytes;
    fresh.append(old.at(0), header_size);
    fresh.grow(frame_head_size);
    *fresh.grow(1) = char(checkpoint);
    for (const auto& owned : db.tables) {
        const table& t = *owned;
        char* p = fresh.grow(table_overhead);
        p[0] = char(whole_table);
        put32(p + 1, std::uint32_t(t.name.size()));
        put32(p + 5, std::uint32_t(t.records.size()));
        fresh.append(t.name.data(), t.name.size());
        t.records.for_each([&](const record& r) {
            char* q = fresh.grow(record_overhead);
            put32(q, r.key_size);
            put32(q + 4, r.data_size);
            fresh.append(old.at(r.key_at), r.key_size);
            fresh.append(old.at(r.data_at), r.data_size);
        });
    }
    char* head = fresh.writable(header_size);
    std::uint32_t body = std::uint32_t(fresh.size() - header_size - frame_head_size);
    put32(head, body);
    put32(head + 4, crc32c(0, head + frame_head_size, body));
    put32(head + 8, crc32c(0, head, 8));
}

// Points the tables and records into the compacted image, whose checkpoint
// numbers the tables afresh in their order. Allocates nothing: by_id only
// shrinks.
void adopt_compacted(database& db, image& fresh) {
    std::uint64_t at = compacted_base;
    db.by_id.clear();
    for (auto& owned : db.tables) {
        table& t = *owned;
        t.id = std::uint32_t(db.by_id.size());
        db.by_id.push_back(&t);
        at += table_overhead + t.name.size();
        t.records.for_each([&](record& r) {
            at += record_overhead;
            r.key_at = at;
            at += r.key_size;
            r.data_at = at;
            at += r.data_size;
        });
    }
    db.bytes = std::move(fresh);
}

enum class written { whole, cut_back, broken };

// Writes the compacted image over the file, each step synced: the snapshot
// appended and the log moved to it (again, while the bytes below it are too
// few for the copy and an end frame), then the copy at the front, the log
// moved there and the rest cut away. cut_back when the first append failed
// and what it left was cut away, so that the database goes on as before.
written write_compacted(database& db, image& fresh) {
    std::uint64_t old_end = db.file.size();
    if (!io::append(db.file, fresh.at(header_size), fresh.size() - header_size) || !io::sync(db.file)) {
        // The slot in force still ends the log at old_end, and the tables
        // keep the numbers it gives them: cut away what reached the file.
        return io::truncate(db.file, old_end) && io::sync(db.file) ? written::cut_back : written::broken;
    }
    // The log now ends with the checkpoint, which numbers the tables afresh.
    adopt_compacted(db, fresh);
    const char* snapshot = db.bytes.at(header_size);
    std::size_t snapshot_size = db.bytes.size() - header_size;
    if (!move_log(db, old_end)) return written::broken;
    // A log that was smaller than its snapshot leaves too little room below
    // it; a second copy behind the first makes the room.
    while (db.log_start - header_size < snapshot_size + end_frame_size) {
        std::uint64_t end = db.file.size();
        if (!io::append(db.file, snapshot, snapshot_size) || !io::sync(db.file) || !move_log(db, end))
            return written::broken;
    }

    char end_frame[end_frame_size];
    put32(end_frame, 1);
    end_frame[frame_head_size] = char(end_of_log);
    put32(end_frame + 4, crc32c(0, end_frame + frame_head_size, 1));
    put32(end_frame + 8, crc32c(0, end_frame, 8));

    bool moved = io::replace(db.file, header_size, snapshot, snapshot_size) &&
                 io::replace(db.file, header_size + snapshot_size, end_frame, end_frame_size) && io::sync(db.file) &&
                 move_log(db, header_size) && io::truncate(db.file, header_size + snapshot_size) && io::sync(db.file);
    return moved ? written::whole : written::broken;
}

// Compacts the file after a change that is on the disk already, so the
// change stands whatever happens here. False when the file may take no more
// changes: a step after the first failed, or the first failed and what it
// left could not be cut away.
bool compact(database& db) {
    image fresh;
    try {
        build_compacted(db, fresh);
    } catch (const std::bad_alloc&) {
        return true;  // no room for the copy: the file stays as it is, larger
    }
    return write_compacted(db, fresh) != written::broken;
}

// A new file's first frame goes behind zeros where the header will be, and
// the header over them once the frame is on the disk. A crash at any moment
// before the header's sync leaves a file whose header is not ours: no
// database, never one that opens without the change. (One write of both
// could tear after the header and leave a made but empty database.)
bool write_first_frame(database& db, const char* frame, std::size_t length) {
    static constexpr char zeros[header_size] = {};
    if (!io::append(db.file, zeros, header_size) || !io::append(db.file, frame, length) || !io::sync(db.file) ||
        !io::replace(db.file, 0, db.bytes.at(0), header_size) || !io::sync(db.file))
        return false;
    db.header_unwritten = false;
    return true;
}

// ---- entries of the open frame ----

char* add_entry(database& db, unsigned char kind, std::size_t size) {
    char* p = db.bytes.grow(size);
    p[0] = char(kind);
    return p;
}

}  // namespace

// ---- opening ----

// The file is made empty and locked; its header waits in the image for the
// first change (write_first_frame) or the close. So a crash before the first
// change has returned leaves a file without a header, which open refuses,
// never a database that looks made but holds nothing.
int create_file(const std::string& path, std::unique_ptr<database>& out) {
    auto db = std::make_unique<database>();
    db->path = path;
    char* header = db->bytes.grow(header_size);  // memory first: nothing can fail once the file is there
    encode_slot(header, 1, header_size);
    encode_slot(header + slot_size, 0, header_size);
    db->newer_slot = 0;
    db->sequence = 1;
    db->log_start = header_size;
    db->header_unwritten = true;
    forget_tables(*db);
    switch (io::create(path, db->file)) {
    case io::status::ok: break;
    case io::status::exists: return DB_EXISTS_ALREADY;
    case io::status::locked: return DB_LOCK_FAIL;
    case io::status::failed: return DB_OPEN_FAIL;
    }
    out = std::move(db);
    return DB_OK;
}

void close_file(database& db) {
    if (db.header_unwritten) {
        bool written = !db.broken && io::append(db.file, db.bytes.at(0), header_size) && io::sync(db.file);
        if (!written) io::remove(db.file, db.path);
    }
    io::close(db.file);
}

int open_file(const std::string& path, std::unique_ptr<database>& out) {
    auto db = std::make_unique<database>();
    db->path = path;
    switch (io::open(path, db->file)) {
    case io::status::ok: break;
    case io::status::locked: return DB_LOCK_FAIL;
    case io::status::exists:
    case io::status::failed: return DB_OPEN_FAIL;
    }
    if (db->file.size() < header_size) return DB_OPEN_FAIL;
    try {
        io::view loaded;
        if (!io::load(db->file, loaded)) return DB_OPEN_FAIL;
        db->bytes.adopt(std::move(loaded));
        if (!read_header(*db)) return DB_OPEN_FAIL;
        forget_tables(*db);
        std::size_t cut;
        if (!replay_log(*db, cut)) return DB_OPEN_FAIL;
        db->current = nullptr;
        if (cut != no_cut) {
            db->bytes.keep_prefix(cut);  // before the cut, so that no loaded page goes missing
            if (!io::truncate(db->file, cut) || !io::sync(db->file)) return DB_OPEN_FAIL;
        }
    } catch (const std::bad_alloc&) {
        return DB_OPEN_FAIL;
    }
    out = std::move(db);
    return DB_OK;
}

table* find_table(database& db, std::string_view name) {
    auto it = db.by_name.find(std::string(name));
    return it == db.by_name.end() ? nullptr : it->second;
}

// ---- changes ----

void open_frame(database& db) {
    std::size_t start = db.bytes.size();
    db.bytes.grow(frame_head_size);
    db.frame_open = true;
    db.frame_start = start;
}

std::uint64_t frame_body_after(const database& db, std::uint64_t more) {
    return db.bytes.size() - db.frame_start - frame_head_size + more;
}

table& add_table(database& db, std::string_view name) {
    char* p = add_entry(db, table_created, 5 + name.size());
    put32(p + 1, std::uint32_t(name.size()));
    std::memcpy(p + 5, name.data(), name.size());
    table& t = make_table(db, name);
    db.undo.push_back({undo_step::created, &t, 0, 0, {}});
    return t;
}

void rename(database& db, table& t, std::string_view name) {
    char* p = add_entry(db, table_renamed, 9 + name.size());
    put32(p + 1, t.id);
    put32(p + 5, std::uint32_t(name.size()));
    std::memcpy(p + 9, name.data(), name.size());
    db.undo_names.push_back(t.name);
    db.undo.push_back({undo_step::renamed, &t, db.undo_names.size() - 1, 0, {}});
    set_name(db, t, name);
}

void drop_table(database& db, table& t) {
    char* p = add_entry(db, table_deleted, 5);
    put32(p + 1, t.id);
    std::size_t place;
    db.undo_tables.push_back(unlink_table(db, t, place));
    db.undo.push_back({undo_step::dropped, &t, place, db.undo_tables.size() - 1, {}});
}

void add_record(database& db, table& t, std::size_t position, std::string_view key, std::string_view data) {
    std::size_t at = db.bytes.size();
    char* p = add_entry(db, record_inserted, 13 + key.size() + data.size());
    put32(p + 1, t.id);
    put32(p + 5, std::uint32_t(key.size()));
    put32(p + 9, std::uint32_t(data.size()));
    std::memcpy(p + 13, key.data(), key.size());
    std::memcpy(p + 13 + key.size(), data.data(), data.size());
    record r{at + 13, at + 13 + key.size(), std::uint32_t(key.size()), std::uint32_t(data.size())};
    file_record(db, t, position, r);
    db.undo.push_back({undo_step::inserted, &t, position, 0, {}});
}

void remove_record(database& db, table& t, std::size_t position) {
    record r = t.records.at(position);
    char* p = add_entry(db, record_erased, 9 + r.key_size);
    put32(p + 1, t.id);
    put32(p + 5, r.key_size);
    std::memcpy(p + 9, db.bytes.at(r.key_at), r.key_size);  // after the grow: the image may have moved
    unfile_record(db, t, position);
    db.undo.push_back({undo_step::erased, &t, position, 0, r});
}

void set_data(database& db, table& t, std::size_t position, std::string_view data) {
    record& r = t.records.at(position);
    std::size_t at = db.bytes.size();
    char* p = add_entry(db, data_replaced, 13 + r.key_size + data.size());
    put32(p + 1, t.id);
    put32(p + 5, r.key_size);
    put32(p + 9, std::uint32_t(data.size()));
    std::memcpy(p + 13, db.bytes.at(r.key_at), r.key_size);
    std::memcpy(p + 13 + r.key_size, data.data(), data.size());
    db.undo.push_back({undo_step::replaced, &t, position, 0, r});
    swap_data(db, t, r, at + 13 + r.key_size, std::uint32_t(data.size()));
}

void abandon_frame(database& db) {
    for (auto step = db.undo.rbegin(); step != db.undo.rend(); ++step) {
        table& t = *step->t;
        switch (step->what) {
        case undo_step::created: {
            std::size_t place;
            unlink_table(db, t, place);
            db.by_id.pop_back();
            break;
        }
        case undo_step::renamed:
            set_name(db, t, db.undo_names[step->index]);
            break;
        case undo_step::dropped:
            db.tables.insert(db.tables.begin() + std::ptrdiff_t(step->index), std::move(db.undo_tables[step->kept]));
            db.by_name.emplace(t.name, &t);
            db.by_id[t.id] = &t;
            db.compacted += t.compacted;
            db.record_count += t.records.size();
            break;
        case undo_step::inserted:
            unfile_record(db, t, step->index);
            break;
        case undo_step::erased:
            file_record(db, t, step->index, step->old);
            break;
        case undo_step::replaced:
            swap_data(db, t, t.records.at(step->index), step->old.data_at, step->old.data_size);
            break;
        }
    }
    db.bytes.shrink(db.frame_start);
    db.undo.clear();
    db.undo_names.clear();
    db.undo_tables.clear();
    db.frame_open = false;
    db.in_batch = false;
}

bool commit_frame(database& db) {
    std::size_t length = db.bytes.size() - db.frame_start;
    if (length == frame_head_size) {
        abandon_frame(db);  // nothing changed: nothing to write
        return true;
    }
    char* head = db.bytes.writable(db.frame_start);
    std::uint32_t body = std::uint32_t(length - frame_head_size);
    put32(head, body);
    put32(head + 4, crc32c(0, head + frame_head_size, body));
    put32(head + 8, crc32c(0, head, 8));
    if (!(db.header_unwritten ? write_first_frame(db, head, length)
                              : io::append(db.file, head, length) && io::sync(db.file))) {
        db.broken = true;
        abandon_frame(db);
        return false;
    }
    db.undo.clear();
    db.undo_names.clear();
    db.undo_tables.clear();
    db.frame_open = false;
    db.in_batch = false;
    if (needs_compaction(db) && !compact(db)) db.broken = true;
    return true;
}

bool compact_file(database& db) {
    if (db.header_unwritten) return true;  // the file is still empty
    image fresh;
    build_compacted(db, fresh);
    written w = write_compacted(db, fresh);
    if (w == written::broken) db.broken = true;
    return w == written::whole;
}

}  // namespace tabledb
