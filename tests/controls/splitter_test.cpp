// The vertical and the horizontal splitter, driven the way a user drives them:
// the pointer is put on the screen, and the bar receives the button and move
// messages. Every test runs for both kinds. It is written along the bar's
// axis and across it: for the vertical splitter along is x, for the
// horizontal one y, and each kind's window is the other's turned on its side.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "controls/geometry.h"
#include "controls/splitter_hor.h"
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

// One kind of splitter, and the other kind beside it.
struct Kind {
    const char* name;
    Axis axis;
    const int* number;  // its control type number, handed out at start-up
    SplitterType* type;
    const int* other_number;
    SplitterType* other;
    int pointer;  // the system cursor over its bars
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kinds[] = {
    {"Vertical", Axis::X, &splitter_vert_type, &vert_splitter, &splitter_hor_type, &hor_splitter, 32644},
    {"Horizontal", Axis::Y, &splitter_hor_type, &hor_splitter, &splitter_vert_type, &vert_splitter, 32645},
};

using Edges = std::array<Edge, 4>;

// The editor's window: a tree on the near side of the bar, a title line and
// a text box on its far side, in a client area 600 along and 400 across at a
// fixed place on the screen.
class Splitter : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { controls_startup(); }
    // Each window is left to the end of the process: without a window
    // manager, Wine waits two seconds for the X server whenever a shown
    // top-level window is hidden or destroyed.

    bool vertical() const { return GetParam().axis == Axis::X; }
    SplitterType& own() const { return *GetParam().type; }
    SplitterType& other() const { return *GetParam().other; }

    // A point, a box and a drag bar given along the axis and across it.
    tk::Point point(int along, int across) const {
        return vertical() ? tk::Point{along, across} : tk::Point{across, along};
    }
    Box box(int along, int across, int along_size, int across_size) const {
        return vertical() ? Box{along, across, along_size, across_size}
                          : Box{across, along, across_size, along_size};
    }
    BarRect bar_rect(int along, int across, int along_size, int across_size) const {
        return vertical() ? BarRect{along, across, along_size, across_size}
                          : BarRect{across, along, across_size, along_size};
    }
    int along(tk::Point p) const { return vertical() ? p.x : p.y; }
    int across(tk::Point p) const { return vertical() ? p.y : p.x; }
    // The bar's own attachment, over the pixels from to to - 1 along.
    Edges bar_at(int from, int to) const {
        return vertical() ? Edges{Edge{0, from}, Edge{0, 0}, Edge{0, to}, Edge{1.0, 0}}
                          : Edges{Edge{0, 0}, Edge{0, from}, Edge{1.0, 0}, Edge{0, to}};
    }
    Side near_side() const { return vertical() ? LEFT : TOP; }
    Side far_side() const { return vertical() ? RIGHT : BOTTOM; }

    void attach(tk::Id control, Edge along_near, Edge across_near, Edge along_far, Edge across_far) {
        if (vertical())
            GM_Attach(gm, control, along_near, across_near, along_far, across_far);
        else
            GM_Attach(gm, control, across_near, along_near, across_far, along_far);
    }
    // A bar of the kind in parent, at along with its thickness (0 for 7).
    tk::Id make_bar(tk::Id parent, int at, int thickness, tk::Id manager) {
        const tk::Point place = point(at, 0), size = point(thickness, 0);
        return create_control(*GetParam().number, "", parent, place.x, place.y, size.x, size.y, 0, manager);
    }
    // A plain child window of the window.
    tk::Id pane(int along, int across, int along_size, int across_size) {
        const Box b = box(along, across, along_size, across_size);
        return tk::create(tk::Class::WINDOW, "", window, b.x, b.y, b.width, b.height, WS_CHILD | WS_VISIBLE);
    }

    void build(int bar_thickness) {
        window = tk::create(tk::Class::WINDOW, GetParam().name, 0, 100, 100, 700, 500, 0);
        tk::openWindow(window);
        gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
        tree = tk::create(tk::Class::TREEVIEW, "", window, 0, 0, 1, 1, 160);
        bar = make_bar(window, 200, bar_thickness, gm);
        label = tk::create(tk::Class::LTEXT, "Title", window, 0, 0, 1, 1, 128);
        text = tk::create(tk::Class::MLETEXT, "", window, 0, 0, 1, 1, 0);
        attach(tree, {0, 0}, {0, 0}, {bar, 0}, {1.0, 0});
        attach(label, {bar, 0}, {0, 2}, {1.0, 0}, {label, 18});
        attach(text, {bar, 0}, {label, 0}, {1.0, 0}, {1.0, 0});
        const tk::Point client = point(600, 400);
        support::set_client_size(window, client.x, client.y);
        GM_Apply(gm);
        toolkit_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            tk::getHandle(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_procedure)));
        support::pump();
        size_messages.clear();
    }

    // The screen position along of a client position of the window.
    int screen_along(int client) { return along(tk::clientToScreen(window, point(client, 0).x, point(client, 0).y)); }
    int screen_across(int client) {
        return across(tk::clientToScreen(window, point(0, client).x, point(0, client).y));
    }

    // 15 pixels of the screen along, centred on a client position of the
    // window, by 20 across from 40 across.
    tk::Point block_origin(int centre) {
        const tk::Point corner = point(centre - 7, 40);
        return tk::clientToScreen(window, corner.x, corner.y);
    }
    std::vector<std::uint32_t> block(int centre) {
        const tk::Point origin = block_origin(centre), size = point(15, 20);
        return support::screen_pixels(origin.x, origin.y, size.x, size.y);
    }
    void expect_drag_bar(const std::vector<std::uint32_t>& before, int centre) {
        const tk::Point origin = block_origin(centre);
        support::expect_checkerboard(before, block(centre), point(15, 20).x, origin.x, origin.y, 4,
                                     vertical() ? support::Strip::Columns : support::Strip::Rows);
    }

    // Puts the pointer on a place of the window, along and across, and sends
    // a bar (this kind's own unless another is named) the mouse message there.
    void mouse(UINT message, int at, int across_at = 100, tk::Id to = 0) {
        const tk::Id target = to ? to : bar;
        const tk::Point client = point(at, across_at);
        const tk::Point screen = tk::clientToScreen(window, client.x, client.y);
        SetCursorPos(screen.x, screen.y);
        const tk::Point p = tk::screenToClient(target, screen.x, screen.y);
        const WPARAM keys = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE ? MK_LBUTTON : 0;
        SendMessageA(tk::getHandle(target), message, keys, MAKELPARAM(p.x, p.y));
    }
    void drag(int from, int to) {
        mouse(WM_LBUTTONDOWN, from);
        mouse(WM_MOUSEMOVE, to);
        mouse(WM_LBUTTONUP, to);
    }

    Edges bar_edges() { return attachment_lists[gm].at(0).edges; }

    tk::Id window = 0, gm = 0, tree = 0, bar = 0, label = 0, text = 0;
};

TEST_P(Splitter, StartsAsASevenPixelBarAtItsPlace) {
    build(0);
    EXPECT_EQ(attachment_lists[gm].at(0).control, bar);
    EXPECT_EQ(bar_edges(), bar_at(200, 207));
    EXPECT_EQ(tk::getUserProperty(bar, "GMID").at(0), gm);
    EXPECT_EQ(box_of(bar), box(200, 0, 7, 400));
    EXPECT_EQ(box_of(tree), box(0, 0, 200, 400));
    EXPECT_EQ(box_of(label), box(207, 2, 393, 18));
    EXPECT_EQ(box_of(text), box(207, 20, 393, 380));
    // Over the bar the pointer is the sizing arrow of the bar's axis.
    SendMessageA(tk::getHandle(bar), WM_SETCURSOR, reinterpret_cast<WPARAM>(tk::getHandle(bar)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(GetParam().pointer)));
    // The bytes 55 00 AA 00, four times: an 8 x 8 checkerboard of the kind's
    // own; the other kind has made none.
    ASSERT_NE(own().pattern, nullptr);
    EXPECT_EQ(other().pattern, nullptr);
    const std::vector<std::uint8_t> pattern(own().pattern, own().pattern + 16);
    EXPECT_EQ(pattern, (std::vector<std::uint8_t>{0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                                  0xAA, 0}));
}

TEST_P(Splitter, ADragMovesTheBarAndEverythingAttachedToIt) {
    build(0);
    mouse(WM_LBUTTONDOWN, 203);
    EXPECT_TRUE(own().dragging);
    EXPECT_EQ(GetCapture(), tk::getHandle(bar));
    mouse(WM_MOUSEMOVE, 260);
    mouse(WM_MOUSEMOVE, 300);
    // Nothing is laid out while the pointer moves.
    EXPECT_EQ(box_of(bar), box(200, 0, 7, 400));
    EXPECT_TRUE(size_messages.empty());

    mouse(WM_LBUTTONUP, 300);
    EXPECT_FALSE(own().dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(bar_edges(), bar_at(297, 304));
    // The client width in the low word, the client height in the high one.
    const tk::Point client = point(600, 400);
    ASSERT_EQ(size_messages.size(), 1u);
    EXPECT_EQ(size_messages[0].wParam, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(size_messages[0].lParam), std::uint32_t(client.y) * 65536u + client.x);
    EXPECT_EQ(box_of(bar), box(297, 0, 7, 400));
    EXPECT_EQ(box_of(tree), box(0, 0, 297, 400));
    EXPECT_EQ(box_of(label), box(304, 2, 296, 18));
    EXPECT_EQ(box_of(text), box(304, 20, 296, 380));
}

TEST_P(Splitter, AThickBarIsSevenPixelsAfterItsFirstDrag) {
    build(12);
    EXPECT_EQ(bar_edges()[far_side()], (Edge{0, 212}));
    EXPECT_EQ(box_of(bar), box(200, 0, 12, 400));
    EXPECT_EQ(box_of(label), box(212, 2, 388, 18));
    EXPECT_EQ(box_of(text), box(212, 20, 388, 380));
    drag(206, 400);
    EXPECT_EQ(box_of(bar), box(397, 0, 7, 400));
    EXPECT_EQ(box_of(label), box(404, 2, 196, 18));
    EXPECT_EQ(box_of(text), box(404, 20, 196, 380));
}

TEST_P(Splitter, TheDragBarAndTheBarStayInsideTheClientArea) {
    build(0);
    const struct {
        int press;        // client position of the press
        int release;      // and of the release
        int centre;       // where the drag bar is centred after the press
        int from, to;     // the bar's attachment after the release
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
        EXPECT_EQ(own().last_bar, bar_rect(screen_along(c.centre), screen_across(0), 600, 400))
            << "press at " << c.press;
        mouse(WM_LBUTTONUP, c.release);
        EXPECT_EQ(bar_edges()[near_side()], (Edge{0, c.from})) << "release at " << c.release;
        EXPECT_EQ(bar_edges()[far_side()], (Edge{0, c.to})) << "release at " << c.release;
        EXPECT_EQ(box_of(bar), box(c.from, 0, 7, 400));
    }
}

TEST_P(Splitter, OtherMessagesAndMovesWithoutAPressDoNothing) {
    build(0);
    support::pump();
    const auto before_203 = block(203), before_350 = block(350);
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN})
        mouse(message, 350);
    EXPECT_FALSE(own().dragging);
    EXPECT_EQ(bar_edges(), bar_at(200, 207));
    EXPECT_TRUE(size_messages.empty());
    EXPECT_EQ(block(203), before_203);
    EXPECT_EQ(block(350), before_350);

    // Nor does a right button during a drag.
    mouse(WM_LBUTTONDOWN, 250);
    const BarRect pressed = own().last_bar;
    mouse(WM_RBUTTONDOWN, 400);
    EXPECT_TRUE(own().dragging);
    EXPECT_EQ(own().last_bar, pressed);
    mouse(WM_LBUTTONUP, 250);
    EXPECT_EQ(bar_edges()[near_side()], (Edge{0, 247}));
}

TEST_P(Splitter, TheDragBarInvertsTheScreenAndTwoInversionsRestoreIt) {
    build(0);
    support::pump();
    const auto before_250 = block(250), before_350 = block(350), before_203 = block(203);

    mouse(WM_LBUTTONDOWN, 250);
    expect_drag_bar(before_250, 250);
    EXPECT_EQ(block(350), before_350);

    mouse(WM_MOUSEMOVE, 350);
    EXPECT_EQ(block(250), before_250);
    expect_drag_bar(before_350, 350);

    mouse(WM_MOUSEMOVE, 203);
    EXPECT_EQ(block(350), before_350);
    // The release where the bar already stands leaves the layout as it was.
    mouse(WM_LBUTTONUP, 203);
    support::pump();
    EXPECT_EQ(box_of(bar), box(200, 0, 7, 400));
    EXPECT_EQ(block(203), before_203);
    EXPECT_EQ(block(250), before_250);
    EXPECT_EQ(block(350), before_350);
}

TEST_P(Splitter, TheDragBarEndsAtTheFarSideOfTheTopLevelWindow) {
    build(0);
    // A pane 200 across whose near side lies 300 across the window's 400.
    const tk::Id area = pane(0, 300, 500, 200);
    create_control(geometry_type, "", area, 0, 0, 0, 0, 0, 0);
    const std::uint8_t* const pattern = own().pattern;
    const tk::Id pane_bar = make_bar(area, 100, 0, area);
    // One pattern serves every bar of the kind.
    EXPECT_EQ(own().pattern, pattern);
    GM_Apply(area);
    EXPECT_EQ(box_of(pane_bar), box(100, 0, 7, 200));

    const tk::Point corner = tk::clientToScreen(area, 0, 0), at = point(150, 50);
    SetCursorPos(corner.x + at.x, corner.y + at.y);
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(own().last_bar, bar_rect(along(corner) + 150, across(corner), 500, 100));
    SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(box_of(pane_bar), box(147, 0, 7, 200));
    // The window's own bar stays where it was.
    EXPECT_EQ(box_of(bar), box(200, 0, 7, 400));
}

TEST_P(Splitter, InAnAreaNarrowerThanTheBarTheFarBoundWins) {
    build(0);
    const tk::Id area = pane(20, 50, 5, 100);
    create_control(geometry_type, "", area, 0, 0, 0, 0, 0, 0);
    const tk::Id pane_bar = make_bar(area, 0, 0, area);
    const tk::Point corner = tk::clientToScreen(area, 0, 0);
    const struct {
        int press;   // pane position of the press and the release
        int centre;  // pane position on which the drag bar is centred
    } cases[] = {{-10, 3}, {3, 3}, {4, 1}, {30, 1}};
    for (const auto& c : cases) {
        const tk::Point at = point(c.press, 10);
        SetCursorPos(corner.x + at.x, corner.y + at.y);
        SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_EQ(along(tk::Point{own().last_bar.x, own().last_bar.y}), along(corner) + c.centre)
            << "press at " << c.press;
        SendMessageA(tk::getHandle(pane_bar), WM_LBUTTONUP, 0, 0);
        // Raised to 3, then cut to the far edge - 4 = 1.
        EXPECT_EQ(attachment_lists[area].at(0).edges[near_side()], (Edge{0, -2})) << "release at " << c.press;
        EXPECT_EQ(attachment_lists[area].at(0).edges[far_side()], (Edge{0, 5}));
    }
}

TEST_P(Splitter, ABarOfTheOtherKindKeepsItsOwnDrag) {
    build(0);
    // The other kind's bar lies across this one's axis, at 150 across.
    const tk::Point place = point(0, 150);
    const tk::Id cross = create_control(*GetParam().other_number, "", window, place.x, place.y, 0, 0, 0, gm);
    GM_Apply(gm);
    EXPECT_EQ(box_of(cross), box(0, 150, 600, 7));

    // A drag begun on the other kind's bar is not ended on this one.
    mouse(WM_LBUTTONDOWN, 300, 180, cross);
    EXPECT_TRUE(other().dragging);
    const BarRect crossing = other().last_bar;
    mouse(WM_MOUSEMOVE, 300);
    mouse(WM_LBUTTONUP, 300);
    EXPECT_TRUE(other().dragging);
    EXPECT_FALSE(own().dragging);
    EXPECT_EQ(other().last_bar, crossing);
    EXPECT_EQ(own().last_bar, BarRect{});
    EXPECT_EQ(bar_edges(), bar_at(200, 207));
    EXPECT_TRUE(size_messages.empty());

    // A drag of this kind runs beside it and leaves it running.
    mouse(WM_LBUTTONDOWN, 203);
    mouse(WM_LBUTTONUP, 250);
    EXPECT_EQ(bar_edges(), bar_at(247, 254));
    EXPECT_TRUE(other().dragging);
    EXPECT_EQ(other().last_bar, crossing);
    EXPECT_EQ(box_of(cross), box(0, 150, 600, 7));

    // The other drag ends on its own bar, at the pointer's 180 across.
    mouse(WM_LBUTTONUP, 300, 180, cross);
    EXPECT_FALSE(other().dragging);
    EXPECT_EQ(box_of(cross), box(0, 177, 600, 7));
    EXPECT_EQ(box_of(bar), box(247, 0, 7, 400));
}

// Below 1, the largest id (whose table would need one element more than an id
// can count), or a number no id can be (cut to one, it would name another
// window).
TEST_P(Splitter, AManagerNoTableCanHoldIsRefusedBeforeABarIsMade) {
    build(0);
    const tk::Id last = tk::lastCreatedWindow();
    for (long long manager : {0LL, -1LL, static_cast<long long>(INT_MAX), (1LL << 32) + gm}) {
        EXPECT_THROW(create_control(*GetParam().number, "", window, 100, 100, 0, 0, 0, manager), std::out_of_range)
            << manager;
        EXPECT_EQ(tk::lastCreatedWindow(), last) << manager;
    }
    EXPECT_EQ(attachment_lists[gm].size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Splitter, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
