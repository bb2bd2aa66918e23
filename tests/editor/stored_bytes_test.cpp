// Help files whose names and texts hold bytes that the controls cannot show
// (a NUL byte ends what a tree item or an edit shows), or bytes above 127:
// every click, write-back, rename and delete reaches the record it names, and
// no text is changed by being shown and written back. The file is read back
// byte for byte afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>

#include "editor/editor.h"
#include "editor/viewer.h"
#include "support.h"
#include "support_tree.h"

namespace {

using namespace editor;
using Lines = std::vector<std::string>;

const std::string a_nul_b("a\0b", 3);
const std::string t_nul_x("T\0x", 3);
const std::string abc_nul_def("abc\0def", 7);
const std::string q_nul_q("q\0q", 3);  // no name is its shown part "q"
const std::string high_name = "caf\xe9 \x80\xff";
// Bytes above 127 and line breaks of every kind, as tools/helpfile writes them.
const std::string high_text = "\x80 \xe9t\xe9 \x81\x8d\x9d\xff\nlone LF\rlone CR\r\nCRLF\t.";

// Records in key order, as the file gives them back.
support::Table odd_topic() {
    return {"Odd",
            {{"a", "first"},
             {a_nul_b, "second"},
             {"c", abc_nul_def},
             {high_name, "high name"},
             {"h", high_text},
             {q_nul_q, "alone"}}};
}
support::Tables fixture() {
    return support::help_file("", "Bytes", {{"T", {{"s", "in T"}}}, {t_nul_x, {{"s", "in T-x"}}}, odd_topic()});
}
// The tree by the names its items stand for.
const Lines fixture_tree = {"Odd", "  a", "  " + a_nul_b, "  c", "  " + high_name, "  h", "  " + q_nul_q,
                            "T", "  s", t_nul_x, "  s"};

// A place in the tree as it was filled: the topic's position among the topics,
// and the subject's among its subjects (0: the topic itself). The items are
// found in the control by position, never by their texts.
struct Place {
    int topic, subject;
};
const Place odd_a{0, 1}, odd_a_nul_b{0, 2}, odd_c{0, 3}, odd_high_name{0, 4}, odd_h{0, 5}, odd_q_nul_q{0, 6};
const Place t_s{1, 1}, t_nul_x_topic{2, 0}, t_nul_x_s{2, 1};

HTREEITEM next(HWND tree, HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM handle_at(tk::Id tree, Place place) {
    HWND window = tk::getHandle(tree);
    HTREEITEM item = next(window, nullptr, TVGN_ROOT);
    for (int k = 0; item && k < place.topic; ++k) item = next(window, item, TVGN_NEXT);
    if (item && place.subject > 0) item = next(window, item, TVGN_CHILD);
    for (int k = 1; item && k < place.subject; ++k) item = next(window, item, TVGN_NEXT);
    if (!item) throw std::logic_error("no tree item at that place");
    return item;
}

// The middle of the item's label, in the tree's client coordinates.
POINT on_label(tk::Id tree, Place place) {
    RECT r{};
    HTREEITEM item = handle_at(tree, place);
    std::memcpy(&r, &item, sizeof item);  // the message takes the item in the rectangle
    SendMessageA(tk::getHandle(tree), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The names the tree's items stand for, as the toolkit keeps them, each topic
// then its subjects indented.
Lines stored_tree(tk::Id tree) {
    HWND window = tk::getHandle(tree);
    auto name = [](HTREEITEM handle) {
        for (int item = 1; item < 4096; ++item)
            if (tk::treeHandle(item) == handle) return tk::treeText(item);
        return std::string("(none of the toolkit's)");
    };
    Lines lines;
    for (HTREEITEM topic = next(window, nullptr, TVGN_ROOT); topic; topic = next(window, topic, TVGN_NEXT)) {
        lines.push_back(name(topic));
        for (HTREEITEM subject = next(window, topic, TVGN_CHILD); subject; subject = next(window, subject, TVGN_NEXT))
            lines.push_back("  " + name(subject));
    }
    return lines;
}

bool read_only(tk::Id box) { return (GetWindowLongA(tk::getHandle(box), GWL_STYLE) & ES_READONLY) != 0; }

struct Step {
    // RenameAsShown: the prompt answered with the name as it shows it, then
    // the refusal's message box, whose text is given.
    enum What { Click, Type, Rename, RenameAsShown, Delete } what;
    Place place;       // the item clicked, renamed or deleted
    std::string text;  // Type: the characters; Rename: the new name; RenameAsShown: the refusal
    // Click on a subject: what the box then shows, and whether read-only.
    std::optional<std::string> shows = std::nullopt;
    bool shown_read_only = false;
};

Step click(Place place, std::string shows, bool locked = false) {
    return {Step::Click, place, "", std::move(shows), locked};
}
Step type(const std::string& text) { return {Step::Type, {}, text}; }
Step rename(Place place, const std::string& name) { return {Step::Rename, place, name}; }
Step rename_as_shown(Place place, const std::string& refusal) { return {Step::RenameAsShown, place, refusal}; }
Step remove(Place place) { return {Step::Delete, place, ""}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    support::Tables file;  // afterwards
    Lines tree;            // afterwards, by stored names
    bool bytes_kept;       // nothing at all written
};

support::Tables with_odd(support::Table odd) {
    return support::help_file("", "Bytes", {{"T", {{"s", "in T"}}}, {t_nul_x, {{"s", "in T-x"}}}, odd});
}
support::Tables with_second(const std::string& text) {
    support::Table odd = odd_topic();
    odd.records[1].data = text;
    return with_odd(odd);
}

std::vector<Case> cases() {
    support::Table renamed = odd_topic();
    renamed.records.erase(renamed.records.begin() + 1);
    renamed.records.push_back({"z", "second"});
    support::Table deleted = odd_topic();
    deleted.records.erase(deleted.records.begin() + 1);
    support::Table edited_then_renamed = odd_topic();
    edited_then_renamed.records[1] = {"b", "second+"};
    support::Table high = odd_topic();
    high.records[3].data = "high name!";
    Lines renamed_tree = fixture_tree, deleted_tree = fixture_tree, edited_tree = fixture_tree;
    renamed_tree[2] = "  z";
    deleted_tree.erase(deleted_tree.begin() + 2);
    edited_tree[2] = "  b";
    Lines topic_renamed_tree = fixture_tree, topic_deleted_tree = fixture_tree;
    topic_renamed_tree[9] = "U";
    topic_deleted_tree.resize(9);

    return {
        {"typing into a\\0b beside a",
         {click(odd_a_nul_b, "second"), type(" typed"), click(odd_a, "first")},
         with_second("second typed"), fixture_tree, false},
        {"typing into the subject of T\\0x beside T",
         {click(t_nul_x_s, "in T-x"), type("!"), click(t_s, "in T")},
         support::help_file("", "Bytes", {{"T", {{"s", "in T"}}}, {t_nul_x, {{"s", "in T-x!"}}}, odd_topic()}),
         fixture_tree, false},
        {"a text holding a NUL is shown read-only and kept whole",
         {click(odd_c, "abc", true), type("typed"), click(odd_c, "abc", true), click(odd_a, "first")},
         fixture(), fixture_tree, true},
        {"bytes above 127 in a name and a text, and every line break",
         {click(odd_high_name, "high name"), type("!"), click(odd_h, high_text), click(odd_a, "first")},
         with_odd(high), fixture_tree, false},
        {"rename a\\0b", {rename(odd_a_nul_b, "z")}, with_odd(renamed), renamed_tree, false},
        {"delete a\\0b", {remove(odd_a_nul_b)}, with_odd(deleted), deleted_tree, false},
        {"rename q\\0q to the name as the prompt shows it",
         {rename_as_shown(odd_q_nul_q, "Can not rename 'q' to 'q'\nA Subject by that name already exists")},
         fixture(), fixture_tree, true},
        {"a\\0b edited, renamed, written back",
         {click(odd_a_nul_b, "second"), type("+"), rename(odd_a_nul_b, "b"), click(odd_a, "first")},
         with_odd(edited_then_renamed), edited_tree, false},
        {"rename the topic T\\0x",
         {rename(t_nul_x_topic, "U")},
         support::help_file("", "Bytes", {{"T", {{"s", "in T"}}}, {"U", {{"s", "in T-x"}}}, odd_topic()}),
         topic_renamed_tree, false},
        {"delete the topic T\\0x",
         {remove(t_nul_x_topic)},
         support::help_file("", "Bytes", {{"T", {{"s", "in T"}}}, odd_topic()}), topic_deleted_tree, false},
    };
}

class StoredBytesTest : public support::EditorTest {
protected:
    void SetUp() override {
        support::EditorTest::SetUp();
        path = dir.path("bytes.tdb");
    }
    std::string path;
};

TEST_F(StoredBytesTest, EveryCommandAddressesTheStoredNameAndNoTextIsShortened) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        support::start_program();
        support::write_file(path, fixture());
        const std::string bytes = support::file_bytes(path);
        support::open_in_editor(path);

        for (const Step& step : c.steps) {
            switch (step.what) {
                case Step::Click:
                    support::left_click(TopicTV, on_label(TopicTV, step.place));
                    if (step.shows) {
                        EXPECT_EQ(tk::getText(SubjectText), *step.shows);
                        EXPECT_TRUE(tk::isEnabled(SubjectText));
                        EXPECT_EQ(read_only(SubjectText), step.shown_read_only);
                    }
                    break;
                case Step::Type:
                    support::type_at_end(tk::getHandle(SubjectText), step.text);
                    break;
                case Step::Rename:
                case Step::RenameAsShown:
                case Step::Delete: {
                    POINT at = on_label(TopicTV, step.place);
                    std::vector<support::Answer> answers;
                    if (step.what == Step::Rename)
                        answers.push_back(support::prompt_answer(support::Answer::Enter, step.text));
                    if (step.what == Step::RenameAsShown)
                        answers = {support::prompt_answer(support::Answer::Enter), support::box_ok()};
                    UINT key = step.what == Step::Delete ? 'D' : 'R';
                    auto seen = support::answering(answers, [&] { support::right_click(TopicTV, at, key); });
                    EXPECT_EQ(seen.size(), answers.size());
                    // A message box ends its text at a NUL byte: the names in
                    // it are shown as the tree shows them, and the reason
                    // follows them.
                    if (step.what == Step::RenameAsShown && seen.size() == 2) {
                        EXPECT_EQ(seen[1].title, "Database Error");
                        EXPECT_EQ(seen[1].text, step.text);
                    }
                    break;
                }
            }
        }

        EXPECT_EQ(support::read_file(path), c.file);
        EXPECT_EQ(stored_tree(TopicTV), c.tree);
        if (c.bytes_kept) {
            support::start_program();  // lets go of the file, writing nothing back
            EXPECT_EQ(support::file_bytes(path), bytes) << "nothing was written";
        }
    }
}

TEST_F(StoredBytesTest, TheViewerReadsEachSubjectByItsStoredName) {
    support::write_file(path, fixture());
    const std::string bytes = support::file_bytes(path);
    EXPECT_TRUE(support::answering({}, [&] { viewer::show_help(path); }).empty());

    struct Shown {
        const char* name;
        Place place;
        std::string text;
    };
    const Shown clicks[] = {
        {"a\\0b", odd_a_nul_b, "second"},  {"a", odd_a, "first"},    {"T\\0x's s", t_nul_x_s, "in T-x"},
        {"T's s", t_s, "in T"},            {"c", odd_c, "abc"},        {"high name", odd_high_name, "high name"},
        {"h", odd_h, high_text},
    };
    for (const Shown& shown : clicks) {
        SCOPED_TRACE(shown.name);
        support::left_click(viewer::TopicTV, on_label(viewer::TopicTV, shown.place));
        EXPECT_EQ(tk::getText(viewer::SubjectText), shown.text);
    }
    tk::closeWindow(viewer::Main);
    EXPECT_EQ(support::file_bytes(path), bytes);
}

}  // namespace
