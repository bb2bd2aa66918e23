// Control classes defined by the program: the settings asked once, the hooks
// called around a real window's creation, the window created last.
#include "support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using tk::Class;
using tk::ClassValue;
using tk::CreationValues;

namespace {

// What the hooks of the classes under test were asked and given.
struct Asked {
    // Part of the equality check, so the tests pin the exact spelling of each question as well as
    // its place in the sequence.
    std::string property;
    // A variant: operator<< tries it as long long first and otherwise reads it as std::string, so
    // adding a third alternative would make std::get throw std::bad_variant_access while printing.
    ClassValue offered;
    bool operator==(const Asked&) const = default;
};
// GoogleTest uses this operator to show the entries when a comparison of two vectors of Asked
// fails. Strings are quoted to tell them from numbers.
std::ostream& operator<<(std::ostream& out, const Asked& a) {
    out << a.property << " offered ";
    if (const auto* n = std::get_if<long long>(&a.offered)) return out << *n;
    return out << '"' << std::get<std::string>(a.offered) << '"';
}
// These records outlive a single test, because the hooks are free functions and write to namespace
// variables. SetUp empties them, and define() empties this one again.
std::vector<Asked> asked;
std::vector<std::string> phases;
std::vector<CreationValues> pre_values;
tk::Id owner_answer = -1;  // what "NewOwner" answers; -1: the parent offered

// Notes every question before answering it, so questions answered with the default are recorded
// too. A property not listed here, such as classAttr or classBGColor, gets the offered value back,
// which accepts the toolkit's default.
ClassValue edit_property(const std::string& property, const ClassValue& offered) {
    asked.push_back({property, offered});
    if (property == "className") return std::string("EDIT");
    if (property == "classType") return 3LL;
    if (property == "classStyle") return (long long)(WS_CHILD | WS_VISIBLE | WS_BORDER);
    if (property == "classStyleEx") return (long long)WS_EX_CLIENTEDGE;
    if (property == "classDefPointer") return 32513LL;
    // With owner_answer at -1 this falls through and returns the parent offered. An answer of 0 or
    // more is returned as the new parent's id.
    if (property == "NewOwner" && owner_answer >= 0) return (long long)owner_answer;
    return offered;
}

// Lets the toolkit make the window.
std::optional<CreationValues> passive_create(const std::string& phase, const CreationValues& values) {
    phases.push_back(phase);
    // Only the values given before the window exists are kept, so one creation adds one entry,
    // which the tests check with size() == 1 before they index it.
    if (phase == "Pre") pre_values.push_back(values);
    return std::nullopt;
}

// Replaces the caption and the position.
std::optional<CreationValues> replacing_create(const std::string& phase, const CreationValues& values) {
    phases.push_back(phase);
    if (phase != "Pre") return std::nullopt;
    // Starts from a copy, so that the id, parent, size and styles stay as given and just the
    // caption and position differ in the reply.
    CreationValues changed = values;
    changed.caption = "replaced";
    changed.x = 7;
    changed.y = 9;
    return changed;
}

// Makes the window itself, with a caption of its own.
std::optional<CreationValues> making_create(const std::string& phase, const CreationValues& values) {
    phases.push_back(phase);
    if (phase == "Pre") {
        // Turns the position and size into four whole numbers, used below in the order x, y,
        // width, height.
        const std::vector<int> d = tk::resolveDimensions(values.id, values.x, values.y, values.cx, values.cy);
        tk::createWindow(values.id, "made by the hook", values.parent, d[0], d[1], d[2], d[3], values.style,
                         values.exstyle);
        // A second window for the same control is never made.
        tk::createWindow(values.id, "second", values.parent, 0, 0, 5, 5, 0, 0);
    }
    return std::nullopt;
}

// Fails before any window is made.
std::optional<CreationValues> failing_create(const std::string& phase, const CreationValues&) {
    phases.push_back(phase);
    // Thrown in the "Pre" call, so a "Post" entry in phases would mean that the toolkit went on
    // after the failure.
    throw std::runtime_error("no window today");
}

// Each test defines its classes under names of its own: definitions last
// for the whole program.
Class define(const std::string& name, tk::CreationHook create) {
    // Leaves in the record just the questions that this definition asks.
    asked.clear();
    // The questions come during this call: when it returns, edit_property has been asked for all
    // the settings and the number stands for the finished class.
    const int number = tk::defineControlClass(name, create, edit_property);
    // A refused definition gives -1, for instance when two tests use the same name in one run.
    EXPECT_GE(number, 0);
    // The number converts to a Class value, which createEx then takes like one of the built-in
    // classes.
    return Class(number);
}

class DefinedClasses : public support::WithWindow {
protected:
    void SetUp() override {
        // The base class goes first, since the tests rely on its window. The records are emptied
        // after it, so nothing noted during the base setup can remain in them.
        support::WithWindow::SetUp();
        asked.clear();
        phases.clear();
        pre_values.clear();
        owner_answer = -1;
    }
    std::string windowClassOf(tk::Id id) {
        // Filled with zeros, so the result is an empty string when GetClassNameA fails. A name
        // longer than 63 characters would be cut short.
        char name[64] = {};
        GetClassNameA(tk::getHandle(id), name, sizeof name);
        return name;
    }
};

TEST_F(DefinedClasses, TheSettingsAreAskedOnceAndASecondDefinitionIsRefused) {
    const Class cls = define("Asked once", passive_create);
    // The order counts as well as the content. The settings that follow show both kinds of answer:
    // classDefPointer is offered 32512 and becomes 32513, while classBGColor is offered -16 and
    // stays -16.
    const std::vector<Asked> expected = {
        {"className", -1LL},    {"classType", -1LL},       {"classStyle", 0LL},    {"classStyleEx", 0LL},
        {"classAttr", 0LL},     {"classDefPointer", 32512LL}, {"classBGColor", -16LL}, {"classFGColor", -9LL},
    };
    EXPECT_EQ(asked, expected);
    const tk::ClassSettings s = tk::classSettings(cls);
    EXPECT_EQ(s.name, "Asked once");
    EXPECT_EQ(s.className, "EDIT");
    EXPECT_EQ(s.classType, 3);
    EXPECT_EQ(s.classStyle, WS_CHILD | WS_VISIBLE | WS_BORDER);
    EXPECT_EQ(s.classStyleEx, WS_EX_CLIENTEDGE);
    EXPECT_EQ(s.classAttr, 0);
    EXPECT_EQ(s.classDefPointer, 32513);
    EXPECT_EQ(s.classBGColor, -16);
    EXPECT_EQ(s.classFGColor, -9);
    EXPECT_EQ(tk::definedClass("Asked once"), cls);

    asked.clear();
    // The same name is refused with -1 before a single setting is asked, so the record emptied
    // above stays empty.
    EXPECT_EQ(tk::defineControlClass("Asked once", making_create, edit_property), -1);
    EXPECT_TRUE(asked.empty());
    // The first definition stands.
    EXPECT_EQ(tk::definedClass("Asked once"), cls);
    tk::createEx(cls, "", window, 0, 0, 50, 20, 0, 0);
    EXPECT_EQ(phases, (std::vector<std::string>{"Pre", "Post"}));
    // The lookup is case-sensitive, and an unknown name throws instead of giving a special value.
    EXPECT_THROW(tk::definedClass("asked once"), std::out_of_range);
}

TEST_F(DefinedClasses, TheToolkitMakesTheWindowWhenTheHookDoesNot) {
    const Class cls = define("Passive", passive_create);
    // Drops the questions of the definition, so that what remains below was asked by the creation
    // alone.
    asked.clear();
    // Fractions are shares of the parent's client area and whole numbers are pixels: 0.25 and 0.5
    // give a quarter and a half of the width, 10 and 20 are taken as they are.
    const tk::Id id = tk::createEx(cls, "typed", window, 0.25, 10, 0.5, 20, ES_NUMBER, 0);
    EXPECT_EQ(asked, (std::vector<Asked>{{"NewOwner", (long long)window}}));
    EXPECT_EQ(phases, (std::vector<std::string>{"Pre", "Post"}));
    ASSERT_EQ(pre_values.size(), 1u);
    EXPECT_EQ(pre_values[0].id, id);
    EXPECT_EQ(pre_values[0].caption, "typed");
    EXPECT_EQ(pre_values[0].parent, window);
    // The hook sees the style passed to createEx alone. The class's own WS_CHILD, WS_VISIBLE and
    // WS_BORDER are joined to it in the finished window, as checked further down.
    EXPECT_EQ(pre_values[0].style, ES_NUMBER);
    // Compared without regard to case, because Windows reports its own spelling of the class name,
    // "Edit".
    EXPECT_STRCASEEQ(windowClassOf(id).c_str(), "EDIT");
    EXPECT_EQ(tk::getText(id), "typed");
    EXPECT_EQ(tk::findParent(id), window);
    EXPECT_EQ(GetParent(tk::getHandle(id)), tk::getHandle(window));
    EXPECT_EQ(tk::controlFamily(id), tk::FAMILY_EDIT);
    const LONG style = GetWindowLongA(tk::getHandle(id), GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER);
    EXPECT_TRUE(GetWindowLongA(tk::getHandle(id), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    const tk::Rect client = tk::getClientRect(window);
    const tk::Rect r = tk::getRect(id);
    // Integer division drops the remainder: a client width of 393 would give 98 here and 196 for
    // the width.
    EXPECT_EQ(r.left, client.width / 4);
    EXPECT_EQ(r.width, client.width / 2);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(tk::idOfHandle(tk::getHandle(id)), id);
}

TEST_F(DefinedClasses, AReplyWithTheNewIdReplacesTheValues) {
    const Class cls = define("Replacing", replacing_create);
    // The hook's reply wins over these arguments: "given" at 100, 100 becomes "replaced" at 7, 9.
    const tk::Id id = tk::createEx(cls, "given", window, 100, 100, 40, 20, 0, 0);
    EXPECT_EQ(tk::getText(id), "replaced");
    EXPECT_EQ(tk::getRect(id).left, 7);
    EXPECT_EQ(tk::getRect(id).top, 9);
}

TEST_F(DefinedClasses, TheWindowTheHookMakesIsTheControlsWindow) {
    const Class cls = define("Making", making_create);
    const tk::Id id = tk::createEx(cls, "given", window, 5, 6, 70, 20, 0, 0);
    EXPECT_EQ(phases, (std::vector<std::string>{"Pre", "Post"}));
    EXPECT_EQ(tk::getText(id), "made by the hook");
    int edits = 0;
    // Walks the direct children of the parent window. A second window made by the hook's other
    // createWindow call would bring the count to 2.
    for (HWND h = GetWindow(tk::getHandle(window), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++edits;
    EXPECT_EQ(edits, 1);
    // The class's pointer shows over the control.
    SendMessageA(tk::getHandle(id), WM_SETCURSOR, WPARAM(tk::getHandle(id)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // 32513 is the hook's answer to classDefPointer. System cursors are shared, so loading the
    // same one again gives the same handle and the two can be compared.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));
}

TEST_F(DefinedClasses, AFailingHookLeavesNoControl) {
    const Class cls = define("Failing", failing_create);
    tk::Id id = 0;
    // The hook's exception passes through createEx to the caller, so the assignment never happens
    // and id keeps its 0.
    EXPECT_THROW(id = tk::createEx(cls, "", window, 0, 0, 50, 20, 0, 0), std::runtime_error);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(phases, (std::vector<std::string>{"Pre"}));
    // The id reserved for it names no control.
    const tk::Id next = tk::create(Class::EDITTEXT, "", window, 0, 0, 10, 10, 0);
    // Ids are handed out in sequence, so next - 1 is the id the failed creation used up. Had none
    // been reserved, next - 1 would be the fixture's window, whose family is not -1.
    EXPECT_EQ(tk::controlFamily(next - 1), -1);
    EXPECT_EQ(tk::getHandle(next - 1), nullptr);
}

TEST_F(DefinedClasses, TheOwnerHookChoosesTheParent) {
    const Class cls = define("Owned", passive_create);
    const tk::Id other = tk::create(Class::WINDOW, "Other", 0, 0, 0, 200, 100, 0);
    // Must be set before createEx, which asks "NewOwner" while it creates the control. The window
    // passed there as parent is then no more than the value offered.
    owner_answer = other;
    const tk::Id id = tk::createEx(cls, "", window, 0, 0, 50, 20, 0, 0);
    EXPECT_EQ(tk::findParent(id), other);
    EXPECT_EQ(GetParent(tk::getHandle(id)), tk::getHandle(other));
    ASSERT_EQ(pre_values.size(), 1u);
    EXPECT_EQ(pre_values[0].parent, other);
    // Takes the control inside it along, since Windows destroys the children with their parent.
    tk::destroy(other);
}

TEST_F(DefinedClasses, TheLastCreatedWindowIsTheNewestStillOpen) {
    EXPECT_EQ(tk::lastCreatedWindow(), window);
    // A WINDOW placed inside another window counts too, not just the top-level ones.
    const tk::Id child = tk::create(Class::WINDOW, "", window, 0, 0, 10, 10, 0);
    EXPECT_EQ(tk::lastCreatedWindow(), child);
    // Controls of other classes are no windows.
    tk::create(Class::EDITTEXT, "", window, 0, 0, 10, 10, 0);
    tk::create(Class::MENU, "&File", window, 0, 0, 0, 0, 0);
    EXPECT_EQ(tk::lastCreatedWindow(), child);
    const tk::Id top = tk::create(Class::WINDOW, "Top", 0, 0, 0, 100, 100, 0);
    EXPECT_EQ(tk::lastCreatedWindow(), top);
    tk::destroy(top);
    // With the newest one destroyed the answer falls back to the one created before it, so the
    // toolkit has to keep the order and not just a single last id.
    EXPECT_EQ(tk::lastCreatedWindow(), child);
}

}  // namespace
