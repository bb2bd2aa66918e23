// The help file editor: its main window, its state and its event handlers.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace editor {

inline const std::string program_name = "Tomecraft";
inline const std::string version_text = "v0.1";

// The main window and its controls, created once by the start-up.
extern tk::Id MainWin, LayoutGM;
extern tk::Id File, File_New, File_Open, File_Exit;
extern tk::Id Options, Options_SetPass, Options_ClrPass, Options_SetAppName;
extern tk::Id Help, Help_HelpTopics;
extern tk::Id TopicTV, VSplitter, SubjectLabel, SubjectText;
extern tk::Id Context, Context_NewTopic, Context_NewSubject, Context_Rename, Context_Delete;
extern tk::Id MainStatus;

// The state the commands share.
extern std::string current_file;  // path of the editor's help file; empty when none
extern int context_item;          // tree item under the last right-button press; 0 = none
extern int edit_item;             // subject whose text SubjectText holds for editing; 0 = none
// The item last shown by a left click, topic or subject, that SubjectLabel
// and SubjectText describe whatever the tree's selection does; 0 once it is
// gone or nothing is shown. edit_item is 0 or this item.
extern int shown_item;

// Everything the program does before the event loop, in order: the custom
// controls, the help viewer, the text prompt, then the main window.
void program_startup();
// The main window, its menus and controls, the state and the handlers.
void editor_startup();
// The database library's fatal routine: shows the message and ends the program.
void Win32_Fatal(const std::string& message);

// File commands.
void File_New_Click(tk::Id, tk::Event, const tk::Params&);
void File_Open_Click(tk::Id, tk::Event, const tk::Params&);
// Options and Help commands.
void Options_SetPass_Click(tk::Id, tk::Event, const tk::Params&);
void Options_ClrPass_Click(tk::Id, tk::Event, const tk::Params&);
void Options_SetAppName_Click(tk::Id, tk::Event, const tk::Params&);
void Help_HelpTopics_Click(tk::Id, tk::Event, const tk::Params&);
// The topic tree.
// Writes SubjectText back into edit_item's record in the editor's own file, as
// a left click on the tree does first; nothing when no subject is edited.
void write_back_edited_text();
// MainWin's Close handler: the edited text is written back before the window
// goes, unless the program is ending on a fatal database error.
void MainWin_Close(tk::Id, tk::Event, const tk::Params&);
extern bool ending_on_fatal;
void TopicTV_Mouse(tk::Id, tk::Event, const tk::Params&);
void TopicTV_Click(tk::Id, tk::Event, const tk::Params&);
// The context menu's commands.
void Context_NewTopic_Click(tk::Id, tk::Event, const tk::Params&);
void Context_NewSubject_Click(tk::Id, tk::Event, const tk::Params&);
void Context_Rename_Click(tk::Id, tk::Event, const tk::Params&);
void Context_Delete_Click(tk::Id, tk::Event, const tk::Params&);

}  // namespace editor
