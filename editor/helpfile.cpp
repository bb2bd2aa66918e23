// Record access and the tree fill over the table database.
#include "editor/helpfile.h"

#include <algorithm>
#include <vector>

#include "editor/editor.h"
#include "tabledb/tabledb.h"

namespace editor {

namespace {

// Selects the subject item's table and gives the record number of its key;
// 0 when the item is no subject, or its table or key is missing.
int subject_record(int item) {
    if (item == 0) return 0;
    int topic = tk::treeParent(item);
    if (topic <= 0) return 0;
    if (tabledb::select_table(tk::treeText(topic)) != tabledb::DB_OK) return 0;
    int record = tabledb::find_key(tk::treeText(item));
    return record > 0 ? record : 0;
}

// The tree draws nothing while it is filled, so that each added item costs
// the same however many came before; it repaints itself when redraw is on.
struct RedrawOff {
    tk::Id tree;
    explicit RedrawOff(tk::Id t) : tree(t) { tk::sendMessage(tree, WM_SETREDRAW, FALSE, 0); }
    ~RedrawOff() { tk::sendMessage(tree, WM_SETREDRAW, TRUE, 0); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;
};

}  // namespace

std::string shown_name(const std::string& name) { return name.substr(0, name.find('\0')); }

bool select_editor_file() {
    return !current_file.empty() && tabledb::select_database(current_file) == tabledb::DB_OK;
}

void save_subject_text(int item, const std::string& text) {
    int record = subject_record(item);
    if (record > 0) tabledb::replace_data(record, text);
}

std::string load_subject_text(int item) {
    int record = subject_record(item);
    return record > 0 ? tabledb::record_data(record) : std::string();
}

std::string get_setting(const std::string& key) {
    int record = tabledb::find_key(key);
    return record > 0 ? tabledb::record_data(record) : std::string();
}

void put_setting(const std::string& key, const std::string& value) {
    int record = tabledb::find_key(key);
    if (record > 0)
        tabledb::replace_data(record, value);
    else
        tabledb::insert_record(key, value);
}

void fill_tree(tk::Id tree) {
    // std::string orders by unsigned character code, as the database orders keys.
    std::vector<std::string> names = tabledb::table_list();
    std::sort(names.begin(), names.end());
    auto settings = std::find(names.begin(), names.end(), settings_table);
    if (settings != names.end()) names.erase(settings);

    // Each level is filled from its last item to its first, every item put
    // before the ones already there: the tree is the same as if each were
    // appended, and an item costs the same however many came before.
    RedrawOff quiet(tree);
    const std::string* last_topic = nullptr;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (tabledb::select_table(*name) != tabledb::DB_OK) continue;
        if (!last_topic) last_topic = &*name;
        int topic = tk::treeAddFirst(tree, *name, 0);
        for (int k = tabledb::table_size(); k >= 1; --k) tk::treeAddFirst(tree, tabledb::record_key(k), topic);
        tk::treeExpand(topic);
    }
    // The table of the last topic in order stays current, as if filled forward.
    if (last_topic) tabledb::select_table(*last_topic);
}

}  // namespace editor
