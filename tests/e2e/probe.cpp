// Starts Tomecraft for the end-to-end test and looks at it from another
// process: what a person reads on the screen, and where to point the mouse.
// Only the windows of the process it is given count, so a Tomecraft that the
// user has open on the same display is never looked at.
//
//   probe start FOLDER EXE              starts EXE in FOLDER, prints its process id
//   probe PID running                   exit code 0 while the process runs
//   probe PID end                       ends the process
//   probe PID windows                   captions of its visible top-level windows
//   probe PID aside                     moves them to the screen's right edge,
//                                       above every other window
//   probe PID menu                      exit code 0 while it shows an open menu
//                                       (a visible "#32768" window)
//   probe PID focus                     "CLASS CAPTION" of the window with the
//                                       keyboard focus, CAPTION its top-level
//                                       window's
//   probe PID text CAPTION CLASS N      text of the window's N-th child of CLASS
//   probe PID point CAPTION CLASS N     screen centre of that child: "x y"
//   probe PID items CAPTION             the tree's visible items: "x y text" each,
//                                       x y the screen centre of the item's label
//
// FOLDER and EXE are Windows paths; CAPTION is a top-level window's whole
// caption. Exit code 1 when the process, the window or the control is not
// there.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string caption_of(HWND w) {
    char buffer[512] = {};
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
}

std::string class_of(HWND w) {
    char buffer[128] = {};
    GetClassNameA(w, buffer, sizeof buffer);
    return buffer;
}

DWORD process_of(HWND w) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    return process;
}

struct WindowList {
    DWORD process;
    std::vector<HWND> windows;
};

BOOL CALLBACK list_window(HWND w, LPARAM to) {
    auto& list = *reinterpret_cast<WindowList*>(to);
    if (IsWindowVisible(w) && process_of(w) == list.process) list.windows.push_back(w);
    return TRUE;
}

// The visible top-level windows of the process, menus included.
std::vector<HWND> visible_windows(DWORD process) {
    WindowList list{process, {}};
    EnumWindows(list_window, reinterpret_cast<LPARAM>(&list));
    return list.windows;
}

HWND top_window(DWORD process, const std::string& caption) {
    for (HWND w : visible_windows(process))
        if (caption_of(w) == caption) return w;
    return nullptr;
}

struct ChildSearch {
    std::string cls;
    int index;
    HWND found = nullptr;
};

BOOL CALLBACK match_child(HWND w, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (lstrcmpiA(class_of(w).c_str(), search->cls.c_str()) == 0 && search->index-- == 0) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND child(DWORD process, const std::string& caption, const std::string& cls, int index) {
    HWND top = top_window(process, caption);
    if (!top) return nullptr;
    ChildSearch search{cls, index};
    EnumChildWindows(top, match_child, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// WM_GETTEXT is carried across processes by the system, for an edit's
// contents too.
std::string window_text(HWND w) {
    DWORD_PTR length = 0;
    SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    text.resize(copied);
    return text;
}

// The tree's messages take pointers into the tree's own process, so the
// structures live in memory allocated there.
struct Remote {
    HANDLE process = nullptr;
    void* memory = nullptr;
    explicit Remote(HWND w, SIZE_T size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process) memory = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~Remote() {
        if (memory) VirtualFreeEx(process, memory, 0, MEM_RELEASE);
        if (process) CloseHandle(process);
    }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    void put(const void* data, SIZE_T size, SIZE_T at = 0) {
        WriteProcessMemory(process, static_cast<char*>(memory) + at, data, size, nullptr);
    }
    void get(void* data, SIZE_T size, SIZE_T at = 0) {
        ReadProcessMemory(process, static_cast<char*>(memory) + at, data, size, nullptr);
    }
    LPARAM at(SIZE_T offset) const { return reinterpret_cast<LPARAM>(static_cast<char*>(memory) + offset); }
};

int print_items(HWND tree) {
    constexpr SIZE_T text_at = 256, text_size = 512;
    Remote remote(tree, text_at + text_size);
    if (!remote.memory) return 1;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    while (item) {
        // TVM_GETITEMRECT takes the item in the rectangle it fills.
        RECT rect{};
        std::memcpy(&rect, &item, sizeof item);
        remote.put(&rect, sizeof rect);
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, remote.at(0));
        remote.get(&rect, sizeof rect);

        TVITEMA query{};
        query.mask = TVIF_TEXT | TVIF_HANDLE;
        query.hItem = item;
        query.pszText = reinterpret_cast<char*>(remote.at(text_at));
        query.cchTextMax = text_size;
        remote.put(&query, sizeof query, sizeof(RECT));
        SendMessageA(tree, TVM_GETITEMA, 0, remote.at(sizeof(RECT)));
        char text[text_size] = {};
        remote.get(text, text_size - 1, text_at);

        POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(tree, &centre);
        std::printf("%ld %ld %s\n", centre.x, centre.y, text);
        item = reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: probe start FOLDER EXE | PID running|end|windows|aside|menu|focus | PID text|point CAPTION CLASS N"
                 " | PID items CAPTION\n");
    return 2;
}

// The program's output goes nowhere: the test reads the screen.
int start(const std::string& folder, const std::string& exe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null_in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
    HANDLE null_out = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in;
    startup.hStdOutput = null_out;
    startup.hStdError = null_out;
    std::string command = "\"" + exe + "\"";
    PROCESS_INFORMATION info{};
    BOOL started = CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                                  &startup, &info);
    CloseHandle(null_in);
    CloseHandle(null_out);
    if (!started) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", exe.c_str(), GetLastError());
        return 1;
    }
    std::printf("%lu\n", info.dwProcessId);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

bool running(DWORD process) {
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (!handle) return false;
    bool alive = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return alive;
}

int end(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process);
    if (!handle) return 1;
    TerminateProcess(handle, 99);
    WaitForSingleObject(handle, 10000);
    CloseHandle(handle);
    return 0;
}

// The focus is the GUI thread's: the thread of the process's windows.
int print_focus(DWORD process) {
    std::vector<HWND> windows = visible_windows(process);
    if (windows.empty()) return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(windows.front(), nullptr), &info) || !info.hwndFocus) return 1;
    std::printf("%s %s\n", class_of(info.hwndFocus).c_str(), caption_of(GetAncestor(info.hwndFocus, GA_ROOT)).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "start") return start(args[1], args[2]);
    if (args.size() < 2) return usage();
    auto process = static_cast<DWORD>(std::strtoul(args[0].c_str(), nullptr, 10));
    std::string verb = args[1];
    args.erase(args.begin(), args.begin() + 2);
    if (args.empty() && verb == "running") return running(process) ? 0 : 1;
    if (args.empty() && verb == "end") return end(process);
    if (args.empty() && verb == "windows") {
        for (HWND w : visible_windows(process))
            if (!caption_of(w).empty()) std::printf("%s\n", caption_of(w).c_str());
        return 0;
    }
    if (args.empty() && verb == "aside") {
        for (HWND w : visible_windows(process))
            SetWindowPos(w, HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - 40, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        return 0;
    }
    if (args.empty() && verb == "menu") {
        for (HWND w : visible_windows(process))
            if (class_of(w) == "#32768") return 0;
        return 1;
    }
    if (args.empty() && verb == "focus") return print_focus(process);
    if (args.size() == 3 && (verb == "text" || verb == "point")) {
        HWND w = child(process, args[0], args[1], std::atoi(args[2].c_str()));
        if (!w) return 1;
        if (verb == "text") {
            std::printf("%s\n", window_text(w).c_str());
        } else {
            RECT rect{};
            GetWindowRect(w, &rect);
            std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        }
        return 0;
    }
    if (args.size() == 1 && verb == "items") {
        HWND tree = child(process, args[0], "SysTreeView32", 0);
        return tree ? print_items(tree) : 1;
    }
    return usage();
}
