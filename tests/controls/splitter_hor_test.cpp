// The horizontal splitter, driven the way a user drives it: the pointer is put
// on the screen, and the bar receives the button and move messages.
#include "controls/splitter_hor.h"

#include <gtest/gtest.h>

#include "controls/geometry.h"
#include "controls/splitter_vert.h"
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

using Edges = std::array<Edge, 4>;

// A tree above the bar and a text box below it, in a client area of 600 x 400
// at a fixed place on the screen.
class HorSplitter : public ::testing::Test {
protected:
    void SetUp() override { controls_startup(); }
    // Each window is left to the end of the process: without a window
    // manager, Wine waits two seconds for the X server whenever a shown
    // top-level window is hidden or destroyed.

    void build(int bar_height) {
        window = tk::create(tk::Class::WINDOW, "Horizontal splitter", 0, 100, 100, 700, 500, 0);
        tk::openWindow(window);
        gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
        tree = tk::create(tk::Class::TREEVIEW, "", window, 0, 0, 1, 1, 160);
        bar = create_control(splitter_hor_type, "", window, 0, 100, 0, bar_height, 0, gm);
        text = tk::create(tk::Class::MLETEXT, "", window, 0, 0, 1, 1, 0);
        GM_Attach(gm, tree, {0, 0}, {0, 0}, {1.0, 0}, {bar, 0});
        GM_Attach(gm, text, {0, 0}, {bar, 0}, {1.0, 0}, {1.0, 0});
        support::set_client_size(window, 600, 400);
        GM_Apply(gm);
        toolkit_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            tk::getHandle(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_procedure)));
        support::pump();
        size_messages.clear();
    }

    // 20 columns of the screen from client column 290 of the window, 15 rows
    // centred on a client row.
    std::vector<std::uint32_t> block(int centre) {
        return support::screen_pixels(block_left(), screen_y(centre - 7), 20, 15);
    }
    int block_left() { return tk::clientToScreen(window, 290, 0).x; }

    // The screen row of a client row of the window.
    int screen_y(int client_y) { return tk::clientToScreen(window, 0, client_y).y; }

    // Puts the pointer on client row y of the window, 300 columns across, and
    // sends a bar the mouse message there.
    void mouse(UINT message, int y, tk::Id to = 0) {
        const tk::Id target = to ? to : bar;
        const tk::Point screen = tk::clientToScreen(window, 300, y);
        SetCursorPos(screen.x, screen.y);
        const tk::Point at = tk::screenToClient(target, screen.x, screen.y);
        const WPARAM keys = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE ? MK_LBUTTON : 0;
        SendMessageA(tk::getHandle(target), message, keys, MAKELPARAM(at.x, at.y));
    }

    Edges bar_edges() { return attachment_lists[gm].at(0).edges; }

    tk::Id window = 0, gm = 0, tree = 0, bar = 0, text = 0;
};

TEST_F(HorSplitter, StartsAsASevenPixelBarAtItsY) {
    build(0);
    EXPECT_EQ(attachment_lists[gm].at(0).control, bar);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 0}, Edge{0, 100}, Edge{1.0, 0}, Edge{0, 107}}));
    EXPECT_EQ(tk::getUserProperty(bar, "GMID").at(0), gm);
    EXPECT_EQ(box_of(bar), (Box{0, 100, 600, 7}));
    EXPECT_EQ(box_of(tree), (Box{0, 0, 600, 100}));
    EXPECT_EQ(box_of(text), (Box{0, 107, 600, 293}));
    // Over the bar the pointer is the north-south sizing arrow.
    SendMessageA(tk::getHandle(bar), WM_SETCURSOR, reinterpret_cast<WPARAM>(tk::getHandle(bar)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32645)));
    // The bytes 55 00 AA 00, four times: an 8 x 8 checkerboard of its own.
    ASSERT_NE(hor_pattern, nullptr);
    EXPECT_EQ(vert_pattern, nullptr);
    const std::vector<std::uint8_t> pattern(hor_pattern, hor_pattern + 16);
    EXPECT_EQ(pattern, (std::vector<std::uint8_t>{0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                                  0xAA, 0}));
}

TEST_F(HorSplitter, ADragMovesTheBarAndEverythingAttachedToIt) {
    build(0);
    mouse(WM_LBUTTONDOWN, 103);
    EXPECT_TRUE(hor_dragging);
    EXPECT_EQ(GetCapture(), tk::getHandle(bar));
    mouse(WM_MOUSEMOVE, 200);
    mouse(WM_MOUSEMOVE, 250);
    // Nothing is laid out while the pointer moves.
    EXPECT_EQ(box_of(bar), (Box{0, 100, 600, 7}));
    EXPECT_TRUE(size_messages.empty());

    mouse(WM_LBUTTONUP, 250);
    EXPECT_FALSE(hor_dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 0}, Edge{0, 247}, Edge{1.0, 0}, Edge{0, 254}}));
    ASSERT_EQ(size_messages.size(), 1u);
    EXPECT_EQ(size_messages[0].wParam, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(size_messages[0].lParam), 400u * 65536u + 600u);
    EXPECT_EQ(box_of(bar), (Box{0, 247, 600, 7}));
    EXPECT_EQ(box_of(tree), (Box{0, 0, 600, 247}));
    EXPECT_EQ(box_of(text), (Box{0, 254, 600, 146}));
}

TEST_F(HorSplitter, AHighBarIsSevenPixelsAfterItsFirstDrag) {
    build(12);
    EXPECT_EQ(bar_edges()[BOTTOM], (Edge{0, 112}));
    EXPECT_EQ(box_of(bar), (Box{0, 100, 600, 12}));
    EXPECT_EQ(box_of(text), (Box{0, 112, 600, 288}));
    mouse(WM_LBUTTONDOWN, 106);
    mouse(WM_LBUTTONUP, 300);
    EXPECT_EQ(box_of(bar), (Box{0, 297, 600, 7}));
    EXPECT_EQ(box_of(text), (Box{0, 304, 600, 96}));
}

TEST_F(HorSplitter, TheDragBarAndTheBarStayInsideTheClientArea) {
    build(0);
    const struct {
        int press;        // client row of the press
        int release;      // and of the release
        int centre;       // where the drag bar is centred after the press
        int top, bottom;  // the bar's attachment after the release
    } cases[] = {
        {1, -20, 3, 0, 7},
        {2, 2, 3, 0, 7},
        {3, 3, 3, 0, 7},
        {396, 396, 396, 393, 400},
        {398, 398, 396, 393, 400},
        {399, 430, 396, 393, 400},
        {300, 150, 300, 147, 154},
    };
    for (const auto& c : cases) {
        mouse(WM_LBUTTONDOWN, c.press);
        EXPECT_EQ(hor_last_bar, (BarRect{tk::clientToScreen(window, 0, 0).x, screen_y(c.centre), 600, 400}))
            << "press at " << c.press;
        mouse(WM_LBUTTONUP, c.release);
        EXPECT_EQ(bar_edges()[TOP], (Edge{0, c.top})) << "release at " << c.release;
        EXPECT_EQ(bar_edges()[BOTTOM], (Edge{0, c.bottom})) << "release at " << c.release;
        EXPECT_EQ(box_of(bar), (Box{0, c.top, 600, 7}));
    }
}

TEST_F(HorSplitter, OtherMessagesAndMovesWithoutAPressDoNothing) {
    build(0);
    support::pump();
    const auto before_103 = block(103), before_250 = block(250);
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN})
        mouse(message, 250);
    EXPECT_FALSE(hor_dragging);
    EXPECT_EQ(bar_edges(), (Edges{Edge{0, 0}, Edge{0, 100}, Edge{1.0, 0}, Edge{0, 107}}));
    EXPECT_TRUE(size_messages.empty());
    EXPECT_EQ(block(103), before_103);
    EXPECT_EQ(block(250), before_250);

    // Nor does a right button during a drag.
    mouse(WM_LBUTTONDOWN, 200);
    const BarRect pressed = hor_last_bar;
    mouse(WM_RBUTTONDOWN, 300);
    EXPECT_TRUE(hor_dragging);
    EXPECT_EQ(hor_last_bar, pressed);
    mouse(WM_LBUTTONUP, 200);
    EXPECT_EQ(bar_edges()[TOP], (Edge{0, 197}));
}

TEST_F(HorSplitter, TheDragBarInvertsTheScreenAndTwoInversionsRestoreIt) {
    build(0);
    support::pump();
    const int x0 = block_left();
    const auto before_200 = block(200), before_300 = block(300), before_103 = block(103);

    mouse(WM_LBUTTONDOWN, 200);
    support::expect_checkerboard(before_200, block(200), 20, x0, screen_y(193), 4, support::Strip::Rows);
    EXPECT_EQ(block(300), before_300);

    mouse(WM_MOUSEMOVE, 300);
    EXPECT_EQ(block(200), before_200);
    support::expect_checkerboard(before_300, block(300), 20, x0, screen_y(293), 4, support::Strip::Rows);

    mouse(WM_MOUSEMOVE, 103);
    EXPECT_EQ(block(300), before_300);
    // The release where the bar already stands leaves the layout as it was.
    mouse(WM_LBUTTONUP, 103);
    support::pump();
    EXPECT_EQ(box_of(bar), (Box{0, 100, 600, 7}));
    EXPECT_EQ(block(103), before_103);
    EXPECT_EQ(block(200), before_200);
    EXPECT_EQ(block(300), before_300);
}

TEST_F(HorSplitter, TheDragBarEndsAtTheRightOfTheTopLevelWindow) {
    build(0);
    // A pane 500 wide whose left edge lies 400 across the window's 600-column
    // client area.
    const tk::Id pane = tk::create(tk::Class::WINDOW, "", window, 400, 150, 500, 200, WS_CHILD | WS_VISIBLE);
    create_control(geometry_type, "", pane, 0, 0, 0, 0, 0, 0);
    const std::uint8_t* const pattern = hor_pattern;
    const tk::Id pane_bar = create_control(splitter_hor_type, "", pane, 0, 50, 0, 0, 0, pane);
    // One pattern serves every horizontal splitter.
    EXPECT_EQ(hor_pattern, pattern);
    GM_Apply(pane);
    EXPECT_EQ(box_of(pane_bar), (Box{0, 50, 500, 7}));

    const tk::Point corner = tk::clientToScreen(pane, 0, 0);
    SetCursorPos(corner.x + 50, corner.y + 120);
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(hor_last_bar, (BarRect{corner.x, corner.y + 120, 200, 200}));
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(box_of(pane_bar), (Box{0, 117, 500, 7}));
    // The window's own bar stays where it was.
    EXPECT_EQ(box_of(bar), (Box{0, 100, 600, 7}));
}

TEST_F(HorSplitter, AVerticalAndAHorizontalBarKeepTheirOwnDrags) {
    build(0);
    const tk::Id vbar = create_control(splitter_vert_type, "", window, 200, 0, 0, 0, 0, gm);
    GM_Apply(gm);
    EXPECT_EQ(box_of(vbar), (Box{200, 0, 7, 400}));

    // A drag begun on the vertical bar is not ended on the horizontal one.
    mouse(WM_LBUTTONDOWN, 250, vbar);
    EXPECT_TRUE(vert_dragging);
    const BarRect vertical = vert_last_bar;
    mouse(WM_MOUSEMOVE, 250);
    mouse(WM_LBUTTONUP, 250);
    EXPECT_TRUE(vert_dragging);
    EXPECT_FALSE(hor_dragging);
    EXPECT_EQ(vert_last_bar, vertical);
    EXPECT_EQ(hor_last_bar, BarRect{});
    EXPECT_EQ(bar_edges()[TOP], (Edge{0, 100}));
    EXPECT_TRUE(size_messages.empty());

    // A horizontal drag runs beside it and leaves it running.
    mouse(WM_LBUTTONDOWN, 103);
    mouse(WM_LBUTTONUP, 200);
    EXPECT_EQ(bar_edges()[TOP], (Edge{0, 197}));
    EXPECT_TRUE(vert_dragging);
    EXPECT_EQ(vert_last_bar, vertical);
    EXPECT_EQ(box_of(vbar), (Box{200, 0, 7, 400}));

    // The vertical drag ends on its own bar, at the pointer's column 300.
    mouse(WM_LBUTTONUP, 250, vbar);
    EXPECT_FALSE(vert_dragging);
    EXPECT_EQ(box_of(vbar), (Box{297, 0, 7, 400}));
    EXPECT_EQ(box_of(bar), (Box{0, 197, 600, 7}));
}

}  // namespace
