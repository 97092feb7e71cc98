// Stores, scopes and storages over a real isolate.

#include "utils/polyglot_store.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "router/harness/logging.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_utils.h"
#include "utils/tests/engine_fixture.h"

namespace shcore::polyglot {
namespace {

// The two helpers ask the engine and the captured log directly, so a test can judge a deletion by
// its effect and not by what the store reports about itself.
class binding_errors_store : public test::Engine_fixture {
 protected:
  // Whether the engine still knows the reference (a deleted one fails to delete again).
  bool is_live(poly_reference reference) {
    // Reads the reference as a 64-bit integer, which changes nothing and can be repeated. It
    // answers true for numbers alone, so tests that call it must store values such as 1 or 7, not
    // strings.
    int64_t ignored = 0;
    return poly_value_as_int64(thread_, reference, &ignored) == poly_ok;
  }

  bool logged(const quarn_harness::LogCapture& capture, const std::string& text) {
    // Domain, level and text have to match within one record. The text may sit anywhere in the
    // message, so a caller can pass just the fixed prefix.
    for (const auto& record : capture.records()) {
      if (record.domain == k_log_domain && record.level == quarn_harness::LogLevel::kError &&
          record.message.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(binding_errors_store, NullValueMakesAnEmptyStore) {
  Store store(thread_, nullptr);
  EXPECT_FALSE(store);
  EXPECT_EQ(store.get(), nullptr);
  // Even in throwing mode, resetting an empty store has nothing to delete and must pass quietly.
  store.reset(true);
  EXPECT_FALSE(store);
}

TEST_F(binding_errors_store, StoredValueOutlivesItsHandleScope) {
  Store store;
  {
    Polyglot_scope scope(thread_);
    // The value handle belongs to the inner scope and ends with it; the reference held by the
    // store is what keeps 42 readable below.
    store = Store(thread_, value_of("40 + 2"));
  }
  ASSERT_TRUE(store);
  EXPECT_EQ(to_int(thread_, store.get()), 42);
  EXPECT_EQ(store.thread(), thread_);
}

TEST_F(binding_errors_store, MovingIntoAFullStoreDeletesItsReference) {
  Store store(thread_, value_of("1"));
  const poly_reference old_reference = store.get();
  Store other(thread_, value_of("2"));
  const poly_reference moved_reference = other.get();
  // The target's old reference has to be deleted here or it would leak, while the source must give
  // up its own without deleting it.
  store = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_EQ(store.get(), moved_reference);
  EXPECT_FALSE(is_live(old_reference));
  EXPECT_TRUE(is_live(moved_reference));

  Store constructed(std::move(store));
  EXPECT_FALSE(store);
  EXPECT_EQ(constructed.get(), moved_reference);
}

TEST_F(binding_errors_store, FailedDeletionThrowsAndKeepsOrLogsAndEmpties) {
  quarn_harness::LogCapture capture;
  Store store(thread_, value_of("1"));
  // Deleting the reference behind the store's back makes the store's own deletion fail, which sets
  // up both failure modes below.
  ASSERT_EQ(poly_delete_reference(thread_, store.get()), poly_ok);
  EXPECT_THROW(store.reset(true), Polyglot_error);
  EXPECT_TRUE(store);
  // After the throwing reset the store still holds its reference, so this second attempt fails
  // too; it logs the error and empties the store.
  store.reset(false);
  EXPECT_FALSE(store);
  EXPECT_TRUE(logged(capture, "polyglot error deleting stored reference: "));
}

TEST_F(binding_errors_store, ReleasedOnAnotherThreadItMakesNoEngineCall) {
  auto store = std::make_unique<Store>(thread_, value_of("7"));
  const poly_reference reference = store->get();
  // Resetting the unique_ptr runs the store's destructor on the foreign thread, and the join makes
  // sure it has finished before the reference is probed.
  std::thread([&store] { store.reset(); }).join();
  // The reference was left to the isolate: still readable from its own thread.
  EXPECT_TRUE(is_live(reference));
  // The store is gone and left its reference behind, so the test has to delete it itself.
  EXPECT_EQ(poly_delete_reference(thread_, reference), poly_ok);
}

TEST_F(binding_errors_store, ScopeClosesOnce) {
  const poly_value outer = value_of("'outer'");
  Polyglot_scope scope(thread_);
  const poly_value inner = value_of("'inner'");
  EXPECT_EQ(to_string(thread_, inner), "inner");
  scope.close();
  scope.close();
  // The second close did not close the enclosing scope.
  EXPECT_EQ(to_string(thread_, outer), "outer");
}

TEST_F(binding_errors_store, StorageKeepsErasesAndClearsOnce) {
  auto storage = std::make_unique<Polyglot_storage>(thread_);
  const poly_reference first = storage->store(value_of("1"));
  const poly_reference second = storage->store(value_of("2"));
  EXPECT_NE(first, second);
  EXPECT_EQ(to_int(thread_, first), 1);

  storage->erase(first);
  EXPECT_FALSE(is_live(first));
  try {
    // Before clear(), erasing the same reference twice is a logic error; after clear(), the
    // storage accepts references it does not know.
    storage->erase(first);
    FAIL() << "an unknown reference was erased";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Attempt to delete an unknown reference in store!");
  }

  storage->clear();
  EXPECT_FALSE(is_live(second));
  EXPECT_NO_THROW(storage->erase(second));
  EXPECT_NO_THROW(storage->erase(reinterpret_cast<poly_reference>(intptr_t{-12345})));

  // After clearing, new entries are still kept, and go with the storage.
  const poly_reference late = storage->store(value_of("3"));
  EXPECT_TRUE(is_live(late));
  // A second clear() leaves later entries alone; destroying the storage is what deletes them.
  storage->clear();
  EXPECT_TRUE(is_live(late));
  storage.reset();
  EXPECT_FALSE(is_live(late));
}

}  // namespace
}  // namespace shcore::polyglot
