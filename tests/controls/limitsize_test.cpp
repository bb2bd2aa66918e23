// The window-size limiter on real windows: WM_GETMINMAXINFO as the system
// and a test send it, real resizes, and the window's own procedure behind it.
#include "controls/limitsize.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>

using namespace controls;

// POINT lives in the global namespace, where its comparison must be found.
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& out, const POINT& p) {
    return out << "{" << p.x << ", " << p.y << "}";
}

namespace {

// What the window's own procedure received.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MINMAXINFO info;  // for WM_GETMINMAXINFO, as it arrived
};
std::vector<Seen> seen;
std::map<HWND, WNDPROC> toolkit_procedures;

constexpr UINT ASK = WM_APP + 5;
constexpr LRESULT ANSWER = 0x12345678;

// The window's own procedure: the toolkit's, with a recorder in front. It
// answers ASK itself so that a result can be followed back.
LRESULT CALLBACK own_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen s{hwnd, message, wParam, lParam, {}};
    if (message == WM_GETMINMAXINFO) s.info = *reinterpret_cast<MINMAXINFO*>(lParam);
    seen.push_back(s);
    if (message == ASK) return ANSWER;
    return CallWindowProcA(toolkit_procedures[hwnd], hwnd, message, wParam, lParam);
}

// Another helper that subclasses the window after the limiter.
WNDPROC below_later = nullptr;
int later_calls = 0;
LRESULT CALLBACK later_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ++later_calls;
    return CallWindowProcA(below_later, hwnd, message, wParam, lParam);
}

int count(HWND hwnd, UINT message) {
    int n = 0;
    for (const Seen& s : seen) n += s.hwnd == hwnd && s.message == message;
    return n;
}

WNDPROC procedure_of(tk::Id window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongA(tk::getHandle(window), GWL_WNDPROC));
}

// The four points a MINMAXINFO holds after WM_GETMINMAXINFO, sent by hand
// with every member filled with 7.
struct Limits {
    POINT min, max;
};

class Limiter : public ::testing::Test {
protected:
    void SetUp() override {
        controls_startup();
        seen.clear();
    }

    // A hidden top-level window with the recorder as its own procedure. Never
    // shown, so closing it costs no wait for the X server.
    tk::Id window(int width, int height) {
        const tk::Id w = tk::create(tk::Class::WINDOW, "Limited", 0, 50, 50, width, height, 0);
        const HWND hwnd = tk::getHandle(w);
        toolkit_procedures[hwnd] = reinterpret_cast<WNDPROC>(
            SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(own_procedure)));
        return w;
    }

    Limits ask(tk::Id w) {
        MINMAXINFO info;
        for (POINT* p : {&info.ptReserved, &info.ptMaxSize, &info.ptMaxPosition, &info.ptMinTrackSize,
                         &info.ptMaxTrackSize})
            *p = {7, 7};
        SendMessageA(tk::getHandle(w), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // The system's own members are left as they were.
        EXPECT_EQ(info.ptReserved, (POINT{7, 7}));
        EXPECT_EQ(info.ptMaxSize, (POINT{7, 7}));
        EXPECT_EQ(info.ptMaxPosition, (POINT{7, 7}));
        return {info.ptMinTrackSize, info.ptMaxTrackSize};
    }

    tk::Id limit(tk::Id w, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy) {
        return create_control(limitsize_type, "", w, x, y, cx, cy, 0, 0LL);
    }
};

TEST_F(Limiter, AnswersWithItsLimitsAndNineThousandsForNoMaximum) {
    const struct {
        tk::Pos x, y, cx, cy;
        POINT min, max;
    } cases[] = {
        {300, 200, 0, 0, {300, 200}, {9999, 9999}},
        {300, 200, 0.5, 0.5, {300, 200}, {9999, 9999}},
        {300, 200, -10, 0, {300, 200}, {9999, 9999}},
        {0, 0, 1, 1, {0, 0}, {1, 1}},
        {0, 0, 640, 480, {0, 0}, {640, 480}},
        // A minimum above the maximum is written as it stands.
        {500, 400, 100, 50, {500, 400}, {100, 50}},
        // Fractions are cut toward zero.
        {12.7, 0.9, 1.5, 2.9, {12, 0}, {1, 2}},
    };
    for (const auto& c : cases) {
        const tk::Id w = window(400, 300);
        EXPECT_EQ(limit(w, c.x, c.y, c.cx, c.cy), w);
        EXPECT_EQ(procedure_of(w), LS_SetLimits);
        const Limits got = ask(w);
        EXPECT_EQ(got.min, c.min) << "case with minimum " << c.min;
        EXPECT_EQ(got.max, c.max) << "case with maximum " << c.max;
        // The window's own procedure gets the message once, the limits
        // already written.
        ASSERT_EQ(count(tk::getHandle(w), WM_GETMINMAXINFO), 1);
        EXPECT_EQ(seen.back().info.ptMinTrackSize, c.min);
        EXPECT_EQ(seen.back().info.ptMaxTrackSize, c.max);
        seen.clear();
    }
}

TEST_F(Limiter, TwoWindowsKeepTheirOwnLimits) {
    const tk::Id first = window(400, 300), second = window(400, 300);
    limit(first, 300, 200, 0, 0);
    limit(second, 100, 80, 640, 480);
    EXPECT_EQ(ask(first).min, (POINT{300, 200}));
    EXPECT_EQ(ask(first).max, (POINT{9999, 9999}));
    EXPECT_EQ(ask(second).min, (POINT{100, 80}));
    EXPECT_EQ(ask(second).max, (POINT{640, 480}));
}

TEST_F(Limiter, AResizeIsHeldBetweenTheLimits) {
    const tk::Id w = window(400, 300);
    limit(w, 300, 200, 500, 450);
    const struct {
        int width, height;         // asked of MoveWindow
        int got_width, got_height; // the window's size afterwards
    } cases[] = {{100, 50, 300, 200}, {800, 900, 500, 450}, {420, 330, 420, 330}, {100, 900, 300, 450}};
    for (const auto& c : cases) {
        MoveWindow(tk::getHandle(w), 10, 10, c.width, c.height, TRUE);
        const tk::Rect r = tk::getRect(w);
        EXPECT_EQ(r.width, c.got_width) << "asked " << c.width << " x " << c.height;
        EXPECT_EQ(r.height, c.got_height) << "asked " << c.width << " x " << c.height;
    }
    // Without the limits the same request is taken as it is.
    SendMessageA(tk::getHandle(w), WM_CLOSE, 0, 0);
    SetWindowPos(tk::getHandle(w), nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(tk::getRect(w).width, 150);
    EXPECT_EQ(tk::getRect(w).height, 100);
}

TEST_F(Limiter, OtherMessagesReachTheWindowUnchangedWithTheirResult) {
    const tk::Id w = window(400, 300);
    const HWND hwnd = tk::getHandle(w);
    limit(w, 300, 200, 0, 0);
    EXPECT_EQ(SendMessageA(hwnd, ASK, 11, 22), ANSWER);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, hwnd);
    EXPECT_EQ(seen[0].message, ASK);
    EXPECT_EQ(seen[0].wParam, 11u);
    EXPECT_EQ(seen[0].lParam, 22);

    // The toolkit's own handling still runs behind the limiter.
    char caption[] = "New caption";
    EXPECT_EQ(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption)), TRUE);
    EXPECT_EQ(tk::getText(w), "New caption");
    EXPECT_EQ(count(hwnd, WM_SETTEXT), 1);
}

TEST_F(Limiter, CloseTakesTheLimiterOffAndReachesTheWindowOnce) {
    const tk::Id w = window(400, 300);
    const HWND hwnd = tk::getHandle(w);
    limit(w, 300, 200, 0, 0);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(count(hwnd, WM_CLOSE), 1);
    EXPECT_EQ(procedure_of(w), own_procedure);
    EXPECT_EQ(ask(w).min, (POINT{7, 7}));
    EXPECT_EQ(ask(w).max, (POINT{7, 7}));
    // The record keeps the procedure it put back.
    EXPECT_EQ(size_limits[w].saved_procedure, own_procedure);

    // Limited again, with its own procedure saved again.
    limit(w, 100, 100, 200, 200);
    EXPECT_EQ(procedure_of(w), LS_SetLimits);
    EXPECT_EQ(size_limits[w].saved_procedure, own_procedure);
    EXPECT_EQ(ask(w).max, (POINT{200, 200}));
}

TEST_F(Limiter, ASecondLimitOnlyReplacesTheLimits) {
    const tk::Id w = window(400, 300);
    const HWND hwnd = tk::getHandle(w);
    limit(w, 300, 200, 0, 0);
    limit(w, 50, 60, 700, 800);
    EXPECT_EQ(size_limits[w].saved_procedure, own_procedure);
    EXPECT_EQ(ask(w).min, (POINT{50, 60}));
    EXPECT_EQ(ask(w).max, (POINT{700, 800}));
    // Once for each of the two questions: the limiter is in the chain once.
    EXPECT_EQ(count(hwnd, WM_GETMINMAXINFO), 2);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(count(hwnd, WM_CLOSE), 1);
    EXPECT_EQ(procedure_of(w), own_procedure);
}

TEST_F(Limiter, AProcedurePutInFrontOfTheLimiterStaysInFront) {
    const tk::Id w = window(400, 300);
    const HWND hwnd = tk::getHandle(w);
    limit(w, 300, 200, 0, 0);
    below_later = reinterpret_cast<WNDPROC>(
        SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(later_procedure)));
    later_calls = 0;
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(later_calls, 1);
    EXPECT_EQ(count(hwnd, WM_CLOSE), 1);
    EXPECT_EQ(procedure_of(w), later_procedure);
    // The limiter only passes messages on now.
    EXPECT_EQ(ask(w).min, (POINT{7, 7}));
    EXPECT_EQ(SendMessageA(hwnd, ASK, 1, 2), ANSWER);

    // Limited again, it takes up its limits where it stands in the chain.
    limit(w, 120, 130, 0, 0);
    EXPECT_EQ(procedure_of(w), later_procedure);
    EXPECT_EQ(ask(w).min, (POINT{120, 130}));
    EXPECT_EQ(count(hwnd, WM_GETMINMAXINFO), 2);
}

// A handle is a slot in the low word and the slot's reuse count in the high
// word, which runs from 1 to 0xFFFE and round again; a freed slot is the next
// one handed out. Menus take their handles from the same slots as windows, at
// far less cost, so they bring the count of a destroyed window's slot round
// to the one just before its handle.
tk::Id window_with_handle_of(HWND gone) {
    const UINT_PTR value = reinterpret_cast<UINT_PTR>(gone);
    const UINT_PTR count = value >> 16;
    const UINT_PTR before = (value & 0xFFFF) | ((count == 1 ? 0xFFFE : count - 1) << 16);
    for (int round = 0; round < 0x10000; ++round) {
        const HMENU menu = CreateMenu();
        DestroyMenu(menu);
        if (reinterpret_cast<UINT_PTR>(menu) == before) break;
    }
    const tk::Id w = tk::create(tk::Class::WINDOW, "Limited", 0, 50, 50, 400, 300, 0);
    const HWND hwnd = tk::getHandle(w);
    toolkit_procedures[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(own_procedure)));
    return w;
}

TEST_F(Limiter, ALaterWindowWithTheSameHandleIsLimitedByItsOwnRecord) {
    const struct {
        const char* how;
        bool closed;  // taken off by WM_CLOSE before the window is destroyed
    } cases[] = {{"destroyed while limited", false}, {"closed, then destroyed", true}};
    for (const auto& c : cases) {
        const tk::Id w = window(400, 300);
        const HWND hwnd = tk::getHandle(w);
        limit(w, 300, 200, 0, 0);
        if (c.closed) SendMessageA(hwnd, WM_CLOSE, 0, 0);
        tk::destroy(w);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(size_limits[w].handle, nullptr) << c.how;
        EXPECT_FALSE(size_limits[w].limited) << c.how;

        const tk::Id later = window_with_handle_of(hwnd);
        ASSERT_EQ(tk::getHandle(later), hwnd) << "the handle came round again";
        // Not limited by the old record.
        EXPECT_EQ(ask(later).min, (POINT{7, 7})) << c.how;
        EXPECT_EQ(procedure_of(later), own_procedure) << c.how;
        // Limited, it takes its own limits.
        limit(later, 100, 80, 640, 480);
        EXPECT_EQ(ask(later).min, (POINT{100, 80})) << c.how;
        EXPECT_EQ(ask(later).max, (POINT{640, 480})) << c.how;
        seen.clear();
        EXPECT_EQ(SendMessageA(hwnd, ASK, 3, 4), ANSWER) << c.how;
        ASSERT_EQ(seen.size(), 1u) << c.how;
        EXPECT_EQ(seen[0].hwnd, hwnd);
        tk::destroy(later);
    }
}

// Below 1, or so large that the table would need one element more than an
// id can count: no table can hold them.
TEST_F(Limiter, IdsBelowOneOrAtTheLargestAreRefused) {
    for (tk::Id id : {0, -1, -7, INT_MAX}) EXPECT_THROW(limit(id, 100, 100, 0, 0), std::out_of_range) << id;
    EXPECT_TRUE(size_limits.empty());
}

}  // namespace
