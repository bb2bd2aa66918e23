// The storage of one database: its file's format (format.h), the replay of
// the log at open, durable changes, and compaction.
//
// Invariants of the file. They hold at every instant, so they hold for
// whatever a crash leaves on the disk:
//  F1. The header holds two slots whose magic and version are right, each in
//      a 4 KiB page of its own. At least one slot is valid (its checksum
//      matches); the valid slot of higher sequence is in force. A slot is
//      only written when the other one is in force, so a torn write of its
//      page leaves the one in force intact.
//      A new file stays empty until its first change (or its close): that
//      frame is written behind zeros and synced, and only then the header
//      over the zeros. Until the header is on the disk a crash leaves a file
//      whose header is not ours, which is no database at all.
//  F2. The log runs from the log_start of the slot in force: whole frames,
//      then zeros to the end of the file (space made ahead). Up to the slot's
//      sealed_end every frame was on the disk before the slot was written,
//      so nothing there can be torn: any fault in it is damage. After it lie
//      the frames of changes made since; only the last of them can be torn,
//      and only in the shapes a power cut gives: a page of it reading as the
//      zeros it overwrote, the file ending within it, zeros after it. Open
//      cuts such a frame away. Any other fault is damage, and open refuses
//      the file untouched. Every slot write seals the log as far as it is on
//      the disk: the first change's, each compaction's, and a clean close's.
//  F3. Replaying the log gives the state after the last change that
//      returned, or after the change that was in flight. A change is one frame,
//      written where the log ends and followed by one sync before its call
//      returns; a batch is one frame too. A frame that passes the end of the
//      file is written with zeros behind it, a whole step of space ahead,
//      before the same sync, so that most frames overwrite blocks that are
//      on the disk already and their sync carries no change of the file's size.
//  F4. Nothing overwrites a byte the log in force relies on. Compaction
//      writes the snapshot (a checkpoint frame) at the log's end and syncs;
//      moves the log to it and syncs; copies it, with an end frame behind it,
//      to the front, into bytes the log in force no longer covers, and syncs;
//      moves the log to the front and syncs; then cuts the file after the
//      copy and syncs. When the first step fails, what it left is cut away
//      and the tables keep their ids; when a later one fails, nothing more
//      is written.
//  F5. When no call is in progress the file's log is at most twice its live
//      bytes (names, keys, data) plus 1 MiB long; only a file of very many
//      tiny records, whose framing outweighs them, may reach 1.25 times (plus
//      64 KiB) the size a compaction would write. The space made ahead adds
//      at most 1 MiB and a page; a closed file has none.
//
// Version-1 files are read and written as they always were: slots at 0 and
// 32, the log to the end of the file, nothing sealed, no space ahead.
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
// In memory, the image holds the file's bytes up to the log's end, and the
// open frame beyond it; records point into the image, so opening a file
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

std::uint64_t slot_at(const database& db, int index) {
    return db.version == v1::version ? v1::slot_offset[index] : slot_offset[index];
}

std::uint64_t slot_bytes(std::uint32_t of_version) { return of_version == v1::version ? v1::slot_size : slot_size; }

void encode_slot(char* p, std::uint32_t of_version, std::uint32_t sequence, std::uint64_t log_start,
                 std::uint64_t sealed_end) {
    std::memcpy(p, magic, sizeof magic);
    put32(p + 8, of_version);
    put32(p + 12, sequence);
    put64(p + 16, log_start);
    if (of_version == v1::version) {
        put32(p + 24, 0);
        put32(p + 28, crc32c(0, p, 28));
    } else {
        put64(p + 24, sealed_end);
        put32(p + 32, 0);
        put32(p + 36, crc32c(0, p, 36));
    }
}

struct slot {
    bool ours;   // magic and version
    bool valid;  // and the checksum
    std::uint32_t sequence;
    std::uint64_t log_start;
    std::uint64_t sealed_end;
};

slot decode_slot(const char* p, std::uint32_t of_version) {
    slot s{};
    s.ours = std::memcmp(p, magic, sizeof magic) == 0 && get32(p + 8) == of_version;
    s.sequence = get32(p + 12);
    s.log_start = get64(p + 16);
    if (of_version == v1::version) {
        s.valid = s.ours && get32(p + 28) == crc32c(0, p, 28) && get32(p + 24) == 0;
        s.sealed_end = s.log_start;
    } else {
        s.valid = s.ours && get32(p + 36) == crc32c(0, p, 36) && get32(p + 32) == 0;
        s.sealed_end = get64(p + 24);
    }
    return s;
}

// Writes the slot that is not in force and makes it the one in force: the
// log from log_start, whole up to sealed_end.
bool move_log(database& db, std::uint64_t log_start, std::uint64_t sealed_end) {
    int slot_index = 1 - db.newer_slot;
    char p[slot_size];
    encode_slot(p, db.version, db.sequence + 1, log_start, sealed_end);
    if (!io::replace(db.file, slot_at(db, slot_index), p, slot_bytes(db.version)) || !io::sync(db.file)) return false;
    db.newer_slot = slot_index;
    db.sequence += 1;
    db.log_start = log_start;
    db.sealed_end = sealed_end;
    return true;
}

// Where the log ends: the next frame goes there.
std::uint64_t log_end(const database& db) { return db.frame_open ? db.frame_start : db.bytes.size(); }

// Writes a frame where the log ends, not yet synced. A frame that passes the
// end of the file grows it by a step of zeros beyond itself.
bool write_frame(database& db, std::uint64_t at, const char* frame, std::size_t length) {
    if (db.version == v1::version) return io::append(db.file, frame, length);
    if (at + length <= db.file.size()) return io::replace(db.file, at, frame, length);
    std::uint64_t grown = (at + length + space_ahead + page_size - 1) / page_size * page_size;
    return io::write(db.file, at, frame, length) && io::extend(db.file, grown);
}

// ---- the tables in memory ----

void forget_tables(database& db) {
    db.tables.clear();
    db.by_name.clear();
    db.by_id.clear();
    db.current = nullptr;
    db.compacted = db.header_size + snapshot_base;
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

// The offset of the first byte of p[0, n) that is not zero, or n. The space
// made ahead is a megabyte of zeros, so this goes a block at a time.
std::size_t first_nonzero(const char* p, std::size_t n) {
    static const char zeros[512] = {};
    std::size_t at = 0;
    while (n - at >= sizeof zeros && std::memcmp(p + at, zeros, sizeof zeros) == 0) at += sizeof zeros;
    while (at < n && p[at] == 0) ++at;
    return at;
}

bool all_zero(const char* p, std::size_t n) { return first_nonzero(p, n) == n; }

constexpr std::size_t no_cut = std::numeric_limits<std::size_t>::max();

// What lies at `at`, checked against the bytes before `limit`.
struct frame_check {
    enum state_t { whole, short_head, bad_head, empty_body, past_limit, bad_body } state;
    std::size_t end;   // of the frame, once its head is believed
    bool end_mark;     // a whole end frame
};

frame_check check_frame(const char* base, std::size_t at, std::size_t limit) {
    std::size_t left = limit - at;
    const char* head = base + at;
    if (left < frame_head_size) return {frame_check::short_head, 0, false};
    if (get32(head + 8) != crc32c(0, head, 8)) return {frame_check::bad_head, 0, false};
    std::uint32_t body = get32(head);
    if (body == 0) return {frame_check::empty_body, 0, false};
    std::size_t end = at + frame_head_size + body;
    if (body > left - frame_head_size) return {frame_check::past_limit, end, false};
    if (get32(head + 4) != crc32c(0, head + frame_head_size, body)) return {frame_check::bad_body, end, false};
    return {frame_check::whole, end, body == 1 && static_cast<unsigned char>(head[frame_head_size]) == end_of_log};
}

// Replays a version-1 log to the end of the file; the offset where the file
// is to be cut (no_cut when it ends cleanly). False when the file is damaged.
// The frame at the start of a compacted log (sequence past the first two
// slots) was on the disk before a slot pointed at it, so no crash can have
// torn it.
bool replay_v1(database& db, std::size_t& cut) {
    const char* base = db.bytes.at(0);
    std::size_t size = db.bytes.size();
    std::size_t at = std::size_t(db.log_start);
    cut = no_cut;
    while (at < size) {
        frame_check c = check_frame(base, at, size);
        bool sealed = at == db.log_start && db.sequence > 1;
        if (c.state == frame_check::whole && !c.end_mark) {
            if (!replay_body(db, at + frame_head_size, c.end)) return false;
            at = c.end;
            continue;
        }
        if (sealed || c.state == frame_check::empty_body) return false;
        switch (c.state) {
        case frame_check::whole:       // an end frame: a compaction's leftovers follow
        case frame_check::short_head:  // a frame head torn by a crash
        case frame_check::past_limit:  // the last frame, not all written
            break;
        case frame_check::bad_head:  // zeros the file system gave but the crash didn't fill
            if (!all_zero(base + at, size - at)) return false;
            break;
        default:
            // The file system had made room for the whole frame, but the
            // crash came before the rest of it was written: it reads as zeros.
            if (base[c.end - 1] != 0 || !all_zero(base + c.end, size - c.end)) return false;
            break;
        }
        cut = at;
        return true;
    }
    return true;
}

// Whether a whole frame starts anywhere in [from, size): more of the log.
// A head that holds with a body that doesn't is chance, or damage; the bodies
// of such heads are checked up to one file's worth of bytes in all, and a
// file that holds more of them is taken for damage, so that a crafted file of
// heads costs one pass rather than one checksum of the rest at every head.
bool frame_after(const char* base, std::size_t from, std::size_t size) {
    std::size_t budget = size - from;
    for (std::size_t p = from; p + frame_head_size <= size; ++p) {
        std::uint32_t body = get32(base + p);
        if (body == 0) {  // no head starts before the next byte that is not zero, less three
            std::size_t next = p + first_nonzero(base + p, size - p);
            if (next > p + 4) p = next - 4;
            continue;
        }
        if (body > size - p - frame_head_size) continue;
        if (get32(base + p + 8) != crc32c(0, base + p, 8)) continue;
        if (body > budget) return true;
        budget -= body;
        if (get32(base + p + 4) == crc32c(0, base + p + frame_head_size, body)) return true;
    }
    return false;
}

// A disk writes a sector whole or not at all; a write of many may reach it
// in any order, or only in part.
constexpr std::size_t sector_size = 512;

// Whether some sector's part of [from, to) reads as zeros: a part of the
// frame that the power cut kept from the disk.
bool zero_sector_within(const char* base, std::size_t from, std::size_t to) {
    for (std::size_t p = from / sector_size * sector_size; p < to; p += sector_size) {
        std::size_t lo = std::max(p, from), hi = std::min(p + sector_size, to);
        if (all_zero(base + lo, hi - lo)) return true;
    }
    return false;
}

// Whether the bytes from `at` to the end are what a power cut during the
// write of one frame there leaves: that frame's sectors or the zeros they
// overwrote, its bytes up to a point and zeros after it, the file ending
// anywhere within it; and no whole frame behind it, which only a later
// change could have written.
bool torn_tail(const char* base, std::size_t at, std::size_t size, const frame_check& c) {
    switch (c.state) {
    case frame_check::short_head:  // the file ends within the head
    case frame_check::past_limit:  // or within the body: nothing can lie behind it
        return true;
    case frame_check::bad_head:  // the head's sector not written, or written only in part
        return (zero_sector_within(base, at, at + frame_head_size) ||
                all_zero(base + at + frame_head_size, size - at - frame_head_size)) &&
               !frame_after(base, at + 1, size);
    case frame_check::bad_body:
        return all_zero(base + c.end, size - c.end) &&
               (zero_sector_within(base, at + frame_head_size, c.end) || base[c.end - 1] == 0);
    default:
        return false;
    }
}

// Replays a version-2 log: the sealed part must be whole; after it, frames
// until the space made ahead, an end frame or a torn last frame. Sets where
// the log ends and where the file is to be cut (no_cut when nothing is to
// go). False when the file is damaged.
bool replay_v2(database& db, std::size_t& end, std::size_t& cut) {
    const char* base = db.bytes.at(0);
    std::size_t size = db.bytes.size();
    std::size_t sealed = std::size_t(db.sealed_end);
    std::size_t at = std::size_t(db.log_start);
    cut = no_cut;
    while (at < sealed) {
        frame_check c = check_frame(base, at, sealed);
        if (c.state != frame_check::whole || c.end_mark || !replay_body(db, at + frame_head_size, c.end)) return false;
        at = c.end;
    }
    while (at < size) {
        frame_check c = check_frame(base, at, size);
        if (c.state == frame_check::whole && !c.end_mark) {
            if (!replay_body(db, at + frame_head_size, c.end)) return false;
            at = c.end;
            continue;
        }
        end = at;
        if (c.end_mark) {  // a compaction's leftovers may follow
            if (!all_zero(base + c.end, size - c.end)) cut = at;
            return true;
        }
        if (all_zero(base + at, size - at)) return true;  // the space made ahead
        if (!torn_tail(base, at, size, c)) return false;
        cut = at;
        return true;
    }
    end = at;
    return true;
}

// Chooses the slot in force. False when the header is not ours or damaged.
bool read_header(database& db) {
    std::size_t size = db.bytes.size();
    const char* base = db.bytes.at(0);
    db.version = get32(base + 8);
    if (db.version == version && size >= header_size) db.header_size = header_size;
    else if (db.version == v1::version) db.header_size = v1::header_size;
    else return false;
    slot s[2] = {decode_slot(base + slot_at(db, 0), db.version), decode_slot(base + slot_at(db, 1), db.version)};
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
    const slot& in_force = s[newer];
    if (in_force.log_start < db.header_size || in_force.log_start > in_force.sealed_end || in_force.sealed_end > size)
        return false;
    db.newer_slot = newer;
    db.sequence = in_force.sequence;
    db.log_start = in_force.log_start;
    db.sealed_end = in_force.sealed_end;
    return true;
}

// ---- compaction ----

// Names, keys and data: what the file holds beside its own framing.
std::uint64_t live_bytes(const database& db) {
    return db.compacted - db.header_size - snapshot_base - table_overhead * db.tables.size() -
           record_overhead * db.record_count;
}

// When the dead bytes reach the compacted size (or 1 MiB), or the file
// passes twice its live bytes plus 1 MiB; the latter only once the dead
// bytes are a quarter of the compacted size (and 64 KiB), so that a file of
// very many tiny records, whose framing outweighs them, doesn't compact at
// every change.
bool needs_compaction(const database& db) {
    std::uint64_t size = log_end(db);  // the space made ahead is not dead
    if (size <= db.compacted ||
        db.compacted - db.header_size - frame_head_size > std::numeric_limits<std::uint32_t>::max())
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
    fresh.append(old.at(0), db.header_size);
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
    char* head = fresh.writable(db.header_size);
    std::uint32_t body = std::uint32_t(fresh.size() - db.header_size - frame_head_size);
    put32(head, body);
    put32(head + 4, crc32c(0, head + frame_head_size, body));
    put32(head + 8, crc32c(0, head, 8));
}

// Points the tables and records into the compacted image, whose checkpoint
// numbers the tables afresh in their order. Allocates nothing: by_id only
// shrinks.
void adopt_compacted(database& db, image& fresh) {
    std::uint64_t at = db.header_size + snapshot_base;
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
// written where the log ends and the log moved to it (again, while the bytes
// below it are too few for the copy and an end frame), then the copy at the
// front, the log moved there and the rest cut away. cut_back when the first
// write failed and what it left was cut away, so that the database goes on
// as before.
written write_compacted(database& db, image& fresh) {
    const std::uint64_t front = db.header_size;
    std::uint64_t old_end = log_end(db);
    std::size_t snapshot_size = fresh.size() - front;
    if (!write_frame(db, old_end, fresh.at(front), snapshot_size) || !io::sync(db.file)) {
        // The slot in force still ends the log at old_end, and the tables
        // keep the numbers it gives them: cut away what reached the file.
        return io::truncate(db.file, old_end) && io::sync(db.file) ? written::cut_back : written::broken;
    }
    // The log now ends with the checkpoint, which numbers the tables afresh.
    adopt_compacted(db, fresh);
    const char* snapshot = db.bytes.at(front);
    std::uint64_t end = old_end + snapshot_size;
    if (!move_log(db, old_end, end)) return written::broken;
    // A log that was smaller than its snapshot leaves too little room below
    // it; a second copy behind the first makes the room.
    while (db.log_start - front < snapshot_size + end_frame_size) {
        if (!write_frame(db, end, snapshot, snapshot_size) || !io::sync(db.file) ||
            !move_log(db, end, end + snapshot_size))
            return written::broken;
        end += snapshot_size;
    }

    char end_frame[end_frame_size];
    put32(end_frame, 1);
    end_frame[frame_head_size] = char(end_of_log);
    put32(end_frame + 4, crc32c(0, end_frame + frame_head_size, 1));
    put32(end_frame + 8, crc32c(0, end_frame, 8));

    bool moved = io::replace(db.file, front, snapshot, snapshot_size) &&
                 io::replace(db.file, front + snapshot_size, end_frame, end_frame_size) && io::sync(db.file) &&
                 move_log(db, front, front + snapshot_size) && io::truncate(db.file, front + snapshot_size) &&
                 io::sync(db.file);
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
    if (!io::append(db.file, zeros, header_size) || !write_frame(db, header_size, frame, length) ||
        !io::sync(db.file))
        return false;
    // Both slots seal the frame, which is on the disk now.
    char* header = db.bytes.writable(0);
    encode_slot(header + slot_offset[0], version, 1, header_size, header_size + length);
    encode_slot(header + slot_offset[1], version, 0, header_size, header_size + length);
    if (!io::replace(db.file, 0, header, header_size) || !io::sync(db.file)) return false;
    db.sealed_end = header_size + length;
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
    std::memset(header, 0, header_size);
    encode_slot(header + slot_offset[0], version, 1, header_size, header_size);
    encode_slot(header + slot_offset[1], version, 0, header_size, header_size);
    db->version = version;
    db->header_size = header_size;
    db->newer_slot = 0;
    db->sequence = 1;
    db->log_start = header_size;
    db->sealed_end = header_size;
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

// Seals what the log holds and gives back the space made ahead, under one
// sync: a crash leaves either, and the log whole in both.
void close_file(database& db) {
    if (db.header_unwritten) {
        bool written = !db.broken && io::append(db.file, db.bytes.at(0), header_size) && io::sync(db.file);
        if (!written) io::remove(db.file, db.path);
    } else if (db.version != v1::version && !db.broken && !db.lost) {
        std::uint64_t end = log_end(db);
        bool cut = db.file.size() > end && io::truncate(db.file, end);
        if (db.sealed_end != end) move_log(db, db.log_start, end);
        else if (cut) io::sync(db.file);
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
    if (db->file.size() < v1::header_size) return DB_OPEN_FAIL;
    try {
        io::view loaded;
        if (!io::load(db->file, loaded)) return DB_OPEN_FAIL;
        db->bytes.adopt(std::move(loaded));
        if (!read_header(*db)) return DB_OPEN_FAIL;
        forget_tables(*db);
        std::size_t end = db->bytes.size(), cut;
        if (!(db->version == v1::version ? replay_v1(*db, cut) : replay_v2(*db, end, cut))) return DB_OPEN_FAIL;
        db->current = nullptr;
        if (cut == no_cut) {
            db->bytes.use_loaded(end);  // the space made ahead stays in the file, out of the image
        } else {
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
                              : write_frame(db, db.frame_start, head, length) && io::sync(db.file))) {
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
