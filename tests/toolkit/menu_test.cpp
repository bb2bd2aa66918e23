// Menu bars, separators, automatic close, and popup menus chosen from inside
// their own loop.
#include "support.h"

#include <gtest/gtest.h>

using support::Call;
using support::calls;
using support::record;
using tk::Class;
using tk::Event;

namespace {

// Builds menus through tk::create and checks them from two sides: what Win32 reports about the
// real menu handles, and which events the handlers record. The fixture gives each test a new
// window and an empty call list. The first test inspects a menu bar, then posts a menu command and
// pumps messages to let the close happen. The second opens a popup menu whose modal loop blocks
// the test, so a timer armed beforehand presses the keys from within.
class Menus : public support::WithWindow {};

std::string itemText(HMENU menu, int position) {
    // Zeroed, so a failed lookup returns an empty string; captions longer than 127 bytes would be
    // cut.
    char text[128] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(Menus, MenusFillTheWindowsMenuBar) {
    tk::Id file = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    tk::Id open = tk::create(Class::MENUITEM, "&Open...", file, 0, 0, 0, 0, 0);
    tk::Id separator = tk::create(Class::MENUITEM, "-", file, 0, 0, 0, 0, 0);
    tk::Id exitItem = tk::create(Class::MENUITEM, "E&xit", file, 0, 0, 0, 0, tk::AUTOCLOSE);
    tk::Id help = tk::create(Class::MENU, "&Help", window, 0, 0, 0, 0, 0);
    HMENU bar = GetMenu(tk::getHandle(window));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(itemText(bar, 0), "&File");
    EXPECT_EQ(itemText(bar, 1), "&Help");
    HMENU drop = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(drop), 3);
    // The toolkit's id doubles as the Windows command id, which is what lets the WM_COMMAND below
    // name exitItem.
    EXPECT_EQ(GetMenuItemID(drop, 0), UINT(open));
    EXPECT_EQ(itemText(drop, 0), "&Open...");
    // For an entry that opens a submenu the high byte of the state holds an item count, so this
    // bit is meaningful because a separator opens none.
    EXPECT_TRUE(GetMenuState(drop, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(drop, 1), UINT(separator));
    EXPECT_EQ(itemText(drop, 2), "E&xit");

    // A whole drop-down menu disabled, and enabled again.
    tk::setEnable(help, false);
    EXPECT_TRUE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_GRAYED);
    tk::setEnable(help, true);
    EXPECT_TRUE(tk::isEnabled(help));

    // The automatic-close item closes its window, which is not the main one
    // here, so it is hidden.
    tk::registerHandler(window, Event::Close, record<1>);
    tk::openWindow(window);
    // Posted as Windows reports a menu choice, with zero in the high word and in lParam; nothing
    // happens until pump dispatches it.
    PostMessageA(tk::getHandle(window), WM_COMMAND, MAKEWPARAM(exitItem, 0), 0);
    support::pump();
    EXPECT_EQ(calls(), (std::vector<Call>{{window, Event::Close, {}, 1}}));
    EXPECT_FALSE(IsWindowVisible(tk::getHandle(window)));

    // Destroying an item also takes its entry out of the drop-down, three down to two, and its id
    // then answers as an unknown control.
    tk::destroy(open);
    EXPECT_EQ(GetMenuItemCount(drop), 2);
    EXPECT_EQ(tk::getHandle(open), nullptr);
    EXPECT_FALSE(tk::isEnabled(open));
}

// The keys pressed inside the menu's loop, and what the menu looked like then.
std::vector<BYTE> keysInTheMenu;
bool menuWasUp = false;
void pressKeys() {
    // "#32768" is the window class of Windows menus. The look comes before the keys, since they
    // may close the menu.
    menuWasUp = FindWindowA("#32768", nullptr) != nullptr;
    for (BYTE k : keysInTheMenu) support::key(k);
}

struct Choice {
    const char* name;
    std::vector<BYTE> keys;
    int chosen;  // index into the items below, -1 for none
};

TEST_F(Menus, APopupMenuItemChosenInsideItsLoopArrivesAfterwards) {
    tk::Id context = tk::create(Class::POPUP, "", window, 0, 0, 0, 0, 0);
    const tk::Id items[] = {
        tk::create(Class::MENUITEM, "New &Topic...", context, 0, 0, 0, 0, 0),
        tk::create(Class::MENUITEM, "New &Subject...", context, 0, 0, 0, 0, 0),
        tk::create(Class::MENUITEM, "-", context, 0, 0, 0, 0, 0),
        tk::create(Class::MENUITEM, "&Rename", context, 0, 0, 0, 0, 0),
    };
    // The separator gets a handler too, so choosing it by mistake would show up in the calls.
    for (tk::Id item : items) tk::registerHandler(item, Event::Click, record<1>);
    tk::openWindow(window);
    // The first VK_DOWN selects index 0 and the second index 1; the third skips the separator at 2
    // and lands on 3.
    const Choice choices[] = {
        {"the second item", {VK_DOWN, VK_DOWN, VK_RETURN}, 1},
        {"past the separator", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 3},
        {"by its mnemonic", {'R'}, 3},
        {"dismissed with Escape", {VK_ESCAPE}, -1},
    };
    for (const Choice& c : choices) {
        calls().clear();
        keysInTheMenu = c.keys;
        menuWasUp = false;
        // Armed before popupMenu, which returns only once the menu has closed; the menu's own loop
        // dispatches the timer.
        support::soon(pressKeys);
        tk::popupMenu(context, 20, 30);
        EXPECT_TRUE(menuWasUp) << c.name;
        EXPECT_TRUE(calls().empty()) << c.name;  // nothing before the menu has closed
        support::pump();
        std::vector<Call> expected;
        if (c.chosen >= 0) expected.push_back({items[c.chosen], Event::Click, {}, 1});
        EXPECT_EQ(calls(), expected) << c.name;
    }
}

}  // namespace
