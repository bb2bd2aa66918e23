// The topic tree: the right-button context menu and the left click that
// writes the edited text back and shows the clicked item.
#include "editor/editor.h"

namespace editor {

void write_back_edited_text() {}
void MainWin_Close(tk::Id, tk::Event, const tk::Params&) {}
void TopicTV_Mouse(tk::Id, tk::Event, const tk::Params&) {}
void TopicTV_Click(tk::Id, tk::Event, const tk::Params&) {}

}  // namespace editor
