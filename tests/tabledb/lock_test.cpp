// The exclusive lock: against a second open in this process and in another,
// released by close and by the end of the holding process, and held without
// a gap while the file compacts.
#include <chrono>
#include <thread>

#include "process.h"
#include "support.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

class Lock : public testdb::Folder {};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

void wait_for(const std::string& path, testproc::process& child) {
    int code = 0;
    while (!exists(path)) {
        ASSERT_FALSE(testproc::finished(child, code)) << "the child ended with " << code;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Children. "open": tries to open the file and exits with the result.
int open_child(const std::vector<std::string>& args) { return open_database(args.at(0)); }
const testdb::child_role open_role("open", open_child);

// "hold": opens the file, says so by making the "ready" file, and holds it
// until the "release" file appears; then closes it and says so with "closed".
int hold_child(const std::vector<std::string>& args) {
    int result = open_database(args.at(0));
    if (result != DB_OK) return result;
    testdb::write_file(args.at(1), "ready");
    while (!exists(args.at(2))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close_database();
    testdb::write_file(args.at(3), "closed");
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}
const testdb::child_role hold_role("hold", hold_child);

// "compact": rewrites a big record until the file has compacted `rounds`
// times, saying "done" only then, and holds the file until "release".
int compact_child(const std::vector<std::string>& args) {
    int result = open_database(args.at(0));
    if (result != DB_OK) return result;
    testdb::write_file(args.at(1), "ready");
    select_table("t");
    int compactions = 0;
    for (int i = 0; compactions < std::stoi(args.at(3)); ++i) {
        std::uintmax_t before = std::filesystem::file_size(args.at(0));
        replace_data(1, std::string(300000, char('a' + i % 26)));
        if (std::filesystem::file_size(args.at(0)) < before) ++compactions;
    }
    testdb::write_file(args.at(2), "done");
    while (!exists(args.at(4))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return DB_OK;
}
const testdb::child_role compact_role("compact", compact_child);

TEST_F(Lock, AHeldFileCannotBeOpenedAgainInThisProcess) {
    std::string file = path("held.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    EXPECT_EQ(open_database(file), DB_LOCK_FAIL);
    EXPECT_EQ(open_database((dir / "." / "held.tdb").string()), DB_LOCK_FAIL);
    EXPECT_EQ(create_database(file), DB_EXISTS_ALREADY);
    ASSERT_EQ(select_database(file), DB_OK);
    close_database();
    EXPECT_EQ(open_database(file), DB_OK);
}

TEST_F(Lock, AFileHeldHereCannotBeOpenedByAnotherProcess) {
    std::string file = path("held.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    EXPECT_EQ(testproc::run(testproc::self_path(), {"--child", "open", file}), DB_LOCK_FAIL);
    close_database();
    EXPECT_EQ(testproc::run(testproc::self_path(), {"--child", "open", file}), DB_OK);
    EXPECT_EQ(testproc::run(testproc::self_path(), {"--child", "open", path("missing.tdb")}), DB_OPEN_FAIL);
}

TEST_F(Lock, AFileHeldByAnotherProcessIsFreedByItsCloseOrItsEnd) {
    std::string file = path("held.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    close_database();
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the holder killed" : "the holder closing");
        std::string ready = path("ready"), release = path("release"), closed = path("closed");
        for (const std::string& f : {ready, release, closed}) std::filesystem::remove(f);
        testproc::process holder = testproc::start_child("hold", {file, ready, release, closed});
        testproc::ended_with_scope end_holder{holder};
        wait_for(ready, holder);
        EXPECT_EQ(open_database(file), DB_LOCK_FAIL);
        EXPECT_EQ(create_database(file), DB_EXISTS_ALREADY);
        if (killed) {
            testproc::kill(holder);
        } else {
            testdb::write_file(release, "");
            wait_for(closed, holder);
        }
        EXPECT_EQ(open_database(file), DB_OK);
        close_database();
        testproc::kill(holder);
    }
}

TEST_F(Lock, NoOtherOpenSucceedsWhileTheFileCompacts) {
    std::string file = path("compacting.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("t");
    insert_record("big", "");
    close_database();
    std::string ready = path("ready"), done = path("done"), release = path("release");
    testproc::process writer = testproc::start_child("compact", {file, ready, done, "5", release});
    testproc::ended_with_scope end_writer{writer};
    wait_for(ready, writer);
    int tries = 0;
    do {  // the writer holds the file until "release", so even a late first try must fail
        int code = 0;
        ASSERT_FALSE(testproc::finished(writer, code)) << "the writer ended with " << code;
        ASSERT_EQ(open_database(file), DB_LOCK_FAIL) << "after " << tries << " tries";
        ++tries;
    } while (!exists(done));
    testdb::write_file(release, "");
    EXPECT_EQ(testproc::wait(writer), DB_OK);
    ASSERT_EQ(open_database(file), DB_OK);
    ASSERT_EQ(select_table("t"), DB_OK);
    EXPECT_EQ(record_data(1).size(), 300000u);
}

}  // namespace
