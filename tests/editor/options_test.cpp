// The Options commands under Wine (the password set and cleared, the
// application name) and Help Topics, which shows the program's own help.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>

#include <optional>

#include "editor/editor.h"
#include "editor/password.h"
#include "editor/viewer.h"
#include "support.h"
#include "support_tree.h"
#include "tabledb/tabledb.h"

namespace {

using support::Answer;
using support::Seen;

// The body of the help files made here. One table with one record shows up in the editor's tree as
// "Intro" and "  Start".
const support::Tables topics = {{"Intro", {{"Start", "Welcome."}}}};

// A "Settings" table with the records given; nullopt leaves a record out.
support::Tables with_settings(std::optional<std::string> password, std::optional<std::string> app_name) {
    // Settings goes in first and the topics follow, so a file read back has Settings at index 0
    // and "Intro" at index 1. The tests that use front() and at(1) depend on this order.
    support::Table settings{"Settings", {}};
    if (password) settings.records.push_back({"Password", *password});
    if (app_name) settings.records.push_back({"App Name", *app_name});
    support::Tables tables{settings};
    tables.insert(tables.end(), topics.begin(), topics.end());
    return tables;
}

// The records of the file's "Settings", or nullopt for a record it lacks.
std::optional<std::string> setting(const std::string& path, const std::string& key) {
    // Tests call this while the editor still has the file open, unlike support::file_bytes, which
    // needs the file let go. A failed read gives a text of its own, so that it can't be mistaken
    // for a missing record.
    auto tables = support::read_file(path);
    if (!tables) return "(unreadable)";
    for (const auto& table : *tables)
        if (table.name == "Settings")
            for (const auto& record : table.records)
                if (record.key == key) return record.data;
    // A file with no "Settings" table ends here too, just like a table that lacks the record.
    return std::nullopt;
}

// The fixture works with two files: path is the one under test, and other is where the editor is
// parked. Opening other makes the editor let go of path, which a test must do before it writes
// path again or reads its bytes. That is why the loops below end by opening other.
class OptionsTest : public support::EditorTest {
protected:
    // The base class must be set up first, because dir is used right after. Only other is written
    // here; path is just a name until make() is called.
    void SetUp() override {
        support::EditorTest::SetUp();
        path = dir.path("help.tdb");
        other = dir.path("other.tdb");
        support::write_file(other, support::help_file("", "Other", {}));
    }
    // Replaces the whole file at path, so call it while the editor is on another file.
    void make(std::optional<std::string> password, std::optional<std::string> app_name) {
        support::write_file(path, with_settings(std::move(password), std::move(app_name)));
    }
    // Clicks the command with the answers lined up for its dialogs and returns the dialogs that
    // appeared, in order. A spare answer adds nothing to the result, so the size of the result
    // tells how many dialogs there were.
    std::vector<Seen> run(tk::Id command, const std::vector<Answer>& answers) {
        return support::answering(answers, [&] { support::click(command); });
    }
    // File Open of the file, after the editor has moved to another one.
    std::vector<Seen> reopen(const std::vector<Answer>& answers) {
        // Without this move the test could not tell a fresh open from a file that had simply
        // stayed current.
        if (editor::current_file != other) support::open_in_editor(other);
        // The path for the file dialog is handed over separately, so answers holds just the
        // replies to the password prompt and to message boxes.
        support::answer_file_dialogs({path});
        return run(editor::File_Open, answers);
    }
    std::string caption() { return tk::getText(editor::MainWin); }
    // The bytes of the editor's file, which it holds with no sharing: the file
    // is let go for the read and opened again under the same path.
    std::string bytes_meanwhile() {
        EXPECT_EQ(editor::current_file, path);
        // close_database takes no path and works on the current database, so the editor's file has
        // to be selected first.
        tabledb::select_database(path);
        tabledb::close_database();
        std::string bytes = support::file_bytes(path);
        // Callers compare two results of this method. Two failed reads would both be empty and so
        // look like an unchanged file.
        EXPECT_FALSE(bytes.empty());
        // The editor still counts on its file being open, so the file must be open again before
        // the next command runs.
        EXPECT_EQ(tabledb::open_database(path), tabledb::DB_OK);
        return bytes;
    }
    std::string path, other;
};

// A prompt answer with this text in the box. How the prompt is closed can be changed, for example
// to Enter or Cancel.
Answer typed(const std::string& text, Answer::How how = Answer::Ok) { return support::prompt_answer(how, text); }

// initial is the text already in the box when the prompt opens, not what the test types into it.
void expect_prompt(const Seen& seen, const std::string& title, const std::string& text, const std::string& initial) {
    EXPECT_EQ(seen.kind, Seen::Prompt);
    EXPECT_EQ(seen.title, title);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.initial, initial);
    EXPECT_FALSE(seen.unexpected);
}

// --- Set Password and Clear Password ----------------------------------------------------

TEST_F(OptionsTest, SetPasswordStoresASaltedHashThatTheNextOpenAsksFor) {
    make("", "Demo");
    support::open_in_editor(path);
    const std::string password = "Open Sesame 42";
    auto seen = run(editor::Options_SetPass, {typed(password)});
    ASSERT_EQ(seen.size(), 1u);
    expect_prompt(seen[0], "Set Password", "Please enter a new password for this file", "");
    EXPECT_NE(seen[0].password_char, 0) << "the typed characters are masked";

    auto stored = setting(path, "Password");
    ASSERT_TRUE(stored);
    // The salt differs from record to record, so the stored text can't be compared with a fixed
    // one and has to go through password_matches.
    EXPECT_TRUE(editor::password_matches(*stored, password));
    EXPECT_EQ(stored->find(password), std::string::npos);
    // Read once the editor, which holds its file with no sharing, has let go.
    support::open_in_editor(other);
    const std::string bytes = support::file_bytes(path);
    // A search in an empty string finds nothing, so a failed read would otherwise pass the next
    // check.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(password), std::string::npos) << "the password itself is nowhere in the file";

    struct Case {
        const char* name;
        Answer answer;
        bool opens;
    };
    // The accepted password comes last because it leaves path open in the editor, which the
    // caption check after the loop relies on.
    const Case cases[] = {
        {"other letter case", typed("open sesame 42"), false},
        {"cancelled", support::prompt_answer(Answer::Cancel), false},
        {"the password", typed(password), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused answer brings a second dialog, the "Invalid password" box, which needs an OK
        // of its own. Cancelling the prompt is expected to end the same way as a wrong password.
        auto opened = reopen(c.opens ? std::vector<Answer>{c.answer} : std::vector<Answer>{c.answer, support::box_ok()});
        ASSERT_EQ(opened.size(), c.opens ? 1u : 2u);
        expect_prompt(opened[0], "Password Protected", "Please enter a password to edit this file", "");
        if (!c.opens) {
            EXPECT_EQ(opened[1].text, "Invalid password");
        }
        // reopen() starts from other, so a refused open has to leave the editor there.
        EXPECT_EQ(editor::current_file, c.opens ? path : other);
    }
    EXPECT_EQ(caption(), "Tomecraft - Demo");
}

TEST_F(OptionsTest, SetPasswordCancelledOrEmptyChangesNothing) {
    const std::string record = editor::password_record("old one", 1000);
    // Three of the answers have text in the box but dismiss the prompt, and the last confirms an
    // empty box. So neither the text alone nor OK alone may change the password.
    const Answer answers[] = {support::prompt_answer(Answer::Cancel, "new one"),
                              support::prompt_answer(Answer::Escape, "new one"),
                              support::prompt_answer(Answer::CloseBox, "new one"), typed("")};
    for (const Answer& answer : answers) {
        make(record, "Demo");
        // A single dialog means that the password was accepted, since a refusal would add a
        // message box.
        ASSERT_EQ(reopen({typed("old one")}).size(), 1u);
        // Taken after the open, so that the comparison covers the command alone and not what
        // opening the file may write.
        std::string before = bytes_meanwhile();
        auto seen = run(editor::Options_SetPass, {answer});
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(bytes_meanwhile(), before);
        EXPECT_EQ(setting(path, "Password"), record);
        support::open_in_editor(other);
    }
}

TEST_F(OptionsTest, ClearPasswordSaysPasswordClearedAndTheFileOpensWithoutAQuestion) {
    struct Case {
        const char* name;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"a password", editor::password_record("secret", 1000)},
        {"none", ""},
        {"no record", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.password, "Demo");
        // Only a real password brings up a prompt. The empty and the missing record open directly,
        // with no answer lined up.
        if (c.password && !c.password->empty())
            ASSERT_EQ(reopen({typed("secret")}).size(), 1u);
        else
            support::open_in_editor(path);
        auto seen = run(editor::Options_ClrPass, {support::box_ok()});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, Seen::MessageBox);
        EXPECT_EQ(seen[0].title, "Alert");
        EXPECT_EQ(seen[0].text, "Password cleared");
        EXPECT_EQ(seen[0].icon, "exclamation");
        // A missing record would come back as nullopt, which is not equal to an empty string. In
        // the "no record" case this therefore shows that the command adds the record.
        EXPECT_EQ(setting(path, "Password"), "");
        EXPECT_TRUE(reopen({}).empty()) << "no password is asked for";
        EXPECT_EQ(editor::current_file, path);
        support::open_in_editor(other);
    }
}

TEST_F(OptionsTest, SetPasswordInsertsAMissingRecord) {
    make(std::nullopt, "Demo");
    support::open_in_editor(path);
    run(editor::Options_SetPass, {typed("pw")});
    auto stored = setting(path, "Password");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(editor::password_matches(*stored, "pw"));
}

// The hash part of a record, the last after its '$' signs.
std::string hash_of(const std::string& record) { return record.substr(record.rfind('$') + 1); }

// Searches the raw bytes and not just the records, because a replaced value could linger in the
// file without being part of any record that is read back.
TEST_F(OptionsTest, NoEarlierPasswordIsLeftAnywhereInTheFile) {
    const std::string plain = "Old Plain Secret";
    const std::string hashed = editor::password_record("old hashed secret", 1000);
    struct Case {
        const char* name;
        std::string record, typed;  // the record before, and what opens the file
        // A pointer, so that the id is read when the command runs and not when the table of cases
        // is built. It also tells the Set Password cases from the Clear Password ones below.
        tk::Id* command;
        std::vector<Answer> answers;
    };
    const Case cases[] = {
        {"Set Password over a plain-text password", plain, plain, &editor::Options_SetPass, {typed("New one")}},
        {"Set Password over a hash", hashed, "old hashed secret", &editor::Options_SetPass, {typed("New one")}},
        {"Clear Password of a plain-text password", plain, plain, &editor::Options_ClrPass, {support::box_ok()}},
        {"Clear Password of a hash", hashed, "old hashed secret", &editor::Options_ClrPass, {support::box_ok()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.record, "Demo");
        // For a hash, the part after the last '$' is searched for by itself, so that a leftover
        // piece of the old record is found even if its beginning has been overwritten.
        const std::string old_value = c.record == plain ? plain : hash_of(hashed);
        ASSERT_NE(support::file_bytes(path).find(old_value), std::string::npos) << "the search finds it before";
        ASSERT_EQ(reopen({typed(c.typed)}).size(), 1u);
        EXPECT_EQ(run(*c.command, c.answers).size(), 1u);
        // A second Set Password leaves none of the first one's hash behind either.
        std::string first_hash = "(none)";
        // The Clear Password cases skip this and keep "(none)", a text that is not in the file, so
        // the last search holds for them without a special case.
        if (c.command == &editor::Options_SetPass) {
            first_hash = hash_of(setting(path, "Password").value_or(""));
            run(editor::Options_SetPass, {typed("Newer one")});
        }
        // The editor holds its file with no sharing: the bytes are read once
        // it has let go.
        support::open_in_editor(other);
        const std::string bytes = support::file_bytes(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(old_value), std::string::npos);
        // For a plain-text password this is the same search as the one before; for a hash it looks
        // for the complete record.
        EXPECT_EQ(bytes.find(c.record), std::string::npos);
        EXPECT_EQ(bytes.find(first_hash), std::string::npos);
        if (c.command == &editor::Options_SetPass) {
            EXPECT_TRUE(editor::password_matches(setting(path, "Password").value_or(""), "Newer one"));
        }
        // Index 1 is the "Intro" table, which with_settings() puts right after Settings.
        EXPECT_EQ(support::read_file(path)->at(1), topics.front()) << "the rest of the file is kept";
    }
}

// --- Set Application Name ----------------------------------------------------------------

struct NameCase {
    const char* name;
    std::optional<std::string> stored;  // nullopt: no "App Name" record
    // What the prompt shows at first. It differs from the stored name when that is empty, missing
    // or holds a NUL.
    std::string offered;
};
// The length 7 is needed for the last case: "Wid", the NUL and "get" make 3 + 1 + 3 characters,
// and without it the string would end at "Wid".
const NameCase name_cases[] = {
    {"a name", "Widget", "Widget"},
    {"empty", "", "Untitled"},
    {"no record", std::nullopt, "Untitled"},
    {"a NUL byte", std::string("Wid\0get", 7), "Wid"},  // the prompt shows it up to the NUL
};

TEST_F(OptionsTest, SetApplicationNameOffersTheNameAndAnUnchangedOrEmptyAnswerWritesNothing) {
    for (const NameCase& c : name_cases) {
        // The first answer presses OK on the offered text as it stands. That must not store
        // "Untitled" where there was no name, nor cut the name with the NUL down to "Wid". With
        // four names and three answers the body runs twelve times.
        for (Answer answer : {support::prompt_answer(Answer::Ok), typed(""), typed("Changed", Answer::Cancel)}) {
            SCOPED_TRACE(c.name);
            make("", c.stored);
            support::open_in_editor(path);
            std::string before = bytes_meanwhile();
            std::string title = caption();
            auto seen = run(editor::Options_SetAppName, {answer});
            ASSERT_EQ(seen.size(), 1u);
            expect_prompt(seen[0], "Set Application Name", "Please enter a new Application Name", c.offered);
            EXPECT_EQ(bytes_meanwhile(), before);
            EXPECT_EQ(caption(), title);
            support::open_in_editor(other);
        }
    }
}

TEST_F(OptionsTest, SetApplicationNameSetsTheCaptionAndTheRecordWhichSurviveAReopen) {
    for (const NameCase& c : name_cases) {
        SCOPED_TRACE(c.name);
        make("", c.stored);
        support::open_in_editor(path);
        auto seen = run(editor::Options_SetAppName, {typed("  New Name  ", Answer::Enter)});
        EXPECT_EQ(seen.size(), 1u);
        // The spaces around the name are kept: one from "Tomecraft - " and two from the name make
        // three in a row.
        EXPECT_EQ(caption(), "Tomecraft -   New Name  ");
        auto tables = support::read_file(path);
        ASSERT_TRUE(tables);
        // The records read back with "App Name" before "Password", although with_settings() adds
        // them the other way round. The "no record" case must give the same table, so the command
        // adds the record if it is missing.
        EXPECT_EQ(tables->front(), (support::Table{"Settings", {{"App Name", "  New Name  "}, {"Password", ""}}}));
        EXPECT_TRUE(reopen({}).empty());
        EXPECT_EQ(caption(), "Tomecraft -   New Name  ");
        support::open_in_editor(other);
    }
}

// --- the editor's own file, whatever is current -------------------------------------------

TEST_F(OptionsTest, CommandsWriteToTheEditorsFileEvenWhenAnotherWasMadeCurrentDuringThePrompt) {
    make("", "Demo");
    support::open_in_editor(path);
    std::string viewed = dir.path("viewed.tdb");
    support::write_file(viewed, support::help_file("", "Viewed", {}));
    const std::string viewed_bytes = support::file_bytes(viewed);
    ASSERT_FALSE(viewed_bytes.empty());
    // The viewer opens its file next to the editor's, so two databases are open at once and either
    // can be the current one.
    ASSERT_TRUE(support::answering({}, [&] { viewer::show_help(viewed); }).empty());
    ASSERT_TRUE(IsWindowVisible(tk::getHandle(viewer::Main))) << "the viewer holds its file";
    ASSERT_EQ(viewer::viewer_file, viewed);

    // The viewer's file is made current while each prompt is open.
    int made_current = 0;
    auto meanwhile = [&](Answer answer) {
        // The comparison is done before the +=, so a successful switch adds 1 and a failed one
        // adds 0.
        answer.inspect = [&] { made_current += tabledb::select_database(viewed) == tabledb::DB_OK; };
        return answer;
    };
    run(editor::Options_SetPass, {meanwhile(typed("pw"))});
    run(editor::Options_SetAppName, {meanwhile(typed("Renamed"))});
    // Clear Password asks nothing before it writes, so there is no prompt to switch files in. The
    // viewer's file is made current before the click instead.
    ASSERT_EQ(tabledb::select_database(viewed), tabledb::DB_OK);
    run(editor::Options_ClrPass, {support::box_ok()});
    // One switch for each of the two prompts. Without this check the test could pass with the
    // editor's file current all along.
    EXPECT_EQ(made_current, 2);
    EXPECT_EQ(setting(path, "App Name"), "Renamed");
    EXPECT_EQ(setting(path, "Password"), "");
    // The viewer holds its file with no sharing: its bytes are read once it
    // has let go.
    tk::closeWindow(viewer::Main);
    EXPECT_EQ(support::file_bytes(viewed), viewed_bytes);
}

TEST_F(OptionsTest, WithoutASettingsTableTheCommandsEndWithoutAWord) {
    struct Case {
        const char* name;
        tk::Id* command;
        std::vector<Answer> answers;
        // Set Password shows its prompt before it finds the table gone, so one dialog is expected.
        // The other two end before showing anything.
        size_t dialogs;
    };
    const Case cases[] = {
        {"Set Password", &editor::Options_SetPass, {typed("pw")}, 1},
        {"Clear Password", &editor::Options_ClrPass, {}, 0},
        {"Set Application Name", &editor::Options_SetAppName, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make("", "Demo");
        support::open_in_editor(path);
        // Gone since the file was opened.
        tabledb::select_database(path);
        // The table is removed after the open, so the editor has already read the name, and the
        // caption must go on showing "Demo".
        tabledb::delete_table("Settings");
        // Taken after the table is deleted, so that the deletion itself does not count as a
        // change.
        std::string before = bytes_meanwhile();
        auto seen = run(*c.command, c.answers);
        EXPECT_EQ(seen.size(), c.dialogs);
        for (const Seen& s : seen) EXPECT_FALSE(s.unexpected);
        EXPECT_EQ(bytes_meanwhile(), before);
        EXPECT_EQ(caption(), "Tomecraft - Demo");
        support::open_in_editor(other);
    }
}

// --- Help Topics -------------------------------------------------------------------------

// The program's own help file, built beside tomecraft.exe; the full path is
// taken while the current folder is still the build's.
std::string built_help_file() {
    std::string exe = TOMECRAFT_EXE;
    // Keeps everything up to and including the last slash of either kind, so "build/tomecraft.exe"
    // gives "build/tomecraft.tdb". With no slash, npos + 1 wraps round to 0 and the folder part is
    // empty.
    std::string file = exe.substr(0, exe.find_last_of("/\\") + 1) + "tomecraft.tdb";
    char full[MAX_PATH + 1] = "";
    GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    return full;
}

// Runs each test with the temporary folder as the current one, because Help Topics opens
// "tomecraft.tdb" by its bare name. help is that file in the temporary folder, and built is the
// real one to copy from.
class HelpTopicsTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        make("", "");
        // Must come before the change of folder, since a relative path to the program would
        // otherwise resolve against the temporary folder.
        built = built_help_file();
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(dir.folder().c_str()));
        help = dir.path("tomecraft.tdb");
    }
    void TearDown() override {
        // The current folder belongs to the whole process, so it is put back for the tests that
        // run afterwards.
        SetCurrentDirectoryA(previous);
        OptionsTest::TearDown();
    }
    char previous[MAX_PATH + 1] = "";
    std::string help, built;
};

TEST_F(HelpTopicsTest, ShowsTheProgramsOwnHelpFromTheCurrentFolder) {
    ASSERT_TRUE(CopyFileA(built.c_str(), help.c_str(), FALSE)) << built;
    support::open_in_editor(path);
    auto seen = run(editor::Help_HelpTopics, {});
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(IsWindowVisible(tk::getHandle(viewer::Main)));
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Tomecraft");
    // The bare name, with no folder, shows that the file was found through the current folder.
    EXPECT_EQ(viewer::viewer_file, "tomecraft.tdb");
    EXPECT_EQ(tk::getText(viewer::MainStatus), "tomecraft.tdb");
    auto lines = support::tree_lines(viewer::TopicTV);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "About Tomecraft");

    // The editor is as it was, and its next command works on its own file.
    EXPECT_EQ(editor::current_file, path);
    EXPECT_EQ(caption(), "Tomecraft - Untitled");
    // Opening the help made another database current; this command must still write to the
    // editor's file.
    run(editor::Options_SetAppName, {typed("After Help")});
    EXPECT_EQ(setting(path, "App Name"), "After Help");
}

// Callback for EnumChildWindows that stores the first child of class "Edit" through the pointer in
// found. TRUE goes on to the next child and FALSE stops. A class name too long for the buffer is
// cut to 15 characters, so it can't be taken for "Edit".
BOOL CALLBACK find_edit(HWND child, LPARAM found) {
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    if (std::string(name) != "Edit") return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The path typed into the real open dialog's name box, then Enter; a dialog
// still open a few seconds later is cancelled, so that a failing test ends.
std::string typed_path;
// Global, like typed_path, because a timer callback gets no pointer to data of the caller's.
HWND open_dialog = nullptr;
// Usually the dialog has closed long before this runs, and the IsWindow check then makes it do
// nothing. The cancel is posted, so the callback does not wait for the dialog to handle it.
void CALLBACK cancel_open_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (IsWindow(open_dialog)) PostMessageA(open_dialog, WM_COMMAND, IDCANCEL, 0);
}
// Runs on the test's own thread, from the message loop of the open dialog, so GetActiveWindow
// gives that dialog. A timer repeats until it is killed, so it is killed first to make this run
// once.
void CALLBACK type_into_open_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    open_dialog = GetActiveWindow();
    // The name box is a combo box in some styles of the dialog and a plain edit field in others,
    // so both ids are tried.
    HWND box = GetDlgItem(open_dialog, cmb13);
    if (!box) box = GetDlgItem(open_dialog, edt1);
    // Starts as the box itself, which stays in use if the box has no edit field inside, as when it
    // is already one.
    HWND edit = box;
    EnumChildWindows(box, find_edit, reinterpret_cast<LPARAM>(&edit));
    SetFocus(edit);
    // The cast keeps a byte above 127 from turning into a negative number. SendMessageA returns
    // once the character is handled, so the whole path is in the box before Enter is pressed.
    for (char c : typed_path) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    // These go through the keyboard input queue to the window with the focus, which is why
    // SetFocus comes first. The dialog sees them after this callback has returned.
    keybd_event(VK_RETURN, 0, 0, 0);
    keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
    SetTimer(nullptr, 0, 5000, cancel_open_dialog);
}

// The help is looked up in the current folder, which a help file opened
// from another folder through the real dialog leaves where it was.
TEST_F(HelpTopicsTest, AfterOpeningAFileFromAnotherFolderTheHelpIsStillFound) {
    ASSERT_TRUE(CopyFileA(built.c_str(), help.c_str(), FALSE)) << built;
    const std::string elsewhere = dir.path("elsewhere");
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    typed_path = elsewhere + "\\notes.tdb";
    support::write_file(typed_path, support::help_file("", "Notes", topics));
    char folder[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);

    // Takes away the prepared answer, so that File Open brings up the real dialog.
    tk::setFileDialogAnswer(nullptr);
    // Set before the click, because run() does not return until the dialog has closed.
    SetTimer(nullptr, 0, 200, type_into_open_dialog);
    auto seen = run(editor::File_Open, {});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(editor::current_file, typed_path);
    char after[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(after, folder);

    // No box is expected. The OK is there so that an error box would be closed and its text
    // reported, and the test would not hang on it.
    seen = run(editor::Help_HelpTopics, {support::box_ok()});
    EXPECT_TRUE(seen.empty()) << (seen.empty() ? "" : seen[0].text);
    EXPECT_TRUE(IsWindowVisible(tk::getHandle(viewer::Main)));
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Tomecraft");
}

TEST_F(HelpTopicsTest, AMissingOrHeldHelpFileIsReportedByTheViewerAndTheEditorGoesOn) {
    struct Case {
        const char* name;
        bool present;
        bool held_by_editor;
    };
    // The order matters: the first case needs the help file to be absent, and the second one
    // creates it.
    const Case cases[] = {{"no tomecraft.tdb", false, false}, {"the editor holds it", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present) support::write_file(help, support::help_file("", "Tomecraft", topics));
        // In the second case the editor itself opens the help file and shares it with nobody, so
        // the viewer can't open it as well.
        support::open_in_editor(c.held_by_editor ? help : path);
        std::string editor_file = editor::current_file;
        auto seen = run(editor::Help_HelpTopics, {support::box_ok()});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Database Error");
        EXPECT_EQ(seen[0].text, "Could not open database file:\ntomecraft.tdb");
        EXPECT_FALSE(IsWindowVisible(tk::getHandle(viewer::Main)));
        EXPECT_EQ(editor::current_file, editor_file);
        EXPECT_EQ(tabledb::select_database(editor_file), tabledb::DB_OK);
        // Both files were written with the same topics, so the editor's tree is the same in either
        // case.
        EXPECT_EQ(support::tree_lines(editor::TopicTV), (std::vector<std::string>{"Intro", "  Start"}));
        support::open_in_editor(other);
    }
}

}  // namespace
