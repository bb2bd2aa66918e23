// Ids, events and the event loop, through real windows and messages.
#include "support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using support::Call;
using support::calls;
using support::record;
using tk::Class;
using tk::Event;

namespace {

// Adds nothing to the base fixture but a name of its own for the tests. Each of them starts with
// the window that the base provides.
class Events : public support::WithWindow {};

void throwing(tk::Id, Event, const tk::Params&) { throw std::runtime_error("handler failed on purpose"); }
// Throws an int, which a handler for std::exception does not catch. The dispatcher has to catch
// everything to stop this one.
void throwingOther(tk::Id, Event, const tk::Params&) { throw 42; }

TEST_F(Events, IdsAreHandedOutInCreationOrderAndNeverReused) {
    // The expected ids are counted from the fixture's window, so it has to be the last thing
    // created before this line. Menus, items and separators draw on the same sequence as real
    // windows.
    tk::Id menu = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    tk::Id item = tk::create(Class::MENUITEM, "&New", menu, 0, 0, 0, 0, 0);
    tk::Id separator = tk::create(Class::MENUITEM, "-", menu, 0, 0, 0, 0, 0);
    tk::Id edit = tk::create(Class::EDITTEXT, "", window, 0, 0, 10, 10, 0);
    EXPECT_EQ(menu, window + 1);
    EXPECT_EQ(item, window + 2);
    EXPECT_EQ(separator, window + 3);
    EXPECT_EQ(edit, window + 4);
    EXPECT_EQ(tk::idOfHandle(tk::getHandle(edit)), edit);
    // A window the toolkit did not create has no id and gives 0, the same value findParent gives
    // for a window without a parent.
    EXPECT_EQ(tk::idOfHandle(GetDesktopWindow()), 0);
    EXPECT_EQ(tk::findParent(edit), window);
    EXPECT_EQ(tk::findParent(item), menu);
    EXPECT_EQ(tk::findParent(window), 0);

    tk::Id doomed = tk::create(Class::WINDOW, "Doomed", 0, 0, 0, 100, 100, 0);
    tk::Id inside = tk::create(Class::LTEXT, "x", doomed, 0, 0, 10, 10, 0);
    // Taken while the control exists, because getHandle gives null once it is destroyed and
    // IsWindow would then have nothing to test.
    HWND insideHandle = tk::getHandle(inside);
    tk::destroy(doomed);
    EXPECT_FALSE(IsWindow(insideHandle));
    EXPECT_EQ(tk::getHandle(inside), nullptr);
    EXPECT_EQ(tk::controlFamily(doomed), -1);
    // Two ids have just been freed, yet the new control gets the one after the highest so far. An
    // old id therefore cannot come to mean another control.
    EXPECT_EQ(tk::create(Class::LTEXT, "y", window, 0, 0, 10, 10, 0), inside + 1);
}

TEST_F(Events, HandlersRunInRegistrationOrderAndOnlyOnce) {
    tk::Id button = tk::create(Class::PUSHBUTTON, "&OK", window, 10, 10, 90, 30, 0);
    tk::Id other = tk::create(Class::PUSHBUTTON, "&Cancel", window, 10, 40, 90, 30, 0);
    tk::registerHandler(button, Event::Click, record<1>);
    tk::registerHandler(button, Event::Click, record<2>);
    // The same function for the same control and event is not added twice: a click gives 1, 2, 3
    // and not 1, 2, 1, 3.
    tk::registerHandler(button, Event::Click, record<1>);
    // The form with a list registers the handler for each control in it, behind those the control
    // already has.
    tk::registerHandler({button, other}, Event::Click, record<3>);
    SendMessageA(tk::getHandle(button), BM_CLICK, 0, 0);
    SendMessageA(tk::getHandle(other), BM_CLICK, 0, 0);
    // Calls the handlers directly, with no window message involved, and passes the parameters
    // through as given. A real click comes with none.
    tk::invokeHandlers(other, Event::Click, {7});
    const std::vector<Call> expected = {
        {button, Event::Click, {}, 1}, {button, Event::Click, {}, 2}, {button, Event::Click, {}, 3},
        {other, Event::Click, {}, 3},  {other, Event::Click, {7}, 3},
    };
    EXPECT_EQ(calls(), expected);
}

TEST_F(Events, MenuItemsAndTreesRaiseClick) {
    tk::Id menu = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    tk::Id item = tk::create(Class::MENUITEM, "&Open", menu, 0, 0, 0, 0, 0);
    // Unlike the menu item, the tree reports its click to the parent through WM_NOTIFY, so the
    // test covers both routes to the same event.
    tk::Id tree = tk::create(Class::TREEVIEW, "", window, 0, 0, 200, 200, 0);
    tk::registerHandler(item, Event::Click, record<1>);
    tk::registerHandler(tree, Event::Click, record<2>);
    // What Windows sends when the item is chosen.
    PostMessageA(tk::getHandle(window), WM_COMMAND, MAKEWPARAM(item, 0), 0);
    support::pump();
    // The notification is built by hand from the control's handle, its id and the code. The local
    // may be passed by pointer because SendMessageA returns only after the message has been
    // handled.
    NMHDR click{tk::getHandle(tree), UINT_PTR(tree), UINT(NM_CLICK)};
    SendMessageA(tk::getHandle(window), WM_NOTIFY, tree, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(calls(), (std::vector<Call>{{item, Event::Click, {}, 1}, {tree, Event::Click, {}, 2}}));
}

TEST_F(Events, AnExceptionStopsAtTheDispatchBoundary) {
    tk::Id button = tk::create(Class::PUSHBUTTON, "&OK", window, 10, 10, 90, 30, 0);
    tk::registerHandler(button, Event::Click, throwing);
    tk::registerHandler(button, Event::Click, throwingOther);
    tk::registerHandler(button, Event::Click, record<1>);
    // A second place where an exception must stop: this handler is reached from the resizing of
    // the window and not from a click.
    tk::registerHandler(window, Event::Resize, throwing);
    SendMessageA(tk::getHandle(button), BM_CLICK, 0, 0);
    SetWindowPos(tk::getHandle(window), nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
    // The direct way into the handlers stops exceptions as well. If it did not, this line would
    // end the test.
    tk::invokeHandlers(button, Event::Click, {});
    // The handlers after the failing ones still ran, both times.
    EXPECT_EQ(calls(), (std::vector<Call>{{button, Event::Click, {}, 1}, {button, Event::Click, {}, 1}}));
    // The window took its new size although its Resize handler threw.
    EXPECT_EQ(tk::getRect(window).width, 420);
}

// Destroys the parent while a message of the control is still being handled, so after the handler
// returns the toolkit must not touch the control's handle or its record.
void destroyTheWindow(tk::Id control, Event, const tk::Params&) { tk::destroy(tk::findParent(control)); }

TEST_F(Events, AHandlerMayDestroyTheWindowOfItsOwnControl) {
    struct Case {
        Class cls;
        Event event;
        UINT message;
        WPARAM wParam;
    };
    // One control for each event: the button's click reaches the toolkit by way of the parent,
    // while the character and the mouse move are sent to the control itself.
    const Case cases[] = {
        {Class::PUSHBUTTON, Event::Click, BM_CLICK, 0},
        {Class::EDITTEXT, Event::KeyPress, WM_CHAR, 'x'},
        {Class::TREEVIEW, Event::Mouse, WM_MOUSEMOVE, 0},
    };
    for (const Case& c : cases) {
        tk::Id doomed = tk::create(Class::WINDOW, "Doomed", 0, 0, 0, 200, 100, 0);
        tk::Id control = tk::create(c.cls, "", doomed, 0, 0, 50, 20, 0);
        tk::registerHandler(control, c.event, destroyTheWindow);
        // Kept from before the message, since the id no longer leads to a handle afterwards.
        HWND h = tk::getHandle(control);
        SendMessageA(h, c.message, c.wParam, 0);
        EXPECT_FALSE(IsWindow(h)) << int(c.cls);
        EXPECT_EQ(tk::getHandle(doomed), nullptr) << int(c.cls);
    }
}

// Set by the test before its handler runs, as the free function below has no other way to learn
// which bar to measure.
tk::Id statusOfResize = 0;
std::vector<int> statusBottomSeen;
void resizeSeesTheStatusBar(tk::Id window, Event, const tk::Params&) {
    RECT c;
    GetClientRect(tk::getHandle(window), &c);
    // The distance between the bar's lower edge and that of the client area: 0 when the bar has
    // already moved. In a window that had just grown by 50, a bar still in its old place would
    // give -50.
    statusBottomSeen.push_back(tk::getRect(statusOfResize).bottom - c.bottom);
}

TEST_F(Events, ResizeComesAfterTheStatusBarHasMoved) {
    statusOfResize = tk::create(Class::STATUSBAR, "", window, 0, 0, 0, 0, 0);
    tk::registerHandler(window, Event::Resize, record<1>);
    tk::registerHandler(window, Event::Resize, resizeSeesTheStatusBar);
    statusBottomSeen.clear();
    SetWindowPos(tk::getHandle(window), nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    RECT c;
    GetClientRect(tk::getHandle(window), &c);
    // Stops the test here when nothing was recorded, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(calls().empty());
    // The parameters are the kind of resizing, then the width and height of the client area, not
    // of the whole window.
    EXPECT_EQ(calls().back().params, (tk::Params{SIZE_RESTORED, int(c.right), int(c.bottom)}));
    // Holds for exactly one Resize with a distance of 0. A second event would add an entry and
    // fail the comparison.
    EXPECT_EQ(statusBottomSeen, std::vector<int>{0});
    // The splitter's way of asking for a layout: WM_SIZE sent by hand.
    calls().clear();
    // The numbers come from the message and not from the window, which keeps its real size:
    // MAKELPARAM(300, 200) arrives as 300 and 200.
    tk::sendMessage(window, WM_SIZE, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(calls(), (std::vector<Call>{{window, Event::Resize, {0, 300, 200}, 1}}));
}

TEST_F(Events, MouseMessagesReachPlainChildWindowsAndTrees) {
    tk::Id bar = tk::create(Class::WINDOW, "", window, 200, 0, 7, 100, WS_CHILD | WS_VISIBLE);
    tk::Id tree = tk::create(Class::TREEVIEW, "", window, 0, 0, 150, 150, 0);
    tk::registerHandler(bar, Event::Mouse, record<1>);
    tk::registerHandler(tree, Event::Mouse, record<2>);
    HWND b = tk::getHandle(bar);
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 40));
    // Coordinates are signed 16-bit halves. -5 & 0xFFFF is 65531, and the toolkit has to turn that
    // back into -5. Such values occur when the mouse is captured and dragged past the left edge,
    // as with a splitter.
    SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5 & 0xFFFF, 41));
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(-5 & 0xFFFF, 41));
    SendMessageA(tk::getHandle(tree), WM_MOUSEMOVE, 0, MAKELPARAM(10, 12));
    // The parameters are the message, x and y. The button flags sent in wParam are not passed on.
    const std::vector<Call> expected = {
        {bar, Event::Mouse, {WM_LBUTTONDOWN, 3, 40}, 1},
        {bar, Event::Mouse, {WM_MOUSEMOVE, -5, 41}, 1},
        {bar, Event::Mouse, {WM_LBUTTONUP, -5, 41}, 1},
        {tree, Event::Mouse, {WM_MOUSEMOVE, 10, 12}, 2},
    };
    EXPECT_EQ(calls(), expected);
}

// A return value of 0 from a Close handler keeps the window open.
void keepOpen(tk::Id, Event, const tk::Params&) { tk::setEventReturnValue(0); }

TEST_F(Events, CloseHidesAWindowThatIsNotTheMainOne) {
    tk::Id label = tk::create(Class::LTEXT, "kept", window, 0, 0, 50, 20, 0);
    tk::registerHandler(window, Event::Close, record<1>);
    tk::registerHandler(window, Event::Activate, record<2>);
    tk::openWindow(window);
    EXPECT_TRUE(IsWindowVisible(tk::getHandle(window)));
    tk::closeWindow(window);
    EXPECT_FALSE(IsWindowVisible(tk::getHandle(window)));
    // Closing did no more than hide the window: its controls and their texts are still there.
    EXPECT_EQ(tk::getText(label), "kept");
    tk::openWindow(window);  // shown again, and Activate once more
    EXPECT_TRUE(IsWindowVisible(tk::getHandle(window)));
    // The close box goes the same way.
    SendMessageA(tk::getHandle(window), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(tk::getHandle(window)));
    const std::vector<Call> expected = {
        {window, Event::Activate, {}, 2}, {window, Event::Close, {}, 1},
        {window, Event::Activate, {}, 2}, {window, Event::Close, {}, 1},
    };
    EXPECT_EQ(calls(), expected);

    // Added after the comparison above, so the calls recorded from here on do not disturb it.
    // record<1> stays registered ahead of it.
    tk::registerHandler(window, Event::Close, keepOpen);
    tk::openWindow(window);
    tk::closeWindow(window);
    EXPECT_TRUE(IsWindowVisible(tk::getHandle(window)));
}

TEST_F(Events, ClosingTheMainWindowEndsTheLoop) {
    tk::Id menu = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    // The item has no Click handler. AUTOCLOSE alone makes choosing it close the window, which
    // then raises Close like the close box does.
    tk::Id exitItem = tk::create(Class::MENUITEM, "E&xit", menu, 0, 0, 0, 0, tk::AUTOCLOSE);
    tk::registerHandler(window, Event::Close, record<1>);
    tk::registerHandler(window, Event::Activate, record<2>);
    // Saved beforehand, because the window is destroyed by the time IsWindow is asked about it.
    HWND handle = tk::getHandle(window);
    // "E&xit" chosen from inside the loop.
    support::soon([&] { PostMessageA(handle, WM_COMMAND, MAKEWPARAM(exitItem, 0), 0); });
    // Opens the window, runs the loop until it is closed and returns the exit code. Closing
    // destroys this window, where any other would be hidden.
    EXPECT_EQ(tk::WinMain(window), 0);
    EXPECT_EQ(tk::mainWindow(), window);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(calls(), (std::vector<Call>{{window, Event::Activate, {}, 2}, {window, Event::Close, {}, 1}}));
}

TEST_F(Events, FamiliesOfTheClasses) {
    struct Case {
        Class cls;
        int family;
    };
    // GROUP counts as a button because Windows draws group boxes with its button class. The
    // single-line and multi-line edits share one family in the same way.
    const Case cases[] = {
        {Class::WINDOW, tk::FAMILY_WINDOW},    {Class::PUSHBUTTON, tk::FAMILY_BUTTON},
        {Class::DEFPUSHBUTTON, tk::FAMILY_BUTTON}, {Class::GROUP, tk::FAMILY_BUTTON},
        {Class::COMBOBOX, tk::FAMILY_COMBO},   {Class::TREEVIEW, tk::FAMILY_COMMON},
        {Class::TABCONTROL, tk::FAMILY_COMMON}, {Class::STATUSBAR, tk::FAMILY_COMMON},
        {Class::EDITTEXT, tk::FAMILY_EDIT},    {Class::MLETEXT, tk::FAMILY_EDIT},
        {Class::LTEXT, tk::FAMILY_STATIC},     {Class::POPUP, tk::FAMILY_MENU},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tk::controlFamily(tk::create(c.cls, "", window, 0, 0, 50, 50, 0)), c.family) << int(c.cls);
    EXPECT_EQ(tk::controlFamily(window), tk::FAMILY_WINDOW);
}

TEST_F(Events, TextsStatesAndProperties) {
    tk::Id text = tk::create(Class::MLETEXT, "", window, 0, 0, 200, 100, 0);
    // The line break is a carriage return and a line feed, as Windows edits expect, and it has to
    // come back unchanged.
    tk::setText(text, "one\r\ntwo");
    EXPECT_EQ(tk::getText(text), "one\r\ntwo");
    tk::setText(window, "Tomecraft v0.1");
    EXPECT_EQ(tk::getText(window), "Tomecraft v0.1");
    tk::Id status = tk::create(Class::STATUSBAR, "", window, 0, 0, 0, 0, 0);
    tk::setText(status, "C:\\help\\tomecraft.tdb");
    EXPECT_EQ(tk::getText(status), "C:\\help\\tomecraft.tdb");
    char part[64] = {};
    // Asks the bar itself for its first part, to show that the text was put where it is displayed
    // and not just remembered for getText.
    SendMessageA(tk::getHandle(status), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(part));
    EXPECT_STREQ(part, "C:\\help\\tomecraft.tdb");
    tk::setEnable(text, false);
    EXPECT_FALSE(tk::isEnabled(text));
    EXPECT_FALSE(IsWindowEnabled(tk::getHandle(text)));
    tk::setEnable(text, true);
    EXPECT_TRUE(tk::isEnabled(text));

    tk::Id menu = tk::create(Class::MENU, "&Options", window, 0, 0, 0, 0, 0);
    tk::Id item = tk::create(Class::MENUITEM, "&Set Password...", menu, 0, 0, 0, 0, 0);
    tk::setEnable(item, false);
    EXPECT_FALSE(tk::isEnabled(item));
    // The item's id is also its command number in the Windows menu, so it can be looked up with
    // MF_BYCOMMAND.
    EXPECT_TRUE(GetMenuState(GetMenu(tk::getHandle(window)), item, MF_BYCOMMAND) & MF_GRAYED);
    tk::setText(item, "&Change Password...");
    EXPECT_EQ(tk::getText(item), "&Change Password...");
    EXPECT_FALSE(tk::isEnabled(item));  // a new caption keeps the state
    EXPECT_EQ(tk::getText(menu), "&Options");

    tk::defineUserProperty(text, "GMID", 0);
    // Properties are read as a vector, so one that was never defined gives an empty vector and can
    // be told from one holding 0.
    EXPECT_EQ(tk::getUserProperty(text, "GMID"), std::vector<int>{0});
    tk::setUserProperty(text, "GMID", window);
    tk::defineUserProperty(text, "GMID", 5);  // defined already: kept
    EXPECT_EQ(tk::getUserProperty(text, "GMID"), std::vector<int>{window});
    EXPECT_TRUE(tk::getUserProperty(text, "other").empty());
}

TEST_F(Events, FontsPointersCaptureAndCoordinates) {
    tk::Id label = tk::create(Class::LTEXT, "Title", window, 0, 0, 100, 20, 0);
    tk::setFont(label, "Verdana", 12, 1);
    LOGFONTA lf{};
    auto font = reinterpret_cast<HFONT>(SendMessageA(tk::getHandle(label), WM_GETFONT, 0, 0));
    // WM_GETFONT gives null for a control that uses the system font, and GetObjectA below needs a
    // real one.
    ASSERT_NE(font, nullptr);
    ASSERT_NE(GetObjectA(font, sizeof lf, &lf), 0);
    HDC screen = GetDC(nullptr);
    // A negative height asks for the size of the characters without the internal leading. At 96
    // dots per inch 12 points give 12 * 96 / 72 = 16, so -16.
    EXPECT_EQ(lf.lfHeight, -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "Verdana");

    // Returns the font in force until now. The new one applies to controls created afterwards, and
    // attribute 2 makes it italic as 1 made the label bold.
    tk::Font before = tk::setDefaultFont("Verdana", 8, 2, RGB(1, 2, 3));
    tk::Id later = tk::create(Class::LTEXT, "later", window, 0, 30, 100, 20, 0);
    // Puts the former default back, since it holds for the whole program. The value returned is
    // the one just replaced, which is why it names Verdana.
    EXPECT_EQ(tk::setDefaultFont(before.face, before.points, before.attributes, before.colour).face, "Verdana");
    font = reinterpret_cast<HFONT>(SendMessageA(tk::getHandle(later), WM_GETFONT, 0, 0));
    ASSERT_NE(GetObjectA(font, sizeof lf, &lf), 0);
    EXPECT_TRUE(lf.lfItalic);

    tk::Id bar = tk::create(Class::WINDOW, "", window, 200, 10, 7, 100, 0);
    tk::setMousePointer(bar, 32644);
    HWND b = tk::getHandle(bar);
    // TRUE tells Windows that the cursor has been set. Without it, further processing could put
    // the window's default pointer back.
    EXPECT_EQ(SendMessageA(b, WM_SETCURSOR, reinterpret_cast<WPARAM>(b), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32644)));

    tk::captureMouse(bar);
    EXPECT_EQ(GetCapture(), b);
    tk::releaseMouse();
    EXPECT_EQ(GetCapture(), nullptr);

    tk::Point origin = tk::clientToScreen(window, 0, 0);
    POINT p{0, 0};
    ClientToScreen(tk::getHandle(window), &p);
    EXPECT_EQ(origin.x, p.x);
    EXPECT_EQ(origin.y, p.y);
    // Undoes the conversion above: a point 200 to the right of the origin and 10 below it comes
    // back as 200, 10.
    tk::Point back = tk::screenToClient(window, origin.x + 200, origin.y + 10);
    EXPECT_EQ(back.x, 200);
    EXPECT_EQ(back.y, 10);
    // Counts from the corner of the bar and not of its parent. The bar lies at 200, 10, so its own
    // 0, 0 is that far from the parent's origin.
    tk::Point corner = tk::pointToScreen(bar, 0, 0);
    EXPECT_EQ(corner.x, origin.x + 200);
    EXPECT_EQ(corner.y, origin.y + 10);
    SetCursorPos(origin.x + 5, origin.y + 6);
    EXPECT_EQ(tk::pointerPosition().x, origin.x + 5);
    EXPECT_EQ(tk::getCtlSize(bar), (std::vector<int>{7, 100}));
    // setRect takes a position and a size, while Rect reports edges: 20 + 9 gives a right edge of
    // 29, and 30 + 50 a bottom of 80.
    tk::setRect(bar, 20, 30, 9, 50, true);
    tk::Rect r = tk::getRect(bar);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{20, 30, 29, 80}));
}

TEST(System, FunctionsBoundByName) {
    using Metrics = int(WINAPI*)(int);
    // The type argument supplies the signature. A name alone cannot be checked against it, so the
    // calling convention and parameters have to match the real function.
    auto metrics = tk::bindSystem<Metrics>("user32.dll", "GetSystemMetrics");
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics(SM_CXSCREEN), GetSystemMetrics(SM_CXSCREEN));
    // The library may be named without its extension.
    EXPECT_NE(tk::bindSystemFunction("gdi32", "PatBlt"), nullptr);
    EXPECT_EQ(tk::bindSystemFunction("user32.dll", "NoSuchFunction"), nullptr);
    // A missing library gives null just like a missing function, so callers need one check for
    // both.
    EXPECT_EQ(tk::bindSystemFunction("nosuchlibrary.dll", "Anything"), nullptr);
}

}  // namespace
