// The help viewer under Wine: its window shown with a file's tree and
// captioned with its application name, its failures reported with the viewer
// left as it was, clicks on its tree, closing and showing again, and its file
// kept apart from the editor's.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "editor/editor.h"
#include "editor/password.h"
#include "editor/viewer.h"
#include "support.h"
#include "support_tree.h"
#include "tabledb/tabledb.h"

namespace {

using support::Seen;

// The blanks at both ends and the CR LF inside are there for the comparisons: a viewer that
// trimmed the text or changed its line ends would not give back this exact string.
const std::string start_text = "  Welcome,\r\nreader.  ";

// Start stands before Next here although the tree shows Next first, so a comparison with
// viewer_lines also checks that subjects are sorted and not left in file order.
support::Tables viewer_topics() {
    return {{"Intro", {{"Start", start_text}, {"Next", "Then this."}}}, {"Menus", {{"File", "The File menu."}}}};
}
// One string per tree row in display order, a subject being marked by two leading spaces.
const std::vector<std::string> viewer_lines = {"Intro", "  Next", "  Start", "Menus", "  File"};

class ViewerTest : public support::EditorTest {
protected:
    // The file is only written here, not opened. A test that needs other contents overwrites path
    // before it calls show, because once the viewer holds the file no one else can open it.
    void SetUp() override {
        support::EditorTest::SetUp();
        path = dir.path("help.tdb");
        support::write_file(path, support::help_file("", "Widget Works", viewer_topics()));
    }
    // show_help, every dialog it opens answered with OK.
    std::vector<Seen> show(const std::string& file) {
        // The result lists the dialogs that appeared, so an empty vector means the file opened
        // without any message, and the prepared OK went unused.
        return support::answering({support::box_ok()}, [&] { viewer::show_help(file); });
    }
    // Leaving out the subject clicks the topic's own row; otherwise the click lands on the
    // subject's row below that topic.
    void click_on(const std::string& topic, const std::string& subject = "") {
        support::left_click(viewer::TopicTV, support::on_label(viewer::TopicTV, topic, subject));
    }
    bool shown() { return IsWindowVisible(tk::getHandle(viewer::Main)) != FALSE; }
    std::string label() { return tk::getText(viewer::SubjectLabel); }
    std::string text() { return tk::getText(viewer::SubjectText); }
    std::string path;
};

// The size is asserted, not just expected, because the lines after it index seen[0]. A fatal
// failure leaves only this helper; the calling test goes on after it.
void expect_one_box(const std::vector<Seen>& seen, const std::string& message) {
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Seen::MessageBox);
    EXPECT_EQ(seen[0].title, "Database Error");
    EXPECT_EQ(seen[0].text, message);
    EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(seen[0].icon, "exclamation");
}

// --- showing a file ---------------------------------------------------------------

// The start-up in a process of its own, so that nothing shown before counts.
int report_start(const std::vector<std::string>&) {
    editor::program_startup();
    // The fields are caption, visibility, number of tree rows, held file, and 1 when the viewer's
    // window and tree are not the editor's. They are joined by bars so that one line carries the
    // whole state to the parent.
    std::printf("%s|%d|%zu|%s|%d\n", tk::getText(viewer::Main).c_str(),
                IsWindowVisible(tk::getHandle(viewer::Main)), support::tree_lines(viewer::TopicTV).size(),
                viewer::viewer_file.c_str(), viewer::Main != editor::MainWin && viewer::TopicTV != editor::TopicTV);
    // Standard output is buffered in full when it does not go to a terminal, so the flush sends
    // the line out at once to the parent that is reading it.
    std::fflush(stdout);
    return 0;
}
// A namespace-scope object, so the routine is registered before main runs. The test below has to
// start the child under this same name.
support::ChildRoutine start_routine("viewer-start", report_start);

TEST(ViewerStartTest, StartsHiddenAndEmptyHoldingNoFileWithControlsOfItsOwn) {
    support::ChildProcess child("viewer-start", {});
    ASSERT_TRUE(child.started());
    // Read field by field: caption "Help", not visible, no tree rows, an empty file name between
    // the two bars, and controls distinct from the editor's.
    EXPECT_EQ(child.read_line(), "Help|0|0||1");
    EXPECT_EQ(child.wait(20000), 0);
}

TEST_F(ViewerTest, ShowsTheFilesTreeUnderItsPathAndHoldsIt) {
    EXPECT_TRUE(show(path).empty());
    EXPECT_TRUE(shown());
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Widget Works");
    EXPECT_EQ(support::tree_lines(viewer::TopicTV), viewer_lines);
    EXPECT_EQ(tk::getText(viewer::MainStatus), path);
    EXPECT_EQ(viewer::viewer_file, path);
    // Showing a file selects nothing for display: the label and the text box stay empty until a
    // row is clicked.
    EXPECT_EQ(label(), "");
    EXPECT_EQ(text(), "");
    // Another process tries the same exclusive open, and says that it failed.
    support::ChildProcess other("hold", {path});
    ASSERT_TRUE(other.started());
    EXPECT_EQ(other.read_line(), "failed") << "the viewer holds its file exclusively";
    EXPECT_EQ(other.wait(20000), 1);
}

TEST_F(ViewerTest, CaptionIsHelpForTheApplicationNameOrUntitled) {
    struct Case {
        const char* name;
        std::optional<std::string> app_name;  // nullopt: no "App Name" record
        std::string caption;
    };
    const Case cases[] = {
        {"a name", "Widget Works", "Help for Widget Works"},
        {"blanks and case kept", "  my TOOL  ", "Help for   my TOOL  "},
        {"empty", "", "Help for Untitled"},
        {"no record", std::nullopt, "Help for Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Settings table is written in all four cases, even without an "App Name" record,
        // because a file with no such table is refused as a help database and would have no
        // caption to check.
        support::Table settings{"Settings", {{"Password", ""}}};
        if (c.app_name) settings.records.push_back({"App Name", *c.app_name});
        support::Tables tables = viewer_topics();
        tables.insert(tables.begin(), settings);
        support::write_file(path, tables);
        EXPECT_TRUE(show(path).empty());
        EXPECT_EQ(tk::getText(viewer::Main), c.caption);
        // Closing releases the exclusive hold on path. Without it the next case could neither
        // rewrite the file nor show it again.
        tk::closeWindow(viewer::Main);
    }
}

TEST_F(ViewerTest, TreeIsSortedByCharacterCodeWithoutSettings) {
    // Capitals have lower codes than small letters, so "Alpha" (A is 65) precedes "alpha" (a is
    // 97), and "B" (66) comes before "a". The topic "settings" stays in the tree because only the
    // exact spelling "Settings" is left out.
    support::write_file(path, support::help_file("", "", {{"beta", {}},
                                                          {"alpha", {{"b", ""}, {"B", ""}, {"a", ""}}},
                                                          {"settings", {}},
                                                          {"Alpha", {}}}));
    show(path);
    EXPECT_EQ(support::tree_lines(viewer::TopicTV),
              (std::vector<std::string>{"Alpha", "alpha", "  B", "  a", "  b", "beta", "settings"}));
}

TEST_F(ViewerTest, APasswordProtectedFileOpensWithoutAQuestion) {
    // The file carries a real password record, so a password prompt would turn up in the list that
    // show returns, which has to be empty.
    support::write_file(path, support::help_file(editor::password_record("secret", 1000), "Guarded", viewer_topics()));
    EXPECT_TRUE(show(path).empty()) << "no prompt and no message";
    EXPECT_TRUE(shown());
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Guarded");
    EXPECT_EQ(support::tree_lines(viewer::TopicTV), viewer_lines);
}

// --- failures -----------------------------------------------------------------------

TEST_F(ViewerTest, FailuresAreReportedAndLeaveTheViewerAsItWas) {
    struct Case {
        // The name also becomes the file name of the bad file, and "no Settings" is compared by
        // text at the end of the loop, so renaming that case would drop its last check.
        const char* name;
        std::function<void(const std::string&)> make;
        bool held_elsewhere;
        std::string message;  // followed by the path for a file that does not open
        bool with_path;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, false, "Could not open database file:\n", true},
        {"not a database", [](const std::string& p) { support::write_bytes(p, "plain text, no tables\r\n"); }, false,
         "Could not open database file:\n", true},
        {"held by another process",
         [](const std::string& p) { support::write_file(p, support::help_file("", "Other", {})); }, true,
         "Could not open database file:\n", true},
        {"no Settings", [](const std::string& p) { support::write_file(p, {{"Intro", {{"Start", "x"}}}}); }, false,
         "This is not a valid help database", false},
    };
    // The cases run first with the viewer hidden and then with path on show. In the second pass
    // each case closes the window at its end, so the next one can open path again.
    for (bool showing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (showing ? ", while showing a file" : ", while hidden"));
            if (showing) {
                show(path);
                click_on("Intro", "Start");
            }
            // The state is recorded after the optional showing and before the failing call. While
            // hidden, the caption is whatever was there before, so it is compared with this copy
            // and not with a fixed text.
            std::string caption = tk::getText(viewer::Main);
            std::vector<std::string> lines = support::tree_lines(viewer::TopicTV);
            std::string bad = dir.path(std::string(c.name) + ".tdb");
            c.make(bad);
            // An optional, so that the other process exists only for the case that needs it and
            // can be ended by reset before the last check.
            std::optional<support::HeldByOtherProcess> other;
            if (c.held_elsewhere) {
                other.emplace(bad);
                ASSERT_TRUE(other->holding());
            }

            // For example, "missing" expects the message, its line break and then the full path of
            // missing.tdb, while "no Settings" expects its sentence alone.
            expect_one_box(show(bad), c.message + (c.with_path ? bad : ""));

            EXPECT_EQ(shown(), showing);
            EXPECT_EQ(tk::getText(viewer::Main), caption);
            EXPECT_EQ(support::tree_lines(viewer::TopicTV), lines);
            if (showing) {
                EXPECT_EQ(viewer::viewer_file, path);
                EXPECT_EQ(tk::getText(viewer::MainStatus), path);
                EXPECT_EQ(label(), "Start");
                EXPECT_EQ(text(), start_text);
                // Start's text was already on display and would still be there if the file had
                // been lost. Clicking Next forces a new read, which must come from path and not
                // from the refused file.
                click_on("Intro", "Next");
                EXPECT_EQ(text(), "Then this.") << "the viewer's own file is still the one it reads";
                tk::closeWindow(viewer::Main);
            } else {
                EXPECT_EQ(viewer::viewer_file, "");
            }
            // The first holder has to end before the next one tries, since two exclusive opens of
            // the same file cannot both succeed.
            other.reset();
            // Only these two cases leave a file that a second process can open as a database:
            // "missing" has no file at all, and "not a database" is plain text.
            if (c.held_elsewhere || std::string(c.name) == "no Settings") {
                support::HeldByOtherProcess after(bad);
                EXPECT_TRUE(after.holding()) << "the viewer has let go of the file it refused";
            }
        }
    }
}

TEST_F(ViewerTest, HelpTopicsAgainWhileShownFailsAndKeepsTheView) {
    show(path);
    click_on("Intro", "Start");
    // The viewer's own exclusive hold makes the second open of the same path fail. It has to be
    // refused without giving up the first open, which the later click on File proves by reading
    // from it.
    expect_one_box(show(path), "Could not open database file:\n" + path);
    EXPECT_TRUE(shown());
    EXPECT_EQ(viewer::viewer_file, path);
    EXPECT_EQ(support::tree_lines(viewer::TopicTV), viewer_lines);
    EXPECT_EQ(label(), "Start");
    EXPECT_EQ(text(), start_text);
    click_on("Menus", "File");
    EXPECT_EQ(text(), "The File menu.");
}

TEST_F(ViewerTest, ShowingAnotherFileLetsGoOfTheFirst) {
    std::string other = dir.path("other.tdb");
    support::write_file(other, support::help_file("", "Other", {{"Only", {{"One", "the one"}}}}));
    show(path);
    EXPECT_TRUE(show(other).empty());
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Other");
    EXPECT_EQ(support::tree_lines(viewer::TopicTV), (std::vector<std::string>{"Only", "  One"}));
    EXPECT_EQ(viewer::viewer_file, other);
    click_on("Only", "One");
    EXPECT_EQ(text(), "the one");
    // The first file was not closed by hand, so another process can hold it only if showing the
    // second one released it.
    support::HeldByOtherProcess first(path);
    EXPECT_TRUE(first.holding());
}

// --- the tree ------------------------------------------------------------------------

TEST_F(ViewerTest, ClicksShowATopicsNameOrASubjectsTextAndEmptySpaceChangesNothing) {
    show(path);
    struct Step {
        const char* name;
        // A function and not a point, so the position is worked out from the tree as it stands
        // when the step's turn comes.
        std::function<POINT()> where;
        std::string label, text;
    };
    using support::on_label;
    const tk::Id tree = viewer::TopicTV;
    const Step steps[] = {
        {"a subject", [&] { return on_label(tree, "Intro", "Start"); }, "Start", start_text},
        {"empty space below", [&] { return support::below_items(tree); }, "Start", start_text},
        {"right of a label", [&] { return support::right_of_label(tree, "Menus", "File"); }, "Start", start_text},
        {"a topic", [&] { return on_label(tree, "Menus"); }, "Menus", ""},
        {"another subject", [&] { return on_label(tree, "Menus", "File"); }, "File", "The File menu."},
        {"in the indent", [&] { return support::in_indent(tree, "Intro", "Next"); }, "File", "The File menu."},
        {"the same subject again", [&] { return on_label(tree, "Menus", "File"); }, "File", "The File menu."},
    };
    // The steps build on one another. After Start is clicked, the two misses must still show
    // Start; Menus then replaces the label and empties the text; and the click in the indent must
    // leave File as it was.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        support::left_click(tree, step.where());
        EXPECT_EQ(label(), step.label);
        EXPECT_EQ(text(), step.text);
    }
}

TEST_F(ViewerTest, TextBoxIsReadOnlyAndHoldsALongTextWhole) {
    // The line is 41 characters long, so the loop stops after 2440 of them, at 100040 characters.
    // That is beyond 65535, the most a 16-bit length can express.
    std::string long_text;
    while (long_text.size() < 100000) long_text += "A line of a long help text, read whole.\r\n";
    support::write_file(path, support::help_file("", "Long", {{"Intro", {{"Long", long_text}}}}));
    show(path);
    click_on("Intro", "Long");
    EXPECT_EQ(text(), long_text);
    HWND box = tk::getHandle(viewer::SubjectText);
    // ES_READONLY keeps the user from typing but lets the program set the text, so the viewer can
    // still fill the box. The style and its effect are both checked.
    EXPECT_TRUE(GetWindowLongA(box, GWL_STYLE) & ES_READONLY);
    support::type_at_end(box, "typed");
    EXPECT_EQ(text(), long_text) << "the text box takes no typing";
}

TEST_F(ViewerTest, NeverWritesToTheFile) {
    support::write_file(path, support::help_file(editor::password_record("secret", 1000), "", viewer_topics()));
    // Taken before the viewer opens the file, and compared only after it has closed, because the
    // exclusive hold stands in the way of reading in between. The comparison therefore covers
    // anything written on closing too.
    std::string before = support::file_bytes(path);
    show(path);
    click_on("Intro", "Start");
    support::type_at_end(tk::getHandle(viewer::SubjectText), "typed");
    click_on("Intro", "Next");
    click_on("Intro");
    tk::closeWindow(viewer::Main);
    EXPECT_EQ(support::file_bytes(path), before);
}

// --- closing and the editor's file ----------------------------------------------------

TEST_F(ViewerTest, ClosingLetsGoOfTheFileAndShowingAgainReadsItAfresh) {
    show(path);
    click_on("Intro", "Start");
    tk::closeWindow(viewer::Main);
    EXPECT_FALSE(shown());
    EXPECT_EQ(viewer::viewer_file, "");
    {
        // The inner block ends this process before the file is rewritten below, which its hold
        // would prevent.
        support::HeldByOtherProcess other(path);
        EXPECT_TRUE(other.holding()) << "closing the viewer closes its file";
    }

    // Name, topic, subject and text all differ from the first file, so anything kept from the
    // earlier showing would be noticed, including the label Start that was on display at closing.
    support::write_file(path, support::help_file("", "Renamed", {{"Fresh", {{"New", "new text"}}}}));
    EXPECT_TRUE(show(path).empty());
    EXPECT_TRUE(shown());
    EXPECT_EQ(tk::getText(viewer::Main), "Help for Renamed");
    EXPECT_EQ(support::tree_lines(viewer::TopicTV), (std::vector<std::string>{"Fresh", "  New"}));
    EXPECT_EQ(label(), "");
    EXPECT_EQ(text(), "");
}

TEST_F(ViewerTest, EditorAndViewerEachWorkOnTheirOwnFile) {
    // Both files have the same topic and subject, with different texts.
    std::string edited = dir.path("edited.tdb");
    support::write_file(edited, support::help_file("", "Editor's", {{"Intro", {{"Start", "the editor's text"}}}}));
    support::open_in_editor(edited);
    // Read before show, as the viewer's hold would prevent it afterwards.
    const std::string viewer_bytes = support::file_bytes(path);
    show(path);

    // The editor's file is current after its command; the viewer reads its own.
    support::left_click(editor::TopicTV, support::on_label(editor::TopicTV, "Intro", "Start"));
    EXPECT_EQ(tk::getText(editor::SubjectText), "the editor's text");
    click_on("Intro", "Start");
    EXPECT_EQ(text(), start_text);

    // What the editor writes goes to its own file while the viewer is open.
    support::type_at_end(tk::getHandle(editor::SubjectText), " More.");
    // Moves the editor from the subject with the typed text to its topic; the file is then
    // expected to contain " More." along with the new topic.
    support::left_click(editor::TopicTV, support::on_label(editor::TopicTV, "Intro"));
    auto seen = support::answering({support::prompt_answer(support::Answer::Ok, "Added")},
                                   [] { support::click(editor::Context_NewTopic); });
    // One dialog, the prompt for the name, means that no error box followed it.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(support::file_lines(edited),
              (std::vector<std::string>{"Intro", "  Start: the editor's text More.", "Added"}));

    // Closing the viewer leaves the editor's file open and in use; the
    // viewer's file, which it held with no sharing, can be read again.
    tk::closeWindow(viewer::Main);
    EXPECT_EQ(support::file_bytes(path), viewer_bytes);
    EXPECT_EQ(tabledb::select_database(edited), tabledb::DB_OK);
    seen = support::answering({support::prompt_answer(support::Answer::Ok, "Later")},
                              [] { support::click(editor::Context_NewTopic); });
    EXPECT_EQ(seen.size(), 1u);
    // The editor's tree keeps Added and Later after Intro, in the order they were made, whereas
    // the viewer would sort Added first.
    EXPECT_EQ(support::tree_lines(editor::TopicTV), (std::vector<std::string>{"Intro", "  Start", "Added", "Later"}));
    EXPECT_EQ(support::file_lines(edited).back(), "Later");
}

TEST_F(ViewerTest, AFileTheEditorHoldsIsReportedAndTheEditorKeepsIt) {
    support::open_in_editor(path);
    // The refusal works in this direction as well: here the editor has the file and the viewer is
    // the one turned away, staying hidden.
    expect_one_box(show(path), "Could not open database file:\n" + path);
    EXPECT_FALSE(shown());
    EXPECT_EQ(editor::current_file, path);
    EXPECT_EQ(tabledb::select_database(path), tabledb::DB_OK);
    // Reading a subject through the editor shows that the failed attempt left its file usable, not
    // merely recorded in current_file.
    support::left_click(editor::TopicTV, support::on_label(editor::TopicTV, "Intro", "Start"));
    EXPECT_EQ(tk::getText(editor::SubjectText), start_text);
}

}  // namespace
