// The topic tree under Wine: the right button's context menu, the left click
// that writes the edited text back and shows the clicked item, and the text
// written back before the editor lets go of its file.
#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor/program.h"
#include "support.h"
#include "support_tree.h"
#include "tabledb/tabledb.h"

namespace {

using namespace editor;

// The line break is CR LF, as a multiline edit control holds it, so the same string can be
// compared with both the text box and the stored record.
const std::string start_text = "Welcome,\r\nauthor.";

// Both topics have a subject "Start" with different data, so a test can tell whether a text went
// to the right topic and not just to the right key.
support::Tables fixture() {
    return support::help_file("", "Demo",
                              {{"Intro", {{"Start", start_text}, {"Usage", "Use it."}}},
                               {"Menus", {{"File", "The File menu."}, {"Start", "Menus start."}}}});
}

// Writes the fixture's file before each test but leaves it unopened: a test calls open() itself,
// after any change it makes to the file.
class TreeTest : public support::EditorTest {
protected:
    void SetUp() override {
        support::EditorTest::SetUp();
        path = dir.path("help.tdb");
        support::write_file(path, fixture());
    }
    void open() { support::open_in_editor(path); }
    void click_on(const std::string& topic, const std::string& subject = "") {
        support::left_click(TopicTV, support::on_label(TopicTV, topic, subject));
    }
    HWND text_box() { return tk::getHandle(SubjectText); }
    // Reads the record from the file, not from the text box. The two bracketed results make a
    // failed comparison say what went wrong, and keep a missing record apart from one with empty
    // data.
    std::string stored(const std::string& topic, const std::string& subject) {
        auto tables = support::read_file(path);
        if (!tables) return "(unreadable)";
        for (const auto& table : *tables)
            if (table.name == topic)
                for (const auto& record : table.records)
                    if (record.key == subject) return record.data;
        return "(missing)";
    }
    std::string path;
};

// --- the right button ---------------------------------------------------------------

std::string on_off(const std::string& caption, bool enabled) { return caption + (enabled ? " on" : " off"); }

// The menu's items as "caption on" or "caption off", "-" for a separator.
std::vector<std::string> menu_shown(const std::vector<support::MenuLine>& lines) {
    // An enabled "&Rename" becomes "&Rename on". A separator's enabled flag is left out, as the
    // system greys it anyway.
    std::vector<std::string> shown;
    for (const auto& line : lines) shown.push_back(line.separator ? "-" : on_off(line.caption, line.enabled));
    return shown;
}

// One place to press the right button, with what the menu must then offer.
struct RightCase {
    const char* name;
    bool file_open;
    // A function rather than a point, because the labels' positions exist only once the file is
    // open and the tree is filled.
    POINT (*where)();  // where the button is pressed
    bool on_item;
    // Whether each command is expected to be enabled, in the menu's order.
    bool new_topic, new_subject, rename, remove;
};

// Empty space offers only a new topic, and that only with a file open. A topic enables all four
// commands; a subject enables all but New Topic.
const RightCase right_cases[] = {
    {"no file, empty space", false, [] { return support::below_items(TopicTV); }, false, false, false, false, false},
    {"a file, empty space", true, [] { return support::below_items(TopicTV); }, false, true, false, false, false},
    {"a file, beside a label", true, [] { return support::right_of_label(TopicTV, "Menus"); }, false, true, false,
     false, false},
    {"a topic", true, [] { return support::on_label(TopicTV, "Intro"); }, true, true, true, true, true},
    {"a subject", true, [] { return support::on_label(TopicTV, "Menus", "Start"); }, true, false, true, true, true},
};

TEST_F(TreeTest, RightButtonEnablesTheFittingCommandsAndLeavesTheSelection) {
    for (const RightCase& c : right_cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each case, though SetUp has done it once: the file opened by the case
        // before must be closed and the selection gone.
        support::start_program();
        if (c.file_open) {
            open();
            click_on("Intro", "Usage");  // something selected and shown, that must stay
        }
        // Taken before the button is pressed, since the checks at the end compare against this
        // state and not against fixed values.
        int selected = tk::treeSelected(TopicTV);
        std::string label = tk::getText(SubjectLabel), text = tk::getText(SubjectText);
        POINT at = c.where();
        // Confirms that the point lies where the case says, and keeps the item's number to compare
        // with context_item later.
        int hit = support::item_at(TopicTV, at);
        EXPECT_EQ(hit != 0, c.on_item);
        // Start-up leaves 0 here, which is also the right result for empty space. With another
        // value in place, those cases pass only if the right click itself sets context_item.
        context_item = -7;

        support::MenuSeen menu;
        auto dialogs = support::answering({}, [&] { menu = support::right_click(TopicTV, at, VK_ESCAPE); });

        // Without a menu the lines and corner below would be mere defaults, so the case stops
        // here.
        ASSERT_TRUE(menu.shown);
        EXPECT_EQ(menu_shown(menu.lines), (std::vector<std::string>{on_off("New &Topic...", c.new_topic),
                                                                    on_off("New &Subject...", c.new_subject), "-",
                                                                    on_off("&Rename", c.rename),
                                                                    on_off("&Delete", c.remove)}));
        // At the pointer, the tree's border aside: the menu is placed in
        // MainWin's client area, where the tree's window begins.
        POINT tree_origin{0, 0};
        // The client origin minus the window's corner gives the border's thickness. With the
        // tree's window at x 100 and its client area at 102, a pointer at 150 puts the menu's
        // corner at 148.
        ClientToScreen(tk::getHandle(TopicTV), &tree_origin);
        RECT tree_window;
        GetWindowRect(tk::getHandle(TopicTV), &tree_window);
        EXPECT_EQ(menu.corner.x, menu.pointer.x - (tree_origin.x - tree_window.left));
        EXPECT_EQ(menu.corner.y, menu.pointer.y - (tree_origin.y - tree_window.top));
        EXPECT_TRUE(dialogs.empty()) << "Escape runs no command";
        EXPECT_EQ(context_item, hit);
        // Compared inside the menu's loop as well as after it, so a selection that moves and is
        // then put back is noticed too.
        EXPECT_EQ(menu.selected_while_open, selected);
        EXPECT_EQ(tk::treeSelected(TopicTV), selected);
        EXPECT_EQ(tk::getText(SubjectLabel), label);
        EXPECT_EQ(tk::getText(SubjectText), text);
    }
}

// --- the left button ----------------------------------------------------------------

TEST_F(TreeTest, ClickOnAnotherSubjectStoresTheTextBeforeLoadingTheOther) {
    open();
    click_on("Intro", "Start");
    EXPECT_EQ(tk::getText(SubjectLabel), "Start");
    EXPECT_EQ(tk::getText(SubjectText), start_text);
    EXPECT_TRUE(tk::isEnabled(SubjectText));
    EXPECT_EQ(tk::treeText(edit_item), "Start");

    // The typed text is only in the edit control until the next click in the tree stores it.
    support::type_at_end(text_box(), " Typed.");
    click_on("Menus", "Start");

    // Were the text stored after the move to the clicked item, it would land in the "Start" of
    // "Menus"; these two checks catch that.
    EXPECT_EQ(stored("Intro", "Start"), start_text + " Typed.");
    EXPECT_EQ(stored("Menus", "Start"), "Menus start.");
    EXPECT_EQ(tk::getText(SubjectLabel), "Start");
    EXPECT_EQ(tk::getText(SubjectText), "Menus start.");
    // The label reads "Start" for either topic, so only the parent shows which subject is being
    // edited.
    EXPECT_EQ(tk::treeText(tk::treeParent(edit_item)), "Menus");
}

TEST_F(TreeTest, ClickOnTheSameSubjectStoresItsTextAndLoadsItAgain) {
    open();
    click_on("Intro", "Usage");
    support::type_at_end(text_box(), "\r\nSecond line.");
    // The flag has to be set here, or finding it clear after the click would prove nothing.
    EXPECT_TRUE(SendMessageA(text_box(), EM_GETMODIFY, 0, 0));

    click_on("Intro", "Usage");

    // Loading before storing would bring back the old "Use it." and lose the second line.
    EXPECT_EQ(stored("Intro", "Usage"), "Use it.\r\nSecond line.");
    EXPECT_EQ(tk::getText(SubjectText), "Use it.\r\nSecond line.");
    EXPECT_FALSE(SendMessageA(text_box(), EM_GETMODIFY, 0, 0)) << "the text box was filled afresh";
    EXPECT_EQ(tk::treeText(edit_item), "Usage");
}

TEST_F(TreeTest, ClickOnATopicStoresTheTextAndShowsTheTopicAboveAnEmptyDisabledBox) {
    open();
    click_on("Intro", "Start");
    support::type_at_end(text_box(), "!");

    click_on("Menus");

    EXPECT_EQ(stored("Intro", "Start"), start_text + "!");
    EXPECT_EQ(tk::getText(SubjectLabel), "Menus");
    EXPECT_EQ(tk::getText(SubjectText), "");
    EXPECT_FALSE(tk::isEnabled(SubjectText));
    // 0 stands for no subject being edited.
    EXPECT_EQ(edit_item, 0);
}

// A click on no item stores the text, and the editing goes on: the box still
// shows the subject, so what is typed next is stored by the next click.
TEST_F(TreeTest, ClickOnNoItemStoresTheTextAndGoesOnEditing) {
    struct Place {
        const char* name;
        POINT (*where)();
    };
    const Place places[] = {
        {"right of a label", [] { return support::right_of_label(TopicTV, "Menus", "File"); }},
        {"in the indent", [] { return support::in_indent(TopicTV, "Intro", "Usage"); }},
        {"below the items", [] { return support::below_items(TopicTV); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // Must come before write_file: the editor holds the file of the previous round without
        // sharing, and start_program closes it.
        support::start_program();
        support::write_file(path, fixture());
        open();
        click_on("Intro", "Start");
        int editing = edit_item;
        // If the point did hit an item, the click would change the subject and the checks below
        // would test something else.
        ASSERT_EQ(support::item_at(TopicTV, place.where()), 0);

        support::type_at_end(text_box(), " One.");
        support::left_click(TopicTV, place.where());
        EXPECT_EQ(stored("Intro", "Start"), start_text + " One.");
        EXPECT_EQ(edit_item, editing);
        EXPECT_TRUE(tk::isEnabled(SubjectText));
        EXPECT_EQ(tk::getText(SubjectText), start_text + " One.");
        EXPECT_EQ(tk::getText(SubjectLabel), "Start");

        // A second round shows that the box is still tied to its record: the stored text ends in "
        // One." after the first click and in " One. Two." after this one.
        support::type_at_end(text_box(), " Two.");
        support::left_click(TopicTV, place.where());
        EXPECT_EQ(stored("Intro", "Start"), start_text + " One. Two.");
    }
}

TEST_F(TreeTest, ALongSubjectIsLoadedWholeAndStoredWhole) {
    // Whole lines are added until the text reaches 200000 characters, well past 65535, so a length
    // cut to 16 bits anywhere on the way would show.
    std::string long_text;
    for (int line = 0; long_text.size() < 200000; ++line)
        long_text += "Line " + std::to_string(line) + " of a long subject, typed by a patient author.\r\n";
    support::Tables tables = fixture();
    // Index 1 is "Intro", because help_file puts "Settings" first.
    tables[1].records.push_back({"Long", long_text});
    support::write_file(path, tables);
    open();

    click_on("Intro", "Long");
    EXPECT_EQ(tk::getText(SubjectText).size(), long_text.size());
    support::type_at_end(text_box(), "The end.");
    click_on("Intro");

    EXPECT_EQ(stored("Intro", "Long"), long_text + "The end.");
}

// --- letting go of the file ---------------------------------------------------------

// New and Open close the editor's file; the text typed into it goes there
// first, nothing of it reaches the other file, and the view is emptied.
TEST_F(TreeTest, NewAndOpenStoreTheTextInTheFileTheyClose) {
    struct Case {
        const char* name;
        // The address of the command's id, read only when the command is run inside the loop.
        tk::Id* command;
        bool other_exists;
    };
    const Case cases[] = {{"File Open", &File_Open, true}, {"File New", &File_New, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::start_program();
        support::write_file(path, fixture());
        // "new.tdb" does not exist yet, as the temporary folder is fresh for the test; File New
        // has to create it.
        std::string other = dir.path(std::string(c.name) == "File New" ? "new.tdb" : "other.tdb");
        support::Tables other_tables = support::help_file("", "Other", {{"Intro", {{"Start", "Other start."}}}});
        if (c.other_exists) support::write_file(other, other_tables);
        open();
        click_on("Intro", "Start");
        support::type_at_end(text_box(), " Kept.");

        // Set after open(), which has a file dialog of its own to answer.
        support::answer_file_dialogs({other});
        auto dialogs = support::answering({}, [&] { support::click(*c.command); });

        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(current_file, other);
        EXPECT_EQ(edit_item, 0);
        // Nothing of the old subject stays in view to be typed into.
        EXPECT_EQ(tk::getText(SubjectLabel), "");
        EXPECT_EQ(tk::getText(SubjectText), "");
        EXPECT_FALSE(tk::isEnabled(SubjectText));
        // The editor has moved on to the other file, so this opens the first one anew and sees
        // what was written when it was closed.
        EXPECT_EQ(stored("Intro", "Start"), start_text + " Kept.");
        auto other_now = support::read_file(other);
        ASSERT_TRUE(other_now);
        // The opened file also has "Intro" with "Start", so text stored after the switch would
        // show up in it. A new file must hold nothing but its default settings.
        if (c.other_exists)
            EXPECT_EQ(*other_now, other_tables);
        else
            EXPECT_EQ(*other_now, (support::Tables{{"Settings", {{"App Name", "Untitled"}, {"Password", ""}}}}));
    }
}

// The program as a user ends it, in a process of its own: a subject is being
// edited, then MainWin closes in the way named.
std::string closing_how;

// Runs inside the loop of tk::WinMain. A timer procedure gets no argument of the caller's, hence
// closing_how.
void CALLBACK close_main_window(HWND, UINT, UINT_PTR timer, DWORD) {
    // Done first because the timer repeats: the fatal error's message box runs its own loop, in
    // which the timer would fire again.
    KillTimer(nullptr, timer);
    HWND window = tk::getHandle(MainWin);
    if (closing_how == "exit") {
        support::choose_menu_item(window, "E&xit");
    } else if (closing_how == "close box") {
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (closing_how == "session end") {
        // The user logs off: Windows asks, tells, then ends the process.
        if (SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) {
            // Sent, not posted, so it has been handled by the time ExitProcess ends the process.
            // Nothing after tk::WinMain runs in this case, so the text must be stored by then.
            SendMessageA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            ExitProcess(0);
        }
    } else {
        // A database error: the library calls the fatal routine, which shows
        // the message and closes the window.
        support::answering({support::box_ok()}, [] {
            // "Intro" has two records, so number 1000 raises the library's error. The exception is
            // caught here so that it does not leave the timer procedure through the system's
            // message dispatch.
            try {
                tabledb::select_database(current_file);
                tabledb::select_table("Intro");
                tabledb::record_data(1000);
            } catch (const tabledb::fatal_error&) {
            }
        });
    }
}

// The child's body: args[0] is the help file, args[1] the way to close.
int edit_then_close(const std::vector<std::string>& args) {
    support::start_program();
    support::open_in_editor(args[0]);
    support::left_click(TopicTV, support::on_label(TopicTV, "Intro", "Start"));
    support::type_at_end(tk::getHandle(SubjectText), " Typed.");
    closing_how = args[1];
    // Set before tk::WinMain, which returns only when the program ends; its loop then dispatches
    // the timer.
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, close_main_window);
    tk::WinMain(MainWin);
    return ending_on_fatal ? fatal_exit_code : 0;
}
// The name must match the one given to ChildProcess below.
support::ChildRoutine edit_then_close_routine("edit-then-close", edit_then_close);

TEST_F(TreeTest, ClosingTheMainWindowStoresTheTextUnlessAFatalErrorEndsTheProgram) {
    struct Case {
        const char* how;
        int exit_code;
        std::string text_after;
    };
    const Case cases[] = {
        {"exit", 0, start_text + " Typed."},
        {"close box", 0, start_text + " Typed."},
        {"session end", 0, start_text + " Typed."},
        {"fatal error", fatal_exit_code, start_text},
    };
    // The file is written afresh for each child and read only after wait(), when the child no
    // longer holds it. A fatal error must leave the old text: " Typed." is lost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        support::write_file(path, fixture());
        support::ChildProcess child("edit-then-close", {path, c.how});
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.wait(60000), c.exit_code) << child.output();
        EXPECT_EQ(stored("Intro", "Start"), c.text_after);
    }
}

}  // namespace
