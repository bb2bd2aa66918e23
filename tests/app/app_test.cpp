// The program as a whole: started as a process of its own, its window found
// among that process's windows (a Tomecraft the user has open is never
// touched), closed like a user closes it.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/editor/support.h"

namespace {

TEST(App, StartsWithItsCaptionAndEndsWithZeroWhenClosed) {
    support::TempDir dir;
    auto app = support::ChildProcess::with_exe(TOMECRAFT_EXE, dir.folder());
    ASSERT_TRUE(app.started()) << "CreateProcess failed: " << GetLastError();
    HWND w = support::find_window_of(app.id(), "Tomecraft v0.1", 20000);
    ASSERT_NE(w, nullptr) << "the program showed no window captioned \"Tomecraft v0.1\"";
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait(20000), 0);
}

// A Tomecraft the user has open beside it keeps running: the test closes only
// the program it started, though both windows bear the same caption.
TEST(App, LeavesATomecraftAlreadyOpenRunning) {
    support::TempDir dir;
    auto user = support::ChildProcess::with_exe(TOMECRAFT_EXE, dir.folder());
    ASSERT_TRUE(user.started()) << "CreateProcess failed: " << GetLastError();
    HWND user_window = support::find_window_of(user.id(), "Tomecraft v0.1", 20000);
    ASSERT_NE(user_window, nullptr);

    auto app = support::ChildProcess::with_exe(TOMECRAFT_EXE, dir.folder());
    ASSERT_TRUE(app.started()) << "CreateProcess failed: " << GetLastError();
    HWND w = support::find_window_of(app.id(), "Tomecraft v0.1", 20000);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w, user_window);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait(20000), 0);

    EXPECT_EQ(user.wait(500), -1) << "the Tomecraft that was open before ended";
    EXPECT_TRUE(IsWindowVisible(user_window));
}

}  // namespace
