// Record access and the tree fill, on real help files in a temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include "editor/editor.h"
#include "editor/helpfile.h"
#include "support.h"
#include "tabledb/tabledb.h"

namespace {

using support::Tables;

// A help file written into the folder and held open by the test as the
// current database, as a command holds the editor's file.
class HelpFileTest : public support::EditorTest {
protected:
    // Empty means that the test holds no file, and TearDown() then has nothing to close.
    std::string path;

    void open(const Tables& tables) {
        path = dir.path("help.tdb");
        support::write_file(path, tables);
        // Leaves the file open and current, which the editor functions under test rely on, as they
        // take no path.
        ASSERT_EQ(tabledb::open_database(path), tabledb::DB_OK);
    }
    void TearDown() override {
        // close_database() works on the current database, so the file is selected first. This
        // comes before the base class's TearDown(), while the test's folder is still in use.
        if (!path.empty() && tabledb::select_database(path) == tabledb::DB_OK) tabledb::close_database();
        support::EditorTest::TearDown();
    }
    // The file as another program would find it.
    Tables on_disk() {
        // Closes the file, reads it from the disk and opens it again, so later steps and
        // TearDown() still find it held. A file that cannot be read gives empty Tables, which
        // fails the caller's comparison instead of stopping the test.
        EXPECT_EQ(tabledb::select_database(path), tabledb::DB_OK);
        tabledb::close_database();
        auto tables = support::read_file(path);
        EXPECT_EQ(tabledb::open_database(path), tabledb::DB_OK);
        return tables.value_or(Tables{});
    }
};

support::Table topic(const std::string& name, std::vector<support::Record> subjects = {}) {
    return {name, std::move(subjects)};
}

struct FillCase {
    const char* name;
    Tables topics;
    // Expected tree from top to bottom, with subjects indented by two blanks.
    std::vector<std::string> lines;
};

TEST_F(HelpFileTest, TreeFillShowsTopicsAndSubjectsInCharacterCodeOrder) {
    // Codes are compared as unsigned values: the blank (32) comes first, "Z" (90) before "a" (97),
    // and the byte e9 (233) last. A signed comparison would put that byte first.
    const FillCase cases[] = {
        {"only Settings", {}, {}},
        {"Settings left out, any other case kept",
         {topic("beta"), topic("alpha"), topic("settings"), topic("Alpha")},
         {"Alpha", "alpha", "beta", "settings"}},
        {"subjects in key order",
         {topic("Topic", {{"b", ""}, {"B", ""}, {"a", ""}})},
         {"Topic", "  B", "  a", "  b"}},
        {"a topic without subjects has no children",
         {topic("Empty"), topic("Full", {{"one", "1"}, {"two", "2"}})},
         {"Empty", "Full", "  one", "  two"}},
        {"blanks and other bytes compared by their codes",
         {topic("trail "), topic("\xe9t\xe9"), topic(" lead"), topic("Zebra", {{"%s", ""}, {"\"q\"", ""}}),
          topic("apple")},
         {" lead", "Zebra", "  \"q\"", "  %s", "apple", "trail ", "\xe9t\xe9"}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        open(support::help_file("", "", c.topics));
        // The window is shared by all rounds, so lines from the case before have to go first.
        tk::treeDeleteAll(editor::TopicTV);
        editor::fill_tree(editor::TopicTV);
        EXPECT_EQ(support::tree_lines(editor::TopicTV), c.lines);
        tabledb::close_database();
        // Tells TearDown() that this round's file is already closed.
        path.clear();
    }
}

TEST_F(HelpFileTest, TreeFillExpandsEveryTopicAndLeavesTheLastTopicCurrent) {
    // The topics are given as B, A on purpose: the last one in order is B, not the last one
    // listed.
    open(support::help_file("", "", {topic("B", {{"b1", "x"}}), topic("A", {{"a1", "y"}, {"a2", "z"}})}));
    tk::treeDeleteAll(editor::TopicTV);
    editor::fill_tree(editor::TopicTV);
    HWND tree = tk::getHandle(editor::TopicTV);
    // Walks the top level only, as the items there are the topics.
    for (auto item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
        EXPECT_TRUE(TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED);
    // The key b1 exists in B alone, so finding it proves which table is current.
    EXPECT_EQ(tabledb::find_key("b1"), 1) << "B, the last topic in order, is the current table";
}

TEST_F(HelpFileTest, LoadGivesTheSubjectsTextOrTheEmptyText) {
    const std::string text = "  leading and trailing blanks  \r\nsecond line\r\n\r\n%s %d \"quoted\" \xe9\xfc\r\n";
    open(support::help_file("", "", {topic("Intro", {{"Start", text}, {"Empty", ""}})}));
    tk::Id tree = editor::TopicTV;
    tk::treeDeleteAll(tree);
    // The tree is built by hand instead of filled, so that it can hold items with no record behind
    // them. The last argument is the parent item, with 0 for the top level.
    int intro = tk::treeAdd(tree, "Intro", 0);
    int start = tk::treeAdd(tree, "Start", intro);
    int empty = tk::treeAdd(tree, "Empty", intro);
    int missing = tk::treeAdd(tree, "Gone", intro);
    // "Start" exists under Intro, so a lookup that ignored the parent topic would wrongly find its
    // text.
    int elsewhere = tk::treeAdd(tree, "Start", tk::treeAdd(tree, "No such topic", 0));
    struct LoadCase {
        const char* name;
        int item;
        std::string expected;
    };
    const LoadCase cases[] = {
        {"a subject", start, text},      {"a subject with the empty text", empty, ""},
        {"item 0", 0, ""},               {"a topic", intro, ""},
        {"a missing record", missing, ""}, {"a missing table", elsewhere, ""},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editor::load_subject_text(c.item), c.expected);
    }
}

TEST_F(HelpFileTest, SaveReplacesOnlyAnExistingRecord) {
    open(support::help_file("", "", {topic("Intro", {{"Start", "old"}})}));
    tk::Id tree = editor::TopicTV;
    tk::treeDeleteAll(tree);
    int intro = tk::treeAdd(tree, "Intro", 0);
    int start = tk::treeAdd(tree, "Start", intro);
    int gone = tk::treeAdd(tree, "Gone", intro);
    int elsewhere = tk::treeAdd(tree, "Start", tk::treeAdd(tree, "Other", 0));

    const std::string text = " new text \r\n  with lines and %s\r\n";
    editor::save_subject_text(start, text);
    // None of these has a record to replace: no item, a topic, a missing subject and a missing
    // topic. Saving must not create one.
    for (int item : {0, intro, gone, elsewhere}) editor::save_subject_text(item, "must not land");

    // Compares the whole file, so a stray table or record would show as well.
    EXPECT_EQ(on_disk(), support::help_file("", "", {topic("Intro", {{"Start", text}})}));
}

TEST_F(HelpFileTest, SaveAndLoadKeepALongTextWhole) {
    std::string text;
    // Adds up to 488,890 bytes, so a limit of 64 KB anywhere on the way would cut the text.
    for (int line = 0; line < 20000; ++line) text += "line " + std::to_string(line) + " \t with a tab\r\n";
    open(support::help_file("", "", {topic("Intro", {{"Start", ""}})}));
    tk::treeDeleteAll(editor::TopicTV);
    int intro = tk::treeAdd(editor::TopicTV, "Intro", 0);
    int start = tk::treeAdd(editor::TopicTV, "Start", intro);
    editor::save_subject_text(start, text);
    EXPECT_EQ(editor::load_subject_text(start), text);
}

TEST_F(HelpFileTest, SettingsAreReadAndWrittenInTheCurrentTable) {
    open({{"Settings", {{"Password", ""}}}});
    // The setting functions work on whichever table is current, so Settings has to be selected
    // first.
    ASSERT_EQ(tabledb::select_table("Settings"), tabledb::DB_OK);
    EXPECT_EQ(editor::get_setting("App Name"), "") << "a missing record reads as the empty text";
    // Unlike save_subject_text(), this adds the record when it is missing; the second call below
    // replaces it.
    editor::put_setting("App Name", " First %s ");
    EXPECT_EQ(editor::get_setting("App Name"), " First %s ");
    editor::put_setting("App Name", "Second");
    // An empty value is stored as a record and does not remove it, as the comparison with the disk
    // shows.
    editor::put_setting("Password", "");
    EXPECT_EQ(editor::get_setting("App Name"), "Second");
    EXPECT_EQ(on_disk(), (Tables{{"Settings", {{"App Name", "Second"}, {"Password", ""}}}}));
}

}  // namespace
