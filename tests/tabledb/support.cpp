/*
 * Holds the database tests' common ground: real files in a throwaway folder, and an in-memory
 * model that says what a database should contain. A random unit of changes is drawn to suit a
 * model, then carried out twice, by apply() on the model and by perform() through the public
 * calls, so that read_database() can be compared with the model. encode() and decode() carry a
 * unit as one line of text. The main at the end runs either the tests or one registered child
 * part, which must be registered before main starts.
 */
#include "support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tabledb/format.h"
#include "tabledb/tabledb.h"

namespace testdb {

namespace {

int folder_count = 0;

// A static inside a function is built on first use, so child_role objects in other sources can
// register during static initialization, whatever order the sources are initialized in.
std::map<std::string, child_part>& child_parts() {
    static std::map<std::string, child_part> parts;
    return parts;
}

}  // namespace

// The counter keeps folder names apart within one process, and the random number keeps them apart
// between processes running the same test at once.
void Folder::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("tabledb-" + std::string(info->name()) + "-" + std::to_string(++folder_count) + "-" +
           std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    tabledb::set_fatal_routine(nullptr);
}

void Folder::TearDown() {
    // A database is selected by its path and then closed, until selecting that path no longer
    // succeeds. This comes before the removal, since Windows does not delete files that are held
    // open.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        while (tabledb::select_database(entry.path().string()) == tabledb::DB_OK) tabledb::close_database();
    tabledb::set_fatal_routine(nullptr);
    // With an error code the removal reports a failure instead of throwing, so a leftover file
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string Folder::path(const std::string& name) const { return (dir / name).string(); }

// Opening at the end makes tellg() the file's size. A file that cannot be opened gives "", the
// same as an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "";
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<frame_at> frames_of(const std::string& bytes) {
    using namespace tabledb::format;
    std::vector<frame_at> frames;
    std::size_t at = header_size;
    while (at + frame_head_size <= bytes.size()) {
        std::uint32_t body = get32(bytes.data() + at);
        // The loop condition guarantees a whole head, so the subtraction cannot wrap below zero. A
        // head that announces 12 bytes with only 10 left after it ends the list, as does a length
        // of zero.
        if (body == 0 || body > bytes.size() - at - frame_head_size) break;
        frames.push_back({at, std::size_t(frame_head_size + body)});
        at += frame_head_size + body;
    }
    return frames;
}

// The pointer leads into the tables vector, so adding or deleting a table may invalidate it.
records* model::find(const std::string& name) {
    for (auto& t : tables)
        if (t.first == name) return &t.second;
    return nullptr;
}

// Gives end() when every key is smaller. Strings compare by unsigned bytes, so "\xff" sorts after
// "z".
records::iterator place(records& r, const std::string& key) {
    return std::lower_bound(r.begin(), r.end(), key, [](const auto& rec, const std::string& k) { return rec.first < k; });
}

// The empty data in the probe plays no part, because the comparison looks at keys alone.
bool has_key(const records& r, const std::string& key) {
    return std::binary_search(r.begin(), r.end(), std::pair<std::string, std::string>(key, ""),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::size_t live_bytes(const model& m) {
    std::size_t n = 0;
    for (const auto& t : m.tables) {
        n += t.first.size();
        for (const auto& r : t.second) n += r.first.size() + r.second.size();
    }
    return n;
}

// The change must be valid on the model: record changes need an existing table, and 'x' needs an
// existing key, as place() would otherwise point at a different record or at the end. A renamed
// table keeps its position, so creation order survives.
void apply(model& m, const op& o) {
    switch (o.kind) {
    case 'c': m.tables.push_back({o.table, {}}); break;
    case 'r':
        for (auto& t : m.tables)
            if (t.first == o.table) t.first = o.other;
        break;
    case 'd':
        std::erase_if(m.tables, [&](const auto& t) { return t.first == o.table; });
        break;
    case 'i':
    case 'p': {
        records& r = *m.find(o.table);
        auto at = place(r, o.key);
        if (at != r.end() && at->first == o.key) at->second = o.data;
        else r.insert(at, {o.key, o.data});
        break;
    }
    case 'x': {
        records& r = *m.find(o.table);
        r.erase(place(r, o.key));
        break;
    }
    }
}

void apply(model& m, const unit& u) {
    for (const op& o : u) apply(m, o);
}

namespace {

// Record changes select their table first and then find the record's number; numbers start at 1,
// so zero or less means the key was not found. Rename and delete table count as done whatever they
// return.
bool perform(const op& o) {
    using namespace tabledb;
    switch (o.kind) {
    case 'c': return create_table(o.table) == DB_OK;
    case 'r': return rename_table(o.table, o.other), true;
    case 'd': return delete_table(o.table), true;
    default: break;
    }
    if (select_table(o.table) != DB_OK) return false;
    if (o.kind == 'i') return insert_record(o.key, o.data) == DB_OK;
    int n = find_key(o.key);
    if (n <= 0) return false;
    if (o.kind == 'x') delete_record(n);
    else replace_data(n, o.data);
    return true;
}

}  // namespace

bool perform(const unit& u) {
    if (u.size() > 1) tabledb::begin_batch();
    bool ok = true;
    // perform(o) stands before ok so that the remaining changes are still made after one has
    // failed; the other way round, && would skip them.
    for (const op& o : u) ok = perform(o) && ok;
    if (u.size() > 1) tabledb::commit_batch();
    return ok;
}

// Leaves the last table read selected. A table that cannot be selected appears without records, so
// it differs from a model in which it has some.
model read_database() {
    model m;
    for (const std::string& name : tabledb::table_list()) {
        records r;
        if (tabledb::select_table(name) == tabledb::DB_OK) {
            int n = tabledb::table_size();
            for (int k = 1; k <= n; ++k) r.push_back({tabledb::record_key(k), tabledb::record_data(k)});
        }
        m.tables.push_back({name, std::move(r)});
    }
    return m;
}

namespace {

std::string random_bytes(std::mt19937& rng, std::size_t n, bool text) {
    std::string s(n, '\0');
    for (char& c : s) c = text ? char('a' + rng() % 26) : char(rng() % 256);
    return s;
}

std::string random_name(std::mt19937& rng) {
    // A small pool makes names collide often. It includes two names that differ only in case, an
    // empty one, bytes outside ASCII, and one with a zero byte, whose explicit length of 3 keeps
    // it from ending at "T".
    static const std::vector<std::string> names = {"Intro", "intro", "Settings", "", std::string("T\0z", 3),
                                                   "\xff\xfe", "Zebra", "apple", "a b"};
    return names[rng() % names.size()];
}

// Half the keys come from k0 to k39 and the rest have at most two bytes, so keys repeat and
// deletes and replacements find something to act on.
std::string random_key(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0: return random_bytes(rng, rng() % 3, false);
    case 1: return random_bytes(rng, 1 + rng() % 2, true);
    default: return std::string("k").append(std::to_string(rng() % 40));
    }
}

std::string random_data(std::mt19937& rng) {
    std::uint32_t r = rng() % 100;
    // Of 100 draws about 70 give under 100 bytes, 24 give 100 to 2099, and 6 give 20000 to 79999.
    std::size_t n = r < 70 ? rng() % 100 : r < 94 ? 100 + rng() % 2000 : 20000 + rng() % 60000;
    return random_bytes(rng, n, rng() % 2 == 0);
}

// One draw r picks the kind. Below 6, a random name is created, or deleted if it exists. From 6 to
// 8 a table is renamed, but a taken name falls through to the delete that 9 and 10 also choose.
// From 11 up a record changes: a new key is inserted, an existing one is deleted below 40 and
// replaced otherwise.
op random_op(std::mt19937& rng, const model& m) {
    std::uint32_t r = rng() % 100;
    if (m.tables.empty() || r < 6) {
        std::string name = random_name(rng);
        for (const auto& t : m.tables)
            if (t.first == name) return {'d', name, "", "", ""};
        return {'c', name, "", "", ""};
    }
    const auto& t = m.tables[rng() % m.tables.size()];
    if (r < 9) {
        std::string name = random_name(rng);
        bool taken = false;
        for (const auto& other : m.tables) taken = taken || other.first == name;
        if (!taken) return {'r', t.first, "", "", name};
    }
    if (r < 11) return {'d', t.first, "", "", ""};
    std::string key = random_key(rng);
    if (!has_key(t.second, key)) return {'i', t.first, key, random_data(rng), ""};
    if (r < 40) return {'x', t.first, key, "", ""};
    return {'p', t.first, key, random_data(rng), ""};
}

}  // namespace

// About 85 in 100 units are single changes; the others are batches of 2 to 6.
unit random_unit(std::mt19937& rng, const model& m) {
    if (rng() % 100 >= 15) return {random_op(rng, m)};
    model after = m;  // a batch: each change valid after the ones before it
    unit u;
    for (std::size_t i = 0, n = 2 + rng() % 5; i < n; ++i) {
        u.push_back(random_op(rng, after));
        apply(after, u.back());
    }
    return u;
}

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a negative char would give a negative index after the shift.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Understands just the lowercase digits hex() writes: 'b' gives 11, so "6b" becomes 6 * 16 + 11 =
// 107, the letter k.
int nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

std::string unhex(const std::string& text) {
    std::string out(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = char(nibble(text[2 * i]) * 16 + nibble(text[2 * i + 1]));
    return out;
}

}  // namespace

// Hex keeps spaces, colons and zero bytes out of the fields, so both separators stay unambiguous.
// Inserting key "k1" with data "hi" into table "T" gives "i:54:6b31:6869:", its last field empty.
std::string encode(const unit& u) {
    std::string line;
    for (const op& o : u) {
        if (!line.empty()) line += ' ';
        line += std::string(1, o.kind) + ":" + hex(o.table) + ":" + hex(o.key) + ":" + hex(o.data) + ":" + hex(o.other);
    }
    return line;
}

unit decode(const std::string& line) {
    unit u;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        std::vector<std::string> parts;
        // Skips the kind and its colon. The fourth field has no colon after it and runs to the end
        // of the word; empty fields come back as empty strings.
        std::size_t from = 2;
        for (int i = 0; i < 4; ++i) {
            std::size_t colon = word.find(':', from);
            parts.push_back(word.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            from = colon == std::string::npos ? word.size() : colon + 1;
        }
        u.push_back({word[0], unhex(parts[0]), unhex(parts[1]), unhex(parts[2]), unhex(parts[3])});
    }
    return u;
}

std::string describe(const model& m) {
    std::ostringstream out;
    for (const auto& t : m.tables) {
        out << "[" << hex(t.first) << "]";
        for (const auto& r : t.second) out << " " << hex(r.first) << "=" << r.second.size() << "b";
        out << "\n";
    }
    return out.str();
}

// Registering a name again replaces the earlier part.
child_role::child_role(const char* name, child_part part) { child_parts()[name] = part; }

}  // namespace testdb

// The database tests' programs use this main in place of GoogleTest's own:
// started as `PROGRAM --child ROLE ARGS...` the program plays that child's
// part and exits with its result; otherwise it runs its tests.
int main(int argc, char** argv) {
    // Checked before GoogleTest sees the arguments, so a child runs no tests. The part receives
    // what follows the role, and an unknown role exits with 125.
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        auto part = testdb::child_parts().find(argv[2]);
        if (part == testdb::child_parts().end()) return 125;
        return part->second(std::vector<std::string>(argv + 3, argv + argc));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
