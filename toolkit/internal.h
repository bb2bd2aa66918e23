// What the toolkit's source files share: the control table and the dispatch
// helpers. Nothing outside toolkit/ includes this.
#pragma once

#include "toolkit/toolkit.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tk::detail {

// One entry per control id. Entries are never removed, so an id is never
// handed out twice; a destroyed control keeps its entry with alive = false.
struct Control {
    Class cls = Class::WINDOW;
    Id parent = 0;
    bool alive = true;
    HWND hwnd = nullptr;  // every class but the menu ones
    // MENU and POPUP: the drop-down menu itself. MENUITEM: the menu holding it.
    HMENU menu = nullptr;
    // MENU: the menu it is an entry of (a window's menu bar, or another menu).
    HMENU container = nullptr;
    // MENUITEM: its text, which Windows no longer holds once the item is owner-drawn.
    std::string caption;
    std::array<std::vector<Handler>, 9> handlers;  // by Event
    Handler fallbackResize = nullptr;
    std::map<std::string, std::vector<int>> properties;
    HFONT font = nullptr;  // owned: released with the control or when replaced
    COLORREF colour = 0;
    bool hasColour = false;
    int cursor = 0;              // system cursor shown over the control, 0 for the class's own
    WNDPROC previous = nullptr;  // the procedure a subclassed control had before
    Id statusBar = 0;            // a window's status bar, kept at its bottom
};

// The table, indexed by id; element 0 stands for "none" and is never alive.
// A deque, so references stay valid while handlers create further controls.
std::deque<Control>& table();
// The live control with this id, nullptr for none.
Control* find(Id id);

// Registers the window class and the common controls, once.
void startup();
extern const char* const windowClassName;

// The window procedure of WINDOW controls and the one subclassed into every
// other control that has a window.
LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK subclassProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void bind(HWND hwnd, Id id);

// Runs the handlers of one control and event; an exception in one of them is
// reported and stops there, the others still run.
void raise(Id id, Event event, const Params& params);

// Reports a fault caught at a dispatch boundary.
void report(const char* where, const char* what);
// A fault that leaves the program unable to go on: reported, then the process ends.
[[noreturn]] void fatal(const std::string& text);

// Menus (menus.cpp).
void createMenuEntry(Id id, const std::string& caption, long long style);
void destroyMenuEntry(Id id);
void setMenuText(Id id, const std::string& text);
std::string menuText(Id id);
void setMenuEnable(Id id, bool enabled);
bool menuEnabled(Id id);

// Fonts (controls.cpp): a new font from a description, 0 for the system's own.
HFONT makeFont(const std::string& face, int points, int attributes);

// Trees (tree.cpp): the numbers of a destroyed tree's items become free.
void forgetTreeItems(Id tree);

// Gives the windows a modal dialog took the input from their input back; done
// before the dialog hides, so that Windows hands the activation to one of ours.
void endModal(HWND dialog);

// Marks a control and the menus that belong to it destroyed (destroying the
// popup menus, which Windows does not destroy with their window).
void retire(Id id);

// The top-level window that holds a control, 0 for none.
Id topLevelOf(Id id);

// Picture buttons (pixmaps.cpp): shows the bitmap whose handle came in the
// style slot of createEx.
void showPicture(Id button, long long bitmap);

// Month calendars (calendar.cpp): the Change of a calendar's notification.
void calendarNotification(Id calendar, const NMHDR* header);

// Takes the new window of a reserved control id into the toolkit: binds it,
// subclasses it (but a WINDOW, whose class procedure is the toolkit's), gives
// it the default font (controls.cpp).
void adopt(Id id, HWND hwnd);

// Defined control classes (classes.cpp).
bool isDefinedClass(Class cls);
Id createOfDefinedClass(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy,
                        long long style, long long exstyle);
int definedFamily(Class cls);

// Loads the rich edit library before the first RICHEDIT window (richedit.cpp).
void loadRichEdit();

}  // namespace tk::detail
