// Owner drawing: the owner-draw messages as events, the caption of an
// owner-drawn menu item, text measured in a control's font, pictures from files.
#include "picture_files.h"
#include "support.h"

#include <gtest/gtest.h>

using support::Call;
using support::calls;
using support::record;
using tk::Class;
using tk::Event;

namespace {

// Checks what the toolkit offers to programs that draw for themselves, comparing it with answers
// taken straight from Win32 and GDI. Messages are sent directly to the fixture's window to see
// which become events and how a handler's answer travels back. Menus are built and altered behind
// the toolkit's back to test captions, owners and handles. The last test needs no window: it
// writes small image files to a temporary folder, loads them and inspects the resulting handles.
class Pictures : public support::WithWindow {};

// Records nothing; its answer is seen only as the result of the SendMessageA call that raised the
// event.
void answerSeven(tk::Id, Event, const tk::Params&) { tk::setEventReturnValue(7); }

TEST_F(Pictures, OwnerDrawMessagesRaiseTheEventWithTheMessageItself) {
    tk::registerHandler(window, Event::Event, record<1>);
    HWND hwnd = tk::getHandle(window);
    MEASUREITEMSTRUCT measure{};
    DRAWITEMSTRUCT draw{};
    const LPARAM measureAt = reinterpret_cast<LPARAM>(&measure), drawAt = reinterpret_cast<LPARAM>(&draw);
    // Without an answer the default processing goes on, which answers 0.
    EXPECT_EQ(SendMessageA(hwnd, WM_MEASUREITEM, 0, measureAt), 0);
    // The nonzero wParam shows that it reaches the handler as the second parameter.
    EXPECT_EQ(SendMessageA(hwnd, WM_DRAWITEM, 3, drawAt), 0);
    // Other messages do not raise it.
    SendMessageA(hwnd, WM_ERASEBKGND, 0, 0);
    SendMessageA(hwnd, WM_NULL, 0, 0);
    // Parameters are the message number, wParam and lParam as ints, so a 64-bit build compares
    // only the low half of each address.
    EXPECT_EQ(calls(), (std::vector<Call>{{window, Event::Event, {WM_MEASUREITEM, 0, int(measureAt)}, 1},
                                          {window, Event::Event, {WM_DRAWITEM, 3, int(drawAt)}, 1}}));

    tk::registerHandler(window, Event::Event, answerSeven);
    EXPECT_EQ(SendMessageA(hwnd, WM_DRAWITEM, 0, drawAt), 7);
}

TEST_F(Pictures, AnOwnerDrawnMenuItemKeepsItsCaption) {
    tk::Id menu = tk::create(Class::MENU, "&Pictures", window, 0, 0, 0, 0, 0);
    tk::Id item = tk::create(Class::MENUITEM, "&Open\tCtrl+O", menu, 0, 0, 0, 0, 0);
    tk::Id plain = tk::create(Class::MENUITEM, "Plain", menu, 0, 0, 0, 0, 0);
    HMENU drop = GetSubMenu(GetMenu(tk::getHandle(window)), 0);
    // MF_OWNERDRAW replaces the string in the Windows menu with an application value, here the
    // item's id. The caption can then no longer be read from Windows and has to come from the
    // toolkit.
    ASSERT_TRUE(ModifyMenuA(drop, 0, MF_BYPOSITION | MF_OWNERDRAW, UINT_PTR(item),
                            reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(item))));
    EXPECT_EQ(tk::getText(item), "&Open\tCtrl+O");
    tk::setText(item, "&Save");
    EXPECT_EQ(tk::getText(item), "&Save");
    EXPECT_EQ(tk::getText(plain), "Plain");
    // A drop-down menu of one item is not taken for an owner-drawn entry.
    EXPECT_EQ(tk::getText(menu), "&Pictures");
}

TEST_F(Pictures, MenusAndTheWindowsThatHoldThem) {
    tk::Id menu = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    tk::Id sub = tk::create(Class::MENU, "&Recent", menu, 0, 0, 0, 0, 0);
    tk::Id deep = tk::create(Class::MENUITEM, "One", sub, 0, 0, 0, 0, 0);
    tk::Id child = tk::create(Class::WINDOW, "", window, 0, 0, 50, 50, 0);
    tk::Id popup = tk::create(Class::POPUP, "", child, 0, 0, 0, 0, 0);
    tk::Id choice = tk::create(Class::MENUITEM, "Choice", popup, 0, 0, 0, 0, 0);
    tk::Id edit = tk::create(Class::EDITTEXT, "", child, 0, 0, 10, 10, 0);
    struct Case {
        tk::Id control, window;
    };
    // The search climbs through any number of menus: deep goes by sub and menu to window. It stops
    // at the nearest window, so choice belongs to child and not to the top-level window, and a
    // window answers with itself. Id 0 gives 0.
    for (Case c : {Case{menu, window}, Case{deep, window}, Case{choice, child}, Case{popup, child},
                   Case{edit, child}, Case{window, window}, Case{0, 0}})
        EXPECT_EQ(tk::containingWindow(c.control), c.window) << "control " << c.control;

    HMENU bar = GetMenu(tk::getHandle(window));
    HMENU file = GetSubMenu(bar, 0);
    struct MenuCase {
        tk::Id control;
        HMENU menu;
    };
    // A window gives its bar, a menu its own drop-down, and an item the menu it stands in, so sub
    // and deep share one handle. A child window has no bar and gives null even though it owns a
    // popup.
    for (MenuCase c : {MenuCase{window, bar}, MenuCase{menu, file}, MenuCase{sub, GetSubMenu(file, 0)},
                       MenuCase{deep, GetSubMenu(file, 0)}, MenuCase{child, nullptr}, MenuCase{edit, nullptr},
                       MenuCase{0, nullptr}})
        EXPECT_EQ(tk::menuHandle(c.control), c.menu) << "control " << c.control;
    // A popup hangs on no bar, so there is no Win32 path to compare with; its item must at least
    // agree with it.
    EXPECT_NE(tk::menuHandle(popup), nullptr);
    EXPECT_EQ(tk::menuHandle(choice), tk::menuHandle(popup));
}

// The width of text in a font, measured straight through GDI.
int widthIn(HFONT font, const std::string& text) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    // This call gives ampersands no special meaning and counts them as ordinary characters, so
    // callers pass the text with the prefix already removed.
    GetTextExtentPoint32A(screen, text.c_str(), int(text.size()), &size);
    // The old font goes back before the DC is released, so the caller's font is not left selected
    // in it.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

TEST_F(Pictures, TextIsMeasuredInTheControlsFontWithoutItsFirstAmpersand) {
    tk::Id menu = tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    tk::Id item = tk::create(Class::MENUITEM, "Item", menu, 0, 0, 0, 0, 0);
    // The default font counts when a control is created. Only big is made while Courier New is
    // set, and the previous font is restored at once so that later controls are unaffected.
    tk::Font before = tk::setDefaultFont("Courier New", 20, 0, 0);
    tk::Id big = tk::create(Class::LTEXT, "", window, 0, 0, 10, 10, 0);
    tk::setDefaultFont(before.face, before.points, before.attributes, before.colour);

    NONCLIENTMETRICSA metrics{};
    // Windows reads the size to tell which layout the caller uses, and the call fails without it.
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // Menu items have no window to ask for a font, so the expected one is built from the system's
    // menu font. The test owns this handle and deletes it at the end, while bigFont stays with its
    // control.
    HFONT menuFont = CreateFontIndirectA(&metrics.lfMenuFont);
    auto bigFont = reinterpret_cast<HFONT>(SendMessageA(tk::getHandle(big), WM_GETFONT, 0, 0));
    ASSERT_NE(bigFont, nullptr);
    struct Case {
        tk::Id control;
        std::string text, measured;
        HFONT font;
    };
    // Only the first ampersand goes: "a&&b&c" is measured as "a&b&c", with neither the doubled one
    // nor the later one treated specially. The tab stays in the measured text.
    for (const Case& c : {Case{item, "&Open", "Open", menuFont}, Case{item, "a&&b&c", "a&b&c", menuFont},
                          Case{item, "Save\tCtrl+S", "Save\tCtrl+S", menuFont}, Case{item, "", "", menuFont},
                          Case{big, "W&ide", "Wide", bigFont}}) {
        std::vector<int> extents = tk::measureTextExtents(c.control, c.text);
        ASSERT_EQ(extents.size(), 2u);
        EXPECT_EQ(extents[0], widthIn(c.font, c.measured)) << c.text;
    }
    EXPECT_GT(tk::measureTextExtents(big, "Wide")[0], tk::measureTextExtents(item, "Wide")[0]);
    DeleteObject(menuFont);
}

TEST(PictureFiles, BitmapsAndIconsLoadFromFilesAndFailuresGiveZero) {
    const pictures::TempFolder temp("tk-pictures");
    const std::string& folder = temp.path;
    // Five pixels take 15 bytes, padded to 16, so the odd width exercises row padding. The single
    // green pixel at the top left would turn up elsewhere if rows were read upside down.
    pictures::write_bmp(folder + "red.bmp", 5, 3, pictures::grid(5, 3, 0xFF0000, 0, 0, 1, 1, 0x00FF00));
    // No pixel equals the clear colour 0, so the whole icon is opaque.
    pictures::write_ico(folder + "blue.ico", 32, pictures::grid(32, 32, 0x0000FF), 0);
    // Bitmap data under a text name: a file that exists but holds no icon.
    pictures::write_bmp(folder + "notes.txt", 2, 2, pictures::grid(2, 2, 0));

    HBITMAP bitmap = tk::loadBitmapFromFile(folder + "red.bmp");
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(memory, 4, 2), RGB(255, 0, 0));
    // The bitmap is selected out before the DC that holds it is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);

    HICON icon = tk::extractIcon(folder + "blue.ico");
    ASSERT_NE(icon, nullptr);
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    // GetIconInfo creates new bitmaps for the caller, who must delete both.
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);

    EXPECT_EQ(tk::loadBitmapFromFile(folder + "missing.bmp"), nullptr);
    EXPECT_EQ(tk::loadBitmapFromFile(folder + "blue.ico"), nullptr);
    EXPECT_EQ(tk::extractIcon(folder + "missing.ico"), nullptr);
    EXPECT_EQ(tk::extractIcon(folder + "notes.txt"), nullptr);
}

}  // namespace
