// Who owns native data handed to scripts: holders of failed proxies, the registry's
// tables with real holders, and native containers shared by two languages or outliving
// their language and isolate.
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "native_wrappers/polyglot_map_wrapper.h"
#include "native_wrappers/tests/wrapper_test_support.h"
#include "script_runner_value.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"

namespace shcore::polyglot::test {
namespace {

using shcore::Value;
using Map_holder = Polyglot_map_wrapper::Holder;

class binding_wrappers_ownership : public Wrapper_fixture {};
class binding_wrappers_registry : public Unstarted_language_fixture {};

TEST_F(binding_wrappers_ownership, AWrapWithoutAHandleScopeFailsAndItsHolderGoesOnce) {
  std::atomic<int> deleted{0};
  const poly_thread thread = language().thread();
  // The thread's two scopes: the isolate's and the language's.
  ASSERT_EQ(poly_close_handle_scope(thread), poly_ok);
  ASSERT_EQ(poly_close_handle_scope(thread), poly_ok);
  EXPECT_THROW((void)Polyglot_map_wrapper(m_language).wrap(std::make_shared<Counted_map>(&deleted)),
               Polyglot_error);
  ASSERT_EQ(poly_open_handle_scope(thread), poly_ok);
  ASSERT_EQ(poly_open_handle_scope(thread), poly_ok);
  ASSERT_EQ(poly_system_gc(thread), poly_ok);
  ASSERT_TRUE(registry().wait_for_released(1, k_limit));
  registry().clean();
  EXPECT_EQ(deleted.load(), 1);
}

TEST_F(binding_wrappers_registry, RegistryTablesWithRealHolders) {
  auto* released_twice = new Map_holder(shcore::make_dict(), m_language);
  registry().add(released_twice);
  registry().remove(released_twice);
  registry().remove(released_twice);
  EXPECT_EQ(registry().released(), std::vector<ICollectable*>{released_twice});
  EXPECT_FALSE(registry().is_live(released_twice));

  Map_holder never_added(shcore::make_dict(), m_language);
  registry().remove(&never_added);
  EXPECT_EQ(registry().released(), std::vector<ICollectable*>{released_twice});

  const std::weak_ptr<Polyglot_language> gone = m_language;
  auto* live = new Map_holder(shcore::make_dict(), m_language);
  registry().add(live);
  m_language.reset();
  try {
    Map_holder late(shcore::make_dict(), gone);
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unable to create a collectable if the language is not available!");
  }
  EXPECT_TRUE(registry().is_live(live));
  EXPECT_EQ(registry().released(), std::vector<ICollectable*>{released_twice});
}

TEST_F(binding_wrappers_ownership, TwoLanguagesShareANativeMap) {
  auto map = shcore::make_dict();
  // The writer comes second, so its scope is the inner one and it can go first.
  auto writer = make_language();
  language().set_global("m", Value(map));
  writer->set_global("m", Value(map));
  (void)writer->execute("m.f = function () { return 1; }; m.n = 5", "");
  EXPECT_EQ(text("try { m.f; 'read' } catch (e) { e.message }"),
            "Script object belongs to another context");
  EXPECT_EQ(text("m.n"), "5");
  writer->finalize();
  writer.reset();
  // The function's language is gone: reading it is still refused, and nothing crashes.
  EXPECT_EQ(text("try { m.f; 'read' } catch (e) { e.message }"),
            "Script object belongs to another context");
  EXPECT_EQ(map->at("f").get_type(), shcore::Value_type::ScriptObject);
}

TEST(binding_wrappers_lifetime, NativeDataOutlivesItsLanguageAndIsolate) {
  auto map = shcore::make_dict();
  {
    Recording_common_context common;
    common.initialize({});
    auto language = std::make_shared<Test_language>(&common);
    language->initialize(nullptr);
    // Only a live holder keeps the map once the test lets go of it.
    language->set_global("m", Value(map));
    (void)language->execute("m.f = function () { return 1; }", "");
    map.reset();
    language->finalize();
    language.reset();
    common.finalize();
  }
  SUCCEED();
}

}  // namespace
}  // namespace shcore::polyglot::test
