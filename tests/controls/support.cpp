/*
 * Moves real windows and reads the screen back, so that tests compare what was drawn and not only
 * what the controls report. set_client_size corrects the outer size until the client area fits,
 * and pump settles messages and painting, after which screen_pixels copies a block of the screen.
 * expect_checkerboard then compares two such blocks, one taken before a drag bar was drawn and one
 * while it shows.
 */
#include "tests/controls/support.h"

#include <gtest/gtest.h>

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
        // The outer size changes by what the client area lacks: 584 wide where 600 is wanted makes
        // an outer width of 700 into 716.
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
    // The bitmap owns the memory behind bits, so the pixels are copied out before DeleteObject. At
    // 32 bits a pixel the rows have no padding and w * h values cover the block.
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + w * h);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

void expect_checkerboard(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& during,
                         int width, int x0, int y0, int first, Strip strip) {
    ASSERT_EQ(before.size(), during.size());
    const int height = static_cast<int>(before.size()) / width;
    int inverted[2] = {0, 0}, unchanged[2] = {0, 0}, other = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::uint32_t was = before[row * width + column], is = during[row * width + column];
            const int along = strip == Strip::Columns ? column : row;
            // With first = 4 the strip is 4 to 10, and a change outside it counts as an error.
            if (along < first || along >= first + 7) {
                other += is != was;
                continue;
            }
            const int parity = (x0 + column + y0 + row) & 1;
            if (is == (was ^ 0xFFFFFF))
                ++inverted[parity];
            else if (is == was)
                ++unchanged[parity];
            else
                ++other;
        }
    }
    EXPECT_EQ(other, 0);
    // Either parity may be the inverted one, but a strip wholly inverted or wholly unchanged fails
    // both halves.
    EXPECT_TRUE((inverted[0] == 0 && unchanged[1] == 0) || (inverted[1] == 0 && unchanged[0] == 0))
        << "inverted " << inverted[0] << " + " << inverted[1] << ", unchanged " << unchanged[0] << " + "
        << unchanged[1];
}

}  // namespace support
