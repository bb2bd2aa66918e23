// Opening and closing windows, the event loops, and the small system calls.
#include "toolkit/internal.h"

#include <map>

namespace tk {

using namespace detail;

namespace {

Id theMainWindow = 0;

// One message through the program: Tab moves between the controls of the
// window that holds the focus; every other key, Enter and Escape among them,
// reaches the focused control as it is.
void deliver(MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && IsDialogMessageA(root, &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

}  // namespace

void openWindow(Id id, int show) {
    Control* c = find(id);
    if (!c || !c->hwnd) return;
    ShowWindow(c->hwnd, show ? show : SW_SHOWNORMAL);
    UpdateWindow(c->hwnd);
    raise(id, Event::Activate, {});
}

void closeWindow(Id id) {
    if (HWND h = getHandle(id)) SendMessageA(h, WM_CLOSE, 0, 0);
}

Id mainWindow() { return theMainWindow; }

int WinMain(Id window, int show) {
    theMainWindow = window;
    openWindow(window, show);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) deliver(msg);
    return 0;
}

namespace {

// An open modal dialog and the windows it took the input from.
struct Modal {
    HWND dialog;
    std::vector<HWND> disabled;
};
std::vector<Modal*>& modals() {
    static std::vector<Modal*> open;
    return open;
}

}  // namespace

void detail::endModal(HWND dialog) {
    for (Modal* m : modals()) {
        if (m->dialog != dialog) continue;
        for (HWND h : m->disabled)
            if (IsWindow(h)) EnableWindow(h, TRUE);
        m->disabled.clear();
    }
}

void openDialog(Id window, Id focus) {
    Control* c = find(window);
    if (!c || !c->hwnd) return;
    HWND dialog = c->hwnd;
    HWND wasActive = GetActiveWindow();
    // Modal: the program's other windows take no input while it is open.
    Modal modal{dialog, {}};
    auto& controls = table();
    for (std::size_t i = 1; i < controls.size(); ++i) {
        const Control& other = controls[i];
        if (!other.alive || !other.hwnd || other.hwnd == dialog || GetParent(other.hwnd) != nullptr) continue;
        if (GetWindowLongA(other.hwnd, GWL_STYLE) & WS_CHILD) continue;
        if (IsWindowEnabled(other.hwnd)) {
            EnableWindow(other.hwnd, FALSE);
            modal.disabled.push_back(other.hwnd);
        }
    }
    modals().push_back(&modal);
    struct Forget {
        Modal* modal;
        ~Forget() { std::erase(modals(), modal); }
    } forget{&modal};
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    SetActiveWindow(dialog);
    if (HWND f = getHandle(focus)) SetFocus(f);
    raise(window, Event::Activate, {});
    MSG msg;
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the outer loop must see the quit too.
            PostQuitMessage(got == 0 ? int(msg.wParam) : 0);
            break;
        }
        deliver(msg);
    }
    endModal(dialog);
    if (wasActive && IsWindow(wasActive) && wasActive != dialog) SetActiveWindow(wasActive);
}

int messageBox(const std::string& text, const std::string& title, int style) {
    return MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), UINT(style));
}

void beep() { MessageBeep(0); }

bool deleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

LRESULT sendMessage(Id id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = getHandle(id);
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

FARPROC bindSystemFunction(const std::string& library, const std::string& name) {
    // Loaded once; the libraries stay loaded until the program ends.
    static std::map<std::string, HMODULE> modules;
    HMODULE& module = modules[library];
    if (!module) module = GetModuleHandleA(library.c_str());
    if (!module) module = LoadLibraryA(library.c_str());
    return module ? GetProcAddress(module, name.c_str()) : nullptr;
}

}  // namespace tk
