// Control ids, creation and destruction, positions, geometry and appearance.
#include "toolkit/internal.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace tk {
namespace detail {

// Registered by startup, which has to run before the first WINDOW is created.
const char* const windowClassName = "TomecraftWindow";

// A control's id is its index here. Slot 0 is a dead entry, so that 0 can mean no control or no
// parent. A deque keeps references to its elements valid when one is appended, which code holding
// a Control& across a creation depends on; a vector would not.
std::deque<Control>& table() {
    static std::deque<Control> controls = [] {
        std::deque<Control> d(1);
        d[0].alive = false;
        return d;
    }();
    return controls;
}

// Null for zero, negative, unissued and retired ids alike. Most functions taking an id go through
// this check, which makes a stale id do nothing instead of touching a dead control.
Control* find(Id id) {
    auto& controls = table();
    if (id <= 0 || static_cast<std::size_t>(id) >= controls.size()) return nullptr;
    Control& c = controls[static_cast<std::size_t>(id)];
    return c.alive ? &c : nullptr;
}

void startup() {
    static bool started = false;
    if (started) return;
    started = true;
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Windows accepts a system colour index plus one in place of a brush; the one keeps index 0
    // distinct from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowClassName;
    if (!RegisterClassA(&wc)) fatal("The toolkit could not register its window class.");
}

void report(const char* where, const char* what) {
    std::fprintf(stderr, "toolkit: %s: %s\n", where, what);
    std::fflush(stderr);
}

// Does not return. Callers rely on that and go on to use the handle they have just tested.
void fatal(const std::string& text) {
    report("fatal", text.c_str());
    MessageBoxA(nullptr, text.c_str(), "Tomecraft", MB_OK | MB_ICONERROR);
    ExitProcess(3);
}

// Climbs the parents and overwrites top at each WINDOW, so the outermost wins: for a button in
// window 3 inside window 1, top is 3 and then 1. Gives 0 when no WINDOW is met.
Id topLevelOf(Id id) {
    Id top = 0;
    for (Control* c = find(id); c; c = find(c->parent)) {
        if (c->cls == Class::WINDOW) top = id;
        if (c->parent == 0) break;
        id = c->parent;
    }
    return top;
}

// The attributes are bits: 1 bold, 2 italic, 4 underlined, so 5 is bold and underlined. The caller
// owns the returned font; null, for an empty face or no size, means that no font was made.
HFONT makeFont(const std::string& face, int points, int attributes) {
    if (face.empty() || points <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    // A negative height asks for the height of the characters without the internal leading: 12
    // points at 96 dots per inch give -16.
    int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, (attributes & 1) ? FW_BOLD : FW_NORMAL, (attributes & 2) ? TRUE : FALSE,
                       (attributes & 4) ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

void retire(Id id) {
    Control* c = find(id);
    if (!c) return;
    // Cleared before anything else, so that a second call for the same id ends at find.
    c->alive = false;
    if (c->font) DeleteObject(c->font);
    c->font = nullptr;
    if (c->cls == Class::TREEVIEW) forgetTreeItems(id);
    // The menus of a window go with it; a menu bar is destroyed by Windows
    // with its window, a popup menu is not.
    auto& controls = table();
    // Only menu entries are retired through their parent. Child windows are skipped, since each
    // gets its own WM_NCDESTROY. The recursion reaches items inside popups inside a menu bar.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        Control& m = controls[i];
        if (!m.alive || m.parent != id) continue;
        if (m.cls == Class::POPUP && m.menu) DestroyMenu(m.menu);
        if (m.cls == Class::MENU || m.cls == Class::POPUP || m.cls == Class::MENUITEM) retire(Id(i));
    }
}

}  // namespace detail

using namespace detail;

namespace {

// Applied by adopt to controls created later; existing ones keep their font. An empty face leaves
// new controls with the font and text colour Windows gives them.
Font defaultFont;

// Where a control's position forms are measured: its parent's client area, or
// the screen for a top-level window.
struct Area {
    int left = 0, top = 0, width = 0, height = 0;
    // Lets Default become CW_USEDEFAULT, which Windows honours for overlapped windows but not for
    // children.
    bool screen = false;
};

// The parent's area already leaves out a visible status bar, so positions measured from the far
// edge stop above it.
Area areaOf(Id parent) {
    if (parent == 0) return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), true};
    Rect r = getClientRect(parent);
    return {r.left, r.top, r.width, r.height, false};
}

std::vector<int> resolve(const Area& a, Pos x, Pos y, Pos cx, Pos cy) {
    // Positions first (a centred one waits for its size), then sizes, which
    // may reach from the position to the far edge, then the centred positions.
    // 0.85 of 1280 is 1088, though the double product lies just below it.
    auto fraction = [](double f, int extent) { return int(std::floor(f * extent + 1e-9)); };
    // An empty result means centred, to be worked out once the size is known.
    auto position = [&](const Pos& p, int extent) -> std::optional<int> {
        switch (p.kind) {
            case Pos::Pixels: return int(p.value);
            case Pos::Fraction: return fraction(p.value, extent);
            case Pos::FromFar:
            // Counted from the last pixel: in an extent of 800, an offset of -10 gives 789.
            case Pos::ToFar: return extent - 1 + p.offset;
            case Pos::Default: return a.screen ? int(CW_USEDEFAULT) : 0;
            case Pos::Center: break;
        }
        return std::nullopt;
    };
    auto size = [&](const Pos& p, int extent, std::optional<int> pos) {
        switch (p.kind) {
            case Pos::Pixels: return int(p.value);
            case Pos::Fraction: return fraction(p.value, extent);
            // The size that ends at the given far point: at position 100, in an extent of 800 with
            // offset -10, it is 789 - 100 = 689. A centred or default position is not known yet
            // and counts as 0.
            case Pos::ToFar: return extent - 1 + p.offset - (pos && *pos != int(CW_USEDEFAULT) ? *pos : 0);
            case Pos::FromFar: return extent - 1 + p.offset;
            case Pos::Default: return a.screen ? int(CW_USEDEFAULT) : 0;
            case Pos::Center: return 0;
        }
        return 0;
    };
    std::optional<int> px = position(x, a.width), py = position(y, a.height);
    int w = size(cx, a.width, px), h = size(cy, a.height, py);
    // A width of 300 in 800 is centred at 250. A default size is unknown until Windows picks it,
    // so the position is left to Windows as well.
    auto centre = [](int extent, int own) { return own == int(CW_USEDEFAULT) ? own : (extent - own) / 2; };
    int rx = px ? *px : centre(a.width, w);
    int ry = py ? *py : centre(a.height, h);
    // CW_USEDEFAULT is a marker and not a coordinate; adding the area's origin would destroy it.
    if (rx != int(CW_USEDEFAULT)) rx += a.left;
    if (ry != int(CW_USEDEFAULT)) ry += a.top;
    return {rx, ry, w, h};
}

struct WindowKind {
    const char* className;
    DWORD style;  // added to the caller's style
};

// Classes without a window of their own, such as the menu classes, get a null name; createEx sends
// those to createMenuEntry and never here.
WindowKind kindOf(Class cls) {
    switch (cls) {
        case Class::WINDOW: return {windowClassName, 0};
        case Class::TREEVIEW: return {WC_TREEVIEWA, WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT};
        case Class::LTEXT: return {"STATIC", SS_LEFT};
        case Class::MLETEXT:
            return {"EDIT", WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN};
        case Class::EDITTEXT: return {"EDIT", WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL};
        case Class::STATUSBAR: return {STATUSCLASSNAMEA, 0};
        case Class::PUSHBUTTON: return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON};
        case Class::DEFPUSHBUTTON: return {"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON};
        case Class::GROUP: return {"BUTTON", BS_GROUPBOX};
        case Class::TABCONTROL: return {WC_TABCONTROLA, WS_CLIPSIBLINGS | WS_TABSTOP};
        case Class::COMBOBOX: return {"COMBOBOX", WS_VSCROLL | WS_TABSTOP};
        case Class::RICHEDIT:
            return {RICHEDIT_CLASSA, WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_LEFT | ES_MULTILINE |
                                         ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN};
        case Class::MONTHCALENDAR: return {MONTHCAL_CLASSA, 0};
        case Class::PICTUREBUTTON: return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP};
        default: return {nullptr, 0};
    }
}

void createWindowControl(Id id, Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy,
                         long long style, long long exstyle) {
    WindowKind kind = kindOf(cls);
    DWORD ws = DWORD(style) | kind.style;
    HWND parentWindow = nullptr;
    if (parent != 0) {
        Control* p = find(parent);
        if (!p || !p->hwnd) fatal("A control was created in a parent that has no window.");
        parentWindow = p->hwnd;
    }
    // A popup with a parent is owned by it but is no child: it is measured on the screen and gets
    // no control id.
    bool child = parent != 0 && !(ws & WS_POPUP);
    // Only a style of exactly 0 is replaced; any other is taken as the caller gave it.
    if (cls == Class::WINDOW && parent == 0 && style == 0) ws = WS_OVERLAPPEDWINDOW;
    // Children show at once, whereas a top-level window stays hidden until its style or setVisible
    // shows it.
    if (child) ws |= WS_CHILD | WS_VISIBLE;
    // The two low bits choose the kind of combo box; a caller who left them empty gets the
    // drop-down kind.
    if (cls == Class::COMBOBOX && (ws & 3) == 0) ws |= CBS_DROPDOWN;
    std::vector<int> r = resolve(child ? areaOf(parent) : areaOf(0), x, y, cx, cy);
    HMENU childId = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
    // The rich edit window class has to be registered before CreateWindowExA can find it.
    if (cls == Class::RICHEDIT) loadRichEdit();
    // A WINDOW binds itself in WM_NCCREATE from the id passed here; other
    // classes are bound once the window exists.
    HWND hwnd = CreateWindowExA(DWORD(exstyle), kind.className, caption.c_str(), ws, r[0], r[1], r[2], r[3],
                                parentWindow, childId, GetModuleHandleA(nullptr),
                                reinterpret_cast<void*>(static_cast<INT_PTR>(id)));
    if (!hwnd) fatal("The toolkit could not create the control \"" + caption + "\".");
    adopt(id, hwnd);
    if (cls == Class::STATUSBAR) {
        // From here on getClientRect subtracts the bar, and the parent's WM_SIZE is passed on to
        // it.
        if (Control* p = find(parent)) p->statusBar = id;
    }
}

}  // namespace

// Joins a new window to its reserved slot; both creation paths end here. A WINDOW skips the first
// part, being bound already and having windowProcedure as its class procedure.
void detail::adopt(Id id, HWND hwnd) {
    Control& c = table()[std::size_t(id)];
    if (c.cls != Class::WINDOW) {
        // Bound before subclassing, because subclassProcedure finds the control, and the procedure
        // to hand on to, through this binding.
        bind(hwnd, id);
        c.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProcedure)));
    }
    // Each control gets a font object of its own, so retire and setFont can delete it without
    // affecting another control.
    c.font = makeFont(defaultFont.face, defaultFont.points, defaultFont.attributes);
    if (c.font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
    c.colour = defaultFont.colour;
    c.hasColour = !defaultFont.face.empty();
}

Id create(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style) {
    return createEx(cls, caption, parent, x, y, cx, cy, style, 0);
}

// The slot is filled before the window is made, because messages arrive while CreateWindowExA is
// still running and look the control up by its id.
Id createEx(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy, long long style,
            long long exstyle) {
    startup();
    if (isDefinedClass(cls)) return createOfDefinedClass(cls, caption, parent, x, y, cx, cy, style, exstyle);
    auto& controls = table();
    Id id = Id(controls.size());
    Control& c = controls.emplace_back();
    c.cls = cls;
    c.parent = parent;
    if (cls == Class::MENU || cls == Class::MENUITEM || cls == Class::POPUP) {
        // Menu entries have no geometry, so the position and size are dropped.
        createMenuEntry(id, caption, style);
    } else if (cls == Class::PICTUREBUTTON) {
        // Its style slot holds the picture, not window styles.
        createWindowControl(id, cls, caption, parent, x, y, cx, cy, 0, exstyle);
        showPicture(id, style);
    } else {
        createWindowControl(id, cls, caption, parent, x, y, cx, cy, style, exstyle);
    }
    return id;
}

// A control without a window handle is taken to be a menu entry. An id already destroyed is
// ignored.
void destroy(Id id) {
    Control* c = find(id);
    if (!c) return;
    if (c->hwnd)
        DestroyWindow(c->hwnd);  // its WM_NCDESTROY retires it and its menus
    else
        destroyMenuEntry(id);
}

// Measures against the stored parent; for an id that is unknown or has no parent, that is the
// screen.
std::vector<int> resolveDimensions(Id id, Pos x, Pos y, Pos cx, Pos cy) {
    return resolve(areaOf(findParent(id)), x, y, cx, cy);
}

// --- geometry ----------------------------------------------------------------

namespace {

Rect fromRECT(const RECT& r) {
    return {int(r.left), int(r.top), int(r.right), int(r.bottom), int(r.right - r.left), int(r.bottom - r.top)};
}

}  // namespace

Rect getClientRect(Id id) {
    Control* c = find(id);
    if (!c || !c->hwnd) return {};
    RECT r{};
    GetClientRect(c->hwnd, &r);
    // The bar's own style, not IsWindowVisible: a hidden window's bar still
    // takes its place once the window is shown.
    if (Control* s = find(c->statusBar); s && (GetWindowLongA(s->hwnd, GWL_STYLE) & WS_VISIBLE)) {
        RECT sr{};
        GetWindowRect(s->hwnd, &sr);
        // A client height of 400 with a bar of 22 leaves 378; a window lower than its bar gives 0,
        // not a negative height.
        r.bottom = std::max(r.top, r.bottom - (sr.bottom - sr.top));
    }
    return fromRECT(r);
}

// A child is given in its parent's client coordinates and any other window in screen coordinates,
// the same ones setRect takes, so a result can be passed back to it.
Rect getRect(Id id) {
    Control* c = find(id);
    if (!c || !c->hwnd) return {};
    RECT r{};
    GetWindowRect(c->hwnd, &r);
    if (GetWindowLongA(c->hwnd, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(HWND_DESKTOP, GetParent(c->hwnd), reinterpret_cast<POINT*>(&r), 2);
    return fromRECT(r);
}

void setRect(Id id, int x, int y, int cx, int cy, bool repaint) {
    if (Control* c = find(id); c && c->hwnd) MoveWindow(c->hwnd, x, y, cx, cy, repaint);
}

std::vector<int> getCtlSize(Id id) {
    Rect r = getRect(id);
    return {r.width, r.height};
}

// 0 stands for a top-level control as well as for an unknown id.
Id findParent(Id id) {
    Control* c = find(id);
    return c ? c->parent : 0;
}

// Null for menu entries too, which is how the window functions below come to leave them alone.
HWND getHandle(Id id) {
    Control* c = find(id);
    return c ? c->hwnd : nullptr;
}

int controlFamily(Id id) {
    Control* c = find(id);
    if (!c) return -1;
    switch (c->cls) {
        case Class::WINDOW: return FAMILY_WINDOW;
        case Class::PUSHBUTTON:
        case Class::DEFPUSHBUTTON:
        case Class::PICTUREBUTTON:
        case Class::GROUP: return FAMILY_BUTTON;
        case Class::COMBOBOX: return FAMILY_COMBO;
        case Class::MLETEXT:
        case Class::EDITTEXT:
        case Class::RICHEDIT: return FAMILY_EDIT;
        case Class::LTEXT: return FAMILY_STATIC;
        case Class::MENU:
        case Class::MENUITEM:
        case Class::POPUP: return FAMILY_MENU;
        case Class::TREEVIEW:
        case Class::TABCONTROL:
        case Class::MONTHCALENDAR:
        case Class::STATUSBAR: return FAMILY_COMMON;
    }
    // Reached by classes outside the built-in list. A defined class that reports the button family
    // also gets Click raised for it, since the notification code asks for the family and not the
    // class.
    return definedFamily(c->cls);
}

Point clientToScreen(Id id, int x, int y) {
    POINT p{x, y};
    if (HWND h = getHandle(id)) ClientToScreen(h, &p);
    return {int(p.x), int(p.y)};
}

Point screenToClient(Id id, int x, int y) {
    POINT p{x, y};
    if (HWND h = getHandle(id)) ScreenToClient(h, &p);
    return {int(p.x), int(p.y)};
}

// Measured from the outer corner of the window, with its border and title, where clientToScreen
// starts at the client area.
Point pointToScreen(Id id, int x, int y) {
    RECT r{};
    if (HWND h = getHandle(id)) GetWindowRect(h, &r);
    return {int(r.left) + x, int(r.top) + y};
}

Point pointerPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {int(p.x), int(p.y)};
}

void captureMouse(Id id) {
    if (HWND h = getHandle(id)) SetCapture(h);
}

void releaseMouse() { ReleaseCapture(); }

// --- appearance and state ----------------------------------------------------

void setText(Id id, const std::string& text) {
    Control* c = find(id);
    if (!c) return;
    if (c->hwnd)
        SetWindowTextA(c->hwnd, text.c_str());
    else
        setMenuText(id, text);
}

std::string getText(Id id) {
    Control* c = find(id);
    if (!c) return {};
    if (!c->hwnd) return menuText(id);
    int length = GetWindowTextLengthA(c->hwnd);
    // One character more than the length, for the terminating null that GetWindowTextA writes. The
    // reported length may exceed the real one, so the text is then cut to what was copied.
    std::string text(std::size_t(length) + 1, '\0');
    int got = GetWindowTextA(c->hwnd, text.data(), length + 1);
    text.resize(std::size_t(std::max(got, 0)));
    return text;
}

void setEnable(Id id, bool enabled) {
    Control* c = find(id);
    if (!c) return;
    if (c->hwnd)
        EnableWindow(c->hwnd, enabled);
    else
        setMenuEnable(id, enabled);
}

bool isEnabled(Id id) {
    Control* c = find(id);
    if (!c) return false;
    return c->hwnd ? IsWindowEnabled(c->hwnd) != 0 : menuEnabled(id);
}

// The control must have been given the new font before the old one is deleted. An empty face sends
// a null font, which puts the control back to the system font.
void setFont(Id id, const std::string& face, int points, int attributes) {
    Control* c = find(id);
    if (!c || !c->hwnd) return;
    HFONT font = makeFont(face, points, attributes);
    SendMessageA(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The control no longer uses the old font once WM_SETFONT has returned.
    if (c->font) DeleteObject(c->font);
    c->font = font;
}

// Returns the former default so that a caller can set it back after creating a few controls.
Font setDefaultFont(const std::string& face, int points, int attributes, COLORREF colour) {
    Font previous = defaultFont;
    defaultFont = {face, points, attributes, colour};
    return previous;
}

COLORREF systemColor(int index) { return GetSysColor(index); }

void setMousePointer(Id id, int cursor) {
    if (Control* c = find(id)) c->cursor = cursor;
}

// Keeps a value that is already there, so defining a property again does not reset it.
void defineUserProperty(Id id, const std::string& name, int defaultValue) {
    if (Control* c = find(id)) c->properties.try_emplace(name, std::vector<int>{defaultValue});
}

// Also creates a property that was never defined.
void setUserProperty(Id id, const std::string& name, int value) {
    if (Control* c = find(id)) c->properties[name] = {value};
}

// An empty result means no such property, which keeps it apart from a stored 0.
std::vector<int> getUserProperty(Id id, const std::string& name) {
    Control* c = find(id);
    if (!c) return {};
    auto it = c->properties.find(name);
    return it == c->properties.end() ? std::vector<int>{} : it->second;
}

}  // namespace tk
