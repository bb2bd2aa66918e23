// Tomecraft's entry point. The program takes no arguments: all it keeps lives
// in the help files.
#include <windows.h>

#include "editor/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return editor::run_program(); }
