// Polyglot_native_wrapper: hands native data of one kind to scripts as an engine proxy
// whose operations call back into native code. The data stays shared: a script that
// changes a wrapped map changes the native map.
//
// Every proxy's data pointer is a holder (a Collectable) that the registry of the
// language's common context owns: the proxy's destroy callback, which the engine runs on
// its cleaner thread, moves it to the released list, and the registry deletes it later.
// A wrapper holds its language weakly and may go at any time; its proxies keep working
// while the language lives. wrap() runs on the language's thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_NATIVE_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_NATIVE_WRAPPER_H_

#include <memory>
#include <stdexcept>
#include <utility>

#include "languages/polyglot_language.h"
#include "native_wrappers/polyglot_collectable.h"
#include "scriptrunner/poly_api.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

template <typename T, Collectable_type kind>
class Polyglot_native_wrapper {
 public:
  using Native_type = T;
  using Holder = Collectable<T, kind>;

  explicit Polyglot_native_wrapper(std::weak_ptr<Polyglot_language> language)
      : m_language(std::move(language)) {}
  Polyglot_native_wrapper(const Polyglot_native_wrapper&) = delete;
  Polyglot_native_wrapper& operator=(const Polyglot_native_wrapper&) = delete;
  virtual ~Polyglot_native_wrapper() = default;

  // A new proxy over `data`, valid in the caller's handle scope. Throws std::logic_error
  // when the language is gone and Polyglot_error when the engine refuses the proxy.
  //
  // The holder is registered before the proxy is made: a proxy can fail after the engine
  // made it (no open handle scope), and its destroy call still comes later. A holder
  // whose proxy never came to be stays registered until the registry goes.
  poly_value wrap(const std::shared_ptr<T>& data) const {
    auto holder = std::make_unique<Holder>(data, m_language);
    const std::shared_ptr<Polyglot_language> language = holder->language();
    if (!language) {
      throw std::logic_error("Unable to create a collectable if the language is not available!");
    }
    ICollectable* registered = holder.release();
    registered->registry()->add(registered);
    return create_wrapper(language->thread(), language->context(), registered);
  }

  // Whether `value` is a proxy over data of this wrapper's type; `out` then shares it.
  // Holders of other types can share the kind (native objects, file systems and byte
  // channels all have kind 0), so the holder's type is checked as well.
  static bool unwrap(poly_thread thread, poly_value value, std::shared_ptr<T>* out) {
    void* data = nullptr;
    if (!is_native_type(thread, value, kind, &data)) return false;
    const auto* holder = dynamic_cast<const Holder*>(static_cast<ICollectable*>(data));
    if (holder == nullptr) return false;
    if (out != nullptr && holder->data()) *out = holder->data();
    return true;
  }

  // The proxy whose data pointer is `collectable`.
  virtual poly_value create_wrapper(poly_thread thread, poly_context context,
                                    ICollectable* collectable) const = 0;

 private:
  std::weak_ptr<Polyglot_language> m_language;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_NATIVE_WRAPPER_H_
