// The Options commands (password, application name) and Help Topics.
#include "editor/editor.h"
#include "editor/helpfile.h"
#include "editor/password.h"
#include "editor/prompt.h"
#include "editor/viewer.h"
#include "tabledb/tabledb.h"

#include <stdexcept>

namespace editor {

namespace {

// Makes the editor's file current and selects its "Settings"; false when
// either fails, and the command then ends without a word.
bool select_settings() {
    return select_editor_file() && tabledb::select_table(settings_table) == tabledb::DB_OK;
}

// A replaced record's bytes stay in the file until it is compacted: an older
// password, in plain text or hashed, would be there for anyone to read.
void forget_earlier_passwords() { tabledb::compact_database(); }

}  // namespace

void Options_SetPass_Click(tk::Id, tk::Event, const tk::Params&) {
    std::string typed = prompt_text("Please enter a new password for this file", "Set Password", ES_PASSWORD);
    if (typed.empty()) return;
    // Only the salted hash is kept; the typed text goes before anything is written.
    std::string record;
    try {
        record = password_record(typed);
    } catch (const std::exception& e) {
        // Saying nothing would look like success and leave the file unguarded.
        wipe(typed);
        tk::messageBox(std::string("Could not set the password:\n") + e.what(), "Database Error",
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    wipe(typed);
    // The prompt's nested loop may have made another file current.
    if (!select_settings()) return;
    put_setting(password_key, record);
    forget_earlier_passwords();
}

void Options_ClrPass_Click(tk::Id, tk::Event, const tk::Params&) {
    if (!select_settings()) return;
    put_setting(password_key, "");
    forget_earlier_passwords();
    tk::messageBox("Password cleared", "Alert", MB_OK | MB_ICONEXCLAMATION);
}

void Options_SetAppName_Click(tk::Id, tk::Event, const tk::Params&) {
    if (!select_settings()) return;
    std::string current = get_setting(app_name_key);
    if (current.empty()) current = untitled;
    std::string name = prompt_text({"Please enter a new Application Name", current}, "Set Application Name", 0);
    if (name.empty()) return;
    // An answer left as the prompt shows the name is the stored name, never a
    // shortened one.
    if (name == shown_name(current)) return;
    if (!select_settings()) return;
    put_setting(app_name_key, name);
    tk::setText(MainWin, program_name + " - " + name);
}

void Help_HelpTopics_Click(tk::Id, tk::Event, const tk::Params&) {
    // Relative to the current directory at the moment of the command.
    viewer::show_help("tomecraft.tdb");
}

}  // namespace editor
