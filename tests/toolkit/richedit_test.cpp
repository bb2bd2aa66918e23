// Rich edit controls and the character formats made for them.
#include "support.h"

#include <gtest/gtest.h>

namespace {

// Checks character formats first as plain structures and then in use. The first test builds
// formats with tk::makeCharFormat and compares their members with the arguments, including colours
// and face names that have to be converted. The second sends such a format to a real rich edit
// control, selects a few characters and reads their colour back, then checks that long text stays
// on one line.
TEST(CharFormats, TheMembersGivenAndZerosElsewhere) {
    // A nonnegative colour is masked, 0x7F123456 to 0x123456. A negative one names a system colour
    // as -(index + 1), so that index 0 can be expressed too. The face field has 32 bytes, the last
    // kept for the terminating zero.
    const struct {
        const char* name;
        long long colour;
        std::string face;
        COLORREF expected_colour;
        const char* expected_face;
    } cases[] = {
        {"a colour", 0xFF00FF, "Courier New", 0xFF00FF, "Courier New"},
        {"only the low 24 bits", 0x7F123456, "", 0x123456, ""},
        {"a system colour", -(COLOR_WINDOWTEXT + 1), "", GetSysColor(COLOR_WINDOWTEXT), ""},
        {"a face cut to 31 bytes", 0, std::string(40, 'f'), 0, "fffffffffffffffffffffffffffffff"},
    };
    for (const auto& c : cases) {
        // Bold and the height are passed without their mask bits, yet must be stored as given: the
        // mask is not used to filter members.
        const auto format = tk::makeCharFormat(CFM_COLOR | CFM_FACE, CFE_BOLD, 180, c.colour, c.face);
        EXPECT_EQ(format->cbSize, sizeof(CHARFORMATA)) << c.name;
        EXPECT_EQ(format->dwMask, DWORD(CFM_COLOR | CFM_FACE)) << c.name;
        EXPECT_EQ(format->dwEffects, DWORD(CFE_BOLD)) << c.name;
        EXPECT_EQ(format->yHeight, 180) << c.name;
        EXPECT_EQ(format->yOffset, 0) << c.name;
        EXPECT_EQ(format->bCharSet, 0) << c.name;
        EXPECT_EQ(format->crTextColor, c.expected_colour) << c.name;
        EXPECT_STREQ(format->szFaceName, c.expected_face) << c.name;
    }
}

using RichEdit = support::WithWindow;

TEST_F(RichEdit, TakesACharFormatAndNeverWraps) {
    const tk::Id edit = tk::create(tk::Class::RICHEDIT, "coloured text", window, 0, 0, 200, 100, 0);
    char name[64] = {};
    GetClassNameA(tk::getHandle(edit), name, sizeof name);
    EXPECT_STREQ(name, "RichEdit20A");
    EXPECT_EQ(tk::controlFamily(edit), tk::FAMILY_EDIT);
    EXPECT_EQ(tk::getText(edit), "coloured text");
    // Only CFM_COLOR is set, so the zero effects and height leave the text's own unchanged. In a
    // COLORREF 0xFF0000 is blue.
    const auto blue = tk::makeCharFormat(CFM_COLOR, 0, 0, 0xFF0000, "");
    tk::sendMessage(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(blue.get()));
    // The end is exclusive: this selects characters 2 to 4, "lou".
    CHARRANGE word{2, 5};
    tk::sendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&word));
    CHARFORMATA got{};
    // The control tells the structure's version by its size, so this must be set before asking.
    got.cbSize = sizeof got;
    tk::sendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.crTextColor, 0xFF0000u);
    // Lines never wrap: a line longer than the control stays one line.
    tk::setText(edit, std::string(300, 'x'));
    EXPECT_EQ(tk::sendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
}

}  // namespace
