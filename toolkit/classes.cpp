// Control classes that the program defines beside the built-in ones, and the
// window created last.
#include "toolkit/internal.h"

#include <stdexcept>

namespace tk {

using namespace detail;

namespace {

// Defined classes are numbered from here, well past the built-in ones.
constexpr int FIRST_DEFINED = 1000;

// One definition, found by its place in defined(): the entry at index 2 is class 1002. Entries are
// never removed or reordered, so a class number stays good for the whole run.
struct DefinedClass {
    ClassSettings settings;
    CreationHook create = nullptr;
    PropertyHook property = nullptr;
};
// Appending may move the entries, so a pointer or reference into the vector holds only until the
// next class is defined.
std::vector<DefinedClass>& defined() {
    static std::vector<DefinedClass> classes;
    return classes;
}

// A built-in class gives a negative index and an undefined one an index past the end; both give
// null.
DefinedClass* definitionOf(Class cls) {
    const int k = int(cls) - FIRST_DEFINED;
    if (k < 0 || k >= int(defined().size())) return nullptr;
    return &defined()[std::size_t(k)];
}

long long number(const ClassValue& value, long long otherwise) {
    const long long* n = std::get_if<long long>(&value);
    return n ? *n : otherwise;
}

}  // namespace

int defineControlClass(const std::string& name, CreationHook create, PropertyHook property) {
    // A name already taken is refused before the hook is asked anything.
    for (const DefinedClass& d : defined())
        if (d.settings.name == name) return -1;
    DefinedClass d{{}, create, property};
    ClassSettings& s = d.settings;
    s.name = name;
    // Every setting is asked for once, here, and kept; without a hook the offered value is the
    // answer.
    auto ask = [&](const char* what, ClassValue offered) { return property ? property(what, offered) : offered; };
    // A class name that is not a text leaves the Windows class named as ours.
    const ClassValue className = ask("className", -1LL);
    s.className = std::holds_alternative<std::string>(className) ? std::get<std::string>(className) : name;
    s.classType = int(number(ask("classType", -1LL), -1));
    s.classStyle = number(ask("classStyle", 0LL), 0);
    s.classStyleEx = number(ask("classStyleEx", 0LL), 0);
    s.classAttr = number(ask("classAttr", 0LL), 0);
    s.classDefPointer = int(number(ask("classDefPointer", 32512LL), 32512));
    s.classBGColor = number(ask("classBGColor", -16LL), -16);
    s.classFGColor = number(ask("classFGColor", -9LL), -9);
    // Stored only after the last question, so a hook that throws defines nothing. A hook may
    // define classes of its own meanwhile, which is why the number is taken from the size after
    // the append.
    defined().push_back(std::move(d));
    return FIRST_DEFINED + int(defined().size()) - 1;
}

Class definedClass(const std::string& name) {
    for (std::size_t k = 0; k < defined().size(); ++k)
        if (defined()[k].settings.name == name) return Class(FIRST_DEFINED + int(k));
    throw std::out_of_range("no control class \"" + name + "\" is defined");
}

ClassSettings classSettings(Class cls) {
    const DefinedClass* d = definitionOf(cls);
    return d ? d->settings : ClassSettings{};
}

bool detail::isDefinedClass(Class cls) { return definitionOf(cls) != nullptr; }

int detail::definedFamily(Class cls) {
    const DefinedClass* d = definitionOf(cls);
    return d ? d->settings.classType : -1;
}

// The id is reserved before the Pre hook runs, so that the hook can pass it to createWindow
// itself. The order is NewOwner, Pre, the window if there is still none, then Post.
Id detail::createOfDefinedClass(Class cls, const std::string& caption, Id parent, Pos x, Pos y, Pos cx, Pos cy,
                                long long style, long long exstyle) {
    // A copy: a hook may define further classes.
    const DefinedClass d = *definitionOf(cls);
    if (d.property) parent = Id(number(d.property("NewOwner", (long long)parent), parent));
    auto& controls = table();
    const Id id = Id(controls.size());
    Control& c = controls.emplace_back();
    c.cls = cls;
    c.parent = parent;
    CreationValues values{id, caption, parent, x, y, cx, cy, style, exstyle};
    try {
        if (d.create) {
            std::optional<CreationValues> reply = d.create("Pre", values);
            // A reply that carries another id is ignored as a whole, and the caller's values
            // stand.
            if (reply && reply->id == id) values = *reply;
        }
        // The window the hook made is the control's; only without one does
        // the toolkit make it.
        if (!getHandle(id)) {
            // resolveDimensions measures against the parent stored in the table, so a parent
            // changed by the hook has to be stored first.
            table()[std::size_t(id)].parent = values.parent;
            const std::vector<int> r = resolveDimensions(id, values.x, values.y, values.cx, values.cy);
            createWindow(id, values.caption, values.parent, r[0], r[1], r[2], r[3], values.style, values.exstyle);
        }
    } catch (...) {
        // A hook that failed leaves no control behind: the reserved id names nothing.
        Control& reserved = table()[std::size_t(id)];
        // Destroying the window retires the control through WM_NCDESTROY; without a window the
        // slot is marked dead by hand.
        if (reserved.hwnd)
            DestroyWindow(reserved.hwnd);
        else
            reserved.alive = false;
        throw;
    }
    if (d.create) {
        // Post is told only the id, and its reply is not used.
        CreationValues post;
        post.id = id;
        d.create("Post", post);
    }
    return id;
}

void createWindow(Id id, const std::string& caption, Id parent, int x, int y, int cx, int cy, long long style,
                  long long exstyle) {
    // The slot must already be reserved. Misuse of the id or class throws, while a parent without
    // a window ends the program.
    if (id <= 0 || std::size_t(id) >= table().size()) throw std::out_of_range("no control id to make a window for");
    Control& c = table()[std::size_t(id)];
    const DefinedClass* d = definitionOf(c.cls);
    if (!d) throw std::invalid_argument("createWindow makes windows of defined classes only");
    if (c.hwnd) return;  // the control has its window already
    HWND parentWindow = nullptr;
    if (parent != 0) {
        Control* p = find(parent);
        if (!p || !p->hwnd) fatal("A control was created in a parent that has no window.");
        parentWindow = p->hwnd;
    }
    c.parent = parent;
    // Unlike the built-in controls, nothing adds WS_CHILD or WS_VISIBLE here: they must come from
    // the caller's style or the class's.
    const DWORD ws = DWORD(style) | DWORD(d->settings.classStyle);
    // Windows reads this argument as a control id for a child window but as a menu handle for
    // others, hence null there.
    HMENU childId = (ws & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
    HWND hwnd = CreateWindowExA(DWORD(exstyle) | DWORD(d->settings.classStyleEx), d->settings.className.c_str(),
                                caption.c_str(), ws, x, y, cx, cy, parentWindow, childId, GetModuleHandleA(nullptr),
                                nullptr);
    if (!hwnd) fatal("The toolkit could not create the control \"" + caption + "\".");
    adopt(id, hwnd);
    // Takes effect at the next WM_SETCURSOR; 0 leaves the cursor to the window's own procedure.
    table()[std::size_t(id)].cursor = d->settings.classDefPointer;
}

void setVisible(Id id, bool visible) {
    if (HWND h = getHandle(id)) ShowWindow(h, visible ? SW_SHOW : SW_HIDE);
}

Id lastCreatedWindow() {
    // Ids are handed out in creation order.
    const auto& controls = table();
    // The test comes before the decrement, so a table of size 3 visits 2 and then 1, and never the
    // unused slot 0.
    for (std::size_t i = controls.size(); i-- > 1;)
        if (controls[i].alive && controls[i].cls == Class::WINDOW) return Id(i);
    return 0;
}

}  // namespace tk
