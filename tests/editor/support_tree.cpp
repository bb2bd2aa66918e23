// Driving the editor's tree as a user does; see support_tree.h.
#include "support_tree.h"

#include <cstring>
#include <stdexcept>

#include "editor/editor.h"

namespace support {

namespace {

// A null item is valid only with the relations that start from the tree itself, here TVGN_ROOT and
// TVGN_FIRSTVISIBLE.
HTREEITEM next(HWND tree, HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// Searches one level only, in the order shown, so the first of two items with equal text is
// returned. A null parent means the top level.
HTREEITEM child_named(HWND tree, HTREEITEM parent, const std::string& text) {
    for (HTREEITEM item = next(tree, parent, parent ? TVGN_CHILD : TVGN_ROOT); item; item = next(tree, item, TVGN_NEXT))
        if (tree_item_text(tree, item) == text) return item;
    return nullptr;
}

// TVM_GETITEMRECT: the label alone, or the whole line.
RECT item_rect(HWND tree, HTREEITEM item, bool label_only) {
    RECT r{};
    std::memcpy(&r, &item, sizeof item);  // the message takes the item in the rectangle
    SendMessageA(tree, TVM_GETITEMRECT, label_only, reinterpret_cast<LPARAM>(&r));
    return r;
}

RECT label_rect(tk::Id tree, const std::string& topic, const std::string& subject) {
    HTREEITEM item = find_item(tree, topic, subject);
    // Throwing here keeps a misspelt name from turning into a click at some meaningless point.
    if (!item) throw std::logic_error("no tree item " + topic + "/" + subject);
    return item_rect(tk::getHandle(tree), item, true);
}

// Takes client coordinates. The real pointer has to move, because tk::treeItemUnderPointer is
// given no point of its own.
void put_pointer(tk::Id tree, POINT at) {
    POINT screen = at;
    ClientToScreen(tk::getHandle(tree), &screen);
    SetCursorPos(screen.x, screen.y);
}

// The context menu of one right_click, answered from its timer.
struct MenuDriver {
    tk::Id tree = 0;
    UINT key = 0;
    MenuSeen seen;
    int ticks = 0;
};
// A timer without a window hands its callback no user data, so on_menu_timer reaches the driver
// through this. It is null outside right_click, which turns a late tick into nothing.
MenuDriver* driving = nullptr;

BOOL CALLBACK find_menu_window(HWND window, LPARAM found) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    // #32768 is the system's window class for menus. Returning FALSE ends the enumeration at the
    // first match.
    if (IsWindowVisible(window) && std::string(name) == "#32768") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The key goes to the menu's own loop through this thread's queue, not
// through the system's input, which reaches whichever window has the focus.
void press(HWND menu, UINT key) {
    if (key == VK_ESCAPE) {
        PostMessageA(menu, WM_KEYDOWN, key, 1);
        // The low part is the repeat count of 1; the two top bits mark a key that was down and is
        // now released.
        PostMessageA(menu, WM_KEYUP, key, 1 | 0xC0000000u);
    } else {
        PostMessageA(menu, WM_CHAR, key, 1);
    }
}

void CALLBACK on_menu_timer(HWND, UINT, UINT_PTR, DWORD) {
    MenuDriver* now = driving;
    if (!now) return;
    HWND menu = nullptr;
    // Only this thread's windows are looked at, so a menu open in another program is not taken for
    // the editor's.
    EnumThreadWindows(GetCurrentThreadId(), find_menu_window, reinterpret_cast<LPARAM>(&menu));
    if (!menu) return;
    // The first tick that finds the menu records everything and presses the key last, since
    // nothing can be read once the menu has closed. Later ticks only count.
    if (!now->seen.shown) {
        now->seen.shown = true;
        now->seen.lines = menu_lines(reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0)));
        RECT r;
        GetWindowRect(menu, &r);
        now->seen.corner = {r.left, r.top};
        GetCursorPos(&now->seen.pointer);
        now->seen.selected_while_open = tk::treeSelected(now->tree);
        press(menu, now->key);
    } else if (++now->ticks == 200) {
        // The key never reached the menu: leave it, so that the test fails
        // instead of hanging.
        EndMenu();
    }
}

}  // namespace

void open_in_editor(const std::string& path) {
    answer_file_dialogs({path});
    auto seen = answering({}, [] { click(editor::File_Open); });
    if (!seen.empty()) throw std::runtime_error("opening " + path + " showed: " + seen.front().text);
}

HTREEITEM find_item(tk::Id tree, const std::string& topic, const std::string& subject) {
    HWND handle = tk::getHandle(tree);
    HTREEITEM item = child_named(handle, nullptr, topic);
    // The test for a found topic matters: with a null parent, child_named would look for the
    // subject among the topics.
    if (item && !subject.empty()) item = child_named(handle, item, subject);
    return item;
}

POINT on_label(tk::Id tree, const std::string& topic, const std::string& subject) {
    RECT r = label_rect(tree, topic, subject);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT right_of_label(tk::Id tree, const std::string& topic, const std::string& subject) {
    RECT r = label_rect(tree, topic, subject);
    return {r.right + 10, (r.top + r.bottom) / 2};
}

POINT in_indent(tk::Id tree, const std::string& topic, const std::string& subject) {
    RECT r = label_rect(tree, topic, subject);
    return {r.left - 4, (r.top + r.bottom) / 2};
}

POINT below_items(tk::Id tree) {
    HWND handle = tk::getHandle(tree);
    RECT client;
    GetClientRect(handle, &client);
    int bottom = 0;
    for (HTREEITEM item = next(handle, nullptr, TVGN_FIRSTVISIBLE); item; item = next(handle, item, TVGN_NEXTVISIBLE)) {
        bottom = item_rect(handle, item, false).bottom;
    }
    // With a client height of 300, a last item ending at 279 passes and gives y = 289; one ending
    // at 280 throws. Items scrolled out below count too, because the walk goes on past the
    // window's edge.
    if (bottom + 20 >= client.bottom) throw std::logic_error("the tree has no room below its items");
    return {20, bottom + 10};
}

int item_at(tk::Id tree, POINT at) {
    put_pointer(tree, at);
    return tk::treeItemUnderPointer(tree);
}

void left_click(tk::Id tree, POINT at) {
    put_pointer(tree, at);
    HWND handle = tk::getHandle(tree);
    // Both messages are posted before any is handled, because a tree control can wait inside its
    // button-down handling for the release.
    PostMessageA(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(handle, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pump();
}

MenuSeen right_click(tk::Id tree, POINT at, UINT key) {
    if (driving) throw std::logic_error("right_click does not nest");
    MenuDriver driver;
    driver.tree = tree;
    driver.key = key;
    driving = &driver;
    // Set before the buttons are pressed: the menu runs its own loop inside pump(), which comes
    // back only after the timer has answered it.
    UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, on_menu_timer);
    put_pointer(tree, at);
    HWND handle = tk::getHandle(tree);
    PostMessageA(handle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(handle, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pump();
    KillTimer(nullptr, timer);
    // KillTimer leaves a tick that is already queued, and driver is a local, so the pointer is
    // cleared before the second pump dispatches what remains.
    driving = nullptr;
    pump();
    return driver.seen;
}

void type_at_end(HWND edit, const std::string& text) {
    int length = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, length, length);
    for (char c : text) {
        if (c == '\n') continue;  // Enter in a multi-line edit gives the line break
        // The cast keeps characters above 127 from being sign-extended into a wrong wParam.
        SendMessageA(edit, WM_CHAR, c == '\r' ? VK_RETURN : static_cast<unsigned char>(c), 1);
    }
}

std::vector<std::string> file_lines(const std::string& path) {
    auto tables = read_file(path);
    // One marker line, so that an unreadable file differs from a file without topics, which gives
    // an empty list.
    if (!tables) return {"(cannot be read)"};
    std::vector<std::string> lines;
    for (const Table& table : *tables) {
        if (table.name == "Settings") continue;
        lines.push_back(table.name);
        for (const Record& record : table.records) lines.push_back("  " + record.key + ": " + record.data);
    }
    return lines;
}

}  // namespace support
