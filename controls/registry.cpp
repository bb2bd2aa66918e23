/*
 * Keeps the table that maps a control type number to its constructor, and the value helpers the
 * control modules share. At startup each registering module draws a number and stores its
 * constructor under it; create_control later finds the constructor by that number and calls it.
 * registry_startup has to run before the modules, since it empties the table and restarts the
 * numbering.
 */
#include "controls/registry.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "controls/datepicker.h"
#include "controls/geometry.h"
#include "controls/ipaddress.h"
#include "controls/limitsize.h"
#include "controls/picmenu.h"
#include "controls/splitter_hor.h"
#include "controls/splitter_vert.h"
#include "controls/syntax.h"

namespace controls {

std::vector<Constructor> control_types;
int truth_value = 0;
static int last_type_number = 0;

void registry_startup() {
    truth_value = 1;
    last_type_number = 0;
    control_types.clear();
}

void controls_startup() {
    registry_startup();
    // The modules start in this order, which fixes their type numbers: the
    // date picker, the geometry manager, the horizontal splitter, the size
    // limiter, the picture menus, the syntax edit, the vertical splitter. The
    // IP-address class registers no type; it is a toolkit control class.
    datepicker_startup();
    geometry_startup();
    splitter_hor_startup();
    limitsize_startup();
    picmenu_startup();
    syntax_startup();
    splitter_vert_startup();
    ipaddress_startup();
}

// Counts up before returning, so the first number is 1 and 0 can mean not yet registered.
int new_control_type() { return ++last_type_number; }

void register_control_type(int number, Constructor constructor) {
    if (number < 1) throw std::out_of_range("control type number " + std::to_string(number) + " is below 1");
    // Number n lives at index n - 1; slots skipped on the way hold null, which create_control
    // refuses.
    control_types = pad_sequence(std::move(control_types), number, Constructor{nullptr});
    control_types[number - 1] = constructor;
}

tk::Id create_control(int number, const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx,
                      tk::Pos cy, long long style, const Extended& extended) {
    // The range tests come first because the null test indexes the table.
    if (number < 1 || static_cast<std::size_t>(number) > control_types.size() || !control_types[number - 1])
        throw std::out_of_range("no control type " + std::to_string(number) + " is registered");
    const double id = control_types[number - 1](caption, parent, x, y, cx, cy, style, extended);
    return static_cast<tk::Id>(std::trunc(id));
}

// Callers run this before growing a table to id + 1, so a refused id leaves their tables
// unchanged.
void require_table_slot(long long id, const std::string& what) {
    if (!fits_table(id)) throw std::out_of_range(what + " " + std::to_string(id) + " has no table slot");
}

std::uint32_t pack_words(double low, double high) {
    auto word = [](double v) {
        // Going through a signed integer keeps the low 16 bits of a negative value: -1 becomes
        // 0xFFFF.
        return static_cast<std::uint32_t>(static_cast<long long>(std::trunc(v)) & 0xFFFF);
    };
    // Low 2 and high 3 give 3 * 65536 + 2 = 196610.
    return word(high) * 65536u + word(low);
}

Value abs_value(const Value& x) {
    if (const auto* whole = std::get_if<long long>(&x.data)) return Value(std::llabs(*whole));
    if (const auto* real = std::get_if<double>(&x.data)) return Value(std::fabs(*real));
    std::vector<Value> result;
    // Nested lists keep their shape: {-1, {2.5, -3}} becomes {1, {2.5, 3}}.
    for (const Value& element : x.list()) result.push_back(abs_value(element));
    return Value(std::move(result));
}

long long or_flags(const Value& flags) {
    if (const auto* whole = std::get_if<long long>(&flags.data)) return *whole;
    if (const auto* real = std::get_if<double>(&flags.data)) return static_cast<long long>(std::trunc(*real));
    const std::vector<Value>& list = flags.list();
    if (list.empty()) return 0;
    // A lone flag keeps its full 64-bit value.
    if (list.size() == 1) return or_flags(list[0]);
    std::uint32_t bits = 0;
    for (const Value& flag : list) bits |= static_cast<std::uint32_t>(or_flags(flag));
    // Two or more flags combine in 32 bits and are read as signed: {0x80000000, 1} gives
    // -2147483647.
    return static_cast<std::int32_t>(bits);
}

}  // namespace controls
