// Misuse is fatal: the message reaches the fatal routine, the call throws and
// writes nothing. Batches are one change on disk, or none.
#include <cstdio>
#include <functional>

#include "process.h"
#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

// Shared by the tests through remember(); SetUp() and each turn of the misuse loop clear it, so a
// comparison covers the messages of one call alone.
std::vector<std::string> messages;

void remember(const std::string& message) { messages.push_back(message); }

// The routine set here returns, so a fatal call goes on to throw fatal_error and the test can look
// at the database afterwards. Tests that need another routine, or none, replace it themselves.
class Fatal : public testdb::Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        messages.clear();
        set_fatal_routine(remember);
        file = path("f.tdb");
    }

    // A database with table "t" holding records "a" and "b", and "u" empty.
    void make_database() {
        ASSERT_EQ(create_database(file), DB_OK);
        // "u" comes before "t" because a new table becomes the selected one: both inserts below go
        // to the table created last. The order also fixes the one in the expected models, "u" then
        // "t".
        create_table("u");
        create_table("t");
        insert_record("a", "1");
        insert_record("b", "2");
    }

    std::string file;
};

// What is open when the misuse is made: nothing, the database with no table selected, or the
// database with "t" selected.
enum class state { no_database, no_table, table_t };

struct misuse {
    const char* what;
    state before;
    std::function<void()> call;
    std::string message;
};

// 64 * 1048576 + 1 = 67108865 bytes, one more than the limit, so the shortest length that is
// refused. At namespace scope the lambdas below can use it without a capture.
const std::string big(std::size_t(64u << 20) + 1, 'x');

TEST_F(Fatal, MisuseReachesTheRoutineThrowsAndWritesNothing) {
    // Table "t" holds two records, so 0 and 3 are the numbers just outside the valid range 1 to 2.
    // In the cases that make two calls the first is allowed, and the one message must come from
    // the second.
    const std::vector<misuse> cases = {
        {"create_table", state::no_database, [] { create_table("x"); }, "no current database"},
        {"select_table", state::no_database, [] { select_table("t"); }, "no current database"},
        {"rename_table", state::no_database, [] { rename_table("t", "x"); }, "no current database"},
        {"delete_table", state::no_database, [] { delete_table("t"); }, "no current database"},
        {"table_list", state::no_database, [] { table_list(); }, "no current database"},
        {"find_key", state::no_database, [] { find_key("a"); }, "no current database"},
        {"insert_record", state::no_database, [] { insert_record("c", ""); }, "no current database"},
        {"delete_record", state::no_database, [] { delete_record(1); }, "no current database"},
        {"replace_data", state::no_database, [] { replace_data(1, ""); }, "no current database"},
        {"record_key", state::no_database, [] { record_key(1); }, "no current database"},
        {"record_data", state::no_database, [] { record_data(1); }, "no current database"},
        {"table_size", state::no_database, [] { table_size(); }, "no current database"},
        {"begin_batch", state::no_database, [] { begin_batch(); }, "no current database"},
        {"commit_batch", state::no_database, [] { commit_batch(); }, "no current database"},
        {"compact_database", state::no_database, [] { compact_database(); }, "no current database"},
        {"find_key", state::no_table, [] { find_key("a"); }, "no table selected"},
        {"insert_record", state::no_table, [] { insert_record("c", ""); }, "no table selected"},
        {"delete_record", state::no_table, [] { delete_record(1); }, "no table selected"},
        {"replace_data", state::no_table, [] { replace_data(1, ""); }, "no table selected"},
        {"record_key", state::no_table, [] { record_key(1); }, "no table selected"},
        {"record_data", state::no_table, [] { record_data(1); }, "no table selected"},
        {"table_size", state::no_table, [] { table_size(); }, "no table selected"},
        {"delete_record 0", state::table_t, [] { delete_record(0); }, "bad record number"},
        {"delete_record 3", state::table_t, [] { delete_record(3); }, "bad record number"},
        {"replace_data -1", state::table_t, [] { replace_data(-1, "x"); }, "bad record number"},
        {"replace_data 3", state::table_t, [] { replace_data(3, "x"); }, "bad record number"},
        {"record_key 0", state::table_t, [] { record_key(0); }, "bad record number"},
        {"record_data 3", state::table_t, [] { record_data(3); }, "bad record number"},
        {"rename of a missing table", state::table_t, [] { rename_table("x", "y"); }, "Source table doesn't exist"},
        {"rename onto a table", state::table_t, [] { rename_table("t", "u"); }, "Target table name already exists"},
        {"rename onto itself", state::table_t, [] { rename_table("t", "t"); }, "Target table name already exists"},
        {"a key above 64 MiB", state::table_t, [] { insert_record(big, ""); }, "key longer than 64 MiB"},
        {"data above 64 MiB", state::table_t, [] { insert_record("c", big); }, "data longer than 64 MiB"},
        {"replacing with data above 64 MiB", state::table_t, [] { replace_data(1, big); }, "data longer than 64 MiB"},
        {"a table name above 64 MiB", state::table_t, [] { create_table(big); }, "table name longer than 64 MiB"},
        {"a rename above 64 MiB", state::table_t, [] { rename_table("t", big); }, "table name longer than 64 MiB"},
        {"a second begin_batch", state::table_t, [] { begin_batch(), begin_batch(); }, "batch already begun"},
        {"commit_batch without begin", state::table_t, [] { commit_batch(); }, "no batch begun"},
        {"compact_database in a batch", state::table_t, [] { begin_batch(), compact_database(); },
         "compaction inside a batch"},
    };
    make_database();
    close_database();
    // Taken once, from the closed file. Each case must leave these very bytes, so the cases don't
    // build on each other.
    const std::string bytes = testdb::read_file(file);
    for (const misuse& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The no_database cases count on nothing being open, which holds because the database is
        // closed above and again at the end of each turn that opened it.
        if (c.before != state::no_database) {
            ASSERT_EQ(open_database(file), DB_OK);
            if (c.before == state::table_t) {
                ASSERT_EQ(select_table("t"), DB_OK);
            }
        }
        bool thrown = false;
        try {
            c.call();
        } catch (const fatal_error& e) {
            thrown = true;
            // c.message is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_TRUE(thrown);
        // Exactly one message: a routine called twice for one misuse would fail here too.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        if (c.before != state::no_database) {
            // The throw leaves the database open and selectable by its path. Closing it lets the
            // next case open the file anew, and lets the bytes be compared with those of a closed
            // file.
            ASSERT_EQ(select_database(file), DB_OK);
            close_database();
        }
        EXPECT_TRUE(testdb::read_file(file) == bytes);
    }
}

// "fatal-within-fatal": a fatal routine that makes the same misuse again,
// its standard error going to the file named first.
void misusing_routine(const std::string&) { table_size(); }

// Runs in a child process. With no database open, table_size() is fatal, and the routine calls it
// again while the first fatal is still being handled. The process must end inside that call, so
// each return here marks a failure: 2 when standard error can't be redirected, 0 when the
// exception came back to the caller, 1 when nothing was thrown.
int fatal_within_fatal(const std::vector<std::string>& args) {
    // Binary mode keeps "\n" a single byte on Windows as well, since the parent compares the file
    // exactly.
    if (!std::freopen(args.at(0).c_str(), "wb", stderr)) return 2;
    set_fatal_routine(misusing_routine);
    try {
        table_size();
    } catch (const fatal_error&) {
        return 0;
    }
    return 1;
}
// The name must match the one the test below passes after "--child".
const testdb::child_role fatal_within_fatal_role("fatal-within-fatal", fatal_within_fatal);

TEST_F(Fatal, AMisuseWithinTheFatalRoutineEndsTheProcessWithTheMessage) {
    std::string err = path("stderr.txt");
    EXPECT_EQ(testproc::run(testproc::self_path(), {"--child", "fatal-within-fatal", err}), fatal_exit_code);
    // Two fatals occur, yet the message is written once.
    EXPECT_EQ(testdb::read_file(err), "no current database\n");
}

TEST_F(Fatal, WithoutARoutineTheMessageGoesToStandardError) {
    // Takes away the routine from SetUp(); the call must still throw after writing its message and
    // a newline.
    set_fatal_routine(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_THROW(table_size(), fatal_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no current database\n");
}

// Every kind of change, in one batch, on the database make_database() made.
void batch_of_changes() {
    // The batch is left open on return: the caller commits it or lets a fatal abandon it.
    begin_batch();
    create_table("new");
    insert_record("n", "in the batch");
    ASSERT_EQ(select_table("t"), DB_OK);
    delete_record(1);
    // Deleting record 1 ("a") moved "b" up to number 1, so this changes "b".
    replace_data(1, "changed");
    rename_table("u", "renamed");
    delete_table("renamed");
    EXPECT_EQ(table_list(), (std::vector<std::string>{"t", "new"}));  // the batch reads its own changes
}

TEST_F(Fatal, ABatchIsOneChangeAndAFatalInsideAbandonsIt) {
    make_database();
    batch_of_changes();
    // "t" has one record left at this point, so 5 is out of range.
    EXPECT_THROW(record_key(5), fatal_error);

    // Nothing of the batch is left, in memory or on disk.
    const testdb::model before{{{"u", {}}, {"t", {{"a", "1"}, {"b", "2"}}}}};
    // Read before any reopening, so it shows that the tables in memory were rolled back, not just
    // that the file was spared.
    EXPECT_EQ(testdb::read_database(), before);
    EXPECT_THROW(commit_batch(), fatal_error);  // the batch is over
    close_database();
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), before);

    // The same batch committed is all there.
    batch_of_changes();
    // The second run needs "u" and record "a" again, so it also relies on the rollback having
    // restored them.
    commit_batch();
    const testdb::model after{{{"t", {{"b", "changed"}}}, {"new", {{"n", "in the batch"}}}}};
    EXPECT_EQ(testdb::read_database(), after);
    close_database();
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), after);
}

TEST_F(Fatal, ABatchTornByACrashIsNotThereAtAll) {
    make_database();
    close_database();
    const testdb::model before{{{"u", {}}, {"t", {{"a", "1"}, {"b", "2"}}}}};
    // By the insert layout of 13 bytes plus key and data, the 200 entries take 200 * 63 + 1690 =
    // 14290 bytes, so even 9000 kept bytes fall short of the batch.
    for (std::size_t keep : {std::size_t(0), std::size_t(12), std::size_t(500), std::size_t(9000)}) {
        SCOPED_TRACE(keep);
        ASSERT_EQ(open_database(file), DB_OK);
        io::fault::reset();
        // Armed after the open, so write 0 is the first one the batch causes.
        io::fault::crash_at(0, keep);
        begin_batch();
        for (int i = 0; i < 200; ++i) {
            // Even numbers go to "u" and odd ones to "t", so a partly applied batch would show in
            // either table.
            select_table(i % 2 ? "t" : "u");
            insert_record("batch " + std::to_string(i), std::string(50, 'b'));
        }
        commit_batch();
        // The commit returns normally despite the crash, so this is what shows that the fault
        // struck.
        EXPECT_TRUE(io::fault::crashed());
        close_database();
        // Without the reset the simulated crash would still hold when the file is reopened. The
        // open drops the torn batch, and the next turn starts from the same two tables.
        io::fault::reset();
        ASSERT_EQ(open_database(file), DB_OK);
        EXPECT_EQ(testdb::read_database(), before);
        close_database();
    }
}

TEST_F(Fatal, AnEmptyBatchWritesNothing) {
    make_database();
    // Read while the database is open, as is the second reading, so nothing a close might write
    // enters the comparison.
    std::string bytes = testdb::read_file(file);
    begin_batch();
    // A lookup in "t", still selected from make_database(), adds no change, so the batch stays
    // empty.
    find_key("a");
    commit_batch();
    EXPECT_TRUE(testdb::read_file(file) == bytes);
}

}  // namespace
