// tools/helpfile: a help file built from a source, dumped and built again is
// the same file; the built file holds what the source says.
#include "process.h"
#include "support.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

class Helpfile : public testdb::Folder {
protected:
    // Returns the program's exit code: 0 for success, 1 for a refused input, 2 for an unknown
    // command. `out` names the file that receives the dump's text, since "dump" is given no output
    // path of its own.
    int helpfile(const std::vector<std::string>& args, const std::string& out = "") {
        return testproc::run(testproc::program_path("helpfile"), args, out);
    }
};

// Escapes are doubled here so that the program, not the C++ compiler, decodes them. A lone "|" is
// an empty line of text, and the final one after "| x" gives the data "x\n", because lines are
// joined by newlines with none added at the end.
const char* source =
    "# A help file with every kind of line.\n"
    "table Getting started\r\n"
    "record Opening\n"
    "| Choose \"Open...\" in the File menu.\n"
    "|\n"
    "|   Indented, with a tab:\\t and a backslash: \\\\\n"
    "\n"
    "record Creating\n"
    "| Choose \"New...\".\\r\n"
    "record Empty\n"
    "table Settings\n"
    "record App Name\n"
    "| My Application\\x20\n"
    "table b\\x00\\xff\n"
    "record \\n\n"
    "| x\n"
    "|\n";

TEST_F(Helpfile, BuildDumpBuildGivesTheSameFile) {
    std::string src = path("help.txt"), first = path("first.tdb"), dumped = path("dump.txt"), second = path("second.tdb");
    testdb::write_file(src, source);
    ASSERT_EQ(helpfile({"build", src, first}), 0);
    ASSERT_EQ(helpfile({"dump", first}, dumped), 0);
    ASSERT_EQ(helpfile({"build", dumped, second}), 0);
    // The dump may differ from the hand-written source, so the comparison is between the two built
    // files, and then between the two dumps.
    EXPECT_TRUE(testdb::read_file(first) == testdb::read_file(second));
    std::string again = path("dump2.txt");
    ASSERT_EQ(helpfile({"dump", second}, again), 0);
    EXPECT_EQ(testdb::read_file(again), testdb::read_file(dumped));

    ASSERT_EQ(open_database(first), DB_OK);
    // Tables keep the source's order while records come out sorted by key, so "Opening" moves from
    // first to last. The missing "Password" is added to Settings. The explicit length 3 keeps the
    // zero byte, at which a plain literal would end.
    const testdb::model expected{{
        {"Getting started",
         {{"Creating", "Choose \"New...\".\r"},
          {"Empty", ""},
          {"Opening", "Choose \"Open...\" in the File menu.\n\n  Indented, with a tab:\t and a backslash: \\"}}},
        {"Settings", {{"App Name", "My Application "}, {"Password", ""}}},
        {std::string("b\0\xff", 3), {{"\n", "x\n"}}},
    }};
    EXPECT_EQ(testdb::read_database(), expected);
}

// With no Settings table in the source, one is put before "Topic", its two records empty.
TEST_F(Helpfile, ASourceWithoutSettingsGetsThemFirst) {
    std::string src = path("plain.txt"), out = path("plain.tdb");
    testdb::write_file(src, "table Topic\nrecord Subject\n| Text\n");
    ASSERT_EQ(helpfile({"build", src, out}), 0);
    ASSERT_EQ(open_database(out), DB_OK);
    const testdb::model expected{{{"Settings", {{"App Name", ""}, {"Password", ""}}}, {"Topic", {{"Subject", "Text"}}}}};
    EXPECT_EQ(testdb::read_database(), expected);
}

TEST_F(Helpfile, AFaultySourceIsRefusedAndTheOutputLeftAlone) {
    // In order: two lines out of place, a repeated table, a repeated key, an unknown keyword, an
    // unknown escape, \x with a single digit, and a backslash with nothing after it.
    const std::vector<std::string> faulty = {
        "record before any table\n",
        "| text before any record\n",
        "table T\ntable T\n",
        "table T\nrecord k\nrecord k\n",
        "topic T\n",
        "table T\nrecord \\q\n",
        "table T\nrecord \\x4\n",
        "table T\nrecord ends in a backslash\\\n",
    };
    std::string out = path("out.tdb");
    // The output exists beforehand, so a build that emptied or removed it before finding the fault
    // would be noticed.
    testdb::write_file(out, "was here");
    for (const std::string& text : faulty) {
        SCOPED_TRACE(text);
        std::string src = path("faulty.txt");
        testdb::write_file(src, text);
        EXPECT_EQ(helpfile({"build", src, out}), 1);
        EXPECT_EQ(testdb::read_file(out), "was here");
    }
    EXPECT_EQ(helpfile({"dump", out}, path("dump.txt")), 1);  // not a database
    EXPECT_EQ(helpfile({"frobnicate"}), 2);
}

}  // namespace
