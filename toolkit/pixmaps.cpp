// Pictures from XPM text, the buttons that show them, and tool-tip hints.
#include "toolkit/internal.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tk {

namespace {

// Faults in the XPM text leave parseXpm as an exception through here, so its caller never gets a
// half-filled Pixmap.
[[noreturn]] void malformed(const std::string& what) { throw std::invalid_argument("XPM image: " + what); }

// Two hexadecimal digits at text[at], checked.
int hexByte(const std::string& text, std::size_t at) {
    // The caller makes sure that at + 1 lies inside the text; colourOf does so by insisting on 7
    // characters. "1F" gives 1, then 1 * 16 + 15 = 31.
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) malformed("a colour is not #RRGGBB");
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return value;
}

// "c #RRGGBB" after a colour line's key, blanks around each part.
COLORREF colourOf(const std::string& line, std::size_t keyLength) {
    // The key is cut off by its length instead of being read as a word, because a blank is a valid
    // key character.
    std::istringstream rest(line.substr(keyLength));
    std::string kind, value, extra;
    rest >> kind >> value;
    // The extra read must fail: a line that goes on after its colour, such as "a c #FF0000 m
    // #000000", is refused, and so is the colour "None".
    if (kind != "c" || value.size() != 7 || value[0] != '#' || (rest >> extra))
        malformed("the colour line \"" + line + "\" is not \"<key> c #RRGGBB\"");
    return RGB(hexByte(value, 1), hexByte(value, 3), hexByte(value, 5));
}

// The shared tool tip that shows every control's hint, made on first use.
HWND toolTip() {
    static HWND tip = nullptr;
    // If the creation fails, tip stays null and the next call tries again, so callers test the
    // result before using it.
    if (!tip)
        tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    return tip;
}

// The tool of a control: the control itself, over its parent.
TOOLINFOA toolOf(HWND control) {
    TOOLINFOA tool{};
    // This size leaves out the structure's last member, lpReserved; older common controls refuse
    // the larger one.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tool tip watch the
    // control's mouse messages itself, so no message loop has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    // The tool tip finds a tool by hwnd and uId together, so createEx and hint both build the pair
    // here.
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}

}  // namespace

void detail::showPicture(Id button, long long bitmap) {
    // The button does not take over the bitmap, which must stay alive for as long as it is shown.
    sendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, static_cast<LPARAM>(bitmap));
}

Id createEx(Class cls, const Hinted& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style,
            long long exstyle) {
    const Id id = createEx(cls, caption.caption, parent, x, y, cx, cy, style, exstyle);
    HWND control = getHandle(id);
    // An empty hint registers no tool, and neither does a control without a window; the control's
    // id is returned all the same.
    if (control && !caption.hint.empty() && toolTip()) {
        TOOLINFOA tool = toolOf(control);
        tool.lpszText = const_cast<char*>(caption.hint.c_str());  // the tool tip keeps a copy
        SendMessageA(toolTip(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return id;
}

std::string hint(Id id) {
    HWND control = getHandle(id);
    if (!control || !toolTip()) return {};
    // Starts empty so that a control without a tool yields an empty string. At most 1023
    // characters of a hint come back.
    char text[1024] = "";
    TOOLINFOA tool = toolOf(control);
    tool.lpszText = text;
    SendMessageA(toolTip(), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return text;
}

// Expects the header, then one line per colour, then one per pixel row. A pixel becomes the
// position of its key among the colour lines: "2 1 2 1", "a c #FF0000", "b c #0000FF", "ba" gives
// a palette of red and blue and the single row {1, 0}.
Pixmap parseXpm(const std::vector<std::string>& lines) {
    if (lines.empty()) malformed("no header");
    std::istringstream header(lines[0]);
    long long width = 0, height = 0, colours = 0, perPixel = 0;
    std::string extra;
    // The second read refuses a fifth word, so a header that carries a hotspot is not accepted.
    if (!(header >> width >> height >> colours >> perPixel) || (header >> extra))
        malformed("the header \"" + lines[0] + "\" is not \"width height colours chars-per-pixel\"");
    // Bounds that keep every size below in range: a button's picture is small.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || colours < 1 || colours > 4096 ||
        perPixel < 1 || perPixel > 4)
        malformed("the header \"" + lines[0] + "\" is out of range");
    // The exact count keeps the line indexes in both loops below in range.
    if (lines.size() != std::size_t(1 + colours + height))
        malformed("the header announces " + std::to_string(1 + colours + height) + " lines, not " +
                  std::to_string(lines.size()));

    Pixmap pixmap;
    pixmap.width = int(width);
    pixmap.height = int(height);
    const std::size_t keyLength = std::size_t(perPixel);
    std::map<std::string, int> keys;
    for (long long i = 0; i < colours; ++i) {
        const std::string& line = lines[std::size_t(1 + i)];
        if (line.size() < keyLength) malformed("a colour line has no key");
        // emplace does not replace an existing key, so a repeated one shows up as false. The
        // number stored is the palette position, as each pass adds one colour.
        if (!keys.emplace(line.substr(0, keyLength), int(i)).second) malformed("a key has two colours");
        pixmap.palette.push_back(colourOf(line, keyLength));
    }
    for (long long y = 0; y < height; ++y) {
        const std::string& line = lines[std::size_t(1 + colours + y)];
        // With the exact length every substr below yields a whole key: 3 pixels of 2 characters
        // need 6.
        if (line.size() != std::size_t(width) * keyLength)
            malformed("pixel row " + std::to_string(y + 1) + " is not " + std::to_string(width) + " pixels wide");
        std::vector<int> row;
        for (std::size_t at = 0; at < line.size(); at += keyLength) {
            auto key = keys.find(line.substr(at, keyLength));
            if (key == keys.end()) malformed("pixel row " + std::to_string(y + 1) + " uses a key without a colour");
            row.push_back(key->second);
        }
        pixmap.rows.push_back(std::move(row));
    }
    return pixmap;
}

// Checks sizes and indexes itself, so the pixmap need not come from parseXpm. The checks throw
// before the device context is taken, so nothing is left to release. The caller owns the bitmap,
// which is null if Windows cannot create it.
HBITMAP bitmapFromPixels(const Pixmap& pixmap) {
    if (pixmap.width < 1 || pixmap.height < 1 || pixmap.rows.size() != std::size_t(pixmap.height))
        throw std::invalid_argument("pixels: the rows do not match the size");
    std::vector<DWORD> bits;
    bits.reserve(std::size_t(pixmap.width) * std::size_t(pixmap.height));
    for (const std::vector<int>& row : pixmap.rows) {
        if (row.size() != std::size_t(pixmap.width)) throw std::invalid_argument("pixels: a row of the wrong width");
        for (int index : row) {
            if (index < 0 || std::size_t(index) >= pixmap.palette.size())
                throw std::invalid_argument("pixels: a colour index outside the palette");
            const COLORREF c = pixmap.palette[std::size_t(index)];
            // A COLORREF keeps red in its lowest byte, a 32-bit DIB pixel keeps blue there, so the
            // two swap: #FF8000 is 0x0080FF as a COLORREF and 0xFF8000 here.
            bits.push_back(DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c));
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixmap.width;
    info.bmiHeader.biHeight = -pixmap.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    // DIB rows are aligned to 4 bytes; at 32 bits a pixel they need no padding, so the rows can
    // follow one another in bits.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    // CBM_INIT copies the pixels into the new bitmap, so bits may go when the function returns.
    HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace tk
