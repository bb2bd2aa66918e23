// The date picker: a single-line edit with a small calendar button at its
// right end.
//
// A click on the button opens a popup beside it that holds a month calendar;
// picking a day writes month/day/two-digit year into the edit and closes the
// popup, and the popup closes as well, the edit unchanged, when it loses the
// focus. The edit stays an ordinary edit: the user may type into it, and
// nothing reads or checks what it holds. A picker is named by the control id
// of its edit.
//
// All pickers share one picture, one popup and its calendar, which keeps its
// selection from one opening to the next whichever picker opened it.
#pragma once

#include <string>
#include <vector>

#include "controls/registry.h"

namespace controls {

// The bitmap every picker's button shows.
extern HBITMAP calendar_picture;
// The popup "Select A Date" and the month calendar inside it.
extern tk::Id calendar_popup;
extern tk::Id popup_calendar;
// By control id: at an edit's id the id of its picker's button, 0 elsewhere.
// Never shrunk.
extern std::vector<tk::Id> picker_buttons;
// The button whose popup is open, 0 while the popup is closed.
extern tk::Id current_button;
// The control type number the registry gave the date picker.
extern int datepicker_type;

// The calendar sheet in XPM text, on the button-face colour of the moment.
std::vector<std::string> calendar_picture_lines();

void datepicker_startup();
// The constructor. Caption, style and the extended style go to the edit; x,
// y, cx and cy are the area of the whole picker, the 28 x 28 button at its
// right end, centred on the edit's middle line. Returns the edit's id.
double datepicker(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                  long long style, const Extended& extended);
// A button's Click: opens the popup beside that button, and returns once the
// popup has closed again.
void button_handler(tk::Id button, tk::Event event, const tk::Params& params);
// The calendar's Change and the popup's LostFocus.
void calendar_handler(tk::Id control, tk::Event event, const tk::Params& params);

}  // namespace controls
