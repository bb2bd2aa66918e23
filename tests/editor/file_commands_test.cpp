// File New and File Open end to end: real help files in a temporary folder,
// the file dialogs answered through the toolkit's seam, every message box and
// password prompt read and answered from inside its loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "editor/editor.h"
#include "editor/password.h"
#include "editor/prompt.h"
#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

namespace {

using support::Answer;
using support::Seen;
using support::Tables;

// What the editor shows and holds, compared before and after a command.
struct View {
    // `status` is read from the status bar and `file` from editor::current_file, so the two can
    // differ: after a New that failed on the editor's own file, the bar still shows the path while
    // `file` is empty.
    std::string caption, status, label, text, file;
    std::vector<std::string> tree;
    bool text_enabled = false;
    std::vector<bool> commands;  // Set Password, Clear Password, Set Application Name, New Topic
    bool operator==(const View&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, which is why it sits in View's own
// namespace; a failed EXPECT_EQ on two views then prints the fields in words rather than raw
// bytes.
void PrintTo(const View& v, std::ostream* out) {
    *out << "{caption \"" << v.caption << "\", status \"" << v.status << "\", file \"" << v.file << "\", label \""
         << v.label << "\", text \"" << v.text << "\"" << (v.text_enabled ? " enabled" : " disabled") << ", tree {";
    for (const std::string& line : v.tree) *out << "\"" << line << "\" ";
    *out << "}, commands";
    for (bool on : v.commands) *out << (on ? " on" : " off");
    *out << "}";
}

// Reads the live windows rather than the editor's own variables, apart from current_file, so a
// command that updates its state but forgets a window shows up as a difference.
View view() {
    using namespace editor;
    View v;
    v.caption = support::window_text(tk::getHandle(MainWin));
    v.status = support::window_text(tk::getHandle(MainStatus));
    v.label = support::window_text(tk::getHandle(SubjectLabel));
    v.text = support::window_text(tk::getHandle(SubjectText));
    v.file = current_file;
    v.tree = support::tree_lines(TopicTV);
    v.text_enabled = IsWindowEnabled(tk::getHandle(SubjectText)) != 0;
    // The order here has to stay that of View::commands and of the four flags in shown(): vectors
    // are compared position by position.
    for (tk::Id command : {Options_SetPass, Options_ClrPass, Options_SetAppName, Context_NewTopic})
        v.commands.push_back(tk::isEnabled(command));
    return v;
}

// How the editor shows a help file after a successful New or Open.
View shown(const std::string& path, const std::string& app_name, const std::vector<std::string>& tree) {
    // Aggregate initialization goes by the order of View's fields, so a field added or moved there
    // has to be followed here. The path stands twice, once for the status bar and once for
    // current_file. Label and text are empty and the text box is disabled, while all four commands
    // are on. For "Untitled" the caption is "Tomecraft - Untitled".
    return {"Tomecraft - " + app_name, path, "", "", path, tree, false, {true, true, true, true}};
}

// What New has to write: an empty password record, the application name "Untitled" and no topics.
// Tests compare it with the tables read back from the disk.
Tables fresh() { return support::help_file("", "Untitled", {}); }

// Whether this process holds the file; the editor's file is current again after.
bool held(const std::string& path) {
    // The question is put by selecting the database, which makes it the current one when it
    // succeeds. The next line therefore selects the editor's file again; with no file in the
    // editor there is nothing to go back to, and a held `path` stays selected.
    bool holds = tabledb::select_database(path) == tabledb::DB_OK;
    if (!editor::current_file.empty()) tabledb::select_database(editor::current_file);
    return holds;
}

// `unexpected` is checked along with the looks of the box, so a box that came up without a
// prepared answer fails here even when its text is right.
void expect_box(const Seen& seen, const std::string& text) {
    EXPECT_EQ(seen.kind, Seen::MessageBox);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.title, "Database Error");
    EXPECT_EQ(seen.icon, "exclamation");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_FALSE(seen.unexpected);
}

void expect_password_prompt(const Seen& seen) {
    EXPECT_EQ(seen.kind, Seen::Prompt);
    EXPECT_EQ(seen.title, "Password Protected");
    EXPECT_EQ(seen.text, "Please enter a password to edit this file");
    // The prompt has to start empty, with nothing left over from a password typed earlier.
    EXPECT_EQ(seen.initial, "");
    EXPECT_NE(seen.password_char, 0) << "the password is masked";
    EXPECT_FALSE(seen.unexpected);
}

// A password record that is quick to check: the tests' own iteration count.
std::string quick_record(const std::string& password) { return editor::password_record(password, 1000); }

// Public, so that the tables of cases can prepare their files with it.
class FileCommandsTest : public support::EditorTest {
public:
    // One topic with one record: the tree shows it as "Old" and "  one", and the table list as
    // "Settings" and "Old". The helpers below rely on exactly these names.
    const Tables previous_tables = support::help_file("", "Previous", {{"Old", {{"one", "1"}}}});
    // Empty until open_previous() first runs, so a test or a case that uses this path has to call
    // that first.
    std::string previous;

    // A help file in the folder.
    std::string make(const std::string& name, const Tables& tables) {
        std::string path = dir.path(name);
        support::write_file(path, tables);
        return path;
    }
    // A File command with its dialog answering `chosen`, the dialogs that come
    // up answered in order; gives what they showed.
    std::vector<Seen> run(tk::Id command, const std::string& chosen, const std::vector<Answer>& answers = {}) {
        // The dialog's answer has to be in place before the click, because the command runs its
        // dialogs from within the click. A run that brought up no box or prompt gives an empty
        // list, which is how tests check that nothing was asked.
        support::answer_file_dialogs({chosen});
        return support::answering(answers, [&] { support::click(command); });
    }
    // The editor has a file open and shown before the command under test.
    void open_previous() {
        // The file is made once per test; later calls open the same file again. By then the editor
        // must have moved on to another file, since opening the one it already has brings up a box
        // and the next check fails.
        if (previous.empty()) previous = make("previous.tdb", previous_tables);
        // A failed ASSERT leaves only this helper, not the test that called it, and the test goes
        // on from there.
        ASSERT_TRUE(run(editor::File_Open, previous).empty());
        ASSERT_EQ(view(), shown(previous, "Previous", {"Old", "  one"}));
    }
    void expect_previous_kept(const View& before) {
        // The view alone would not tell whether a failed command left some other database selected
        // behind the windows, so the table list of the current database is checked as well.
        EXPECT_EQ(view(), before);
        EXPECT_EQ(tabledb::table_list(), (std::vector<std::string>{"Settings", "Old"}))
            << "the previous file is the current database";
    }
    void expect_previous_closed() {
        // Closed means two things here: the process no longer holds the file, and its tables on
        // the disk are those it was made with.
        EXPECT_FALSE(held(previous));
        EXPECT_EQ(support::read_file(previous), previous_tables);
    }
};

// --- File New -------------------------------------------------------------------

TEST_F(FileCommandsTest, NewMakesAFreshHelpFileAtTheCompletedPath) {
    struct NewCase {
        const char* typed;
        const char* made;
    };
    // ".tdb" is added unless the name already ends in it, in any letter case: "GUIDE.TDB" stays,
    // "notes.txt" becomes "notes.txt.tdb". The last name shows that outer blanks and a non-ASCII
    // byte survive, and that percent marks are not taken as a format.
    const NewCase cases[] = {
        {"help", "help.tdb"},
        {"GUIDE.TDB", "GUIDE.TDB"},
        {"notes.txt", "notes.txt.tdb"},
        {"My Help.Tdb", "My Help.Tdb"},
        {" caf\xe9 100% %s %d ", " caf\xe9 100% %s %d .tdb"},
    };
    open_previous();
    // Follows the file the editor had before each New, so every round checks that the file of the
    // round before was let go, not just the first one.
    std::string before = previous;
    for (const NewCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string path = dir.path(c.made);
        EXPECT_TRUE(run(editor::File_New, dir.path(c.typed)).empty());
        // One dialog was asked for, and it was the save dialog: true stands for saving, and the
        // Open tests expect false.
        EXPECT_EQ(support::file_dialogs_asked(), std::vector<bool>{true});
        EXPECT_EQ(view(), shown(path, "Untitled", {}));
        EXPECT_EQ(tabledb::table_list(), std::vector<std::string>{"Settings"}) << "the new file is current";
        EXPECT_TRUE(held(path));
        EXPECT_FALSE(held(before)) << "the file before is closed";
        EXPECT_EQ(support::read_file(path), fresh());
        before = path;
    }
    EXPECT_EQ(support::read_file(previous), previous_tables);
}

TEST_F(FileCommandsTest, NewOnTheEditorsOwnFileMakesItAfresh) {
    open_previous();
    // The dialog gives the full name, so no question follows. The old topic "Old" has to be gone
    // from the tree and from the disk.
    EXPECT_TRUE(run(editor::File_New, previous).empty());
    EXPECT_EQ(view(), shown(previous, "Untitled", {}));
    EXPECT_EQ(support::read_file(previous), fresh());
}

TEST_F(FileCommandsTest, NewAsksBeforeReplacingAFileThatOnlyTheCompletedNameNames) {
    const Tables theirs = support::help_file("", "Theirs", {{"Kept", {{"safe", "text"}}}});
    const std::string path = make("help.tdb", theirs);
    // Taken as raw bytes, since a file rewritten with equal tables would still count as touched.
    const std::string bytes = support::file_bytes(path);
    open_previous();
    const View before = view();

    // The save dialog saw only "help", which does not exist, so it had no reason to ask. The name
    // becomes "help.tdb" afterwards, and that file does exist, so the editor has to put the
    // question itself.
    auto seen = run(editor::File_New, dir.path("help"), {support::box_no()});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(seen[0].title, "Tomecraft");
    EXPECT_EQ(seen[0].icon, "exclamation");
    EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
    // With No as the default button, pressing Enter without reading does not replace the file.
    EXPECT_EQ(seen[0].default_button, "&No");
    expect_previous_kept(before);
    EXPECT_EQ(support::file_bytes(path), bytes) << "No leaves the file as it was";

    // The same command again, now answered with Yes: the file is replaced, and only now is the
    // previous one closed.
    seen = run(editor::File_New, dir.path("help"), {support::box_yes()});
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(view(), shown(path, "Untitled", {}));
    EXPECT_EQ(support::read_file(path), fresh());
    expect_previous_closed();
}

TEST_F(FileCommandsTest, NewAsksNothingMoreWhenTheTypedNameWasAskedAbout) {
    const std::string path = make("typed.tdb", support::help_file("", "Theirs", {{"Gone", {}}}));
    EXPECT_TRUE(run(editor::File_New, path).empty()) << "the save dialog itself asked about this name";
    EXPECT_EQ(support::read_file(path), fresh());
}

TEST_F(FileCommandsTest, NewAsksBeforeReplacingTheEditorsOwnFileByTheCompletedName) {
    open_previous();
    const View before = view();
    // "previous" completes to the file the editor has open. The question has to come before that
    // file is closed, so that No leaves it open, shown and held.
    auto seen = run(editor::File_New, dir.path("previous"), {support::box_no()});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, previous + " already exists.\nDo you want to replace it?");
    expect_previous_kept(before);
    EXPECT_TRUE(held(previous));
}

TEST_F(FileCommandsTest, NewThatCannotCreateTheFileKeepsThePreviousFile) {
    struct Blocked {
        const char* name;
        // Sets up the obstacle and gives the path to type. It takes the fixture because it needs
        // the test's folder and make().
        std::function<std::string(FileCommandsTest&)> block;
    };
    const Blocked cases[] = {
        {"a read-only file",
         [](FileCommandsTest& t) {
             std::string path = t.make("read-only.tdb", support::help_file("", "Theirs", {}));
             // Windows refuses to open a file with this attribute for writing, so the create fails
             // although the file and its folder are there.
             SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
             return path;
         }},
        {"a folder that is not there", [](FileCommandsTest& t) { return t.dir.path("no such folder\\help.tdb"); }},
    };
    open_previous();
    // One view serves both cases, because a New that fails has to leave the editor just as it was.
    const View before = view();
    for (const Blocked& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.block(*this);
        const std::string bytes = support::file_bytes(path);
        auto seen = run(editor::File_New, path, {support::box_ok()});
        ASSERT_EQ(seen.size(), 1u);
        expect_box(seen[0], "Could not create database file:\n" + path);
        expect_previous_kept(before);
        EXPECT_EQ(support::file_bytes(path), bytes);
    }
}

TEST_F(FileCommandsTest, NewOnAFileHeldByAnotherProcessFails) {
    const std::string path = make("held.tdb", support::help_file("", "Theirs", {{"Kept", {}}}));
    support::HeldByOtherProcess other(path);
    // Without this check, a helper that failed to take the file would let New succeed, and the
    // failures below would point at the wrong cause.
    ASSERT_TRUE(other.holding());
    open_previous();
    const View before = view();
    auto seen = run(editor::File_New, path, {support::box_ok()});
    ASSERT_EQ(seen.size(), 1u);
    expect_box(seen[0], "Could not create database file:\n" + path);
    expect_previous_kept(before);
}

// The editor's own file has to be closed before it can be made again, so when making it fails
// there is no open file to fall back on. The editor then has an empty tree, no current file and
// the four commands off.
TEST_F(FileCommandsTest, NewOnTheEditorsOwnFileThatCannotBeMadeAgainLeavesTheEditorWithoutAFile) {
    open_previous();
    // The attribute is set while the editor has the file open. It does not disturb the handle
    // already open, but it blocks the next opening for writing, which is the one New needs.
    ASSERT_TRUE(SetFileAttributesA(previous.c_str(), FILE_ATTRIBUTE_READONLY));
    auto seen = run(editor::File_New, previous, {support::box_ok()});
    ASSERT_EQ(seen.size(), 1u);
    expect_box(seen[0], "Could not create database file:\n" + previous);
    // The caption and the status bar keep what they showed.
    EXPECT_EQ(view(), (View{"Tomecraft - Previous", previous, "", "", "", {}, false, {false, false, false, false}}));
    EXPECT_FALSE(held(previous));
    SetFileAttributesA(previous.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The old tables are still there, so the failed create did not empty the file first.
    EXPECT_EQ(support::read_file(previous), previous_tables);
}

// A crash at any write of New (the process gone, everything after that write
// lost) leaves a file that does not open as a database at all, or a whole
// help file: never a database without its Settings.
TEST_F(FileCommandsTest, CrashDuringNewLeavesNoHalfMadeHelpFile) {
    namespace fault = tabledb::io::fault;
    const std::string path = dir.path("crashed.tdb");
    int crashes = 0, refused = 0;
    // `write` is the number of the write that crashes. The loop has no upper bound of its own: it
    // ends at the first number past New's last write, where no crash happens and the test returns.
    for (long long write = 0;; ++write) {
        // How much of the crashing write still reaches the disk. Zero loses it whole; the others
        // can leave it torn.
        for (std::size_t keep : {std::size_t(0), std::size_t(13), std::size_t(64), std::size_t(100)}) {
            SCOPED_TRACE("write " + std::to_string(write) + " keeping " + std::to_string(keep) + " bytes");
            fault::reset();
            fault::crash_at(write, keep);
            // New reports nothing even when it crashes, since the lost writes do not come back as
            // errors. From the second round on crashed.tdb already exists, but its name is typed
            // in full, so no question comes up.
            EXPECT_TRUE(run(editor::File_New, path).empty());
            bool crashed = fault::crashed();
            // The order matters: the fault is still in force while the program starts over, so
            // anything written on closing is lost too. Only then is it lifted, so that the Open
            // below works on the file as the crash left it.
            support::start_program();  // the process is gone: its file closed
            fault::reset();
            if (!crashed) {
                // Both counts guard against an empty pass: if no write were ever hit, or no crash
                // left an unusable file, the loop would end early and prove nothing.
                EXPECT_GT(crashes, 0);
                EXPECT_GT(refused, 0) << "some crash fell before the group was on the disk";
                return;
            }
            ++crashes;
            auto seen = run(editor::File_Open, path, {support::box_ok()});
            // The answer is there in case a box comes up. No box means the file opened, and then
            // it has to be complete; otherwise the one box has to be the refusal.
            if (seen.empty()) {
                EXPECT_EQ(support::read_file(path), fresh()) << "a file that opens holds the whole Settings";
                EXPECT_EQ(view(), shown(path, "Untitled", {}));
            } else {
                ASSERT_EQ(seen.size(), 1u);
                ++refused;
                EXPECT_EQ(seen[0].text, "Could not open database file:\n" + path);
            }
            // Starts over once more so that the next New begins with no file open.
            support::start_program();
        }
    }
}

// --- File Open ------------------------------------------------------------------

TEST_F(FileCommandsTest, OpenShowsTheTopicsAndTheApplicationName) {
    struct AppCase {
        const char* name;
        std::vector<support::Record> settings;
        const char* caption_name;
    };
    // The name goes into the caption as it stands, blanks and percent marks included. An empty
    // name, a missing record and an empty Settings table all fall back to "Untitled".
    const AppCase cases[] = {
        {"named", {{"App Name", " Demo %s "}, {"Password", ""}}, " Demo %s "},
        {"empty name", {{"App Name", ""}, {"Password", ""}}, "Untitled"},
        {"no App Name record", {{"Password", ""}}, "Untitled"},
        {"no records at all", {}, "Untitled"},
    };
    for (const AppCase& c : cases) {
        SCOPED_TRACE(c.name);
        open_previous();
        // "Settings " with a blank at its end is an ordinary topic and shows in the tree; only the
        // exact name is left out. The tree is expected in byte order, capitals first: "Zeta"
        // before "alpha", and "B" before "a" and "b". A topic without records shows as a single
        // line.
        const Tables tables{{"Settings", c.settings},
                            {"Zeta", {{"B", "1"}, {"a", "2"}, {"b", "3"}}},
                            {"alpha", {}},
                            {"Settings ", {{"x", ""}}}};
        const std::string path = make(std::string(c.name) + ".tdb", tables);
        EXPECT_TRUE(run(editor::File_Open, path).empty());
        EXPECT_EQ(support::file_dialogs_asked(), std::vector<bool>{false});
        EXPECT_EQ(view(), shown(path, c.caption_name, {"Settings ", "  x", "Zeta", "  B", "  a", "  b", "alpha"}));
        EXPECT_EQ(tabledb::table_list().size(), 4u) << "the opened file is current";
        expect_previous_closed();
        EXPECT_EQ(support::read_file(path), tables) << "Open writes nothing";
    }
}

TEST_F(FileCommandsTest, OpenCompletesThePath) {
    const std::string path = make("help.tdb", support::help_file("", "Demo", {}));
    EXPECT_TRUE(run(editor::File_Open, dir.path("help")).empty());
    EXPECT_EQ(view(), shown(path, "Demo", {}));
    // Moves the editor to another file first, because help.tdb could not be opened again while the
    // editor still had it.
    EXPECT_TRUE(run(editor::File_New, dir.path("other.tdb")).empty());
    EXPECT_TRUE(run(editor::File_Open, dir.path("HELP.TDB")).empty()) << "the name as typed, in any letter case";
    // The path is kept as it was typed, not as the folder spells it.
    EXPECT_EQ(editor::current_file, dir.path("HELP.TDB"));
}

struct Refusal {
    const char* name;
    // Makes the file to be chosen; gives the path the dialog answers.
    std::function<std::string(FileCommandsTest&)> make;
    // In the order the dialogs come up: the password prompt first where there is one, then the
    // message box.
    std::vector<Answer> answers;
    bool asks_password;
    std::function<std::string(const std::string& path)> message;  // "" for none
};

std::string could_not_open(const std::string& path) { return "Could not open database file:\n" + path; }

// A database whose changes lie in frames of their own, so that damage to the
// first one is damage in the middle of the file, not a torn last write.
std::string make_damaged(FileCommandsTest& t) {
    std::string path = t.dir.path("damaged.tdb");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(tabledb::create_database(path), tabledb::DB_OK);
    tabledb::create_table("Settings");
    tabledb::insert_record("Password", "");
    tabledb::insert_record("App Name", "Damaged");
    tabledb::create_table("Topic");
    // Closed before its bytes are read and changed. Making this database took over the selection,
    // so the editor's file is selected again next; otherwise the check that the previous file is
    // current would fail because of this helper.
    tabledb::close_database();
    if (!editor::current_file.empty()) tabledb::select_database(editor::current_file);
    std::string bytes = support::file_bytes(path);
    // Flips a single bit in the sixth byte of the body, past the file header and the first frame's
    // head, so both of those stay intact.
    bytes[tabledb::format::header_size + tabledb::format::frame_head_size + 5] ^= 0x20;  // in the first frame's body
    support::write_bytes(path, bytes);
    return path;
}

TEST_F(FileCommandsTest, OpenRefusesWithTheMessageOfEachCaseAndKeepsThePreviousFile) {
    // The inner lambda captures name and record by value, because it runs long after this call has
    // returned.
    auto with_password = [](const char* name, std::string record) {
        return [name, record](FileCommandsTest& t) {
            return t.make(name, support::help_file(record, "Guarded", {{"Secret topic", {}}}));
        };
    };
    // Each of these cases needs two answers: one for the prompt, and an OK for the "Invalid
    // password" box that follows, even when the prompt was cancelled.
    auto typed = [](Answer::How how, const char* text) { return std::vector<Answer>{support::prompt_answer(how, text), support::box_ok()}; };
    const Refusal cases[] = {
        {"the dialog cancelled", [](FileCommandsTest&) { return std::string(); }, {}, false,
         [](const std::string&) { return std::string(); }},
        {"the editor's own file", [](FileCommandsTest& t) { return t.previous; }, {support::box_ok()}, false,
         [](const std::string& path) { return "File already open:\n" + path; }},
        {"the editor's own file in other letter case", [](FileCommandsTest& t) { return t.dir.path("PREVIOUS.TDB"); },
         {support::box_ok()}, false, could_not_open},
        {"a missing file whose name holds %s", [](FileCommandsTest& t) { return t.dir.path("100% %s %d.tdb"); },
         {support::box_ok()}, false, could_not_open},
        {"not a database",
         [](FileCommandsTest& t) {
             std::string path = t.dir.path("notes.tdb");
             support::write_bytes(path, "Just some notes.\r\nNot a database.\r\n");
             return path;
         },
         {support::box_ok()}, false, could_not_open},
        {"a damaged database", make_damaged, {support::box_ok()}, false, could_not_open},
        {"no Settings table",
         [](FileCommandsTest& t) { return t.make("plain.tdb", {{"settings", {{"Password", ""}}}, {"Topic", {}}}); },
         {support::box_ok()}, false, [](const std::string&) { return std::string("This is not a valid help database"); }},
        {"the password in other letter case", with_password("case.tdb", quick_record("Secret")),
         typed(Answer::Ok, "secret"), true, [](const std::string&) { return std::string("Invalid password"); }},
        {"the password without its blanks", with_password("blanks.tdb", quick_record(" Secret ")),
         typed(Answer::Enter, "Secret"), true, [](const std::string&) { return std::string("Invalid password"); }},
        {"a plain-text password in other letter case", with_password("plain-pw.tdb", "Plain"),
         typed(Answer::Ok, "plain"), true, [](const std::string&) { return std::string("Invalid password"); }},
        {"the hash record typed as the password", with_password("record.tdb", quick_record("Secret")),
         typed(Answer::Ok, quick_record("Secret").c_str()), true,
         [](const std::string&) { return std::string("Invalid password"); }},
        {"the password prompt cancelled", with_password("cancel.tdb", quick_record("Secret")),
         typed(Answer::Cancel, "Secret"), true, [](const std::string&) { return std::string("Invalid password"); }},
        {"the password prompt left with Escape", with_password("escape.tdb", quick_record("Secret")),
         typed(Answer::Escape, "Secret"), true, [](const std::string&) { return std::string("Invalid password"); }},
        {"the password prompt closed by its close box", with_password("closed.tdb", quick_record("Secret")),
         typed(Answer::CloseBox, "Secret"), true, [](const std::string&) { return std::string("Invalid password"); }},
    };
    open_previous();
    const View before = view();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are made only here, after open_previous(), so the cases that give the editor's
        // own path find it set.
        const std::string path = c.make(*this);
        // The editor's own file, by any letter case, is held with no sharing:
        // its tables are read in place instead of its bytes.
        const bool editors_own = lstrcmpiA(path.c_str(), previous.c_str()) == 0;
        const std::string bytes = editors_own ? "" : support::file_bytes(path);
        auto seen = run(editor::File_Open, path, c.answers);
        const std::string message = c.message(path);
        // One for the prompt and one for the box: a wrong password gives 2, a missing file 1, a
        // cancelled file dialog 0.
        ASSERT_EQ(seen.size(), (c.asks_password ? 1u : 0u) + (message.empty() ? 0u : 1u));
        if (c.asks_password) expect_password_prompt(seen[0]);
        // The box is the last thing shown, whether or not a prompt came before it.
        if (!message.empty()) expect_box(seen.back(), message);
        expect_previous_kept(before);
        if (editors_own) {
            EXPECT_EQ(support::read_file(previous), previous_tables);
        } else {
            EXPECT_EQ(support::file_bytes(path), bytes) << "the refused file is unchanged";
        }
        // This comparison is exact, unlike the one above. "PREVIOUS.TDB" therefore gets checked
        // too: the editor holds that file, but not under this spelling.
        if (path != previous) {
            EXPECT_FALSE(held(path)) << "the refused file is closed";
        }
    }
}

TEST_F(FileCommandsTest, OpenRefusesAFileHeldByAnotherProcess) {
    const std::string path = make("held.tdb", support::help_file("", "Theirs", {}));
    support::HeldByOtherProcess other(path);
    ASSERT_TRUE(other.holding());
    open_previous();
    const View before = view();
    // The file itself is a sound help file without a password, so the other process's hold is the
    // only reason for the refusal.
    auto seen = run(editor::File_Open, path, {support::box_ok()});
    ASSERT_EQ(seen.size(), 1u);
    expect_box(seen[0], could_not_open(path));
    expect_previous_kept(before);
}

TEST_F(FileCommandsTest, OpenTakesThePasswordExactlyAsItWasSet) {
    struct Accepted {
        const char* name;
        std::string record;
        std::string typed;
    };
    const std::string odd = " \"quoted\" 'single' %s %d 100% caf\xe9 \xfc ";
    // Hashed records have to accept the exact bytes typed, blanks included. The last two records
    // are compared as plain text: "pbkdf2-sha256$1$zz$00" begins like a hash but is matched by
    // typing that same text.
    const Accepted cases[] = {
        {"blanks at both ends", quick_record("  Pass word  "), "  Pass word  "},
        {"quotes, format marks and non-ASCII bytes", quick_record(odd), odd},
        {"the iteration count of new records", editor::password_record("Secret"), "Secret"},
        {"plain text from an older tool", " old plain ", " old plain "},
        {"a record that only looks like a hash", "pbkdf2-sha256$1$zz$00", "pbkdf2-sha256$1$zz$00"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        // Also lets go of guarded.tdb from the round before, so that the next line can write it
        // anew.
        open_previous();
        const std::string path = make("guarded.tdb", support::help_file(c.record, "Guarded", {{"Inside", {}}}));
        bool previous_kept_meanwhile = false;
        Answer answer = support::prompt_answer(Answer::Ok, c.typed);
        // Runs while the prompt is up, the one moment to see that the editor has not yet let go of
        // its file. The two tree lines are "Old" and "  one".
        answer.inspect = [&] {
            previous_kept_meanwhile = editor::current_file == previous && support::tree_lines(editor::TopicTV).size() == 2;
        };
        auto seen = run(editor::File_Open, path, {answer});
        ASSERT_EQ(seen.size(), 1u);
        expect_password_prompt(seen[0]);
        EXPECT_TRUE(previous_kept_meanwhile) << "the previous file stays until the password is right";
        EXPECT_EQ(view(), shown(path, "Guarded", {"Inside"}));
        // Checked after the command has ended: the prompt's result must not stay behind in the
        // editor's variable.
        EXPECT_TRUE(editor::vResult.empty()) << "the typed password is not kept";
        expect_previous_closed();
    }
}

TEST_F(FileCommandsTest, OpenAsksNoPasswordWhenTheRecordIsEmptyOrMissing) {
    const Tables empty = support::help_file("", "Open", {});
    const Tables missing{{"Settings", {{"App Name", "Open"}}}};
    // Pointers, so that the loop can tell the two apart by address and give each its own file
    // name. No answers are passed, so a password prompt would show up as an entry in the list.
    for (const Tables* tables : {&empty, &missing}) {
        const std::string path = make(tables == &empty ? "empty.tdb" : "missing.tdb", *tables);
        EXPECT_TRUE(run(editor::File_Open, path).empty());
        EXPECT_EQ(view(), shown(path, "Open", {}));
    }
}

}  // namespace
