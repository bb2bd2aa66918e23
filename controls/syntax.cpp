#include "controls/syntax.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace controls {

std::array<signed char, 256> char_classes;
std::vector<SyntaxControl> syntax_controls;
int syntax_type = 0;

using CreateRectRgnFn = HRGN(WINAPI*)(int, int, int, int);
using RtlZeroMemoryFn = void(WINAPI*)(void*, SIZE_T);
static CreateRectRgnFn create_rect_rgn = nullptr;
static RtlZeroMemoryFn zero_memory = nullptr;

constexpr unsigned char TAB = 9;
constexpr unsigned char LINE_END = 13;

// Colour g of a record, counted from 0; black where the record has none.
static COLORREF group_colour(const SyntaxControl& record, std::size_t group) {
    return group < record.colours.size() ? record.colours[group] : 0;
}

void syntax_startup() {
    syntax_controls.clear();
    create_rect_rgn = tk::bindSystem<CreateRectRgnFn>("gdi32.dll", "CreateRectRgn");
    zero_memory = tk::bindSystem<RtlZeroMemoryFn>("kernel32.dll", "RtlZeroMemory");
    char_classes.fill(CLASS_SEPARATOR);
    for (int c = 'a'; c <= 'z'; ++c) char_classes[c] = CLASS_WORD;
    for (int c = 'A'; c <= 'Z'; ++c) char_classes[c] = CLASS_WORD;
    for (int c = '0'; c <= '9'; ++c) char_classes[c] = CLASS_WORD;
    char_classes['_'] = CLASS_WORD;
    char_classes['\''] = CLASS_QUOTE;
    char_classes['"'] = CLASS_QUOTE;
    char_classes['\\'] = CLASS_ESCAPE;
    char_classes[LINE_END] = CLASS_LINE_END;
    syntax_type = new_control_type();
    register_control_type(syntax_type, syntax);
}

double syntax(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
              long long style, const Extended& extended) {
    const long long* exstyle = std::get_if<long long>(&extended);
    const tk::Id id = tk::createEx(tk::Class::RICHEDIT, caption, parent, x, y, cx, cy, style, exstyle ? *exstyle : 0);
    const HWND hwnd = tk::getHandle(id);
    syntax_controls = pad_sequence(std::move(syntax_controls), id + 1, SyntaxControl{});
    SyntaxControl& record = syntax_controls[id];
    record.word_groups = {{"--"}, {}, {}};
    record.colours = {0xFF00FF, 0xFF0000, 0};
    record.hwnd = hwnd;
    record.font_handle = nullptr;
    record.font_face = "Fixedsys";
    record.font_size = 9;
    record.old_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(Syntax_CallB)));
    // Both pass through Syntax_CallB to the control, the colouring not yet
    // enabled. A control created with a caption refuses the text mode. The
    // largest positive limit is no practical limit: a limit of -1 is taken
    // as 0 by some rich edits, which then refuse every typed character.
    SendMessageA(hwnd, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageA(hwnd, EM_LIMITTEXT, 0x7FFFFFFF, 0);
    syntax_controls[id].enabled = 1;
    return id;
}

int Syntax_SetFont(tk::Id id, HDC dc, const std::string& face, double size) {
    const int points = static_cast<int>(std::trunc(size));
    if (!syntax_controls[id].font_handle) {
        SetGraphicsMode(dc, GM_ADVANCED);
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        const double ppi = GetDeviceCaps(dc, VERTRES) * 25.4 / GetDeviceCaps(dc, VERTSIZE);
        const double m = (points * 12) * ppi / 72;
        LOGFONTA font;
        zero_memory(&font, sizeof font);
        font.lfHeight = -static_cast<LONG>(std::floor(std::get<double>(abs_value(m).data) / 10 + 0.5));
        std::memcpy(font.lfFaceName, face.data(), std::min(face.size(), sizeof font.lfFaceName - 1));
        const HFONT handle = CreateFontIndirectA(&font);
        // Stored before WM_SETFONT, so that a paint meanwhile makes no second
        // font. A failure leaves it 0 and the next paint tries again.
        syntax_controls[id].font_handle = handle;
        if (handle) {
            const HWND hwnd = syntax_controls[id].hwnd;
            SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(handle), 1);
            const auto format = tk::makeCharFormat(CFM_COLOR, 0, 0, group_colour(syntax_controls[id], 2), "");
            SendMessageA(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(format.get()));
        }
    }
    if (syntax_controls[id].font_handle) SelectObject(dc, syntax_controls[id].font_handle);
    return 0;
}

std::vector<Piece> syntax_scan(const std::string& text, const SyntaxControl& record) {
    std::vector<Piece> pieces;
    const std::size_t length = text.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto kind = [&](std::size_t i) { return char_classes[at(i)]; };
    auto colour = [&](std::size_t group) { return group_colour(record, group); };
    auto draw = [&](std::size_t start, std::size_t count, COLORREF c) {
        if (count > 0) pieces.push_back({static_cast<int>(start), static_cast<int>(count), c});
    };
    const std::string marker =
        !record.word_groups.empty() && !record.word_groups[0].empty() ? record.word_groups[0][0] : "";

    std::size_t p = 0;
    while (p < length) {
        const unsigned char c = at(p);
        if (!marker.empty() && c == static_cast<unsigned char>(marker[0])) {
            // Bytes past the end of the text never match.
            if (text.compare(p, marker.size(), marker) != 0) {
                ++p;
                continue;
            }
            // The comment runs from the marker to the end of its line.
            std::size_t a = p, q = p + marker.size();
            for (; q < length; ++q) {
                if (at(q) == TAB) {
                    draw(a, q - a, colour(0));
                    a = q + 1;
                } else if (at(q) == LINE_END) {
                    break;
                }
            }
            draw(a, q - a, colour(0));
            p = q + 1;
        } else if (kind(p) == CLASS_QUOTE) {
            // Closed by the quote that opened it, or else by the end of its
            // line; the closing byte belongs to the last piece.
            std::size_t a = p, q = p + 1;
            while (q < length) {
                if (at(q) == TAB) {
                    draw(a, q - a, colour(1));
                    a = q + 1;
                    ++q;
                } else if (kind(q) == CLASS_ESCAPE && q + 1 < length && kind(q + 1) != CLASS_LINE_END) {
                    q += 2;
                } else if (at(q) == c || kind(q) == CLASS_LINE_END) {
                    break;
                } else {
                    ++q;
                }
            }
            draw(a, std::min(q, length - 1) - a + 1, colour(1));
            p = q + 1;
        } else if (kind(p) == CLASS_WORD) {
            std::size_t q = p + 1;
            while (q < length && kind(q) == CLASS_WORD) ++q;
            const std::string word = text.substr(p, q - p);
            for (std::size_t g = 0; g < record.word_groups.size(); ++g) {
                const auto& words = record.word_groups[g];
                if (std::find(words.begin(), words.end(), word) != words.end()) {
                    draw(p, q - p, colour(g));
                    break;
                }
            }
            p = q;
        } else {
            ++p;
        }
    }
    return pieces;
}

namespace {

// The record of a window: the lowest id that holds its handle, 0 for none.
tk::Id record_of(HWND hwnd) {
    for (std::size_t id = 1; id < syntax_controls.size(); ++id)
        if (syntax_controls[id].hwnd == hwnd) return static_cast<tk::Id>(id);
    return 0;
}

// What a paint holds of its window: the window's device context, taken
// before the control paints, the caret hidden while the pieces are drawn and
// the clip region. All of it is given back however the paint ends.
struct PaintScope {
    HWND hwnd;
    HDC dc;
    bool caret_hidden = false;
    HRGN region = nullptr;

    explicit PaintScope(HWND hwnd) : hwnd(hwnd), dc(GetDC(hwnd)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() {
        if (region) {
            SelectClipRgn(dc, nullptr);
            DeleteObject(region);
        }
        ReleaseDC(hwnd, dc);
        if (caret_hidden) ShowCaret(hwnd);
    }
};

// The control has painted itself; the coloured pieces go over its text.
void paint(tk::Id id, PaintScope& scope) {
    const HWND hwnd = scope.hwnd;
    const HDC dc = scope.dc;
    HideCaret(hwnd);
    scope.caret_hidden = true;
    const SyntaxControl& record = syntax_controls[id];
    Syntax_SetFont(id, dc, record.font_face, record.font_size);

    RECT rect{};
    SendMessageA(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    // From the start of the first visible line, so that a comment or string
    // begun left of the view is still recognised.
    POINTL left_top{rect.left, rect.top};
    const LRESULT first = SendMessageA(hwnd, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&left_top));
    const LRESULT line = SendMessageA(hwnd, EM_LINEFROMCHAR, WPARAM(first), 0);
    const LONG start = static_cast<LONG>(SendMessageA(hwnd, EM_LINEINDEX, WPARAM(line), 0));
    POINTL right_bottom{rect.right, rect.bottom};
    const LONG end = static_cast<LONG>(SendMessageA(hwnd, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&right_bottom)));

    scope.region = create_rect_rgn(rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, scope.region);
    if (start >= 0 && end >= start) {
        std::string buffer(std::size_t(end - start) + 2, '\0');
        TEXTRANGEA range{{start, end}, buffer.data()};
        const LRESULT got = SendMessageA(hwnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        // Only what the control gave is scanned, and a line end closes it.
        std::string text = buffer.substr(0, std::size_t(std::clamp<LRESULT>(got, 0, end - start)));
        text += char(LINE_END);
        SetBkMode(dc, TRANSPARENT);
        for (const Piece& piece : syntax_scan(text, record)) {
            POINTL at{};
            SendMessageA(hwnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), start + piece.start);
            RECT place{at.x, at.y, rect.right, rect.bottom};
            SetTextColor(dc, piece.colour);
            DrawTextA(dc, text.data() + piece.start, piece.count, &place, DT_NOPREFIX);
        }
    }
}

LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const tk::Id id = record_of(hwnd);
    if (id == 0) return DefWindowProcA(hwnd, message, wParam, lParam);
    const WNDPROC old_proc = syntax_controls[id].old_proc;
    if (message == WM_NCDESTROY) {
        // The window's last message: its handle may be given to a later
        // window, which this record must never match; its font goes with it.
        const LRESULT result = CallWindowProcA(old_proc, hwnd, message, wParam, lParam);
        if (syntax_controls[id].enabled && syntax_controls[id].font_handle)
            DeleteObject(syntax_controls[id].font_handle);
        syntax_controls[id] = SyntaxControl{};
        return result;
    }
    if (!syntax_controls[id].enabled) return CallWindowProcA(old_proc, hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        PaintScope scope(hwnd);
        CallWindowProcA(old_proc, hwnd, WM_PAINT, wParam, lParam);
        paint(id, scope);
        return 0;
    }
    if (message == WM_CLOSE) {
        // Not passed on: the control stays, as a plain rich edit.
        SyntaxControl& record = syntax_controls[id];
        if (record.font_handle) DeleteObject(record.font_handle);
        record.enabled = 0;
        // Only when nobody has subclassed the control after us: putting ours
        // back over theirs would cut them out. Otherwise we stay in the chain
        // and only pass messages on.
        if (reinterpret_cast<WNDPROC>(GetWindowLongA(hwnd, GWL_WNDPROC)) == Syntax_CallB) {
            SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(old_proc));
            record.hwnd = nullptr;
        }
        return 0;
    }
    return CallWindowProcA(old_proc, hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK Syntax_CallB(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows calls this procedure directly, and a paint allocates: no
    // exception may leave it. A paint that fails leaves the control as it
    // painted itself.
    try {
        return dispatch(hwnd, message, wParam, lParam);
    } catch (const std::exception& e) {
        tk::reportFault("Syntax_CallB", e.what());
    } catch (...) {
        tk::reportFault("Syntax_CallB", "unknown exception");
    }
    return 0;
}

}  // namespace controls
