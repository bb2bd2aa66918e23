// The editor's start-up, its main window and state, and the database's fatal
// routine.
#include "editor/editor.h"

#include "controls/geometry.h"
#include "editor/layout.h"
#include "controls/registry.h"
#include "controls/splitter_vert.h"
#include "editor/program.h"
#include "editor/prompt.h"
#include "editor/viewer.h"
#include "tabledb/tabledb.h"

namespace editor {

// Every id stays 0 until editor_startup creates its control, and Win32_Fatal relies on that to
// tell whether there is a window to close.
tk::Id MainWin = 0, LayoutGM = 0;
tk::Id File = 0, File_New = 0, File_Open = 0, File_Exit = 0;
tk::Id Options = 0, Options_SetPass = 0, Options_ClrPass = 0, Options_SetAppName = 0;
tk::Id Help = 0, Help_HelpTopics = 0;
tk::Id TopicTV = 0, VSplitter = 0, SubjectLabel = 0, SubjectText = 0;
tk::Id Context = 0, Context_NewTopic = 0, Context_NewSubject = 0, Context_Rename = 0, Context_Delete = 0;
tk::Id MainStatus = 0;

std::string current_file;
int context_item = 0;
int edit_item = 0;
int shown_item = 0;
// Win32_Fatal sets it; run_program reads it after the event loop to choose the exit code.
bool ending_on_fatal = false;

// editor_startup creates a geometry manager and a splitter, so the custom controls have to be
// started before it.
void program_startup() {
    controls::controls_startup();
    viewer::startup();
    prompt_startup();
    editor_startup();
}

namespace {

// A caption of "-" makes a separator line, whose id the callers drop because nothing refers to it
// later.
tk::Id menu_item(const std::string& caption, tk::Id menu, long long style = 0) {
    return tk::create(tk::Class::MENUITEM, caption, menu, 0, 0, 0, 0, style);
}

}  // namespace

void editor_startup() {
    using tk::Class;

    tabledb::set_fatal_routine(Win32_Fatal);
    tk::setDefaultFont("Verdana", 8, 0, tk::systemColor(COLOR_MENUTEXT));

    MainWin = tk::create(Class::WINDOW, program_name + " " + version_text, 0, "center", "center", 0.85, 0.85, 0);
    LayoutGM = controls::create_control(controls::geometry_type, "", MainWin, 0, 0, 0, 0, 0, 0LL);

    File = tk::create(Class::MENU, "&File", MainWin, 0, 0, 0, 0, 0);
    File_New = menu_item("&New...", File);
    File_Open = menu_item("&Open...", File);
    menu_item("-", File);
    File_Exit = menu_item("E&xit", File, tk::AUTOCLOSE);
    Options = tk::create(Class::MENU, "&Options", MainWin, 0, 0, 0, 0, 0);
    Options_SetPass = menu_item("&Set Password...", Options);
    Options_ClrPass = menu_item("Clear Password", Options);
    menu_item("-", Options);
    Options_SetAppName = menu_item("Set &Application Name...", Options);
    Help = tk::create(Class::MENU, "&Help", MainWin, 0, 0, 0, 0, 0);
    Help_HelpTopics = menu_item("&Help Topics...", Help);

    TopicTV = tk::create(Class::TREEVIEW, "", MainWin, 0, 0, 1, 1, TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS);
    VSplitter = controls::create_control(controls::splitter_vert_type, "", MainWin, 200, 0, 0, 0, 0,
                                         static_cast<long long>(LayoutGM));
    SubjectLabel = tk::create(Class::LTEXT, "", MainWin, 0, 0, 1, 1, SS_NOPREFIX);
    SubjectText = tk::create(Class::MLETEXT, "", MainWin, 0, 0, 1, 1, 0);
    // A subject of any length is loaded whole, so it is never written back cut short.
    tk::sendMessage(SubjectText, EM_SETLIMITTEXT, 0, 0);

    Context = tk::create(Class::POPUP, "", MainWin, 0, 0, 0, 0, 0);
    Context_NewTopic = menu_item("New &Topic...", Context);
    Context_NewSubject = menu_item("New &Subject...", Context);
    menu_item("-", Context);
    Context_Rename = menu_item("&Rename", Context);
    Context_Delete = menu_item("&Delete", Context);

    MainStatus = tk::create(Class::STATUSBAR, "", MainWin, 0, 0, 0, 0, 0);

    lay_out_tree_and_text(LayoutGM, TopicTV, VSplitter, SubjectLabel, SubjectText);

    for (tk::Id needs_file : {Options_SetPass, Options_ClrPass, Options_SetAppName, SubjectText, Context_NewTopic})
        tk::setEnable(needs_file, false);

    current_file.clear();
    context_item = 0;
    edit_item = 0;
    shown_item = 0;

    using tk::Event;
    tk::registerHandler(File_New, Event::Click, File_New_Click);
    tk::registerHandler(File_Open, Event::Click, File_Open_Click);
    tk::registerHandler(Options_SetPass, Event::Click, Options_SetPass_Click);
    tk::registerHandler(Options_ClrPass, Event::Click, Options_ClrPass_Click);
    tk::registerHandler(Options_SetAppName, Event::Click, Options_SetAppName_Click);
    tk::registerHandler(Help_HelpTopics, Event::Click, Help_HelpTopics_Click);
    tk::registerHandler(TopicTV, Event::Mouse, TopicTV_Mouse);
    tk::registerHandler(TopicTV, Event::Click, TopicTV_Click);
    tk::registerHandler(Context_NewTopic, Event::Click, Context_NewTopic_Click);
    tk::registerHandler(Context_NewSubject, Event::Click, Context_NewSubject_Click);
    tk::registerHandler(Context_Rename, Event::Click, Context_Rename_Click);
    tk::registerHandler(Context_Delete, Event::Click, Context_Delete_Click);
    tk::registerHandler(MainWin, Event::Close, MainWin_Close);
}

// The database library throws once this returns, so the operation that failed
// goes no further; ending_on_fatal keeps the closing window from writing the
// edited text back.
void Win32_Fatal(const std::string& message) {
    // Set first, because closing the window can run MainWin_Close, which must already see the flag
    // to skip the write-back.
    ending_on_fatal = true;
    tk::messageBox(message, "Database Error", MB_OK | MB_ICONEXCLAMATION);
    // A failure during start-up can come before the window exists; then the message is all that is
    // shown here.
    if (MainWin != 0) tk::closeWindow(MainWin);
}

int run_program() {
    program_startup();
    tk::WinMain(MainWin, 0);
    // The event loop ends the same way after a normal close and after a fatal error, so the flag
    // alone tells them apart for the caller of the process.
    return ending_on_fatal ? fatal_exit_code : 0;
}

}  // namespace editor
