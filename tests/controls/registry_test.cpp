// The control-type registry and the helpers the control modules share.
#include "controls/registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/datepicker.h"
#include "controls/geometry.h"
#include "controls/limitsize.h"
#include "controls/picmenu.h"
#include "controls/splitter_hor.h"
#include "controls/splitter_vert.h"
#include "controls/syntax.h"

using namespace controls;

namespace controls {
// GoogleTest finds this overload by argument-dependent lookup, so it has to live in the namespace
// of Value. It is used when a failed comparison prints its operands.
void PrintTo(const Value& value, std::ostream* out) {
    // The trailing f on a floating number keeps the kinds apart in a failure message: the integer
    // 2 prints as 2, the double 2.0 as 2f. Anything else is printed as a list, recursively, so a
    // nested one reads {1, {2, 3}}.
    if (const auto* whole = std::get_if<long long>(&value.data)) {
        *out << *whole;
    } else if (const auto* real = std::get_if<double>(&value.data)) {
        *out << *real << "f";
    } else {
        *out << "{";
        for (std::size_t i = 0; i < value.list().size(); ++i) {
            if (i) *out << ", ";
            PrintTo(value.list()[i], out);
        }
        *out << "}";
    }
}
}  // namespace controls

namespace {

// The registry is global state shared by the tests. Restarting it before each one makes numbering
// begin at 1 again and keeps the exact table sizes checked below independent of test order.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { registry_startup(); }
};

// The fraction is chosen to tell cutting from rounding: 12.9 must become 12, where rounding would
// give 13.
double returns_12_9(const std::string&, tk::Id, tk::Pos, tk::Pos, tk::Pos, tk::Pos, long long, const Extended&) {
    return 12.9;
}
// The negative value tells cutting toward zero from rounding down: -3.7 must become -3, where a
// floor would give -4.
double returns_minus_3_7(const std::string&, tk::Id, tk::Pos, tk::Pos, tk::Pos, tk::Pos, long long,
                         const Extended&) {
    return -3.7;
}
double returns_41(const std::string&, tk::Id, tk::Pos, tk::Pos, tk::Pos, tk::Pos, long long, const Extended&) {
    return 41;
}

TEST_F(Registry, HandsOutNumbersFromOneInCallOrder) {
    for (int expected = 1; expected <= 8; ++expected) EXPECT_EQ(new_control_type(), expected);
    registry_startup();
    EXPECT_EQ(new_control_type(), 1);
}

// Numbers count from 1 and elements from 0, so type 5 lands in element 4 and the four before it
// stay null. Registering 2 afterwards fills an existing element and must not shrink the table.
TEST_F(Registry, RegisteringGrowsTheTableWithEmptyElements) {
    register_control_type(5, returns_41);
    // This has to stop the test on failure, because the lines below index the table up to element
    // 4.
    ASSERT_EQ(control_types.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(control_types[i], nullptr) << "element " << i + 1;
    EXPECT_EQ(control_types[4], returns_41);
    register_control_type(2, returns_12_9);
    EXPECT_EQ(control_types.size(), 5u);
    EXPECT_EQ(control_types[1], returns_12_9);
}

TEST_F(Registry, ASecondRegistrationReplacesTheFirst) {
    register_control_type(3, returns_41);
    register_control_type(3, returns_12_9);
    EXPECT_EQ(create_control(3, "", 0, 0, 0, 0, 0, 0, 0), 12);
}

TEST_F(Registry, AResultWithAFractionIsCutTowardZero) {
    const struct {
        Constructor constructor;
        tk::Id expected;
    } cases[] = {{returns_12_9, 12}, {returns_minus_3_7, -3}, {returns_41, 41}};
    // Each round registers number 1 again and so relies on a later registration replacing the
    // earlier one.
    for (const auto& c : cases) {
        register_control_type(1, c.constructor);
        EXPECT_EQ(create_control(1, "", 0, 0, 0, 0, 0, 0, 0), c.expected);
    }
}

// A constructor is a plain function and cannot capture anything from a test, so the arguments
// travel through this global. It holds the latest call only.
struct Seen {
    std::string caption;
    tk::Id parent = 0;
    tk::Pos x = 0, y = 0, cx = 0, cy = 0;
    long long style = 0;
    Extended extended;
} seen;

double records_its_arguments(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx,
                             tk::Pos cy, long long style, const Extended& extended) {
    seen = {caption, parent, x, y, cx, cy, style, extended};
    return 77;
}

TEST_F(Registry, CreateControlPassesTheEightArgumentsUnchanged) {
    register_control_type(6, records_its_arguments);
    // Each position is given in a different form, so two swapped arguments would show up in the
    // checks. Parent 9 need not exist, since the recording constructor only stores it.
    EXPECT_EQ(create_control(6, "Picture", 9, "center", 0.25, tk::to_far(-4), 30, WS_CHILD | WS_VISIBLE,
                             std::string("open.bmp")),
              77);
    EXPECT_EQ(seen.caption, "Picture");
    EXPECT_EQ(seen.parent, 9);
    EXPECT_EQ(seen.x.kind, tk::Pos::Center);
    EXPECT_EQ(seen.y.kind, tk::Pos::Fraction);
    EXPECT_EQ(seen.y.value, 0.25);
    EXPECT_EQ(seen.cx.kind, tk::Pos::ToFar);
    EXPECT_EQ(seen.cx.offset, -4);
    EXPECT_EQ(seen.cy.kind, tk::Pos::Pixels);
    EXPECT_EQ(seen.cy.value, 30);
    EXPECT_EQ(seen.style, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(seen.extended, Extended(std::string("open.bmp")));

    // The plain int 12 must arrive as the long long form, replacing the string left by the call
    // before.
    create_control(6, "", 3, 0, 0, 0, 0, 0, 12);
    EXPECT_EQ(seen.extended, Extended(12LL));
}

// With only type 3 registered, 1 and 2 are empty elements, 4 lies past the end, and 0 and -1 lie
// below the first number. The final size check shows that a refused registration leaves the table
// alone.
TEST_F(Registry, NumbersWithoutAConstructorAreRefused) {
    register_control_type(3, returns_41);
    for (int number : {0, -1, 1, 2, 4}) EXPECT_THROW(create_control(number, "", 0, 0, 0, 0, 0, 0, 0), std::out_of_range) << number;
    EXPECT_THROW(register_control_type(0, returns_41), std::out_of_range);
    EXPECT_EQ(control_types.size(), 3u);
}

TEST(ControlsStartup, RegistersTheModulesInTheirOrder) {
    controls_startup();
    EXPECT_EQ(truth_value, 1);
    // The numbers come from the start-up order alone; the windows that create
    // controls rely on them.
    const struct {
        const char* type;
        const int& number;
        Constructor constructor;
        int expected;
    } cases[] = {
        {"date picker", datepicker_type, datepicker, 1},
        {"geometry manager", geometry_type, geometry, 2},
        {"horizontal splitter", splitter_hor_type, splitter_hor, 3},
        {"size limiter", limitsize_type, limitsize, 4},
        {"picture menu", picmenu_type, picmenu, 5},
        {"picture menu item", picmenuitem_type, picmenuitem, 6},
        {"syntax edit", syntax_type, syntax, 7},
        {"vertical splitter", splitter_vert_type, splitter_vert, 8},
    };
    ASSERT_EQ(control_types.size(), std::size(cases));
    for (const auto& c : cases) {
        EXPECT_EQ(c.number, c.expected) << c.type;
        EXPECT_EQ(control_types[c.expected - 1], c.constructor) << c.type;
    }
    // Getting 9 next shows that start-up drew exactly eight numbers.
    EXPECT_EQ(new_control_type(), 9);
}

TEST(ControlsStartup, TheGeometryManagerIsNamedByItsWindow) {
    controls_startup();
    const tk::Id window = tk::create(tk::Class::WINDOW, "Registry", 0, 10, 10, 300, 200, 0);
    EXPECT_EQ(create_control(geometry_type, "", window, 0, 0, 0, 0, 0, 0), window);
}

// n is a minimum length, so a longer list is never cut and a negative n changes nothing.
TEST(PadSequence, LengthensOnlyShortLists) {
    const struct {
        std::vector<Value> list;
        int n;
        Value fill;
        std::vector<Value> expected;
    } cases[] = {
        {{1, 2, 3}, 2, Value(0), {1, 2, 3}},
        {{}, 3, Value(-1), {-1, -1, -1}},
        {{7}, 3, {}, {7, {}, {}}},
        {{7}, 1, Value(0), {7}},
        {{7}, -2, Value(0), {7}},
    };
    for (const auto& c : cases) EXPECT_EQ(pad_sequence(c.list, c.n, c.fill), c.expected) << "n = " << c.n;
}

// Each number is first cut toward zero and then reduced to its low 16 bits: 65537 leaves 1, and
// -1.5 becomes -1, which leaves 65535.
TEST(PackWords, PutsTheLowWordBelowTheHighWord) {
    const struct {
        double low, high;
        std::uint32_t expected;
    } cases[] = {
        {640, 480, 480u * 65536u + 640u},
        {-1, -1, 4294967295u},
        {65536, 0, 0},
        {65537, 2, 2u * 65536u + 1u},
        {0, 65535, 65535u * 65536u},
        {1.9, 2.7, 2u * 65536u + 1u},
        {-1.5, 0, 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(pack_words(c.low, c.high), c.expected) << c.low << ", " << c.high;
}

TEST(AbsValue, KeepsTheKindOfEveryNumber) {
    const struct {
        Value x, expected;
    } cases[] = {
        {Value(-5), Value(5)},
        {Value(5), Value(5)},
        {Value(-2.5), Value(2.5)},
        {Value{-1, {2, -3}}, Value{1, {2, 3}}},
        {Value{}, Value{}},
    };
    for (const auto& c : cases) EXPECT_EQ(abs_value(c.x), c.expected);
    // An integer stays an integer, a floating number stays floating.
    EXPECT_TRUE(std::holds_alternative<long long>(abs_value(Value(-5)).data));
    // The value -2.0 has no fraction, so a result turned into an integer would be noticed here.
    EXPECT_TRUE(std::holds_alternative<double>(abs_value(Value(-2.0)).data));
}

// A lone number is only cut toward zero and may exceed 32 bits signed. A list is combined and then
// read as signed: 2147483648 with 1 gives the bits 80000001 in hexadecimal, which is -2147483647.
TEST(OrFlags, UnitesFlagsAsASigned32BitValue) {
    const struct {
        Value flags;
        long long expected;
    } cases[] = {
        {Value(7), 7},
        {Value(2147483648LL), 2147483648LL},  // a number is itself
        {Value(7.9), 7},
        {{}, 0},
        {{32, 128}, 160},
        {{{32, 128}}, 160},
        {{256, 1024}, 1280},
        {{2147483648LL, 1}, -2147483647},
        {{4294967295LL, 0}, -1},
        {{-2147483648LL, 2}, -2147483646},
        {{1, 2, 4, 8}, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(or_flags(c.flags), c.expected) << "expected " << c.expected;
}

}  // namespace
