// The help viewer: a second window in which a help file is read, not edited.
//
// It holds its own file open, exclusively, while it is shown, and makes that
// file current before every read, because the editor shares the database
// library's one current database. It never asks for a password and never
// writes to the file.
#include "editor/viewer.h"

#include "controls/geometry.h"
#include "editor/layout.h"
#include "controls/registry.h"
#include "controls/splitter_vert.h"
#include "editor/editor.h"
#include "editor/helpfile.h"
#include "tabledb/tabledb.h"

namespace viewer {

tk::Id Main = 0, LayoutGM = 0, TopicTV = 0, VSplitter = 0, SubjectLabel = 0, SubjectText = 0, MainStatus = 0;
std::string viewer_file;

namespace {

const std::string error_title = "Database Error";
constexpr int error_style = MB_OK | MB_ICONEXCLAMATION;

void report(const std::string& text) { tk::messageBox(text, error_title, error_style); }

// Makes the viewer's own file current; false when it holds none.
bool select_viewer_file() {
    return !viewer_file.empty() && tabledb::select_database(viewer_file) == tabledb::DB_OK;
}

}  // namespace

void startup() {
    using tk::Class;

    // The editor's start-up sets the same routine again later.
    tabledb::set_fatal_routine(editor::Win32_Fatal);
    tk::setDefaultFont("Verdana", 8, 0, tk::systemColor(COLOR_MENUTEXT));

    Main = tk::create(Class::WINDOW, "Help", 0, tk::DEFAULT_POSITION, tk::DEFAULT_POSITION, 0.65, 0.65, 0);
    LayoutGM = controls::create_control(controls::geometry_type, "", Main, 0, 0, 0, 0, 0, 0LL);
    TopicTV = tk::create(Class::TREEVIEW, "", Main, 0, 0, 1, 1, TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS);
    VSplitter = controls::create_control(controls::splitter_vert_type, "", Main, 200, 0, 0, 0, 0,
                                         static_cast<long long>(LayoutGM));
    SubjectLabel = tk::create(Class::LTEXT, "", Main, 0, 0, 1, 1, SS_NOPREFIX);
    SubjectText = tk::create(Class::MLETEXT, "", Main, 0, 0, 1, 1, ES_READONLY);
    // A subject of any length is shown whole.
    tk::sendMessage(SubjectText, EM_SETLIMITTEXT, 0, 0);
    MainStatus = tk::create(Class::STATUSBAR, "", Main, 0, 0, 0, 0, 0);

    editor::lay_out_tree_and_text(LayoutGM, TopicTV, VSplitter, SubjectLabel, SubjectText);

    viewer_file.clear();

    tk::registerHandler(TopicTV, tk::Event::Click, TopicTV_Click);
    tk::registerHandler(Main, tk::Event::Close, Main_Close);
}

void show_help(const std::string& path) {
    if (load_help_file(path)) tk::openWindow(Main, 0);
}

bool load_help_file(const std::string& path) {
    // The exclusive open also fails for the file the viewer or the editor holds.
    if (tabledb::open_database(path) != tabledb::DB_OK) {
        report("Could not open database file:\n" + path);
        return false;
    }
    if (tabledb::select_table(editor::settings_table) != tabledb::DB_OK) {
        report("This is not a valid help database");
        tabledb::close_database();
        if (!viewer_file.empty()) tabledb::select_database(viewer_file);
        return false;
    }

    std::string name = editor::get_setting(editor::app_name_key);
    if (name.empty()) name = editor::untitled;
    tk::setText(Main, "Help for " + name);

    tk::treeDeleteAll(TopicTV);
    tk::setText(SubjectLabel, "");
    tk::setText(SubjectText, "");
    editor::fill_tree(TopicTV);

    if (select_viewer_file()) {
        tabledb::close_database();
        tabledb::select_database(path);
    }
    viewer_file = path;
    tk::setText(MainStatus, path);
    return true;
}

void TopicTV_Click(tk::Id, tk::Event, const tk::Params&) {
    int item = tk::treeItemUnderPointer(TopicTV);
    if (item == 0) return;
    if (tk::treeParent(item) == 0) {
        tk::setText(SubjectLabel, tk::treeText(item));
        tk::setText(SubjectText, "");
        return;
    }
    // Never read a subject out of whatever file the editor left current.
    if (!select_viewer_file()) return;
    std::string text = editor::load_subject_text(item);
    tk::setText(SubjectLabel, tk::treeText(item));
    tk::setText(SubjectText, text);
}

void Main_Close(tk::Id, tk::Event, const tk::Params&) {
    if (select_viewer_file()) tabledb::close_database();
    viewer_file.clear();
}

}  // namespace viewer
