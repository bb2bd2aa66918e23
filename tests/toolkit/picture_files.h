// Small picture files written by the tests themselves: a 24-bit .bmp and a
// 32-bit .ico with its transparency mask, each from a grid of 0x00RRGGBB
// pixels given row by row from the top.
#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pictures {

using Grid = std::vector<std::uint32_t>;

// A grid of one colour, with a rectangle of another.
inline Grid grid(int width, int height, std::uint32_t colour, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0,
                 std::uint32_t inside = 0) {
    Grid g(std::size_t(width) * std::size_t(height), colour);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) g[std::size_t(y) * std::size_t(width) + std::size_t(x)] = inside;
    return g;
}

namespace detail {

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace detail

inline void write_bmp(const std::string& path, int width, int height, const Grid& pixels) {
    const int stride = (width * 3 + 3) & ~3;
    std::string bits;
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            row += char(p & 0xFF);
            row += char((p >> 8) & 0xFF);
            row += char((p >> 16) & 0xFF);
        }
        row.resize(std::size_t(stride), '\0');
        bits += row;
    }
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = DWORD(bits.size());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + bits.size());
    std::string out;
    detail::put(out, file);
    detail::put(out, info);
    out += bits;
    detail::write(path, out);
}

// Pixels equal to clear are transparent: set in the mask, black and without
// alpha in the colours.
inline void write_ico(const std::string& path, int size, const Grid& pixels, std::uint32_t clear) {
    std::string colours, mask;
    const int mask_stride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::string mask_row(std::size_t(mask_stride), '\0');
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            const bool transparent = p == clear;
            detail::put(colours, std::uint32_t(transparent ? 0 : (p | 0xFF000000u)));
            if (transparent) mask_row[std::size_t(x / 8)] = char(mask_row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        mask += mask_row;
    }
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = size;
    info.biHeight = size * 2;  // the colours and the mask
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const std::uint32_t image_size = std::uint32_t(sizeof info + colours.size() + mask.size());
    std::string out;
    detail::put(out, std::uint16_t(0));  // reserved
    detail::put(out, std::uint16_t(1));  // an icon
    detail::put(out, std::uint16_t(1));  // one image
    detail::put(out, std::uint8_t(size));
    detail::put(out, std::uint8_t(size));
    detail::put(out, std::uint8_t(0));  // no palette
    detail::put(out, std::uint8_t(0));
    detail::put(out, std::uint16_t(1));   // planes
    detail::put(out, std::uint16_t(32));  // bits per pixel
    detail::put(out, image_size);
    detail::put(out, std::uint32_t(6 + 16));  // the image follows the directory
    detail::put(out, info);
    out += colours;
    out += mask;
    detail::write(path, out);
}

// A fresh temporary folder for one test, removed with what it holds when the
// test ends. path ends in a backslash.
struct TempFolder {
    std::string path;
    explicit TempFolder(const std::string& name) {
        char base[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, base);
        path = std::string(base) + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~TempFolder() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace pictures
