/*
 * Builds a date picker from an edit and a picture button, and registers it as a control type. All
 * pickers share one popup with a month calendar, created by datepicker_startup, which must run
 * before any picker is made. A click on a button places the popup beside it and opens it;
 * calendar_handler then writes the chosen date into the edit that belongs to that button. The link
 * between the two is picker_buttons together with current_button.
 */
#include "controls/datepicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace controls {

HBITMAP calendar_picture = nullptr;
tk::Id calendar_popup = 0;
tk::Id popup_calendar = 0;
// Indexed by the edit's id and holding the id of its button; 0 marks ids that aren't pickers.
std::vector<tk::Id> picker_buttons;
// The button whose popup is open, or 0. While it is 0, calendar_handler ignores every event.
tk::Id current_button = 0;
int datepicker_type = 0;

// Lines of an XPM picture: the header gives 24 by 24 pixels, 7 colours and 1 character per pixel,
// then come the colours and 24 rows. The space is the background colour, so the icon blends into
// the button.
std::vector<std::string> calendar_picture_lines() {
    // The background takes the button face's red, green and blue bytes in that
    // order; GetSysColor holds them from the lowest byte up.
    const COLORREF face = tk::systemColor(COLOR_BTNFACE);
    char background[32];
    // A face colour of 0x00C8D0D4 gives #d4d0c8, as red is the lowest byte.
    std::snprintf(background, sizeof background, "         c #%02x%02x%02x", GetRValue(face), GetGValue(face),
                  GetBValue(face));
    const std::string blank(24, ' ');
    return {
        "24 24 7 1",
        "+        c #000000",
        "@        c #C0C0C0",
        "$        c #808080",
        "%        c #FF0000",
        "#        c #0000FF",
        background,
        ".        c #FFFFFF",
        blank,
        blank,
        blank,
        blank,
        " .....................+ ",
        " .@@@@@###########@@@@+ ",
        " .@@@@@@@@@@@@@@@@@@@@+ ",
        " .$$$$$$$$$$$$$$$$$$$$+ ",
        " ..@$.@$.@$.@$.@$.@$.@+ ",
        " .@.$@.$@.$@.$@.$@.$@.+ ",
        " .$$$$$$$$$$$$$$$$$$$$+ ",
        " ..@$.@$.@$.@$.@$.@$.@+ ",
        " .@.$@.$@.$@.$@.$@.$@.+ ",
        " .$$$$$$$$$$$$$$$$$$$$+ ",
        " ..@$.@$.@$.@$.@$%%$..+ ",
        " .@.$@.$@.$@.$@.$%%$@.+ ",
        " .$$$$$$$$$$$$$$$$$$$$+ ",
        " ..@$.@$.@$.@$.@$.@$.@+ ",
        " .@.$@.$@.$@.$@.$@.$@.+ ",
        " .+++++++++++++++++++++ ",
        blank,
        blank,
        blank,
        blank,
    };
}

void datepicker_startup() {
    calendar_picture = tk::bitmapFromPixels(tk::parseXpm(calendar_picture_lines()));
    // The popup comes before the calendar, which needs it as parent.
    calendar_popup =
        tk::createEx(tk::Class::WINDOW, "Select A Date", 0, 0, 0, 280, 230, or_flags({WS_POPUP, WS_DLGFRAME}), 0);
    popup_calendar = tk::createEx(tk::Class::MONTHCALENDAR, "", calendar_popup, 10, 10, 250, 200, 0, 0);
    picker_buttons.clear();
    current_button = 0;
    tk::registerHandler(popup_calendar, tk::Event::Change, calendar_handler);
    tk::registerHandler(calendar_popup, tk::Event::LostFocus, calendar_handler);
    datepicker_type = new_control_type();
    register_control_type(datepicker_type, datepicker);
}

// Returns the edit's id, so to the caller the picker is its edit. The edit is created without a
// size first, because resolveDimensions needs an existing control to work out the area.
double datepicker(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                  long long style, const Extended& extended) {
    // Null when `extended` holds another alternative; the extended style is then 0.
    const long long* exstyle = std::get_if<long long>(&extended);
    const tk::Id edit = tk::createEx(tk::Class::EDITTEXT, caption, parent, 0, 0, 0, 0, style, exstyle ? *exstyle : 0);
    // The picker's area in pixels of the parent's client area.
    const std::vector<int> area = tk::resolveDimensions(edit, x, y, cx, cy);
    const int left = area[0], top = area[1], width = area[2], height = area[3];
    // The 30 pixels are the button's 28 and the gap of 2: with left 10 and width 150 the edit ends
    // at 130 and the button covers 132 to 160.
    tk::setRect(edit, left, top, width - 30, height, truth_value);
    // Flush with the picker's right edge, centred on the edit's middle line
    // (rounded down), 2 pixels of gap before it.
    const int button_top = static_cast<int>(std::floor((2.0 * top + height) / 2)) - 14;
    const tk::Id button = tk::createEx(tk::Class::PICTUREBUTTON, tk::Hinted{"", "Select A Date..."}, parent,
                                       left + width - 28, button_top, 28, 28,
                                       reinterpret_cast<INT_PTR>(calendar_picture), 0);
    tk::registerHandler(button, tk::Event::Click, button_handler);
    // Makes room for index `edit` before the assignment below writes to it.
    picker_buttons = pad_sequence(std::move(picker_buttons), edit + 1, tk::Id{0});
    picker_buttons[edit] = button;
    return edit;
}

void button_handler(tk::Id button, tk::Event, const tk::Params&) {
    const tk::Id parent = tk::findParent(button);
    const tk::Rect r = tk::getRect(button);
    // The button's rectangle is relative to its parent, while the popup is placed in screen
    // coordinates. A corner at 500, 300 with a button 28 wide puts the popup at 528, 300.
    const tk::Point corner = tk::clientToScreen(parent, r.left, r.top);
    const std::vector<int> size = tk::getCtlSize(calendar_popup);
    // The popup's top-left corner at the button's top-right corner, wherever
    // that lies on the screen.
    tk::setRect(calendar_popup, corner.x + r.right - r.left, corner.y, size[0], size[1], truth_value);
    // Set before the dialog opens and cleared once openDialog returns, so the calendar's events
    // count only in between.
    current_button = button;
    tk::openDialog(calendar_popup);
    current_button = 0;
}

void calendar_handler(tk::Id, tk::Event event, const tk::Params& params) {
    if (current_button == 0) return;
    // Searches by button to get the edit, whose id is the position found. The check above keeps 0
    // from matching a padding entry.
    const auto entry = std::find(picker_buttons.begin(), picker_buttons.end(), current_button);
    if (entry == picker_buttons.end()) return;
    const tk::Id edit = static_cast<tk::Id>(entry - picker_buttons.begin());
    if (event == tk::Event::Change && !params.empty()) {
        tk::setText(edit, tk::dateText(tk::calendarSelection(popup_calendar)));
        tk::closeWindow(calendar_popup);
    } else if (event == tk::Event::LostFocus) {
        // The edit keeps its text, typed or picked.
        tk::closeWindow(calendar_popup);
    }
    // A Change without parameters only moved the selection: the popup stays.
}

}  // namespace controls
