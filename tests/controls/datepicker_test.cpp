// The date picker driven as a user drives it: real clicks on its button, on
// the days and arrows of the popup's calendar and on another window, real
// keys into its edit. The popup runs its own modal loop, so what happens
// while it is open is done from inside that loop, step by step at timer ticks.
#include "controls/datepicker.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/controls/support.h"

using namespace controls;
using support::Box;
using support::box_of;

namespace {

// Runs the handlers' messages and the real input that reaches the program
// until done holds, or gives up after a bound that only a fault reaches.
void run_until(const std::function<bool()>& done) {
    for (int round = 0; round < 1000 && !done(); ++round) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// One step of a user's script: it acts once ready holds.
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
};
std::vector<Step> script;
std::size_t next_step = 0;
int ticks = 0;

bool popup_open() { return IsWindowVisible(tk::getHandle(calendar_popup)) != 0; }

// A timer tick, inside whatever loop runs (the popup's among them). Every
// script ends with the popup closed.
void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD) {
    ++ticks;
    if (next_step < script.size() && script[next_step].ready()) script[next_step++].act();
    const bool finished = next_step == script.size() && !popup_open();
    if (!finished && ticks < 500) return;
    KillTimer(nullptr, timer);
    if (finished) return;
    if (next_step < script.size())
        ADD_FAILURE() << "step " << next_step << " of the script never became ready";
    else
        ADD_FAILURE() << "the popup stayed open after the script";
    // A popup left open would keep the test in its loop for good.
    tk::closeWindow(calendar_popup);
}

void play(std::vector<Step> steps) {
    script = std::move(steps);
    next_step = 0;
    ticks = 0;
    SetTimer(nullptr, 0, 20, tick);
}

void click_screen(int x, int y) {
    SetCursorPos(x, y);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// A click in the middle of a control.
void click(tk::Id control) {
    const tk::Rect r = tk::getClientRect(control);
    const tk::Point p = tk::clientToScreen(control, r.width / 2, r.height / 2);
    click_screen(p.x, p.y);
}

void type(const std::string& letters) {
    for (char c : letters) {
        const BYTE key = BYTE(std::toupper(static_cast<unsigned char>(c)));
        keybd_event(key, 0, 0, 0);
        keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    }
}

// The middle of the first part of the calendar where hit testing finds what
// matches, in screen coordinates; {-1, -1} when nothing does.
tk::Point find_in_calendar(const std::function<bool(const MCHITTESTINFO&)>& match) {
    const HWND calendar = tk::getHandle(popup_calendar);
    RECT client{};
    GetClientRect(calendar, &client);
    int left = -1, top = -1, right = -1, bottom = -1;
    for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2) {
            MCHITTESTINFO hit{};
            hit.cbSize = sizeof hit;
            hit.pt = {x, y};
            SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (!match(hit)) continue;
            if (left < 0) left = right = x, top = bottom = y;
            // The same cell: a rectangle grown from its first point.
            if (y <= top + 40 && x <= left + 40) right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (left < 0) return {-1, -1};
    return tk::clientToScreen(popup_calendar, (left + right) / 2, (top + bottom) / 2);
}

tk::Point day_in_calendar(int year, int month, int day) {
    return find_in_calendar([&](const MCHITTESTINFO& hit) {
        return hit.uHit == MCHT_CALENDARDATE && hit.st.wYear == year && hit.st.wMonth == month && hit.st.wDay == day;
    });
}

void show_in_calendar(int year, int month, int day) {
    SYSTEMTIME date{};
    date.wYear = WORD(year);
    date.wMonth = WORD(month);
    date.wDay = WORD(day);
    tk::sendMessage(popup_calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
}

// What the calendar's Change and the buttons' Click brought, after the
// picker's own handlers.
std::vector<tk::Params> changes;
int clicks_done = 0;
void record_change(tk::Id, tk::Event, const tk::Params& params) { changes.push_back(params); }
void record_click(tk::Id, tk::Event, const tk::Params&) { ++clicks_done; }

// A window of 500 x 300 with its top-left corner on the screen at (100, 100)
// and, far from it, a window that is none of the program's: a user clicks
// there to take the focus away from the popup.
class DatePicker : public ::testing::Test {
protected:
    void SetUp() override {
        controls_startup();
        window = tk::create(tk::Class::WINDOW, "Pickers", 0, 100, 100, 500, 300, WS_POPUP | WS_BORDER);
        tk::openWindow(window);
        static const ATOM plain = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = "Elsewhere";
            return RegisterClassA(&wc);
        }();
        elsewhere = CreateWindowExA(0, MAKEINTATOM(plain), "Elsewhere", WS_POPUP | WS_VISIBLE | WS_BORDER, 900, 800,
                                    200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        changes.clear();
        clicks_done = 0;
        tk::registerHandler(popup_calendar, tk::Event::Change, record_change);
        support::pump();
    }
    // Windows are left to the end of the process: hiding or destroying a shown
    // window costs Wine a wait for the X server.

    tk::Id picker(int x, int y, int cx, int cy) {
        const tk::Id edit = create_control(datepicker_type, "", window, x, y, cx, cy, 0, 0);
        tk::registerHandler(picker_buttons.at(edit), tk::Event::Click, record_click);
        support::pump();
        return edit;
    }

    // Clicks the picker's button and plays the steps inside the popup; returns
    // once the button's handlers are done, the popup closed again.
    void open_and_play(tk::Id edit, std::vector<Step> steps) {
        const int before = clicks_done;
        play(std::move(steps));
        click(picker_buttons.at(edit));
        run_until([&] { return clicks_done > before; });
        ASSERT_EQ(clicks_done, before + 1) << "the button's Click never returned";
        EXPECT_FALSE(popup_open());
        EXPECT_EQ(current_button, 0);
    }

    // A step that picks a day with a click, once the popup is open. The
    // calendar first shows another day of that month, so the click decides.
    Step pick(int year, int month, int day) {
        return {popup_open, [=] {
                    show_in_calendar(year, month, day == 1 ? 2 : 1);
                    const tk::Point p = day_in_calendar(year, month, day);
                    ASSERT_GE(p.x, 0) << "no cell of the calendar shows " << month << "/" << day << "/" << year;
                    click_screen(p.x, p.y);
                }};
    }
    Step click_elsewhere() {
        return {popup_open, [this] {
                    RECT r{};
                    GetWindowRect(elsewhere, &r);
                    click_screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                }};
    }

    tk::Id window = 0;
    HWND elsewhere = nullptr;
};

TEST_F(DatePicker, TheEditTakesThePickersAreaLessTheButtonWhichIsCentredOnIt) {
    struct Case {
        int x, y, cx, cy;
        Box edit, button;
    };
    const Case cases[] = {
        {10, 10, 200, 20, {10, 10, 170, 20}, {182, 6, 28, 28}},
        {10, 10, 200, 21, {10, 10, 170, 21}, {182, 6, 28, 28}},  // the middle rounded down
        {0, 40, 100, 30, {0, 40, 70, 30}, {72, 41, 28, 28}},
        {20, 100, 150, 40, {20, 100, 120, 40}, {142, 106, 28, 28}},
    };
    for (const Case& c : cases) {
        const tk::Id edit = picker(c.x, c.y, c.cx, c.cy);
        const tk::Id button = picker_buttons.at(edit);
        EXPECT_EQ(box_of(edit), c.edit) << "picker at " << c.x << ", " << c.y;
        EXPECT_EQ(box_of(button), c.button) << "picker at " << c.x << ", " << c.y;
        EXPECT_EQ(tk::findParent(edit), window);
        EXPECT_EQ(tk::findParent(button), window);
        EXPECT_EQ(tk::controlFamily(edit), tk::FAMILY_EDIT);
        EXPECT_EQ(tk::hint(button), "Select A Date...");
        EXPECT_EQ(tk::getText(button), "");
        EXPECT_FALSE(popup_open());
    }
    // One entry per picker, at its edit's id; zeros elsewhere.
    int entries = 0;
    for (tk::Id b : picker_buttons) entries += b != 0;
    EXPECT_EQ(entries, 4);
}

TEST_F(DatePicker, TheCaptionStyleAndExtendedStyleGoToTheEdit) {
    const tk::Id edit = create_control(datepicker_type, "1/2/03", window, 10, 10, 200, 24, ES_UPPERCASE,
                                       Extended{WS_EX_CLIENTEDGE});
    EXPECT_EQ(tk::getText(edit), "1/2/03");
    EXPECT_TRUE(GetWindowLongA(tk::getHandle(edit), GWL_STYLE) & ES_UPPERCASE);
    EXPECT_TRUE(GetWindowLongA(tk::getHandle(edit), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(DatePicker, ThePopupIsAFramedWindowWithoutTitleHoldingTheCalendar) {
    const HWND popup = tk::getHandle(calendar_popup);
    const LONG style = GetWindowLongA(popup, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_DLGFRAME);
    EXPECT_EQ(style & WS_CAPTION, WS_DLGFRAME);  // a frame, no title bar
    EXPECT_EQ(tk::getText(calendar_popup), "Select A Date");
    EXPECT_EQ(tk::findParent(calendar_popup), 0);
    EXPECT_EQ(tk::getCtlSize(calendar_popup), (std::vector<int>{280, 230}));
    EXPECT_EQ(box_of(popup_calendar), (Box{10, 10, 250, 200}));
    char cls[64] = "";
    GetClassNameA(tk::getHandle(popup_calendar), cls, sizeof cls);
    EXPECT_STREQ(cls, "SysMonthCal32");
}

TEST_F(DatePicker, APickedDayIsWrittenIntoTheEditAndClosesThePopup) {
    struct Case {
        int year, month, day;
        const char* text;
        int day_of_week;
    };
    const Case cases[] = {
        {2005, 3, 7, "3/7/05", 1},
        {2010, 12, 25, "12/25/10", 6},
        {2000, 1, 1, "1/1/00", 6},
        {1999, 10, 31, "10/31/99", 0},
    };
    const tk::Id edit = picker(10, 10, 200, 24);
    for (const Case& c : cases) {
        changes.clear();
        open_and_play(edit, {pick(c.year, c.month, c.day)});
        EXPECT_EQ(tk::getText(edit), c.text);
        EXPECT_EQ(tk::calendarSelection(popup_calendar), (tk::Date{c.year, c.month, c.day_of_week, c.day}));
        // The pick came as a Change with the day, after any without.
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), (tk::Params{c.year, c.month, c.day}));
    }
}

TEST_F(DatePicker, ThePopupOpensAtTheTopRightCornerOfTheButtonClicked) {
    const tk::Id first = picker(10, 10, 200, 24), second = picker(200, 150, 120, 30);
    for (tk::Id edit : {first, second, first}) {
        const tk::Id button = picker_buttons.at(edit);
        const tk::Rect b = tk::getRect(button);
        const tk::Point corner = tk::clientToScreen(window, b.right, b.top);
        tk::Rect seen{};
        tk::Id serving = 0;
        open_and_play(edit, {{popup_open,
                              [&] {
                                  seen = tk::getRect(calendar_popup);
                                  serving = current_button;
                              }},
                             click_elsewhere()});
        EXPECT_EQ(seen.left, corner.x);
        EXPECT_EQ(seen.top, corner.y);
        EXPECT_EQ(seen.width, 280);
        EXPECT_EQ(seen.height, 230);
        EXPECT_EQ(serving, button);
    }
}

TEST_F(DatePicker, TheDateGoesIntoTheEditOfThePickerWhoseButtonWasClicked) {
    const tk::Id first = picker(10, 10, 200, 24), second = picker(10, 60, 200, 24);
    tk::setText(first, "first");
    tk::setText(second, "second");
    open_and_play(second, {pick(2005, 3, 7)});
    EXPECT_EQ(tk::getText(first), "first");
    EXPECT_EQ(tk::getText(second), "3/7/05");
    open_and_play(first, {pick(2010, 12, 25)});
    EXPECT_EQ(tk::getText(first), "12/25/10");
    EXPECT_EQ(tk::getText(second), "3/7/05");
}

TEST_F(DatePicker, ThePopupOpensWithTheSelectionItHadWhenItClosedWhateverTheEditHolds) {
    const tk::Id first = picker(10, 10, 200, 24), second = picker(10, 60, 200, 24);
    open_and_play(first, {pick(2005, 3, 7)});
    tk::setText(second, "12/25/10");
    tk::Date shown{};
    open_and_play(second, {{popup_open, [&] { shown = tk::calendarSelection(popup_calendar); }}, click_elsewhere()});
    EXPECT_EQ(shown, (tk::Date{2005, 3, 1, 7}));
    EXPECT_EQ(tk::getText(second), "12/25/10");
    // Closed by losing the focus, it keeps that selection for the next time.
    open_and_play(first, {{popup_open, [&] { shown = tk::calendarSelection(popup_calendar); }}, click_elsewhere()});
    EXPECT_EQ(shown, (tk::Date{2005, 3, 1, 7}));
}

TEST_F(DatePicker, BrowsingToAnotherMonthLeavesThePopupOpenAndTheEditAsItWas) {
    const tk::Id edit = picker(10, 10, 200, 24);
    tk::setText(edit, "kept");
    bool open_after_browsing = false;
    std::string text_after_browsing;
    tk::Point previous{-1, -1};
    open_and_play(edit, {{popup_open,
                          [&] {
                              show_in_calendar(2005, 3, 7);
                              previous = find_in_calendar(
                                  [](const MCHITTESTINFO& hit) { return hit.uHit == MCHT_TITLEBTNPREV; });
                              ASSERT_GE(previous.x, 0) << "the calendar shows no previous-month arrow";
                              click_screen(previous.x, previous.y);
                          }},
                         {[] { return !changes.empty(); },
                          [&] {
                              open_after_browsing = popup_open();
                              text_after_browsing = tk::getText(edit);
                          }},
                         click_elsewhere()});
    EXPECT_TRUE(open_after_browsing);
    EXPECT_EQ(text_after_browsing, "kept");
    // Only moves of the selection, never a pick.
    for (const tk::Params& p : changes) EXPECT_TRUE(p.empty());
    EXPECT_EQ(tk::calendarSelection(popup_calendar).month, 2);
    EXPECT_EQ(tk::getText(edit), "kept");
}

TEST_F(DatePicker, ThePopupClosesWhenItLosesTheFocusAndTheEditKeepsWhatWasTyped) {
    const tk::Id edit = picker(10, 10, 200, 24);
    click(edit);
    run_until([&] { return GetFocus() == tk::getHandle(edit); });
    ASSERT_EQ(GetFocus(), tk::getHandle(edit));
    type("hello");
    run_until([&] { return tk::getText(edit) == "hello"; });
    ASSERT_EQ(tk::getText(edit), "hello");
    open_and_play(edit, {click_elsewhere()});
    EXPECT_EQ(tk::getText(edit), "hello");
    EXPECT_TRUE(changes.empty());
    // The popup opens again after that.
    open_and_play(edit, {pick(2005, 3, 7)});
    EXPECT_EQ(tk::getText(edit), "3/7/05");
}

// Some systems' calendars take the focus at a click: the popup loses it to
// its own calendar then, and must stay open for the pick.
TEST_F(DatePicker, TheFocusMovingIntoThePopupsCalendarLeavesItOpen) {
    const tk::Id edit = picker(10, 10, 200, 24);
    tk::setText(edit, "kept");
    bool open_with_focus_inside = false;
    const auto focus_calendar = [] { SetFocus(tk::getHandle(popup_calendar)); };
    const auto focus_is_inside = [] { return GetFocus() == tk::getHandle(popup_calendar); };
    open_and_play(edit, {{popup_open, focus_calendar},
                         {focus_is_inside, [&] { open_with_focus_inside = popup_open(); }},
                         pick(2005, 3, 7)});
    EXPECT_TRUE(open_with_focus_inside);
    EXPECT_EQ(tk::getText(edit), "3/7/05");
    // From the calendar to another window: the popup has lost the focus.
    open_and_play(edit, {{popup_open, focus_calendar}, {focus_is_inside, [] {}}, click_elsewhere()});
    EXPECT_EQ(tk::getText(edit), "3/7/05");
}

TEST_F(DatePicker, AChangeWhileThePopupIsClosedDoesNothing) {
    const tk::Id edit = picker(10, 10, 200, 24);
    tk::setText(edit, "as it was");
    for (const tk::Params& params : {tk::Params{2005, 3, 7}, tk::Params{}}) {
        tk::invokeHandlers(popup_calendar, tk::Event::Change, params);
        tk::invokeHandlers(calendar_popup, tk::Event::LostFocus, {});
        EXPECT_EQ(tk::getText(edit), "as it was");
        EXPECT_FALSE(popup_open());
    }
}

// The calendar sheet's colours by key; the blank is the button's face.
COLORREF colour_of(char key, COLORREF face) {
    switch (key) {
        case '+': return RGB(0, 0, 0);
        case '@': return RGB(0xC0, 0xC0, 0xC0);
        case '$': return RGB(0x80, 0x80, 0x80);
        case '%': return RGB(0xFF, 0, 0);
        case '#': return RGB(0, 0, 0xFF);
        case '.': return RGB(0xFF, 0xFF, 0xFF);
        default: return face;
    }
}

// The sheet as a user sees it: a white top and left edge, black right and
// bottom edges, a blue title, grey ruling, one day in red.
const char* const sheet[24] = {
    "                        ", "                        ", "                        ", "                        ",
    " .....................+ ", " .@@@@@###########@@@@+ ", " .@@@@@@@@@@@@@@@@@@@@+ ", " .$$$$$$$$$$$$$$$$$$$$+ ",
    " ..@$.@$.@$.@$.@$.@$.@+ ", " .@.$@.$@.$@.$@.$@.$@.+ ", " .$$$$$$$$$$$$$$$$$$$$+ ", " ..@$.@$.@$.@$.@$.@$.@+ ",
    " .@.$@.$@.$@.$@.$@.$@.+ ", " .$$$$$$$$$$$$$$$$$$$$+ ", " ..@$.@$.@$.@$.@$%%$..+ ", " .@.$@.$@.$@.$@.$%%$@.+ ",
    " .$$$$$$$$$$$$$$$$$$$$+ ", " ..@$.@$.@$.@$.@$.@$.@+ ", " .@.$@.$@.$@.$@.$@.$@.+ ", " .+++++++++++++++++++++ ",
    "                        ", "                        ", "                        ", "                        ",
};

// Every pixel of a 24 x 24 block (0x00RRGGBB, row by row) against the sheet.
int pixels_unlike_the_sheet(const std::vector<std::uint32_t>& pixels, COLORREF face) {
    int unlike = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const COLORREF c = colour_of(sheet[y][x], face);
            const std::uint32_t want = std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
            unlike += pixels[std::size_t(y * 24 + x)] != want;
        }
    return unlike;
}

// Restores the system's button face however the test ends.
struct FaceColour {
    COLORREF saved = GetSysColor(COLOR_BTNFACE);
    explicit FaceColour(COLORREF colour) {
        const int index = COLOR_BTNFACE;
        SetSysColors(1, &index, &colour);
    }
    ~FaceColour() {
        const int index = COLOR_BTNFACE;
        SetSysColors(1, &index, &saved);
    }
};

TEST_F(DatePicker, TheButtonShowsTheCalendarSheetOnTheButtonFace) {
    const COLORREF faces[] = {RGB(0x20, 0x80, 0x40), RGB(0xC0, 0xC0, 0xC0), RGB(0xF0, 0x0A, 0xB4)};
    for (int round = 0; round < 3; ++round) {
        const COLORREF face = faces[round];
        FaceColour colour(face);
        ASSERT_EQ(GetSysColor(COLOR_BTNFACE), face);
        controls_startup();
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02x%02x%02x", GetRValue(face), GetGValue(face), GetBValue(face));
        EXPECT_EQ(calendar_picture_lines().at(6), std::string("         c #") + digits);

        const tk::Id edit = picker(10, 10 + 40 * round, 200, 30);
        const tk::Id button = picker_buttons.at(edit);
        const HBITMAP shown = reinterpret_cast<HBITMAP>(tk::sendMessage(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_EQ(shown, calendar_picture);

        // The bitmap itself.
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, 24, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> bits(24 * 24);
        HDC screen = GetDC(nullptr);
        ASSERT_EQ(GetDIBits(screen, calendar_picture, 0, 24, bits.data(), &info, DIB_RGB_COLORS), 24);
        ReleaseDC(nullptr, screen);
        for (std::uint32_t& p : bits) p &= 0xFFFFFF;
        EXPECT_EQ(pixels_unlike_the_sheet(bits, face), 0);

        // On the screen: the sheet lies whole on the face, which its blue
        // title bar (row 5, from column 7) locates.
        support::pump();
        const tk::Point corner = tk::clientToScreen(button, 0, 0);
        const std::vector<std::uint32_t> pixels = support::screen_pixels(corner.x, corner.y, 28, 28);
        int title_x = -1, title_y = -1;
        for (int i = 0; i < 28 * 28 && title_x < 0; ++i)
            if (pixels[std::size_t(i)] == 0x0000FF) title_x = i % 28, title_y = i / 28;
        ASSERT_GE(title_x, 7) << "no blue title bar on the button";
        ASSERT_GE(title_y, 5);
        const int left = title_x - 7, top = title_y - 5;
        ASSERT_LE(left + 24, 28);
        ASSERT_LE(top + 24, 28);
        std::vector<std::uint32_t> picture;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) picture.push_back(pixels[std::size_t((top + y) * 28 + left + x)]);
        EXPECT_EQ(pixels_unlike_the_sheet(picture, face), 0);
        // Around the picture, inside the button's frame, lies the same face.
        const std::uint32_t face_pixel = std::uint32_t(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
        EXPECT_EQ(pixels[std::size_t(top * 28 + left)], face_pixel);
        EXPECT_EQ(pixels[std::size_t((top + 23) * 28 + left + 23)], face_pixel);
    }
}

}  // namespace
