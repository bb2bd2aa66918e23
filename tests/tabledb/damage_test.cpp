// Damaged files are refused with DB_OPEN_FAIL and left as they were; the
// leftovers of a crash (a torn or unfilled last frame, a compaction's end
// frame) are cut away and the file opens.
#include <random>

#include "support.h"
#include "tabledb/crc32c.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

// ---- forging files, byte by byte ----

std::string u32(std::uint32_t v) {
    // The byte order is left to format::put32, so forged numbers are laid out as the library lays
    // out its own.
    std::string s(4, '\0');
    format::put32(s.data(), v);
    return s;
}

std::string u64(std::uint64_t v) {
    std::string s(8, '\0');
    format::put64(s.data(), v);
    return s;
}

// Starts from 0 for each piece; slots, frame heads and frame bodies each have a checksum of their
// own.
std::uint32_t crc(const std::string& s) { return crc32c(0, s.data(), s.size()); }

// A slot is 32 bytes: magic at 0, version at 8, sequence at 12, log start at 16, reserved at 24,
// and at 28 the checksum of the 28 bytes before it. Changed arguments give a slot that is wrong in
// content but has a correct checksum.
std::string slot(std::uint32_t sequence, std::uint64_t log_start, std::uint32_t version = 1, std::uint32_t reserved = 0) {
    std::string s(reinterpret_cast<const char*>(format::magic), 8);
    s += u32(version) + u32(sequence) + u64(log_start) + u32(reserved);
    return s + u32(crc(s));
}

// Two slots make the 64-byte header, so a log start of 64 is the first byte after it. The
// sequences 1 and 0 are neighbours, as the library requires.
std::string header(std::uint64_t log_start = 64) { return slot(1, log_start) + slot(0, log_start); }

// The current format: a slot of 40 bytes that also seals the log up to a
// point, each slot in a page of its own.
std::string slot2(std::uint32_t sequence, std::uint64_t log_start, std::uint64_t sealed_end) {
    std::string s(reinterpret_cast<const char*>(format::magic), 8);
    s += u32(format::version) + u32(sequence) + u64(log_start) + u64(sealed_end) + u32(0);
    s += u32(crc(s));
    return s + std::string(format::page_size - s.size(), '\0');
}

// A frame is a 12-byte head and its body. The head holds the body size at 0, the body's checksum
// at 4, and at 8 a checksum of those first 8 bytes, so a damaged size is noticed before it is
// used.
std::string frame(const std::string& body) {
    std::string head = u32(std::uint32_t(body.size())) + u32(crc(body));
    return head + u32(crc(head)) + body;
}

// A string with its length in front. Entries that carry a key and data put both lengths before
// both strings instead, so they do not use it.
std::string item(const std::string& bytes) { return u32(std::uint32_t(bytes.size())) + bytes; }

// The entry carries no id. Tables are numbered in the order of their creation, and later entries
// refer to that number.
std::string create(const std::string& name) { return "\x01" + item(name); }
std::string rename(std::uint32_t id, const std::string& name) { return "\x02" + u32(id) + item(name); }
std::string drop(std::uint32_t id) { return "\x03" + u32(id); }
std::string insert(std::uint32_t id, const std::string& key, const std::string& data) {
    return "\x04" + u32(id) + u32(std::uint32_t(key.size())) + u32(std::uint32_t(data.size())) + key + data;
}
std::string erase(std::uint32_t id, const std::string& key) { return "\x05" + u32(id) + item(key); }
std::string replace(std::uint32_t id, const std::string& key, const std::string& data) {
    return "\x06" + u32(id) + u32(std::uint32_t(key.size())) + u32(std::uint32_t(data.size())) + key + data;
}
// A whole table in one entry: name length, record count, name, then each record as two lengths,
// key and data. The records must be in key order without repeats; this function writes them as
// given, so that a test can break the rule.
std::string whole(const std::string& name, const std::vector<std::pair<std::string, std::string>>& records) {
    std::string s = "\x08" + u32(std::uint32_t(name.size())) + u32(std::uint32_t(records.size())) + name;
    for (const auto& [key, data] : records)
        s += u32(std::uint32_t(key.size())) + u32(std::uint32_t(data.size())) + key + data;
    return s;
}
const std::string end_entry = "\x09";

// Tables "t" (id 0: a=1, b=2) and "u" (id 1, empty), in three frames.
const std::string good_log =
    frame(create("t") + create("u")) + frame(insert(0, "a", "1")) + frame(insert(0, "b", "2"));
const testdb::model good_model{{{"t", {{"a", "1"}, {"b", "2"}}}, {"u", {}}}};

// XOR with 0x40 changes exactly one bit, so the byte is sure to differ from what it was. The
// string is taken by value and the caller's copy stays intact.
std::string flipped(std::string s, std::size_t at) {
    s[at] = char(s[at] ^ 0x40);
    return s;
}

// The fixed seed gives the same bytes on every run, so a failing case can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

class Damage : public testdb::Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        // A fatal routine that does nothing, so a fatal error shows itself in these tests only as
        // the fatal_error exception.
        set_fatal_routine([](const std::string&) {});
    }
};

TEST_F(Damage, AForgedFileOpensAsTheLibraryWritesIt) {
    // The forging above is the format; so the refusals below are of damage
    // alone. The library writes the current format; files of the first are
    // read as they always were.
    std::string file = path("good.tdb");
    testdb::write_file(file, header() + good_log);
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), good_model);
    close_database();

    testdb::write_file(file, header() + frame("\x07" + whole("t", {{"a", "1"}, {"b", "2"}}) + whole("u", {})));
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), good_model);
    close_database();

    const std::uint64_t front = format::header_size;
    const std::string first_frame = frame(create("t") + create("u"));
    const std::string current = slot2(1, front, front + first_frame.size()) + slot2(2, front, front + good_log.size()) + good_log;
    testdb::write_file(file, current);
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), good_model);
    close_database();

    // A library-written file has the same bytes as the forged one: its first
    // change sealed by both slots, and its close sealing the rest.
    std::string written = path("written.tdb");
    ASSERT_EQ(create_database(written), DB_OK);
    begin_batch();
    create_table("t");
    create_table("u");
    commit_batch();
    select_table("t");
    insert_record("a", "1");
    insert_record("b", "2");
    close_database();
    EXPECT_TRUE(testdb::read_file(written) == current);
}

TEST_F(Damage, AFileOfTheFirstFormatTakesChangesAndCompactsInItsOwnFormat) {
    std::string file = path("first.tdb");
    testdb::write_file(file, header() + good_log);
    ASSERT_EQ(open_database(file), DB_OK);
    ASSERT_EQ(select_table("t"), DB_OK);
    insert_record("c", "3");
    replace_data(1, "changed");
    testdb::model m{{{"t", {{"a", "changed"}, {"b", "2"}, {"c", "3"}}}, {"u", {}}}};
    close_database();
    std::string bytes = testdb::read_file(file);
    EXPECT_TRUE(bytes.compare(0, 64 + good_log.size(), header() + good_log) == 0) << "appended, nothing rewritten";
    ASSERT_EQ(open_database(file), DB_OK);
    compact_database();
    close_database();
    bytes = testdb::read_file(file);
    EXPECT_EQ(format::get32(bytes.data() + 8), 1u);
    EXPECT_EQ(format::get32(bytes.data() + 32 + 8), 1u);
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), m);
}

struct damaged {
    const char* what;
    std::string bytes;
};

// A file of the current format whose slot in force seals `sealed` bytes of the log.
std::string current(const std::string& log, std::size_t sealed) {
    const std::uint64_t front = format::header_size;
    return slot2(1, front, front + sealed) + slot2(0, front, front) + log;
}

TEST_F(Damage, DamagedFilesAreRefusedAndLeftUnchanged) {
    const std::uint64_t front = format::header_size;
    const std::string good = header() + good_log;
    const std::size_t second_frame = 64 + frame(create("t") + create("u")).size();
    const std::size_t last_frame = good.size() - frame(insert(0, "b", "2")).size();
    const std::vector<damaged> cases = {
        {"an empty file", ""},
        {"half a header", good.substr(0, 40)},
        {"a header one byte short", good.substr(0, 63)},
        {"slot 0 not our magic", flipped(good, 1)},
        {"slot 1 not our magic", flipped(good, 33)},
        {"another version", slot(1, 64, 3) + slot(0, 64, 3) + good_log},
        {"both slots' checksums wrong", flipped(flipped(good, 28), 60)},
        {"slots whose sequences are not neighbours", slot(5, 64) + slot(1, 64) + good_log},
        {"a reserved field set", slot(1, 64, 1, 7) + slot(0, 64, 1, 7) + good_log},
        {"a log start past the end", header(good.size() + 1) + good_log},
        {"a log start inside the header", header(10) + good_log},
        {"a wrong body checksum in the middle", flipped(good, second_frame + 4)},
        {"a body byte changed in the middle", flipped(good, second_frame + 14)},
        {"a body byte changed in the last frame", flipped(good, good.size() - 1)},
        {"a body byte changed in the last frame, zeros after it", flipped(good, good.size() - 2) + std::string(9, '\0')},
        {"a wrong head checksum in the middle", flipped(good, second_frame + 9)},
        {"a frame size changed in the middle", flipped(good, second_frame)},
        {"a frame size changed in the last frame", flipped(good, last_frame + 1)},
        {"an empty frame body", header() + good_log + frame("")},
        {"an unknown entry", header() + good_log + frame("\x63")},
        {"an entry cut short by its frame", header() + good_log + frame(insert(0, "c", "3").substr(0, 10))},
        {"a key length past its frame's end", header() + good_log + frame("\x04" + u32(0) + u32(50) + u32(0) + "c")},
        {"a key claimed above 64 MiB", header() + good_log + frame("\x05" + u32(0) + u32((64u << 20) + 1))},
        {"an insert into a missing table", header() + good_log + frame(insert(7, "c", "3"))},
        {"an insert of a present key", header() + good_log + frame(insert(0, "a", "again"))},
        {"a delete of a missing key", header() + good_log + frame(erase(0, "c"))},
        {"a replace of a missing key", header() + good_log + frame(replace(0, "c", "3"))},
        {"a second table of one name", header() + good_log + frame(create("u"))},
        {"a rename onto a present name", header() + good_log + frame(rename(0, "u"))},
        {"a delete of a missing table", header() + good_log + frame(drop(2))},
        {"a whole table out of key order", header() + frame(whole("t", {{"b", ""}, {"a", ""}}))},
        {"a whole table with a key twice", header() + frame(whole("t", {{"a", ""}, {"a", ""}}))},
        {"an end entry among others", header() + good_log + frame(end_entry + create("v"))},
        {"zeros, then something", header() + good_log + std::string(20, '\0') + "x"},
        {"random bytes after the header", header() + random_bytes(300, 1)},
        {"random bytes after the log", good + random_bytes(300, 2)},
        {"random bytes", random_bytes(500, 3)},
        // The current format: the log before the sealed end must be whole.
        {"a sealed end past the end of the file", current(good_log, good_log.size() + 1)},
        {"a sealed end before the log start", slot2(1, front, front - 1) + slot2(0, front, front - 1) + good_log},
        {"a sealed end within a frame", current(good_log, second_frame - 64 + 3)},
        {"a sealed log cut short", current(good_log, good_log.size()).substr(0, front + good_log.size() - 1)},
        {"an end frame in the sealed log", current(frame(end_entry) + good_log, 13 + good_log.size())},
        {"a bit flipped in the sealed last frame, which ends in 0",
         flipped(current(good_log + frame(drop(1)), good_log.size() + 17), front + good_log.size() + 13)},
        {"zeros in the sealed log", current(good_log.substr(0, 20) + std::string(good_log.size() - 20, '\0'),
                                            good_log.size())},
        {"a current header shorter than its two pages", current(good_log, good_log.size()).substr(0, 5000)},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = path("damaged.tdb");
        testdb::write_file(file, c.bytes);
        EXPECT_EQ(open_database(file), DB_OPEN_FAIL);
        EXPECT_TRUE(testdb::read_file(file) == c.bytes);
        EXPECT_THROW(table_list(), fatal_error);  // and nothing became current
    }
}

struct leftover {
    const char* what;
    std::string tail;
};

TEST_F(Damage, ACrashsLeftoversAreCutAndTheFileOpens) {
    const std::string good = header() + good_log;
    // A valid insert into "u", 27 bytes long. Had any case applied it, the model would have shown
    // the record "c".
    const std::string next = frame(insert(1, "c", "3"));
    // The cuts fall inside the 12-byte head (5), right after it (12), and one byte before the end
    // (26). In the zero-filled cases the head is whole and the body stops after 2 or 8 of its 15
    // bytes, with zeros from there to the end of the file. Behind an end frame even sound frames
    // are dropped.
    const std::vector<leftover> cases = {
        {"a torn frame head", next.substr(0, 5)},
        {"a frame head alone", next.substr(0, 12)},
        {"a frame short of its last byte", next.substr(0, next.size() - 1)},
        {"a zero byte", std::string(1, '\0')},
        {"a zero-filled block", std::string(4096, '\0')},
        {"a frame whose rest reads as zeros", next.substr(0, 14) + std::string(next.size() - 14, '\0')},
        {"a frame whose rest reads as zeros, then more", next.substr(0, 20) + std::string(600, '\0')},
        {"an end frame with the old log behind it", frame(end_entry) + good_log + next},
        {"an end frame alone", frame(end_entry)},
    };
    for (const leftover& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = path("crashed.tdb");
        testdb::write_file(file, good + c.tail);
        ASSERT_EQ(open_database(file), DB_OK);
        EXPECT_EQ(testdb::read_database(), good_model);
        close_database();
        // Read after closing: the tail is gone from the file itself, not merely skipped while
        // reading.
        EXPECT_TRUE(testdb::read_file(file) == good);
    }
}

TEST_F(Damage, AHeaderSlotTornByACrashGivesWayToTheOther) {
    // A compaction writes one slot while the other is in force; torn, the
    // written slot's checksum fails and the file opens by the other.
    std::string log_at_200 = std::string(136, 'x') + good_log;  // dead bytes, then the log
    // The higher sequence is in force, here slot 1 with 3, and its log start of 200 is where
    // good_log lies: 64 bytes of header and 136 dead bytes. A log start of 64 would lead into the
    // dead bytes.
    std::string both = slot(2, 64) + slot(3, 200);
    std::string file = path("slots.tdb");
    for (std::size_t torn : {std::size_t(40), std::size_t(60)}) {
        SCOPED_TRACE(torn);
        std::string bytes = both + log_at_200;
        std::string old_slot = slot(1, 200);  // what slot 0 held before the write that tore
        bytes.replace(0, 32, old_slot.substr(0, 32));
        bytes.replace(torn - 32, 32 - (torn - 32), slot(2, 64).substr(torn - 32));
        testdb::write_file(file, bytes);
        ASSERT_EQ(open_database(file), DB_OK);
        // Only a log read from 200 gives this model, so it also shows which log start was used.
        EXPECT_EQ(testdb::read_database(), good_model);
        close_database();
    }
}

TEST_F(Damage, AFrameHeadLostBeforeManyHeadsThatHoldIsRefusedUntouched) {
    // After the sealed log, a head of zeros (as a torn change's lost head
    // reads), then a megabyte of frame heads whose checksums hold, one every
    // 12 bytes, each claiming the rest of the file as a body that fails its
    // checksum: a crafted file, whose open must neither take it for a tear
    // nor check the rest of the file once for every head in it.
    std::string bytes = current(good_log, good_log.size()) + std::string(format::frame_head_size, '\0');
    const std::size_t heads = (1u << 20) / format::frame_head_size;
    const std::size_t size = bytes.size() + heads * format::frame_head_size;
    while (bytes.size() < size) {
        std::string head = u32(std::uint32_t(size - bytes.size() - format::frame_head_size)) + u32(0);
        bytes += head + u32(crc(head));
    }
    std::string file = path("heads.tdb");
    testdb::write_file(file, bytes);
    EXPECT_EQ(open_database(file), DB_OPEN_FAIL);
    EXPECT_TRUE(testdb::read_file(file) == bytes);
}

}  // namespace
