// The value-like proxies of native code: arrays, objects (also iterable), iterators and
// functions. Each operation forwards to one callback of the creator as a proxy operation;
// the context handle is kept as the number the creator passed and resolved by every
// operation that turns native arguments (an index, a key) into values.
#ifndef SCRIPT_ENGINE_PROXIES_H_
#define SCRIPT_ENGINE_PROXIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "script_engine/native_data_holder.h"
#include "script_engine/platform/native_object.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

using platform::ValueRef;

// The callbacks are copied into the proxy, so the creator's struct need not outlive it, while
// data, destroy and cleaner are handed to the NativeDataHolder base.
class PolyglotProxyArray : public platform::NativeArray, public NativeDataHolder {
 public:
  // A null get_iterator is a legal state here: has_iterator() reads the pointer itself, so an
  // array without that callback reports that it has no iterator.
  struct Callbacks {
    poly_callback get, set, remove, get_size, get_iterator;
  };
  PolyglotProxyArray(int64_t context, void* data, Callbacks callbacks, poly_callback destroy,
                     std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)),
        context_(context),
        callbacks_(callbacks) {}

  [[nodiscard]] ValueRef get(int64_t index) override;
  void set(int64_t index, const ValueRef& value) override;
  [[nodiscard]] bool remove(int64_t index) override;
  [[nodiscard]] int64_t size() override;
  [[nodiscard]] bool has_iterator() const override { return callbacks_.get_iterator != nullptr; }
  [[nodiscard]] ValueRef iterator() override;

 private:
  // Kept as a number, not a pointer, so holding the proxy does not by itself keep the context
  // alive.
  int64_t context_;
  Callbacks callbacks_;
};

// PolyglotProxyObject, and PolyglotProxyIterableObject when made iterable.
class PolyglotProxyObject : public platform::NativeMembers, public NativeDataHolder {
 public:
  struct Callbacks {
    poly_callback put_member, has_member, get_member, get_member_keys, remove_member;
  };
  // The iterable flag and get_iterator are stored independently. iterable() answers from the flag
  // alone, so an object made with true and a null callback still reports itself iterable, unlike
  // the array, which tests its pointer.
  PolyglotProxyObject(int64_t context, void* data, Callbacks callbacks, bool iterable,
                      poly_callback get_iterator, poly_callback destroy,
                      std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)),
        context_(context),
        callbacks_(callbacks),
        iterable_(iterable),
        get_iterator_(get_iterator) {}

  [[nodiscard]] ValueRef get_member(const std::string& key) override;
  [[nodiscard]] ValueRef member_keys() override;
  [[nodiscard]] bool has_member(const std::string& key) override;
  void put_member(const std::string& key, const ValueRef& value) override;
  [[nodiscard]] bool remove_member(const std::string& key) override;
  [[nodiscard]] bool iterable() const override { return iterable_; }
  [[nodiscard]] ValueRef iterator() override;

 private:
  int64_t context_;
  Callbacks callbacks_;
  bool iterable_;
  poly_callback get_iterator_;
};

// Needs no context handle: neither has_next() nor next() takes an argument, so there is no native
// value to turn into a script value before the callback runs.
class PolyglotProxyIterator : public platform::NativeIterator, public NativeDataHolder {
 public:
  PolyglotProxyIterator(void* data, poly_callback has_next, poly_callback get_next,
                        poly_callback destroy, std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)),
        has_next_(has_next),
        get_next_(get_next) {}

  // Answered by its own callback, separate from the one behind next(), so keeping the two
  // consistent is up to the creator's iteration state behind data.
  [[nodiscard]] bool has_next() override;
  [[nodiscard]] ValueRef next() override;

 private:
  poly_callback has_next_;
  poly_callback get_next_;
};

// Holds no context handle either, because the arguments of call() arrive as script values already.
// A callback that wants to create values has to get a context by itself, for instance through its
// data pointer.
class PolyglotProxyFunction : public platform::NativeFunction, public NativeDataHolder {
 public:
  PolyglotProxyFunction(void* data, poly_callback callback, poly_callback destroy,
                        std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)), callback_(callback) {}

  [[nodiscard]] ValueRef call(const std::vector<ValueRef>& arguments) override;

 private:
  poly_callback callback_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_PROXIES_H_
