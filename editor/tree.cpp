// The topic tree: the right-button context menu and the left click that
// writes the edited text back and shows the clicked item.
#include "editor/editor.h"
#include "editor/helpfile.h"

namespace editor {

void write_back_edited_text() {
    // After a fatal database error nothing more may reach the file, whichever
    // window is still answering clicks.
    if (ending_on_fatal || edit_item == 0 || !select_editor_file()) return;
    save_subject_text(edit_item, tk::getText(SubjectText));
}

void MainWin_Close(tk::Id, tk::Event, const tk::Params&) {
    write_back_edited_text();
}

void TopicTV_Mouse(tk::Id, tk::Event, const tk::Params& params) {
    if (params.size() < 3 || params[0] != WM_RBUTTONDOWN) return;
    int hit = tk::treeItemUnderPointer(TopicTV);
    int par = tk::treeParent(hit);
    tk::setEnable(Context_NewTopic, (!current_file.empty() && hit == 0) || par == 0);
    tk::setEnable(Context_NewSubject, hit != 0);
    tk::setEnable(Context_Rename, hit != 0);
    tk::setEnable(Context_Delete, hit != 0);
    // The tree sits at the top-left corner of the client rectangle, so the
    // pointer's place in the tree is its place in MainWin below any tool bar.
    int top = tk::getClientRect(MainWin).top;
    tk::popupMenu(Context, params[1], params[2] + top);
    // The chosen command's Click comes from the event loop after this returns.
    context_item = hit;
    // The press is consumed: the tree's own handling would wait for a release
    // that the menu has taken, and would move the selection.
    tk::setEventReturnValue(0);
}

namespace {

// Shows a subject's stored text. A text that the box cannot hold exactly (a
// NUL byte ends what an edit takes) is shown read-only and is not edited, so
// no write-back ever stores less than was there.
void show_subject_text(int subject, const std::string& text) {
    tk::setText(SubjectText, text);
    bool exact = tk::getText(SubjectText) == text;
    tk::sendMessage(SubjectText, EM_SETREADONLY, !exact, 0);
    tk::setEnable(SubjectText, true);
    edit_item = exact ? subject : 0;
}

}  // namespace

void TopicTV_Click(tk::Id, tk::Event, const tk::Params&) {
    write_back_edited_text();
    int hit = tk::treeItemUnderPointer(TopicTV);
    // On no item the text box still shows the edited subject and stays
    // enabled, so the editing goes on and the next click writes again.
    if (hit == 0) return;
    shown_item = hit;
    tk::setText(SubjectLabel, tk::treeText(hit));
    if (tk::treeParent(hit) != 0) {
        show_subject_text(hit, select_editor_file() ? load_subject_text(hit) : std::string());
    } else {
        edit_item = 0;
        tk::setText(SubjectText, "");
        tk::setEnable(SubjectText, false);
    }
}

}  // namespace editor
