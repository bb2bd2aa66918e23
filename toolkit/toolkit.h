// The GUI toolkit: windows, controls, menus and their events over Win32.
//
// Everything the program shows is named by a control id, a small positive
// integer handed out in creation order to windows, controls, menus and menu
// items alike. Only this module knows which HWND or HMENU an id stands for.
// Handlers are plain functions of (control id, event, parameters); they run on
// the one GUI thread, in the order of registration, and no C++ exception ever
// leaves a window procedure: the toolkit catches at its dispatch boundary.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tk {

using Id = int;

// Control classes of the toolkit.
enum class Class {
    WINDOW,         // top-level window (parent 0) or plain child window
    MENU,           // drop-down menu in a window's menu bar
    MENUITEM,       // item of a MENU or POPUP; caption "-" makes a separator
    POPUP,          // context menu owned by a window, shown with popupMenu
    TREEVIEW,       // SysTreeView32
    LTEXT,          // left-aligned static text
    MLETEXT,        // multi-line edit with vertical scroll bar
    EDITTEXT,       // single-line edit
    STATUSBAR,      // status bar at the bottom of a top-level window
    PUSHBUTTON,
    DEFPUSHBUTTON,
    GROUP,          // group box (button family)
    TABCONTROL,     // SysTabControl32 (common-control family)
    COMBOBOX,       // drop-down combo box (combo-box family)
    RICHEDIT,       // RichEdit20A, multi-line, scrolling both ways (edit family); see the rich edit section
    MONTHCALENDAR,  // SysMonthCal32 (common-control family)
    PICTUREBUTTON,  // push button showing a bitmap (button family); see the picture buttons section
};

// Control families, as controlFamily reports them.
constexpr int FAMILY_WINDOW = 0;
constexpr int FAMILY_BUTTON = 1;
constexpr int FAMILY_COMBO = 2;
constexpr int FAMILY_EDIT = 3;    // EDITTEXT, MLETEXT
constexpr int FAMILY_STATIC = 4;  // LTEXT
constexpr int FAMILY_MENU = 5;    // MENU, MENUITEM, POPUP
constexpr int FAMILY_COMMON = 11;

// Menu item style: the toolkit's `autoclose` becomes the item's Click handler,
// so choosing it closes the item's window.
constexpr long long AUTOCLOSE = 0x1000000000LL;

// A position or size as create takes it, turned into pixels once, at creation.
struct Pos {
    enum Kind { Pixels, Fraction, Center, Default, FromFar, ToFar };
    Kind kind = Pixels;
    double value = 0;  // pixels, or the fraction
    int offset = 0;    // for FromFar and ToFar
    Pos(int px) : kind(Pixels), value(px) {}
    // 2147483648 (CW_USEDEFAULT) is the default position.
    Pos(long long px) : kind(px == 2147483648LL ? Default : Pixels), value(double(px)) {}
    // A fraction of the parent's client size (of the screen for a top-level window).
    Pos(double f) : kind(Fraction), value(f) {}
    // "center": centred in the parent (on the screen for a top-level window).
    Pos(const char* marker) : kind(Center) { (void)marker; }
    Pos(Kind k, int off) : kind(k), offset(off) {}
};
constexpr long long DEFAULT_POSITION = 2147483648LL;
// ({-2}, offset): a position counted from the far edge (client size - 1 + offset).
inline Pos from_far(int offset) { return Pos(Pos::FromFar, offset); }
// ({-1}, offset): a size reaching to the far edge plus offset.
inline Pos to_far(int offset) { return Pos(Pos::ToFar, offset); }

// Events.
// Click: a button pressed, a menu item chosen (from the event loop, after its
//   menu has closed), a left click on a tree (NM_CLICK).
// Mouse: mouse messages of a WINDOW or a TREEVIEW, raised before the control's
//   own handling. A tree's own handling of a button press waits for the
//   release in a loop of its own, so a tree's handlers never see releases.
// Resize: WM_SIZE, after a status bar has been moved to the window's bottom.
// Activate: each time openWindow, openDialog or WinMain opens the window.
// Close: WM_CLOSE of a WINDOW (closeWindow, the close box), before it closes;
//   for the main window also WM_ENDSESSION, when the Windows session ends.
// KeyPress: WM_CHAR of an EDITTEXT or MLETEXT, before the edit handles it.
// Event: the owner-draw messages WM_MEASUREITEM and WM_DRAWITEM of a control,
//   before its own handling.
// Change: a MONTHCALENDAR's selection changed: from MCN_SELECT (the user
//   picked a day) with parameters, from MCN_SELCHANGE (the selection moved,
//   browsing to another month included) without.
// LostFocus: the keyboard focus left the control for a window outside it
//   (WM_KILLFOCUS of the control or of a control inside it); focus moving
//   between a window and its own controls raises nothing for the window.
enum class Event { Click, Mouse, Resize, Activate, Close, KeyPress, Event, Change, LostFocus };

// Event parameters: Mouse {message, x, y} (x, y in the control's client
// coordinates); Resize {wParam of WM_SIZE, client width, client height};
// KeyPress {character code}; Event {message, wParam, lParam}; Change of
// MCN_SELECT {year, month, day} of the picked day; Click, Activate, Close,
// LostFocus {}.
using Params = std::vector<int>;
using Handler = void (*)(Id control, Event event, const Params& params);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};
struct Point {
    int x = 0, y = 0;
};

// --- creation and lifetime -------------------------------------------------
// style: window style flags (0 for WINDOW means the default overlapped window
// style); a MENUITEM may carry AUTOCLOSE. Child controls are visible children
// (WS_CHILD | WS_VISIBLE are added), with the class's usual styles OR-ed in:
// edits get a border (MLETEXT a vertical scroll bar and ES_MULTILINE |
// ES_AUTOVSCROLL | ES_WANTRETURN, EDITTEXT ES_AUTOHSCROLL), trees lines and
// buttons, a COMBOBOX without a type CBS_DROPDOWN. A top-level window is
// created hidden; openWindow, openDialog or WinMain shows it. Controls take
// the default font of the moment (setDefaultFont). A control that Windows
// cannot create is reported in a message box and ends the program (exit code 3).
Id create(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style = 0);
Id createEx(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style,
            long long exstyle);
// Destroys a window with all its controls; their ids are never handed out again.
void destroy(Id id);
// The toolkit's position conversion for an existing control, in its parent's
// client area: {x, y, cx, cy} in pixels.
std::vector<int> resolveDimensions(Id id, Pos x, Pos y, Pos cx, Pos cy);

// --- geometry ----------------------------------------------------------------
// Client area: top below a visible tool bar, bottom above a status bar.
Rect getClientRect(Id id);
// The control's rectangle in its parent's client coordinates (screen for a top-level window).
Rect getRect(Id id);
void setRect(Id id, int x, int y, int cx, int cy, bool repaint);
// {width, height} of the whole control.
std::vector<int> getCtlSize(Id id);
// The parent's id; 0 for a top-level window.
Id findParent(Id id);
HWND getHandle(Id id);
// The control family: 0 plain window, 1 button family, 2 combo box, 3 edit,
// 4 static text, 5 menus, 11 common controls; -1 for no control.
int controlFamily(Id id);
// The id of the control with this handle, 0 when it is none of ours.
Id idOfHandle(HWND hwnd);

Point clientToScreen(Id id, int x, int y);
Point screenToClient(Id id, int x, int y);
Point pointToScreen(Id id, int x, int y);
Point pointerPosition();
void captureMouse(Id id);
void releaseMouse();

// --- appearance and state ----------------------------------------------------
void setText(Id id, const std::string& text);
std::string getText(Id id);
void setEnable(Id id, bool enabled);
bool isEnabled(Id id);
// attributes: 1 bold, 2 italic, 4 underline.
void setFont(Id id, const std::string& face, int points, int attributes);
struct Font {
    std::string face;
    int points = 0;
    int attributes = 0;
    COLORREF colour = 0;
};
// The font given to every control created from now on; returns the previous one.
Font setDefaultFont(const std::string& face, int points, int attributes, COLORREF colour);
COLORREF systemColor(int index);
// Shows the system cursor (IDC_SIZEWE 32644 and the like) while the pointer is over the control.
void setMousePointer(Id id, int cursor);

// Per-control named properties.
void defineUserProperty(Id id, const std::string& name, int defaultValue);
void setUserProperty(Id id, const std::string& name, int value);
std::vector<int> getUserProperty(Id id, const std::string& name);

// --- events ------------------------------------------------------------------
// Adds the routine to the control's handlers for the event, unless it is there already.
void registerHandler(Id id, Event event, Handler handler);
void registerHandler(const std::vector<Id>& ids, Event event, Handler handler);
// Runs the handlers registered for that control and event as if the event had happened.
void invokeHandlers(Id id, Event event, const Params& params);
// The fallback Resize routine of a control: none unless set.
Handler fallbackResize(Id id);
void setFallbackResize(Id id, Handler handler);
// The Click handler of AUTOCLOSE menu items: closes the item's window.
void autoclose(Id control, Event event, const Params& params);
// Called from a handler of an event that a window message raised: the window
// procedure returns this value for the message and skips the rest of its
// processing (the control's own included). A Close handler that sets it keeps
// the window open; a KeyPress handler that sets it keeps the character from
// the edit.
void setEventReturnValue(LRESULT value);
// Reports a fault caught at the boundary of a window procedure of the
// program's own that Windows calls directly, as the toolkit reports those it
// catches at its own.
void reportFault(const std::string& where, const std::string& what);

// --- windows and loops -------------------------------------------------------
// Shows a window (show style 0 means SW_SHOWNORMAL) and raises its Activate event.
void openWindow(Id id, int show = 0);
// Closes a window: Close handlers run; the main window is destroyed and ends
// the event loop, any other window is hidden and keeps its controls.
void closeWindow(Id id);
// Makes id the main window, opens it and runs the event loop until it closes.
int WinMain(Id mainWindow, int show = 0);
Id mainWindow();
// Shows the window modally (the other windows of the program disabled), puts
// the keyboard focus into focus (if not 0), raises Activate, and runs a nested
// event loop until the window has closed.
void openDialog(Id window, Id focus = 0);
// MessageBoxA owned by the active window; returns the button pressed.
int messageBox(const std::string& text, const std::string& title, int style);
void beep();  // MessageBeep(0)
bool deleteFile(const std::string& path);
LRESULT sendMessage(Id id, UINT message, WPARAM wParam, LPARAM lParam);

// --- menus -------------------------------------------------------------------
// Pops a POPUP up with TrackPopupMenu (flags 0) at x, y of its owner window's
// client area, and returns when the menu has closed. The chosen item's Click
// arrives afterwards, from the event loop.
void popupMenu(Id popup, int x, int y);

// --- tree views --------------------------------------------------------------
// Tree items are small integers handed out by the toolkit, reused after
// removal; 0 means none.
int treeAdd(Id tree, const std::string& text, int parent);  // appended after the parent's last child
// Inserted before the parent's first child: filling a level from its last item
// to its first costs the same for every item, where appending may not.
int treeAddFirst(Id tree, const std::string& text, int parent);
void treeDelete(Id tree, int item);                         // with its children
void treeDeleteAll(Id tree);
int treeParent(int item);  // 0 for a top-level item, -1 for 0
// The text the item was added with or last set to, every byte of it; the
// control itself shows it only up to a NUL byte.
std::string treeText(int item);
void treeSetText(int item, const std::string& text);
void treeExpand(int item);
int treeSelected(Id tree);
void treeSelect(int item);
// The item whose icon, label or state icon lies under the pointer, 0 for none.
int treeItemUnderPointer(Id tree);
// The item's rectangle (label only) in the tree's client coordinates.
Rect treeItemRect(int item);
HTREEITEM treeHandle(int item);

// --- file dialogs ------------------------------------------------------------
// The system's dialogs. Save asks before replacing the file named as typed,
// hides the read-only box and accepts only an existing folder; open accepts
// only existing files. Empty text when cancelled.
std::string chooseFileToSave(Id owner, const std::string& defaultName, const std::string& filterLabel,
                             const std::string& pattern);
std::string chooseFileToOpen(Id owner, const std::string& defaultName, const std::string& filterLabel,
                             const std::string& pattern);
// Test seam: when set, the file dialogs are not shown and this routine answers
// in their place (save is true for the save dialog).
using FileDialogAnswer = std::string (*)(bool save);
void setFileDialogAnswer(FileDialogAnswer answer);

// --- Windows functions bound by name -----------------------------------------
// GetProcAddress of a function of a system library (loaded on first use).
FARPROC bindSystemFunction(const std::string& library, const std::string& name);
template <class F>
F bindSystem(const std::string& library, const std::string& name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(bindSystemFunction(library, name)));
}

// --- owner drawing and pictures ---------------------------------------------
// The window that holds a control or a menu entry: the window of a menu bar's
// entries, the owner of a popup menu's; 0 for none.
Id containingWindow(Id id);
// The HMENU of a MENU or POPUP, of a window's menu bar, or of the menu that
// holds a MENUITEM; nullptr for anything else.
HMENU menuHandle(Id id);
// {width, height} in pixels of one line of text in the control's font, the
// first "&" left out (it marks the underlined letter). A menu entry has the
// system's menu font, in which Windows draws menus.
std::vector<int> measureTextExtents(Id id, const std::string& text);
// The bitmap of a .bmp file, 0 when it cannot be loaded (reported on the
// toolkit's error output). The toolkit keeps the handle until the program ends.
HBITMAP loadBitmapFromFile(const std::string& path);
// The first icon of a file, 0 when it holds none. The toolkit keeps the handle
// until the program ends.
HICON extractIcon(const std::string& path);

// --- rich edit ---------------------------------------------------------------
// RICHEDIT controls are RichEdit20A windows (riched20.dll is loaded with the
// first one) with a border, both scroll bars, ES_MULTILINE, ES_AUTOVSCROLL,
// ES_AUTOHSCROLL and ES_WANTRETURN: lines never wrap.
// A CHARFORMAT for EM_SETCHARFORMAT and the like: every member 0 but those
// given; colour is a COLORREF (its low 24 bits) or, when negative,
// -(index + 1) for the system colour of that index; face is cut to 31 bytes.
std::unique_ptr<CHARFORMATA> makeCharFormat(DWORD mask, DWORD effects, LONG height, long long colour,
                                            const std::string& face);

// --- control classes defined by the program ---------------------------------
// A class of the program's own, created with create and createEx like the
// built-in ones. Its property hook is asked for the class's settings once,
// when the class is defined, and for "NewOwner" at every creation; its
// creation hook is called with "Pre" before the control's window exists and
// with "Post" after. A window that the hook makes for the control in "Pre"
// (with createWindow) is the control's window; otherwise the toolkit makes it
// from the settings.
using ClassValue = std::variant<long long, std::string>;
struct CreationValues {
    Id id = 0;
    std::string caption;
    Id parent = 0;
    Pos x = 0, y = 0, cx = 0, cy = 0;
    long long style = 0, exstyle = 0;
};
// "Pre" gets the nine creation values, "Post" only the id. A reply whose id is
// the new control's replaces the values; no reply (nullopt) keeps them.
using CreationHook = std::optional<CreationValues> (*)(const std::string& phase, const CreationValues& values);
using PropertyHook = ClassValue (*)(const std::string& property, const ClassValue& offered);
// The class number (Class(number) names the class), or -1 when a class of
// that name exists already: the first definition stands.
int defineControlClass(const std::string& name, CreationHook create, PropertyHook property);
// The class defined under that name; throws std::out_of_range for none.
Class definedClass(const std::string& name);
// The settings that the property hook gave when the class was defined.
// Colours: a COLORREF, or -(index + 1) for the system colour of that index.
struct ClassSettings {
    std::string name;        // the toolkit's name of the class
    std::string className;   // the Windows class of its windows
    int classType = -1;      // the family controlFamily reports
    long long classStyle = 0, classStyleEx = 0;  // OR-ed into every control's own
    long long classAttr = 0;
    int classDefPointer = 32512;  // the system cursor over its controls
    long long classBGColor = -16, classFGColor = -9;
};
ClassSettings classSettings(Class cls);
// Makes the Windows window of a reserved control id of a defined class, from
// the class's settings; position and size in pixels of the parent's client
// area (resolveDimensions gives them).
void createWindow(Id id, const std::string& caption, Id parent, int x, int y, int cx, int cy, long long style,
                  long long exstyle);
void setVisible(Id id, bool visible);
// The WINDOW the toolkit created last among those still open, 0 for none.
Id lastCreatedWindow();

// --- picture buttons and month calendars -------------------------------------
// A caption with the tool-tip hint shown while the pointer rests on the control.
struct Hinted {
    std::string caption;
    std::string hint;
};
// createEx with a hinted caption. A PICTUREBUTTON takes the handle of the
// bitmap it shows in the style slot; the bitmap stays the caller's.
Id createEx(Class cls, const Hinted& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style,
            long long exstyle);
// The control's tool-tip hint as its tool tip holds it, empty for none.
std::string hint(Id id);

// A picture in the XPM text form, read: the colour of each key in the order of
// the colour lines, and each pixel row as indices into that palette.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> palette;
    std::vector<std::vector<int>> rows;
};
// Reads the header "width height colours chars-per-pixel", the colour lines
// "<key> c #RRGGBB" and the pixel rows. Anything else, a row of the wrong
// length or a key without a colour throws std::invalid_argument.
Pixmap parseXpm(const std::vector<std::string>& lines);
// A bitmap the screen can show, width x height; the caller owns it.
HBITMAP bitmapFromPixels(const Pixmap& pixmap);

// A calendar date; day of the week 0 for Sunday.
struct Date {
    int year = 0;
    int month = 0;
    int dayOfWeek = 0;
    int day = 0;
    bool operator==(const Date&) const = default;
};
// The selected date of a MONTHCALENDAR.
Date calendarSelection(Id calendar);
// Month, "/", day, "/" and the last two digits of the year, without leading
// zeros on month and day: 7 March 2005 is "3/7/05".
std::string dateText(const Date& date);

}  // namespace tk
