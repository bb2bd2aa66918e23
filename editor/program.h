// The program as a whole, as WinMain runs it.
#pragma once

namespace editor {

// The exit code of a run that ended on a fatal database error: the message has
// been shown and the main window closed, the failed operation stopped.
constexpr int fatal_exit_code = 2;

// The start-up, then the event loop until MainWin closes; gives the process's
// exit code: 0, or fatal_exit_code after Win32_Fatal.
int run_program();

}  // namespace editor
