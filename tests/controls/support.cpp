#include "tests/controls/support.h"

namespace support {

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "{" << box.x << ", " << box.y << ", " << box.width << ", " << box.height << "}";
}

Box box_of(tk::Id control) {
    const tk::Rect r = tk::getRect(control);
    return {r.left, r.top, r.width, r.height};
}

void set_client_size(tk::Id window, int right, int bottom) {
    // A menu bar may wrap at a new width, so a second round can be needed.
    for (int round = 0; round < 3; ++round) {
        const tk::Rect outer = tk::getRect(window);
        const tk::Rect client = tk::getClientRect(window);
        if (client.right == right && client.bottom == bottom) return;
        tk::setRect(window, outer.left, outer.top, outer.width + right - client.right,
                    outer.height + bottom - client.bottom, true);
    }
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
}

std::vector<std::uint32_t> screen_pixels(int x, int y, int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, x, y, SRCCOPY);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + w * h);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace support
