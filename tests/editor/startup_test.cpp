// The editor's start-up and main window, read from the real windows, and the
// ways the program ends, watched in processes of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "editor/editor.h"
#include "editor/helpfile.h"
#include "editor/program.h"
#include "support.h"
#include "tabledb/tabledb.h"

namespace {

using support::Box;
using support::MenuLine;

class StartupTest : public support::EditorTest {};

HWND handle(tk::Id id) { return tk::getHandle(id); }

TEST_F(StartupTest, MainWindowStartsEmptyWithCommandsThatNeedAFileDisabled) {
    EXPECT_EQ(support::window_text(handle(editor::MainWin)), "Tomecraft v0.1");
    EXPECT_TRUE(IsWindowVisible(handle(editor::MainWin)));
    EXPECT_EQ(editor::current_file, "");
    // Zero stands for no tree item, here and in edit_item.
    EXPECT_EQ(editor::context_item, 0);
    EXPECT_EQ(editor::edit_item, 0);
    EXPECT_TRUE(support::tree_lines(editor::TopicTV).empty());
    EXPECT_EQ(support::window_text(handle(editor::SubjectLabel)), "");
    EXPECT_EQ(support::window_text(handle(editor::SubjectText)), "");
    EXPECT_EQ(support::window_text(handle(editor::MainStatus)), "");
    EXPECT_FALSE(IsWindowEnabled(handle(editor::SubjectText)));
    EXPECT_TRUE(IsWindowEnabled(handle(editor::TopicTV)));
}

TEST_F(StartupTest, MenuBarHoldsTheThreeMenusWithTheirItemsAndSeparators) {
    HMENU bar = GetMenu(handle(editor::MainWin));
    ASSERT_NE(bar, nullptr);
    // The fields are the caption, whether the line is a separator, and whether it is enabled. A
    // separator therefore reads as {"", true, false}.
    EXPECT_EQ(support::menu_lines(bar),
              (std::vector<MenuLine>{{"&File", false, true}, {"&Options", false, true}, {"&Help", false, true}}));
    // In the order of the bar, because GetSubMenu below finds each menu by its position. The
    // Options commands are the ones disabled until a file is open.
    const std::vector<MenuLine> submenus[] = {
        {{"&New...", false, true}, {"&Open...", false, true}, {"", true, false}, {"E&xit", false, true}},
        {{"&Set Password...", false, false},
         {"Clear Password", false, false},
         {"", true, false},
         {"Set &Application Name...", false, false}},
        {{"&Help Topics...", false, true}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(support::menu_lines(GetSubMenu(bar, i)), submenus[i]);
    }
}

TEST_F(StartupTest, ContextMenuItemsAndTheirStatesAtStart) {
    struct Item {
        tk::Id id;
        const char* caption;
        bool enabled;
    };
    // The context menu is not part of the menu bar, so its items are read through the toolkit's
    // ids. At the start only New Topic is disabled.
    const Item items[] = {{editor::Context_NewTopic, "New &Topic...", false},
                          {editor::Context_NewSubject, "New &Subject...", true},
                          {editor::Context_Rename, "&Rename", true},
                          {editor::Context_Delete, "&Delete", true}};
    for (const Item& item : items) {
        SCOPED_TRACE(item.caption);
        EXPECT_EQ(tk::getText(item.id), item.caption);
        EXPECT_EQ(tk::isEnabled(item.id), item.enabled);
        EXPECT_EQ(tk::findParent(item.id), editor::Context);
    }
    EXPECT_EQ(tk::findParent(editor::Context), editor::MainWin);
}

TEST_F(StartupTest, MainWindowIsCentredAtItsShareOfTheScreen) {
    RECT r;
    GetWindowRect(handle(editor::MainWin), &r);
    int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    // Whole-number arithmetic that rounds down, which the editor's own sum has to match. A screen
    // of 1024 by 768 gives 870 by 652, placed at 77, 58.
    int w = screen_w * 85 / 100, h = screen_h * 85 / 100;
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(r.left, (screen_w - w) / 2);
    EXPECT_EQ(r.top, (screen_h - h) / 2);
}

TEST_F(StartupTest, TitleLineAndTextBoxHaveTheirFonts) {
    struct FontCase {
        const char* name;
        tk::Id control;
        int points;
        bool bold;
    };
    const FontCase cases[] = {{"tree", editor::TopicTV, 8, false},
                              {"title line", editor::SubjectLabel, 12, true},
                              {"text box", editor::SubjectText, 10, false}};
    HDC screen = GetDC(nullptr);
    // Font heights are in pixels, so points are converted with the screen's resolution: at 96 dots
    // per inch, 12 points make 16 pixels and 8 points round to 11.
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = reinterpret_cast<HFONT>(SendMessageA(handle(c.control), WM_GETFONT, 0, 0));
        // WM_GETFONT gives null for a control that was never given a font and draws with the
        // system one.
        ASSERT_NE(font, nullptr);
        LOGFONTA described{};
        GetObjectA(font, sizeof described, &described);
        EXPECT_STREQ(described.lfFaceName, "Verdana");
        // A negative lfHeight is the height of the characters without internal leading, hence the
        // absolute value.
        EXPECT_EQ(std::abs(described.lfHeight), MulDiv(c.points, dpi, 72));
        EXPECT_EQ(described.lfWeight >= FW_BOLD, c.bold);
    }
}

// The four controls' places for a client area of this width whose layout ends
// at the status bar's top, with the splitter bar where it stands.
void expect_layout(const char* name) {
    SCOPED_TRACE(name);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    RECT client;
    GetClientRect(handle(editor::MainWin), &client);
    Box status = support::child_box(handle(editor::MainStatus));
    Box bar = support::child_box(handle(editor::VSplitter));
    const int W = client.right, bottom = status.y;
    EXPECT_EQ(status.y + status.height, client.bottom) << "the status bar lies at the bottom";
    EXPECT_EQ(status.width, W);
    // The bar stays at 200 and is 7 wide whatever the window's size, so the right-hand controls
    // start at 207 and take the rest. With W = 800 they are 593 wide.
    EXPECT_EQ(bar, (Box{200, 0, 7, bottom}));
    EXPECT_EQ(support::child_box(handle(editor::TopicTV)), (Box{0, 0, 200, bottom}));
    EXPECT_EQ(support::child_box(handle(editor::SubjectLabel)), (Box{207, 2, W - 207, 18}));
    EXPECT_EQ(support::child_box(handle(editor::SubjectText)), (Box{207, 20, W - 207, bottom - 20}));
}

TEST_F(StartupTest, TreeTitleLineAndTextBoxFillTheClientAreaAboveTheStatusBarAtAnySize) {
    expect_layout("after start");
    const SIZE sizes[] = {{900, 700}, {500, 360}, {1200, 950}};
    for (SIZE size : sizes) {
        // SWP_NOMOVE makes the two zeros for the position ignored; only the outer size changes.
        SetWindowPos(handle(editor::MainWin), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        // Lets the messages that follow the resize run, so the controls are measured in their new
        // places.
        support::pump();
        expect_layout(std::to_string(size.cx).c_str());
    }
}

TEST_F(StartupTest, TextBoxTakesTextsLongerThanAnEditsDefaultLimit) {
    // The cast to unsigned keeps a very large limit from reading as a negative number.
    EXPECT_GT(static_cast<unsigned long>(SendMessageA(handle(editor::SubjectText), EM_GETLIMITTEXT, 0, 0)), 1000000ul);
}

TEST_F(StartupTest, FileCommandsAskTheirDialogs) {
    // An empty path stands for a dismissed dialog, one for each command, so no file is made or
    // opened.
    support::answer_file_dialogs({"", ""});
    support::click(editor::File_New);
    support::click(editor::File_Open);
    // True is the dialog of File New and false that of File Open, in the order of the clicks.
    EXPECT_EQ(support::file_dialogs_asked(), (std::vector<bool>{true, false}));
    EXPECT_EQ(editor::current_file, "");
}

// --- the end of the program, in processes of their own -------------------------------

std::string end_by;

// Once the event loop runs: ends the program the way end_by names.
void CALLBACK end_program(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer is set before the program builds its window, so early ticks may find none. They
    // return, and the next tick looks again.
    if (!editor::MainWin || !IsWindowVisible(tk::getHandle(editor::MainWin))) return;
    // Stopped before acting, so that the program is asked to end only once.
    KillTimer(nullptr, timer);
    HWND window = tk::getHandle(editor::MainWin);
    if (end_by == "exit")
        support::choose_menu_item(window, "E&xit");
    else
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Runs in the child process, with the way to end as its first argument. The timer is set first
// because run_program does not return until the program ends; its event loop delivers the ticks.
int run_until_ended(const std::vector<std::string>& args) {
    end_by = args.at(0);
    SetTimer(nullptr, 0, 10, end_program);
    return editor::run_program();
}
// Registers the routine under the name that the test below hands to ChildProcess; the two must
// agree.
support::ChildRoutine end_routine("end", run_until_ended);

TEST_F(StartupTest, ExitAndTheCloseBoxEndTheProgramWithExitCodeZero) {
    for (const char* how : {"exit", "close box"}) {
        SCOPED_TRACE(how);
        support::ChildProcess child("end", {how});
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.wait(30000), 0);
    }
}

TEST_F(StartupTest, TheProgramItselfOpensItsMainWindowAndEndsWithZeroWhenItCloses) {
    // Starts the built program itself rather than a routine of the test program, which covers its
    // real entry point too.
    auto app = support::ChildProcess::with_exe(TOMECRAFT_EXE, dir.folder());
    ASSERT_TRUE(app.started());
    HWND window = support::find_window_of(app.id(), "Tomecraft v0.1", 30000);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetMenu(window), nullptr);
    // Posted, not sent, so the test does not wait inside the other process's handler.
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(app.wait(30000), 0);
}

// --- a fatal database error, in a process of its own --------------------------------

// A command that meets a fatal database error while the author edits
// "Start": what follows the failing call must never run.
void faulty_command(tk::Id, tk::Event, const tk::Params&) {
    // Looks through the first item ids for a "Start" that has a parent, a subject and not a topic,
    // and makes it the edited one.
    for (int item = 1; item < 64; ++item)
        if (tk::treeParent(item) > 0 && tk::treeText(item) == "Start") editor::edit_item = item;
    // Leaves unsaved text in the box, so that a save on the way out would show up in the file.
    tk::setText(editor::SubjectText, "typed, never stored");
    editor::select_editor_file();
    tabledb::select_table("Intro");
    // "Intro" has a single record, so number 99 does not exist, which is the fatal error. The
    // insert after it would leave a "Written" record if control ever came back.
    tabledb::record_data(99);
    tabledb::insert_record("Written", "after the fatal error");
}

// Once the event loop runs: opens the file through the File menu, the faulty
// command running after File Open's own handler.
void CALLBACK open_then_fail(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!editor::MainWin || !IsWindowVisible(tk::getHandle(editor::MainWin))) return;
    KillTimer(nullptr, timer);
    // Registered only now because the id exists once the window has been built, and behind the
    // editor's own handler, so the file is already open when the fault happens.
    tk::registerHandler(editor::File_Open, tk::Event::Click, faulty_command);
    support::choose_menu_item(tk::getHandle(editor::MainWin), "&Open...");
}

// The program as WinMain runs it; prints the message box it saw and what
// was left of the main window.
int run_into_a_fatal_error(const std::vector<std::string>& args) {
    // The path from the parent process answers the Open dialog that open_then_fail brings up.
    support::answer_file_dialogs({args.at(0)});
    SetTimer(nullptr, 0, 10, open_then_fail);
    int code = -1;
    auto seen = support::answering({support::box_ok()}, [&] { code = editor::run_program(); });
    for (const support::Seen& box : seen)
        std::printf("box: %s|%s|%s|%s\n", box.text.c_str(), box.title.c_str(), box.icon.c_str(),
                    box.buttons.empty() ? "" : box.buttons[0].c_str());
    // Asked after run_program has returned, to show that the window was destroyed and not just
    // left without a loop.
    std::printf("main window %s\n", IsWindow(tk::getHandle(editor::MainWin)) ? "still there" : "gone");
    // Output to a pipe is buffered, so it is pushed out before the process ends.
    std::fflush(stdout);
    return code;
}
support::ChildRoutine fatal_routine("fatal", run_into_a_fatal_error);

TEST_F(StartupTest, FatalDatabaseErrorShowsItsMessageThenTheProgramEndsWritingNothingMore) {
    const std::string path = dir.path("help.tdb");
    // Kept for the last check, where the file must read back equal to it.
    const support::Tables tables = support::help_file("", "Demo", {{"Intro", {{"Start", "as stored"}}}});
    support::write_file(path, tables);
    support::ChildProcess child("fatal", {path});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(60000), editor::fatal_exit_code);
    std::string output = child.output();
    // The parts follow the child's format: text, title, icon and first button, parted by bars.
    EXPECT_NE(output.find("box: bad record number|Database Error|exclamation|OK\n"), std::string::npos) << output;
    // Searches again from one character past the first match, so any second box is found.
    EXPECT_EQ(output.find("box: ", output.find("box: ") + 1), std::string::npos) << "one box only: " << output;
    EXPECT_NE(output.find("main window gone\n"), std::string::npos) << output;
    // Shows that neither the unsaved text nor the "Written" record reached the file.
    EXPECT_EQ(support::read_file(path), tables);
}

}  // namespace
