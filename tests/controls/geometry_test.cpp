// The geometry manager, on real windows: every rectangle is read back from
// the window that was placed.
#include "controls/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "controls/splitter_vert.h"
#include "tests/controls/support.h"

using namespace controls;
using support::Box;
using support::box_of;

namespace {

// Fixture for the tests below. Each test starts with an open top-level window in which nothing is
// attached, and reads positions back from real child windows. Tests that need an exact layout area
// take managed_area, the others manage the window itself.
class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        controls_startup();
        window = tk::create(tk::Class::WINDOW, "Geometry", 0, 40, 40, 700, 560, 0);
        tk::openWindow(window);
    }
    // Each window is left to the end of the process: without a window
    // manager, Wine waits two seconds for the X server whenever a shown
    // top-level window is hidden or destroyed.

    // A plain child window of exactly w x h pixels, its own manager's window.
    tk::Id managed_area(int w, int h) {
        const tk::Id area = tk::create(tk::Class::WINDOW, "", window, 0, 0, w, h, WS_CHILD | WS_VISIBLE);
        // A manager has no id of its own: create_control hands back the id of the window it
        // manages, so the area's id serves as the manager in GM_Attach and GM_Apply.
        EXPECT_EQ(create_control(geometry_type, "", area, 0, 0, 0, 0, 0, 0), area);
        return area;
    }
    // Labels start at 1 x 1 in the corner, a size none of the expected boxes has, so a label that
    // a pass skipped shows up in the comparison.
    tk::Id label_in(tk::Id parent) { return tk::create(tk::Class::LTEXT, "", parent, 0, 0, 1, 1, 0); }

    tk::Id window = 0;
};

// The controls attached to a manager, in list order. The order matters because a pass places them
// one after another, and an anchor on a control further down the list reads that control's sides
// from the pass before.
std::vector<tk::Id> controls_of(tk::Id manager) {
    std::vector<tk::Id> ids;
    for (const Attachment& entry : attachment_lists[manager]) ids.push_back(entry.control);
    return ids;
}

TEST_F(Geometry, LaysOutTheEditorsWindowAndFollowsAResize) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(gm, window);
    const tk::Id tree = tk::create(tk::Class::TREEVIEW, "", window, 0, 0, 1, 1, 160);
    // The last argument names the manager: the splitter attaches itself on creation. That puts it
    // at the head of the list, so the tree, label and text can use its position within the same
    // pass.
    const tk::Id bar = create_control(splitter_vert_type, "", window, 200, 0, 0, 0, 0, gm);
    const tk::Id label = tk::create(tk::Class::LTEXT, "", window, 0, 0, 1, 1, 128);
    const tk::Id text = tk::create(tk::Class::MLETEXT, "", window, 0, 0, 1, 1, 0);
    tk::create(tk::Class::STATUSBAR, "", window, 0, 0, 0, 0, 0);
    // An edge is a pair of anchor and offset. Anchor 0 counts pixels from the area's origin, 1.0
    // is its far side, and a control's id means that control's facing side: the tree's right takes
    // the bar's left (200), the label's left takes the bar's right (207).
    GM_Attach(gm, tree, {0, 0}, {0, 0}, {bar, 0}, {1.0, 0});
    // The label's bottom is anchored to the label itself, which means its own top plus 18: 2 + 18
    // = 20. The text below then starts at 20.
    GM_Attach(gm, label, {bar, 0}, {0, 2}, {1.0, 0}, {label, 18});
    GM_Attach(gm, text, {bar, 0}, {label, 0}, {1.0, 0}, {1.0, 0});
    EXPECT_EQ(controls_of(gm), (std::vector<tk::Id>{bar, tree, label, text}));

    // 600 wide, the bottom (above the status bar) 400 down.
    support::set_client_size(window, 600, 400);
    GM_Apply(gm);
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 400}));
    EXPECT_EQ(box_of(tree), (Box{0, 0, 200, 400}));
    EXPECT_EQ(box_of(label), (Box{207, 2, 393, 18}));
    EXPECT_EQ(box_of(text), (Box{207, 20, 393, 380}));
    // last_edges holds the four sides as coordinates, not a size: left 207 plus width 393 gives
    // right 600, top 2 plus height 18 gives bottom 20.
    EXPECT_EQ(last_edges[label], (Sides{207, 2, 600, 20}));

    // A real resize: the window's own WM_SIZE runs the pass.
    support::set_client_size(window, 800, 500);
    EXPECT_EQ(box_of(bar), (Box{200, 0, 7, 500}));
    EXPECT_EQ(box_of(tree), (Box{0, 0, 200, 500}));
    EXPECT_EQ(box_of(label), (Box{207, 2, 593, 18}));
    EXPECT_EQ(box_of(text), (Box{207, 20, 593, 480}));
}

TEST_F(Geometry, AMinimizedWindowMovesNothingUntilItIsRestored) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    const tk::Id label = label_in(window);
    GM_Attach(gm, label, {0, 10}, {0, 10}, {0, 60}, {0, 40});
    GM_Apply(gm);
    ASSERT_EQ(box_of(label), (Box{10, 10, 50, 30}));

    // Attaching only changes the entry and moves nothing. The new position is therefore pending
    // while the window is minimized, and a pass run by the minimizing would show as a label at
    // (100, 20).
    GM_Attach(gm, label, {0, 100}, {0, 20}, {0, 150}, {0, 50});
    ShowWindow(tk::getHandle(window), SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(tk::getHandle(window)));
    EXPECT_EQ(box_of(label), (Box{10, 10, 50, 30}));
    EXPECT_EQ(last_edges[label], (Sides{10, 10, 60, 40}));

    ShowWindow(tk::getHandle(window), SW_RESTORE);
    // No GM_Apply here: the pass comes from the restore itself.
    EXPECT_EQ(box_of(label), (Box{100, 20, 50, 30}));
}

// Windows locks one window at a time: while the test holds a lock, a second
// lock fails, and it succeeds again once someone has unlocked.
bool another_lock_succeeds(HWND probe) {
    // A failed attempt leaves the holder's lock alone. A successful one is undone on the next
    // line, so probing never leaves a lock behind.
    if (!LockWindowUpdate(probe)) return false;
    LockWindowUpdate(nullptr);
    return true;
}

TEST_F(Geometry, AnEmptyListMovesNothingAndLeavesTheLockAlone) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    const tk::Id label = tk::create(tk::Class::LTEXT, "still", window, 10, 10, 50, 20, 0);
    const HWND probe = tk::getHandle(label);
    ASSERT_TRUE(LockWindowUpdate(tk::getHandle(window)));
    // Confirms that the probe notices a held lock; otherwise the same check after the pass would
    // prove nothing.
    ASSERT_FALSE(another_lock_succeeds(probe));

    support::set_client_size(window, 500, 300);
    GM_Apply(gm);
    // Had the pass locked and unlocked, the test's own lock would be gone.
    EXPECT_FALSE(another_lock_succeeds(probe));
    LockWindowUpdate(nullptr);
    EXPECT_EQ(box_of(label), (Box{10, 10, 50, 20}));
}

// Shared with probe_lock, which as a plain function pointer can't capture the test's variables.
// lock_probe must be set before the pass raises Resize.
HWND lock_probe = nullptr;
int probes_while_locked = 0, probes_while_unlocked = 0;

void probe_lock(tk::Id, tk::Event, const tk::Params&) {
    (another_lock_succeeds(lock_probe) ? probes_while_unlocked : probes_while_locked)++;
}

TEST_F(Geometry, ThePassHoldsTheLockWhileItPlacesControls) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    // A child window raises Resize as the pass moves it.
    const tk::Id child = tk::create(tk::Class::WINDOW, "", window, 0, 0, 1, 1, WS_CHILD | WS_VISIBLE);
    // The probe label is never attached, so the pass doesn't touch the window used for testing the
    // lock.
    lock_probe = tk::getHandle(label_in(window));
    tk::registerHandler(child, tk::Event::Resize, probe_lock);
    GM_Attach(gm, child, {0, 0}, {0, 0}, {0, 50}, {0, 30});
    GM_Apply(gm);
    EXPECT_EQ(box_of(child), (Box{0, 0, 50, 30}));
    // The one attached child changes size once, from 1 x 1 to 50 x 30, so exactly one Resize
    // arrives during the pass.
    EXPECT_EQ(probes_while_locked, 1);
    EXPECT_EQ(probes_while_unlocked, 0);
    EXPECT_TRUE(another_lock_succeeds(lock_probe));
}

TEST_F(Geometry, FractionsAreFlooredBeforeTheOffset) {
    // A layout area 301 wide and 400 high.
    const tk::Id area = managed_area(301, 400);
    const tk::Id label = label_in(area);
    // Worked through for width 301: 0.5 gives 150.5, floored to 150; -0.5 gives -150.5, floored to
    // -151 and not cut to -150; 0.25 with offset 3 gives 75 + 3 = 78, and 0.75 with -3 gives 225 -
    // 3 = 222, hence width 144. An anchor of 1 means the whole extent whether written 1 or 1.0,
    // not the control with id 1.
    const struct {
        Edge left, top, right, bottom;
        Box expected;
    } cases[] = {
        {{0.5, 0}, {0, 0}, {1, 0}, {0, 20}, {150, 0, 151, 20}},
        {{-0.5, 0}, {0, 0}, {1.0, 0}, {0, 20}, {-151, 0, 452, 20}},
        {{0.25, 3}, {0, 0}, {0.75, -3}, {0, 20}, {78, 0, 144, 20}},
        {{1, -20}, {0, 0}, {1.0, 0}, {0, 20}, {281, 0, 20, 20}},
        {{0, 0}, {0, 0}, {1.0, 50}, {0, 20}, {0, 0, 351, 20}},     // never narrowed
        {{0, 0}, {0.5, 0}, {0, 10}, {1, 0}, {0, 200, 10, 200}},
        {{0, 0}, {0, -10}, {0, 10}, {1.0, 0}, {0, -10, 10, 400}},  // cut to the bottom
    };
    for (const auto& c : cases) {
        GM_Attach(area, label, c.left, c.top, c.right, c.bottom);
        GM_Apply(area);
        EXPECT_EQ(box_of(label), c.expected);
    }
    // The sides are kept before the height is cut.
    EXPECT_EQ(last_edges[label], (Sides{0, -10, 10, 400}));
}

// The height is limited to the area's height, without regard to the top. At area height 18 the
// label keeps all 18 pixels though it starts at 2; at 10 it is cut to 10. The last case, 250,
// shows that the cut isn't remembered: the height is worked out anew from the offset 18.
TEST_F(Geometry, ASelfAnchoredBottomKeepsItsHeightUntilTheAreaIsShorter) {
    const tk::Id area = managed_area(300, 100);
    const tk::Id label = label_in(area);
    GM_Attach(area, label, {0, 0}, {0, 2}, {1.0, 0}, {label, 18});
    const struct {
        int area_height;
        Box expected;
    } cases[] = {{400, {0, 2, 300, 18}}, {18, {0, 2, 300, 18}}, {10, {0, 2, 300, 10}}, {250, {0, 2, 300, 18}}};
    for (const auto& c : cases) {
        // The area's own WM_SIZE runs its pass.
        tk::setRect(area, 0, 0, 300, c.area_height, true);
        EXPECT_EQ(box_of(label), c.expected) << "area height " << c.area_height;
    }
}

TEST_F(Geometry, AForwardAnchorReadsThePreviousPass) {
    const tk::Id area = managed_area(301, 100);
    const tk::Id first = label_in(area);
    const tk::Id later = label_in(area);
    GM_Attach(area, first, {later, 10}, {0, 0}, {1.0, 0}, {0, 20});
    GM_Attach(area, later, {0, 100}, {0, 30}, {0, 150}, {0, 50});
    // Not placed yet: the anchor reads {0, 0, 0, 0}.
    GM_Apply(area);
    // Left is 0 + 10 and right is 301, so the width is 291. The second pass finds later's right at
    // 150, which gives left 160 and width 141.
    EXPECT_EQ(box_of(first), (Box{10, 0, 291, 20}));
    GM_Apply(area);
    EXPECT_EQ(box_of(first), (Box{160, 0, 141, 20}));
    EXPECT_EQ(box_of(later), (Box{100, 30, 50, 20}));
}

TEST_F(Geometry, ASelfAnchoredLeftReadsItsPreviousRight) {
    const tk::Id area = managed_area(300, 100);
    const tk::Id label = label_in(area);
    GM_Attach(area, label, {label, -40}, {0, 0}, {0, 100}, {0, 20});
    GM_Apply(area);
    // A left edge anchored to its own control reads the right side stored by the last pass: first
    // 0 - 40 = -40, then 100 - 40 = 60. The right stays at 100, so the width goes from 140 to 40.
    EXPECT_EQ(box_of(label), (Box{-40, 0, 140, 20}));
    GM_Apply(area);
    EXPECT_EQ(box_of(label), (Box{60, 0, 40, 20}));
}

TEST_F(Geometry, ReattachingKeepsTheEntryInItsPlace) {
    const tk::Id area = managed_area(300, 100);
    const tk::Id anchor = label_in(area);
    const tk::Id follower = label_in(area);
    GM_Attach(area, anchor, {0, 10}, {0, 0}, {0, 60}, {0, 20});
    GM_Attach(area, follower, {anchor, 5}, {0, 0}, {1.0, 0}, {0, 20});
    GM_Apply(area);
    EXPECT_EQ(box_of(follower), (Box{65, 0, 235, 20}));

    // The second attach replaces the anchor's entry where it stands. Were it moved to the end, the
    // follower would be placed first, from the old right side 60, and land at 65 instead of 180 +
    // 5 = 185.
    GM_Attach(area, anchor, {0, 100}, {0, 0}, {0, 180}, {0, 20});
    EXPECT_EQ(controls_of(area), (std::vector<tk::Id>{anchor, follower}));
    // One pass: the follower still comes after its anchor.
    GM_Apply(area);
    EXPECT_EQ(box_of(anchor), (Box{100, 0, 80, 20}));
    EXPECT_EQ(box_of(follower), (Box{185, 0, 115, 20}));
}

int passes = 0;
void count_pass(tk::Id, tk::Event, const tk::Params&) { ++passes; }

TEST_F(Geometry, ASecondManagerForAWindowKeepsItsListAndOneHandler) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    const tk::Id label = label_in(window);
    GM_Attach(gm, label, {0, 10}, {0, 10}, {0, 60}, {0, 40});
    // Asking again for a manager of the same window must neither clear the list nor register
    // another Resize handler; a second handler would make the count below 2.
    EXPECT_EQ(create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0), gm);
    EXPECT_EQ(controls_of(gm), (std::vector<tk::Id>{label}));

    // Every pass calls the window's fallback Resize routine once, so one
    // WM_SIZE makes one pass.
    tk::setFallbackResize(window, count_pass);
    passes = 0;
    // The message is sent directly, so the count doesn't depend on how many WM_SIZE a real resize
    // brings. The label uses pixel offsets alone, so its box is the same whatever the area's size.
    SendMessageA(tk::getHandle(window), WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(box_of(label), (Box{10, 10, 50, 30}));
}

// Below 1, or so large that the table would need one element more than an
// id can count: no table can hold them.
TEST_F(Geometry, IdsBelowOneOrAtTheLargestAreRefused) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    const tk::Id label = label_in(window);
    // Sizes are taken once the valid manager and label exist. Comparing them afterwards shows that
    // a refused call throws before it grows either table.
    const std::size_t lists = attachment_lists.size(), edges = last_edges.size();
    const struct {
        tk::Id manager, control;
    } cases[] = {{-1, label}, {0, label}, {gm, -1}, {gm, 0}, {-4, -4}, {INT_MAX, label}, {gm, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_THROW(GM_Attach(c.manager, c.control, {0, 0}, {0, 0}, {0, 10}, {0, 10}), std::out_of_range)
            << c.manager << ", " << c.control;
    for (tk::Id parent : {0, -1, INT_MAX})
        EXPECT_THROW(create_control(geometry_type, "", parent, 0, 0, 0, 0, 0, 0), std::out_of_range) << parent;
    EXPECT_EQ(attachment_lists.size(), lists);
    EXPECT_EQ(last_edges.size(), edges);
    // Several cases pair the valid manager with a bad control; none of them may leave a partial
    // entry in its list.
    EXPECT_TRUE(attachment_lists[gm].empty());
}

TEST_F(Geometry, AGroupBoxKeepsItsCaptionClear) {
    const tk::Id group = tk::create(tk::Class::GROUP, "Group", window, 10, 10, 200, 100, 0);
    ASSERT_EQ(tk::controlFamily(group), tk::FAMILY_BUTTON);
    ASSERT_EQ(create_control(geometry_type, "", group, 0, 0, 0, 0, 0, 0), group);
    const tk::Id label = label_in(group);
    GM_Attach(group, label, {0, 0}, {0, 0}, {1.0, 0}, {1.0, 0});
    GM_Apply(group);
    // The layout area of a group box begins 12 pixels down, so an edge of {0, 0} at the top lands
    // at 12, and the height is 100 - 12 = 88.
    EXPECT_EQ(box_of(label), (Box{0, 12, 200, 88}));
}

TEST_F(Geometry, ATabControlsPageFillsItsDisplayArea) {
    const tk::Id tabs = tk::create(tk::Class::TABCONTROL, "", window, 10, 10, 300, 200, 0);
    ASSERT_EQ(tk::controlFamily(tabs), tk::FAMILY_COMMON);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("Page");
    tk::sendMessage(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // The expected area is asked of the tab control, since the height of its row of tabs depends
    // on font and theme. With FALSE, TCM_ADJUSTRECT turns the window's rectangle into the display
    // area. The page is inserted first so that there is a row to leave room for.
    RECT display{0, 0, 300, 200};
    SendMessageA(tk::getHandle(tabs), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ASSERT_GT(display.top, 0);  // below the row of tabs

    ASSERT_EQ(create_control(geometry_type, "", tabs, 0, 0, 0, 0, 0, 0), tabs);
    const tk::Id label = label_in(tabs);
    GM_Attach(tabs, label, {0, 0}, {0, 0}, {1.0, 0}, {1.0, 0});
    GM_Apply(tabs);
    EXPECT_EQ(box_of(label), (Box{display.left, display.top, display.right - display.left,
                                  display.bottom - display.top}));
}

TEST_F(Geometry, AComboBoxDropsDownAsWideAsItIs) {
    const tk::Id gm = create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0);
    const tk::Id combo = tk::create(tk::Class::COMBOBOX, "", window, 0, 0, 1, 1, 0);
    ASSERT_EQ(tk::controlFamily(combo), tk::FAMILY_COMBO);
    // The widths go up and then down. Windows never reports a dropped width below the box's own,
    // so the step from 220 to 90 is the one that would expose a list width left from the previous
    // pass.
    for (int width : {150, 220, 90}) {
        GM_Attach(gm, combo, {0, 10}, {0, 10}, {0, 10 + width}, {0, 200});
        GM_Apply(gm);
        EXPECT_EQ(box_of(combo).width, width);
        EXPECT_EQ(tk::sendMessage(combo, CB_GETDROPPEDWIDTH, 0, 0), width);
    }
}

}  // namespace
