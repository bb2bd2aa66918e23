// The text prompt, built afresh for every question and destroyed before the
// answer is returned.
#include "editor/prompt.h"

#include "editor/password.h"

namespace editor {

tk::Id vWindow = 0, vLabel = 0, vEdit = 0, vOK = 0, vCancel = 0;
std::string vResult;

void prompt_startup() {
    vWindow = vLabel = vEdit = vOK = vCancel = 0;
    vResult.clear();
}

std::string prompt_text(const Prompt& prompt, const std::string& title, long long edit_style) {
    using tk::Class;
    vWindow = tk::create(Class::WINDOW, "", 0, 10, 10, 640, 160, WS_SYSMENU | WS_DLGFRAME | WS_BORDER);
    vLabel = tk::create(Class::LTEXT, "", vWindow, 10, 10, tk::to_far(-110), 20, 0);
    vEdit = tk::create(Class::EDITTEXT, "", vWindow, 10, tk::from_far(-30), tk::to_far(-10), 20, edit_style);
    vOK = tk::create(Class::DEFPUSHBUTTON, "&OK", vWindow, tk::from_far(-100), 10, 90, 30, 0);
    vCancel = tk::create(Class::PUSHBUTTON, "&Cancel", vWindow, tk::from_far(-100), 40, 90, 30, 0);

    // One handler serves all the controls and tells them apart by id, so the ids must be set
    // before anything is registered.
    tk::registerHandler(vWindow, tk::Event::Activate, vWindow_Handler);
    tk::registerHandler(vEdit, tk::Event::KeyPress, vWindow_Handler);
    tk::registerHandler({vOK, vCancel}, tk::Event::Click, vWindow_Handler);

    tk::setText(vWindow, title);
    tk::setText(vLabel, prompt.text);
    tk::setText(vEdit, prompt.default_text);
    // Cleared before the dialog opens, because only the OK branch writes it: leaving any other way
    // then gives the empty text, not the previous answer.
    vResult.clear();

    tk::openDialog(vWindow, vEdit);
    // The controls must outlive the modal loop, since the OK branch reads the edit from inside it.
    tk::destroy(vWindow);

    // Copied first, since wipe empties vResult. The wipe covers only the module's own string; the
    // returned copy stays with the caller.
    std::string answer = vResult;
    if (edit_style & ES_PASSWORD) wipe(vResult);
    return answer;
}

void vWindow_Handler(tk::Id control, tk::Event event, const tk::Params& params) {
    if (control == vWindow) {
        if (event == tk::Event::Activate) tk::beep();
    } else if (control == vEdit) {
        if (event == tk::Event::KeyPress && !params.empty()) {
            // Enter (13) and Escape (27) go through the buttons' Click handlers, so keyboard and
            // mouse give the same result.
            if (params[0] == 13)
                tk::invokeHandlers(vOK, tk::Event::Click, {});
            else if (params[0] == 27)
                tk::invokeHandlers(vCancel, tk::Event::Click, {});
        }
    } else if (control == vOK) {
        if (event == tk::Event::Click) {
            // Read while the edit still exists, before the close lets prompt_text go on to destroy
            // it.
            vResult = tk::getText(vEdit);
            tk::closeWindow(vWindow);
        }
    } else if (control == vCancel) {
        if (event == tk::Event::Click) tk::closeWindow(vWindow);
    }
}

}  // namespace editor
