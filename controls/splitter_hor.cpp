#include "controls/splitter_hor.h"

#include <array>
#include <cstring>

#include "controls/geometry.h"

namespace controls {

bool hor_dragging = false;
BarRect hor_last_bar;
const std::uint8_t* hor_pattern = nullptr;
int splitter_hor_type = 0;

static std::array<std::uint8_t, 16> pattern_block;

using CreatePatternBrushFn = HBRUSH(WINAPI*)(HBITMAP);
using PatBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, DWORD);
static CreatePatternBrushFn create_pattern_brush = nullptr;
static PatBltFn pat_blt = nullptr;

void splitter_hor_startup() {
    hor_dragging = false;
    hor_last_bar = {};
    hor_pattern = nullptr;
    create_pattern_brush = tk::bindSystem<CreatePatternBrushFn>("gdi32.dll", "CreatePatternBrush");
    pat_blt = tk::bindSystem<PatBltFn>("gdi32.dll", "PatBlt");
    splitter_hor_type = new_control_type();
    register_control_type(splitter_hor_type, splitter_hor);
}

double splitter_hor(const std::string&, tk::Id parent, tk::Pos, tk::Pos y, tk::Pos, tk::Pos cy, long long,
                    const Extended& gm) {
    if (!hor_pattern) {
        // Four little-endian words 0x00AA0055: monochrome rows of two bytes,
        // 0x55 and 0xAA in turn, a 50 % checkerboard.
        const std::uint32_t word = 0x00AA0055;
        for (std::size_t i = 0; i < pattern_block.size(); i += sizeof word)
            std::memcpy(&pattern_block[i], &word, sizeof word);
        hor_pattern = pattern_block.data();
    }
    const tk::Id bar = tk::create(tk::Class::WINDOW, "", parent, 0, 0, 0, 0, WS_CHILD | WS_VISIBLE);
    tk::setMousePointer(bar, 32645);  // IDC_SIZENS
    const std::vector<int> d = tk::resolveDimensions(bar, 0, y, 0, cy);
    const int top = d[1];
    const int height = d[3] == 0 ? 7 : d[3];
    const tk::Id manager = static_cast<tk::Id>(std::get<long long>(gm));
    GM_Attach(manager, bar, {0, 0}, {0, top}, {1.0, 0}, {0, top + height});
    tk::defineUserProperty(bar, "GMID", 0);
    tk::setUserProperty(bar, "GMID", manager);
    tk::registerHandler(bar, tk::Event::Mouse, hor_mouse_events);
    return bar;
}

void hor_mouse_events(tk::Id bar, tk::Event, const tk::Params& params) {
    if (params.empty()) return;
    const tk::Id parent = tk::findParent(bar);
    const tk::Rect c = tk::getClientRect(parent);
    const tk::Point origin = tk::clientToScreen(parent, c.left, c.top);
    BarRect rectangle{origin.x, 0, c.width, c.height};
    const tk::Point m = tk::pointerPosition();

    tk::Id top_level = parent;
    while (tk::findParent(top_level) > 0) top_level = tk::findParent(top_level);
    const tk::Rect tc = tk::getClientRect(top_level);

    // The drag bar stays whole inside the parent's client area.
    if (origin.y + 3 <= m.y && m.y <= origin.y + c.height - 4)
        rectangle.y = m.y;
    else if (m.y < origin.y + 4)
        rectangle.y = origin.y + 3;
    else
        rectangle.y = origin.y + c.height - 4;

    // Nor does it reach beyond the top-level window's client area.
    const tk::Point bar_corner = tk::pointToScreen(bar, 0, 0);
    const tk::Point o = tk::screenToClient(top_level, bar_corner.x, bar_corner.y);
    if (o.x + rectangle.width > tc.width) rectangle.width = tc.width - o.x;

    switch (params[0]) {
    case WM_LBUTTONDOWN:
        tk::captureMouse(bar);
        hor_dragging = truth_value;
        hor_draw_bar(bar, rectangle);
        hor_last_bar = rectangle;
        break;
    case WM_MOUSEMOVE:
        if (!hor_dragging) break;
        hor_draw_bar(bar, hor_last_bar);
        hor_draw_bar(bar, rectangle);
        hor_last_bar = rectangle;
        break;
    case WM_LBUTTONUP: {
        if (!hor_dragging) break;
        hor_draw_bar(bar, hor_last_bar);
        hor_dragging = false;
        tk::releaseMouse();
        // The bar re-attaches itself at the pointer, 7 pixels high from now on.
        const tk::Rect now = tk::getClientRect(parent);
        tk::Point p = tk::screenToClient(parent, m.x, m.y);
        // Counted from the top of the area below a tool bar.
        if (now.top != 0) p.y -= now.top;
        if (p.y < 3) p.y = 3;
        if (p.y > now.bottom - 4) p.y = now.bottom - 4;
        const tk::Id manager = tk::getUserProperty(bar, "GMID").at(0);
        GM_Attach(manager, bar, {0, 0}, {0, p.y - 3}, {1.0, 0}, {0, p.y + 4});
        // The parent's Resize runs its manager before the send returns.
        tk::sendMessage(parent, WM_SIZE, SIZE_RESTORED,
                        static_cast<LPARAM>(pack_words(now.width, now.top + now.height)));
        break;
    }
    default:
        break;
    }
}

void hor_draw_bar(tk::Id, const BarRect& rectangle) {
    // Straight onto the screen: a window that clips its children would hide
    // an inverted bar drawn through its own DC.
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, hor_pattern);
    HBRUSH brush = create_pattern_brush(bitmap);
    HGDIOBJ old = SelectObject(dc, brush);
    pat_blt(dc, rectangle.x, rectangle.y - 3, rectangle.width, 7, PATINVERT);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, dc);
}

}  // namespace controls
