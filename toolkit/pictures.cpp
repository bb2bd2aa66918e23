// What owner-drawn controls need: the window that holds a menu entry, text
// measured in a control's font, and pictures loaded from files.
#include "toolkit/internal.h"

#include <shellapi.h>

namespace tk {

using namespace detail;

namespace {

// The pictures handed out, released when the program ends: their users (an
// image list keeps its own copy) never release them.
struct Pictures {
    std::vector<HBITMAP> bitmaps;
    std::vector<HICON> icons;
    ~Pictures() {
        for (HBITMAP b : bitmaps) DeleteObject(b);
        for (HICON i : icons) DestroyIcon(i);
    }
};
Pictures& pictures() {
    static Pictures held;
    return held;
}

bool isMenuEntry(Class cls) { return cls == Class::MENU || cls == Class::MENUITEM || cls == Class::POPUP; }

// The font a control's text is drawn in, and whether the caller must delete it.
struct ControlFont {
    HFONT font = nullptr;
    bool owned = false;
};

ControlFont fontOf(const Control& c) {
    if (isMenuEntry(c.cls)) {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return {CreateFontIndirectA(&metrics.lfMenuFont), true};
        return {};
    }
    if (c.font) return {c.font, false};
    if (c.hwnd) return {reinterpret_cast<HFONT>(SendMessageA(c.hwnd, WM_GETFONT, 0, 0)), false};
    return {};
}

}  // namespace

Id containingWindow(Id id) {
    for (Control* c = find(id); c; c = find(c->parent)) {
        if (c->cls == Class::WINDOW) return id;
        id = c->parent;
    }
    return 0;
}

HMENU menuHandle(Id id) {
    Control* c = find(id);
    if (!c) return nullptr;
    if (isMenuEntry(c->cls)) return c->menu;
    // A child window has no menu bar: Windows keeps its child id where a
    // top-level window keeps its menu.
    if (c->cls != Class::WINDOW || !c->hwnd || (GetWindowLongA(c->hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
    return GetMenu(c->hwnd);
}

std::vector<int> measureTextExtents(Id id, const std::string& text) {
    std::string shown = text;
    if (std::size_t amp = shown.find('&'); amp != std::string::npos) shown.erase(amp, 1);
    ControlFont font;
    if (Control* c = find(id)) font = fontOf(*c);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = font.font ? SelectObject(screen, font.font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(screen, shown.c_str(), int(shown.size()), &size);
    if (old) SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    if (font.owned) DeleteObject(font.font);
    return {int(size.cx), int(size.cy)};
}

HBITMAP loadBitmapFromFile(const std::string& path) {
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) {
        report("loadBitmapFromFile", ("cannot load the bitmap \"" + path + "\"").c_str());
        return nullptr;
    }
    pictures().bitmaps.push_back(bitmap);
    return bitmap;
}

HICON extractIcon(const std::string& path) {
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), path.c_str(), 0);
    // 1 says that the file is no executable, library or icon file.
    if (icon == nullptr || icon == reinterpret_cast<HICON>(1)) return nullptr;
    pictures().icons.push_back(icon);
    return icon;
}

}  // namespace tk
