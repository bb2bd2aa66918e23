// The context menu's commands under Wine, chosen from the real menu after a
// right-button press on the tree, the prompt and the message boxes answered
// inside their loops, and the help file read back afterwards.
#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor/viewer.h"
#include "support.h"
#include "support_tree.h"
#include "tabledb/file_io.h"

namespace {

using namespace editor;
using Lines = std::vector<std::string>;

// A name with a printf conversion, an ampersand and double quotes. It is one of the fixture's
// topics, so it passes through the tree, the file and two refusal messages and must come out of
// each unchanged. It has to stay defined above the expected lines and the case table, which copy
// it or keep its c_str() while they are initialised.
const std::string tips = "Tips 100%s & \"more\"";
// 708 characters: 700 times L and then an 8-character ending. A name cut short anywhere on its way
// to the tree or the file would lose the ending and fail the comparison.
const std::string long_name = std::string(700, 'L') + " the end";

// "Start" exists under two topics with different texts, so a command that found a subject by name
// alone could change the wrong one and be noticed. The third topic has no subjects, which gives
// the empty-topic cases something to press on.
support::Tables fixture() {
    return support::help_file("", "Demo",
                              {{"Intro", {{"Start", "Welcome."}, {"Usage", "Use it."}}},
                               {"Menus", {{"File", "The File menu."}, {"Start", "Menus start."}}},
                               {tips, {}}});
}
// Topics stand at the margin and subjects are indented by two spaces. Topics and subjects are both
// in sorted order here, the order in which the tree shows a file just opened.
const Lines fixture_tree = {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips};
// Same layout as the tree lines, with each subject's text after a colon and a space. A subject
// without text therefore ends in ": ", as "  Edit: " does in the cases below.
const Lines fixture_file = {"Intro",  "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
                            "  Start: Menus start.", tips};

// With an empty topic the subject is ignored, and the point lies below the items, where a press
// hits none of them.
POINT at(const std::string& topic, const std::string& subject = "") {
    return topic.empty() ? support::below_items(TopicTV) : support::on_label(TopicTV, topic, subject);
}
// Besides selecting, a click on another subject makes the editor write the text being edited to
// the file and load the new one. The tests use it for that before they read the file.
void click_on(const std::string& topic, const std::string& subject = "") {
    support::left_click(TopicTV, at(topic, subject));
}
// The command chosen by its key from the menu of a right-button press on the
// item ("" for the space below the items); the dialogs that follow answered in
// order.
std::vector<support::Seen> choose(const std::string& topic, const std::string& subject, UINT key,
                                  const std::vector<support::Answer>& answers) {
    // The label is looked up before the answering starts, so the names must match the tree as it
    // is at this moment, before the command changes it.
    POINT where = at(topic, subject);
    // The result holds one entry for each dialog that appeared, in order. It is empty when the
    // command asked nothing, which is how the delete tests know that no question came up.
    return support::answering(answers, [&] { support::right_click(TopicTV, where, key); });
}
// A name typed into the prompt and confirmed with the Enter key.
std::vector<support::Answer> named(const std::string& name) {
    // One answer only, so this fits a command that is expected to succeed. A refused one also
    // needs an answer for its message box. The table test confirms with the OK button instead, so
    // both ways of confirming get used.
    return {support::prompt_answer(support::Answer::Enter, name)};
}
// An empty subject renames the topic itself.
std::vector<support::Seen> rename(const std::string& topic, const std::string& subject, const std::string& name) {
    return choose(topic, subject, 'R', named(name));
}

class ContextTest : public support::EditorTest {
protected:
    // The fixture has to be on disk before the editor opens it. The path is fixed once here, and
    // reopen() writes to the same file again.
    void SetUp() override {
        support::EditorTest::SetUp();
        path = dir.path("help.tdb");
        support::write_file(path, fixture());
        support::open_in_editor(path);
    }
    // Starts again from the fixture, for the next case of a table.
    void reopen() {
        // Restarting comes first because it lets go of the file; only then is the fixture written
        // over whatever the last case left, and opened again.
        support::start_program();
        support::write_file(path, fixture());
        support::open_in_editor(path);
    }
    // The open help file. The tests read it back from disk by this path while the editor still has
    // it open, so they see what was really written and not what the window shows.
    std::string path;
};

// --- every command, with each of its refusals -----------------------------------------

struct CommandCase {
    // Names the row in the trace when one of its checks fails.
    const char* name;
    const char* topic;    // the item pressed on: "" for the space below the items
    const char* subject;  // "" for the topic itself
    UINT key;             // the command's mnemonic
    // An empty string is not the same as nullptr: it confirms the prompt with nothing typed, and
    // the rows that do so expect no change and no message. Delete rows hold nullptr too, but for
    // them no prompt is answered at all.
    const char* typed;    // typed into the prompt and confirmed; nullptr: cancelled
    // Also decides how many dialogs the test answers: a message that is not empty adds one box
    // after the prompt.
    std::string message;  // the message box that refuses it; "" for none
    std::string title;
    // Since an empty list stands for the fixture's lines, a row cannot expect an empty tree; the
    // same holds for the file.
    Lines tree;  // the tree afterwards; empty: as before
    Lines file;  // the file afterwards; empty: as before
};

// Also the reason given for "Settings", although the tree shows no topic of that name: the name is
// taken all the same, for a new topic and for a rename.
const std::string topic_taken = "A Topic by that name already exists";
const std::string subject_taken = "A Subject by that name already exists";

// Each row runs on a fresh fixture, so rows may be added or moved freely. The expected tree and
// file can differ in order: a new subject goes last in the tree but by key in the file. Keys
// compare by character code, so "start" is a different name from "Start" and comes after "Usage"
// in the file, lower case following upper case. A new topic goes last in both.
const CommandCase command_cases[] = {
    // New Topic: appended after the last topic, whatever its name.
    {"new topic on empty space", "", "", 'T', "Alpha", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, "Alpha"},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      "Alpha"}},
    {"new topic on a topic", "Menus", "", 'T', "Zeta", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, "Zeta"},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      "Zeta"}},
    {"new topic named as a topic", "", "", 'T', "Intro", "Could not create Topic 'Intro'\n" + topic_taken,
     "Help File Error", {}, {}},
    {"new topic named Settings", "", "", 'T', "Settings", "Could not create Topic 'Settings'\n" + topic_taken,
     "Help File Error", {}, {}},
    {"new topic named as one holding %s", "", "", 'T', tips.c_str(),
     "Could not create Topic '" + tips + "'\n" + topic_taken, "Help File Error", {}, {}},
    {"new topic differing in letter case", "", "", 'T', "intro", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, "intro"},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      "intro"}},
    {"new topic with blanks, quotes, % and accents", "", "", 'T', " 'q' \"%d\" &x \xE9t\xE9 ", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, " 'q' \"%d\" &x \xE9t\xE9 "},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      " 'q' \"%d\" &x \xE9t\xE9 "}},
    {"new topic with a long name", "", "", 'T', long_name.c_str(), "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, long_name},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      long_name}},
    {"new topic left empty", "", "", 'T', "", "", "", {}, {}},
    {"new topic cancelled", "Intro", "", 'T', nullptr, "", "", {}, {}},
    // New Subject: appended after the topic's last subject; in the file by key.
    {"new subject on a topic", "Intro", "", 'S', "Aardvark", "", "",
     {"Intro", "  Start", "  Usage", "  Aardvark", "Menus", "  File", "  Start", tips},
     {"Intro", "  Aardvark: ", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
      "  Start: Menus start.", tips}},
    {"new subject on a subject goes to its topic", "Menus", "File", 'S', "Edit", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", "  Edit", tips},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  Edit: ", "  File: The File menu.",
      "  Start: Menus start.", tips}},
    {"new subject on an empty topic", tips.c_str(), "", 'S', "%s", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start", tips, "  %s"},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips,
      "  %s: "}},
    {"new subject named as one of the topic", "Intro", "", 'S', "Usage",
     "Could not create Subject 'Usage'\n" + subject_taken, "Help File Error", {}, {}},
    {"new subject on a subject, named as a sibling", "Intro", "Usage", 'S', "Start",
     "Could not create Subject 'Start'\n" + subject_taken, "Help File Error", {}, {}},
    {"new subject named as one of another topic", "Intro", "", 'S', "File", "", "",
     {"Intro", "  Start", "  Usage", "  File", "Menus", "  File", "  Start", tips},
     {"Intro", "  File: ", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
      "  Start: Menus start.", tips}},
    {"new subject differing in letter case", "Intro", "", 'S', "start", "", "",
     {"Intro", "  Start", "  Usage", "  start", "Menus", "  File", "  Start", tips},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "  start: ", "Menus", "  File: The File menu.",
      "  Start: Menus start.", tips}},
    {"new subject cancelled", "Intro", "", 'S', nullptr, "", "", {}, {}},
    // Rename of a subject: the item keeps its place, the record its text.
    {"rename a subject", "Intro", "Start", 'R', "Zulu", "", "",
     {"Intro", "  Zulu", "  Usage", "Menus", "  File", "  Start", tips},
     {"Intro", "  Usage: Use it.", "  Zulu: Welcome.", "Menus", "  File: The File menu.", "  Start: Menus start.",
      tips}},
    {"rename a subject to a name of another topic", "Menus", "Start", 'R', "Usage", "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Usage", tips},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Usage: Menus start.",
      tips}},
    {"rename a subject to a sibling's name", "Intro", "Start", 'R', "Usage",
     "Can not rename 'Start' to 'Usage'\n" + subject_taken, "Database Error", {}, {}},
    {"rename a subject to its own name", "Intro", "Start", 'R', "Start",
     "Can not rename 'Start' to 'Start'\n" + subject_taken, "Database Error", {}, {}},
    {"rename a subject cancelled", "Intro", "Start", 'R', nullptr, "", "", {}, {}},
    // Rename of a topic: its table keeps its place and its records.
    {"rename a topic", "Intro", "", 'R', "Guide", "", "",
     {"Guide", "  Start", "  Usage", "Menus", "  File", "  Start", tips},
     {"Guide", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.",
      tips}},
    {"rename a topic to another's name", "Intro", "", 'R', "Menus",
     "Can not rename 'Intro' to 'Menus'\n" + topic_taken, "Database Error", {}, {}},
    {"rename a topic to Settings", "Menus", "", 'R', "Settings",
     "Can not rename 'Menus' to 'Settings'\n" + topic_taken, "Database Error", {}, {}},
    {"rename a topic to its own name", "Intro", "", 'R', "Intro", "Can not rename 'Intro' to 'Intro'\n" + topic_taken,
     "Database Error", {}, {}},
    {"rename a topic to a name holding %s", "Intro", "", 'R', tips.c_str(),
     "Can not rename 'Intro' to '" + tips + "'\n" + topic_taken, "Database Error", {}, {}},
    {"rename a topic left empty", "Intro", "", 'R', "", "", "", {}, {}},
    // Delete: no question; a topic goes with its subjects.
    {"delete a topic", "Intro", "", 'D', nullptr, "", "", {"Menus", "  File", "  Start", tips},
     {"Menus", "  File: The File menu.", "  Start: Menus start.", tips}},
    {"delete a subject", "Menus", "Start", 'D', nullptr, "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", tips},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", tips}},
    {"delete an empty topic", tips.c_str(), "", 'D', nullptr, "", "",
     {"Intro", "  Start", "  Usage", "Menus", "  File", "  Start"},
     {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start."}},
};

// The title and question a command's prompt is expected to show.
struct PromptShown {
    std::string title, text;
};
// Any key but T and S gets the rename texts, so the caller must leave out 'D', which has no
// prompt.
PromptShown prompt_of(UINT key) {
    if (key == 'T') return {"New Topic", "Please enter a new topic"};
    if (key == 'S') return {"New Subject", "Please enter a new subject"};
    return {"Rename", "Please enter new text"};
}

TEST_F(ContextTest, EachCommandChangesFileAndTreeTogetherOrIsRefusedWithItsMessage) {
    for (const CommandCase& c : command_cases) {
        SCOPED_TRACE(c.name);
        // Rows change the file and the tree, so without this a row would start from the result of
        // the one before it.
        reopen();
        std::vector<support::Answer> answers;
        // The answers are queued in the order the dialogs appear. Renaming "Start" to "Usage"
        // under "Intro" queues two: OK with "Usage" in the prompt, then OK in the message box. A
        // plain new topic queues one, a delete none.
        if (c.key != 'D')
            answers.push_back(c.typed ? support::prompt_answer(support::Answer::Ok, std::string(c.typed))
                                      : support::prompt_answer(support::Answer::Cancel));
        if (!c.message.empty()) answers.push_back(support::box_ok());

        auto seen = choose(c.topic, c.subject, c.key, answers);

        // Must stop the test on a mismatch, because the checks below index the first and last
        // entries. It also catches a dialog too many, such as a question before a delete.
        ASSERT_EQ(seen.size(), answers.size());
        if (c.key != 'D') {
            EXPECT_EQ(seen[0].kind, support::Seen::Prompt);
            EXPECT_EQ(seen[0].title, prompt_of(c.key).title);
            EXPECT_EQ(seen[0].text, prompt_of(c.key).text);
            // The prompt of a rename starts with the name of the item pressed on, the subject if
            // there is one and otherwise the topic. The prompts for new items start empty.
            std::string pressed = *c.subject ? c.subject : c.topic;
            EXPECT_EQ(seen[0].initial, c.key == 'R' ? pressed : "");
        }
        // The refusal comes after the prompt, so it is the last entry seen.
        if (!c.message.empty()) {
            EXPECT_EQ(seen.back().kind, support::Seen::MessageBox);
            EXPECT_EQ(seen.back().text, c.message);
            EXPECT_EQ(seen.back().title, c.title);
            EXPECT_EQ(seen.back().icon, "exclamation");
            EXPECT_EQ(seen.back().buttons, (Lines{"OK"}));
        }
        // Tree and file are compared after every row, the refused and cancelled ones too, so a
        // command that changed only one of them, or changed something before refusing, fails here.
        EXPECT_EQ(support::tree_lines(TopicTV), c.tree.empty() ? fixture_tree : c.tree);
        EXPECT_EQ(support::file_lines(path), c.file.empty() ? fixture_file : c.file);
    }
}

// --- order, expansion and the shown subject -----------------------------------------

TEST_F(ContextTest, NewItemsComeLastUntilTheFileIsOpenedAgain) {
    // "Alpha" and "Aardvark" would sort to the front, so finding them last shows that the running
    // tree appends and does not sort.
    choose("", "", 'T', named("Alpha"));
    choose("Intro", "", 'S', named("Aardvark"));
    EXPECT_EQ(support::tree_lines(TopicTV),
              (Lines{"Intro", "  Start", "  Usage", "  Aardvark", "Menus", "  File", "  Start", tips, "Alpha"}));

    // Not reopen(), which would write the fixture over the file and lose the two new items.
    support::start_program();
    support::open_in_editor(path);

    // Loaded afresh, the tree is sorted: "Alpha" moves from last to first, and "Aardvark" from
    // last to first within its topic.
    EXPECT_EQ(support::tree_lines(TopicTV),
              (Lines{"Alpha", "Intro", "  Aardvark", "  Start", "  Usage", "Menus", "  File", "  Start", tips}));
}

// The topic must be in the tree. Only the expanded bit is tested, so other state bits in the reply
// do not count.
bool expanded(const std::string& topic) {
    UINT state = static_cast<UINT>(SendMessageA(tk::getHandle(TopicTV), TVM_GETITEMSTATE,
                                                reinterpret_cast<WPARAM>(support::find_item(TopicTV, topic)),
                                                TVIS_EXPANDED));
    return (state & TVIS_EXPANDED) != 0;
}

TEST_F(ContextTest, NewSubjectExpandsItsTopicAndLeavesTheEditingAlone) {
    // Puts a subject of another topic into editing, so that any change of selection, label or text
    // caused by the new subject would show.
    click_on("Menus", "File");
    int selected = tk::treeSelected(TopicTV);
    int editing = edit_item;
    SendMessageA(tk::getHandle(TopicTV), TVM_EXPAND, TVE_COLLAPSE,
                 reinterpret_cast<LPARAM>(support::find_item(TopicTV, "Intro")));
    // Without a collapsed topic to begin with, finding it expanded at the end would prove nothing.
    ASSERT_FALSE(expanded("Intro"));

    choose("Intro", "", 'S', named("Later"));

    EXPECT_TRUE(expanded("Intro"));
    // The selection and the edited item are separate states, and both are compared with the values
    // taken before the command: adding a subject must not select it or load its empty text.
    EXPECT_EQ(tk::treeSelected(TopicTV), selected);
    EXPECT_EQ(edit_item, editing);
    EXPECT_EQ(tk::getText(SubjectLabel), "File");
    EXPECT_EQ(tk::getText(SubjectText), "The File menu.");
}

TEST_F(ContextTest, RenameShowsTheNewNameWhenTheRenamedItemIsTheSelectedOne) {
    struct Case {
        const char* name;
        const char* clicked_topic;
        const char* clicked_subject;
        const char* renamed_topic;
        const char* renamed_subject;
        const char* label_after;
        Lines tree, file;  // afterwards: the rename has happened in both
    };
    const Case cases[] = {
        {"the selected subject", "Intro", "Start", "Intro", "Start", "Renamed",
         {"Intro", "  Renamed", "  Usage", "Menus", "  File", "  Start", tips},
         {"Intro", "  Renamed: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"another subject", "Intro", "Start", "Intro", "Usage", "Start",
         {"Intro", "  Start", "  Renamed", "Menus", "  File", "  Start", tips},
         {"Intro", "  Renamed: Use it.", "  Start: Welcome.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"the selected topic", "Menus", "", "Menus", "", "Renamed",
         {"Intro", "  Start", "  Usage", "Renamed", "  File", "  Start", tips},
         {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Renamed", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"the topic of the selected subject", "Intro", "Usage", "Intro", "", "Usage",
         {"Renamed", "  Start", "  Usage", "Menus", "  File", "  Start", tips},
         {"Renamed", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        click_on(c.clicked_topic, c.clicked_subject);
        rename(c.renamed_topic, c.renamed_subject, "Renamed");
        EXPECT_EQ(tk::getText(SubjectLabel), c.label_after);
        EXPECT_EQ(support::tree_lines(TopicTV), c.tree);
        EXPECT_EQ(support::file_lines(path), c.file);
    }
}

// --- the edited subject ---------------------------------------------------------------

TEST_F(ContextTest, TheEditedTextFollowsItsSubjectThroughARename) {
    // The subject edited is "Start" under "Intro" in both cases; only the item renamed differs.
    struct Case {
        const char* name;
        const char* renamed_subject;  // "" renames the topic
        Lines file;
    };
    // In the first case "Start" holds "Welcome.", " Typed." is added in the box, and the file must
    // end with "Begin: Welcome. Typed." and no "Start" left under "Intro". In the second the same
    // text must reach "Start" under the topic now called "Begin".
    const Case cases[] = {
        {"the subject renamed", "Start",
         {"Intro", "  Begin: Welcome. Typed.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"its topic renamed", "",
         {"Begin", "  Start: Welcome. Typed.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        click_on("Intro", "Start");
        // The addition exists only in the text box at this point, so the rename takes place with
        // unsaved text.
        support::type_at_end(tk::getHandle(SubjectText), " Typed.");
        rename("Intro", c.renamed_subject, "Begin");
        // Leaving the subject writes the box's text to wherever the editing now points. The file
        // has to be read after this click.
        click_on("Menus", "File");
        EXPECT_EQ(support::file_lines(path), c.file);
    }
}

// Deleting the edited subject, or its topic, ends the editing: the text still
// shown is written nowhere, not even into a subject added in its place, and
// the next click writes nothing before it loads.
TEST_F(ContextTest, DeletingTheEditedSubjectOrItsTopicEndsTheEditing) {
    struct Case {
        const char* name;
        const char* deleted_subject;  // "" deletes the topic
        Lines file;
    };
    const Case cases[] = {
        {"the subject", "Start",
         {"Intro", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Fresh: ", "  Start: Menus start.", tips}},
        {"its topic", "", {"Menus", "  File: The File menu.", "  Fresh: ", "  Start: Menus start.", tips}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        click_on("Intro", "Start");
        support::type_at_end(tk::getHandle(SubjectText), " Typed.");

        auto seen = choose("Intro", c.deleted_subject, 'D', {});

        EXPECT_TRUE(seen.empty()) << "no question before a delete";
        EXPECT_EQ(edit_item, 0);
        EXPECT_EQ(tk::getText(SubjectText), "Welcome. Typed.");
        EXPECT_FALSE(tk::isEnabled(SubjectText)) << "nothing is typed into a subject that is gone";
        EXPECT_EQ(tk::getText(SubjectLabel), *c.deleted_subject ? "" : "Start");
        // A new item may take the removed one's number.
        choose("Menus", "", 'S', named("Fresh"));
        click_on("Menus", "File");
        EXPECT_EQ(support::file_lines(path), c.file);
        EXPECT_EQ(tk::getText(SubjectText), "The File menu.");
    }
}

TEST_F(ContextTest, DeletingAnItemThatIsNotSelectedLeavesTheTitle) {
    click_on("Menus", "File");
    choose("Intro", "Usage", 'D', {});
    EXPECT_EQ(support::tree_lines(TopicTV), (Lines{"Intro", "  Start", "Menus", "  File", "  Start", tips}));
    EXPECT_EQ(support::file_lines(path), (Lines{"Intro", "  Start: Welcome.", "Menus", "  File: The File menu.",
                                                "  Start: Menus start.", tips}));
    EXPECT_EQ(tk::getText(SubjectLabel), "File");
    EXPECT_EQ(tk::treeText(edit_item), "File");
}

// Keys move the tree's selection without a click; the title line and the box
// go on describing the subject last clicked, and Rename and Delete compare
// against that subject, not against the selection.
void press_keys(const std::vector<UINT>& keys) {
    HWND tree = tk::getHandle(TopicTV);
    for (UINT key : keys) {
        UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
        PostMessageA(tree, WM_KEYDOWN, key, 1 | (scan << 16));
        PostMessageA(tree, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
        support::pump();
    }
}

TEST_F(ContextTest, TitleAndTextDescribeTheClickedSubjectWhereverTheSelectionMoves) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;  // pressed in the tree after the click on Intro/Start
        const char* selected;    // the subject then selected ("" for the topic Intro)
        UINT command;
        const char* subject;     // of Intro, the one renamed to "Renamed" or deleted
        const char* label;       // afterwards
        bool editing;            // the box still enabled, its text stored by the next click
        Lines file;              // after a click on Menus/File
    };
    const Case cases[] = {
        {"down, rename the subject now selected", {VK_DOWN}, "Usage", 'R', "Usage", "Start", true,
         {"Intro", "  Renamed: Use it.", "  Start: Welcome. Typed.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"collapse and expand the topic, rename the clicked subject", {VK_LEFT, VK_LEFT, VK_RIGHT}, "", 'R', "Start",
         "Renamed", true,
         {"Intro", "  Renamed: Welcome. Typed.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"down, delete the subject now selected", {VK_DOWN}, "Usage", 'D', "Usage", "Start", true,
         {"Intro", "  Start: Welcome. Typed.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips}},
        {"down, delete the clicked subject", {VK_DOWN}, "Usage", 'D', "Start", "", false,
         {"Intro", "  Usage: Use it.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        click_on("Intro", "Start");
        support::type_at_end(tk::getHandle(SubjectText), " Typed.");
        press_keys(c.keys);
        ASSERT_EQ(tk::treeText(tk::treeSelected(TopicTV)), *c.selected ? c.selected : "Intro");

        if (c.command == 'R')
            rename("Intro", c.subject, "Renamed");
        else
            choose("Intro", c.subject, 'D', {});

        EXPECT_EQ(tk::getText(SubjectLabel), c.label);
        EXPECT_EQ(tk::getText(SubjectText), "Welcome. Typed.");
        EXPECT_EQ(tk::isEnabled(SubjectText), c.editing);
        click_on("Menus", "File");
        EXPECT_EQ(support::file_lines(path), c.file);
    }
}

// Each command makes the editor's file current before it acts: a click in the
// viewer has made the viewer's file current, and that file has the same
// topics and subjects, so a command that acted on it would succeed there.
TEST_F(ContextTest, CommandsActOnTheEditorsFileAfterAClickInTheViewer) {
    struct Case {
        const char* name;
        const char* topic;
        const char* subject;
        UINT key;
        const char* typed;  // nullptr for Delete
        Lines file;         // the editor's, afterwards
    };
    const Case cases[] = {
        {"new subject", "Intro", "", 'S', "Fresh",
         {"Intro", "  Fresh: ", "  Start: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"rename a subject", "Intro", "Start", 'R', "Begin",
         {"Intro", "  Begin: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"rename a topic", "Menus", "", 'R', "Guide",
         {"Intro", "  Start: Welcome.", "  Usage: Use it.", "Guide", "  File: The File menu.",
          "  Start: Menus start.", tips}},
        {"delete a subject", "Intro", "Usage", 'D', nullptr,
         {"Intro", "  Start: Welcome.", "Menus", "  File: The File menu.", "  Start: Menus start.", tips}},
        {"delete a topic", "Intro", "", 'D', nullptr,
         {"Menus", "  File: The File menu.", "  Start: Menus start.", tips}},
    };
    const std::string viewed = dir.path("viewed.tdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        support::write_file(viewed, fixture());
        EXPECT_TRUE(support::answering({}, [&] { viewer::show_help(viewed); }).empty());
        support::left_click(viewer::TopicTV, support::on_label(viewer::TopicTV, "Intro", "Start"));
        ASSERT_EQ(tk::getText(viewer::SubjectText), "Welcome.");

        auto seen = choose(c.topic, c.subject, c.key, c.typed ? named(c.typed) : std::vector<support::Answer>{});

        EXPECT_EQ(seen.size(), c.typed ? 1u : 0u);
        EXPECT_EQ(support::file_lines(path), c.file);
        EXPECT_EQ(support::file_lines(viewed), fixture_file) << "the viewer's file is left alone";
    }
}

// --- a crash during a rename ------------------------------------------------------------

// The rename of a subject deletes one record and inserts another. Whatever
// write a crash cuts short, the file opened again holds the subject with its
// text, under its old name or its new one.
TEST_F(ContextTest, ACrashDuringASubjectRenameNeverLosesTheSubject) {
    namespace fault = tabledb::io::fault;
    fault::reset();
    rename("Intro", "Start", "Begin");
    long long writes = fault::changes();
    ASSERT_GT(writes, 0);
    const Lines before = fixture_file;
    const Lines after = {"Intro",  "  Begin: Welcome.", "  Usage: Use it.", "Menus", "  File: The File menu.",
                         "  Start: Menus start.", tips};
    int kept_old = 0, took_new = 0;
    for (long long write = 0; write < writes; ++write) {
        for (std::size_t keep : {std::size_t(0), std::size_t(5), std::size_t(1) << 20}) {
            SCOPED_TRACE("write " + std::to_string(write) + ", " + std::to_string(keep) + " bytes kept");
            reopen();
            fault::reset();
            fault::crash_at(write, keep);
            rename("Intro", "Start", "Begin");
            EXPECT_TRUE(fault::crashed()) << "the rename reached the write that crashes";
            support::start_program();  // lets go of the file, as the ended process would
            fault::reset();
            Lines found = support::file_lines(path);
            EXPECT_TRUE(found == before || found == after) << testing::PrintToString(found);
            kept_old += found == before;
            took_new += found == after;
        }
    }
    EXPECT_GT(kept_old, 0) << "an early crash leaves the old name";
    EXPECT_GT(took_new, 0) << "a crash after the last write leaves the new one";
}

// --- a whole help file -------------------------------------------------------------------

// An author's session in a process of its own: a new file, topics and
// subjects made through the menu, texts typed, a rename and a delete, and the
// last text still in the box when "E&xit" ends the program.
void CALLBACK choose_exit(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer set this way keeps firing until it is killed, so it is stopped first; otherwise it
    // could fire again while the menu command is still being handled.
    KillTimer(nullptr, timer);
    support::choose_menu_item(tk::getHandle(MainWin), "E&xit");
}

// Runs in the child process with the path of the new file as its only argument. Exit code 0 is
// returned only after the message loop has ended, so a program that failed to exit would run into
// the parent's time limit.
int write_a_help_file(const std::vector<std::string>& args) {
    support::start_program();
    // The file dialog's answer is set up before the click on New that needs it.
    support::answer_file_dialogs({args[0]});
    support::answering({}, [] { support::click(File_New); });
    choose("", "", 'T', named("Welcome"));
    choose("", "", 'T', named("Commands"));
    choose("Welcome", "", 'S', named("First steps"));
    choose("Welcome", "", 'S', named("Later"));
    choose("Commands", "", 'S', named("Open"));
    // Pressed on a topic, the command still adds a topic and not a subject. "Scratch" exists to be
    // deleted further down.
    choose("Commands", "", 'T', named("Scratch"));
    HWND text_box = tk::getHandle(SubjectText);
    click_on("Welcome", "First steps");
    support::type_at_end(text_box, "Press New.\r\nThen type.");
    // Moving to "Open" is what saves the text typed for "First steps"; there is no separate save
    // step in this session.
    click_on("Commands", "Open");
    support::type_at_end(text_box, "Opens a file.");
    // Renames a subject while another one, "Open", is being edited with unsaved text.
    rename("Welcome", "Later", "Shortcuts");
    choose("Scratch", "", 'D', {});
    click_on("Welcome", "Shortcuts");
    support::type_at_end(text_box, "F1 for help.");
    // The timer must be set before the message loop starts, since that call does not return until
    // the program ends; the callback then runs from inside the loop. No click follows the last
    // typed text, so only the exit can save it.
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, choose_exit);
    tk::WinMain(MainWin);
    return 0;
}
// Registers the routine under the name the test passes to ChildProcess; the two strings must stay
// the same.
support::ChildRoutine write_a_help_file_routine("write-a-help-file", write_a_help_file);

TEST(HelpFileSession, EveryWordWrittenWithMouseAndKeyboardIsThereWhenTheFileIsOpenedAgain) {
    support::TempDir dir;
    std::string path = dir.path("made.tdb");
    // A separate process lets the session end through the program's own exit without ending the
    // test run.
    support::ChildProcess child("write-a-help-file", {path});
    ASSERT_TRUE(child.started());
    // Waits up to 60 seconds, and shows the child's output if the exit code is not 0.
    ASSERT_EQ(child.wait(60000), 0) << child.output();

    // The file keeps topics in the order they were made, "Welcome" before "Commands", and the line
    // break typed into the box as "\r\n". "Scratch" and the old name "Later" must be gone.
    EXPECT_EQ(support::file_lines(path), (Lines{"Welcome", "  First steps: Press New.\r\nThen type.",
                                                "  Shortcuts: F1 for help.", "Commands", "  Open: Opens a file."}));
    support::start_program();
    support::open_in_editor(path);
    // The same file opened in the editor shows its topics sorted, so "Commands" now comes first.
    EXPECT_EQ(support::tree_lines(TopicTV), (Lines{"Commands", "  Open", "Welcome", "  First steps", "  Shortcuts"}));
}

}  // namespace
