// Writes that fail and memory that runs out, through the file layer's seam: a
// new file is a database only once its first change is on the disk, a failed
// create leaves no file, a change on the disk is never reported as failed
// because the compaction after it failed, and running out of memory is a
// fatal error that writes nothing.
#include <filesystem>

#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

class Failure : public testdb::Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        set_fatal_routine([](const std::string&) {});
        file = path("f.tdb");
    }
    void TearDown() override {
        io::fault::reset();
        Folder::TearDown();
    }

    std::string file;
};

// What the editor's New writes: a table and two records in one group.
void make_settings() {
    begin_batch();
    create_table("Settings");
    insert_record("App Name", "Untitled");
    insert_record("Password", "");
    commit_batch();
}

const testdb::model settings{{{"Settings", {{"App Name", "Untitled"}, {"Password", ""}}}}};

std::string message_of(void (*call)()) {
    try {
        call();
    } catch (const fatal_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(Failure, ACrashBeforeTheFirstChangeLeavesNoDatabase) {
    int refused = 0;
    for (long long write = 0;; ++write) {
        bool crashed = false;
        for (std::size_t keep : {std::size_t(0), std::size_t(13), std::size_t(64), std::size_t(100)}) {
            SCOPED_TRACE("write " + std::to_string(write) + " keeping " + std::to_string(keep));
            std::filesystem::remove(file);
            io::fault::reset();
            io::fault::crash_at(write, keep);
            ASSERT_EQ(create_database(file), DB_OK);
            make_settings();
            crashed = io::fault::crashed();
            close_database();  // writes nothing more: the process is gone
            io::fault::reset();
            int opened = open_database(file);
            if (opened == DB_OPEN_FAIL) {
                ++refused;
                continue;
            }
            ASSERT_EQ(opened, DB_OK);
            EXPECT_EQ(testdb::read_database(), settings) << "a file that opens holds the whole group";
            close_database();
        }
        if (!crashed) break;
    }
    EXPECT_GT(refused, 0);

    // Created and left unclosed by a process that ended: no database either.
    std::filesystem::remove(file);
    io::fault::reset();
    io::fault::crash_at(0, 0);
    ASSERT_EQ(create_database(file), DB_OK);
    close_database();
    io::fault::reset();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(open_database(file), DB_OPEN_FAIL);
    EXPECT_EQ(create_database(file), DB_EXISTS_ALREADY);

    // Created and closed without a change: an empty database.
    std::filesystem::remove(file);
    ASSERT_EQ(create_database(file), DB_OK);
    close_database();
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), testdb::model{});
}

struct failed_create {
    const char* what;
    std::size_t keep;  // bytes of the failing write that reach the file
    bool change;       // whether a change comes before the close
};

TEST_F(Failure, ACreateWhoseWritesFailLeavesNoFile) {
    const std::vector<failed_create> cases = {
        {"the first change's write, nothing written", 0, true},
        {"the first change's write, torn in the header", 13, true},
        {"the first change's write, torn in its frame", 70, true},
        {"the header's write at close, nothing written", 0, false},
        {"the header's write at close, torn", 20, false},
    };
    for (const failed_create& c : cases) {
        SCOPED_TRACE(c.what);
        io::fault::reset();
        io::fault::fail_at(0, c.keep);
        ASSERT_EQ(create_database(file), DB_OK);
        if (c.change) {
            EXPECT_EQ(message_of(make_settings), "the database file could not be written");
        }
        close_database();
        io::fault::reset();
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_EQ(create_database(file), DB_OK) << "the path is free again";
        make_settings();
        close_database();
        ASSERT_EQ(open_database(file), DB_OK);
        EXPECT_EQ(testdb::read_database(), settings);
        close_database();
        std::filesystem::remove(file);
    }
}

// A database whose next change (replace_data(1, big 'e')) compacts the file.
class Compacting : public Failure {
protected:
    void SetUp() override {
        Failure::SetUp();
        ASSERT_EQ(create_database(file), DB_OK);
        create_table("t");
        insert_record("big", std::string(400000, 'a'));
        insert_record("small", "s");
        for (char c : {'b', 'c'}) replace_data(1, std::string(400000, c));
        close_database();
        start = testdb::read_file(file);
    }

    // Opens the start again and makes the compacting change; how many writes
    // and reservations it made, and how many writes were the change's own
    // (its frame, and the space made ahead of it), those before the first sync.
    void compacting_change(long long& writes, long long& reservations, long long& own_writes) {
        testdb::write_file(file, start);
        ASSERT_EQ(open_database(file), DB_OK);
        ASSERT_EQ(select_table("t"), DB_OK);
        io::fault::reset();
        io::fault::record(true);
        replace_data(1, changed);
        io::fault::record(false);
        writes = io::fault::changes();
        reservations = io::fault::reservations();
        std::vector<io::fault::event> events = io::fault::take_recorded();
        own_writes = 0;
        while (events.at(std::size_t(own_writes)).kind != io::fault::event::sync) ++own_writes;
        close_database();
    }

    std::string start;
    const std::string changed = std::string(400000, 'e');
    const testdb::model before{{{"t", {{"big", std::string(400000, 'c')}, {"small", "s"}}}}};
    const testdb::model after{{{"t", {{"big", std::string(400000, 'e')}, {"small", "s"}}}}};
};

TEST_F(Compacting, AChangeStandsWhenTheCompactionAfterItCannotWrite) {
    long long writes, reservations, own;
    compacting_change(writes, reservations, own);
    // The compaction's five steps write six times: the third writes the copy
    // and the end frame behind it.
    ASSERT_EQ(writes, own + 6) << "the change's frame, then the compaction";
    ASSERT_LT(std::filesystem::file_size(file), start.size());

    // The first writes are the change's own; then one writes the snapshot at
    // the log's end, and the others move it.
    for (long long failing = own; failing < writes; ++failing) {
        for (std::size_t keep : {std::size_t(0), std::size_t(5000)}) {
            SCOPED_TRACE("write " + std::to_string(failing) + " failing after " + std::to_string(keep) + " bytes");
            testdb::write_file(file, start);
            ASSERT_EQ(open_database(file), DB_OK);
            ASSERT_EQ(select_table("t"), DB_OK);
            io::fault::reset();
            io::fault::fail_at(failing, keep);
            EXPECT_NO_THROW(replace_data(1, changed)) << "the change is on the disk";
            EXPECT_EQ(testdb::read_database(), after);
            ASSERT_EQ(select_table("t"), DB_OK);
            testdb::model expected = after;
            if (failing == own) {
                // The copy was cut away, back to the change's frame behind
                // the start (a closed file, which ends with its log): the file
                // takes changes as before.
                const std::size_t frame = format::frame_head_size + 13 + 3 + 400000;  // replace: kind, 3 sizes, key, data
                EXPECT_EQ(std::filesystem::file_size(file), start.size() + frame);
                EXPECT_EQ(insert_record("next", "n"), DB_OK);
                expected.tables[0].second.insert(expected.tables[0].second.begin() + 1, {"next", "n"});
            } else {
                EXPECT_EQ(message_of([] { insert_record("next", "n"); }), "the database file could not be written");
            }
            close_database();
            io::fault::reset();
            ASSERT_EQ(open_database(file), DB_OK);
            EXPECT_EQ(testdb::read_database(), expected);
            close_database();
        }
    }
}

TEST_F(Compacting, RunningOutOfMemoryIsFatalBeforeAWriteAndSkipsACompactionAfterOne) {
    long long writes, reservations, own;
    compacting_change(writes, reservations, own);
    ASSERT_GE(reservations, 2) << "the change's frame, then the compacted copy";

    int fatal = 0, uncompacted = 0;
    for (long long failing = 0; failing < reservations; ++failing) {
        SCOPED_TRACE("reservation " + std::to_string(failing));
        testdb::write_file(file, start);
        ASSERT_EQ(open_database(file), DB_OK);
        ASSERT_EQ(select_table("t"), DB_OK);
        io::fault::reset();
        io::fault::fail_memory_from(failing);
        std::string message = message_of([] { replace_data(1, std::string(400000, 'e')); });
        if (!message.empty()) {
            ++fatal;
            EXPECT_EQ(message, "out of memory");
            EXPECT_EQ(io::fault::changes(), 0) << "nothing was written";
            io::fault::reset();
            EXPECT_EQ(message_of([] { table_size(); }), "out of memory") << "the database answers no more";
            close_database();
            EXPECT_TRUE(testdb::read_file(file) == start);
            ASSERT_EQ(open_database(file), DB_OK);
            EXPECT_EQ(testdb::read_database(), before);
        } else {
            ++uncompacted;
            EXPECT_EQ(io::fault::changes(), own) << "the change's frame alone";
            io::fault::reset();
            EXPECT_EQ(testdb::read_database(), after);
            ASSERT_EQ(select_table("t"), DB_OK);
            EXPECT_EQ(insert_record("next", "n"), DB_OK) << "the database goes on";
            close_database();
            ASSERT_EQ(open_database(file), DB_OK);
            testdb::model expected = after;
            expected.tables[0].second.insert(expected.tables[0].second.begin() + 1, {"next", "n"});
            EXPECT_EQ(testdb::read_database(), expected);
        }
        close_database();
    }
    EXPECT_GT(fatal, 0);
    EXPECT_GT(uncompacted, 0);
}

}  // namespace
