// Looks at a running Tomecraft from another process, for the end-to-end test:
// what a person reads on the screen, and where to point the mouse.
//
//   probe windows                       captions of the visible top-level windows
//   probe text CAPTION CLASS N          text of the window's N-th child of CLASS
//   probe point CAPTION CLASS N         screen centre of that child: "x y"
//   probe items CAPTION                 the tree's visible items: "x y text" each,
//                                       x y the screen centre of the item's label
//
// CAPTION is a top-level window's whole caption. Exit code 1 when the window
// or the control is not there.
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

BOOL CALLBACK list_window(HWND w, LPARAM out) {
    if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}

std::vector<HWND> visible_windows() {
    std::vector<HWND> windows;
    EnumWindows(list_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND top_window(const std::string& caption) {
    for (HWND w : visible_windows())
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
    char cls[128] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, search->cls.c_str()) == 0 && search->index-- == 0) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND child(const std::string& caption, const std::string& cls, int index) {
    HWND top = top_window(caption);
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "windows") {
        for (HWND w : visible_windows())
            if (!caption_of(w).empty()) std::printf("%s\n", caption_of(w).c_str());
        return 0;
    }
    if (args.size() == 4 && (args[0] == "text" || args[0] == "point")) {
        HWND w = child(args[1], args[2], std::atoi(args[3].c_str()));
        if (!w) return 1;
        if (args[0] == "text") {
            std::printf("%s\n", window_text(w).c_str());
        } else {
            RECT rect{};
            GetWindowRect(w, &rect);
            std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "items") {
        HWND tree = child(args[1], "SysTreeView32", 0);
        return tree ? print_items(tree) : 1;
    }
    std::fprintf(stderr, "usage: probe windows | text|point CAPTION CLASS N | items CAPTION\n");
    return 2;
}
