// The File menu's New and Open: they give the editor its help file.
#include <algorithm>
#include <cctype>
#include <exception>

#include "editor/editor.h"
#include "editor/helpfile.h"
#include "editor/password.h"
#include "editor/prompt.h"
#include "tabledb/tabledb.h"

namespace editor {

namespace {

const std::string filter_label = "Tabula Database Files (*.tdb)";
const std::string filter_pattern = "*.tdb";
const std::string extension = ".tdb";
const std::string error_title = "Database Error";
constexpr int error_style = MB_OK | MB_ICONEXCLAMATION;

bool ends_with_extension(const std::string& path) {
    if (path.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), path.end() - static_cast<long>(extension.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
}

// The path with ".tdb" appended unless it ends so already, in any letter case.
std::string complete_path(const std::string& path) { return ends_with_extension(path) ? path : path + extension; }

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The save dialog asked only about the name as typed; the completed name may
// be another author's file, which is replaced only when they agree.
bool may_replace(const std::string& path) {
    return tk::messageBox(path + " already exists.\nDo you want to replace it?", program_name,
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void report(const std::string& text) { tk::messageBox(text, error_title, error_style); }

// Closes the editor's own file; the text being edited has been written back
// into it before.
void close_editor_file() {
    if (select_editor_file()) tabledb::close_database();
}

// The file just opened is refused: it goes, and the editor's own file is
// current again.
void refuse_opened_file(const std::string& text) {
    report(text);
    tabledb::close_database();
    if (!current_file.empty()) tabledb::select_database(current_file);
}

// Whether the file just opened, with its "Settings" selected, may be edited:
// it has no password, or the right one is typed. Its record comes from
// outside, so whatever goes wrong while it is checked refuses the file.
bool password_accepted() {
    std::string stored, typed;
    WipedOnExit stored_wiped(stored), typed_wiped(typed);
    try {
        stored = get_setting(password_key);
        if (stored.empty()) return true;
        typed = prompt_text("Please enter a password to edit this file", "Password Protected", ES_PASSWORD);
        return password_matches(stored, typed);
    } catch (const tabledb::fatal_error&) {
        throw;  // the program is ending; the file is not to be touched again
    } catch (const std::exception&) {
        return false;
    }
}

void end_editing_and_empty_view() {
    edit_item = 0;
    shown_item = 0;
    tk::treeDeleteAll(TopicTV);
    tk::setText(SubjectLabel, "");
    tk::setText(SubjectText, "");
    tk::setEnable(SubjectText, false);
}

void enable_file_commands(bool enabled) {
    for (tk::Id command : {Options_SetPass, Options_ClrPass, Options_SetAppName, Context_NewTopic})
        tk::setEnable(command, enabled);
}

void show_file(const std::string& app_name) {
    tk::setText(MainWin, program_name + " - " + app_name);
}

}  // namespace

void File_New_Click(tk::Id, tk::Event, const tk::Params&) {
    std::string chosen = tk::chooseFileToSave(MainWin, "", filter_label, filter_pattern);
    if (chosen.empty()) return;
    std::string path = complete_path(chosen);
    if (path != chosen && file_exists(path) && !may_replace(path)) return;

    if (path == current_file) {
        write_back_edited_text();
        close_editor_file();
        current_file.clear();
        end_editing_and_empty_view();
        enable_file_commands(false);
    }

    tk::deleteFile(path);
    if (tabledb::create_database(path) != tabledb::DB_OK) {
        report("Could not create database file:\n" + path);
        return;
    }
    if (!current_file.empty()) {
        write_back_edited_text();
        close_editor_file();
        tabledb::select_database(path);
    }

    // One change on disk: a crash leaves either a whole help file or none.
    tabledb::begin_batch();
    tabledb::create_table(settings_table);
    tabledb::insert_record(password_key, "");
    tabledb::insert_record(app_name_key, untitled);
    tabledb::commit_batch();

    current_file = path;
    end_editing_and_empty_view();
    show_file(untitled);
    tk::setText(MainStatus, current_file);
    enable_file_commands(true);
}

void File_Open_Click(tk::Id, tk::Event, const tk::Params&) {
    std::string chosen = tk::chooseFileToOpen(MainWin, "", filter_label, filter_pattern);
    if (chosen.empty()) return;
    std::string path = complete_path(chosen);
    if (path == current_file) {
        report("File already open:\n" + path);
        return;
    }

    if (tabledb::open_database(path) != tabledb::DB_OK) {
        report("Could not open database file:\n" + path);
        return;
    }
    if (tabledb::select_table(settings_table) != tabledb::DB_OK) {
        refuse_opened_file("This is not a valid help database");
        return;
    }
    if (!password_accepted()) {
        // The prompt's nested loop may have made another file current.
        tabledb::select_database(path);
        refuse_opened_file("Invalid password");
        return;
    }

    // Every check has passed: the text being edited goes into its own file
    // before the view is emptied.
    write_back_edited_text();
    tabledb::select_database(path);
    tabledb::select_table(settings_table);
    std::string app_name = get_setting(app_name_key);
    if (app_name.empty()) app_name = untitled;
    show_file(app_name);
    end_editing_and_empty_view();
    fill_tree(TopicTV);

    if (!current_file.empty()) {
        close_editor_file();
        tabledb::select_database(path);
    }
    current_file = path;
    tk::setText(MainStatus, current_file);
    enable_file_commands(true);
}

}  // namespace editor
