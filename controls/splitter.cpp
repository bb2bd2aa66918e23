#include "controls/splitter.h"

#include "controls/geometry.h"

namespace controls {

namespace {

Axis across(Axis axis) { return axis == Axis::X ? Axis::Y : Axis::X; }

// A point's coordinate on an axis.
int position(Axis axis, tk::Point p) { return axis == Axis::X ? p.x : p.y; }
int& position(Axis axis, BarRect& r) { return axis == Axis::X ? r.x : r.y; }
// A rectangle's size on an axis.
int size(Axis axis, const tk::Rect& r) { return axis == Axis::X ? r.width : r.height; }
int& size(Axis axis, BarRect& r) { return axis == Axis::X ? r.width : r.height; }

}  // namespace

void splitter_type_startup(SplitterType& type) {
    type.dragging = false;
    type.last_bar = {};
    type.pattern = nullptr;
    type.create_pattern_brush = tk::bindSystem<CreatePatternBrushFn>("gdi32.dll", "CreatePatternBrush");
    type.pat_blt = tk::bindSystem<PatBltFn>("gdi32.dll", "PatBlt");
}

tk::Id splitter_manager(const Extended& gm) {
    const long long manager = std::get<long long>(gm);
    // Refused before the bar is made, which would otherwise stay behind when
    // GM_Attach refuses it; a number beyond an id's range would be cut to
    // another window's.
    require_table_slot(manager, "geometry manager");
    return static_cast<tk::Id>(manager);
}

tk::Id create_splitter_bar(SplitterType& type, tk::Id parent, tk::Id gm, tk::Handler mouse) {
    if (!type.pattern) {
        // Four words 0x00AA0055, little-endian: 8 x 8 monochrome rows of two
        // bytes alternating 0x55 and 0xAA, a 50 % checkerboard.
        constexpr std::uint8_t word[4] = {0x55, 0x00, 0xAA, 0x00};
        for (std::size_t i = 0; i < type.pattern_block.size(); ++i) type.pattern_block[i] = word[i % 4];
        type.pattern = type.pattern_block.data();
    }
    const tk::Id bar = tk::create(tk::Class::WINDOW, "", parent, 0, 0, 0, 0, WS_CHILD | WS_VISIBLE);
    tk::defineUserProperty(bar, "GMID", 0);
    tk::setUserProperty(bar, "GMID", gm);
    tk::registerHandler(bar, tk::Event::Mouse, mouse);
    return bar;
}

void splitter_mouse_events(SplitterType& type, tk::Id bar, const tk::Params& params) {
    if (params.empty()) return;
    const Axis axis = type.axis;
    const tk::Id parent = tk::findParent(bar);
    const tk::Rect c = tk::getClientRect(parent);
    const tk::Point origin = tk::clientToScreen(parent, c.left, c.top);
    BarRect rectangle{origin.x, origin.y, c.width, c.height};
    const tk::Point m = tk::pointerPosition();

    tk::Id top_level = parent;
    while (tk::findParent(top_level) > 0) top_level = tk::findParent(top_level);
    const tk::Rect tc = tk::getClientRect(top_level);

    // The drag bar stays whole inside the parent's client area.
    const int start = position(axis, origin), extent = size(axis, c), pointer = position(axis, m);
    int& drag = position(axis, rectangle);
    if (start + 3 <= pointer && pointer <= start + extent - 4)
        drag = pointer;
    else if (pointer < start + 4)
        drag = start + 3;
    else
        drag = start + extent - 4;

    // Nor does it reach past the top-level window's client area.
    const tk::Point bar_corner = tk::pointToScreen(bar, 0, 0);
    const tk::Point o = tk::screenToClient(top_level, bar_corner.x, bar_corner.y);
    int& length = size(across(axis), rectangle);
    if (position(across(axis), o) + length > size(across(axis), tc))
        length = size(across(axis), tc) - position(across(axis), o);

    switch (params[0]) {
    case WM_LBUTTONDOWN:
        tk::captureMouse(bar);
        type.dragging = truth_value;
        splitter_draw_bar(type, rectangle);
        type.last_bar = rectangle;
        break;
    case WM_MOUSEMOVE:
        if (!type.dragging) break;
        splitter_draw_bar(type, type.last_bar);
        splitter_draw_bar(type, rectangle);
        type.last_bar = rectangle;
        break;
    case WM_LBUTTONUP: {
        if (!type.dragging) break;
        splitter_draw_bar(type, type.last_bar);
        type.dragging = false;
        tk::releaseMouse();
        // The bar re-attaches itself at the pointer of this event, not at the
        // drag position, 7 pixels thick from now on.
        const tk::Rect now = tk::getClientRect(parent);
        const tk::Point p = tk::screenToClient(parent, m.x, m.y);
        int at = position(axis, p);
        // Counted from the top of the area below a tool bar; the client
        // area's left is always 0.
        if (axis == Axis::Y && now.top != 0) at -= now.top;
        // The far bound is the client area's far edge, applied last.
        const int end = axis == Axis::X ? now.right : now.bottom;
        if (at < 3) at = 3;
        if (at > end - 4) at = end - 4;
        const tk::Id manager = tk::getUserProperty(bar, "GMID").at(0);
        type.attach(manager, bar, at - 3, at + 4);
        // The parent's Resize runs its manager before the send returns.
        tk::sendMessage(parent, WM_SIZE, SIZE_RESTORED,
                        static_cast<LPARAM>(pack_words(now.width, now.top + now.height)));
        break;
    }
    default:
        break;
    }
}

void splitter_draw_bar(const SplitterType& type, const BarRect& rectangle) {
    // Straight onto the screen: a window that clips its children would hide
    // an inverted bar drawn through its own DC.
    HDC dc = GetDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, type.pattern);
    HBRUSH brush = type.create_pattern_brush(bitmap);
    HGDIOBJ old = SelectObject(dc, brush);
    if (type.axis == Axis::X)
        type.pat_blt(dc, rectangle.x - 3, rectangle.y, 7, rectangle.height, PATINVERT);
    else
        type.pat_blt(dc, rectangle.x, rectangle.y - 3, rectangle.width, 7, PATINVERT);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, dc);
}

}  // namespace controls
