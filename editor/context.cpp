// The tree's context menu commands: new topic, new subject, rename, delete.
#include "editor/editor.h"

namespace editor {

void Context_NewTopic_Click(tk::Id, tk::Event, const tk::Params&) {}
void Context_NewSubject_Click(tk::Id, tk::Event, const tk::Params&) {}
void Context_Rename_Click(tk::Id, tk::Event, const tk::Params&) {}
void Context_Delete_Click(tk::Id, tk::Event, const tk::Params&) {}

}  // namespace editor
