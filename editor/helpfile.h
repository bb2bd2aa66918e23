// The layout of a help file in the table database, and the record access the
// editor's commands share.
//
// A help file holds the table "Settings" (records "Password" and "App Name")
// and one table per topic, whose records are the topic's subjects: key = the
// subject's name, data = its text. Every operation here works on the current
// database: the caller makes its own help file current first.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace editor {

inline const std::string settings_table = "Settings";
inline const std::string password_key = "Password";
inline const std::string app_name_key = "App Name";
inline const std::string untitled = "Untitled";

// A name as the tree, the prompt and a message box show it: up to its first
// NUL byte. An answer left as shown stands for the stored name.
std::string shown_name(const std::string& name);

// Makes the editor's own help file (current_file) the current database, as
// every command does before it reads or writes; false when the editor has no
// file or it cannot be made current, and the command then does nothing more.
bool select_editor_file();

// Replaces the data of a subject item's record (table = its parent's text,
// key = its text) with the text. Never creates a record; nothing for item 0, a
// topic, a missing table or a missing key.
void save_subject_text(int item, const std::string& text);
// The data of a subject item's record; the empty text where save_subject_text
// would write nothing.
std::string load_subject_text(int item);
// The data of the record with this key in the current table, or the empty text.
std::string get_setting(const std::string& key);
// Stores the value under the key in the current table, inserting the record
// when it is missing.
void put_setting(const std::string& key, const std::string& value);
// Adds the current database's topics (every table but "Settings", sorted by
// character code) and their subjects (in key order) to an emptied tree, each
// topic expanded. The last topic's table is left current.
void fill_tree(tk::Id tree);

}  // namespace editor
