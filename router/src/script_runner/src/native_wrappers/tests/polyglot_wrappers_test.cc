// Native data in scripts: arrays, maps, native objects, methods and iterators as proxies,
// the callback templates over holders and over plain targets, errors into scripts and
// back, script functions held natively, and holders released by the collector.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_wrappers/polyglot_array_wrapper.h"
#include "native_wrappers/polyglot_function.h"
#include "native_wrappers/polyglot_handlers.h"
#include "native_wrappers/polyglot_map_wrapper.h"
#include "native_wrappers/polyglot_object_bridge.h"
#include "native_wrappers/tests/wrapper_test_support.h"
#include "script_runner_value.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"

namespace shcore::polyglot::test {
namespace {

using shcore::Value;

// Each test gets its own fixture object and with it a new language, so globals set by one test are
// gone in the next.
class binding_wrappers : public Wrapper_fixture {};

TEST_F(binding_wrappers, AMapChangedByAScriptComesBackAsTheSameMap) {
  // The test keeps its own pointer to the map, so it can check natively what the script did
  // through the proxy.
  auto map = shcore::make_dict();
  (*map)["a"] = Value(1);
  language().set_global("m", Value(map));
  // The last expression is the proxy itself. Converting it back gives the shared pointer it was
  // made from, so the comparison below is of pointers: an equal copy would fail.
  const Value back = run("m.b = 'two'; delete m.a; m");
  ASSERT_EQ(back.get_type(), shcore::Value_type::Map);
  EXPECT_EQ(back.as_map(), map);
  EXPECT_EQ(Value(map).descr(), "{\"b\": \"two\"}");
  // The keys are listed by the proxy as well, or JSON.stringify would miss them; a key that is
  // absent reads as undefined and does not throw.
  EXPECT_EQ(text("JSON.stringify(m) + ' ' + ('b' in m) + ' ' + ('a' in m) + ' ' + m.zz"),
            "{\"b\":\"two\"} true false undefined");
}

TEST_F(binding_wrappers, ArrayOperations) {
  auto array = std::make_shared<Value::Array_type>();
  language().set_global("a", Value(array));
  EXPECT_EQ(text("String(a.length) + ' ' + String(a[0])"), "0 undefined");
  // Setting index 5 of an empty array grows it to 6 elements. Index 4 is then a filled gap and
  // index 6 lies past the end, yet both read as undefined.
  EXPECT_EQ(text("a[5] = 'v'; a.length + ' ' + a[4] + ' ' + a[5] + ' ' + a[6]"),
            "6 undefined v undefined");
  ASSERT_EQ(array->size(), 6u);
  // The gap is filled with Undefined values, not Null, so native readers see the same as the
  // script.
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*array)[i].get_type(), shcore::Value_type::Undefined);
  EXPECT_EQ((*array)[5], Value("v"));
  // Appending and the arrays' own methods work; removing shortens the native array.
  EXPECT_EQ(text("a.push(7); Array.isArray(a) + ' ' + JSON.stringify(a.slice(5))"),
            "true [\"v\",7]");
  // Deleting an element erases it and closes the gap, unlike a script array, which would keep its
  // length and a hole: 7 elements become 6.
  EXPECT_EQ(text("delete a[0]; String(a.length)"), "6");
  // A set far past the end is refused and changes nothing.
  EXPECT_EQ(text("try { a[a.length + 1048576] = 1; 'set' } catch (e) { e.message }"),
            "Array index out of range");
  EXPECT_EQ(array->size(), 6u);
  // The largest step past the end that is still taken: with 6 elements the index is 6 + 1048575 =
  // 1048581, which makes the length 1048582. One further was refused above.
  EXPECT_EQ(text("a[a.length + 1048575] = 1; String(a.length)"), "1048582");
}

TEST_F(binding_wrappers, ForOfWalksAMapAlsoWhileItChanges) {
  auto map = shcore::make_dict();
  for (const char* key : {"a", "b", "c", "e"}) (*map)[key] = Value(key);
  language().set_global("m", Value(map));
  // Each step gives a [key, value] pair in key order. Every value equals its key here, so each
  // letter shows up twice.
  EXPECT_EQ(text("let s = ''; for (const [k, v] of m) s += k + v; s"), "aabbccee");
  // Deleted entries are skipped, entries added after the current key are visited.
  EXPECT_EQ(text("let seen = ''; for (const [k] of m) {"
                 "  seen += k; if (k === 'a') { delete m.b; delete m.a; m.d = 1; m['0'] = 0; } }"
                 "seen"),
            "acde");
  // The map now holds 0, c, d and e. The loop above stood on 'a' when '0' was added, which sorts
  // before it, so only a new walk meets that entry.
  EXPECT_EQ(text("[...m].length + ''"), "4");
}

// A native object with properties, methods and, when given elements, indexed access.
class Test_object : public Object_bridge {
 public:
  Test_object(std::vector<std::string> properties, std::vector<std::string> methods,
              std::vector<Value> elements = {})
      : m_properties(std::move(properties)),
        m_methods(std::move(methods)),
        m_elements(std::move(elements)) {}

  [[nodiscard]] std::string class_name() const override { return "Test"; }
  // The caller gets a pointer into this object, not a copy, so the list is valid only as long as
  // the object lives.
  [[nodiscard]] const std::vector<std::string>* properties() const override {
    return &m_properties;
  }
  [[nodiscard]] const std::vector<std::string>* methods() const override { return &m_methods; }
  // Answers for any name, listed or not, so whether a member exists has to be decided from the two
  // lists.
  [[nodiscard]] Value get_member(const std::string& name) const override {
    return Value("value of " + name);
  }
  // Only records the assignment; get_member keeps giving the same text, which lets a test tell a
  // native set from a property stored on the proxy.
  void set_member(const std::string& name, Value value) override {
    stored.push_back(name + "=" + value.descr());
  }
  // Without elements the object is not indexed at all, rather than indexed with length 0.
  [[nodiscard]] bool is_indexed() const override { return !m_elements.empty(); }
  [[nodiscard]] std::size_t length() const override { return m_elements.size(); }
  // Throws std::out_of_range beyond the last element, so a script reading o[2] of two elements
  // gets undefined only if the index is checked against length() first.
  [[nodiscard]] Value get_member(std::size_t index) const override { return m_elements.at(index); }
  // Records the call as text before it can throw, so a failing call is listed too. The result is
  // the number of arguments, which shows how many arrived.
  Value call(const std::string& name, const std::vector<Value>& args) override {
    std::string call = name + "(";
    // The first argument follows the bracket directly and later ones get a comma: greet( becomes
    // greet("hi" and then greet("hi", 2.
    for (const Value& arg : args) call += (call.back() == '(' ? "" : ", ") + arg.repr();
    calls.push_back(call + ")");
    if (name == "fail") throw Script_runner_exception("NativeFailure", "failed natively");
    return Value(static_cast<int64_t>(args.size()));
  }

  std::vector<std::string> calls;
  std::vector<std::string> stored;

 private:
  std::vector<std::string> m_properties;
  std::vector<std::string> m_methods;
  std::vector<Value> m_elements;
};

TEST_F(binding_wrappers, NativeObjectsMembersMethodsAndPositions) {
  // "kind" is both the last property and the first method. Read from a script it is the method,
  // and the two entries are neighbours when the lists are joined.
  auto object = std::make_shared<Test_object>(std::vector<std::string>{"name", "kind"},
                                              std::vector<std::string>{"kind", "greet", "fail"},
                                              std::vector<Value>{Value(10), Value("x")});
  language().set_global("o", Value(std::static_pointer_cast<Object_bridge>(object)));
  EXPECT_EQ(text("o.name + '|' + o[0] + '|' + o['1'] + '|' + String(o[2])"),
            "value of name|10|x|undefined");
  // A method name gives a function; its call reaches call() with the converted arguments.
  EXPECT_EQ(text("typeof o.kind + ' ' + o.greet('hi', 2, null)"), "function 3");
  EXPECT_EQ(object->calls, std::vector<std::string>{"greet(\"hi\", 2, null)"});
  EXPECT_EQ(text("try { o.fail(); 'ran' } catch (e) { e.message }"), "failed natively");
  // Members are what the object lists, an adjacent repeat dropped.
  EXPECT_EQ(text("Object.keys(o).join()"), "name,kind,greet,fail");
  // Only positions 0 and 1 exist, and 'zz' is absent although get_member would answer for it.
  EXPECT_EQ(text("('name' in o) + ' ' + ('1' in o) + ' ' + ('2' in o) + ' ' + ('zz' in o)"),
            "true true false false");
  // Setting goes to set_member; nothing can delete a member.
  EXPECT_EQ(text("o.name = 5; try { delete o.name } catch (e) {} o.name"), "value of name");
  // A single entry shows that the delete did not reach set_member.
  EXPECT_EQ(object->stored, std::vector<std::string>{"name=5"});
  // An indexed object walks its member names.
  EXPECT_EQ(text("let names = []; for (const [n] of o) names.push(n); names.join()"),
            "name,kind,kind,greet,fail");
  // It comes back as the same object.
  EXPECT_EQ(run("o").as_object_bridge(), object);
}

// A script using the proxy does not choose how many arguments these callbacks get, so the test
// puts plain functions over the same callbacks and the same holder.
TEST_F(binding_wrappers, WrongArgumentCountsAreScriptErrors) {
  auto array = std::make_shared<Value::Array_type>();
  // Stays open for the whole test: the handle in `proxy` keeps the proxy from being collected, and
  // with it the holder that both functions borrow.
  const Polyglot_scope scope(language().thread());
  const poly_value proxy = Polyglot_array_wrapper(m_language).wrap(array);
  void* holder = nullptr;
  ASSERT_EQ(poly_value_get_native_data(language().thread(), proxy, &holder), poly_ok);
  const auto& callbacks = Polyglot_array_wrapper::k_callbacks;
  set_function("getSize", callbacks.get_size, holder);
  set_function("set", callbacks.set, holder);
  EXPECT_EQ(text("try { getSize(1); 'ran' } catch (e) { e.message }"),
            "getSize() takes no arguments");
  EXPECT_EQ(text("try { set(1); 'ran' } catch (e) { e.message }"), "set(...) takes 2 arguments");
  EXPECT_EQ(text("set(1, 'x'); getSize()"), "2");
}

// Global functions over the language itself, found through a tag.
struct Add {
  static constexpr std::string_view name = "add";
  // The handler checks the count against this before it calls, so call() may index args without a
  // check of its own.
  static constexpr std::size_t argc = 2;
  static Value call(Counting_language& language, const std::vector<Value>& args) {
    ++language.calls;
    return Value(args[0].as_int() + args[1].as_int());
  }
};

// Raises an error's data map with every field, or (given false) without a message.
struct Raise_map {
  static constexpr std::string_view name = "raise";
  static constexpr std::size_t argc = 1;
  // Gets the engine's raw values, where Add gets converted ones, so it converts the argument
  // itself.
  static poly_value call(Counting_language& language, const std::vector<poly_value>& args) {
    auto data = shcore::make_dict();
    if (language.convert(args[0]).as_bool()) (*data)["message"] = Value("m");
    (*data)["type"] = Value("T");
    (*data)["code"] = Value(5);
    (*data)["line"] = Value(3u);
    (*data)["column"] = Value(4u);
    (*data)["source_line"] = Value("let x");
    (*data)["source"] = Value("x.js");
    (*data)["backtrace"] = Value(std::make_shared<Value::Array_type>(
        Value::Array_type{Value("f(x.js:3)"), Value("g(x.js:9)")}));
    language.throw_exception_object(data);
    return nullptr;
  }
};

TEST_F(binding_wrappers, AGlobalFunctionOverAPlainTarget) {
  // The function's data is the bare language pointer, with no holder to keep it alive, so the
  // language must outlive the function.
  language().set_global_function("add", native_handler_fixed_args<Counting_language, Add>,
                                 m_language.get());
  EXPECT_EQ(run("add(2, 40)"), Value(42));
  EXPECT_EQ(m_language->calls, 1);
  EXPECT_EQ(text("try { add(1); 'ran' } catch (e) { e.message }"), "add(...) takes 2 arguments");
}

TEST_F(binding_wrappers, NativeErrorsTravelAsTheCauseOfScriptErrors) {
  // An error read from a script, thrown again by a native method.
  std::optional<Polyglot_error> original;
  // The error arises in f on the first line and is raised through the call on the second, which
  // gives it a backtrace worth comparing.
  try {
    run("function f() { null.x; }\nf();");
  } catch (Polyglot_error& error) {
    original.emplace(std::move(error));
  }
  ASSERT_TRUE(original.has_value());
  struct Thrower : Object_bridge {
    std::optional<Polyglot_error>* error;
    std::string class_name() const override { return "Thrower"; }
    const std::vector<std::string>* methods() const override {
      static const std::vector<std::string> names{"fail"};
      return &names;
    }
    Value call(const std::string&, const std::vector<Value>&) override {
      // Moves the error out and empties the test's optional, so this method can throw only once.
      Polyglot_error thrown = std::move(**error);
      error->reset();
      throw thrown;
    }
  };
  // Copied before the script runs, because fail() leaves `original` empty.
  const std::string expected_type = *original->type();
  const auto expected_line = original->line();
  const std::vector<std::string> expected_backtrace = original->backtrace();
  auto thrower = std::make_shared<Thrower>();
  thrower->error = &original;
  language().set_global("t", Value(std::static_pointer_cast<Object_bridge>(thrower)));
  try {
    // Throwing 'no cause' makes the type check below fail, so a lost cause cannot go unnoticed.
    run("try { t.fail() } catch (e) { if (!(e instanceof Error) || e.cause.type !== '" +
        expected_type + "') throw 'no cause'; throw e; }");
    FAIL() << "no error";
  } catch (const Polyglot_error& error) {
    // Type, line and backtrace are those of the first error, not of the place where t.fail() was
    // called.
    EXPECT_EQ(error.type(), expected_type);
    EXPECT_EQ(error.line(), expected_line);
    EXPECT_EQ(error.backtrace(), expected_backtrace);
  }

  // A data map raised by a native function comes back with every field it carries.
  language().set_global_function("raise", polyglot_handler_fixed_args<Counting_language, Raise_map>,
                                 m_language.get());
  try {
    run("raise(true)");
    FAIL() << "no error";
  } catch (const Polyglot_error& error) {
    EXPECT_EQ(std::string(error.what()), "m");
    EXPECT_EQ(error.type(), "T");
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.line(), 3u);
    EXPECT_EQ(error.column(), 4u);
    EXPECT_EQ(error.source_line(), "let x");
    EXPECT_EQ(error.source(), "x.js");
    EXPECT_EQ(error.backtrace(), (std::vector<std::string>{"f(x.js:3)", "g(x.js:9)"}));
  }
  EXPECT_EQ(
      text("try { raise(false) } catch (e) { JSON.stringify(e.message) + ' ' + e.cause.type }"),
      "\"\" T");
}

TEST_F(binding_wrappers, AScriptFunctionHeldNatively) {
  poly_value function = nullptr;
  const Polyglot_scope scope(language().thread());
  ASSERT_EQ(language().eval("f.js", "(function twice(x) { return 2 * x; })", &function), poly_ok);
  // Holds the language weakly, so it does not keep the language alive.
  Polyglot_function twice(m_language, function);
  EXPECT_EQ(twice.name(), "twice");
  EXPECT_EQ(twice.invoke({Value(21)}), Value(42));
  // Also drops the fixture's pointer, so the weak reference in `twice` can no longer be locked.
  finalize_language();
  try {
    (void)twice.invoke({Value(1)});
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unable to execute polyglot function, context is gone!");
  }
  try {
    Polyglot_function late(std::weak_ptr<Polyglot_language>(), function);
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unable to wrap JavaScript function, context is gone!");
  }
}

// A language that is finalized but still held has no context to run the function in.
TEST_F(binding_wrappers, AScriptFunctionOfAFinalizedLanguage) {
  poly_value function = nullptr;
  const Polyglot_scope scope(language().thread());
  ASSERT_EQ(language().eval("f.js", "(function one() { return 1; })", &function), poly_ok);
  Polyglot_function one(m_language, function);
  // The fixture still holds the language, so the weak pointer locks and the missing context itself
  // must be noticed. TearDown finalizes the language a second time, which finalize() has to bear.
  language().finalize();
  try {
    (void)one.invoke({});
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unable to execute polyglot function, context is gone!");
  }
}

TEST_F(binding_wrappers, ACollectionReleasesTheHoldersOfDroppedProxies) {
  std::atomic<int> deleted{0};
  ICollectable* holder = nullptr;
  {
    // Closing this scope drops the only handle to the proxy; with it open the collection below
    // could not take the proxy.
    const Polyglot_scope scope(language().thread());
    const poly_value proxy =
        Polyglot_map_wrapper(m_language).wrap(std::make_shared<Counted_map>(&deleted));
    void* data = nullptr;
    ASSERT_EQ(poly_value_get_native_data(language().thread(), proxy, &data), poly_ok);
    holder = static_cast<ICollectable*>(data);
  }
  ASSERT_EQ(poly_system_gc(language().thread()), poly_ok);
  ASSERT_TRUE(registry().wait_for_released(1, k_limit));
  EXPECT_EQ(registry().released(), std::vector<ICollectable*>{holder});
  // Collection only queues the holder as released. The map lives until clean() deletes the holder,
  // and a second clean() finds nothing left to delete.
  EXPECT_EQ(deleted.load(), 0);
  registry().clean();
  EXPECT_EQ(deleted.load(), 1);
  registry().clean();
  EXPECT_EQ(deleted.load(), 1);
}

}  // namespace
}  // namespace shcore::polyglot::test
