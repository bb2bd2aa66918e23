/*
 * Builds a draggable bar as a child window and moves it by replacing its attachments in the
 * parent's geometry manager. Startup has to come first: it binds the two GDI calls used for
 * drawing and registers the constructor. The constructor prepares the pattern, attaches the bar
 * and hooks up the mouse handler, which finds the manager again through the bar's GMID property.
 * Press, move and release share vert_dragging and vert_last_bar, so the strip now on the screen
 * can be inverted back before the next step.
 */
#include "controls/splitter_vert.h"

#include <array>

#include "controls/geometry.h"

namespace controls {

bool vert_dragging = false;
BarRect vert_last_bar;
const std::uint8_t* vert_pattern = nullptr;
int splitter_vert_type = 0;

// Static because vert_pattern points into it and each draw reads it again.
static std::array<std::uint8_t, 16> pattern_block;

using CreatePatternBrushFn = HBRUSH(WINAPI*)(HBITMAP);
using PatBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, DWORD);
static CreatePatternBrushFn create_pattern_brush = nullptr;
static PatBltFn pat_blt = nullptr;

void splitter_vert_startup() {
    vert_dragging = false;
    vert_last_bar = {};
    vert_pattern = nullptr;
    create_pattern_brush = tk::bindSystem<CreatePatternBrushFn>("gdi32.dll", "CreatePatternBrush");
    pat_blt = tk::bindSystem<PatBltFn>("gdi32.dll", "PatBlt");
    splitter_vert_type = new_control_type();
    register_control_type(splitter_vert_type, splitter_vert);
}

double splitter_vert(const std::string&, tk::Id parent, tk::Pos x, tk::Pos, tk::Pos cx, tk::Pos, long long,
                     const Extended& gm) {
    if (!vert_pattern) {
        // Four words 0x00AA0055, little-endian: 8 x 8 monochrome rows of two
        // bytes alternating 0x55 and 0xAA, a 50 % checkerboard.
        for (std::size_t i = 0; i < pattern_block.size(); i += 4) {
            // CreateBitmap takes rows padded to 16 bits, so the eight pixels sit in the first byte
            // of each pair and the zero is padding.
            pattern_block[i] = 0x55;
            pattern_block[i + 1] = 0x00;
            pattern_block[i + 2] = 0xAA;
            pattern_block[i + 3] = 0x00;
        }
        vert_pattern = pattern_block.data();
    }
    const tk::Id bar = tk::create(tk::Class::WINDOW, "", parent, 0, 0, 0, 0, WS_CHILD | WS_VISIBLE);
    tk::setMousePointer(bar, 32644);  // IDC_SIZEWE
    const std::vector<int> d = tk::resolveDimensions(bar, x, 0, cx, 0);
    const int left = d[0];
    // With x = 100 and cx = 0 the bar's edges are attached at 100 and 107.
    const int width = d[2] == 0 ? 7 : d[2];
    const tk::Id manager = static_cast<tk::Id>(std::get<long long>(gm));
    GM_Attach(manager, bar, {0, left}, {0, 0}, {0, left + width}, {1.0, 0});
    tk::defineUserProperty(bar, "GMID", 0);
    // Kept on the bar so that the release can attach it to the same manager.
    tk::setUserProperty(bar, "GMID", manager);
    tk::registerHandler(bar, tk::Event::Mouse, vert_mouse_events);
    return bar;
}

void vert_mouse_events(tk::Id bar, tk::Event, const tk::Params& params) {
    if (params.empty()) return;
    const tk::Id parent = tk::findParent(bar);
    const tk::Rect c = tk::getClientRect(parent);
    const tk::Point origin = tk::clientToScreen(parent, c.left, c.top);
    // x is filled in below. For a client area 400 wide starting at screen column 200 it stays
    // within 203 to 596, so the strip covers at most columns 200 to 599.
    BarRect rectangle{0, origin.y, c.width, c.height};
    const tk::Point m = tk::pointerPosition();

    tk::Id top_level = parent;
    while (tk::findParent(top_level) > 0) top_level = tk::findParent(top_level);
    const tk::Rect tc = tk::getClientRect(top_level);

    // The drag bar stays whole inside the parent's client area.
    if (origin.x + 3 <= m.x && m.x <= origin.x + c.width - 4)
        rectangle.x = m.x;
    else if (m.x < origin.x + 4)
        rectangle.x = origin.x + 3;
    else
        rectangle.x = origin.x + c.width - 4;

    // Nor does it reach below the top-level window's client area.
    const tk::Point bar_corner = tk::pointToScreen(bar, 0, 0);
    const tk::Point o = tk::screenToClient(top_level, bar_corner.x, bar_corner.y);
    // A bar starting at row 50 of a 520-row top-level area is cut from 500 rows to 470.
    if (o.y + rectangle.height > tc.height) rectangle.height = tc.height - o.y;

    switch (params[0]) {
    case WM_LBUTTONDOWN:
        // Capture keeps the moves and the release coming here once the pointer has left the narrow
        // bar.
        tk::captureMouse(bar);
        vert_dragging = truth_value;
        vert_draw_bar(bar, rectangle);
        vert_last_bar = rectangle;
        break;
    case WM_MOUSEMOVE:
        if (!vert_dragging) break;
        vert_draw_bar(bar, vert_last_bar);
        vert_draw_bar(bar, rectangle);
        vert_last_bar = rectangle;
        break;
    case WM_LBUTTONUP: {
        if (!vert_dragging) break;
        // Erased before the layout: once the windows beneath repaint, a second inversion would no
        // longer cancel the first.
        vert_draw_bar(bar, vert_last_bar);
        vert_dragging = false;
        tk::releaseMouse();
        // The bar re-attaches itself at the pointer, 7 pixels wide from now on.
        const tk::Rect now = tk::getClientRect(parent);
        tk::Point p = tk::screenToClient(parent, m.x, m.y);
        if (p.x < 3) p.x = 3;
        // With now.right = 400 a pointer at 398 becomes 396, which puts the edges at 393 and 400.
        if (p.x > now.right - 4) p.x = now.right - 4;
        const tk::Id manager = tk::getUserProperty(bar, "GMID").at(0);
        GM_Attach(manager, bar, {0, p.x - 3}, {0, 0}, {0, p.x + 4}, {1.0, 0});
        // The parent's Resize runs its manager before the send returns.
        tk::sendMessage(parent, WM_SIZE, SIZE_RESTORED,
                        static_cast<LPARAM>(pack_words(now.width, now.top + now.height)));
        break;
    }
    default:
        break;
    }
}

void vert_draw_bar(tk::Id, const BarRect& rectangle) {
    // Straight onto the screen: a window that clips its children would hide
    // an inverted bar drawn through its own DC.
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, vert_pattern);
    HBRUSH brush = create_pattern_brush(bitmap);
    HGDIOBJ old = SelectObject(dc, brush);
    pat_blt(dc, rectangle.x - 3, rectangle.y, 7, rectangle.height, PATINVERT);
    // GDI does not delete a brush that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, dc);
}

}  // namespace controls
