// Proxies of native objects as scripts and the value functions see them: arrays, objects,
// iterable objects, iterators and functions, their result conventions and unsupported
// operations.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using Call = CallbackCall;

// A failed conversion is recorded as a test failure but does not stop the caller, which goes on
// with the result's initial 0 unless the call wrote something else.
int64_t integer(poly_thread thread, poly_value value) {
  int64_t result = 0;
  EXPECT_EQ(poly_value_as_int64(thread, value, &result), poly_ok);
  return result;
}

// A native list of numbers and a native map of numbers, behind the proxies' callbacks.
struct Native {
  // The fixture's SetUp fills this in. The callbacks create their results through it, so it has to
  // be set before a proxy is made or called.
  poly_context context = nullptr;  // a global reference
  std::vector<double> list;
  std::map<std::string, double> map;
  std::vector<double> iterated;  // what an iterator proxy walks
  // Index of the element walk_next hands out next. There is one cursor per Native, so two walks
  // over the same Native share it, and starting the second restarts the first.
  size_t next = 0;
};

// Trusts that the data pointer given when the proxy was made is a Native. The proxies in these
// tests pass &native_; one made with other data must not use callbacks that come through here.
Native& native(const Call& call) { return *static_cast<Native*>(call.data); }

poly_value number(poly_thread thread, Native& n, double value) {
  poly_value result = nullptr;
  EXPECT_EQ(poly_create_double(thread, n.context, value, &result), poly_ok);
  return result;
}

poly_value boolean(poly_thread thread, Native& n, bool value) {
  poly_value result = nullptr;
  EXPECT_EQ(poly_create_boolean(thread, n.context, value, &result), poly_ok);
  return result;
}

double as_double(poly_thread thread, poly_value value) {
  double result = 0;
  EXPECT_EQ(poly_value_as_double(thread, value, &result), poly_ok);
  return result;
}

// An index past the end gives a null result, which a script sees as null rather than undefined:
// with three elements, list[10] reads as null.
poly_value list_get(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  const int64_t index = integer(thread, call.arguments[0]);
  // The comparison is made on signed values before the cast to size_t, so -1 is caught here
  // instead of turning into a huge index.
  if (index < 0 || index >= static_cast<int64_t>(n.list.size())) return nullptr;
  return number(thread, n, n.list[static_cast<size_t>(index)]);
}

// Writing past the end grows the list, which is what makes push work. With {1, 2}, push(7) arrives
// as a write to index 2, the list is resized to 3 and slot 2 becomes 7. Slots skipped by a larger
// index are filled with 0.
poly_value list_set(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  const auto index = static_cast<size_t>(integer(thread, call.arguments[0]));
  if (index >= n.list.size()) n.list.resize(index + 1);
  n.list[index] = as_double(thread, call.arguments[1]);
  // This is no handle made by the library, so the writes in the tests would go wrong if the result
  // of set were resolved.
  return reinterpret_cast<poly_value>(intptr_t{123456});  // not looked at
}

// Erasing moves later elements down, unlike delete on an ordinary script array, which leaves a
// hole. An index past the end removes nothing and answers false.
poly_value list_remove(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  const auto index = static_cast<size_t>(integer(thread, call.arguments[0]));
  const bool removed = index < n.list.size();
  if (removed) n.list.erase(n.list.begin() + static_cast<std::ptrdiff_t>(index));
  return boolean(thread, n, removed);
}

// The size travels as a double, the same number kind as the elements; 2.0 is accepted as the
// length 2.
poly_value list_size(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return number(thread, native(call), static_cast<double>(native(call).list.size()));
}

// The keys come out in the sorted order of std::map, not in insertion order, and the expected key
// lists and JSON texts in the tests depend on that.
poly_value map_keys(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  std::vector<poly_value> keys;
  for (const auto& [key, value] : n.map) {
    poly_value string = nullptr;
    EXPECT_EQ(poly_create_string_utf8(thread, n.context, key.c_str(), SIZE_MAX, &string), poly_ok);
    keys.push_back(string);
  }
  poly_value array = nullptr;
  EXPECT_EQ(poly_create_array(thread, n.context, keys.data(), keys.size(), &array), poly_ok);
  return array;
}

// An absent key must be answered with a false value, not with a null result: ResultConventions
// shows that null counts as a failure for this operation.
poly_value map_has(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return boolean(thread, native(call),
                 native(call).map.count(string_of(thread, call.arguments[0])) > 0);
}

poly_value map_put(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  native(call).map[string_of(thread, call.arguments[0])] = as_double(thread, call.arguments[1]);
  return nullptr;
}

// Scripts reach this only for keys that map_has confirmed. That is why a deleted member reads as
// undefined in a script although a missing key gives null here.
poly_value map_get(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  const auto found = n.map.find(string_of(thread, call.arguments[0]));
  return found == n.map.end() ? nullptr : number(thread, n, found->second);
}

// Erasing by key gives 0 or 1, so the answer tells whether the key was there. Only the plain
// object proxy gets this callback, as the iterable kind takes none for removal.
poly_value map_remove(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return boolean(thread, native(call),
                 native(call).map.erase(string_of(thread, call.arguments[0])) > 0);
}

// Only looks at the cursor and does not move it, so asking several times before a walk_next skips
// nothing.
poly_value walk_has_next(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return boolean(thread, native(call), native(call).next < native(call).iterated.size());
}

// Does no range check of its own: next must be below iterated.size(). The proxy's next() asks
// walk_has_next first, as the hasNext() message in MissingCallbacksAreUnsupportedOperations shows.
poly_value walk_next(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  return number(thread, n, n.iterated[n.next++]);
}

// The map's values, as an iterator proxy.
poly_value map_iterator(poly_thread thread, poly_callback_info info) {
  // Copies the values before walking, so changes to the map during a loop do not show up in it.
  // Clearing the copy and resetting the cursor lets the same proxy be iterated again: the {x: 10,
  // y: 20} map yields 10, 20 on each new walk.
  Call call = callback_call(thread, info);
  Native& n = native(call);
  n.iterated.clear();
  n.next = 0;
  for (const auto& [key, value] : n.map) n.iterated.push_back(value);
  poly_value iterator = nullptr;
  EXPECT_EQ(poly_create_proxy_iterator(thread, n.context, &n, walk_has_next, walk_next, nullptr,
                                       &iterator),
            poly_ok);
  return iterator;
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty Native.
// Proxies keep a plain pointer to native_, which therefore has to stay in place while scripts can
// call them.
class poly_proxies : public ContextTest {
 protected:
  // The base SetUp has to come first, because it provides the thread_ and context_ that the
  // reference is made from.
  void SetUp() override {
    ContextTest::SetUp();
    ASSERT_EQ(poly_create_reference(thread_, context_, &native_.context), poly_ok);
  }

  // Makes `value` the script global `name`.
  void define(const char* name, poly_value value) {
    // A member of the js bindings is visible to scripts under its bare name. The ASSERT macros
    // return from this helper only, so a failure here does not stop the calling test.
    poly_value global = nullptr;
    ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
    ASSERT_EQ(poly_value_put_member(thread_, global, name, value), poly_ok);
  }

  // The two null slots before the result are the iterator and destroy callbacks. Without an
  // iterator callback, for...of and spread still work on an array proxy.
  poly_value list_proxy() {
    poly_value proxy = nullptr;
    EXPECT_EQ(poly_create_proxy_array(thread_, native_.context, &native_, list_get, list_set,
                                      list_remove, list_size, nullptr, nullptr, &proxy),
              poly_ok);
    return proxy;
  }

  // The iterator argument matters only when iterable is true. Passing nullptr for it makes an
  // object that counts as iterable but whose iteration is refused.
  poly_value map_proxy(bool iterable, poly_callback iterator = map_iterator) {
    poly_value proxy = nullptr;
    if (iterable) {
      EXPECT_EQ(
          poly_create_proxy_iterable_object(thread_, native_.context, &native_, map_keys, map_has,
                                            map_put, map_get, nullptr, iterator, nullptr, &proxy),
          poly_ok);
    } else {
      EXPECT_EQ(poly_create_proxy_object(thread_, native_.context, &native_, map_keys, map_has,
                                         map_put, map_get, map_remove, nullptr, &proxy),
                poly_ok);
    }
    return proxy;
  }

  // Runs the code and gives its last value as text, so numbers, booleans and messages are all
  // compared as strings, for instance 2 as "2".
  std::string script(const std::string& code) { return display_of(value_of(code)); }

  Native native_;
};

TEST_F(poly_proxies, ArrayProxyIsAnArrayForScripts) {
  native_.list = {1, 2};
  define("list", list_proxy());
  // The length is shown only if Array.isArray holds; otherwise the result would be "false".
  EXPECT_EQ(script("Array.isArray(list) && list.length"), "2");
  EXPECT_EQ(script("JSON.stringify(list)"), "[1,2]");
  EXPECT_EQ(script("let sum = 0; for (const x of list) sum += x; sum"), "3");
  // Spread walks the proxy itself, while map builds a new array from it, so the native list stays
  // {1, 2} here.
  EXPECT_EQ(script("[...list].join('|') + ' ' + list.map(x => x * 10)"), "1|2 10,20");
  // Both writes go through list_set: push stores 7 at index 2 and grows the list, then index 1 is
  // overwritten, leaving {1, 5, 7}.
  EXPECT_EQ(script("list.push(7); list[1] = 5; list.length + ':' + list[2]"), "3:7");
  EXPECT_EQ(native_.list, (std::vector<double>{1, 5, 7}));
  // An index beyond the list is the callback's to answer; a negative one never reaches it.
  EXPECT_EQ(script("String(list[10]) + ' ' + String(list[-1])"), "null undefined");
  // The removal shifts 5 and 7 down to indexes 0 and 1, so exactly the keys 0 and 1 remain.
  EXPECT_EQ(script("delete list[0]"), "true");
  EXPECT_EQ(native_.list, (std::vector<double>{5, 7}));
  EXPECT_EQ(script("Object.keys(list).join()"), "0,1");
}

TEST_F(poly_proxies, ArrayProxyThroughTheValueFunctions) {
  native_.list = {4, 5, 6};
  poly_value list = list_proxy();
  bool result = false;
  ASSERT_EQ(poly_value_has_array_elements(thread_, list, &result), poly_ok);
  EXPECT_TRUE(result);
  int64_t size = 0;
  ASSERT_EQ(poly_value_get_array_size(thread_, list, &size), poly_ok);
  EXPECT_EQ(size, 3);
  poly_value element = nullptr;
  ASSERT_EQ(poly_value_get_array_element(thread_, list, 2, &element), poly_ok);
  EXPECT_EQ(as_double(thread_, element), 6);
  // Starting from {4, 5, 6}, the write gives {9, 5, 6}, and removing index 1 then takes out the 5.
  ASSERT_EQ(poly_value_set_array_element(thread_, list, 0, value_of("9")), poly_ok);
  ASSERT_EQ(poly_value_remove_array_element(thread_, list, 1, &result), poly_ok);
  EXPECT_TRUE(result);
  EXPECT_EQ(native_.list, (std::vector<double>{9, 6}));
  // Scripts can read length, but to the value functions it is no member of an array proxy; the
  // size has its own function.
  ASSERT_EQ(poly_value_has_member(thread_, list, "length", &result), poly_ok);
  EXPECT_FALSE(result);
}

TEST_F(poly_proxies, ObjectProxyMembersComeFromItsCallbacks) {
  native_.map = {{"a", 1}};
  poly_value map = map_proxy(false);
  define("map", map);
  EXPECT_EQ(script("map.b = 2; Object.keys(map).join() + ' ' + ('a' in map) + ' ' + map.a"),
            "a,b true 1");
  EXPECT_EQ(script("JSON.stringify(map)"), "{\"a\":1,\"b\":2}");
  // Once a is deleted the lookup finds nothing and gives undefined, while toString, which the
  // callbacks do not know, is still found on the prototype.
  EXPECT_EQ(script("delete map.a; String(map.a) + ' ' + typeof map.toString"),
            "undefined function");
  EXPECT_EQ(native_.map, (std::map<std::string, double>{{"b", 2}}));

  // The value functions ask the callbacks, never the prototype chain.
  bool has = true;
  // The flag starts out true, so a false afterwards must have been written by the call.
  ASSERT_EQ(poly_value_has_member(thread_, map, "constructor", &has), poly_ok);
  EXPECT_FALSE(has);
  ASSERT_EQ(poly_value_has_member(thread_, value_of("({})"), "constructor", &has), poly_ok);
  EXPECT_TRUE(has);
  // Starts as a non-null pointer that is never used as a handle, to prove that a missing member is
  // reported as success with null written to the result.
  poly_value member = reinterpret_cast<poly_value>(intptr_t{1});
  ASSERT_EQ(poly_value_get_member(thread_, map, "toString", &member), poly_ok);
  EXPECT_EQ(member, nullptr);
  ASSERT_EQ(poly_value_put_member(thread_, map, "c", value_of("3")), poly_ok);
  size_t count = 0;
  // With no array to fill, only the number of keys is asked for: b and c, since a was deleted by
  // the script.
  ASSERT_EQ(poly_value_get_member_keys(thread_, context_, map, &count, nullptr), poly_ok);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(poly_value_remove_member(thread_, map, "b", &has), poly_ok);
  EXPECT_TRUE(has);
  EXPECT_EQ(native_.map, (std::map<std::string, double>{{"c", 3}}));
}

TEST_F(poly_proxies, IterableObjectsAndIterators) {
  native_.map = {{"x", 10}, {"y", 20}};
  define("iterable", map_proxy(true));
  // The sum comes through the iterator callbacks and the 10 through map_get, so one object serves
  // both kinds of access.
  EXPECT_EQ(script("let total = 0; for (const v of iterable) total += v; total + ' ' + iterable.x"),
            "30 10");
  EXPECT_EQ(script("[...iterable].join()"), "10,20");
  // Member operations are those of an object proxy; it has no remove callback here.
  EXPECT_EQ(script("try { delete iterable.x; 'deleted' } catch (e) { e.message }"),
            "removeMember() not supported.");

  // The explicit nullptr replaces the default map_iterator. The object still has a Symbol.iterator
  // method; it fails when called.
  define("noIterator", map_proxy(true, nullptr));
  EXPECT_EQ(script("try { noIterator[Symbol.iterator](); 'iterated' } catch (e) { e.message }"),
            "getIterator() not supported.");
}

// A callback of one test case's choice.
struct Answer {
  poly_value (*answer)(poly_thread, Native&);
  std::string expected;  // what the script reports
};

poly_value answer_zero(poly_thread, Native&) { return nullptr; }
poly_value answer_true(poly_thread thread, Native& n) { return boolean(thread, n, true); }
// Returns a valid number after throwing, so the test can tell which of the two the script gets to
// see.
poly_value answer_throwing(poly_thread thread, Native& n) {
  EXPECT_EQ(poly_throw_exception(thread, "thrown"), poly_ok);
  return number(thread, n, 1);
}

// Picks the answer for the next script, as the callback's data pointer is already taken by the
// Native. It points into the case table of ResultConventions, so answering may run only while that
// table exists.
const Answer* current_answer = nullptr;

poly_value answering(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  return current_answer->answer(thread, native(call));
}

TEST_F(poly_proxies, ResultConventions) {
  poly_value list = nullptr;
  // One function fills all four slots, so the operation a script uses decides which result
  // convention is being tested.
  ASSERT_EQ(poly_create_proxy_array(thread_, native_.context, &native_, answering, answering,
                                    answering, answering, nullptr, nullptr, &list),
            poly_ok);
  define("list", list);
  poly_value map = nullptr;
  // Only the membership callback is given, which is all that the in operator needs.
  ASSERT_EQ(poly_create_proxy_object(thread_, native_.context, &native_, nullptr, answering,
                                     nullptr, nullptr, nullptr, nullptr, &map),
            poly_ok);
  define("map", map);
  const struct {
    Answer answer;
    const char* code;
  } cases[] = {
      // A value result of 0 is null; a boolean or integer result of 0 is a failure.
      {{answer_zero, "null"}, "String(list[0])"},
      {{answer_zero, "The callback answered nothing where a value is required."},
       "try { 'k' in map } catch (e) { e.message }"},
      {{answer_true, "Cannot convert 'true' to int64_t."},
       "try { list.length } catch (e) { e.message }"},
      // The result of set is not looked at.
      {{answer_zero, "true"}, "list[0] = 1; true"},
      // A thrown exception wins over the returned value.
      {{answer_throwing, "thrown"}, "try { list[0] } catch (e) { e.message }"},
  };
  for (const auto& each : cases) {
    // Has to be set before the script runs, because the callbacks read it during the evaluation.
    current_answer = &each.answer;
    EXPECT_EQ(script(each.code), each.answer.expected) << each.code;
  }
}

TEST_F(poly_proxies, MissingCallbacksAreUnsupportedOperations) {
  poly_value list = nullptr;
  ASSERT_EQ(poly_create_proxy_array(thread_, native_.context, &native_, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, &list),
            poly_ok);
  define("list", list);
  poly_value map = nullptr;
  ASSERT_EQ(poly_create_proxy_object(thread_, native_.context, &native_, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, &map),
            poly_ok);
  define("map", map);
  poly_value iterator = nullptr;
  ASSERT_EQ(poly_create_proxy_iterator(thread_, native_.context, &native_, nullptr, nullptr,
                                       nullptr, &iterator),
            poly_ok);
  define("iterator", iterator);
  // The message names the first callback the operation asks for, not the one a reader might
  // expect: map.k fails on hasMember() before any get, and iterator.next() on hasNext().
  const std::pair<const char*, const char*> cases[] = {
      {"list[0]", "get() not supported."},
      {"list[0] = 1", "set() not supported."},
      {"delete list[0]", "remove() not supported."},
      {"list.length", "getSize() not supported."},
      {"map.k", "hasMember() not supported."},
      {"map.k = 1", "putMember() not supported."},
      {"Object.keys(map)", "getMemberKeys() not supported."},
      {"iterator.next()", "hasNext() not supported."},
  };
  for (const auto& [code, message] : cases) {
    // If nothing is thrown the script yields 'ran', so an operation that silently succeeds shows
    // up as a mismatch.
    EXPECT_EQ(script(std::string("try { ") + code + "; 'ran' } catch (e) { e.message }"), message)
        << code;
  }
  // The value functions report the same failures.
  poly_value element = nullptr;
  EXPECT_EQ(poly_value_get_array_element(thread_, list, 0, &element), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "get() not supported.");
}

TEST_F(poly_proxies, MethodsRefuseReceiversOfAnotherKind) {
  native_.map = {{"x", 1}};
  define("iterable", map_proxy(true));
  poly_value iterator = nullptr;
  ASSERT_EQ(poly_create_proxy_iterator(thread_, native_.context, &native_, walk_has_next, walk_next,
                                       nullptr, &iterator),
            poly_ok);
  define("iterator", iterator);
  poly_value channel = nullptr;
  // Of the channel's callbacks only the size one is given. It reuses list_size, so the channel
  // reports the length of native_.list.
  ASSERT_EQ(poly_create_proxy_seekable_byte_channel(thread_, native_.context, &native_, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    list_size, nullptr, nullptr, &channel),
            poly_ok);
  define("channel", channel);
  // A script may call any method on any object; a receiver of another kind is refused.
  for (const char* code : {"iterator.next.call(channel)", "channel.size.call(iterator)",
                           "channel.size.call(new ArrayBuffer(8))",
                           "iterable[Symbol.iterator].call(channel)", "channel.size.call({})"}) {
    // Only the refusal is checked, not its wording, since the catch replaces the message.
    EXPECT_EQ(script(std::string("try { ") + code + "; 'ran' } catch (e) { 'refused' }"), "refused")
        << code;
  }
  // On its own receiver the method works and gives the size of the empty list, so the refusals
  // above come from the receiver and not from a broken method.
  EXPECT_EQ(script("channel.size()"), "0");
}

// Despite its name this counts nothing beyond the empty case: without arguments it gives 0,
// otherwise the last argument itself.
poly_value count_arguments(poly_thread thread, poly_callback_info info) {
  Call call = callback_call(thread, info);
  Native& n = native(call);
  if (call.arguments.empty()) return number(thread, n, 0);
  return call.arguments.back();  // any object goes back as it is
}

TEST_F(poly_proxies, FunctionProxyExecutesItsCallback) {
  poly_value function = nullptr;
  // Here the data pointer follows the callbacks, whereas the other proxy constructors take it
  // before them. Reading it back below confirms that it landed in the right slot.
  ASSERT_EQ(poly_create_proxy_function(thread_, native_.context, count_arguments, nullptr, &native_,
                                       &function),
            poly_ok);
  define("f", function);
  // The strict comparison shows that an object passed into native code and back keeps its
  // identity.
  EXPECT_EQ(script("const o = {}; f() + ' ' + (f(1, o) === o)"), "0 true");
  void* data = nullptr;
  ASSERT_EQ(poly_value_get_native_data(thread_, function, &data), poly_ok);
  EXPECT_EQ(data, &native_);
}

}  // namespace
}  // namespace scriptrunner::testing
