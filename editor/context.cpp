// The tree's context menu commands: new topic, new subject, rename, delete.
// Each keeps the help file and the tree in step: a topic is a table and a
// top-level item, a subject a record of its topic's table and a child item.
#include <algorithm>

#include "editor/editor.h"
#include "editor/helpfile.h"
#include "editor/prompt.h"
#include "tabledb/tabledb.h"

namespace editor {

namespace {

// Messages are joined from their texts, so a name holding "%s" shows as typed.
void report(const std::string& first_line, const std::string& reason, const std::string& title) {
    tk::messageBox(first_line + "\n" + reason, title, MB_OK | MB_ICONEXCLAMATION);
}

// Table names of the file, "Settings" among them, compared exactly.
bool table_exists(const std::string& name) {
    auto tables = tabledb::table_list();
    return std::find(tables.begin(), tables.end(), name) != tables.end();
}

}  // namespace

void Context_NewTopic_Click(tk::Id, tk::Event, const tk::Params&) {
    std::string name = prompt_text("Please enter a new topic", "New Topic", 0);
    if (name.empty() || !select_editor_file()) return;
    std::string first_line = "Could not create Topic '" + name + "'";
    if (table_exists(name)) {
        report(first_line, "A Topic by that name already exists", "Help File Error");
        return;
    }
    if (tabledb::create_table(name) != tabledb::DB_OK) {
        report(first_line, "Unknown error", "Help File Error");
        return;
    }
    tk::treeAdd(TopicTV, name, 0);
}

void Context_NewSubject_Click(tk::Id, tk::Event, const tk::Params&) {
    if (context_item == 0) return;
    std::string name = prompt_text("Please enter a new subject", "New Subject", 0);
    if (name.empty() || !select_editor_file()) return;
    // Offered on a subject, the new subject goes to that subject's topic.
    int topic = tk::treeParent(context_item) == 0 ? context_item : tk::treeParent(context_item);
    if (tabledb::select_table(tk::treeText(topic)) != tabledb::DB_OK) return;
    std::string first_line = "Could not create Subject '" + name + "'";
    if (tabledb::find_key(name) > 0) {
        report(first_line, "A Subject by that name already exists", "Help File Error");
        return;
    }
    if (tabledb::insert_record(name, "") != tabledb::DB_OK) {
        report(first_line, "Unknown error", "Help File Error");
        return;
    }
    tk::treeAdd(TopicTV, name, topic);
    tk::treeExpand(topic);
}

void Context_Rename_Click(tk::Id, tk::Event, const tk::Params&) {
    int item = context_item;
    if (item == 0) return;
    std::string old_name = tk::treeText(item);
    std::string new_name = prompt_text({"Please enter new text", old_name}, "Rename", 0);
    if (new_name.empty()) return;
    // An answer left as the prompt shows the old name is the old name, never
    // a shortened one.
    if (new_name == shown_name(old_name)) new_name = old_name;
    if (!select_editor_file()) return;
    // A message box would end its whole text at a NUL, reason and all.
    std::string first_line = "Can not rename '" + shown_name(old_name) + "' to '" + shown_name(new_name) + "'";
    int parent = tk::treeParent(item);
    if (parent != 0) {
        if (tabledb::select_table(tk::treeText(parent)) != tabledb::DB_OK) return;
        if (tabledb::find_key(new_name) > 0) {
            report(first_line, "A Subject by that name already exists", "Database Error");
            return;
        }
        int record = tabledb::find_key(old_name);
        if (record <= 0) return;
        // Deleting the old key and inserting the new one is one change on
        // disk: a crash between them must not lose the subject.
        std::string text = tabledb::record_data(record);
        tabledb::begin_batch();
        tabledb::delete_record(record);
        tabledb::insert_record(new_name, text);
        tabledb::commit_batch();
    } else {
        if (table_exists(new_name)) {
            report(first_line, "A Topic by that name already exists", "Database Error");
            return;
        }
        tabledb::rename_table(old_name, new_name);
    }
    // edit_item names the same item, so the next write-back finds the new key.
    tk::treeSetText(item, new_name);
    if (shown_item == item) tk::setText(SubjectLabel, new_name);
}

void Context_Delete_Click(tk::Id, tk::Event, const tk::Params&) {
    int item = context_item;
    if (item == 0 || !select_editor_file()) return;
    std::string name = tk::treeText(item);
    int parent = tk::treeParent(item);
    if (parent == 0) {
        tabledb::delete_table(name);
    } else {
        if (tabledb::select_table(tk::treeText(parent)) != tabledb::DB_OK) return;
        int record = tabledb::find_key(name);
        if (record > 0) tabledb::delete_record(record);
    }
    if (shown_item == item) tk::setText(SubjectLabel, "");
    // The shown subject goes with its item or its topic: its text stays in
    // view, disabled, and is written back nowhere.
    if (shown_item != 0 && (shown_item == item || tk::treeParent(shown_item) == item)) {
        shown_item = 0;
        edit_item = 0;
        tk::setEnable(SubjectText, false);
    }
    tk::treeDelete(TopicTV, item);
}

}  // namespace editor
