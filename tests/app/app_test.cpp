// The program as a whole: started as a process of its own, its window found
// among that process's windows (a Tomecraft the user has open is never
// touched), closed like a user closes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

struct Child {
    PROCESS_INFORMATION pi{};
    bool started = false;
    explicit Child(const std::string& exe) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string cmd = "\"" + exe + "\"";
        started = CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    }
    ~Child() {
        if (!started) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

struct WindowSearch {
    DWORD process;
    const char* caption;
    HWND found = nullptr;
};

BOOL CALLBACK match_window(HWND w, LPARAM to) {
    auto& search = *reinterpret_cast<WindowSearch*>(to);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char caption[512] = "";
    GetWindowTextA(w, caption, sizeof caption);
    if (process != search.process || !IsWindowVisible(w) || lstrcmpA(caption, search.caption) != 0) return TRUE;
    search.found = w;
    return FALSE;
}

// The window counts once it is shown: it exists, hidden, from its creation on.
HWND wait_for_window(DWORD process, const char* caption, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        WindowSearch search{process, caption};
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(50);
    }
    return nullptr;
}

TEST(App, StartsWithItsCaptionAndEndsWithZeroWhenClosed) {
    Child app(TOMECRAFT_EXE);
    ASSERT_TRUE(app.started) << "CreateProcess failed: " << GetLastError();
    HWND w = wait_for_window(app.pi.dwProcessId, "Tomecraft v0.1", 20000);
    ASSERT_NE(w, nullptr) << "the program showed no window captioned \"Tomecraft v0.1\"";
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(app.pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(app.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// A Tomecraft the user has open beside it keeps running: the test closes only
// the program it started, though both windows bear the same caption.
TEST(App, LeavesATomecraftAlreadyOpenRunning) {
    Child user(TOMECRAFT_EXE);
    ASSERT_TRUE(user.started) << "CreateProcess failed: " << GetLastError();
    HWND user_window = wait_for_window(user.pi.dwProcessId, "Tomecraft v0.1", 20000);
    ASSERT_NE(user_window, nullptr);

    Child app(TOMECRAFT_EXE);
    ASSERT_TRUE(app.started) << "CreateProcess failed: " << GetLastError();
    HWND w = wait_for_window(app.pi.dwProcessId, "Tomecraft v0.1", 20000);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w, user_window);
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(app.pi.hProcess, 20000), WAIT_OBJECT_0);

    EXPECT_EQ(WaitForSingleObject(user.pi.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the Tomecraft that was open before ended";
    EXPECT_TRUE(IsWindowVisible(user_window));
}

}  // namespace
