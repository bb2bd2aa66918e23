// Shared support for the editor's tests: the real program started in the test
// process, a temporary folder, answers for the modal dialogs given from inside
// their loops, help files written and read back with the database library,
// and child processes (the test program started again) for locks and crashes.
//
// A typical test:
//
//     TEST_F(EditorTest, OpenShowsTheTopics) {
//         std::string path = dir.path("help.tdb");
//         support::write_file(path, support::help_file("", "Demo", {{"Intro", {{"Start", "text"}}}}));
//         support::answer_file_dialogs({path});
//         auto seen = support::answering({}, [] { support::click(editor::File_Open); });
//         EXPECT_TRUE(seen.empty());
//         EXPECT_EQ(support::tree_lines(editor::TopicTV), (std::vector<std::string>{"Intro", "  Start"}));
//     }
//
// Everything runs on the test's one thread, like the program itself: the
// handlers are called while the test waits, and every modal loop they enter is
// answered by a thread timer that fires inside that loop.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace support {

// --- the program ---------------------------------------------------------------
// The first call runs the program's whole start-up (custom controls, viewer,
// prompt, editor) and shows MainWin; the event loop is the test's own (pump,
// and the modal loops). Every call then puts the editor back as the start-up
// left it: its help file (and the viewer's) closed without writing anything
// back, current_file empty, context_item, edit_item and shown_item 0, the
// tree, title line, text box and status bar empty, the caption "Tomecraft
// v0.1", the commands that need a file disabled. MainWin is not the toolkit's main window here
// (WinMain is not running), so closing it only hides it; run the program in a
// child process to see it end.
void start_program();
// Dispatches the messages waiting on the thread (layout, paint, posted clicks).
void pump();

// --- a temporary folder ----------------------------------------------------------
// A new, empty folder under the system's temporary folder, removed with all
// it holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, without a trailing backslash.
    const std::string& folder() const { return folder_; }
    // folder() + "\\" + name.
    std::string path(const std::string& name) const;

private:
    std::string folder_;
};

// A fixture: start_program() before each test, a fresh temporary folder `dir`,
// no file dialog answers left over, and the editor's files closed afterwards
// (so that the folder can go).
class EditorTest : public ::testing::Test {
public:
    TempDir dir;

protected:
    void SetUp() override;
    void TearDown() override;
};

// --- file dialogs ------------------------------------------------------------------
// The paths that the next file dialogs (save or open) answer, in order, through
// the toolkit's seam; "" answers as a cancelled dialog. A dialog asked when
// none is left is cancelled. Puts the seam in place (start_program calls it).
void answer_file_dialogs(const std::vector<std::string>& paths);
// The file dialogs asked since the last answer_file_dialogs: true for a save
// dialog, false for an open dialog, in order.
const std::vector<bool>& file_dialogs_asked();

// --- modal dialogs (message boxes and the text prompt) -----------------------------
// How to answer one dialog.
struct Answer {
    enum How {
        Ok,        // message box: its OK button; prompt: a click on "&OK"
        Yes,       // message box: its Yes button
        No,        // message box: its No button
        Enter,     // prompt: the Enter key in the edit
        Cancel,    // prompt: a click on "&Cancel"
        Escape,    // prompt: the Escape key in the edit
        CloseBox,  // prompt: its close box (WM_SYSCOMMAND SC_CLOSE)
    };
    How how = Ok;
    // Prompt: when set, the edit's text is selected and replaced by these
    // characters, typed one by one (WM_CHAR), before the answer is given; a
    // text longer than 256 characters is pasted whole (EM_REPLACESEL), and
    // the edit keeps what its limit allows.
    std::optional<std::string> typed;
    // When set, runs inside the dialog's loop while the dialog is open, just
    // before it is answered: to look at the program meanwhile.
    std::function<void()> inspect;
};
inline Answer box_ok() { return {Answer::Ok, std::nullopt, nullptr}; }
inline Answer box_yes() { return {Answer::Yes, std::nullopt, nullptr}; }
inline Answer box_no() { return {Answer::No, std::nullopt, nullptr}; }
inline Answer prompt_answer(Answer::How how, std::optional<std::string> typed = std::nullopt) {
    return {how, std::move(typed), nullptr};
}

// A rectangle as the dialog showed it.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// What one dialog showed when it opened, read from its real windows.
struct Seen {
    enum Kind { MessageBox, Prompt } kind = MessageBox;
    std::string title;                 // the caption
    std::string text;                  // the message, or the prompt's label
    // Message box: the buttons' captions in order ("OK"; "&Yes", "&No"), the
    // icon ("exclamation", "question", "information", "error", "" for none),
    // and the default button (the one Enter presses).
    std::vector<std::string> buttons;
    std::string icon;
    std::string default_button;
    // Prompt: the edit's text when the dialog opened, its password character
    // (0 when not masked), whether the keyboard focus was in the edit, and
    // the windows' places: the dialog in screen coordinates, its client
    // size, the four controls in client coordinates.
    std::string initial;
    int password_char = 0;
    bool focus_in_edit = false;
    Box window, client, label, edit, ok, cancel;
    HWND dialog = nullptr;             // the dialog's window (gone afterwards)
    bool unexpected = false;           // no answer was left: cancelled (or OK)
};

// Runs the action; each message box or prompt that opens meanwhile is
// answered with the next answer, in order. Gives what every dialog showed.
// A dialog that opens when no answer is left is closed as cancelled and
// reported with `unexpected` set, so that a test never hangs. Outside
// `answering`, once start_program has run, a dialog that opens (a fatal
// database error's box, say) fails the test and is closed the same way. The
// system's file dialogs are none of these: a test that turns the seam off
// and shows a real one answers it itself.
std::vector<Seen> answering(const std::vector<Answer>& answers, const std::function<void()>& action);

// --- driving the program -----------------------------------------------------------
// Runs a control's Click handlers, as the toolkit does for a click or a chosen
// menu item.
void click(tk::Id control);
// Posts WM_COMMAND for the item of window's menu bar (searched through every
// submenu) whose caption is exactly this, as Windows does when a user picks
// it. Works for a window of another process too. False when no such item.
bool choose_menu_item(HWND window, const std::string& caption);

// --- reading the real windows ------------------------------------------------------
std::string window_text(HWND window);
// A tree view item's text, read from the control (TVM_GETITEM).
std::string tree_item_text(HWND tree, HTREEITEM item);
// The tree's items, each topic then its subjects indented by two blanks, read
// from the tree view control itself.
std::vector<std::string> tree_lines(tk::Id tree);
// The control's rectangle in its parent's client coordinates, from Windows.
Box child_box(HWND child);

// One item of a menu as Windows holds it.
struct MenuLine {
    std::string caption;  // "" for a separator
    bool separator = false;
    bool enabled = true;  // false for a separator, which the system greys
    bool operator==(const MenuLine&) const = default;
};
void PrintTo(const MenuLine& line, std::ostream* out);
void PrintTo(const Box& box, std::ostream* out);
// The items of a menu (a submenu of the menu bar, or a popup).
std::vector<MenuLine> menu_lines(HMENU menu);

// --- help files ---------------------------------------------------------------------
struct Record {
    std::string key, data;
    bool operator==(const Record&) const = default;
};
struct Table {
    std::string name;
    std::vector<Record> records;  // in key order when read back
    bool operator==(const Table&) const = default;
};
using Tables = std::vector<Table>;
// Readable in GoogleTest's failure messages, bytes escaped.
void PrintTo(const Record& record, std::ostream* out);
void PrintTo(const Table& table, std::ostream* out);
// "Settings" with "App Name" and "Password" (the record as given), in key
// order as read_file gives them back, then the topics.
Tables help_file(const std::string& password_record, const std::string& app_name, const Tables& topics);
// Creates the file (replacing one of that name) with the tables in order and
// closes it. Does not change which database is current for the editor.
void write_file(const std::string& path, const Tables& tables);
// The file's tables in the database's order with their records, read with the
// database library: in place when this process holds the file (the editor's or
// the viewer's), otherwise opened, read and closed. nullopt when it cannot be
// opened. Afterwards the editor's own file is current again.
std::optional<Tables> read_file(const std::string& path);
// The raw bytes of a file; "" when there is none. A file that exists but
// cannot be read (the editor and the viewer hold theirs with no sharing)
// fails the test.
std::string file_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// --- child processes ----------------------------------------------------------------
// A routine that runs in a child process: this test program started again
// with --child=NAME and the arguments. Its result is the child's exit code.
// Register one with a static ChildRoutine object in a test file.
using ChildMain = int (*)(const std::vector<std::string>& args);
struct ChildRoutine {
    ChildRoutine(const std::string& name, ChildMain routine);
};

// A running child process: this test program running a ChildRoutine, or any
// program (with_exe). Killed when the object goes, if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::string& routine, const std::vector<std::string>& args);
    static ChildProcess with_exe(const std::string& exe, const std::string& working_folder);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return process_ != nullptr; }
    // Waits for the child's end; its exit code, or -1 when it is still running
    // after the milliseconds.
    int wait(int milliseconds);
    // One line of the child's standard output, without its line break; "" when
    // the child ends first. Blocks until the line has come.
    std::string read_line();
    // The rest of the child's standard output, until it ends, line breaks as "\n".
    std::string output();
    DWORD id() const { return id_; }
    void kill();

private:
    ChildProcess() = default;
    void start(const std::string& exe, const std::string& command_line, const char* folder);
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
    DWORD id_ = 0;
    std::string read_;
};

// Another process holding the help file open with the database library's
// exclusive lock, until the object goes.
class HeldByOtherProcess {
public:
    explicit HeldByOtherProcess(const std::string& path);
    bool holding() const { return holding_; }

private:
    ChildProcess child_;
    bool holding_ = false;
};

// The first visible top-level window of the process whose caption is this.
HWND find_window_of(DWORD process, const std::string& caption, int milliseconds);

}  // namespace support
