// The window procedures and the events they raise.
//
// Every message of a toolkit control passes through dispatch: WINDOW controls
// have windowProcedure as their class procedure, every other control with a
// window is subclassed with subclassProcedure, which hands what it does not
// consume to the procedure the control had before. Both are dispatch
// boundaries: no C++ exception leaves them.
#include "toolkit/internal.h"

#include <exception>
#include <unordered_map>
#include <windowsx.h>

namespace tk {
namespace detail {

namespace {

std::unordered_map<HWND, Id>& bindings() {
    static std::unordered_map<HWND, Id> map;
    return map;
}

// The result a handler set for the message being dispatched; one per nesting
// level of dispatch, restored as each level returns.
struct EventResult {
    bool set = false;
    LRESULT value = 0;
};
EventResult* currentResult = nullptr;

bool isMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK; }

// A control's parent gets its children's notifications: the Click of buttons,
// menu items and trees.
void notifications(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (lParam == 0) {
            Control* item = find(LOWORD(wParam));
            if (item && item->cls == Class::MENUITEM && HIWORD(wParam) == 0) raise(LOWORD(wParam), Event::Click, {});
            return;
        }
        Id child = idOfHandle(reinterpret_cast<HWND>(lParam));
        if (child && controlFamily(child) == FAMILY_BUTTON && HIWORD(wParam) == BN_CLICKED)
            raise(child, Event::Click, {});
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Id child = idOfHandle(header->hwndFrom);
        Control* c = find(child);
        if (c && c->cls == Class::TREEVIEW && header->code == UINT(NM_CLICK)) raise(child, Event::Click, {});
        if (c && c->cls == Class::MONTHCALENDAR) calendarNotification(child, header);
    }
}

// The LostFocus of a control that lost the keyboard focus to gaining (none
// when it is 0), and of each window around it that the focus left with it: up
// to its top-level window, and no further than the window that holds gaining.
void focusLeft(Id id, HWND gaining) {
    while (Control* c = find(id)) {
        if (gaining && (gaining == c->hwnd || IsChild(c->hwnd, gaining))) return;
        const Id parent = c->parent;
        const bool child = GetWindowLongA(c->hwnd, GWL_STYLE) & WS_CHILD;
        raise(id, Event::LostFocus, {});
        if (!child) return;
        id = parent;
    }
}

// A handler may have destroyed the window whose message it answered; the
// rest of the processing then has nothing left to work on.
LRESULT callNext(WNDPROC next, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NCDESTROY && !IsWindow(hwnd)) return 0;
    return next ? CallWindowProcA(next, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// The toolkit's handling of one message of control id; next is the procedure
// that does the rest (the class's own, or DefWindowProc for a WINDOW).
LRESULT dispatch(Id id, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC next) {
    Control* c = find(id);
    if (!c) return callNext(next, hwnd, message, wParam, lParam);
    const Class cls = c->cls;
    EventResult result;
    EventResult* outer = currentResult;
    currentResult = &result;
    struct Restore {
        EventResult* outer;
        ~Restore() { currentResult = outer; }
    } restore{outer};

    switch (message) {
        case WM_SETCURSOR:
            if (c->cursor && reinterpret_cast<HWND>(wParam) == hwnd && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(c->cursor)));
                return TRUE;
            }
            break;
        case WM_CHAR:
            if (cls == Class::EDITTEXT || cls == Class::MLETEXT) {
                raise(id, Event::KeyPress, {int(wParam)});
                if (result.set) return result.value;
            }
            break;
        case WM_SIZE: {
            LRESULT r = callNext(next, hwnd, message, wParam, lParam);
            if (Control* status = find(c->statusBar)) SendMessageA(status->hwnd, WM_SIZE, 0, 0);
            raise(id, Event::Resize, {int(wParam), LOWORD(lParam), HIWORD(lParam)});
            return result.set ? result.value : r;
        }
        case WM_CLOSE:
            if (cls != Class::WINDOW) break;
            raise(id, Event::Close, {});
            if (result.set || !IsWindow(hwnd)) return result.value;
            if (id == mainWindow()) {
                DestroyWindow(hwnd);
            } else {
                endModal(hwnd);
                ShowWindow(hwnd, SW_HIDE);
            }
            return 0;
        case WM_ENDSESSION:
            // Windows ends the process once this returns, without a WM_CLOSE:
            // the main window's Close handlers still get their last word.
            if (wParam && id == mainWindow()) raise(id, Event::Close, {});
            break;
        case WM_DESTROY:
            if (id == mainWindow()) PostQuitMessage(0);
            break;
        case WM_COMMAND:
        case WM_NOTIFY:
            notifications(message, wParam, lParam);
            if (result.set) return result.value;
            break;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            raise(id, Event::Event, {int(message), int(wParam), int(lParam)});
            if (result.set) return result.value;
            break;
        case WM_KILLFOCUS: {
            LRESULT r = callNext(next, hwnd, message, wParam, lParam);
            focusLeft(id, reinterpret_cast<HWND>(wParam));
            return r;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            LRESULT brush = callNext(next, hwnd, message, wParam, lParam);
            Control* child = find(idOfHandle(reinterpret_cast<HWND>(lParam)));
            if (child && child->hasColour) SetTextColor(reinterpret_cast<HDC>(wParam), child->colour);
            return brush;
        }
        case WM_NCDESTROY: {
            if (next && GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(subclassProcedure))
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
            LRESULT r = callNext(next, hwnd, message, wParam, lParam);
            bindings().erase(hwnd);
            retire(id);
            return r;
        }
        default: break;
    }
    if (isMouseMessage(message) && (cls == Class::WINDOW || cls == Class::TREEVIEW)) {
        // A tree hears of the press before its own handling, which for the
        // right button runs a loop of its own.
        raise(id, Event::Mouse, {int(message), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (result.set) return result.value;
    }
    return callNext(next, hwnd, message, wParam, lParam);
}

LRESULT guarded(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC next) {
    try {
        return dispatch(idOfHandle(hwnd), hwnd, message, wParam, lParam, next);
    } catch (const std::exception& e) {
        report("window procedure", e.what());
    } catch (...) {
        report("window procedure", "unknown exception");
    }
    return 0;
}

}  // namespace

void bind(HWND hwnd, Id id) {
    bindings()[hwnd] = id;
    if (Control* c = find(id)) c->hwnd = hwnd;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        bind(hwnd, Id(reinterpret_cast<INT_PTR>(cs->lpCreateParams)));
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO first) find no id and go
    // to the default procedure.
    if (!idOfHandle(hwnd)) return DefWindowProcA(hwnd, message, wParam, lParam);
    return guarded(hwnd, message, wParam, lParam, nullptr);
}

LRESULT CALLBACK subclassProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = find(idOfHandle(hwnd));
    WNDPROC next = c ? c->previous : nullptr;
    if (!next) return DefWindowProcA(hwnd, message, wParam, lParam);
    return guarded(hwnd, message, wParam, lParam, next);
}

void raise(Id id, Event event, const Params& params) {
    Control* c = find(id);
    if (!c) return;
    // A copy: a handler may register further handlers or destroy the control.
    std::vector<Handler> handlers = c->handlers[std::size_t(event)];
    for (Handler h : handlers) {
        try {
            h(id, event, params);
            continue;
        } catch (const std::exception& e) {
            report("event handler", e.what());
        } catch (...) {
            report("event handler", "unknown exception");
        }
        // A handler that failed while ending the program (a fatal error closes
        // the main window, then throws) leaves nothing for the others to do.
        if (mainWindow() != 0 && !find(mainWindow())) break;
    }
}

}  // namespace detail

using namespace detail;

Id idOfHandle(HWND hwnd) {
    auto it = bindings().find(hwnd);
    return it == bindings().end() ? 0 : it->second;
}

void registerHandler(Id id, Event event, Handler handler) {
    Control* c = find(id);
    if (!c || !handler) return;
    auto& list = c->handlers[std::size_t(event)];
    for (Handler h : list)
        if (h == handler) return;
    list.push_back(handler);
}

void registerHandler(const std::vector<Id>& ids, Event event, Handler handler) {
    for (Id id : ids) registerHandler(id, event, handler);
}

void invokeHandlers(Id id, Event event, const Params& params) { raise(id, event, params); }

Handler fallbackResize(Id id) {
    Control* c = find(id);
    return c ? c->fallbackResize : nullptr;
}

void setFallbackResize(Id id, Handler handler) {
    if (Control* c = find(id)) c->fallbackResize = handler;
}

void setEventReturnValue(LRESULT value) {
    if (currentResult) *currentResult = {true, value};
}

void reportFault(const std::string& where, const std::string& what) { report(where.c_str(), what.c_str()); }

}  // namespace tk
