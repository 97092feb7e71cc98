// Members, array elements and execution of script values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_members = ContextTest;

// Separates three states of a member: absent (a null handle), present with a script null (a real
// handle whose is_null is true), and inherited (visible to has_member but not removable through
// the object).
TEST_F(poly_members, MissingPutAndRemove) {
  const poly_value object = value_of("({present: 1})");
  // A non-null marker, so that the null check below proves that the call wrote to the result.
  poly_value member = reinterpret_cast<poly_value>(1);
  ASSERT_EQ(poly_value_get_member(thread_, object, "missing", &member), poly_ok);
  EXPECT_EQ(member, nullptr);
  bool flag = true;
  ASSERT_EQ(poly_value_has_member(thread_, object, "missing", &flag), poly_ok);
  EXPECT_FALSE(flag);
  // Script objects inherit members such as "constructor".
  ASSERT_EQ(poly_value_has_member(thread_, object, "constructor", &flag), poly_ok);
  EXPECT_TRUE(flag);

  // A null value handle is not an error here: it stores a script null, so the member exists
  // afterwards.
  ASSERT_EQ(poly_value_put_member(thread_, object, "empty", nullptr), poly_ok);
  ASSERT_EQ(poly_value_has_member(thread_, object, "empty", &flag), poly_ok);
  EXPECT_TRUE(flag);
  ASSERT_EQ(poly_value_get_member(thread_, object, "empty", &member), poly_ok);
  ASSERT_EQ(poly_value_is_null(thread_, member, &flag), poly_ok);
  EXPECT_TRUE(flag);

  // The missing result pointer is rejected before anything is removed; the member is still there
  // on the next check.
  EXPECT_EQ(poly_value_remove_member(thread_, object, "present", nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "result must be not be null");
  ASSERT_EQ(poly_value_has_member(thread_, object, "present", &flag), poly_ok);
  EXPECT_TRUE(flag);
  ASSERT_EQ(poly_value_remove_member(thread_, object, "present", &flag), poly_ok);
  EXPECT_TRUE(flag);
  // The first removal returned true, the second finds nothing and reports false with an ok status,
  // so removing an absent member is no failure.
  ASSERT_EQ(poly_value_remove_member(thread_, object, "present", &flag), poly_ok);
  EXPECT_FALSE(flag);
  // toString comes from the prototype, and removal covers the object's own members only, hence
  // false.
  ASSERT_EQ(poly_value_remove_member(thread_, object, "toString", &flag), poly_ok);
  EXPECT_FALSE(flag);
  EXPECT_EQ(poly_value_remove_member(thread_, nullptr, "present", &flag), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "null");

  // Primitives have no members.
  ASSERT_EQ(poly_value_has_member(thread_, value_of("'text'"), "length", &flag), poly_ok);
  EXPECT_FALSE(flag);
  EXPECT_EQ(poly_value_put_member(thread_, value_of("1"), "x", nullptr), poly_generic_failure);
}

// Reading keys takes two calls: one with a null array to learn the count, then one with an array
// of that capacity. size carries the capacity in and the real count out.
TEST_F(poly_members, MemberKeysProtocol) {
  const poly_value object = value_of("({a: 1, b: 2})");
  size_t size = 0;
  // The counting call needs no context, as it creates no key values.
  ASSERT_EQ(poly_value_get_member_keys(thread_, nullptr, object, &size, nullptr), poly_ok);
  ASSERT_EQ(size, 2u);
  poly_value keys[2] = {};
  ASSERT_EQ(poly_value_get_member_keys(thread_, context_, object, &size, keys), poly_ok);
  EXPECT_EQ(text_of(keys[0]), "a");
  EXPECT_EQ(text_of(keys[1]), "b");

  // The count on entry is the capacity of the result array.
  poly_value one[1] = {nullptr};
  // Capacity 1 for 2 keys fails, but size becomes 2 so that the caller can retry with enough room,
  // and the array is left untouched rather than partly filled.
  size = 1;
  EXPECT_EQ(poly_value_get_member_keys(thread_, context_, object, &size, one),
            poly_generic_failure);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(one[0], nullptr);

  // With keys to deliver, a null context is refused even though the capacity fits.
  size = 2;
  EXPECT_EQ(poly_value_get_member_keys(thread_, nullptr, object, &size, keys),
            poly_generic_failure);
  const poly_value none = value_of("({})");
  size = 0;
  // With no keys to deliver, the null context is accepted again, even with a result array given.
  EXPECT_EQ(poly_value_get_member_keys(thread_, nullptr, none, &size, keys), poly_ok);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(poly_value_get_member_keys(thread_, context_, object, nullptr, keys),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "size must be not be null");
}

// Covers element access on a plain array, on a typed array of fixed length and on an object
// without elements. Changes made through the API are checked from script by serialising the same
// array.
TEST_F(poly_members, ArrayElements) {
  const poly_value array = value_of("[1, 2, 3]");
  bool flag = false;
  ASSERT_EQ(poly_value_has_array_elements(thread_, array, &flag), poly_ok);
  EXPECT_TRUE(flag);
  ASSERT_EQ(poly_value_has_array_elements(thread_, value_of("({})"), &flag), poly_ok);
  EXPECT_FALSE(flag);
  int64_t size = 0;
  ASSERT_EQ(poly_value_get_array_size(thread_, array, &size), poly_ok);
  EXPECT_EQ(size, 3);

  poly_value element = nullptr;
  ASSERT_EQ(poly_value_get_array_element(thread_, array, 1, &element), poly_ok);
  EXPECT_EQ(display_of(element), "2");
  // With size 3 the valid indices are 0 to 2. Both neighbours, -1 and 3, fail instead of giving
  // undefined as script would.
  EXPECT_EQ(poly_value_get_array_element(thread_, array, -1, &element), poly_generic_failure);
  EXPECT_EQ(poly_value_get_array_element(thread_, array, 3, &element), poly_generic_failure);

  // Unlike poly_value_put_member, a null handle is not turned into a script null for elements.
  EXPECT_EQ(poly_value_set_array_element(thread_, array, 0, nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "element must be not be null");
  ASSERT_EQ(poly_value_set_array_element(thread_, array, 0, value_of("9")), poly_ok);
  // Removal closes the gap: [1,2,3] became [9,2,3] by the store above and is [9,3] after index 1
  // goes. Index 2, valid before, is therefore out of range in the last removal.
  ASSERT_EQ(poly_value_remove_array_element(thread_, array, 1, &flag), poly_ok);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text_of(call("(a) => JSON.stringify(a)", {array})), "[9,3]");
  EXPECT_EQ(poly_value_remove_array_element(thread_, array, 2, &flag), poly_generic_failure);

  const poly_value bytes = value_of("new Uint8Array([5, 6])");
  ASSERT_EQ(poly_value_get_array_size(thread_, bytes, &size), poly_ok);
  EXPECT_EQ(size, 2);
  // A Uint8Array has a size and elements but a fixed length, so removing an element fails although
  // index 0 exists.
  EXPECT_EQ(poly_value_remove_array_element(thread_, bytes, 0, &flag), poly_generic_failure);
  EXPECT_EQ(poly_value_get_array_size(thread_, value_of("({})"), &size), poly_generic_failure);
}

// Follows calls from the argument checks through normal results to script exceptions and promise
// jobs. The two failure statuses differ: poly_generic_failure marks a call that was refused,
// poly_pending_exception one in which script code threw.
TEST_F(poly_members, Execute) {
  const poly_value add = value_of("(a, b) => a + b");
  bool flag = false;
  ASSERT_EQ(poly_value_can_execute(thread_, add, &flag), poly_ok);
  EXPECT_TRUE(flag);
  ASSERT_EQ(poly_value_can_execute(thread_, value_of("({})"), &flag), poly_ok);
  EXPECT_FALSE(flag);
  EXPECT_EQ(display_of(call("(a, b) => a + b", {value_of("1"), value_of("2")})), "3");

  poly_value result = nullptr;
  // A null argument array is fine as long as the count is 0; with a count of 1 the same null is
  // refused further down.
  ASSERT_EQ(poly_value_execute(thread_, value_of("() => 'none'"), nullptr, 0, &result), poly_ok);
  EXPECT_EQ(text_of(result), "none");
  // The result pointer is optional, for calls made just for their effect.
  ASSERT_EQ(poly_value_execute(thread_, value_of("() => print('effect')"), nullptr, 0, nullptr),
            poly_ok);
  EXPECT_EQ(output_.text(), "effect\n");
  EXPECT_EQ(poly_value_execute(thread_, add, nullptr, -1, &result), poly_generic_failure);
  EXPECT_EQ(poly_value_execute(thread_, add, nullptr, 1, &result), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "args must be not be null");
  EXPECT_EQ(poly_value_execute(thread_, value_of("1"), nullptr, 0, &result), poly_generic_failure);

  // A script exception from the function, a getter or a setter is pending afterwards.
  EXPECT_EQ(poly_value_execute(thread_, value_of("() => { throw new RangeError('r'); }"), nullptr,
                               0, &result),
            poly_pending_exception);
  poly_exception_handle exception = nullptr;
  ASSERT_EQ(poly_get_last_exception(thread_, &exception), poly_ok);
  EXPECT_NE(exception, nullptr);
  EXPECT_EQ(last_error(thread_), "RangeError: r");
  // Evaluating the literal does not run the getter, so the exception arises only in
  // poly_value_get_member.
  const poly_value guarded = value_of("({get bad() { throw new Error('g'); }})");
  EXPECT_EQ(poly_value_get_member(thread_, guarded, "bad", &result), poly_pending_exception);
  EXPECT_EQ(last_error(thread_), "Error: g");

  // The promise jobs of a call run before it returns.
  ASSERT_EQ(poly_value_execute(thread_, value_of("() => Promise.resolve(5).then(print)"), nullptr,
                               0, nullptr),
            poly_ok);
  // The output was not cleared, so it holds the line of the earlier print call followed by the 5
  // from the promise callback.
  EXPECT_EQ(output_.text(), "effect\n5\n");
}

}  // namespace
}  // namespace scriptrunner::testing
