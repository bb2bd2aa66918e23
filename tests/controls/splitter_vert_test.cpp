// The vertical splitter, driven the way a user drives it: the pointer is put
// on the screen, and the bar receives the button and move messages.
#include "controls/splitter_vert.h"

#include <gtest/gtest.h>

#include "controls/geometry.h"
#include "tests/controls/support.h"

using namespace controls;
using support::Box;
using support::box_of;

namespace {

// Every WM_SIZE the window receives, as Windows delivers it.
struct SizeMessage {
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<SizeMessage> size_messages;
WNDPROC toolkit_procedure = nullptr;

LRESULT CALLBACK recording_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) size_messages.push_back({wParam, lParam});
    return CallWindowProcA(toolkit_procedure, hwnd, message, wParam, lParam);
}

// The editor's window: a tree left of the bar, a title line and a text box
// right of it, in a client area of 600 x 400 at a fixed place on the screen.
class Splitter : public ::testing::Test {
protected:
    void SetUp() override { controls_startup(); }
    // Each window is left to the end of the process: without a window
    // manager, Wine waits two seconds for the X server whenever a shown
    // top-level window is hidden or destroyed.

    void build(int bar_width) {
        window = tk::create(tk::Class::WINDOW, "Splitter", 0, 100, 100, 700, 500, 0);
        tk::openWindow(window);
        gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
        tree = tk::create(tk::Class::TREEVIEW, "", window, 0, 0, 1, 1, 160);
        bar = create_control(splitter_vert_type, "", window, 200, 0, bar_width, 0, 0, gm);
        label = tk::create(tk::Class::LTEXT, "Title", window, 0, 0, 1, 1, 128);
        text = tk::create(tk::Class::MLETEXT, "", window, 0, 0, 1, 1, 0);
        GM_Attach(gm, tree, {0, 0}, {0, 0}, {bar, 0}, {1.0, 0});
        GM_Attach(gm, label, {bar, 0}, {0, 2}, {1.0, 0}, {label, 18});
        GM_Attach(gm, text, {bar, 0}, {label, 0}, {1.0, 0}, {1.0, 0});
        support::set_client_size(window, 600, 400);
        GM_Apply(gm);
        toolkit_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            tk::getHandle(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_procedure)));
        support::pump();
        size_messages.clear();
    }

    // 15 columns of the screen centred on a client column of the window, 20
    // rows from 40 rows down.
    std::vector<std::uint32_t> block(int centre) {
        return support::screen_pixels(screen_x(centre - 7), block_top(), 15, 20);
    }
    int block_top() { return tk::clientToScreen(window, 0, 40).y; }

    // The screen column of a client column of the window.
    int screen_x(int client_x) { return tk::clientToScreen(window, client_x, 0).x; }

    // Puts the pointer on client column x of the window, 100 rows down, and
    // sends the bar the mouse message there.
    void mouse(UINT message, int x) {
        const tk::Point screen = tk::clientToScreen(window, x, 100);
        SetCursorPos(screen.x, screen.y);
        const tk::Point at = tk::screenToClient(bar, screen.x, screen.y);
        const WPARAM keys = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE ? MK_LBUTTON : 0;
        SendMessageA(tk::getHandle(bar), message, keys, MAKELPARAM(at.x, at.y));
    }
    void drag(int from, int to) {
        mouse(WM_LBUTTONDOWN, from);
        mouse(WM_MOUSEMOVE, to);
        mouse(WM_LBUTTONUP, to);
    }

    std::array<Edge, 4> bar_edges() { return attachment_lists[gm].at(0).edges; }

    tk::Id window = 0, gm = 0, tree = 0, bar = 0, label = 0, text = 0;
};

using Edges = std::array<Edge, 4>;

TEST_F(Splitter, StartsAsASevenPixelBarAtItsX) {
    build(0);
    EXPECT_EQ(attachment_lists[gm].at(0).control, bar);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 200}, Edge{0, 0}, Edge{0, 207}, Edge{1.0, 0}}));
    EXPECT_EQ(tk::getUserProperty(bar, "GMID").at(0), gm);
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 400}));
    // The bytes 55 00 AA 00, four times: an 8 x 8 checkerboard.
    ASSERT_NE(vert_pattern, nullptr);
    const std::vector<std::uint8_t> pattern(vert_pattern, vert_pattern + 16);
    EXPECT_EQ(pattern, (std::vector<std::uint8_t>{0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                                  0xAA, 0}));
}

TEST_F(Splitter, ADragMovesTheBarAndEverythingAttachedToIt) {
    build(0);
    mouse(WM_LBUTTONDOWN, 203);
    EXPECT_TRUE(vert_dragging);
    EXPECT_EQ(GetCapture(), tk::getHandle(bar));
    mouse(WM_MOUSEMOVE, 260);
    mouse(WM_MOUSEMOVE, 300);
    // Nothing is laid out while the pointer moves.
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 400}));
    EXPECT_TRUE(size_messages.empty());

    mouse(WM_LBUTTONUP, 300);
    EXPECT_FALSE(vert_dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 297}, Edge{0, 0}, Edge{0, 304}, Edge{1.0, 0}}));
    ASSERT_EQ(size_messages.size(), 1u);
    EXPECT_EQ(size_messages[0].wParam, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(size_messages[0].lParam), 400u * 65536u + 600u);
    EXPECT_EQ(box_of(bar), (Box{297, 0, 7, 400}));
    EXPECT_EQ(box_of(tree), (Box{0, 0, 297, 400}));
    EXPECT_EQ(box_of(label), (Box{304, 2, 296, 18}));
    EXPECT_EQ(box_of(text), (Box{304, 20, 296, 380}));
}

TEST_F(Splitter, AWideBarIsSevenPixelsAfterItsFirstDrag) {
    build(12);
    EXPECT_EQ(bar_edges()[RIGHT], (Edge{0, 212}));
    EXPECT_EQ(box_of(bar), (Box{200, 0, 12, 400}));
    EXPECT_EQ(box_of(label), (Box{212, 2, 388, 18}));
    drag(206, 400);
    EXPECT_EQ(box_of(bar), (Box{397, 0, 7, 400}));
    EXPECT_EQ(box_of(label), (Box{404, 2, 196, 18}));
}

TEST_F(Splitter, TheDragBarAndTheBarStayInsideTheClientArea) {
    build(0);
    const struct {
        int press;          // client column of the press, and of the release
        int release;
        int centre;         // where the drag bar is centred after the press
        int left, right;    // the bar's attachment after the release
    } cases[] = {
        {1, -20, 3, 0, 7},
        {2, 2, 3, 0, 7},
        {3, 3, 3, 0, 7},
        {596, 596, 596, 593, 600},
        {597, 597, 596, 593, 600},
        {598, 630, 596, 593, 600},
        {300, 150, 300, 147, 154},
    };
    for (const auto& c : cases) {
        mouse(WM_LBUTTONDOWN, c.press);
        EXPECT_EQ(vert_last_bar.x, screen_x(c.centre)) << "press at " << c.press;
        EXPECT_EQ(vert_last_bar.width, 600);
        EXPECT_EQ(vert_last_bar.height, 400);
        mouse(WM_LBUTTONUP, c.release);
        EXPECT_EQ(bar_edges()[LEFT], (Edge{0, c.left})) << "release at " << c.release;
        EXPECT_EQ(bar_edges()[RIGHT], (Edge{0, c.right})) << "release at " << c.release;
        EXPECT_EQ(box_of(bar), (Box{c.left, 0, 7, 400}));
    }
}

TEST_F(Splitter, OtherMessagesAndMovesWithoutAPressDoNothing) {
    build(0);
    support::pump();
    const auto before_203 = block(203), before_350 = block(350);
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN})
        mouse(message, 350);
    EXPECT_FALSE(vert_dragging);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 200}, Edge{0, 0}, Edge{0, 207}, Edge{1.0, 0}}));
    EXPECT_TRUE(size_messages.empty());
    EXPECT_EQ(block(203), before_203);
    EXPECT_EQ(block(350), before_350);

    // Nor does a right button during a drag.
    mouse(WM_LBUTTONDOWN, 250);
    const BarRect pressed = vert_last_bar;
    mouse(WM_RBUTTONDOWN, 400);
    EXPECT_TRUE(vert_dragging);
    EXPECT_EQ(vert_last_bar, pressed);
    mouse(WM_LBUTTONUP, 250);
    EXPECT_EQ(bar_edges()[LEFT], (Edge{0, 247}));
}

TEST_F(Splitter, TheDragBarInvertsTheScreenAndTwoInversionsRestoreIt) {
    build(0);
    support::pump();
    const int y0 = block_top();
    const auto before_250 = block(250), before_350 = block(350), before_203 = block(203);

    mouse(WM_LBUTTONDOWN, 250);
    support::expect_checkerboard(before_250, block(250), 15, screen_x(243), y0, 4, support::Strip::Columns);
    EXPECT_EQ(block(350), before_350);

    mouse(WM_MOUSEMOVE, 350);
    EXPECT_EQ(block(250), before_250);
    support::expect_checkerboard(before_350, block(350), 15, screen_x(343), y0, 4, support::Strip::Columns);

    mouse(WM_MOUSEMOVE, 203);
    EXPECT_EQ(block(350), before_350);
    // The release where the bar already stands leaves the layout as it was.
    mouse(WM_LBUTTONUP, 203);
    support::pump();
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 400}));
    EXPECT_EQ(block(203), before_203);
    EXPECT_EQ(block(250), before_250);
    EXPECT_EQ(block(350), before_350);
}

TEST_F(Splitter, TheDragBarEndsAtTheBottomOfTheTopLevelWindow) {
    build(0);
    // A pane 200 high whose top lies 300 down the window's 400-row client area.
    const tk::Id pane = tk::create(tk::Class::WINDOW, "", window, 0, 300, 500, 200, WS_CHILD | WS_VISIBLE);
    create_control(geometry_type, "", pane, 0, 0, 0, 0, 0, 0);
    const std::uint8_t* const pattern = vert_pattern;
    const tk::Id pane_bar = create_control(splitter_vert_type, "", pane, 100, 0, 0, 0, 0, pane);
    // One pattern serves every splitter.
    EXPECT_EQ(vert_pattern, pattern);
    GM_Apply(pane);
    EXPECT_EQ(box_of(pane_bar), (Box{100, 0, 7, 200}));

    const tk::Point corner = tk::clientToScreen(pane, 0, 0);
    SetCursorPos(corner.x + 150, corner.y + 50);
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(vert_last_bar, (BarRect{corner.x + 150, corner.y, 500, 100}));
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(box_of(pane_bar), (Box{147, 0, 7, 200}));
    // The window's own bar stays where it was.
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 400}));
}

TEST_F(Splitter, InAnAreaNarrowerThanTheBarTheRightBoundWins) {
    build(0);
    const tk::Id pane = tk::create(tk::Class::WINDOW, "", window, 20, 50, 5, 100, WS_CHILD | WS_VISIBLE);
    create_control(geometry_type, "", pane, 0, 0, 0, 0, 0, 0);
    const tk::Id pane_bar = create_control(splitter_vert_type, "", pane, 0, 0, 0, 0, 0, pane);
    const tk::Point corner = tk::clientToScreen(pane, 0, 0);
    const struct {
        int press;   // pane column of the press and the release
        int centre;  // pane column on which the drag bar is centred
    } cases[] = {{-10, 3}, {3, 3}, {4, 1}, {30, 1}};
    for (const auto& c : cases) {
        SetCursorPos(corner.x + c.press, corner.y + 10);
        SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_EQ(vert_last_bar.x, corner.x + c.centre) << "press at " << c.press;
        SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONUP, 0, 0);
        // Raised to 3, then cut to right - 4 = 1.
        EXPECT_EQ(attachment_lists[pane].at(0).edges[LEFT], (Edge{0, -2})) << "release at " << c.press;
        EXPECT_EQ(attachment_lists[pane].at(0).edges[RIGHT], (Edge{0, 5}));
    }
}

}  // namespace
