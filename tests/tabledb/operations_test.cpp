// The public calls' results, on real files in a temporary folder.
#include <algorithm>
#include <functional>
#include <random>

#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

// Runs the public calls on real files and compares result codes, record numbers and stored bytes
// with values written out in the tests. The calls share state across the whole process, a current
// database and a current table for each database, so the order of calls within a test is part of
// what it checks. Several tests read the content, close the file, open it again and read once
// more, which covers both the state in memory and the one rebuilt from the file. The compaction
// test also uses the switches of io::fault, which stay set until they are reset.
class Operations : public testdb::Folder {};

// The call is wrapped in a function so that it runs when its turn comes, not while the table is
// being built; a row can thus rely on what the rows before it did.
struct step {
    const char* what;
    std::function<int()> call;
    int expected;
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one wrong result
// early on can bring further failures in rows that depend on it.
void run_steps(const std::vector<step>& steps) {
    for (const step& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
}

TEST_F(Operations, CreateOpenSelectAndCloseAnswerAsTheyShould) {
    std::string a = path("a.tdb"), b = path("b.tdb"), text = path("text.tdb");
    testdb::write_file(text, "just some text, not a database at all, long enough for a header........");
    std::filesystem::create_directory(dir / "folder.tdb");
    // Moving a row changes what others should give: opening a.tdb fails in the third row because
    // the first still holds it, and succeeds in the eleventh because the fourth closed it.
    // Selecting goes by the path as it was given at opening, while the lock goes by the file
    // itself, so dir/./a.tdb gives DB_OPEN_FAIL from select but DB_LOCK_FAIL from open.
    run_steps({
        {"create a new file", [&] { return create_database(a); }, DB_OK},
        {"create it again while held", [&] { return create_database(a); }, DB_EXISTS_ALREADY},
        {"open it while held", [&] { return open_database(a); }, DB_LOCK_FAIL},
        {"close it", [&] { return close_database(), DB_OK; }, DB_OK},
        {"create over the existing file", [&] { return create_database(a); }, DB_EXISTS_ALREADY},
        {"create over a text file", [&] { return create_database(text); }, DB_EXISTS_ALREADY},
        {"open a missing file", [&] { return open_database(path("missing.tdb")); }, DB_OPEN_FAIL},
        {"open a text file", [&] { return open_database(text); }, DB_OPEN_FAIL},
        {"open a folder", [&] { return open_database(path("folder.tdb")); }, DB_OPEN_FAIL},
        {"create in a missing folder", [&] { return create_database(path("no/such/dir.tdb")); }, DB_OPEN_FAIL},
        {"open the closed file", [&] { return open_database(a); }, DB_OK},
        {"create a second file", [&] { return create_database(b); }, DB_OK},
        {"select the first by its path", [&] { return select_database(a); }, DB_OK},
        {"select by another spelling", [&] { return select_database((dir / "." / "a.tdb").string()); }, DB_OPEN_FAIL},
        {"select a file not held", [&] { return select_database(text); }, DB_OPEN_FAIL},
        {"open by another spelling", [&] { return open_database((dir / "." / "a.tdb").string()); }, DB_LOCK_FAIL},
        {"close the current (first)", [&] { return close_database(), DB_OK; }, DB_OK},
        {"select the closed one", [&] { return select_database(a); }, DB_OPEN_FAIL},
        {"select the second", [&] { return select_database(b); }, DB_OK},
    });
    // The text file and the folder were refused without being touched.
    EXPECT_EQ(testdb::read_file(text), "just some text, not a database at all, long enough for a header........");
}

TEST_F(Operations, EachDatabaseKeepsItsOwnCurrentTable) {
    ASSERT_EQ(create_database(path("a.tdb")), DB_OK);
    create_table("in a");
    insert_record("k", "from a");
    ASSERT_EQ(create_database(path("b.tdb")), DB_OK);
    create_table("in b");
    insert_record("k", "from b");
    // No select_table follows, so the right data can come only from the table that was current
    // when this database was last in use.
    ASSERT_EQ(select_database(path("a.tdb")), DB_OK);
    EXPECT_EQ(record_data(1), "from a");
    ASSERT_EQ(select_database(path("b.tdb")), DB_OK);
    EXPECT_EQ(record_data(1), "from b");
    close_database();
    // a.tdb was never closed and is still held, yet closing b.tdb does not make it current again.
    EXPECT_THROW(table_list(), fatal_error);  // none is current after close
    close_database();                         // and closing again does nothing
}

TEST_F(Operations, TablesKeepTheirOrderOfCreationThroughRenameAndDelete) {
    ASSERT_EQ(create_database(path("t.tdb")), DB_OK);
    run_steps({
        {"create beta", [] { return create_table("beta"); }, DB_OK},
        {"create alpha", [] { return create_table("alpha"); }, DB_OK},
        {"create Settings", [] { return create_table("Settings"); }, DB_OK},
        {"create settings", [] { return create_table("settings"); }, DB_OK},
        {"create the empty name", [] { return create_table(""); }, DB_OK},
        {"create alpha again", [] { return create_table("alpha"); }, DB_EXISTS_ALREADY},
        {"select alpha", [] { return select_table("alpha"); }, DB_OK},
        {"select Alpha", [] { return select_table("Alpha"); }, DB_OPEN_FAIL},
        {"select a name with a blank", [] { return select_table("alpha "); }, DB_OPEN_FAIL},
    });
    // Names are compared byte by byte, so Settings and settings are two tables, and the empty name
    // is a table like the others.
    EXPECT_EQ(table_list(), (std::vector<std::string>{"beta", "alpha", "Settings", "settings", ""}));

    // A failed create or select leaves alpha selected.
    insert_record("in alpha", "");
    rename_table("alpha", "Alpha");
    EXPECT_EQ(table_size(), 1);  // the renamed table stays selected
    // Deleting a name that does not exist changes nothing, whereas the empty name on the next line
    // is a real table and goes.
    delete_table("no such table");
    delete_table("");
    EXPECT_EQ(table_list(), (std::vector<std::string>{"beta", "Alpha", "Settings", "settings"}));

    ASSERT_EQ(select_database(path("t.tdb")), DB_OK);
    close_database();
    ASSERT_EQ(open_database(path("t.tdb")), DB_OK);
    EXPECT_EQ(table_list(), (std::vector<std::string>{"beta", "Alpha", "Settings", "settings"}));
    ASSERT_EQ(select_table("Alpha"), DB_OK);
    EXPECT_EQ(record_key(1), "in alpha");
    delete_table("Alpha");
    EXPECT_THROW(table_size(), fatal_error);  // the deleted table was current
    ASSERT_EQ(create_table("Alpha"), DB_OK);
    EXPECT_EQ(table_size(), 0);  // a new table of the old name starts empty
}

TEST_F(Operations, RecordsAreNumberedInUnsignedByteOrderOfTheirKeys) {
    std::string file = path("k.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("keys");
    // Expected order: by unsigned byte, a prefix before the longer key. The
    // keys from the 15th on share their first eight bytes, counting the zeros
    // past the end of a shorter key, and differ only after them.
    const std::string ff7(7, '\xff'), ff8(8, '\xff');
    // Built by count, because a literal "\0" passed without a length would end at its first byte
    // and give the empty key.
    const std::string zero(1, '\0');
    const std::vector<std::string> sorted = {
        "", zero, std::string("\0\0", 2), "B", "Zebra", "a", "a\tb", "ab", "apple", "b",
        "\x7f", "\x80", "\xe9t\xe9", "\xff",
        ff7, ff7 + zero, ff7 + zero + zero, ff7 + zero + "z", ff8, ff8 + zero, ff8 + "a", ff8 + "b", ff8 + "\xff"};
    std::vector<std::string> shuffled = sorted;
    // Inserting in mixed order shows that the numbering comes from the keys and not from their
    // arrival; the fixed seed repeats the same order on each run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const std::string& key : shuffled) ASSERT_EQ(insert_record(key, "data of " + key), DB_OK);
    // The refused data "again" must not replace the old, which the record_data checks below would
    // show.
    for (const std::string& key : shuffled) EXPECT_EQ(insert_record(key, "again"), DB_EXISTS_ALREADY);

    // A positive result is the number of the key, counted from 1; a negative one is minus the
    // number the key would get if inserted. "A" sorts after the empty key and the two keys of zero
    // bytes, so it would be fourth: -4. As counting starts at 1, a missing key never gives 0, even
    // in an empty table.
    struct lookup {
        std::string key;
        int expected;
    };
    const std::vector<lookup> lookups = {
        {"", 1},       {"B", 4},         {"ab", 8},          {"\xff", 14},
        {"A", -4},     {"Zebr", -5},     {"Zebras", -6},     {"aa", -8},
        {"c", -11},    {"\xfe", -14},    {std::string("\xff\0", 2), -15}, {std::string(1, '\1'), -4},
        {ff7 + zero, 16}, {ff8, 19}, {ff8 + "b", 22},
        {ff7 + std::string(3, '\0'), -18}, {ff7 + "\x01", -19}, {ff8 + "a" + zero, -22},
        {ff8 + "c", -23}, {ff8 + "\xff" + zero, -24},
    };
    // As made, and as the file's log gives them again.
    for (const char* when : {"made", "reopened"}) {
        SCOPED_TRACE(when);
        // Must hold before the loop, which uses the table's size to index into sorted.
        ASSERT_EQ(table_size(), int(sorted.size()));
        for (int k = 1; k <= table_size(); ++k) {
            EXPECT_EQ(record_key(k), sorted[k - 1]) << k;
            EXPECT_EQ(record_data(k), "data of " + sorted[k - 1]) << k;
        }
        for (const lookup& l : lookups) EXPECT_EQ(find_key(l.key), l.expected) << testing::PrintToString(l.key);
        // Closing at the end of the round makes the second one read what was rebuilt from the
        // file, and leaves the file open for create_table after the loop.
        close_database();
        ASSERT_EQ(open_database(file), DB_OK);
        ASSERT_EQ(select_table("keys"), DB_OK);
    }

    create_table("empty");
    EXPECT_EQ(find_key("anything"), -1);
    EXPECT_EQ(table_size(), 0);
}

TEST_F(Operations, DataIsGivenBackUnchangedAndSurvivesReopening) {
    std::string file = path("d.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("Settings");
    const std::vector<std::pair<std::string, std::string>> records = {
        {"App Name", "  leading and trailing blanks  "},
        {"Lines", "first\r\nsecond\nthird\r"},
        {"Nul", std::string("a\0b\0", 4)},
        {"Password", ""},
        {"Umlaut", "\xc3\xa4\xc3\xb6\xc3\xbc"},
    };
    for (const auto& [key, data] : records) insert_record(key, data);
    // Numbers follow the key order and shift with inserts and deletes, so each change looks its
    // key up afresh.
    replace_data(find_key("Password"), "secret");
    replace_data(find_key("Lines"), "");
    replace_data(find_key("Lines"), "again\n");
    // The key is deleted and then inserted with other data; after reopening, neither the deletion
    // nor the first value may win over the last insert.
    delete_record(find_key("Nul"));
    insert_record("Nul", "back");

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(select_table("Settings"), DB_OK);
        EXPECT_EQ(table_size(), 5);
        EXPECT_EQ(record_data(find_key("App Name")), "  leading and trailing blanks  ");
        EXPECT_EQ(record_data(find_key("Lines")), "again\n");
        EXPECT_EQ(record_data(find_key("Nul")), "back");
        EXPECT_EQ(record_data(find_key("Password")), "secret");
        EXPECT_EQ(record_data(find_key("Umlaut")), "\xc3\xa4\xc3\xb6\xc3\xbc");
        close_database();
        ASSERT_EQ(open_database(file), DB_OK);
    }
}

TEST_F(Operations, ItemsUpTo64MiBAreKept) {
    std::string file = path("big.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("big");
    std::string data(64u << 20, 'x');
    // Different first and last bytes make a shifted or shortened value unequal to the original.
    data.front() = 'A';
    data.back() = 'Z';
    ASSERT_EQ(insert_record("k", data), DB_OK);
    close_database();
    ASSERT_EQ(open_database(file), DB_OK);
    ASSERT_EQ(select_table("big"), DB_OK);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two values of 64 MiB.
    EXPECT_TRUE(record_data(1) == data);
}

struct compaction_case {
    const char* what;
    int empty_tables;  // made in one batch first: a log smaller than its snapshot
};

// A replaced value and a deleted record; compact_database leaves no byte of
// either in the file, and a crash at any of its writes loses nothing.
TEST_F(Operations, CompactingLeavesNoByteOfWhatWasReplacedOrDeleted) {
    const std::string replaced = "the-replaced-secret-0451";
    const std::string deleted_key = "the-deleted-key-7727";
    const std::string deleted = "the-deleted-secret-9163";
    const std::vector<compaction_case> cases = {
        {"a log larger than its snapshot", 0},
        {"a log smaller than its snapshot", 400},
    };
    std::string file = path("c.tdb");
    for (const compaction_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its file here, and create_database refuses a path that exists.
        std::filesystem::remove(file);
        ASSERT_EQ(create_database(file), DB_OK);
        if (c.empty_tables > 0) {
            begin_batch();
            for (int i = 0; i < c.empty_tables; ++i) create_table(std::to_string(i));
            commit_batch();
        }
        create_table("Settings");
        insert_record("Password", replaced);
        replace_data(1, "now");
        insert_record(deleted_key, deleted);
        delete_record(find_key(deleted_key));
        testdb::model live = testdb::read_database();
        close_database();
        const std::string start = testdb::read_file(file);
        // Without this the searches at the end would prove nothing, since the old value might
        // never have been in the file.
        ASSERT_NE(start.find(replaced), std::string::npos);

        // Each round starts from the same bytes and crashes one write later than the round before.
        // The loop ends with the first round in which the compaction finishes before reaching its
        // crash point.
        for (long long crash = 0;; ++crash) {
            SCOPED_TRACE("crash at write " + std::to_string(crash));
            testdb::write_file(file, start);
            ASSERT_EQ(open_database(file), DB_OK);
            // Armed after the open, so that the crash point counts from the compaction and not
            // from writes made while opening.
            io::fault::reset();
            io::fault::crash_at(crash, 7);
            compact_database();
            // Read before the reset below, which has to come before the file is opened again so
            // that the reopening runs without the simulated crash.
            bool crashed = io::fault::crashed();
            close_database();
            io::fault::reset();
            ASSERT_EQ(open_database(file), DB_OK);
            EXPECT_EQ(testdb::read_database(), live);
            if (!crashed) {
                close_database();
                break;
            }
            compact_database();  // a compaction cut short is finished by the next
            close_database();
        }
        // The loop was left by the round whose compaction ran to its end, so these are the bytes
        // of that one.
        const std::string bytes = testdb::read_file(file);
        EXPECT_EQ(bytes.find(replaced), std::string::npos);
        EXPECT_EQ(bytes.find(deleted_key), std::string::npos);
        EXPECT_EQ(bytes.find(deleted), std::string::npos);
        // A live key is found as plain bytes, which shows that the searches above could have found
        // the old ones.
        EXPECT_NE(bytes.find("Password"), std::string::npos);
        ASSERT_EQ(open_database(file), DB_OK);
        EXPECT_EQ(testdb::read_database(), live);
        close_database();
    }
}

}  // namespace
