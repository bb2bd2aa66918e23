// Crash safety: a file cut at any point of its last changes, a crash at any
// write of the library (through the file layer's seam), and a writer process
// killed at random moments all leave a file that opens with every change that
// had returned and nothing of one that had not.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "process.h"
#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

class Crash : public testdb::Folder {};

std::string text(std::size_t n, char c) { return std::string(n, c); }

// Small changes of every kind, and big replaces that make the file compact.
std::vector<testdb::unit> script() {
    using testdb::op;
    std::vector<testdb::unit> units = {
        {op{'i', "t", "small", "s", ""}},
        {op{'p', "t", "big", text(400000, 'b'), ""}},
        {op{'c', "new", "", "", ""}, op{'i', "new", "n1", "one", ""}, op{'i', "new", "n2", "two", ""}},
        {op{'p', "t", "big", text(400000, 'c'), ""}},
        {op{'p', "t", "big", text(400000, 'd'), ""}},  // the file compacts here
        {op{'x', "t", "small", "", ""}},
        {op{'r', "new", "", "", "renamed"}},
        {op{'p', "t", "big", text(300000, 'e'), ""}},
        {op{'d', "renamed", "", "", ""}},
        {op{'p', "t", "big", text(300000, 'f'), ""}},
        {op{'p', "t", "big", text(300000, 'g'), ""}},
        {op{'p', "t", "big", text(300000, 'h'), ""}},  // and again here
        {op{'i', "t", "after", "the second compaction", ""}},
    };
    return units;
}

// A database with table "t" and its record "big".
std::string make_start(const std::string& file) {
    EXPECT_EQ(create_database(file), DB_OK);
    create_table("t");
    insert_record("big", text(400000, 'a'));
    close_database();
    return testdb::read_file(file);
}

const testdb::model start_model{{{"t", {{"big", text(400000, 'a')}}}}};

TEST_F(Crash, EveryTruncationPointOfTheLastChangesOpensAtTheChangeBefore) {
    std::string file = path("cut.tdb");
    make_start(file);
    ASSERT_EQ(open_database(file), DB_OK);
    testdb::model m = start_model;
    for (const testdb::unit& u : script()) {  // a file that has compacted
        ASSERT_TRUE(testdb::perform(u));
        testdb::apply(m, u);
    }
    // Then the last changes, each cut at every byte.
    using testdb::op;
    const std::vector<testdb::unit> last = {
        {op{'i', "t", "one", "1", ""}},
        {op{'c', "x", "", "", ""}, op{'i', "x", "k", "in a batch", ""}},
        {op{'p', "t", "one", std::string(300, 'r'), ""}},
        {op{'x', "t", "one", "", ""}},
        {op{'r', "x", "", "", "y"}},
        {op{'d', "y", "", "", ""}},
    };
    std::vector<testdb::model> models{m};
    for (const testdb::unit& u : last) {
        ASSERT_TRUE(testdb::perform(u));
        testdb::apply(m, u);
        models.push_back(m);
    }
    // The process dies before it closes the file: its last changes are the
    // log's last frames, and the space made ahead follows them.
    io::fault::reset();
    io::fault::crash_at(0, 0);
    close_database();
    io::fault::reset();
    const std::string full = testdb::read_file(file);
    std::vector<testdb::frame_at> frames = testdb::frames_of(full);
    ASSERT_GT(frames.size(), last.size());
    std::vector<std::size_t> sizes;  // where the log ends after each of the last changes, and before them
    for (std::size_t i = frames.size() - last.size() - 1; i < frames.size(); ++i) sizes.push_back(frames[i].end());

    std::string cut_file = path("cut-copy.tdb");
    std::vector<std::size_t> lengths;
    for (std::size_t length = sizes.front(); length <= sizes.back(); ++length) lengths.push_back(length);
    for (std::size_t length : {(sizes.back() + full.size()) / 2, full.size()})  // within the space made ahead
        if (length > sizes.back()) lengths.push_back(length);
    for (std::size_t length : lengths) {
        std::size_t whole = 0;
        while (whole + 1 < sizes.size() && sizes[whole + 1] <= length) ++whole;
        SCOPED_TRACE(length);
        testdb::write_file(cut_file, full.substr(0, length));
        ASSERT_EQ(open_database(cut_file), DB_OK);
        EXPECT_EQ(testdb::read_database(), models[whole]);
        // A torn last change is cut away, back to the change before.
        EXPECT_EQ(std::filesystem::file_size(cut_file), length > sizes.back() ? length : sizes[whole]);
        close_database();
    }
}

TEST_F(Crash, ACrashAtAnyWriteLeavesEachChangeWholeOrAbsent) {
    std::string file = path("faults.tdb");
    const std::string start = make_start(file);
    std::vector<testdb::unit> units = script();

    // A run without a crash: where each change's writes begin and end.
    std::vector<long long> first_write, end_write;
    std::vector<testdb::model> before, after;
    ASSERT_EQ(open_database(file), DB_OK);
    io::fault::reset();
    testdb::model m = start_model;
    for (const testdb::unit& u : units) {
        before.push_back(m);
        first_write.push_back(io::fault::changes());
        ASSERT_TRUE(testdb::perform(u));
        end_write.push_back(io::fault::changes());
        testdb::apply(m, u);
        after.push_back(m);
    }
    const long long writes = io::fault::changes();  // the close's own are the power-loss test's
    close_database();
    ASSERT_GT(writes, static_cast<long long>(units.size()) + 6);  // the script compacts at least once

    for (long long crash = 0; crash < writes; ++crash) {
        for (std::size_t keep : {std::size_t(0), std::size_t(5), std::size_t(20), std::size_t(1000), std::size_t(1) << 30}) {
            SCOPED_TRACE("write " + std::to_string(crash) + " keeping " + std::to_string(keep));
            testdb::write_file(file, start);
            ASSERT_EQ(open_database(file), DB_OK);
            io::fault::reset();
            io::fault::crash_at(crash, keep);
            std::size_t u = 0;
            while (!io::fault::crashed()) ASSERT_TRUE(testdb::perform(units[u++]));
            --u;  // the change during which the process "died"
            close_database();
            io::fault::reset();

            ASSERT_EQ(open_database(file), DB_OK);
            testdb::model found = testdb::read_database();
            if (crash == first_write[u]) {
                // Its frame was being written: the change is whole or absent.
                EXPECT_TRUE(found == before[u] || found == after[u]) << testdb::describe(found);
            } else {
                // Its frame was on the disk; the crash came in the compaction after it.
                EXPECT_EQ(found, after[u]) << testdb::describe(found);
            }
            ASSERT_LT(crash, end_write[u]);
            // The recovered file takes changes again.
            ASSERT_TRUE(testdb::perform({testdb::op{'i', "t", "recovered", "yes", ""}}));
            close_database();
        }
    }
}

// ---- a writer process, killed ----

// The child: makes random durable changes and writes down each one before it
// begins it ("B" and the change) and once it has returned ("A", and a byte
// in the tally).
int writer(const std::vector<std::string>& args) {
    if (args.size() != 4 || open_database(args[0]) != DB_OK) return 3;
    std::FILE* log = std::fopen(args[1].c_str(), "wb");
    std::FILE* tally = std::fopen(args[2].c_str(), "wb");
    if (!log || !tally) return 4;
    std::mt19937 rng(unsigned(std::stoul(args[3])));
    testdb::model m = testdb::read_database();
    for (int i = 0; i < 2000; ++i) {
        testdb::unit u = testdb::random_unit(rng, m);
        std::fprintf(log, "B %s\n", testdb::encode(u).c_str());
        std::fflush(log);
        if (!testdb::perform(u)) return 5;
        std::fputs("A\n", log);
        std::fflush(log);
        std::fputc('.', tally);
        std::fflush(tally);
        testdb::apply(m, u);
    }
    return 0;
}
const testdb::child_role writer_role("writer", writer);

struct writer_log {
    std::vector<testdb::unit> done;   // acknowledged
    std::vector<testdb::unit> begun;  // begun but not acknowledged (at most one)
};

writer_log read_log(const std::string& path) {
    writer_log log;
    std::istringstream in(testdb::read_file(path));
    std::string line;
    while (std::getline(in, line) && !in.eof()) {  // a last line without its line end is not whole
        if (line.rfind("B ", 0) == 0) log.begun.push_back(testdb::decode(line.substr(2)));
        else if (line == "A" && !log.begun.empty()) log.done.push_back(log.begun.back()), log.begun.pop_back();
    }
    return log;
}

// One byte a change in the writer's tally, so that waiting for it stays cheap.
std::size_t acknowledged_count(const std::string& tally) {
    std::error_code missing;
    std::uintmax_t n = std::filesystem::file_size(tally, missing);
    return missing ? 0 : std::size_t(n);
}

TEST_F(Crash, AKilledWriterLosesNothingItWasToldWasDone) {
    std::string file = path("killed.tdb");
    std::string log_path = path("writer.log");
    std::string tally_path = path("writer.tally");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("first");
    close_database();
    testdb::model m{{{"first", {}}}};

    std::mt19937 rng(2024);
    const int rounds = 40;
    int compactions_seen = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::remove(log_path.c_str());
        std::remove(tally_path.c_str());
        std::uintmax_t size_before = std::filesystem::file_size(file);
        testproc::process child = testproc::start_child("writer", {file, log_path, tally_path, std::to_string(round)});
        testproc::ended_with_scope end_child{child};
        ASSERT_NE(child.id, 0);
        // Kill it after a random number of acknowledged changes, a random
        // moment into the next one.
        std::size_t target = rng() % 40;
        int code = 0;
        bool ended = false;
        while (acknowledged_count(tally_path) < target && !(ended = testproc::finished(child, code)))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_FALSE(ended) << "the writer ended by itself with " << code;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        testproc::kill(child);

        writer_log log = read_log(log_path);
        testdb::model acknowledged = m;
        for (const testdb::unit& u : log.done) testdb::apply(acknowledged, u);
        testdb::model with_begun = acknowledged;
        for (const testdb::unit& u : log.begun) testdb::apply(with_begun, u);

        ASSERT_EQ(open_database(file), DB_OK);
        testdb::model found = testdb::read_database();
        close_database();
        EXPECT_TRUE(found == acknowledged || found == with_begun)
            << log.done.size() << " acknowledged, " << log.begun.size() << " begun\n" << testdb::describe(found);
        if (std::filesystem::file_size(file) < size_before) ++compactions_seen;
        m = found;
    }
    EXPECT_GT(compactions_seen, 0);
}

}  // namespace
