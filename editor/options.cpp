// The Options commands (password, application name) and Help Topics.
#include "editor/editor.h"

namespace editor {

void Options_SetPass_Click(tk::Id, tk::Event, const tk::Params&) {}
void Options_ClrPass_Click(tk::Id, tk::Event, const tk::Params&) {}
void Options_SetAppName_Click(tk::Id, tk::Event, const tk::Params&) {}
void Help_HelpTopics_Click(tk::Id, tk::Event, const tk::Params&) {}

}  // namespace editor
