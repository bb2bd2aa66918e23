// The text prompt: a small modal dialog that asks for one line of text.
#pragma once

#include <string>
#include <utility>

#include "toolkit/toolkit.h"

namespace editor {

// The dialog of the latest call and its answer. The ids name destroyed
// controls once the call has returned.
extern tk::Id vWindow, vLabel, vEdit, vOK, vCancel;
extern std::string vResult;

// What the prompt shows: the prompt alone, with which the edit starts empty,
// or the pair {prompt, default text}, with which the edit starts holding it.
struct Prompt {
    std::string text;
    std::string default_text;
    Prompt(const char* prompt) : text(prompt) {}
    Prompt(std::string prompt) : text(std::move(prompt)) {}
    Prompt(std::string prompt, std::string initial) : text(std::move(prompt)), default_text(std::move(initial)) {}
};

// Sets the module values to their values at start.
void prompt_startup();
// Builds the dialog, shows it modally and destroys it; gives the text
// confirmed with "&OK" or Enter, or the empty text when it was cancelled.
// edit_style is the edit's window style: 0, or ES_PASSWORD (32) to mask what
// is typed; a masked answer is not kept in vResult after the call.
std::string prompt_text(const Prompt& prompt, const std::string& title, long long edit_style);
// The dialog's handler: the beep as it opens, Enter and Escape in the edit,
// the two buttons.
void vWindow_Handler(tk::Id control, tk::Event event, const tk::Params& params);

}  // namespace editor
