// The syntax-colouring edit: a rich edit that keeps its own editing and
// painting, and after every paint draws the visible comments, quoted strings
// and listed keywords over its own text, in colours.
//
// Syntax_CallB stands in front of the rich edit's window procedure. On each
// WM_PAINT it lets the control paint, fetches the lines in view with one
// EM_GETTEXTRANGE, scans them (syntax_scan) and draws each coloured piece
// with DrawTextA at the place the control gives for its first character. The
// colouring settings are fixed when the control is created: comments run from
// "--" to the end of the line (magenta), strings are quoted with ' or "
// (blue), and every text is black. WM_CLOSE ends the colouring and puts back
// the procedure that Syntax_CallB replaced; the control stays, as a plain
// rich edit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "controls/registry.h"

namespace controls {

// Classes of the bytes of a text, by byte value (byte 0 is a separator).
constexpr signed char CLASS_WORD = 0;        // a-z, A-Z, _, 0-9
constexpr signed char CLASS_QUOTE = -1;      // ' and "
constexpr signed char CLASS_ESCAPE = -2;     // backslash
constexpr signed char CLASS_LINE_END = -3;   // CR
constexpr signed char CLASS_SEPARATOR = 1;   // every other byte, TAB, space and 128-255 included
extern std::array<signed char, 256> char_classes;

// One syntax edit. A slot of an id that is no syntax edit holds the fill
// values; so does the slot of a destroyed one.
struct SyntaxControl {
    HWND hwnd = nullptr;
    WNDPROC old_proc = nullptr;  // the procedure Syntax_CallB replaced
    HFONT font_handle = nullptr; // made by the first paint
    std::string font_face;       // at most 31 bytes
    double font_size = 0;        // points
    // The words of group 1 start with the comment marker; colour g paints
    // the words of group g, colour 1 comments too, colour 2 strings, and
    // colour 3 is the colour of all text.
    std::vector<std::vector<std::string>> word_groups;
    std::vector<COLORREF> colours;
    int enabled = 0;  // 1 once the constructor is done; 0 again after WM_CLOSE
};

// The records by control id; never shrunk.
extern std::vector<SyntaxControl> syntax_controls;
// The control type number the registry gave the syntax edit.
extern int syntax_type;

void syntax_startup();
// The constructor: a RICHEDIT made with createEx from the eight arguments as
// they are (a text in the last slot stands for extended style 0). Returns the
// rich edit's control id.
double syntax(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
              long long style, const Extended& extended);
// The window procedure of every syntax edit.
LRESULT CALLBACK Syntax_CallB(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the control's font on its first call (and gives it to the control with
// all its text in colour 3), then selects it into the device context.
int Syntax_SetFont(tk::Id id, HDC dc, const std::string& face, double size);

// A coloured piece of a scanned text: count bytes from start.
struct Piece {
    int start = 0, count = 0;
    COLORREF colour = 0;
    bool operator==(const Piece&) const = default;
};
// The pieces to draw over a text that ends with a line end, in text order.
// A TAB ends a piece and is not drawn; empty pieces are left out.
std::vector<Piece> syntax_scan(const std::string& text, const SyntaxControl& record);

}  // namespace controls
