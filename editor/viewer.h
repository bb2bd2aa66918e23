// The help viewer: a second window in which a help file is read, not edited.
#pragma once

#include <string>

#include "toolkit/toolkit.h"

namespace viewer {

// Its own controls, named like the editor's but distinct from them.
extern tk::Id Main, LayoutGM, TopicTV, VSplitter, SubjectLabel, SubjectText, MainStatus;
// The path of the help file the viewer holds open; empty when none.
extern std::string viewer_file;

// Builds Main, hidden, once, before the text prompt's and the editor's start-up.
void startup();
// Loads the help file into the viewer and shows it; reports its own failures.
void show_help(const std::string& path);
bool load_help_file(const std::string& path);
void TopicTV_Click(tk::Id, tk::Event, const tk::Params&);
void Main_Close(tk::Id, tk::Event, const tk::Params&);

}  // namespace viewer
