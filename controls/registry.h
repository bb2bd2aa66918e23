// The custom control types' registry, and the small helpers the control
// modules share.
//
// A custom control type is a constructor registered under a small number, its
// control type number, handed out in registration order from 1. A window builds
// a control of that type with create_control and the eight constructor
// arguments. Each control module keeps the number it received (geometry_type,
// splitter_hor_type, limitsize_type, splitter_vert_type) for the windows that
// create its controls.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/toolkit.h"

namespace controls {

// The last constructor slot: the toolkit's extended style, or a value of the
// type's own (a splitter's geometry manager, a menu item's picture file).
using Extended = std::variant<long long, std::string>;

// Every constructor takes the same eight arguments and returns the control id
// of what it built. The result is a number that create_control makes whole, so
// a constructor may compute it with a fraction.
using Constructor = double (*)(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx,
                               tk::Pos cy, long long style, const Extended& extended);

// Constructors by type number: element n - 1 holds type n, nullptr where none.
// It only grows.
extern std::vector<Constructor> control_types;

// The true value of the control modules (setRect's repaint flag, the
// splitters' dragging marks); 1 once the registry has started.
extern int truth_value;

// Empties the registry; runs before any control module's start-up.
void registry_startup();
// The registry's start-up, then each control module's, in the order that
// fixes their type numbers.
void controls_startup();

// The next control type number: 1 for the first call after the start-up.
int new_control_type();
// Stores the constructor under the number, replacing one stored there before.
// A number below 1 throws std::out_of_range.
void register_control_type(int number, Constructor constructor);
// Builds a control of the registered type; the constructor's result is cut
// toward zero to a whole id. A number with no constructor throws
// std::out_of_range.
tk::Id create_control(int number, const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx,
                      tk::Pos cy, long long style, const Extended& extended);

// A number, whole or floating, or a list of values: what abs_value and
// or_flags take. Braces make a list ({32, 128}, and {} the empty one);
// parentheses make a number (Value(7)).
struct Value {
    std::variant<long long, double, std::vector<Value>> data;

    Value() : data(std::vector<Value>{}) {}
    template <std::integral T>
    Value(T number) : data(static_cast<long long>(number)) {}
    Value(double number) : data(number) {}
    Value(std::initializer_list<Value> list) : data(std::vector<Value>(list)) {}
    explicit Value(std::vector<Value> list) : data(std::move(list)) {}

    bool is_list() const { return std::holds_alternative<std::vector<Value>>(data); }
    const std::vector<Value>& list() const { return std::get<std::vector<Value>>(data); }
    bool operator==(const Value&) const = default;
};

// Whether a number can be the id of a slot in a per-control table: from 1 to
// one below the largest int, since a table holding slot id has id + 1
// elements. Anything else would index before or past the table.
constexpr bool fits_table(long long id) { return id >= 1 && id < std::numeric_limits<int>::max(); }
// Throws std::out_of_range, naming what the id stands for, when fits_table
// refuses it.
void require_table_slot(long long id, const std::string& what);

// The list lengthened with copies of fill to at least n elements.
template <class T>
std::vector<T> pad_sequence(std::vector<T> list, int n, const T& fill) {
    if (n > 0 && list.size() < static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n), fill);
    return list;
}

// high * 65536 + low, each cut toward zero and taken as its low 16 bits.
std::uint32_t pack_words(double low, double high);
// The absolute value; element by element, nested lists included, on a list.
Value abs_value(const Value& x);
// A number is itself (cut toward zero when it has a fraction); the empty list
// is 0; a list of one element is that element's or_flags (so a list holding
// one list of flags is unwrapped); a longer list is the bitwise union of its
// elements' 32-bit patterns, read as a signed 32-bit value.
long long or_flags(const Value& flags);

}  // namespace controls
