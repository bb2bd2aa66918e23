// Menus: drop-down menus in a window's menu bar, popup menus and their items.
//
// A menu item's command identifier is its control id, so the WM_COMMAND of a
// chosen item names the control whose Click it raises.
#include "toolkit/internal.h"

namespace tk {
namespace detail {

namespace {

// The window whose menu bar shows a menu entry, nullptr for a popup menu's.
HWND barWindowOf(Id id) {
    for (Control* c = find(id); c; c = find(c->parent)) {
        if (c->cls == Class::POPUP) return nullptr;
        if (c->cls == Class::WINDOW) return c->hwnd;
    }
    return nullptr;
}

void redrawBar(Id id) {
    if (HWND w = barWindowOf(id)) DrawMenuBar(w);
}

// The position of a drop-down menu among the entries of its container.
int positionIn(HMENU container, HMENU menu) {
    int n = GetMenuItemCount(container);
    for (int i = 0; i < n; ++i)
        if (GetSubMenu(container, i) == menu) return i;
    return -1;
}

// The menu that holds a menu entry's line, and how the entry is named there.
struct Entry {
    HMENU menu = nullptr;
    UINT item = 0;
    UINT by = MF_BYCOMMAND;
};

Entry entryOf(Id id) {
    Control* c = find(id);
    if (!c) return {};
    if (c->cls == Class::MENUITEM) return {c->menu, UINT(id), MF_BYCOMMAND};
    if (c->cls == Class::MENU && c->container) {
        int pos = positionIn(c->container, c->menu);
        if (pos >= 0) return {c->container, UINT(pos), MF_BYPOSITION};
    }
    return {};
}

}  // namespace

void createMenuEntry(Id id, const std::string& caption, long long style) {
    Control& c = table()[std::size_t(id)];
    Control* parent = find(c.parent);
    if (c.cls == Class::POPUP) {
        if (!parent || !parent->hwnd) fatal("A popup menu needs a window that owns it.");
        c.menu = CreatePopupMenu();
        return;
    }
    if (!parent) fatal("The menu entry \"" + caption + "\" has no parent.");
    HMENU into = nullptr;
    if (parent->cls == Class::WINDOW) {
        into = GetMenu(parent->hwnd);
        if (!into) {
            into = CreateMenu();
            SetMenu(parent->hwnd, into);
        }
    } else if (parent->cls == Class::MENU || parent->cls == Class::POPUP) {
        into = parent->menu;
    } else {
        fatal("The menu entry \"" + caption + "\" belongs to no window or menu.");
    }
    if (c.cls == Class::MENU) {
        c.menu = CreatePopupMenu();
        c.container = into;
        AppendMenuA(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(c.menu), caption.c_str());
    } else {
        c.menu = into;
        c.caption = caption;
        if (caption == "-")
            AppendMenuA(into, MF_SEPARATOR, UINT_PTR(id), nullptr);
        else
            AppendMenuA(into, MF_STRING, UINT_PTR(id), caption.c_str());
        if (style & AUTOCLOSE) c.handlers[std::size_t(Event::Click)].push_back(autoclose);
    }
    redrawBar(id);
}

void destroyMenuEntry(Id id) {
    Control* c = find(id);
    if (!c) return;
    HWND bar = barWindowOf(id);
    Entry e = entryOf(id);
    if (c->cls == Class::MENUITEM) {
        if (e.menu) DeleteMenu(e.menu, e.item, e.by);
    } else if (c->cls == Class::MENU) {
        if (e.menu) DeleteMenu(e.menu, e.item, e.by);  // destroys the drop-down with it
    } else if (c->cls == Class::POPUP) {
        DestroyMenu(c->menu);
    }
    c->menu = nullptr;
    retire(id);
    if (bar) DrawMenuBar(bar);
}

void setMenuText(Id id, const std::string& text) {
    Entry e = entryOf(id);
    if (!e.menu) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char*>(text.c_str());
    SetMenuItemInfoA(e.menu, e.item, e.by == MF_BYPOSITION, &info);
    if (Control* c = find(id)) c->caption = text;
    redrawBar(id);
}

std::string menuText(Id id) {
    Entry e = entryOf(id);
    if (!e.menu) return {};
    // An owner-drawn item holds item data where a string item holds its text.
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (GetMenuItemInfoA(e.menu, e.item, e.by == MF_BYPOSITION, &info) && (info.fType & MFT_OWNERDRAW))
        return find(id)->caption;
    int length = GetMenuStringA(e.menu, e.item, nullptr, 0, e.by);
    if (length <= 0) return {};
    std::string text(std::size_t(length) + 1, '\0');
    int got = GetMenuStringA(e.menu, e.item, text.data(), length + 1, e.by);
    text.resize(std::size_t(std::max(got, 0)));
    return text;
}

void setMenuEnable(Id id, bool enabled) {
    Entry e = entryOf(id);
    if (!e.menu) return;
    EnableMenuItem(e.menu, e.item, e.by | (enabled ? MF_ENABLED : MF_GRAYED));
    redrawBar(id);
}

bool menuEnabled(Id id) {
    Entry e = entryOf(id);
    if (!e.menu) return false;
    UINT state = GetMenuState(e.menu, e.item, e.by);
    return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace detail

using namespace detail;

void autoclose(Id control, Event, const Params&) {
    if (Id window = topLevelOf(control)) closeWindow(window);
}

void popupMenu(Id popup, int x, int y) {
    Control* c = find(popup);
    if (!c || c->cls != Class::POPUP) return;
    HWND owner = getHandle(c->parent);
    POINT p{x, y};
    ClientToScreen(owner, &p);
    // The chosen item's WM_COMMAND is posted to the owner: its Click comes
    // from the event loop after this returns.
    TrackPopupMenu(c->menu, 0, p.x, p.y, 0, owner, nullptr);
}

}  // namespace tk
