// Picture buttons, pictures read from XPM text, month calendars and their
// dates, and the focus leaving controls, through real windows and messages.
#include "support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using support::Call;
using support::calls;
using support::record;
using tk::Class;
using tk::Event;

namespace {

class Calendars : public support::WithWindow {};

TEST(Xpm, ReadsTheColoursInOrderAndThePixelsAsPaletteIndices) {
    // The first line gives width 3, height 2, three colours and one character a pixel. The third
    // colour's key is a blank, so the row "a. " ends in a real pixel, index 2, and must not be
    // trimmed.
    const tk::Pixmap p = tk::parseXpm({"3 2 3 1", "a c #FF0000", ".        c #00ff80", "  c #0000FF", "a. ", "  a"});
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.palette, (std::vector<COLORREF>{RGB(0xFF, 0, 0), RGB(0, 0xFF, 0x80), RGB(0, 0, 0xFF)}));
    EXPECT_EQ(p.rows, (std::vector<std::vector<int>>{{0, 1, 2}, {2, 2, 0}}));
    // Two characters a pixel.
    const tk::Pixmap wide = tk::parseXpm({"2 1 2 2", "ab c #000000", "b  c #FFFFFF", "b ab"});
    // Split in twos, the row is "b " and "ab", the second and the first colour.
    EXPECT_EQ(wide.rows, (std::vector<std::vector<int>>{{1, 0}}));
}

TEST(Xpm, RefusesWhatItCannotRead) {
    // Apart from the empty input, each case is a small picture with the fault its remark names;
    // the header line labels a failure.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"2 1 1"},                                       // a header short of a number
        {"2 1 1 1 9", "a c #000000", "aa"},              // and one too many
        {"x 1 1 1", "a c #000000", "aa"},                // not a number
        {"0 1 1 1", "a c #000000", ""},                  // no width
        {"2 1 0 1", "aa"},                               // no colours
        {"99999 1 1 1", "a c #000000", "a"},             // too wide for a picture
        {"2 1 1 1", "a c #000000"},                      // a row missing
        {"2 1 1 1", "a c #000000", "aa", "aa"},          // a row too many
        {"2 1 1 1", "a c #00000", "aa"},                 // five digits
        {"2 1 1 1", "a c #00000G", "aa"},                // not hexadecimal
        {"2 1 1 1", "a c 000000", "aa"},                 // no "#"
        {"2 1 1 1", "a s #000000", "aa"},                // not a colour
        {"2 1 1 1", "a c #000000 extra", "aa"},          // more after the colour
        {"2 1 2 1", "a c #000000", "a c #FFFFFF", "aa"}, // one key, two colours
        {"2 1 1 1", "a c #000000", "a"},                 // a row too short
        {"2 1 1 1", "a c #000000", "aaa"},               // a row too long
        {"2 1 1 1", "a c #000000", "ab"},                // a key without a colour
        {"2 1 1 2", "a", "aaaa"},                        // a key shorter than a pixel
    };
    for (const auto& lines : cases)
        EXPECT_THROW(tk::parseXpm(lines), std::invalid_argument) << (lines.empty() ? "" : lines[0]);
}

TEST(Xpm, ABitmapHoldsThePixelsAsTheyWere) {
    // The third colour has three different bytes, so swapping red and blue on the way into the
    // bitmap would show.
    const tk::Pixmap p = tk::parseXpm({"3 2 3 1", "r c #FF0000", "g c #00FF00", "b c #123456", "rgb", "bbr"});
    HBITMAP bitmap = tk::bitmapFromPixels(p);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO info{};
    // The negative height asks for the rows from the top down, matching the order in p.rows. At 32
    // bits a pixel a row needs no padding, so six numbers hold the picture.
    info.bmiHeader = {sizeof info.bmiHeader, 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> bits(6);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    // The top byte is not part of the colour, so it is cleared before comparing.
    for (std::uint32_t& b : bits) b &= 0xFFFFFF;
    EXPECT_EQ(bits, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x123456, 0x123456, 0x123456, 0xFF0000}));

    tk::Pixmap wrong = p;
    // The palette has three colours, so 2 is the highest valid index.
    wrong.rows[1][2] = 3;
    EXPECT_THROW(tk::bitmapFromPixels(wrong), std::invalid_argument);
    wrong = p;
    // The first row now has two pixels where the width says 3.
    wrong.rows[0].pop_back();
    EXPECT_THROW(tk::bitmapFromPixels(wrong), std::invalid_argument);
}

TEST(Dates, TextIsMonthDayAndTwoDigitYear) {
    struct Case {
        tk::Date date;
        const char* text;
    };
    // The fields are year, month, weekday and day, and the weekday does not reach the text: {2005,
    // 3, 1, 7} is Monday, March 7. Month and day are not padded, while the year keeps two digits,
    // so 2000 ends in 00 and 1601 in 01.
    const Case cases[] = {
        {{2005, 3, 1, 7}, "3/7/05"},   {{2010, 12, 6, 25}, "12/25/10"}, {{2000, 1, 6, 1}, "1/1/00"},
        {{1999, 10, 0, 31}, "10/31/99"}, {{1601, 1, 1, 1}, "1/1/01"},
    };
    for (const Case& c : cases) EXPECT_EQ(tk::dateText(c.date), c.text);
}

TEST_F(Calendars, APictureButtonShowsItsBitmapHasItsHintAndIsClicked) {
    // The handle is passed to createEx as a number and must come back from the button unchanged
    // below.
    HBITMAP bitmap = tk::bitmapFromPixels(tk::parseXpm({"2 2 1 1", "x c #FF0000", "xx", "xx"}));
    tk::Id button = tk::createEx(Class::PICTUREBUTTON, tk::Hinted{"", "Pick one..."}, window, 10, 10, 28, 28,
                                 reinterpret_cast<INT_PTR>(bitmap), 0);
    // A second button without a hint shows that the first one's hint is not shared, and that the
    // text keeps its ampersand.
    tk::Id plain = tk::createEx(Class::PUSHBUTTON, tk::Hinted{"&Plain", ""}, window, 50, 10, 60, 28, 0, 0);
    const HWND h = tk::getHandle(button);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(h, BM_GETIMAGE, IMAGE_BITMAP, 0)), bitmap);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & BS_BITMAP);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(tk::controlFamily(button), tk::FAMILY_BUTTON);
    EXPECT_EQ(tk::hint(button), "Pick one...");
    EXPECT_EQ(tk::hint(plain), "");
    EXPECT_EQ(tk::getText(plain), "&Plain");
    tk::registerHandler(button, Event::Click, record<1>);
    // BM_CLICK acts as a press and release and is handled before SendMessage returns, so the call
    // can be checked without pumping messages.
    SendMessageA(h, BM_CLICK, 0, 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{button, Event::Click, {}, 1}}));
}

// The calendar's parent hears of a pick as Windows tells it.
void notify(tk::Id calendar, UINT code, const SYSTEMTIME& day) {
    // Sent by hand because no mouse is there to pick a day. The message goes to the parent, as a
    // real notification would, and names the calendar by handle and id.
    NMSELCHANGE n{};
    n.nmhdr.hwndFrom = tk::getHandle(calendar);
    n.nmhdr.idFrom = UINT_PTR(calendar);
    n.nmhdr.code = code;
    // A single day is a range that starts and ends on the same date.
    n.stSelStart = n.stSelEnd = day;
    SendMessageA(GetParent(n.nmhdr.hwndFrom), WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

TEST_F(Calendars, ACalendarRaisesChangeWithTheDayPickedAndWithoutWhenTheSelectionMoves) {
    tk::Id calendar = tk::create(Class::MONTHCALENDAR, "", window, 10, 10, 250, 200, 0);
    char name[32] = "";
    GetClassNameA(tk::getHandle(calendar), name, sizeof name);
    EXPECT_STREQ(name, "SysMonthCal32");
    EXPECT_EQ(tk::controlFamily(calendar), tk::FAMILY_COMMON);
    tk::registerHandler(calendar, Event::Change, record<1>);
    // The weekday is left at 0, yet the selection read back below must have 6, a Saturday, so it
    // cannot simply be this structure returned.
    SYSTEMTIME day{};
    day.wYear = 2010;
    day.wMonth = 12;
    day.wDay = 25;
    // Setting the selection by message raises no Change, although the handler is already
    // registered: the expected calls are just the two that come from notify.
    ASSERT_TRUE(tk::sendMessage(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day)));
    EXPECT_EQ(tk::calendarSelection(calendar), (tk::Date{2010, 12, 6, 25}));
    // A moved selection raises Change without arguments, a pick raises it with year, month and
    // day, and the request for day states raises nothing.
    notify(calendar, MCN_SELCHANGE, day);
    notify(calendar, MCN_SELECT, day);
    notify(calendar, MCN_GETDAYSTATE, day);
    EXPECT_EQ(calls(), (std::vector<Call>{{calendar, Event::Change, {}, 1},
                                          {calendar, Event::Change, {2010, 12, 25}, 1}}));
}

TEST_F(Calendars, LostFocusComesWhenTheFocusLeavesAControlAndEachWindowAroundIt) {
    tk::openWindow(window);
    tk::Id first = tk::create(Class::EDITTEXT, "", window, 10, 10, 100, 20, 0);
    tk::Id panel = tk::create(Class::WINDOW, "", window, 10, 40, 200, 100, WS_CHILD | WS_VISIBLE);
    tk::Id inner = tk::create(Class::EDITTEXT, "", panel, 10, 10, 100, 20, 0);
    // With 0 as its parent this is a second top-level window, so focus can leave the first one
    // altogether.
    tk::Id other = tk::create(Class::WINDOW, "Other", 0, 600, 100, 200, 100, 0);
    tk::Id away = tk::create(Class::EDITTEXT, "", other, 10, 10, 100, 20, 0);
    tk::openWindow(other);
    // One handler on each window and control, so an event too many shows up as well as a missing
    // one.
    tk::registerHandler({window, first, panel, inner, other, away}, Event::LostFocus, record<1>);
    struct Case {
        tk::Id from, to;
        std::vector<tk::Id> lost;
    };
    // The lost list runs from the control outwards and stops at the first window that still holds
    // the new focus. From inner to first, inner and panel lose it but window does not; from inner
    // to away, window loses it too.
    const Case cases[] = {
        {first, inner, {first}},                 // into a panel of the same window
        {inner, first, {inner, panel}},          // out of the panel
        {window, first, {}},                     // from a window to its own control
        {inner, away, {inner, panel, window}},   // to another window
        {away, window, {away, other}},           // back, to the window itself
        {first, panel, {first}},                 // to a window inside
    };
    for (const Case& c : cases) {
        SetFocus(tk::getHandle(c.from));
        // Setting up the start can itself raise LostFocus. Pumping first lets queued events
        // arrive, so that clearing the calls removes them and the case records just its own move.
        support::pump();
        // Asserted because the expected calls mean nothing if the system did not grant the focus.
        ASSERT_EQ(GetFocus(), tk::getHandle(c.from));
        calls().clear();
        SetFocus(tk::getHandle(c.to));
        support::pump();
        ASSERT_EQ(GetFocus(), tk::getHandle(c.to));
        std::vector<Call> expected;
        for (tk::Id id : c.lost) expected.push_back({id, Event::LostFocus, {}, 1});
        EXPECT_EQ(calls(), expected) << "from " << c.from << " to " << c.to;
    }
    // It is not a child of window and would not be destroyed along with it.
    tk::destroy(other);
}

}  // namespace
