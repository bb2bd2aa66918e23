// The IP-address class on real windows: defined once, created into a given
// parent or into the window created last, driven with the system's messages.
#include "controls/ipaddress.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

// The IP-address class is checked from two ends: the settings and property answers that define it,
// and real controls created from it and driven with Win32 messages. The fixture runs the startup
// and gives each test its own popup parent, destroyed afterwards. The class definition and the
// list of recorded styles outlive a single test, so the test that uses the list empties it first.
// Creation order matters too, because a control given no parent goes into the window created last.
std::string windowClassOf(tk::Id id) {
    char name[64] = {};
    GetClassNameA(tk::getHandle(id), name, sizeof name);
    return name;
}

// The styles that windows of the IP-address class were created with.
std::vector<DWORD> created_styles;
// The system calls this before the new window gets its first message, so the style read here is
// the one asked for, before the control can change it. The name check leaves out other windows,
// such as the edit fields the control makes for itself.
LRESULT CALLBACK note_creation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (std::string(name) == "SysIPAddress32") created_styles.push_back(static_cast<DWORD>(cs->style));
    }
    // The next hook's result is returned because a nonzero value would stop the window from being
    // created.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class IPAddress : public ::testing::Test {
protected:
    void SetUp() override {
        controls_startup();
        window = tk::create(tk::Class::WINDOW, "Addresses", 0, 50, 50, 400, 300, WS_POPUP);
    }
    void TearDown() override { tk::destroy(window); }
    tk::Id window = 0;
};

TEST_F(IPAddress, TheClassIsDefinedOnceWithItsSettings) {
    // controls_startup has run in every test: the first definition stands
    // and a second one is refused.
    EXPECT_EQ(tk::defineControlClass("IPAddress", Create, Control), -1);
    const tk::ClassSettings s = tk::classSettings(ipaddress_class());
    EXPECT_EQ(s.className, "SysIPAddress32");
    EXPECT_EQ(s.classType, tk::FAMILY_EDIT);
    EXPECT_EQ(s.classStyle, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    EXPECT_EQ(s.classStyleEx, 0);
    EXPECT_EQ(s.classAttr, 1);
    EXPECT_EQ(s.classDefPointer, 32513);
    EXPECT_EQ(s.classBGColor, static_cast<long long>(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(s.classFGColor, static_cast<long long>(GetSysColor(COLOR_WINDOWTEXT)));
}

TEST_F(IPAddress, ThePropertyHookAnswersItsNamesAndOffersTheRestBack) {
    // Known names are answered whatever value is offered. NewOwner replaces only a numeric 0: 17
    // and the string "0" come back as they were. Names must match exactly, so a change of case or
    // a trailing space makes them unknown, and the offered value returns with its type kept.
    const struct {
        const char* property;
        tk::ClassValue offered, answer;
    } cases[] = {
        {"className", -1LL, std::string("SysIPAddress32")},
        {"classType", -1LL, 3LL},
        {"classStyle", 0LL, 0x50810000LL},
        {"classStyleEx", 0LL, 0LL},
        {"classAttr", 0LL, 1LL},
        {"classDefPointer", 32512LL, 32513LL},
        {"classBGColor", -16LL, static_cast<long long>(GetSysColor(COLOR_WINDOW))},
        {"classFGColor", -9LL, static_cast<long long>(GetSysColor(COLOR_WINDOWTEXT))},
        {"NewOwner", 0LL, static_cast<long long>(tk::lastCreatedWindow())},
        {"NewOwner", 17LL, 17LL},
        {"NewOwner", std::string("0"), std::string("0")},
        {"classname", -1LL, -1LL},
        {"NEWOWNER", 0LL, 0LL},
        {"classType ", 5LL, 5LL},
        {"", std::string("offered"), std::string("offered")},
    };
    for (const auto& c : cases) EXPECT_EQ(Control(c.property, c.offered), c.answer) << '"' << c.property << '"';
}

TEST_F(IPAddress, AControlGoesIntoItsParentOrIntoTheWindowCreatedLast) {
    const tk::Id other = tk::create(tk::Class::WINDOW, "Created last", 0, 60, 60, 300, 200, WS_POPUP);
    const struct {
        tk::Id parent, expected;
    } cases[] = {{window, window}, {0, other}};
    // The first case creates a control after the other window, yet the second still expects that
    // window: controls do not count as the window created last.
    for (const auto& c : cases) {
        const tk::Id ip = tk::create(ipaddress_class(), "", c.parent, 10, 20, 150, 24, 0);
        EXPECT_EQ(tk::findParent(ip), c.expected);
        EXPECT_EQ(GetParent(tk::getHandle(ip)), tk::getHandle(c.expected));
        EXPECT_EQ(tk::getRect(ip).left, 10);
        EXPECT_EQ(tk::getRect(ip).top, 20);
    }
    tk::destroy(other);
}

TEST_F(IPAddress, WithStyleZeroItIsAVisibleBorderedTabStopUnderTheIBeam) {
    created_styles.clear();
    // The hook covers this thread only and is taken off straight after the creation, so the list
    // should hold exactly one style.
    const HHOOK hook = SetWindowsHookExA(WH_CBT, note_creation, nullptr, GetCurrentThreadId());
    const tk::Id ip = tk::createEx(ipaddress_class(), "", window, 0, 0, 150, 24, 0, 0);
    UnhookWindowsHookEx(hook);
    const HWND h = tk::getHandle(ip);
    EXPECT_EQ(windowClassOf(ip), "SysIPAddress32");
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // The system's control takes WS_BORDER off and draws its edge itself: the
    // border shows in what the window was created with.
    ASSERT_EQ(created_styles.size(), 1u);
    // The mask is the sum of WS_CHILD 0x40000000, WS_VISIBLE 0x10000000, WS_BORDER 0x00800000 and
    // WS_TABSTOP 0x00010000. Further bits are allowed.
    EXPECT_EQ(created_styles[0] & 0x50810000u, 0x50810000u);
    EXPECT_EQ(tk::controlFamily(ip), tk::FAMILY_EDIT);
    // Sent by hand, this makes the control choose its cursor as if the mouse had moved over its
    // client area, wherever the real pointer is.
    SendMessageA(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));
}

TEST_F(IPAddress, FractionsOfTheParentBecomePixels) {
    // The fractions are taken of the client area, so its size is read and not assumed. A client of
    // 400 x 300 would give 100, 150, 200 and 30.
    const tk::Rect client = tk::getClientRect(window);
    const tk::Id ip = tk::create(ipaddress_class(), "", window, 0.25, 0.5, 0.5, 0.1, 0);
    const tk::Rect r = tk::getRect(ip);
    EXPECT_EQ(r.left, client.width / 4);
    EXPECT_EQ(r.top, client.height / 2);
    EXPECT_EQ(r.width, client.width / 2);
    EXPECT_EQ(r.height, client.height / 10);
}

TEST_F(IPAddress, AnAddressSetIsReadBack) {
    const tk::Id ip = tk::create(ipaddress_class(), "", window, 0, 0, 150, 24, 0);
    EXPECT_EQ(tk::sendMessage(ip, IPM_ISBLANK, 0, 0), 1);
    const LPARAM addresses[] = {MAKEIPADDRESS(192, 168, 1, 20), MAKEIPADDRESS(0, 0, 0, 0),
                                MAKEIPADDRESS(255, 255, 255, 255), MAKEIPADDRESS(10, 0, 200, 7)};
    for (const LPARAM packed : addresses) {
        const DWORD address = static_cast<DWORD>(packed);
        tk::sendMessage(ip, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
        DWORD got = 0;
        EXPECT_EQ(tk::sendMessage(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&got)), 4);
        EXPECT_EQ(got, address);
        EXPECT_EQ(tk::sendMessage(ip, IPM_ISBLANK, 0, 0), 0);
    }
    tk::sendMessage(ip, IPM_CLEARADDRESS, 0, 0);
    EXPECT_EQ(tk::sendMessage(ip, IPM_ISBLANK, 0, 0), 1);
}

}  // namespace
