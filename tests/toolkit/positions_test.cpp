// Position and size forms, resolved once at creation, read back from the real
// windows.
#include "support.h"

#include <gtest/gtest.h>

using tk::Class;
using tk::Pos;

namespace {

// Creates windows from every mix of pixels, fractions, centring and far-edge offsets, and compares
// the rectangles Windows then reports with numbers worked out by hand. Child windows are measured
// against a frameless parent of known size, first alone and then with a status bar taking up its
// lower edge. Top-level windows are measured against the screen, and their frames count as part of
// the size. Far-edge forms count from the last pixel, one less than the extent, which explains the
// odd-looking results in the tables.
struct Placement {
    const char* name;
    Pos x, y, cx, cy;
    int left, top, width, height;
};

// A frameless 400 x 300 window: its client area is the whole window.
tk::Id framelessWindow() { return tk::create(Class::WINDOW, "Positions", 0, 50, 60, 400, 300, WS_POPUP); }

TEST(Positions, ChildFormsResolveAgainstTheParentsClientArea) {
    tk::Id window = framelessWindow();
    // Every number in the table assumes this client area, so the test stops here if it differs.
    ASSERT_EQ(tk::getClientRect(window).width, 400);
    ASSERT_EQ(tk::getClientRect(window).height, 300);
    // Far edges start at pixel 399 across and 299 down. from_far(-100) gives 399 - 100 = 299;
    // to_far(-10) from x 10 ends at 389, leaving a width of 379. Fractions round down: 0.333 of
    // 400 is 133.2, giving 133, and 0.001 of 300 gives 0. Centring needs the size first: half of
    // 400 is 200, so the left edge is (400 - 200) / 2 = 100.
    const Placement cases[] = {
        {"pixels", 10, 20, 30, 40, 10, 20, 30, 40},
        {"fractions", 0.25, 0.5, 0.5, 0.25, 100, 150, 200, 75},
        {"fractions are floored", 0.333, 0.999, 0.5, 0.001, 133, 299, 200, 0},
        {"centred", "center", "center", 100, 50, 150, 125, 100, 50},
        {"centred with a fractional size", "center", 0, 0.5, 10, 100, 0, 200, 10},
        {"from the far edge", tk::from_far(-100), 10, 90, 30, 299, 10, 90, 30},
        {"to the far edge", 10, tk::from_far(-30), tk::to_far(-10), 20, 10, 269, 379, 20},
        {"label beside the buttons", 10, 10, tk::to_far(-110), 20, 10, 10, 279, 20},
        {"to the far bottom", 0, 100, 50, tk::to_far(0), 0, 100, 50, 199},
        {"default position of a child", tk::DEFAULT_POSITION, tk::DEFAULT_POSITION, 5, 5, 0, 0, 5, 5},
    };
    for (const Placement& p : cases) {
        tk::Id child = tk::create(Class::WINDOW, "", window, p.x, p.y, p.cx, p.cy, 0);
        tk::Rect r = tk::getRect(child);
        EXPECT_EQ(r.left, p.left) << p.name;
        EXPECT_EQ(r.top, p.top) << p.name;
        EXPECT_EQ(r.width, p.width) << p.name;
        EXPECT_EQ(r.height, p.height) << p.name;
        // Given the child, resolveDimensions measures against its parent and must repeat the
        // numbers used at creation.
        EXPECT_EQ(tk::resolveDimensions(child, p.x, p.y, p.cx, p.cy),
                  (std::vector<int>{p.left, p.top, p.width, p.height}))
            << p.name;
    }
    tk::destroy(window);
}

TEST(Positions, FarEdgeEndsAboveTheStatusBar) {
    tk::Id window = framelessWindow();
    tk::Id status = tk::create(Class::STATUSBAR, "ready", window, 0, 0, 0, 0, 0);
    int barHeight = tk::getRect(status).height;
    // With a bar of no height the checks below would pass without proving anything.
    ASSERT_GT(barHeight, 0);
    tk::Rect client = tk::getClientRect(window);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.bottom, 300 - barHeight);
    EXPECT_EQ(client.height, 300 - barHeight);
    EXPECT_EQ(tk::getRect(status).bottom, 300);  // kept at the bottom
    // to_far(1) makes up for counting from the last pixel, so the child fills the whole height
    // left above the bar; 1.0 is the full width.
    tk::Id child = tk::create(Class::WINDOW, "", window, 0, 0, 1.0, tk::to_far(1), 0);
    EXPECT_EQ(tk::getRect(child).height, 300 - barHeight);
    tk::destroy(window);
}

TEST(Positions, TopLevelSizesAreOuterAndCountOnTheScreen) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    tk::Id centred = tk::create(Class::WINDOW, "Centred", 0, "center", "center", 0.85, 0.85, 0);
    tk::Rect r = tk::getRect(centred);
    // Integer division rounds down as the toolkit does; a screen 1920 wide gives 1632, and a
    // centred left edge of 144.
    EXPECT_EQ(r.width, sw * 85 / 100);
    EXPECT_EQ(r.height, sh * 85 / 100);
    EXPECT_EQ(r.left, (sw - r.width) / 2);
    EXPECT_EQ(r.top, (sh - r.height) / 2);
    // Style 0 on a top-level window brings the full overlapped style; the mask ignores other bits
    // such as visibility.
    EXPECT_EQ(GetWindowLongA(tk::getHandle(centred), GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);

    // Windows picks the place, so only the size can be predicted.
    tk::Id placedBySystem = tk::create(Class::WINDOW, "Help", 0, tk::DEFAULT_POSITION, tk::DEFAULT_POSITION, 0.65, 0.65, 0);
    EXPECT_EQ(tk::getRect(placedBySystem).width, sw * 65 / 100);
    EXPECT_EQ(tk::getRect(placedBySystem).height, sh * 65 / 100);

    // A prompt-like dialog: 640 x 160 including its frame, controls placed
    // from the far edges of its client area.
    tk::Id dialog = tk::create(Class::WINDOW, "", 0, 10, 10, 640, 160, WS_SYSMENU | WS_DLGFRAME | WS_BORDER);
    r = tk::getRect(dialog);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.width, r.height}), (std::vector<int>{10, 10, 640, 160}));
    // Frame thickness varies between systems, so the expected places are computed from the real
    // client area.
    RECT c;
    GetClientRect(tk::getHandle(dialog), &c);
    const int W = c.right, H = c.bottom;
    ASSERT_LT(W, 640);
    ASSERT_LT(H, 160);
    struct Control {
        Class cls;
        Pos x, y, cx, cy;
        int left, top, width, height;
    };
    // The label's width is (W - 1 - 110) - 10 = W - 121, and the edit's top is H - 1 - 30 = H -
    // 31. Different control classes show that the rules do not depend on the kind of control.
    const Control controls[] = {
        {Class::LTEXT, 10, 10, tk::to_far(-110), 20, 10, 10, W - 121, 20},
        {Class::EDITTEXT, 10, tk::from_far(-30), tk::to_far(-10), 20, 10, H - 31, W - 21, 20},
        {Class::DEFPUSHBUTTON, tk::from_far(-100), 10, 90, 30, W - 101, 10, 90, 30},
        {Class::PUSHBUTTON, tk::from_far(-100), 40, 90, 30, W - 101, 40, 90, 30},
    };
    for (const Control& k : controls) {
        tk::Rect g = tk::getRect(tk::create(k.cls, "", dialog, k.x, k.y, k.cx, k.cy, 0));
        EXPECT_EQ((std::vector<int>{g.left, g.top, g.width, g.height}),
                  (std::vector<int>{k.left, k.top, k.width, k.height}));
    }
    for (tk::Id w : {centred, placedBySystem, dialog}) tk::destroy(w);
}

}  // namespace
