// Picture menus on real windows: items measured and drawn through the real
// owner-draw messages, into a memory bitmap whose pixels are read back, and
// shown by Windows in a real popup menu read from the screen.
#include "controls/picmenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "tests/controls/support.h"
#include "tests/toolkit/picture_files.h"

using namespace controls;

namespace {

// Pixels are read as 0x00RRGGBB.
constexpr std::uint32_t RED = 0xFF0000;
constexpr std::uint32_t BLUE = 0x0000FF;
// What a canvas holds before anything is drawn on it.
constexpr std::uint32_t MARK = 0xFF00FF;

std::uint32_t pixel_of(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
std::uint32_t system_pixel(int index) { return pixel_of(GetSysColor(index)); }

// A 32-bit memory bitmap that items are drawn into.
class Canvas {
public:
    static constexpr int WIDTH = 260, HEIGHT = 40;
    explicit Canvas(std::uint32_t fill = MARK) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = WIDTH;
        info.bmiHeader.biHeight = -HEIGHT;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* memory = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint32_t*>(memory);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < WIDTH * HEIGHT; ++i) bits[i] = fill;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    std::uint32_t at(int x, int y) const {
        GdiFlush();
        return bits[y * WIDTH + x] & 0xFFFFFF;
    }
    // How many pixels of the block [x0, x1) x [y0, y1) have the colour.
    int count(int x0, int y0, int x1, int y1, std::uint32_t colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == colour;
        return n;
    }
    // The first block pixel, row by row, that differs from the other canvas.
    std::string first_difference(const Canvas& other, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) != other.at(x, y)) {
                    std::ostringstream out;
                    out << "(" << x << ", " << y << "): " << std::hex << at(x, y) << " against " << other.at(x, y);
                    return out.str();
                }
        return "";
    }

    HDC dc = nullptr;

private:
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
};

// The item's menu, as Windows names it in the owner-draw messages.
HWND menu_of(tk::Id item) { return reinterpret_cast<HWND>(tk::menuHandle(tk::findParent(item))); }

LRESULT send_draw(tk::Id window, UINT type, UINT item, UINT state, RECT rc, HDC dc, HWND control = nullptr) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = type;
    draw.itemID = item;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = state;
    draw.hwndItem = control;
    draw.hDC = dc;
    draw.rcItem = rc;
    draw.itemData = item;
    return SendMessageA(tk::getHandle(window), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
}

struct Measured {
    LRESULT answer;
    UINT width, height;
};

Measured send_measure(tk::Id window, UINT type, UINT item) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = type;
    measure.itemID = item;
    measure.itemHeight = 16;
    measure.itemData = item;
    const LRESULT answer = SendMessageA(tk::getHandle(window), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    return {answer, measure.itemWidth, measure.itemHeight};
}

// The picture files, written once for the whole program.
std::unique_ptr<pictures::TempFolder> folder;
std::string file(const std::string& name) { return folder->path + name; }

class PictureMenus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<pictures::TempFolder>("picmenu");
        // Red with a black, so transparent, band over its top four rows.
        const pictures::Grid banded = pictures::grid(17, 17, RED, 0, 0, 17, 4, 0);
        // The files in capitals need names of their own: Windows' file names
        // ignore letter case.
        for (const char* name : {"banded.bmp", "banded.bmp.txt", "both.bmp.ico", "CAPS.BMP"})
            pictures::write_bmp(file(name), 17, 17, banded);
        // Blue with a transparent border of eight pixels.
        pictures::write_ico(file("blue.ico"), 32, pictures::grid(32, 32, 0, 8, 8, 24, 24, BLUE), 0);
        pictures::write_ico(file("CAPS.ICO"), 32, pictures::grid(32, 32, BLUE), 0);
        std::ofstream(file("broken.bmp")) << "no bitmap in here";
        std::ofstream(file("broken.ico")) << "no icon in here";
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        controls_startup();
        // Windows are left to the end of the process: without a window
        // manager, Wine waits for the X server whenever a shown one goes.
        window = tk::create(tk::Class::WINDOW, "Pictures", 0, 100, 100, 400, 300, 0);
        menu = create_control(picmenu_type, "&Pictures", window, 0, 0, 0, 0, 0, 0LL);
    }

    tk::Id item(const std::string& caption, const Extended& picture, tk::Id parent = 0) {
        return create_control(picmenuitem_type, caption, parent ? parent : menu, 0, 0, 0, 0, 0, picture);
    }

    // What an item's text looks like: the background from x 20 of the item,
    // the left part from x 22 and the right part ending 18 pixels before the
    // item's right side, both 2 pixels down, drawn straight with GDI.
    void draw_expected_text(Canvas& canvas, RECT rc, const std::string& left, const std::string& right,
                            std::uint32_t background, std::uint32_t text) {
        auto colour = [](std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
        HBRUSH brush = CreateSolidBrush(colour(background));
        RECT fill{rc.left + 20, rc.top, rc.right, rc.bottom};
        FillRect(canvas.dc, &fill, brush);
        DeleteObject(brush);
        SetBkColor(canvas.dc, colour(background));
        SetTextColor(canvas.dc, colour(text));
        RECT r{rc.left + 22, rc.top + 2, rc.right, rc.bottom};
        std::string l = left, rt = right;
        DrawTextExA(canvas.dc, l.data(), int(l.size()), &r, DT_LEFT | DT_TOP, nullptr);
        r.right -= 18;
        if (!rt.empty()) DrawTextExA(canvas.dc, rt.data(), int(rt.size()), &r, DT_RIGHT, nullptr);
    }

    tk::Id window = 0, menu = 0;
};

TEST_F(PictureMenus, TheTypesRegisterInTurnAndShareOneImageList) {
    EXPECT_EQ(picmenuitem_type, picmenu_type + 1);
    ASSERT_NE(menu_image_list, nullptr);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(menu_image_list, &cx, &cy));
    EXPECT_EQ(cx, 17);
    EXPECT_EQ(cy, 17);
    EXPECT_EQ(ImageList_GetBkColor(menu_image_list), CLR_NONE);
    EXPECT_EQ(ImageList_GetImageCount(menu_image_list), 0);
    EXPECT_TRUE(menu_image_index.empty());

    HMENU bar = GetMenu(tk::getHandle(window));
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    char text[64] = {};
    GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Pictures");
    EXPECT_EQ(GetSubMenu(bar, 0), tk::menuHandle(menu));

    // Pictures of two windows and of a popup menu go into the one list, in turn.
    const tk::Id first = item("&Open", file("banded.bmp"));
    const tk::Id plain = item("Plain", 0LL);
    const tk::Id second = item("Blue", file("blue.ico"));
    const tk::Id other = tk::create(tk::Class::WINDOW, "Other", 0, 100, 100, 300, 200, 0);
    const tk::Id popup = tk::create(tk::Class::POPUP, "", other, 0, 0, 0, 0, 0);
    const tk::Id third = item("Popup", file("banded.bmp"), popup);
    EXPECT_EQ(ImageList_GetImageCount(menu_image_list), 3);
    ASSERT_EQ(menu_image_index.size(), std::size_t(third + 1));
    EXPECT_EQ(menu_image_index[first], 0);
    EXPECT_EQ(menu_image_index[plain], -1);
    EXPECT_EQ(menu_image_index[second], 1);
    EXPECT_EQ(menu_image_index[third], 2);
    for (tk::Id id = 0; id < first; ++id) EXPECT_EQ(menu_image_index[id], -1) << id;

    // Each item is the last of its menu, owner-drawn, its control id both its
    // command and its item data; its caption stays with the toolkit.
    struct Case {
        tk::Id item;
        int position;
        std::string caption;
    };
    for (const Case& c : {Case{first, 0, "&Open"}, Case{plain, 1, "Plain"}, Case{second, 2, "Blue"},
                          Case{third, 0, "Popup"}}) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(tk::menuHandle(tk::findParent(c.item)), UINT(c.position), TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << c.caption;
        EXPECT_EQ(info.wID, UINT(c.item));
        EXPECT_EQ(info.dwItemData, ULONG_PTR(c.item));
        EXPECT_EQ(tk::getText(c.item), c.caption);
    }
}

TEST_F(PictureMenus, PictureNamesAreLookedUpForBmpFirstThenIco) {
    struct Case {
        Extended picture;
        bool drawn;
    };
    const Case cases[] = {
        {file("banded.bmp"), true},
        {file("banded.bmp.txt"), true},  // ".bmp" counts wherever it stands
        {file("both.bmp.ico"), true},    // a bitmap: ".bmp" is looked for first
        {file("blue.ico"), true},
        {file("CAPS.BMP"), false},  // the file is there, but the name is in capitals
        {file("CAPS.ICO"), false},
        {file("broken.bmp"), false},  // cannot be loaded
        {file("broken.ico"), false},
        {file("missing.bmp"), false},
        {file("missing.ico"), false},
        {file("banded.png"), false},
        {std::string(), false},
        {7LL, false},  // a number: no picture
    };
    int images = 0;
    for (const Case& c : cases) {
        const tk::Id id = item("Item", c.picture);
        const std::string name = c.picture.index() == 1 ? std::get<std::string>(c.picture) : "a number";
        EXPECT_EQ(menu_image_index[id], c.drawn ? images : -1) << name;
        images += c.drawn;
        EXPECT_EQ(ImageList_GetImageCount(menu_image_list), images) << name;
    }
}

TEST_F(PictureMenus, ItemsAreMeasuredFromTheirWholeCaption) {
    for (const std::string caption : {"&Open", "Save\tCtrl+S", "\tRight only", "A\tB\tC", "a&&b&c", ""}) {
        const tk::Id id = item(caption, file("banded.bmp"));
        const Measured m = send_measure(window, ODT_MENU, UINT(id));
        EXPECT_EQ(m.answer, 1) << caption;
        EXPECT_EQ(int(m.width), tk::measureTextExtents(id, caption)[0] + 35) << caption;
        EXPECT_EQ(m.height, 19u) << caption;
    }
}

struct DrawCase {
    UINT state;
    int left;  // the item's left side
    std::uint32_t background, text, edge;
};

TEST_F(PictureMenus, APictureItemIsDrawnInItsCellBesideItsText) {
    const std::uint32_t menu_colour = system_pixel(COLOR_MENU), highlight = system_pixel(COLOR_HIGHLIGHT);
    const std::uint32_t menu_text = system_pixel(COLOR_MENUTEXT), highlight_text = system_pixel(COLOR_HIGHLIGHTTEXT);
    const std::uint32_t gray = system_pixel(COLOR_GRAYTEXT);
    // A sunken edge is light at its right and bottom, a raised one dark.
    const std::uint32_t sunken = system_pixel(COLOR_BTNHIGHLIGHT), raised = system_pixel(COLOR_3DDKSHADOW);
    const DrawCase cases[] = {
        {0, 0, menu_colour, menu_text, sunken},
        {ODS_SELECTED, 0, highlight, highlight_text, raised},
        {ODS_GRAYED, 0, menu_colour, gray, sunken},
        {ODS_SELECTED | ODS_GRAYED, 0, highlight, gray, raised},
        // Wine's popup menus start their items 3 pixels in; a cascade further.
        {0, 3, menu_colour, menu_text, sunken},
        {ODS_SELECTED | ODS_GRAYED, 3, highlight, gray, raised},
        {ODS_SELECTED, 40, highlight, highlight_text, raised},
    };
    const tk::Id id = item("&Open\tCtrl+O", file("banded.bmp"));
    for (const DrawCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", left " + std::to_string(c.left));
        Canvas canvas;
        SetBkColor(canvas.dc, RGB(1, 2, 3));
        SetTextColor(canvas.dc, RGB(4, 5, 6));
        const int l = c.left, t = 5;
        const RECT rc{l, t, 200, t + 19};
        EXPECT_EQ(send_draw(window, ODT_MENU, UINT(id), c.state, rc, canvas.dc, menu_of(id)), 1);

        // The picture at (1, 1) of the item, all 17 columns and rows of it;
        // its black band transparent.
        EXPECT_EQ(canvas.count(l + 1, t + 5, l + 18, t + 18, RED), 17 * 13);
        EXPECT_EQ(canvas.count(l + 1, t + 1, l + 18, t + 5, MARK), 17 * 4);
        // The cell's edge at its right and bottom, nothing at its left or top.
        EXPECT_EQ(canvas.count(l + 18, t, l + 19, t + 19, c.edge), 19);
        EXPECT_EQ(canvas.count(l, t + 18, l + 19, t + 19, c.edge), 19);
        EXPECT_EQ(canvas.count(l, t, l + 1, t + 18, MARK), 18);
        EXPECT_EQ(canvas.count(l, t, l + 18, t + 1, MARK), 18);
        // Between the cell and the background, nothing; nothing outside the item.
        EXPECT_EQ(canvas.count(l + 19, t, l + 20, t + 19, MARK), 19);
        EXPECT_EQ(canvas.count(0, 0, Canvas::WIDTH, t, MARK), Canvas::WIDTH * t);
        EXPECT_EQ(canvas.count(200, 0, Canvas::WIDTH, Canvas::HEIGHT, MARK), (Canvas::WIDTH - 200) * Canvas::HEIGHT);
        // The text in its colour on the background, both parts where they belong.
        EXPECT_GT(canvas.count(l + 22, t + 2, 200, t + 19, c.text), 0);
        Canvas expected;
        draw_expected_text(expected, rc, "&Open", "Ctrl+O", c.background, c.text);
        EXPECT_EQ(canvas.first_difference(expected, l + 20, t, 200, t + 19), "");
        // The device context's own colours are given back.
        EXPECT_EQ(GetBkColor(canvas.dc), RGB(1, 2, 3));
        EXPECT_EQ(GetTextColor(canvas.dc), RGB(4, 5, 6));
    }
}

TEST_F(PictureMenus, AnIconIsDrawnThroughItsMask) {
    const tk::Id id = item("Blue", file("blue.ico"));
    Canvas canvas;
    EXPECT_EQ(send_draw(window, ODT_MENU, UINT(id), 0, {0, 0, 200, 19}, canvas.dc, menu_of(id)), 1);
    // The 32-pixel icon comes down to 17 pixels: blue in the middle, the
    // transparent border showing what was there.
    EXPECT_EQ(canvas.at(9, 9), BLUE);
    EXPECT_EQ(canvas.count(7, 7, 12, 12, BLUE), 25);
    EXPECT_EQ(canvas.at(1, 1), MARK);
    EXPECT_EQ(canvas.at(17, 17), MARK);
}

TEST_F(PictureMenus, AnItemWithoutAPictureFillsItsWholeRow) {
    const std::uint32_t menu_colour = system_pixel(COLOR_MENU), menu_text = system_pixel(COLOR_MENUTEXT);
    const std::uint32_t highlight = system_pixel(COLOR_HIGHLIGHT);
    struct Case {
        std::string caption, left, right;
        Extended picture;
        UINT state;
    };
    const Case cases[] = {
        {"Plain", "Plain", "", 0LL, 0},
        {"\tRight only", "", "Right only", file("broken.bmp"), 0},
        {"A\tB\tC", "A", "B\tC", file("missing.ico"), ODS_SELECTED},
        {"&Underlined", "&Underlined", "", file("CAPS.BMP"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const tk::Id id = item(c.caption, c.picture);
        Canvas canvas;
        const RECT rc{3, 4, 220, 23};
        EXPECT_EQ(send_draw(window, ODT_MENU, UINT(id), c.state, rc, canvas.dc, menu_of(id)), 1);
        const std::uint32_t background = c.state ? highlight : menu_colour;
        // No cell, no edge: the background from the item's left side on.
        EXPECT_EQ(canvas.count(3, 4, 22, 23, background), 19 * 19);
        EXPECT_EQ(canvas.count(0, 4, 3, 23, MARK), 3 * 19);
        Canvas expected;
        draw_expected_text(expected, rc, c.left, c.right, background, c.state ? system_pixel(COLOR_HIGHLIGHTTEXT) : menu_text);
        EXPECT_EQ(canvas.first_difference(expected, 23, 4, 220, 23), "");
    }

    // An "&" underlines the letter after it, and is itself not shown.
    const tk::Id marked = item("&Open", 0LL), unmarked = item("Open", 0LL);
    Canvas with, without;
    send_draw(window, ODT_MENU, UINT(marked), 0, {0, 0, 200, 19}, with.dc, menu_of(marked));
    send_draw(window, ODT_MENU, UINT(unmarked), 0, {0, 0, 200, 19}, without.dc, menu_of(unmarked));
    EXPECT_GT(with.count(22, 0, 200, 19, menu_text), without.count(22, 0, 200, 19, menu_text));
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 200; ++x)
            if (without.at(x, y) == menu_text) {
                ASSERT_EQ(with.at(x, y), menu_text) << x << ", " << y;
            }
}

// A handler after DrawMenuItem: it sees what is left to answer and answers 7.
std::vector<tk::Params> passed_on;
void answer_the_rest(tk::Id, tk::Event, const tk::Params& params) {
    passed_on.push_back(params);
    tk::setEventReturnValue(7);
}

TEST_F(PictureMenus, OtherOwnerDrawnControlsAndItemsAreLeftToOthers) {
    const tk::Id id = item("Mine", file("banded.bmp"));
    // A menu item made owner-drawn by other code after the last picture item.
    const tk::Id foreign = tk::create(tk::Class::MENUITEM, "Foreign", menu, 0, 0, 0, 0, 0);
    ModifyMenuA(tk::menuHandle(menu), 1, MF_BYPOSITION | MF_OWNERDRAW, UINT_PTR(foreign),
                reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(foreign)));
    const tk::Id button = tk::create(tk::Class::PUSHBUTTON, "Button", window, 10, 10, 80, 24, BS_OWNERDRAW);

    struct Case {
        UINT type, item;
        HWND control;
    };
    for (const Case& c : {Case{ODT_BUTTON, 0, tk::getHandle(button)}, Case{ODT_LISTBOX, UINT(id), nullptr},
                          Case{ODT_MENU, UINT(foreign), menu_of(foreign)}}) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", item " + std::to_string(c.item));
        Canvas canvas;
        EXPECT_EQ(send_draw(window, c.type, c.item, 0, {0, 0, 200, 19}, canvas.dc, c.control), 0);
        EXPECT_EQ(send_measure(window, c.type, c.item).answer, 0);
        EXPECT_EQ(canvas.count(0, 0, Canvas::WIDTH, Canvas::HEIGHT, MARK), Canvas::WIDTH * Canvas::HEIGHT);
    }

    // A later handler gets every one of them, and its answer reaches Windows.
    tk::registerHandler(window, tk::Event::Event, answer_the_rest);
    passed_on.clear();
    Canvas canvas;
    EXPECT_EQ(send_draw(window, ODT_BUTTON, 0, 0, {0, 0, 80, 24}, canvas.dc, tk::getHandle(button)), 7);
    EXPECT_EQ(send_measure(window, ODT_MENU, UINT(foreign)).answer, 7);
    ASSERT_EQ(passed_on.size(), 2u);
    EXPECT_EQ(passed_on[0][0], WM_DRAWITEM);
    EXPECT_EQ(passed_on[1][0], WM_MEASUREITEM);
}

// Registered between two items of one window: DrawMenuItem runs before it,
// and would run after it again if the second item registered it anew.
void narrow(tk::Id, tk::Event, const tk::Params& params) {
    if (params[0] == WM_MEASUREITEM) reinterpret_cast<MEASUREITEMSTRUCT*>(params[2])->itemWidth = 1;
}

TEST_F(PictureMenus, EachWindowRegistersTheDrawingOnce) {
    const tk::Id first = item("First", file("banded.bmp"));
    tk::registerHandler(window, tk::Event::Event, narrow);
    const tk::Id second = item("Second", 0LL);
    EXPECT_EQ(send_measure(window, ODT_MENU, UINT(first)).width, 1u);
    EXPECT_EQ(send_measure(window, ODT_MENU, UINT(second)).width, 1u);

    // Another window's items, in a popup menu it owns, are its own.
    const tk::Id other = tk::create(tk::Class::WINDOW, "Other", 0, 100, 100, 300, 200, 0);
    const tk::Id popup = tk::create(tk::Class::POPUP, "", other, 0, 0, 0, 0, 0);
    const tk::Id third = item("Third", file("blue.ico"), popup);
    const Measured m = send_measure(other, ODT_MENU, UINT(third));
    EXPECT_EQ(m.answer, 1);
    EXPECT_EQ(int(m.width), tk::measureTextExtents(third, "Third")[0] + 35);
}

// What Windows asked and showed while the popup menu was open.
struct Shown {
    std::vector<RECT> items;  // rcItem of each WM_DRAWITEM, as Windows gave it
    std::vector<UINT> measured;
    RECT window{};
    std::vector<std::uint32_t> pixels;
};
Shown shown;

void record_before_drawing(tk::Id, tk::Event, const tk::Params& params) {
    if (params[0] == WM_DRAWITEM) shown.items.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(params[2])->rcItem);
    if (params[0] == WM_MEASUREITEM) shown.measured.push_back(reinterpret_cast<const MEASUREITEMSTRUCT*>(params[2])->itemID);
}

void CALLBACK read_the_open_menu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const HWND popup = FindWindowA("#32768", nullptr);
    GetWindowRect(popup, &shown.window);
    RedrawWindow(popup, nullptr, nullptr, RDW_UPDATENOW);
    shown.pixels = support::screen_pixels(shown.window.left, shown.window.top, shown.window.right - shown.window.left,
                                          shown.window.bottom - shown.window.top);
    EndMenu();
}

TEST_F(PictureMenus, WindowsMeasuresAndDrawsTheItemsOfARealMenu) {
    shown = {};
    tk::registerHandler(window, tk::Event::Event, record_before_drawing);
    const tk::Id pictured = item("&Open\tCtrl+O", file("banded.bmp"));
    const tk::Id plain = item("Plain", 0LL);
    tk::openWindow(window);
    support::pump();
    SetTimer(nullptr, 0, 200, read_the_open_menu);
    TrackPopupMenu(tk::menuHandle(menu), TPM_LEFTALIGN | TPM_TOPALIGN, 300, 300, 0, tk::getHandle(window), nullptr);

    EXPECT_EQ(shown.measured, (std::vector<UINT>{UINT(pictured), UINT(plain)}));
    ASSERT_GE(shown.items.size(), 2u);
    const RECT a = shown.items[0], b = shown.items[1];
    // Each item 19 pixels high, one below the other, as wide as measured at least.
    EXPECT_EQ(a.bottom - a.top, 19);
    EXPECT_EQ(b.bottom - b.top, 19);
    EXPECT_EQ(b.top, a.bottom);
    EXPECT_GE(a.right - a.left, tk::measureTextExtents(pictured, "&Open\tCtrl+O")[0] + 35);

    const int width = shown.window.right - shown.window.left;
    ASSERT_EQ(shown.pixels.size(), std::size_t(width * (shown.window.bottom - shown.window.top)));
    auto at = [&](int x, int y) { return shown.pixels[std::size_t(y * width + x)]; };
    // The popup's client area is its whole window here: item coordinates are window pixels.
    int red = 0;
    for (int y = a.top + 1; y < a.top + 18; ++y)
        for (int x = a.left + 1; x < a.left + 18; ++x) red += at(x, y) == RED;
    EXPECT_EQ(red, 17 * 13);
    EXPECT_NE(at(a.left + 18, a.top + 8), RED);
    const std::uint32_t menu_colour = system_pixel(COLOR_MENU);
    for (int x = b.left; x < b.left + 22; ++x) EXPECT_EQ(at(x, b.top + 8), menu_colour) << x;
    int ink = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left + 22; x < b.left + 40; ++x) ink += at(x, y) != menu_colour;
    EXPECT_GT(ink, 0);
}

}  // namespace
