/*
 * Compares the whole JavaScript text built for calls and imports with the expected text, and
 * checks that a parameter can be refused before any text exists. The other tests take deep_copy()
 * through nested containers, a shared object and a map that contains itself.
 */
#include "script_runner_call_statement.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "script_runner_limits.h"
#include "script_runner_value_copy.h"
#include "utils/tests/test_objects.h"

namespace script_runner {
namespace {

using shcore::Value;
using shcore::test::array_of;
using shcore::test::map_of;

TEST(js_execute_statement, quotes_every_name) {
  EXPECT_EQ(call_statement("/m/a.mjs", "obj", "fn", {Value(1), Value("x")}),
            R"j(import("/m/a.mjs").then((m) => m["obj"]["fn"](1,`x`)).catch(error=>synch_error(error)))j");
  EXPECT_EQ(call_statement("')", "o\"]; evil(); [\"", "a-b", {}),
            R"j(import("')").then((m) => m["o\"]; evil(); [\""]["a-b"]()).catch(error=>synch_error(error)))j");
  EXPECT_EQ(import_statement("a\nb\xE2\x80\xA8"), R"j(import("a\nb\u2028"))j");
}

TEST(js_execute_statement, refuses_parameters_before_building) {
  EXPECT_THROW((void)call_statement("m", "o", "f", {Value("ab", true)}), std::invalid_argument);
}

TEST(js_runloop_globals, deep_copies_containers_and_shares_objects) {
  const Value object = shcore::test::script_object();
  auto inner = shcore::make_dict();
  inner->emplace("n", Value(1));
  const Value original = map_of({{"m", Value(inner)}, {"a", array_of({Value(2), object})}});
  const Value copy = deep_copy(original);
  EXPECT_EQ(copy.descr(), original.descr());
  EXPECT_NE(copy.as_map(), original.as_map());
  EXPECT_NE(copy.as_map()->at("m").as_map(), inner);
  EXPECT_EQ(copy.as_map()->at("a").as_array()->at(1).as_object(), object.as_object());
  // Added to the original's inner map after the copy, so it would show up in the copy if that map
  // were shared.
  inner->emplace("later", Value(3));
  EXPECT_FALSE(copy.as_map()->at("m").as_map()->contains("later"));
  EXPECT_EQ(deep_copy(Value("s")).descr(), "s");
}

TEST(js_runloop_globals, refuses_a_cyclic_map) {
  auto cyclic = shcore::make_dict();
  cyclic->emplace("self", Value(cyclic));
  EXPECT_THROW((void)deep_copy(Value(cyclic)), std::invalid_argument);
  // The map holds a reference to itself, so without this it would never be freed.
  cyclic->clear();
}

}  // namespace
}  // namespace script_runner
