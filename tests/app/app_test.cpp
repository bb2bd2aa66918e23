// The program as a whole: started as a process of its own, found by its
// caption, closed like a user closes it.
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

// The window counts once it is shown: it exists, hidden, from its creation on.
HWND wait_for_window(const char* caption, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        HWND w = FindWindowA(nullptr, caption);
        if (w && IsWindowVisible(w)) return w;
        Sleep(50);
    }
    return nullptr;
}

TEST(App, StartsWithItsCaptionAndEndsWithZeroWhenClosed) {
    Child app(TOMECRAFT_EXE);
    ASSERT_TRUE(app.started) << "CreateProcess failed: " << GetLastError();
    HWND w = wait_for_window("Tomecraft v0.1", 20000);
    ASSERT_NE(w, nullptr) << "no window captioned \"Tomecraft v0.1\" was shown";
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(app.pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(app.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
