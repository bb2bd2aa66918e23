// The syntax-colouring edit: its scan of a text as a table of cases, and real
// rich edits under Wine whose coloured pieces are read back from the screen.
#include "controls/syntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/controls/support.h"

namespace controls {
// Found by GoogleTest where it prints a piece.
static void PrintTo(const Piece& p, std::ostream* out) {
    *out << "(" << p.start << ", " << p.count << ", " << std::hex << p.colour << std::dec << ")";
}
}  // namespace controls

using namespace controls;

namespace {

constexpr COLORREF MAGENTA = 0xFF00FF, BLUE = 0xFF0000, BLACK = 0;

// The record a syntax edit is created with.
SyntaxControl as_created() {
    SyntaxControl r;
    // Group i is drawn in colours[i]: the comment marker in group 0 gives magenta, and words put
    // in group 1 would be blue. Strings are blue too, with no word in any group.
    r.word_groups = {{"--"}, {}, {}};
    r.colours = {MAGENTA, BLUE, BLACK};
    return r;
}

// Each piece is start, count and colour, with start a byte offset into text. Ordinary text gets no
// piece, so an empty list means that nothing is drawn over it.
struct Scan {
    const char* name;
    std::string text;  // as fetched, the closing line end included
    std::vector<Piece> pieces;
};

// In "x -- note\r" the marker is at offset 2 and the piece runs 7 characters, up to but not
// including the line end. An open string differs: "'abc\r" gives a count of 5, because its line
// end belongs to the piece. A TAB belongs to no piece unless a backslash stands before it in a
// string, and the text after it goes on in the same colour as a new piece.
TEST(SyntaxScan, CommentsAndStringsAsCreated) {
    syntax_startup();
    const Scan cases[] = {
        {"empty control", "\r", {}},
        {"words are not drawn", "select name from t\r", {}},
        {"comment to the line end", "x -- note\rnext\r", {{2, 7, MAGENTA}}},
        {"comment on the last line", "a\r-- end\r", {{2, 6, MAGENTA}}},
        {"single minus passed over", "a - b -\r", {}},
        {"a word runs into the marker", "x--y\r", {{1, 3, MAGENTA}}},
        {"quote inside a comment", "-- it's \"so\"\r", {{0, 12, MAGENTA}}},
        {"marker inside a string", "'a -- b' c\r", {{0, 8, BLUE}}},
        {"apostrophe string over double quotes", "'say \"hi\"' x\r", {{0, 10, BLUE}}},
        {"double-quoted string over apostrophes", "\"it's\" x\r", {{0, 6, BLUE}}},
        {"strings back to back", "'a''b'\r", {{0, 3, BLUE}, {3, 3, BLUE}}},
        {"different quotes back to back", "'a'\"b\"\r", {{0, 3, BLUE}, {3, 3, BLUE}}},
        {"an open string ends at its line end", "'abc\rdef\r", {{0, 5, BLUE}}},
        {"backslash keeps the string open", "'a\\'b' c\r", {{0, 6, BLUE}}},
        {"backslash before the line end", "'a\\\r'b'\r", {{0, 4, BLUE}, {4, 3, BLUE}}},
        {"backslash outside strings", "\\ \\' x'\r", {{3, 4, BLUE}}},
        {"backslash keeps a TAB in the piece", "'a\\\tb'\r", {{0, 6, BLUE}}},
        {"TAB splits a comment", "--a\tb\r", {{0, 3, MAGENTA}, {4, 1, MAGENTA}}},
        {"TAB splits a string", "'a\tb'\r", {{0, 2, BLUE}, {3, 2, BLUE}}},
        {"two TABs give an empty piece", "--a\t\tb\r", {{0, 3, MAGENTA}, {5, 1, MAGENTA}}},
        {"TAB right after the marker", "--\tx\r", {{0, 2, MAGENTA}, {3, 1, MAGENTA}}},
        {"LF of CR LF is a separator", "-- a\r\n'b'\r", {{0, 4, MAGENTA}, {6, 3, BLUE}}},
        {"byte 0 is a separator", std::string("'a", 2) + std::string(1, '\0') + "'\r", {{0, 4, BLUE}}},
        {"a marker cut by the end", "-\r", {}},
    };
    for (const Scan& c : cases) EXPECT_EQ(syntax_scan(c.text, as_created()), c.pieces) << c.name;
}

// A keyword matches only as a whole word and in its exact case. Letters, digits and underscores
// extend a word, so t_12 and _t_1 are not t_1. The byte \xe9 does not, so select before it still
// matches, and the next keyword starts at offset 8, after that byte and a space.
TEST(SyntaxScan, KeywordsTakeTheColourOfTheirGroup) {
    syntax_startup();
    SyntaxControl r = as_created();
    r.word_groups = {{"--", "rem"}, {"select", "from"}, {"t_1"}};
    const Scan cases[] = {
        {"whole words of each group", "select a from t_1 rem\r",
         {{0, 6, BLUE}, {9, 4, BLUE}, {14, 3, BLACK}, {18, 3, MAGENTA}}},
        {"case counts", "SELECT From\r", {}},
        {"part of a word is no keyword", "selection fromage xselect\r", {}},
        {"an accented letter ends a word", "select\xe9 from\xe0\r", {{0, 6, BLUE}, {8, 4, BLUE}}},
        {"digits and underscores belong to words", "t_1 t_12 _t_1\r", {{0, 3, BLACK}}},
        {"a keyword inside a comment is the comment's", "-- select\r", {{0, 9, MAGENTA}}},
        {"a keyword inside a string is the string's", "'from'\r", {{0, 6, BLUE}}},
    };
    for (const Scan& c : cases) EXPECT_EQ(syntax_scan(c.text, r), c.pieces) << c.name;
}

// --- real controls -----------------------------------------------------------

// The screen colours over the characters first to first + count - 1 of a
// line, between the top of the first one's cell and 10 rows below it.
std::set<std::uint32_t> colours_over(tk::Id edit, int first, int count) {
    const HWND h = tk::getHandle(edit);
    // The rich edit writes each position into the POINTL given in wParam, in client coordinates.
    // The second call asks for the character after the last one wanted, whose left edge is the
    // right edge of the block.
    POINTL a{}, b{};
    SendMessageA(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), first);
    SendMessageA(h, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), first + count);
    POINT origin{a.x, a.y};
    ClientToScreen(h, &origin);
    // The two positions coincide in an empty control, and the second can lie further left if it
    // falls on another line. At least 4 columns are read then, so the block is never empty or
    // negative in width.
    const int width = std::max<int>(b.x - a.x, 4);
    const std::vector<std::uint32_t> pixels = support::screen_pixels(origin.x, origin.y, width, 10);
    return {pixels.begin(), pixels.end()};
}

// Screen pixels are 0x00RRGGBB, COLORREFs 0x00BBGGRR.
constexpr std::uint32_t SCREEN_MAGENTA = 0xFF00FF, SCREEN_BLUE = 0x0000FF, SCREEN_BLACK = 0;

// Gives each test its own top-level window, already open, because the checks read pixels that must
// really be on the screen. A test makes its control with edit, fills and paints it with show, and
// asks has whether an exact colour occurs over a run of characters. One matching pixel is enough,
// so a false result means that the colour is wholly absent there.
class SyntaxEdit : public ::testing::Test {
protected:
    void SetUp() override {
        controls_startup();
        window = tk::create(tk::Class::WINDOW, "Syntax", 0, 40, 40, 520, 320, WS_POPUP);
        tk::openWindow(window);
    }
    void TearDown() override { tk::destroy(window); }

    tk::Id edit(const std::string& caption = "") {
        return create_control(syntax_type, caption, window, 10, 10, 480, 200, 0, 0LL);
    }
    void show(tk::Id e, const std::string& text) {
        tk::setText(e, text);
        // The first paint also sets the font and the text colour, which can call for painting
        // again. The second round lets that finish before any pixel is read.
        support::pump();
        support::pump();
    }
    bool has(tk::Id e, int first, int count, std::uint32_t colour) {
        return colours_over(e, first, count).count(colour) > 0;
    }
    tk::Id window = 0;
};

TEST_F(SyntaxEdit, CommentsAndStringsShowInTheirColours) {
    const tk::Id e = edit();
    // "x = 'ab' -- note\rplain"
    show(e, "x = 'ab' -- note\r\nplain \"q\"");
    // The rich edit counts the CR LF as one character. The line end is therefore character 16,
    // "plain" starts at 17 and the quoted q at 23, one less than their offsets in the string
    // passed to show.
    const struct {
        const char* what;
        int first, count;
        bool magenta, blue;
    } cases[] = {
        {"word", 0, 1, false, false},
        {"string", 4, 4, false, true},
        {"comment", 9, 7, true, false},
        {"word on the next line", 17, 5, false, false},
        {"string on the next line", 23, 3, false, true},
        {"the text's last character", 25, 1, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has(e, c.first, c.count, SCREEN_MAGENTA), c.magenta) << c.what;
        EXPECT_EQ(has(e, c.first, c.count, SCREEN_BLUE), c.blue) << c.what;
    }
    // The control's own text is black.
    EXPECT_TRUE(has(e, 0, 1, SCREEN_BLACK));
}

TEST_F(SyntaxEdit, TypedTextIsColouredToo) {
    const tk::Id e = edit();
    show(e, "");
    // No practical limit on the text's length.
    EXPECT_EQ(tk::sendMessage(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF);
    // Typed as a person would, on the keyboard.
    SetFocus(tk::getHandle(e));
    for (char c : std::string("a -- b")) {
        // The low byte of the result is the virtual key, and bit 0x100 says that Shift must be
        // held for this character in the current keyboard layout.
        const SHORT key = VkKeyScanA(c);
        if (key & 0x100) keybd_event(VK_SHIFT, 0, 0, 0);
        keybd_event(LOBYTE(key), 0, 0, 0);
        keybd_event(LOBYTE(key), 0, KEYEVENTF_KEYUP, 0);
        if (key & 0x100) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
        // Keyboard input is queued for the window with the focus, so each key is handled and
        // painted before the next one is pressed.
        support::pump();
    }
    support::pump();
    support::pump();
    EXPECT_EQ(tk::getText(e), "a -- b");
    EXPECT_TRUE(has(e, 2, 4, SCREEN_MAGENTA));
    EXPECT_FALSE(has(e, 0, 1, SCREEN_MAGENTA));
}

TEST_F(SyntaxEdit, KeywordsOfTheRecordShowInTheirGroupsColour) {
    const tk::Id e = edit();
    // The record is changed before any text is shown, so the first scan of "select x" already
    // knows the word. Group 1 has the second colour, blue.
    syntax_controls[e].word_groups[1] = {"select"};
    show(e, "select x");
    EXPECT_TRUE(has(e, 0, 6, SCREEN_BLUE));
    EXPECT_FALSE(has(e, 7, 1, SCREEN_BLUE));
}

TEST_F(SyntaxEdit, TheFirstPaintGivesTheFontAndTheTextColour) {
    const tk::Id e = edit();
    // The font is not made on creation. The handle stays null until a paint, which is why it is
    // read again after show.
    EXPECT_EQ(syntax_controls[e].font_handle, nullptr);
    show(e, "abc -- d");
    const HFONT font = syntax_controls[e].font_handle;
    ASSERT_NE(font, nullptr);
    LOGFONTA made{};
    GetObjectA(font, sizeof made, &made);
    EXPECT_STREQ(made.lfFaceName, "Fixedsys");
    HDC screen = GetDC(tk::getHandle(e));
    // Pixels per inch are worked out from the screen's height in pixels and in millimetres.
    const double ppi = GetDeviceCaps(screen, VERTRES) * 25.4 / GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(tk::getHandle(e), screen);
    // The size 9 is scaled by 12 / 10 and rounded to the nearest pixel. At 96 pixels per inch that
    // is 9 * 12 * 96 / 72 / 10 = 14.4, so lfHeight is -14. The minus sign makes it the height of
    // the characters and not of their cells.
    EXPECT_EQ(made.lfHeight, -static_cast<LONG>(std::floor(9 * 12 * ppi / 72 / 10 + 0.5)));
    // Every character is in colour 3, black, and not the automatic colour.
    for (int first : {0, 4, 7}) {
        // Characters 4 and 7 lie in the comment and still report black. The magenta is only
        // painted over the text and never becomes part of its character format.
        CHARRANGE range{first, first + 1};
        tk::sendMessage(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATA format{};
        format.cbSize = sizeof format;
        tk::sendMessage(e, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // For a selection the mask bit is set only if the attribute is the same throughout, so it
        // is checked before the colour is relied on.
        EXPECT_TRUE(format.dwMask & CFM_COLOR) << first;
        EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR) << first;
        EXPECT_EQ(format.crTextColor, BLACK) << first;
        // The control's own text is in the font it was given.
        EXPECT_STREQ(format.szFaceName, made.lfFaceName) << first;
    }
    // Later paints keep the font.
    show(e, "other");
    EXPECT_EQ(syntax_controls[e].font_handle, font);
}

TEST_F(SyntaxEdit, AnEmptyControlDrawsNothing) {
    const tk::Id e = edit();
    show(e, "");
    // The font is made by the paint even when there is no text to scan.
    EXPECT_NE(syntax_controls[e].font_handle, nullptr);
    EXPECT_FALSE(has(e, 0, 1, SCREEN_MAGENTA));
}

TEST_F(SyntaxEdit, ALineScrolledLeftIsScannedFromItsStart) {
    const tk::Id e = edit();
    // The line is 160 characters long, far wider than the control, and all of it is one comment,
    // the quoted tail included.
    const std::string line = "-- " + std::string(150, 'x') + " 'tail'";
    show(e, line);
    // Scroll until the first visible character lies well inside the comment.
    tk::sendMessage(e, EM_SETSEL, WPARAM(line.size()), LPARAM(line.size()));
    tk::sendMessage(e, EM_SCROLLCARET, 0, 0);
    support::pump();
    support::pump();
    const HWND h = tk::getHandle(e);
    RECT rect{};
    SendMessageA(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    POINTL left_top{rect.left + 2, rect.top + 2};
    // Asks which character lies just inside the top left corner of the text area, which is the
    // first one still visible after scrolling.
    const int first = static_cast<int>(SendMessageA(h, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&left_top)));
    ASSERT_GT(first, 20);
    // The marker is now out of view, so a scan that began at the first visible character would
    // find no comment here. The check starts one character further on, since the first may be
    // partly cut off.
    EXPECT_TRUE(has(e, first + 1, 5, SCREEN_MAGENTA));
}

TEST_F(SyntaxEdit, CloseEndsTheColouringAndPutsTheProcedureBack) {
    // A rich edit without colouring shows which window procedure the toolkit gives this class.
    // That is the value the syntax edit must save in old_proc and put back on close.
    const tk::Id plain = tk::create(tk::Class::RICHEDIT, "", window, 0, 0, 10, 10, 0);
    const LONG toolkit_procedure = GetWindowLongA(tk::getHandle(plain), GWL_WNDPROC);
    const tk::Id e = edit();
    const HWND h = tk::getHandle(e);
    EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), reinterpret_cast<LONG>(Syntax_CallB));
    EXPECT_EQ(reinterpret_cast<LONG>(syntax_controls[e].old_proc), toolkit_procedure);
    show(e, "a -- b");
    ASSERT_TRUE(has(e, 2, 4, SCREEN_MAGENTA));

    // The first WM_CLOSE is used up by the colouring: it returns 0, the window and its text stay,
    // and the earlier procedure is back in place.
    EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), toolkit_procedure);
    EXPECT_EQ(tk::getText(e), "a -- b");
    // Pixels already on the screen keep their colours until the control is painted again, so a
    // repaint is forced before looking.
    InvalidateRect(h, nullptr, TRUE);
    support::pump();
    EXPECT_FALSE(has(e, 2, 4, SCREEN_MAGENTA));
    // A second close reaches the rich edit, which destroys itself.
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

// Another helper that subclasses the edit after the syntax edit.
WNDPROC below_later = nullptr;
int later_calls = 0;
// Passes everything on to the procedure it replaced, as a well-behaved subclass does, and counts
// the calls so that the test can see what reaches the window.
LRESULT CALLBACK later_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ++later_calls;
    return CallWindowProcA(below_later, hwnd, message, wParam, lParam);
}

TEST_F(SyntaxEdit, AProcedurePutInFrontStaysInFrontOnClose) {
    const tk::Id e = edit();
    const HWND h = tk::getHandle(e);
    show(e, "a -- b");
    // The order of calls is now later_procedure, Syntax_CallB, then the toolkit's procedure.
    // Putting the toolkit's back on close would cut later_procedure out, so the close may do that
    // only while Syntax_CallB is itself in front.
    below_later = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(later_procedure)));
    later_calls = 0;
    SendMessageA(h, WM_CLOSE, 0, 0);
    // Only the WM_CLOSE itself came through, so ending the colouring sent the window no further
    // message.
    EXPECT_EQ(later_calls, 1);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), reinterpret_cast<LONG>(later_procedure));
    InvalidateRect(h, nullptr, TRUE);
    support::pump();
    // The colouring has ended although below_later still leads to Syntax_CallB, which has to go on
    // passing messages down.
    EXPECT_FALSE(has(e, 2, 4, SCREEN_MAGENTA));
    EXPECT_EQ(tk::getText(e), "a -- b");
}

TEST_F(SyntaxEdit, ADestroyedControlLeavesNoRecordToMatch) {
    const tk::Id e = edit();
    show(e, "a -- b");
    tk::destroy(e);
    // With the window handle cleared and enabled at 0, the old record can no longer be taken for
    // that of a living control.
    EXPECT_EQ(syntax_controls[e].hwnd, nullptr);
    EXPECT_EQ(syntax_controls[e].enabled, 0);
    // A later edit is coloured through its own record.
    const tk::Id later = edit();
    show(later, "-- c");
    EXPECT_TRUE(has(later, 0, 4, SCREEN_MAGENTA));
}

TEST_F(SyntaxEdit, TheFontGoesWhenTheColouringEnds) {
    const struct {
        const char* how;
        bool close;  // by WM_CLOSE, or destroyed without one
    } cases[] = {{"closed", true}, {"destroyed", false}};
    for (const auto& c : cases) {
        const tk::Id e = edit();
        show(e, "a -- b");
        const HFONT font = syntax_controls[e].font_handle;
        ASSERT_EQ(GetObjectType(font), DWORD(OBJ_FONT)) << c.how;
        if (c.close)
            SendMessageA(tk::getHandle(e), WM_CLOSE, 0, 0);
        else
            tk::destroy(e);
        EXPECT_EQ(GetObjectType(font), 0u) << c.how;
    }
}

TEST_F(SyntaxEdit, ARecordWithoutAThirdColourGivesBlackText) {
    const tk::Id e = edit();
    // Two colours left; the third one's value stays behind in the list's
    // memory, where a read past its end would find it.
    syntax_controls[e].colours = {MAGENTA, BLUE, 0x00FF00};
    syntax_controls[e].colours.pop_back();
    show(e, "abc -- d");
    CHARRANGE range{0, 1};
    tk::sendMessage(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    tk::sendMessage(e, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(format.crTextColor, BLACK);
    EXPECT_TRUE(has(e, 4, 4, SCREEN_MAGENTA));
}

// A procedure in front of the edit that, while lying is set, puts the end of
// the visible text two thousand million characters on: the paint cannot have
// a buffer for it.
WNDPROC below_liar = nullptr;
bool lying = false;
LRESULT CALLBACK huge_range(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (lying && message == EM_CHARFROMPOS && reinterpret_cast<const POINTL*>(lParam)->x > 20) return 0x7FFFFFF0;
    return CallWindowProcA(below_liar, hwnd, message, wParam, lParam);
}

TEST_F(SyntaxEdit, APaintThatFailsLeavesTheControlAsItPaintedItself) {
    const tk::Id e = edit();
    const HWND h = tk::getHandle(e);
    show(e, "a -- b");
    ASSERT_TRUE(has(e, 2, 4, SCREEN_MAGENTA));
    below_liar = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(huge_range)));
    lying = true;
    InvalidateRect(h, nullptr, TRUE);
    support::pump();
    EXPECT_FALSE(has(e, 2, 4, SCREEN_MAGENTA));
    EXPECT_TRUE(has(e, 0, 1, SCREEN_BLACK));

    // The next paint colours again.
    lying = false;
    InvalidateRect(h, nullptr, TRUE);
    support::pump();
    EXPECT_TRUE(has(e, 2, 4, SCREEN_MAGENTA));
}

TEST_F(SyntaxEdit, TheRegistryCreatesItUnderItsNumber) {
    const tk::Id e = edit("caption");
    char name[64] = {};
    GetClassNameA(tk::getHandle(e), name, sizeof name);
    EXPECT_STREQ(name, "RichEdit20A");
    EXPECT_EQ(tk::getText(e), "caption");
    EXPECT_EQ(tk::findParent(e), window);
    EXPECT_EQ(syntax_controls[e].font_face, "Fixedsys");
    EXPECT_EQ(syntax_controls[e].font_size, 9);
    EXPECT_EQ(syntax_controls[e].enabled, 1);
    // Type numbers start at 1 and the table at 0, hence the minus 1.
    EXPECT_EQ(control_types[syntax_type - 1], syntax);
}

TEST_F(SyntaxEdit, AnEmptyControlTakesPlainTextAndOneWithACaptionStaysRich) {
    const struct {
        const char* caption;
        LRESULT mode;
    } cases[] = {{"", TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE}, {"text", TM_RICHTEXT}};
    for (const auto& c : cases) {
        const tk::Id e = edit(c.caption);
        // Only the plain and rich bits, 1 and 2, are compared. A rich edit refuses a change of
        // text mode once it holds text, so the one with a caption stays rich.
        EXPECT_EQ(tk::sendMessage(e, EM_GETTEXTMODE, 0, 0) & (TM_PLAINTEXT | TM_RICHTEXT), c.mode & 3) << c.caption;
        EXPECT_EQ(tk::sendMessage(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF) << c.caption;
    }
}

}  // namespace
