// What the database tests share: a temporary folder of real files, a model
// of a database's content, random changes, and the children's main.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testdb {

// A fresh folder for each test, removed afterwards. Closes every database
// the test left open under a path() of the folder, so one test's lock never
// reaches the next, and takes the fatal routine away.
class Folder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const;

    std::filesystem::path dir;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The frames of a file's log, by their heads, for a file whose log starts
// right after the header (a new or a compacted one); up to the first that is
// not whole.
struct frame_at {
    std::size_t at, size;
    std::size_t end() const { return at + size; }
};
std::vector<frame_at> frames_of(const std::string& bytes);

// The content of a database: its tables in order of creation, each with its
// records (key, data) in key order.
using records = std::vector<std::pair<std::string, std::string>>;
struct model {
    std::vector<std::pair<std::string, records>> tables;
    bool operator==(const model&) const = default;
    records* find(const std::string& name);
};

// Where `key` is or would go among `r`.
records::iterator place(records& r, const std::string& key);
bool has_key(const records& r, const std::string& key);
// Bytes of names, keys and data.
std::size_t live_bytes(const model& m);

// One change made through the public calls.
struct op {
    char kind;  // 'c' create table, 'r' rename table to `other`, 'd' delete table,
                // 'i' insert, 'x' delete record, 'p' replace data
    std::string table, key, data, other;
};
// One durable change: a single call, or a batch when it holds several.
using unit = std::vector<op>;

void apply(model& m, const op& o);
void apply(model& m, const unit& u);
// Makes the change on the current database; false when a call's result was
// not the one expected.
bool perform(const unit& u);
// The current database's content, read through the public calls, in the
// order they give it.
model read_database();

// A change that is valid on `m`: mostly single calls, sometimes a batch;
// now and then data of tens of KiB, so that files compact often.
unit random_unit(std::mt19937& rng, const model& m);

std::string encode(const unit& u);
unit decode(const std::string& line);
std::string describe(const model& m);

// The part a test program plays when it is started as a child; registered
// by a static object in the test's source.
using child_part = int (*)(const std::vector<std::string>& args);
struct child_role {
    child_role(const char* name, child_part part);
};

}  // namespace testdb
